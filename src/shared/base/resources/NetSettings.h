// The settings the connection code reads: edit server, scrambler constants, time-outs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/Result.h"

// The login scrambler's constants: A-D seed the state, E-G advance it. They belong to the
// login server in use, so they are a setting (directive "LoginScrambleKeys") that the
// client and the test shard read from the same place; none are built in.
struct LoginScrambleKeys {
    std::uint16_t a = 0, b = 0, c = 0, d = 0;
    std::uint32_t e = 0, f = 0, g = 0;
    bool operator==(const LoginScrambleKeys&) const = default;
};

// Parses "A,B,C,D,E,F,G": seven hexadecimal numbers (an optional 0x each), A-D at most
// 16 bits and E-G at most 32 bits.
velmor::Result<LoginScrambleKeys> ParseLoginScrambleKeys(std::string_view text);

struct NetSettings {
    // "EditServer": no seed is sent and nothing is scrambled.
    bool editServer = false;
    LoginScrambleKeys scrambleKeys;
    // Upper bound on a blocking connect or blocking send, in ms (a login server that does not
    // answer gives up after about 10 s); 0 waits as long as the system does.
    int blockingTimeoutMs = 10000;
    // Replaces the local address lookup (tests choose the kept or the new game connection).
    std::optional<std::uint32_t> localAddress;
};

// The process's settings; the configuration reader fills them, tests set them directly.
NetSettings& GetNetSettings();

// The test shard's UDP echo of server pings: one server address, answering every datagram,
// every even pass, or none, after a delay; optionally followed once by a bogus datagram and a
// stranger's copy of the echo from another address.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/Net.h"

namespace testshard {

enum class PingAnswer { All, EvenPasses, None };

struct PingEchoOptions {
    PingAnswer answer = PingAnswer::All;
    int delayMs = 0;  // before each echo
    // The first echo is followed by a datagram of index -1 from this server and a copy of
    // pass 1 of server 0 from `strangerAddress`.
    bool extras = false;
    std::uint32_t strangerAddress = 0x7F000003;
};

class PingEcho {
public:
    // Binds `address`:`port` (0: any free port) and echoes until destroyed.
    PingEcho(std::uint32_t address, std::uint16_t port, PingEchoOptions options = {});
    ~PingEcho();
    PingEcho(const PingEcho&) = delete;
    PingEcho& operator=(const PingEcho&) = delete;

    std::uint16_t port() const { return m_socket.localPort(); }
    bool ready() const { return m_socket.valid() && (!m_options.extras || m_stranger.valid()); }

private:
    void Run();

    plat::UdpSocket m_socket, m_stranger;
    PingEchoOptions m_options;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace testshard

// testshard: the scripted login and game server as a program, for a person to log in to.
// It listens on 127.0.0.1 (login) and 127.0.0.2 (game), plays the standard login script
// for each client in turn, then the sample world (the player on the sample install's generated
// scene with items and mobiles near by), says when the client is in the world, and then
// answers pings and confirms every walk request until the client leaves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/base/resources/NetSettings.h"
#include "support/testshard/HostileStream.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WalkScript.h"
#include "support/testshard/WorldScript.h"

namespace {
void Usage() {
    std::printf(
        "usage: testshard [--keys A,B,C,D,E,F,G] [--clients N] [--hostile N [--seed S]]\n"
        "  --keys     the login scrambler's constants, as the client's LoginScrambleKeys setting\n"
        "  --clients  serve this many logins, then stop (default: until stopped)\n"
        "  --hostile  after each login, send N hostile packets and one that breaks the stream\n"
        "  --seed     the hostile stream's seed (default 1): the same seed sends the same bytes\n");
}

struct Options {
    long hostile = 0;
    std::uint32_t seed = 1;
};

// The character name of a play request 0x5D: 30 bytes after the id and the pattern.
std::string PlayedName(const testshard::Bytes& play) {
    std::string name;
    for (std::size_t i = 5; i < play.size() && i < 35 && play[i] != 0; ++i)
        name += static_cast<char>(play[i] >= 0x20 && play[i] < 0x7F ? play[i] : '?');
    return name;
}

// A ping is echoed and a walk request confirmed, so that a person can walk about the world.
velmor::Status Answer(testshard::ShardPeer& game, const testshard::Bytes& packet) {
    if (packet[0] == 0x73) TRY(game.Send(packet));
    if (packet[0] == 0x02 && packet.size() >= 3) TRY(game.Send(testshard::MoveAckPacket(packet[2], 1)));
    return {};
}

velmor::Status Serve(testshard::TestShard& shard, const Options& options, testshard::HostileStream& hostile) {
    testshard::LoginScript script;
    script.account.clear();  // any account logs in
    script.timeoutMs = 120000;
    auto game = TRY(testshard::RunLoginScript(shard, script));
    const testshard::Bytes play = TRY(game->Expect(0x5D, script.timeoutMs));
    const std::string name = PlayedName(play);
    // The client's settings are not known here: its answers are read with the pings below.
    TRY(testshard::PlayWorld(*game, {testshard::SampleWorld(name)}, false, script.timeoutMs));
    // The client is in the world once it speaks after the world's entry.
    auto first = game->ExpectPacket(script.timeoutMs);
    if (!first) return velmor::MakeError("the client left before it entered the world");
    std::printf("testshard: entered the world: %s\n", name.c_str());
    std::fflush(stdout);
    if (options.hostile > 0) {
        std::size_t sent = 0;
        const velmor::Status result = testshard::RunHostileSession(
            *game, hostile, static_cast<std::size_t>(options.hostile), 60000, sent);
        std::printf("testshard: %zu hostile packets sent; %s\n", sent,
                    result ? "the client closed the broken stream" : result.error().message.c_str());
        return {};
    }
    TRY(Answer(*game, *first));
    for (;;) {
        auto packet = game->ExpectPacket(24 * 3600 * 1000);
        if (!packet) return {};  // the client left
        TRY(Answer(*game, *packet));
    }
}
}  // namespace

int main(int argc, char** argv) {
    LoginScrambleKeys keys;
    long clients = -1;
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
            auto parsed = ParseLoginScrambleKeys(argv[++i]);
            if (!parsed) {
                std::fprintf(stderr, "testshard: %s\n", parsed.error().message.c_str());
                return 2;
            }
            keys = *parsed;
        } else if (std::strcmp(argv[i], "--clients") == 0 && i + 1 < argc) {
            clients = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--hostile") == 0 && i + 1 < argc) {
            options.hostile = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            Usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    testshard::TestShard shard(keys);
    if (auto started = shard.Start(); !started) {
        std::fprintf(stderr, "testshard: %s\n", started.error().message.c_str());
        return 1;
    }
    std::printf("testshard: %s\n", shard.LoginServerLine().c_str());
    std::fflush(stdout);
    testshard::HostileStream hostile(options.seed);
    for (long served = 0; clients < 0 || served < clients; ++served) {
        if (auto result = Serve(shard, options, hostile); !result)
            std::fprintf(stderr, "testshard: %s\n", result.error().message.c_str());
    }
    return 0;
}

// testshard: the scripted login and game server as a program, for a person to log in to.
// It listens on 127.0.0.1 (login) and 127.0.0.2 (game), plays the standard login script
// for each client in turn and then answers pings until the client leaves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/base/resources/NetSettings.h"
#include "support/testshard/TestShard.h"

namespace {
void Usage() {
    std::printf(
        "usage: testshard [--keys A,B,C,D,E,F,G] [--clients N]\n"
        "  --keys     the login scrambler's constants, as the client's LoginScrambleKeys setting\n"
        "  --clients  serve this many logins, then stop (default: until stopped)\n");
}

velmor::Status Serve(testshard::TestShard& shard) {
    testshard::LoginScript script;
    script.account.clear();  // any account logs in
    script.timeoutMs = 120000;
    auto game = TRY(testshard::RunLoginScript(shard, script));
    TRY(game->Expect(0x5D, script.timeoutMs));
    testshard::Bytes world = testshard::LoginConfirmPacket(0x00000001);
    world.push_back(0x55);                        // login complete
    world.insert(world.end(), {0x5B, 12, 0, 0});  // game time
    TRY(game->Send(world));
    std::printf("testshard: a client entered the world\n");
    std::fflush(stdout);
    for (;;) {
        auto packet = game->ExpectPacket(24 * 3600 * 1000);
        if (!packet) return {};                              // the client left
        if ((*packet)[0] == 0x73) TRY(game->Send(*packet));  // ping: echoed
    }
}
}  // namespace

int main(int argc, char** argv) {
    LoginScrambleKeys keys;
    long clients = -1;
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
    for (long served = 0; clients < 0 || served < clients; ++served) {
        if (auto result = Serve(shard); !result)
            std::fprintf(stderr, "testshard: %s\n", result.error().message.c_str());
    }
    return 0;
}

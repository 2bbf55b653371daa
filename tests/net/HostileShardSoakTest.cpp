// The client's network layer against a hostile shard: after each login into the world the
// shard sends a seeded stream of hostile packets (random ids and bodies, short and long
// variable packets, packets cut at every byte, groups that never close) and ends it with one
// that cannot be framed. The client must survive every packet, keep each poll pass short,
// close the broken connection cleanly and stay within a small memory budget.
// VELMOR_SOAK_PACKETS sets the count (default 10^5; 10^6 for a long manual run).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "shared/base/app/StateReset.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketWriter.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/NetSettings.h"
#include "support/LoginAnswers.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/testshard/HostileStream.h"
#include "support/testshard/TestShard.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMOR_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOR_SOAK_ASAN 1
#endif
#endif
#ifdef VELMOR_SOAK_ASAN
// The sanitizer runtime's count of heap bytes in use (its header does not ship with every
// compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 10000;
constexpr std::size_t kPacketsPerSession = 5000;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

// The login screens' answers, once per session: hostile copies of these packets later in the
// stream are handled like any other packet.
bool g_answeredServers = false, g_answeredCharacters = false;

velmor::Status AnswerServerList(PacketContext& context, velmor::ByteReader) {
    if (g_answeredServers) return {};
    g_answeredServers = true;
    context.mainConnection->Send(testsupport::SelectServerReply());
    return {};
}

velmor::Status AnswerCharacterList(PacketContext& context, velmor::ByteReader) {
    if (g_answeredCharacters) return {};
    g_answeredCharacters = true;
    context.mainConnection->Send(testsupport::SelectCharacterReply(context.mainConnection->LocalAddress()));
    return {};
}

// The memory the process holds: its resident pages, or under AddressSanitizer the heap bytes
// in use, since the sanitizer keeps freed blocks resident for a while on purpose.
std::size_t ResidentBytes() {
#ifdef VELMOR_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#endif
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

std::size_t SoakPackets() {
    const char* text = std::getenv("VELMOR_SOAK_PACKETS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? static_cast<std::size_t>(value) : 100000;
}

TEST(HostileShardSoak, ClientSurvivesAndClosesBrokenStreamsCleanly) {
    ResetAllState();
    // The world handlers behind the stream reach the data files (songs, settings).
    datagen::TempInstall install{"soak"};
    datagen::WriteSampleInstall(install);
    plat::setCommandLineInstall(install.folder(), std::nullopt);
    FileManager::startup();
    plat::clearRecordedBoxes();
    NetSettings& settings = GetNetSettings();
    settings = NetSettings{};
    settings.scrambleKeys = kKeys;
    settings.localAddress = testshard::kLoginAddress;
    settings.blockingTimeoutMs = kTimeoutMs;
    GetLoginLink().accountName = "tester";  // as the login screen keeps them for the game login
    GetLoginLink().accountPassword = "secret";
    RegisterHandlers();
    SetPacketHandler(PacketId::ServerList, AnswerServerList);
    SetPacketHandler(PacketId::CharacterList, AnswerCharacterList);

    const std::size_t total = SoakPackets();
    const std::size_t sessions = (total + kPacketsPerSession - 1) / kPacketsPerSession;
    testshard::TestShard shard{kKeys};
    ASSERT_TRUE(shard.Start().ok());
    std::size_t sent = 0, closedSessions = 0;
    shard.Run([&](testshard::TestShard& s) -> velmor::Status {
        testshard::HostileStream stream(20261226);
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        for (std::size_t session = 0; session < sessions; ++session) {
            auto game = TRY(testshard::RunLoginScript(s, script));
            TRY(game->Expect(ToByte(PacketId::SelectCharacter), kTimeoutMs));
            const std::size_t count = std::min(kPacketsPerSession, total - session * kPacketsPerSession);
            TRY(testshard::RunHostileSession(*game, stream, count, kTimeoutMs, sent));
            ++closedSessions;
        }
        return {};
    });

    // A first session's worth of work before the memory is measured, so that buffers and
    // tables made once are not counted as growth.
    std::size_t residentAtStart = 0;
    std::int64_t longestPollMs = 0;
    std::size_t logins = 0;
    std::uint64_t framed = 0;  // packets the client framed and counted, all sessions
    std::shared_ptr<CClientSock> login;
    // The main connection's counts are added when another takes its place.
    std::shared_ptr<CClientSock> watched;
    auto countFramed = [&] {
        if (watched == Connections::CurrentConnection()) return;
        if (watched)
            for (unsigned id = 0; id < 256; ++id)
                framed += watched->Stats(CMeteredSocket::kReceived).Count(static_cast<std::uint8_t>(id));
        watched = Connections::CurrentConnection();
    };
    const auto deadline = Clock::now() + std::chrono::minutes(10);
    while (!shard.Finished() && Clock::now() < deadline) {
        const bool connected = std::any_of(Connections::List().begin(), Connections::List().end(),
                                           [](const auto& record) { return record->connection->IsOpen(); });
        if (!connected) {
            // The last connection was closed as the stream broke: log in again, as a player would.
            if (logins == 1) residentAtStart = ResidentBytes();
            countFramed();
            Connections::shutdown();
            g_answeredServers = g_answeredCharacters = false;
            login = std::make_shared<CClientSock>();
            Connections::CurrentConnection() = login;
            if (!login->Connect(testshard::kLoginAddress, shard.LoginPort())) break;
            Connections::Append(login);
            PacketWriter w(PacketId::AccountLogin);
            w.text("tester", 30);
            w.text("secret", 30);
            w.u8(1);
            login->Send(w.finish());
            ++logins;
        }
        const auto before = Clock::now();
        PollConnectionList();
        countFramed();
        longestPollMs = std::max<std::int64_t>(
            longestPollMs,
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::size_t residentAtEnd = ResidentBytes();
    Connections::CurrentConnection().reset();
    countFramed();
    shard.Stop();
    const velmor::Status result = shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;

    EXPECT_EQ(closedSessions, sessions) << "each broken stream was closed by the client";
    EXPECT_GE(sent, total);
    // Groups hold packets back and a broken stream drops what follows it, so not every packet
    // is counted; most must be.
    EXPECT_GT(framed, total / 2) << framed << " of " << sent << " packets framed";
    EXPECT_LT(longestPollMs, kTimeoutMs);
    if (residentAtStart > 0) {
        EXPECT_LT(residentAtEnd, residentAtStart + 20u * 1024 * 1024)
            << "grew from " << residentAtStart << " to " << residentAtEnd << " bytes";
    }
    EXPECT_LE(plat::recordedBoxes().size(), plat::kMaxRecordedBoxes);

    ResetAllState();
    FileManager::shutdown();
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
    GetNetSettings() = NetSettings{};
    plat::clearRecordedBoxes();
}

}  // namespace

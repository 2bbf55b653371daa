// The whole login against the test shard, headless, with the recording login screens: the
// account login, the server list answered by the player's pick, the relay to the game
// server's own address, the character list, the play request and the login confirmation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "LoginFixture.h"
#include "platform/InstallConfig.h"
#include "support/testshard/TestShard.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 5000;
constexpr std::uint32_t kRelayKey = 0x0BADF00D;
constexpr char kPassword[] = "Pw-7f3c19";
const LoginScrambleKeys kKeys{0x1357, 0x2468, 0x9BDF, 0xACE0, 0x0F1E2D3C, 0x4B5A6978, 0x8796A5B4};

class LoginScenario : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        Connections::shutdown();
        client.reset();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        GetLoginLink().accountPassword = kPassword;
        ASSERT_TRUE(m_shard.Start().ok());
        LoginServerEntry entry;
        entry.address = testshard::kLoginAddress;
        entry.port = m_shard.LoginPort();
        LoginState().loginServers = {entry};
    }
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        LoginFixture::TearDown();
    }
    template <typename Done>
    bool PollUntil(Done done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Whether any file under `folder` holds `text`.
    static bool AnyFileHolds(const std::string& folder, const std::string& text) {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), {});
            if (content.find(text) != std::string::npos) return true;
        }
        return false;
    }

    testshard::TestShard m_shard{kKeys};
};
}  // namespace

TEST_F(LoginScenario, FromTheAccountLoginToTheWorld) {
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        auto login = TRY(shard.AcceptLogin(t));
        TRY(login->ReadSeed(t));
        TRY(login->Expect(0x80, t));
        TRY(login->Send(testsupport::ServerList({{0x0085, "Velmor Test", 0, 0, testshard::kGameAddress},
                                                 {0x0001, "Far Away", 0, 50, testshard::kGameAddress}},
                                                5)));
        TRY(login->Expect(0xA4, t));  // the first login reports the machine's profile
        const testshard::Bytes choice = TRY(login->Expect(0xA0, t));
        if (choice.size() != 3 || choice[1] != 0 || choice[2] != 0x7B)
            return velmor::MakeError("0xA0 does not carry the row's id 0x7B");
        TRY(login->Send(testshard::RelayPacket(testshard::kGameAddress, shard.GamePort(), kRelayKey)));
        auto game = TRY(shard.AcceptGame(t));
        if (TRY(game->ReadSeed(t)) != kRelayKey) return velmor::MakeError("the game seed is not the key");
        game->BeginGameStream();
        TRY(game->Expect(0x91, t));
        TRY(game->Send(testsupport::CharacterList({"Tester"}, {{0, "Brit", "Inn"}})));
        TRY(game->Expect(0x5D, t));
        TRY(game->Send(testshard::LoginConfirmPacket(0x1234)));
        const testshard::Bytes complete = {0x55};
        TRY(game->Send(complete));
        return {};
    });

    ASSERT_EQ(ConnectToLoginServer(), 1);
    VerifyAccount(GetLoginLink().accountName, GetLoginLink().accountPassword, GetLoginLink().loginKey);
    ASSERT_TRUE(PollUntil([&] { return !screens.rows.empty(); }));
    EXPECT_EQ(screens.rows[0], (ServerRow{0x7B, "Velmor Test", 995}));
    EXPECT_EQ(screens.rows[1].text, "Far Away");  // time zone 50: last
    // The player picks the first row.
    Connections::CurrentConnection()->Send(
        BuildSelectServerPacket(static_cast<std::uint16_t>(screens.rows[0].id)));
    ASSERT_TRUE(PollUntil([&] { return screens.Saw("show selection"); }));
    EXPECT_TRUE(LoginState().relayed);
    EXPECT_TRUE(Connections::CurrentConnection()->GameMode());
    ASSERT_EQ(LoginState().cities.size(), 1u);
    EXPECT_EQ(LoginState().cities[0].text, "Brit: Inn");
    PlayCharacter("Tester", "", 0);
    ASSERT_TRUE(PollUntil([&] { return screens.Saw("close login screens") || m_shard.Finished(); }));
    ASSERT_TRUE(PollUntil([&] { return screens.Saw("close login screens"); }));
    PollConnectionList();
    EXPECT_TRUE(m_shard.Join().ok());

    // The password is in no file the client wrote: its settings, its logs, the profile cache.
    EXPECT_FALSE(AnyFileHolds(install.folder(), kPassword));
    EXPECT_FALSE(AnyFileHolds(plat::logDir(), kPassword));
}

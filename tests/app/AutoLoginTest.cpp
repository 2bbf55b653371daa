// The automatic login over the real screens and the test shard: the account typed and sent,
// and a refused login that ends it rather than trying again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gumps/LoginScreensFixture.h"
#include "shared/base/app/AutoLogin.h"
#include "support/LoginAnswers.h"
#include "support/testshard/TestShard.h"

namespace {
using Clock = std::chrono::steady_clock;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;

class AutoLoginTest : public LoginScreensFixture {
protected:
    void SetUp() override {
        LoginScreensFixture::SetUp();
        GetLoginLink().accountName.clear();
        GetLoginLink().accountPassword.clear();
        ASSERT_TRUE(PointAtShard(m_shard, kTimeoutMs).ok());
    }
    void TearDown() override {
        DisableAutoLogin();
        m_shard.Stop();
        (void)m_shard.Join();
        LoginScreensFixture::TearDown();
    }
    template <typename Done>
    bool PollUntil(Done done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            StepAutoLogin();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    testshard::TestShard m_shard{testsupport::kShardKeys};
};

TEST_F(AutoLoginTest, TypesTheAccountAndARefusalEndsIt) {
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        auto login = TRY(shard.AcceptLogin(kTimeoutMs));
        TRY(login->ReadSeed(kTimeoutMs));
        const testshard::Bytes account = TRY(login->Expect(0x80, kTimeoutMs));
        if (std::string(reinterpret_cast<const char*>(account.data()) + 1, 7) != std::string("tester\0", 7))
            return velmor::MakeError("0x80 does not carry the account given");
        const testshard::Bytes refusal = {0x82, 0x03};
        TRY(login->Send(refusal));
        return {};
    });
    EnableAutoLogin("tester");
    ShowNewMainMenu();
    StepAutoLogin();
    ASSERT_NE(LoginScreens().accountLogin, nullptr);
    EXPECT_EQ(LoginScreens().accountLogin->m_account->m_text, "tester");
    ASSERT_TRUE(PollUntil([] { return CGumpManager::modalGump != nullptr && !BoxText().empty(); }));
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    EXPECT_TRUE(m_shard.Join().ok());
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    CloseWaitingGump(*box);
    // Back at the account login: the screens are the player's again.
    StepAutoLogin();
    EXPECT_FALSE(AutoLoginActive());
    StepAutoLogin();
    EXPECT_EQ(CGumpManager::modalGump, nullptr) << "no second attempt";
}

}  // namespace

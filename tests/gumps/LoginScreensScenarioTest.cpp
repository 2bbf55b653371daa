// The login screens against the test shard, headless: the account typed into the account login,
// Enter, a shard picked on the map, a character deleted with its confirmation, another played
// with a double click. Each screen is left as a picture.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LoginScreensFixture.h"
#include "platform/InstallConfig.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/gumps/Credits.h"
#include "shared/base/render/DisplayWindow.h"
#include "support/LoginAnswers.h"
#include "support/harness/Png.h"
#include "support/testshard/TestShard.h"

namespace {
using Clock = std::chrono::steady_clock;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
constexpr std::uint32_t kRelayKey = 0x0BADF00D;
// Distinctive on purpose: the tests search whole folders for these exact bytes, so a common word
// here could match an unrelated file and fail them.
constexpr char kPassword[] = "Pw-4e81a2";
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

class LoginScreensScenario : public LoginScreensFixture {
protected:
    // The base set-up comes first, because PointAtShard replaces the connection that it leaves.
    // Clearing the link's account name and password keeps leftover values from standing in for
    // what a test enters.
    void SetUp() override {
        LoginScreensFixture::SetUp();
        GetLoginLink().accountName.clear();
        GetLoginLink().accountPassword.clear();
        ASSERT_TRUE(PointAtShard(m_shard, kTimeoutMs).ok());
    }
    // The shard is stopped and joined before the screens and managers go away. Tests that care
    // about the script's result have already checked Join, so this one is discarded. Both calls
    // must therefore tolerate a shard that was joined before or never given a script.
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        LoginScreensFixture::TearDown();
    }
    // The client's network side moves only when this loop calls PollConnectionList, so a test must
    // wait here and not in a plain sleep. The condition is tested after each poll, and once more
    // after the deadline so that a change during the last sleep still counts.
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
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise reach HandleKey
    // as a negative code.
    static void Type(CGump& entry, const std::string& text) {
        for (const char c : text) entry.HandleKey(static_cast<unsigned char>(c));
    }
    // The area matches the 640 by 480 draw surface made in the fixture's SetUp. Only the writing
    // of the picture is checked; its content is not compared with anything.
    static void Picture(const char* name) {
        CGumpManager::DrawAllGumps({0, 0, 640, 480}, false);
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name),
                                              GraphicManager::Buffer().Surface())
                        .ok());
    }
    // Passing an error code makes a folder that can't be opened yield no entries, so the answer is
    // then false rather than an exception.
    static bool AnyFileHolds(const std::string& folder, const std::string& text) {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (!entry.is_regular_file()) continue;
            // Read in one block: a character at a time takes most of a minute under the
            // sanitizers for the whole install.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            const std::string content = std::move(bytes).str();
            if (content.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Built with the same keys that PointAtShard puts into the client's settings; the two ends
    // must agree.
    testshard::TestShard m_shard{kKeys};
};
}  // namespace

TEST_F(LoginScreensScenario, TypeLogInPickDeleteAndPlay) {
    // The shard's half of the conversation, which runs while the test body drives the screens. The
    // first TRY that fails ends the script, and its error comes out of Join at the end of the
    // test.
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        auto login = TRY(shard.AcceptLogin(t));
        TRY(login->ReadSeed(t));
        const testshard::Bytes account = TRY(login->Expect(0x80, t));
        // Byte 0 is the packet number, so the name starts at offset 1. Six bytes are compared, the
        // length of "tester".
        if (std::string(reinterpret_cast<const char*>(account.data()) + 1, 6) != "tester")
            return velmor::MakeError("0x80 does not carry the typed account");
        TRY(login->Send(testsupport::ServerList(
            {{3, "Three", 10, 0, testshard::kGameAddress}, {7, "Seven", 5, 0, testshard::kGameAddress}}, 5)));
        TRY(login->Expect(0xA4, t));
        const testshard::Bytes choice = TRY(login->Expect(0xA0, t));
        // The server's number is two bytes with the high one first, so 7 arrives as A0 00 07 and
        // sits in choice[2]. The size test comes first to keep that index in range.
        if (choice.size() != 3 || choice[2] != 7) return velmor::MakeError("0xA0 does not carry server 7");
        TRY(login->Send(testshard::RelayPacket(testshard::kGameAddress, shard.GamePort(), kRelayKey)));
        auto game = TRY(shard.AcceptGame(t));
        TRY(game->ReadSeed(t));
        // Must come after the seed is read and before 0x91 is expected, since the seed is not part
        // of the game stream.
        game->BeginGameStream();
        TRY(game->Expect(0x91, t));
        TRY(game->Send(testsupport::CharacterList({"Tester", "Doomed"}, {{0, "Brit", "Inn"}})));
        const testshard::Bytes removal = TRY(game->Expect(0x83, t));
        // "Doomed" is second in the list sent above, so its slot is 1, found in byte 34. At least
        // 35 bytes are needed before that byte may be read.
        if (removal.size() < 35 || removal[34] != 1) return velmor::MakeError("0x83 does not carry slot 1");
        TRY(game->Send(testsupport::CharacterListUpdate({"Tester"})));
        TRY(game->Expect(0x5D, t));
        return {};
    });

    ShowNewMainMenu();
    Picture("login_main_menu");
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    login.HandleTab();
    Type(*login.m_account, "tester");
    login.HandleTab();
    Type(*login.m_password, kPassword);
    // The entry holds the real characters even though the screen masks them.
    EXPECT_EQ(login.m_password->m_text, kPassword);
    Picture("login_account_masked");
    login.m_password->HandleKey(13);  // Enter

    ASSERT_TRUE(PollUntil([] { return LoginScreens().shardMap != nullptr; }));
    Picture("login_shard_map");
    CScrollChoiceGump& list = *LoginScreens().shardMap->m_shardList;
    ASSERT_EQ(list.m_count, 2);
    // The row is looked up by its text, so the test does not depend on the order in which the map
    // lists the servers.
    const std::int32_t row = list.m_texts[0] == "Seven" ? 0 : 1;
    // Aims one pixel inside the chosen row: row 0 gives y = 11, row 1 gives 11 plus one row
    // height. The choice closes the map, so `list` must not be used afterwards.
    list.ChooseAt(80, 10 + row * list.RowHeight() + 1);
    EXPECT_EQ(LoginScreens().shardMap, nullptr);

    ASSERT_TRUE(PollUntil([] { return LoginScreens().selection && LoginScreens().selection->m_count == 2; }));
    CLoginGump& selection = *LoginScreens().selection;
    Picture("login_character_selection");
    selection.HandleChildClick(selection.m_rows[1]);
    ConfirmDeleteCharacter();
    ASSERT_NE(LoginScreens().confirmation, nullptr);
    Picture("login_delete_confirmation");
    LoginScreens().confirmation->HandleEnter();
    // The count drops to 1 only when the shard's updated list has arrived, which is why this polls
    // instead of checking at once.
    ASSERT_TRUE(PollUntil([] { return LoginScreens().selection && LoginScreens().selection->m_count == 1; }));

    // Fetched again because the screen may have been replaced by the update; the earlier
    // `selection` reference must not be used from here.
    CLoginGump& rebuilt = *LoginScreens().selection;
    EXPECT_EQ(rebuilt.m_rows[0]->m_text, "Tester");
    rebuilt.HandleChildTarget(rebuilt.m_rows[0]);  // a double click plays it
    EXPECT_EQ(BoxText(), "Entering Essarund...");
    // Polling continues until the script ends, because Join alone would not drive the client while
    // the shard still waits for 0x5D.
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    EXPECT_TRUE(m_shard.Join().ok());

    EXPECT_FALSE(AnyFileHolds(install.folder(), kPassword));
    EXPECT_FALSE(AnyFileHolds(plat::logDir(), kPassword));
}

TEST_F(LoginScreensScenario, TheConfirmationsAndTheCreditsLeavePictures) {
    // Set before playing, so that PlaySelectedCharacter asks for the password in a confirmation
    // instead of going straight on. The shard runs no script in this test.
    LoginState().characterSlots[0].hasPassword = true;
    LoginWindows().CreateCharacterSelection();
    LoginWindows().AddCharacter("Locked", true, 0);
    LoginWindows().ShowCharacterSelection();
    PlaySelectedCharacter();
    ASSERT_NE(LoginScreens().confirmation, nullptr);
    Type(*LoginScreens().confirmation->m_password, "abc");
    Picture("login_play_confirmation");
    DeleteGump(LoginScreens().confirmation);
    EXPECT_EQ(LoginScreens().selection->m_visible, 1);

    CreditsScreen credits;
    std::vector<std::uint8_t> bytes;
    ASSERT_GT(FileManager::load("credits.dat", bytes), 0);
    auto file = ReadCredits(bytes, CreditsDefaults());
    ASSERT_TRUE(file.ok());
    credits.Load(std::move(file).value());
    // Moves the credits on 200 steps without drawing, so the single picture shows them under way
    // and not at their start.
    for (int i = 0; i < 200; ++i) credits.Advance();
    credits.Draw();
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("login_credits"),
                                          GraphicManager::Buffer().Surface())
                    .ok());
}

TEST_F(LoginScreensScenario, EnterOnAnOpenConnectionSendsAtOnceAndARefusalShowsItsBox) {
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        auto login = TRY(shard.AcceptLogin(t));
        TRY(login->ReadSeed(t));
        TRY(login->Expect(0x80, t));
        const testshard::Bytes refusal = {0x82, 0x03};
        TRY(login->Send(refusal));
        return {};
    });
    // Opened before the menu is shown, so that Enter finds a live connection.
    ASSERT_EQ(ConnectToLoginServer(), 1);
    ShowNewMainMenu();
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    login.m_account->m_text = "tester";
    login.m_password->m_text = kPassword;
    login.HandleEnter();
    // Checked before any poll, so it sees what Enter itself put up.
    EXPECT_NE(BoxText(), "Connecting... ");
    ASSERT_TRUE(PollUntil([] {
        return BoxText() ==
               "Your account credentials are invalid. Check your user ID and password and try again.";
    }));
    // No wait for Finished is needed: the refusal is the script's last step, and its box has
    // already appeared.
    EXPECT_TRUE(m_shard.Join().ok());
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    CloseWaitingGump(*box);
    ASSERT_NE(LoginScreens().accountLogin, nullptr);
    EXPECT_EQ(LoginScreens().accountLogin->m_visible, 1);
}

// A log-out from the shard map back to the main menu, with the account password remembered or not.
class LogOutScenario : public LoginScreensScenario, public testing::WithParamInterface<bool> {};

TEST_P(LogOutScenario, LeavesNoPasswordUnlessRememberedAndShowsTheMainMenu) {
    const bool remember = GetParam();
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        auto login = TRY(shard.AcceptLogin(t));
        TRY(login->ReadSeed(t));
        TRY(login->Expect(0x80, t));
        TRY(login->Send(testsupport::ServerList({{3, "Three", 10, 0, testshard::kGameAddress}}, 5)));
        // Other packets may come before the disconnect, so up to four are read and 0x01 may be any
        // of them.
        for (int i = 0; i < 4; ++i) {
            const testshard::Bytes packet = TRY(login->ExpectPacket(t));
            if (packet[0] == 0x01) return {};
        }
        return velmor::MakeError("no disconnect packet at the log-out");
    });

    ShowNewMainMenu();
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    login.m_account->m_text = "tester";
    login.m_password->m_text = kPassword;
    login.HandleEnter();
    ASSERT_TRUE(PollUntil([] { return LoginScreens().shardMap != nullptr; }));
    // Changed only after the login is through, so the setting is in place for the log-out. The
    // lines below fill in state that the log-out has to clear, so the later checks for empty
    // values and zeros prove something.
    Config().rememberAcctPW = remember;
    LoginState().characterPassword = "Chr-77d0";
    DisplayWindow().viewX = 40;  // the play area dragged by its edges
    DisplayWindow().viewY = 24;
    ParseMessengerMessageList(u"1\nTo: \"a\"\n");
    ParseMessengerAddressList(u"\"a\" <b>\n");

    // Closing this box is what sets off the log-out.
    CloseWaitingGump(*dynamic_cast<CWaitingGump*>(
        CGumpManager::ShowModalMessage("Connection lost", nullptr, false, true, false)));

    EXPECT_EQ(GetLoginLink().accountPassword, remember ? kPassword : "");
    EXPECT_EQ(LoginState().characterPassword, "");
    EXPECT_EQ(LoginScreens().shardMap, nullptr);
    ASSERT_NE(LoginScreens().mainMenu, nullptr);
    EXPECT_EQ(LoginScreens().mainMenu->m_visible, 1);
    ASSERT_NE(LoginScreens().accountLogin, nullptr);
    if (!remember) {
        EXPECT_EQ(LoginScreens().accountLogin->m_password->m_text, "");
    }
    EXPECT_EQ(BoxText(), "");
    EXPECT_TRUE(Connections::List().empty());
    // The log-out leaves a current connection object in place but closed, ready for another login,
    // while the list of connections is empty.
    ASSERT_NE(Connections::CurrentConnection(), nullptr);
    EXPECT_FALSE(Connections::CurrentConnection()->IsOpen());
    EXPECT_FALSE(LoginState().inWorld);
    EXPECT_EQ(DisplayWindow().viewX, 0);
    EXPECT_EQ(DisplayWindow().viewY, 0);
    EXPECT_EQ(MessengerMessageCount(), 0u) << "the messenger's stores are freed";
    EXPECT_EQ(MessengerAddressCount(), 0u);
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    EXPECT_TRUE(m_shard.Join().ok());
    // Holds for both parameter values: even a remembered password must not appear as plain text in
    // the install folder.
    EXPECT_FALSE(AnyFileHolds(install.folder(), kPassword));
}

INSTANTIATE_TEST_SUITE_P(Remembering, LogOutScenario, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Gives each run a readable suffix in place of an index; googletest
                             // requires these names to be unique.
                             return info.param ? std::string("Remembered") : std::string("Forgotten");
                         });

// A new character made against the test shard, headless: an empty character list opens the
// profession screen; a category and a profession, a refused and an accepted name, the sex
// switched there and back, a hair style picked in one press-drag-release, and a city accepted
// with a double click. The shard gets one create request that carries those choices.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LoginScreensFixture.h"
#include "shared/base/gumps/NewCharacterScreens.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/ui/HueControl.h"
#include "shared/base/ui/ListBox.h"
#include "support/LoginAnswers.h"
#include "support/testshard/TestShard.h"

namespace {
using Clock = std::chrono::steady_clock;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// The shard puts this key into the relay packet and then accepts the game connection by it, so
// both uses must carry the same value.
constexpr std::uint32_t kRelayKey = 0x0BADF00D;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

// Runs the client screens against a shard script that works at the same time. The client moves on
// when PollConnectionList is called, so a wait for the shard has to keep polling.
class NewCharacterScenario : public LoginScreensFixture {
protected:
    void SetUp() override {
        LoginScreensFixture::SetUp();
        HueControlRandom().seed(11);
        NewCharacter() = NewCharacterChoices{};
        advancedCreation = false;
        ASSERT_TRUE(PointAtShard(m_shard, kTimeoutMs).ok());
    }
    // Stop comes before Join, so that a script still waiting for a packet after a failed case does
    // not hold up the join.
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        DeleteNewCharacterScreens();
        LoginScreensFixture::TearDown();
    }
    template <typename Done>
    bool PollUntil(Done done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last look, since the condition may have come true after the final check inside the
        // loop.
        return done();
    }
    static void CloseBox() {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* box = dynamic_cast<CWaitingGump*>(g)) {
                // Closing may take the gump out of the list being walked, so the loop ends here.
                CloseWaitingGump(*box);
                return;
            }
    }
    static void DoubleClick(CGump& gump, std::int32_t x, std::int32_t y) {
        for (int i = 0; i < 2; ++i) {
            gump.HandleLButtonDown(x, y);
            gump.HandleLButtonUp(x, y);
        }
    }

    testshard::TestShard m_shard{kKeys};
};
}  // namespace

TEST_F(NewCharacterScenario, AnEmptyListLeadsThroughTheThreeScreensToOneCreateRequest) {
    testshard::Bytes request;
    m_shard.Run([&request](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        auto login = TRY(testshard::AcceptAccountLogin(shard, t));
        TRY(login.peer->Send(testsupport::ServerList({{7, "Seven", 5, 0, testshard::kGameAddress}}, 5)));
        const std::uint16_t server = TRY(testshard::ExpectServerChoice(*login.peer, t));
        if (server != 7) return velmor::MakeError("0xA0 does not carry server 7");
        TRY(login.peer->Send(testshard::RelayPacket(testshard::kGameAddress, shard.GamePort(), kRelayKey)));
        auto game = TRY(testshard::AcceptRelayedGame(shard, kRelayKey, login.account, t));
        TRY(game->Send(testsupport::CharacterList(
            {}, {{0, "Brit", "Inn"}, {1, "Brit", "Bank"}, {2, "Brit", "Gate"}, {3, "Brit", "Docks"}})));
        request = TRY(game->Expect(0x00, t));
        // The client marks the end of its clicks with a ping: a second create request would come first.
        const testshard::Bytes next = TRY(game->ExpectPacket(t));
        if (next.empty() || next[0] != 0x73) return velmor::MakeError("a second packet before the ping");
        TRY(game->Send(testshard::LoginConfirmPacket(0x1234)));
        const testshard::Bytes complete = {0x55};
        TRY(game->Send(complete));
        return {};
    });

    ShowNewMainMenu();
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    login.m_account->m_text = "tester";
    login.m_password->m_text = "secret";
    login.HandleEnter();
    ASSERT_TRUE(PollUntil([] { return LoginScreens().shardMap != nullptr; }));
    LoginScreens().shardMap->m_shardList->ChooseAt(80, 11);
    ASSERT_TRUE(PollUntil([] { return NewCharacterScreens().profession != nullptr; }));

    CProfessionGump& profession = *NewCharacterScreens().profession;
    ASSERT_EQ(profession.m_buttons.size(), 3u);
    // The first press replaces the buttons by the category's own, so the same index has to be read
    // again for the second press.
    Press(*profession.m_buttons[0]);  // Warrior
    Press(*profession.m_buttons[0]);  // Knight
    profession.HandleEnter();
    ASSERT_NE(NewCharacterScreens().creation, nullptr);

    CCharCreationGump& creation = *NewCharacterScreens().creation;
    CGumpManager::focusGump = creation.m_name;
    for (const char c : std::string("Lord Xy")) creation.m_name->HandleKey(c);
    creation.HandleEnter();
    EXPECT_EQ(BoxText(), "Unacceptable name.");
    CloseBox();
    // Set past the key handling, so the caret has to be moved to the end of the four letters by
    // hand.
    creation.m_name->m_text = "Kara";
    creation.m_name->m_caret = 4;
    // Both switches come before the hair choice: a switch back to male sets the hair to NONE and
    // would undo it.
    ToggleCharacterGender();
    ToggleCharacterGender();
    // Press on the hair box, drag to "Pony Tail", release.
    creation.HandleDropDown(creation.m_hairBox);
    auto* list = dynamic_cast<CPopupListBoxGump*>(MouseManager::Capture());
    ASSERT_NE(list, nullptr);
    // Row 3 of the popup, counted from 0, 8 pixels below its top edge. The popup holds the mouse
    // capture, so the drag and release go to it, not to the screen.
    list->HandleMouseDrag(20, 3 * kListRowHeight + 8);
    list->HandleLButtonUp(20, 3 * kListRowHeight + 8);
    EXPECT_EQ(creation.m_hairGraphic, 0x203D);
    creation.HandleEnter();
    ASSERT_NE(NewCharacterScreens().cityMap, nullptr);

    CVaskMapGump& map = *NewCharacterScreens().cityMap;
    const CitySlot& city = kCitySlots[3];
    DoubleClick(map, city.x + 2, city.y + 1);
    EXPECT_EQ(BoxText(), "Creating character... ");
    // A repeat while the box is up must send nothing; the script would meet a second create
    // request where it expects the ping.
    DoubleClick(map, city.x + 2, city.y + 1);
    // A copy taken before polling resumes, to compare the random clothing hues with the packet.
    const NewCharacterChoices sent = NewCharacter();
    Connections::CurrentConnection()->Send(BuildPingPacket(1));
    // Polling goes on until the script ends. A Join straight away would block this thread, and the
    // create request and ping might not leave the client.
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    ASSERT_TRUE(m_shard.Join().ok());
    ASSERT_TRUE(PollUntil([] { return NewCharacterScreens().cityMap == nullptr; }));
    EXPECT_EQ(NewCharacterScreens().creation, nullptr);
    EXPECT_EQ(NewCharacterScreens().profession, nullptr);

    ASSERT_EQ(request.size(), 104u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data()) + 10), "Kara");
    // High byte first: 0x03 and 0xEA give 0x0300 | 0xEA = 1002.
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(request[at] << 8 | request[at + 1]);
    };
    EXPECT_EQ(request[70], 0);  // male
    // The Knight's file values 50, 5 and 10 after the sliders' clamp to 10..45.
    EXPECT_EQ((std::array{request[71], request[72], request[73]}), (std::array<std::uint8_t, 3>{45, 10, 10}));
    // Three pairs of skill number and value: 40 at 30, 27 at 30, 17 at 40.
    EXPECT_EQ((std::array{request[74], request[75], request[76], request[77], request[78], request[79]}),
              (std::array<std::uint8_t, 6>{40, 30, 27, 30, 17, 40}));
    EXPECT_EQ(u16(80), 1002);    // skin: the first swatch + 1
    EXPECT_EQ(u16(82), 0x203D);  // Pony Tail
    // The hair hue too goes out one above its swatch: 1101 + 1.
    EXPECT_EQ(u16(84), 1102);
    EXPECT_EQ(u16(86), 0);
    // The facial hair hue is sent even though its graphic above is 0.
    EXPECT_EQ(u16(88), 1102);
    EXPECT_EQ(request[90], 7);                                            // the shard
    EXPECT_EQ(request[91], 3);                                            // the city of slot 3
    // The OR is 0 just when all four bytes are 0.
    EXPECT_EQ(request[92] | request[93] | request[94] | request[95], 0);  // slot 0
    EXPECT_EQ(u16(100), sent.shirtHue);
    EXPECT_EQ(u16(102), sent.pantsHue);
    EXPECT_GT(sent.shirtHue, 1);
}

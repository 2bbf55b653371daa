// The fighting-style window: its start from the fighting style (the default style with the
// sliders hidden, or a custom one with the server's values, above 100 shown at 100), applying
// (the 0x72 bytes), the radio group, the step hot spots, one window at a time, minimising and the
// double click that restores it, and its desktop record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "shared/base/gumps/FightingGump.h"
#include "shared/base/gumps/PartyGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/world/FightingStyle.h"
#include "support/PacketRecorder.h"
#include "support/datagen/PartyArt.h"
#include "ui/GumpFixture.h"

namespace {

using testsupport::HexBytes;

// Gives each test a clock moved by hand, a connection whose send buffer can be read, and the
// fighting style at its start values. The style and the connections are global, so they are reset
// both before and after.
class FightingGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        plat::installClock(&m_clock);
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        // With this as the current connection, packets collect in its send buffer, where the tests
        // read them.
        Connections::CurrentConnection() = m_client;
        ResetFightingStyle();
    }
    void TearDown() override {
        // The windows go first, while the connection, the style and the clock they may use are
        // still there.
        CGumpManager::shutdown();
        Connections::shutdown();
        ResetFightingStyle();
        // The clock belongs to this fixture, so the platform must let go of it before the fixture
        // is destroyed.
        plat::installClock(nullptr);
        GumpFixture::TearDown();
    }
    CFightingGump* Open() { return CreateGump<CFightingGump>(nullptr, 100, 80); }
    std::string Sent() const { return HexBytes(m_client->SendBuffer()); }
    // The hot spot (or push button) whose rectangle starts at (x, y).
    static CButtonGump* SpotAt(CGump* window, std::int32_t x, std::int32_t y) {
        // Only an exact corner matches. Toggles are left out, and the result is null when nothing
        // starts there, which the tests check before clicking.
        for (CGump* c = window->m_firstChild; c != nullptr; c = c->m_next)
            if (auto* b = dynamic_cast<CButtonGump*>(c);
                b && b->m_kind != ButtonKind::Toggle && b->m_x == x && b->m_y == y)
                return b;
        return nullptr;
    }
    static void Click(CGump* g) {
        g->HandleLButtonDown(1, 1);
        g->HandleLButtonUp(1, 1);
    }

    // Time stands still unless a test advances it, so double clicks don't depend on how fast the
    // test runs.
    plat::ManualClock m_clock{1000};
    std::shared_ptr<CClientSock> m_client;
};

TEST_F(FightingGumpTest, TheStartValuesOpenTheDefaultStyleAndApplyingSendsStyleZero) {
    CFightingGump* window = Open();
    EXPECT_STREQ(window->m_debugName, "fightingstyle gump");
    EXPECT_EQ(CGumpManager::fightingGump, window);
    EXPECT_EQ(window->m_width, 290);
    EXPECT_EQ(window->m_height, 210);
    EXPECT_EQ(window->m_minimizedWidth, 40);
    EXPECT_TRUE(window->IsFightingGump());
    EXPECT_TRUE(window->IsClosable());
    EXPECT_EQ(window->m_defaultToggle->m_currentFrame, 1);
    EXPECT_EQ(window->m_customToggle->m_currentFrame, 0);
    EXPECT_EQ(window->m_defaultToggle->m_x, 85);
    EXPECT_EQ(window->m_customToggle->m_x, 151);
    // The default style has no values to set, so its sliders exist but are hidden.
    EXPECT_FALSE(window->m_slider1->m_visible);
    EXPECT_FALSE(window->m_slider2->m_visible);
    EXPECT_EQ(window->m_slider1->m_x, 92);
    EXPECT_EQ(window->m_slider1->m_y, 107);
    EXPECT_EQ(window->m_slider2->m_y, 150);
    // The track ends at 187, the slider's 197 less 10. Starting from 92, the thumb can move 95
    // pixels.
    EXPECT_EQ(window->m_slider1->m_maxX, 197 - 10);
    window->Apply();
    // The command 0x72, a 0, the style 0 and two values of 0.
    EXPECT_EQ(Sent(), "7200000000");
    EXPECT_EQ(TheFightingStyle(), (FightingStyle{0, 0, 0}));
}

TEST_F(FightingGumpTest, TheServersValuesReappearAndCustomSendsStyleOneWithTheSliders) {
    struct Case {
        std::uint8_t value1, value2;
        std::int32_t x1, x2;  // the thumbs' places
        std::uint8_t sent1, sent2;
    };
    // A value is placed at 92 + value * 96 / 100 in whole numbers: 50 gives 140 and 10 gives 92 +
    // 9 = 101. For 100 that would be 188, but the thumb stops at the track's end, 187. Read back,
    // 9 pixels along the track is 9, so the 10 is sent as 9.
    const Case cases[] = {
        {0, 100, 92, 187, 0, 100},
        {101, 255, 187, 187, 100, 100},  // above the scale: shown (and sent back) at 100
        // Placed by one rule and read by another, a value may come back one lower.
        {50, 10, 92 + 50 * 96 / 100, 92 + 10 * 96 / 100, 50, 9},
    };
    for (const Case& c : cases) {
        // Set before opening, since the window takes its toggles and thumbs from the style as it
        // opens.
        TheFightingStyle() = FightingStyle{1, c.value1, c.value2};
        CFightingGump* window = Open();
        EXPECT_EQ(window->m_customToggle->m_currentFrame, 1);
        EXPECT_EQ(window->m_defaultToggle->m_currentFrame, 0);
        EXPECT_TRUE(window->m_slider1->m_visible);
        // The cast makes a failure print the value as a number; a std::uint8_t would be printed as
        // a character.
        EXPECT_EQ(window->m_slider1->m_x, c.x1) << int(c.value1);
        EXPECT_EQ(window->m_slider2->m_x, c.x2) << int(c.value2);
        // The send buffer keeps the packets of earlier cases, so only the bytes after this mark
        // belong to this Apply.
        const std::size_t mark = m_client->SendLength();
        window->Apply();
        const std::uint8_t bytes[] = {0x72, 0, 1, c.sent1, c.sent2};
        EXPECT_EQ(HexBytes(m_client->SendBuffer().subspan(mark)), HexBytes(bytes)) << int(c.value1);
        // The next case must open a new window, which reads the new style.
        DeleteGump(window);
    }
}

TEST_F(FightingGumpTest, TheChosenToggleStaysOnAndTheOtherSwitchesTheSliders) {
    CFightingGump* window = Open();
    // Toggles here work as a radio group: clicking the one that is on must not turn it off, or no
    // style would be chosen.
    Click(window->m_defaultToggle);
    EXPECT_EQ(window->m_defaultToggle->m_currentFrame, 1) << "clicking the chosen style keeps it";
    EXPECT_EQ(window->m_customToggle->m_currentFrame, 0);
    Click(window->m_customToggle);
    EXPECT_EQ(window->m_customToggle->m_currentFrame, 1);
    EXPECT_EQ(window->m_defaultToggle->m_currentFrame, 0);
    EXPECT_TRUE(window->m_slider1->m_visible);
    EXPECT_TRUE(window->m_slider2->m_visible);
    // Choosing by the method has the same effect as the toggle: it switches both frames and hides
    // the sliders again.
    window->ChooseDefault();
    EXPECT_EQ(window->m_defaultToggle->m_currentFrame, 1);
    EXPECT_EQ(window->m_customToggle->m_currentFrame, 0);
    EXPECT_FALSE(window->m_slider1->m_visible);
}

TEST_F(FightingGumpTest, TheStepSpotsMoveOnlyShownSlidersWithinTheirTracks) {
    CFightingGump* window = Open();
    // The step spots lie just outside the tracks, at x 81 on the left and 198 on the right. The
    // first slider's are at y 108 and the second's at y 150.
    CButtonGump* left1 = SpotAt(window, 81, 108);
    CButtonGump* right1 = SpotAt(window, 198, 108);
    CButtonGump* right2 = SpotAt(window, 198, 150);
    ASSERT_NE(left1, nullptr);
    ASSERT_NE(right1, nullptr);
    ASSERT_NE(right2, nullptr);
    Click(right1);
    EXPECT_EQ(window->m_slider1->m_x, 92) << "hidden sliders stay";
    // Choosing custom shows the sliders, and only from here do the step spots move them.
    Click(window->m_customToggle);
    Click(left1);
    EXPECT_EQ(window->m_slider1->m_x, 92) << "at the track's start";
    // A step is one pixel: each thumb goes from 92 to 93.
    Click(right1);
    Click(right2);
    EXPECT_EQ(window->m_slider1->m_x, 93);
    EXPECT_EQ(window->m_slider2->m_x, 93);
    // Puts the thumb at the end directly instead of clicking 94 more times. The next step right
    // must leave it there.
    window->m_slider1->m_x = window->m_slider1->m_maxX;
    Click(right1);
    EXPECT_EQ(window->m_slider1->m_x, window->m_slider1->m_maxX);
    // The ends of the scale: the last place of the track reads as 100 and one pixel from the start
    // reads as 1.
    EXPECT_EQ(CFightingGump::SliderValue(*window->m_slider1), 100);
    EXPECT_EQ(CFightingGump::SliderValue(*window->m_slider2), 1);
}

TEST_F(FightingGumpTest, OneWindowAtATimeAndADoubleClickRestoresTheMinimisedOne) {
    CFightingGump* first = Open();
    CFightingGump* second = Open();
    // Opening the second window closed the first, so the pointer to the first must not be used
    // from here on.
    EXPECT_EQ(CGumpManager::fightingGump, second);
    std::size_t windows = 0;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) windows += g->IsFightingGump();
    EXPECT_EQ(windows, 1u);
    (void)first;

    // The minimise spot is found by its corner, as it has no member of its own.
    CButtonGump* minimise = SpotAt(second, 254, 20);
    ASSERT_NE(minimise, nullptr);
    Click(minimise);
    EXPECT_EQ(second->m_minimized, 1);
    second->HandleLButtonDown(5, 5);
    second->HandleLButtonUp(5, 5);
    EXPECT_EQ(second->m_minimized, 1) << "one click leaves it minimised";
    // 10 ms later the second press counts as a double click, and that restores the window.
    m_clock.advance(10);
    second->HandleLButtonDown(5, 5);
    second->HandleLButtonUp(5, 5);
    EXPECT_EQ(second->m_minimized, 0);

    // The OK button applies and closes it.
    for (CGump* c = second->m_firstChild; c != nullptr; c = c->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(c); b && b->m_artId == 2128) {
            Click(b);
            // The click closes the window and its children with it, so the loop must stop before
            // it reads this button's next pointer.
            break;
        }
    EXPECT_EQ(CGumpManager::fightingGump, nullptr);
    // One packet in all: minimising and restoring sent nothing.
    EXPECT_EQ(Sent(), "7200000000");
}

TEST_F(FightingGumpTest, TheDesktopReopensItAtItsPlaceMinimisedOrNot) {
    Connections::Append(m_client).playerSerial = 0x1000;
    LoginState().characterSlot = 1;
    // The factory gets only a place and hands the new window over to its caller. Whether it is
    // minimised must therefore come from the saved record.
    GumpFactoryTable().fighting = [](std::int32_t x, std::int32_t y) -> std::unique_ptr<CGump> {
        return std::make_unique<CFightingGump>(x, y);
    };
    for (const bool minimised : {false, true}) {
        CFightingGump* window = Open();
        window->m_x = 120;
        window->m_y = 60;
        if (minimised) window->Minimize();
        // Minimised, the saved place is the picture's.
        const std::int32_t savedX = window->m_x, savedY = window->m_y;
        // Saved while the window is still open, so that the file has a record of it.
        ASSERT_TRUE(SaveDesktopFile());
        const velmor::Result<DesktopFile> saved = ReadDesktopFile(m_install.readFile("desktop.qz2"));
        ASSERT_TRUE(saved.ok());
        std::size_t records = 0;
        for (const DesktopRecord& rec : saved.value().records) records += rec.type == DesktopType::Fighting;
        // Exactly one record, also in the second round: saving again must not keep the one from
        // the first.
        EXPECT_EQ(records, 1u);

        // With every window closed, the one found after the restore can only have come from the
        // file.
        CGumpManager::CloseAllGumps();
        ASSERT_EQ(CGumpManager::fightingGump, nullptr);
        RestoreDesktopFile();
        auto* restored = dynamic_cast<CFightingGump*>(CGumpManager::fightingGump);
        ASSERT_NE(restored, nullptr) << minimised;
        // The state and the place are compared with those at the time of saving; for the minimised
        // window that is the place of its small picture.
        EXPECT_EQ(restored->m_minimized, minimised ? 1 : 0);
        EXPECT_EQ(restored->m_x, savedX);
        EXPECT_EQ(restored->m_y, savedY);
        // The second round must start without a fighting window.
        DeleteGump(restored);
    }
    // The factory table and the login state are global, so both are put back for the tests that
    // follow.
    GumpFactoryTable().fighting = nullptr;
    LoginState().characterSlot = 0;
}

}  // namespace

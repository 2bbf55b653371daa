// The tips window: tip and notice forms, the "Don't show again" box written however the window
// closes, next and previous asking for the tip around "LastTip" and closing the window from
// the button's own press, paging to the pressed point, the thumb at the end of its track, and
// a window without lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/TipsGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/ToggleControl.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "ui/GumpFixture.h"

namespace {

using testsupport::HexBytes;

// Exercises the tips window as a tip with buttons and a tick box, and as a plain notice. The
// window reads the global configuration when it opens, writes the tick box back to the settings
// file when it closes, and asks for other tips through the current connection. The fixture
// therefore supplies an empty settings file, a clock set by hand and a fresh socket whose send
// buffer the tests read. Several tests close the window from inside its own handlers and
// afterwards look for its address in the manager's list of open gumps.
class TipsGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        UseGumpArt({datagen::GumpArtItem(2080, datagen::PanelShape(270, 40, 0x2108)),
                    datagen::GumpArtItem(2094, datagen::ButtonShape(16, 16, 0x03E0)),
                    datagen::GumpArtItem(31, datagen::ButtonShape(14, 16, 0x5555)),
                    datagen::GumpArtItem(2506, datagen::SolidShape(20, 10, 0x0506)),
                    datagen::GumpArtItem(2507, datagen::PanelShape(30, 24, 0x0507)),
                    datagen::GumpArtItem(2508, datagen::ButtonShape(20, 12, 0x0508)),
                    datagen::GumpArtItem(2509, datagen::ButtonShape(20, 12, 0x0509)),
                    datagen::GumpArtItem(2510, datagen::SolidShape(12, 12, 0x0510)),
                    datagen::GumpArtItem(2511, datagen::SolidShape(12, 12, 0x0511)),
                    datagen::GumpArtItem(2514, datagen::SolidShape(20, 10, 0x0514)),
                    datagen::GumpArtItem(2515, datagen::PanelShape(30, 24, 0x0515))});
        m_install.writeText("qz.cfg", "");
        plat::installClock(&m_clock);
        // Connections left by an earlier test go first. The new socket is never connected, so what
        // the window sends can be read back from its buffer.
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        CGumpManager::shutdown();
        Connections::shutdown();
        FontManager::shutdown();
        // The clock is a member of the fixture, so the platform must drop its pointer before the
        // fixture is destroyed.
        plat::installClock(nullptr);
        GumpFixture::TearDown();
    }
    // The position 200, 100 is the one asked for; a tip takes it, while a notice opens at 20, 20
    // regardless.
    CTipsGump* Open(bool tip, std::size_t lines = 3) {
        std::vector<std::string> text;
        for (std::size_t i = 0; i < lines; ++i) text.push_back("line " + std::to_string(i));
        return CreateGump<CTipsGump>(nullptr, 200, 100, text, tip);
    }
    template <typename T>
    static std::vector<T*> Children(CGump* g) {
        std::vector<T*> found;
        // Walks the direct children and keeps those of type T in list order; deeper descendants
        // are not visited.
        for (CGump* c = g->m_firstChild; c != nullptr; c = c->m_next)
            if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
        return found;
    }
    static CButtonGump* ButtonWithArt(CGump* g, std::int32_t art) {
        // Buttons are told apart by their pressed picture: 2509 is next and 2508 is previous. Null
        // means the window has no such button, which is what a notice should give.
        for (CButtonGump* b : Children<CButtonGump>(g))
            if (b->m_artPressed == art) return b;
        return nullptr;
    }
    std::string Saved() const { return ReadSettingsFile(m_install.path("qz.cfg")).value_or(""); }
    // Passing a gump pointer selects this overload, because C++ prefers the conversion to a base
    // pointer over the one to bool. The pointer is compared and not followed, so the question can
    // be asked about a gump that has already been deleted.
    static bool Open(const CGump* g) {
        for (CGump* t = CGumpManager::firstGump; t != nullptr; t = t->m_next)
            if (t == g) return true;
        return false;
    }

    plat::ManualClock m_clock{5000};
    std::shared_ptr<CClientSock> m_client;
};

TEST_F(TipsGumpTest, ANoticeOpensAt20And20WithItsHeaderAndIconAndNoButtons) {
    CTipsGump* notice = Open(false);
    EXPECT_EQ(notice->m_x, 20);
    EXPECT_EQ(notice->m_y, 20);
    EXPECT_EQ(notice->m_dontShow, nullptr);
    EXPECT_EQ(ButtonWithArt(notice, 2509), nullptr);
    EXPECT_EQ(ButtonWithArt(notice, 2508), nullptr);
    // Row 5, column 5 of the 30-pixel-wide icon, index 155, lies in the picture numbered 2515,
    // which the test art fills with 0x0515.
    EXPECT_EQ(notice->m_frames[1]->pixels[5 * 30 + 5], 0x0515);
    const std::vector<std::uint16_t>& p = notice->m_frames[0]->pixels;
    // Each header picture has its own colour, so finding 0x0514 and no 0x0506 proves that the
    // notice header was drawn instead of the tip header.
    EXPECT_NE(std::find(p.begin(), p.end(), 0x0514), p.end());
    EXPECT_EQ(std::find(p.begin(), p.end(), 0x0506), p.end());
    CTipsGump* tip = Open(true);
    EXPECT_EQ(tip->m_x, 200);
    EXPECT_EQ(tip->m_width, 272);  // 270 rounded up to a multiple of 8
    EXPECT_NE(ButtonWithArt(tip, 2509), nullptr);
    EXPECT_NE(tip->m_dontShow, nullptr);
    EXPECT_STREQ(tip->m_debugName, "tips gump");
}

TEST_F(TipsGumpTest, DontShowAgainIsWrittenHoweverTheWindowCloses) {
    struct Case {
        const char* name;
        bool tick;
        int close;  // 0 right click, 1 close-all's delete, 2 the next button
        const char* written;
    };
    for (const Case& c :
         {Case{"ticked, right click", true, 0, "ShowTips=no"},
          Case{"ticked, deleted", true, 1, "ShowTips=no"}, Case{"ticked, next", true, 2, "ShowTips=no"},
          Case{"clear, right click", false, 0, "ShowTips=yes"}}) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because closing a ticked window turns it off and the next
        // window would then open already ticked.
        Config().showTips = true;
        CTipsGump* tip = Open(true);
        ASSERT_FALSE(tip->m_dontShow->m_isOn);
        // The state is set directly, without a click, so the write to the file has to come from
        // the closing itself.
        if (c.tick) tip->m_dontShow->m_isOn = true;
        if (c.close == 0) tip->HandleRButtonUp(5, 5);
        if (c.close == 1) DeleteGump(tip);
        if (c.close == 2) tip->RequestNextTip();
        EXPECT_FALSE(Open(tip));
        EXPECT_NE(Saved().find(c.written), std::string::npos) << Saved();
        // The setting in memory must follow the box as well as the file, since the next window
        // takes its starting tick from there.
        EXPECT_EQ(Config().showTips, !c.tick);
    }
    Config().showTips = false;
    EXPECT_TRUE(Open(true)->m_dontShow->m_isOn);  // ticked at start when tips are off
}

TEST_F(TipsGumpTest, NextAndPreviousAskForTheTipAroundTheLastAndCloseFromTheirPress) {
    // Wider than 16 bits on purpose: 0x12345 is cut to 0x2345 in the packet. Both buttons send
    // that same number, and the last byte, 01 or 00, tells next from previous.
    Config().lastTip = 0x12345;
    CTipsGump* tip = Open(true);
    CButtonGump* next = ButtonWithArt(tip, 2509);
    ASSERT_NE(next, nullptr);
    // The press alone closes the window, which deletes the button while its own handler is still
    // running. Neither next nor tip may be followed after this line.
    next->HandleLButtonDown(2, 2);
    EXPECT_FALSE(Open(tip));
    CTipsGump* again = Open(true);
    ButtonWithArt(again, 2508)->HandleLButtonDown(2, 2);
    EXPECT_FALSE(Open(again));
    // A7 | tip (low 16 bits) | direction
    EXPECT_EQ(HexBytes(m_client->SendBuffer()),
              "A7234501"
              "A7234500");
}

TEST_F(TipsGumpTest, PagingInTheColumnMovesTenLinesEverySecondTickUpToThePressedPoint) {
    CTipsGump* tip = Open(true, 100);
    // The column lies to the right of the text, which ends 49 pixels from the edge, and a press
    // level with the lower end of the text leaves room for several pages.
    const std::int32_t x = tip->m_width - 30, y = tip->m_text.bottom;
    tip->HandleLButtonDown(x, y);
    std::vector<std::int32_t> firsts;
    for (int tick = 0; tick < 40; ++tick) {
        tip->HandleMouseTick();
        firsts.push_back(tip->m_firstLine);
    }
    // Pages come on ticks one, three and five, so the first line reads 10, 10, 20 after the first
    // three ticks.
    EXPECT_EQ(firsts[0], 10);
    EXPECT_EQ(firsts[1], 10);
    EXPECT_EQ(firsts[2], 20);
    EXPECT_LE(tip->m_thumb->m_y, y - 8);
    // Two ticks back is far enough: a window still paging would have moved once within any two
    // ticks.
    EXPECT_EQ(firsts.back(), firsts[firsts.size() - 3]);  // it stops at the pressed point
    tip->HandleLButtonUp(x, y);
}

TEST_F(TipsGumpTest, TheThumbAtTheEndShowsTheLastLineAloneAndAnEmptyWindowStaysPut) {
    CTipsGump* tip = Open(true, 30);
    tip->HandleScroll(50, 50, tip->m_thumb);
    // The end of the track stands for the last index, 29 of 30 lines, and not for the last full
    // page.
    EXPECT_EQ(tip->m_firstLine, 29);
    tip->HandleScroll(1, 50, tip->m_thumb);
    EXPECT_EQ(tip->m_firstLine, 0);
    CTipsGump* empty = Open(true, 0);
    // With no lines, scrolling, paging, stepping and resizing must each cope with a count of zero
    // and leave the first line at 0 and the thumb at its start.
    empty->HandleScroll(40, 50, empty->m_thumb);
    empty->PageAt(empty->m_width - 30, empty->m_text.bottom);
    empty->ScrollDown();
    empty->Resize(empty->m_width, 400, 0);
    EXPECT_EQ(empty->m_firstLine, 0);
    EXPECT_EQ(empty->m_thumb->m_y, empty->m_thumb->m_minY);
}

TEST_F(TipsGumpTest, OverLongTextsAreCutToTheirSlots) {
    // Both the 150 lines and their 120 characters exceed the window's limits, so each is cut in
    // the same run.
    std::vector<std::string> lines(150, std::string(120, 'w'));
    CTipsGump* tip = CreateGump<CTipsGump>(nullptr, 0, 0, lines, true);
    EXPECT_EQ(tip->m_lines.size(), kTipLinesMax);
    EXPECT_EQ(tip->m_lines[0].size(), kTipLineMax);
    // The cut is not silent: a log message naming the class is expected.
    EXPECT_NE(std::find_if(m_log.begin(), m_log.end(),
                           [](const std::string& l) { return l.find("CTipsGump") != std::string::npos; }),
              m_log.end());
}

TEST_F(TipsGumpTest, ResizingKeepsTheWidthToAMultipleOfEightAndMovesTheLowerParts) {
    CTipsGump* tip = Open(true);
    CButtonGump* next = ButtonWithArt(tip, 2509);
    const std::int32_t nextY = next->m_y;
    // 272 + 3 is 275, which goes up to 280, the next multiple of 8.
    tip->Resize(tip->m_width + 3, 360, 0);
    EXPECT_EQ(tip->m_width, 280);
    // The buttons hang from the lower edge: growing from 300 to 360 moves them down by 60.
    EXPECT_EQ(next->m_y, nextY + 60);
    EXPECT_EQ(tip->m_text.bottom, 360 - 78);
    EXPECT_EQ(tip->m_text.right, 280 - 49);
}

}  // namespace

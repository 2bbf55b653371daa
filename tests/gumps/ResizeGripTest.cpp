// The windows' resize grips through the mouse: a click on a grip opens the frame, the frame
// follows the mouse, and the next left click anywhere gives the window the size reached, held
// between the window kind's minimum and the game window's edge.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/base/chat/ChatGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/gumps/TextGump.h"
#include "shared/base/gumps/TipsGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CButtonGump.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "ui/GumpFixture.h"

namespace {

// ScrollGrip finds the grip by this number, so the art loaded in SetUp and the search have to
// agree on it.
constexpr std::int32_t kGripArt = 2094;

struct Size {
    std::int32_t w, h;
    bool operator==(const Size&) const = default;
};
// GoogleTest finds this by the argument's namespace, so it has to stay beside Size. A failed
// comparison then prints as 272x450 instead of raw bytes.
void PrintTo(const Size& s, std::ostream* os) {
    *os << s.w << "x" << s.h;
}

// The first child button drawn with the scroll windows' grip art.
CButtonGump* ScrollGrip(CGump& window) {
    // Only direct children are searched. The result belongs to the window and may not outlive its
    // next layout, so callers look the grip up again after each resize.
    for (CGump* c = window.m_firstChild; c != nullptr; c = c->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->m_artPressed == kGripArt) return b;
    return nullptr;
}

// The functions let one loop drive unlike windows. The grip is a function, not a stored pointer,
// because it is fetched anew after each pull, and size reads whatever that grip changes. A width
// of 0 in the two sizes means that the window keeps its own.
struct GripCase {
    const char* name;
    std::function<CGump*()> open;
    std::function<CButtonGump*(CGump&)> grip;
    std::function<Size(CGump&)> size;
    Size pulledOut;  // the size after a release far past the bottom-right corner
    Size pushedIn;   // the size after a release at the window's corner
};

class ResizeGripTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        UseGumpArt({datagen::GumpArtItem(2080, datagen::PanelShape(270, 40, 0x2108)),
                    datagen::GumpArtItem(2093, datagen::ButtonShape(16, 16, 0x7C00)),
                    datagen::GumpArtItem(kGripArt, datagen::ButtonShape(16, 16, 0x03E0)),
                    datagen::GumpArtItem(2095, datagen::ButtonShape(16, 16, 0x001F)),
                    datagen::GumpArtItem(2096, datagen::PanelShape(30, 24, 0x0596)),
                    datagen::GumpArtItem(31, datagen::ButtonShape(14, 16, 0x5555))});
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
        UnicodeSetFont(1);
        InstallResizeGumpHooks();
    }
    // The hooks are global and outlive the fixture, so they are cleared here to keep them from
    // reaching the next test. The base class is torn down last, as it was set up first.
    void TearDown() override {
        CGumpManager::shutdown();
        GetResizeFrameHooks() = {};
        CGumpManager::Hooks().forgetResizeTarget = nullptr;
        UnloadUnicodeFont();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }
    static void ClickAt(std::int32_t x, std::int32_t y) {
        MouseManager::SetMousePosition(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    static void ClickOn(CGump& control) {
        // GumpToScreenCoords changes x and y in place, so the centre is first taken in the
        // control's own coordinates: (8, 8) for a 16 by 16 grip.
        std::int32_t x = control.m_width / 2, y = control.m_height / 2;
        control.GumpToScreenCoords(x, y);
        ClickAt(x, y);
    }
    // Opens the frame from the grip, moves the mouse to (x, y) of the window, lets a frame's
    // update pass and clicks there.
    static void Pull(CGump& window, CButtonGump& grip, std::int32_t x, std::int32_t y) {
        ClickOn(grip);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(dynamic_cast<CResizeGump*>(MouseManager::Capture()), nullptr)
            << "the frame holds the mouse";
        MouseManager::SetMousePosition(window.m_x + x, window.m_y + y);
        // The update hands the new position to the frame that holds the mouse. The outline has to
        // follow before the click, because the release takes the size the outline has reached.
        MouseManager::Update();
        ClickAt(window.m_x + x, window.m_y + y);
        EXPECT_EQ(MouseManager::Capture(), nullptr);
    }
};

Size WindowSize(CGump& g) {
    return {g.m_width, g.m_height};
}

TEST_F(ResizeGripTest, EachWindowKindTakesTheSizeReachedWithinItsBounds) {
    // Every window stands at (20, 10): the scroll windows reach 480 - 10 - 20 at most.
    const std::vector<GripCase> cases = {
        {"journal",
         [] { return CreateGump<CTextGump>(nullptr, 20, 10); },
         ScrollGrip,
         WindowSize,
         {272, 450},
         {272, 220}},
        {"tips",
         [] {
             const std::vector<std::string> lines{"one", "two"};
             return CreateGump<CTipsGump>(nullptr, 20, 10, std::span<const std::string>(lines), true);
         },
         ScrollGrip,
         WindowSize,
         {272, 450},
         {272, 220}},
        {"profile",
         [] {
             CGump* p = CreateGump<CProfileGump>(nullptr, "Tester", u"", u"text", false, 0x77u);
             // This constructor is given no position, so the window is moved here to the (20, 10)
             // on which the expected height of 450 depends.
             p->m_x = 20;
             p->m_y = 10;
             return p;
         },
         ScrollGrip,
         WindowSize,
         {0, 450},
         {0, 220}},
        {"board message",
         [] {
             CGump* m =
                 CreateGump<CBBMsgGump>(nullptr, 0x40000201u, 0x40000100u, 0u, "You", "Hello", "day", false);
             m->m_x = 20;
             m->m_y = 10;
             return m;
         },
         ScrollGrip,
         WindowSize,
         {0, 450},
         {0, 260}},
        {"chat",
         [] { return CreateGump<ChatGump>(nullptr, 20, 10, 400, 300, u"Ann"); },
         [](CGump& g) { return &static_cast<ChatGump&>(g).ResizeGrip(); },
         WindowSize,
         {620, 470},
         {94, 98}},
        {"chat splitter",
         [] { return CreateGump<ChatGump>(nullptr, 20, 10, 400, 300, u"Ann"); },
         [](CGump& g) { return &static_cast<ChatGump&>(g).SplitGrip(); },
         [](CGump& g) {
             // The splitter moves the division inside the chat window and not its border, so the
             // split is measured. Its upper bounds come from the 400 by 300 window, less 60 and 8.
             auto& chat = static_cast<ChatGump&>(g);
             return Size{chat.GetSplitWidth(), chat.GetSplitHeight()};
         },
         {400 - 60, 300 - 8},
         {40, 90}},
    };
    for (const GripCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGump* window = c.open();
        ASSERT_NE(window, nullptr);
        CButtonGump* grip = c.grip(*window);
        ASSERT_NE(grip, nullptr);
        // The width is read before the first pull, since the expected sizes are built from the one
        // the window opened with.
        const std::int32_t width = window->m_width;
        Size out = c.pulledOut, in = c.pushedIn;
        // Both bounds get the same width where the table says 0, rounded up when odd: 271 would be
        // expected as 272.
        if (out.w == 0) out.w = in.w = width + (width & 1);  // the frame's widths are even

        // This point lies beyond every upper bound, and the (1, 1) further down lies below every
        // lower one, so each pull ends exactly on a bound.
        Pull(*window, *grip, 2000, 2000);
        EXPECT_EQ(c.size(*window), out);
        grip = c.grip(*window);  // the window laid its parts out again
        ASSERT_NE(grip, nullptr);
        Pull(*window, *grip, 1, 1);
        EXPECT_EQ(c.size(*window), in);
        // Between the bounds the size is the mouse's point, the width made even.
        grip = c.grip(*window);
        // A height of 281 fits the range of every case, the tightest top being the splitter's 292.
        // The odd 301 shows the rounding to 302.
        Pull(*window, *grip, 301, 281);
        const Size between = c.size(*window);
        EXPECT_EQ(between.h, 281);
        // Only the chat window and its splitter can change width, so the others are left out of
        // this check.
        if (c.pulledOut.w != 0 && c.pulledOut.w != c.pushedIn.w) {
            EXPECT_EQ(between.w, 302);
        }
        DeleteGump(window);
    }
}

TEST_F(ResizeGripTest, AWindowClosedUnderItsFrameIsNotTouchedAndTheFrameGoes) {
    for (bool chat : {false, true}) {
        SCOPED_TRACE(chat ? "chat" : "journal");
        CGump* window = chat ? static_cast<CGump*>(CreateGump<ChatGump>(nullptr, 20, 10, 400, 300, u"Ann"))
                             : CreateGump<CTextGump>(nullptr, 20, 10);
        CButtonGump* grip = chat ? &static_cast<ChatGump*>(window)->ResizeGrip() : ScrollGrip(*window);
        ClickOn(*grip);
        ASSERT_NE(dynamic_cast<CResizeGump*>(MouseManager::Capture()), nullptr);
        // The frame still holds the mouse while its target is deleted. The move and the click
        // after this reach a frame with no window, which has to end itself without calling through
        // the old pointer.
        DeleteGump(window);
        MouseManager::SetMousePosition(300, 300);
        MouseManager::Update();
        ClickAt(300, 300);
        EXPECT_EQ(MouseManager::Capture(), nullptr);
        // The list of top-level gumps is empty only if the frame was deleted too, not merely
        // released from the mouse.
        EXPECT_EQ(CGumpManager::firstGump, nullptr);
    }
}

}  // namespace

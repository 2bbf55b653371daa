// The resize frame: its bounds, the even width, the outline, and the end on a left release.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/chat/ChatGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/SimpleGumps.h"
#include "support/DisplayFixture.h"

namespace {

// A window that records the sizes it is given.
class SizedWindow final : public CGump {
public:
    SizedWindow(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
        : CGump(x, y, nullptr, nullptr, 0, w, h) {}
    bool IsClosable() const override { return true; }
    // The call is only recorded and the window's own size stays as it was, so a test sees how
    // often Resize came and with which arguments.
    void Resize(std::int32_t w, std::int32_t h, std::int32_t flag) override { sizes.push_back({w, h, flag}); }
    struct Size {
        std::int32_t w, h, flag;
        bool operator==(const Size&) const = default;
    };
    std::vector<Size> sizes;
};

class ResizeGumpTest : public DisplayFixture {
protected:
    // The 480 of this drawing surface is the screen height from which the scroll windows' largest
    // height is worked out.
    void SetUp() override {
        DisplayFixture::SetUp();
        CGumpManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        InstallResizeGumpHooks();
    }
    void TearDown() override {
        CGumpManager::Hooks().forgetResizeTarget = nullptr;
        GetResizeFrameHooks() = {};
        CGumpManager::shutdown();
        DisplayFixture::TearDown();
    }
    SizedWindow* Window(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        // After release the unique_ptr no longer frees the window. AddTo(nullptr) puts it among
        // the top-level gumps, and a test that wants it gone early calls DeleteGump.
        SizedWindow* window = std::make_unique<SizedWindow>(x, y, w, h).release();
        window->AddTo(nullptr);
        return window;
    }
    // Counts the white pixels of an edge's first picture. The lines are two pixels thick, so an
    // edge 150 long gives 300.
    static std::int32_t Lit(const CGump& edge) {
        const auto& px = edge.m_frames.at(0)->pixels;
        return static_cast<std::int32_t>(std::count(px.begin(), px.end(), RGBToPixel16(255, 255, 255)));
    }
};

TEST_F(ResizeGumpTest, TheOutlineStaysBetweenItsBoundsWithAnEvenWidth) {
    SizedWindow* window = Window(50, 40, 200, 300);
    // The anchor has to be set before the frame opens, because the first outline is taken from it:
    // 199 becomes 200 wide, while the height stays 299, as heights are not rounded.
    window->m_dragAnchorX = 199;
    window->m_dragAnchorY = 299;
    CResizeGump* frame = OpenResizeGump(*window, 93, 98, 301, 400, 0);
    EXPECT_EQ(frame->m_minWidth, 94);
    EXPECT_EQ(frame->m_maxWidth, 302);  // odd bounds become even
    EXPECT_EQ(frame->m_width, 302);
    EXPECT_EQ(frame->m_height, 400);
    EXPECT_EQ(frame->m_outlineWidth, 200);  // from the window's drag anchor, made even
    EXPECT_EQ(frame->m_outlineHeight, 299);
    EXPECT_EQ(MouseManager::Capture(), frame);
    struct Case {
        std::int32_t x, y, w, h;
    };
    // The last case matters beyond the loop: it leaves the outline at 150 by 200, the size the
    // edge checks below count on.
    for (const Case c : {Case{0, 0, 94, 98}, Case{-50, -50, 94, 98}, Case{1000, 1000, 302, 400},
                         Case{151, 200, 152, 200}, Case{150, 200, 150, 200}}) {
        frame->HandleMouseDrag(c.x, c.y);
        EXPECT_EQ(frame->m_outlineWidth, c.w) << c.x;
        EXPECT_EQ(frame->m_outlineHeight, c.h) << c.y;
    }
    // The four edges: top and bottom as wide as the outline, left and right as high.
    std::vector<CGump*> edges;
    // Walking back from the last child gives the edges as top, right, bottom, left. The right one
    // starts at 150 - 2 = 148 and the bottom one at 200 - 2 = 198.
    for (CGump* e = frame->m_lastChild; e != nullptr; e = e->m_prev) edges.push_back(e);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(Lit(*edges[0]), 150 * 2);
    EXPECT_EQ(edges[1]->m_x, 148);
    EXPECT_EQ(Lit(*edges[1]), 200 * 2);
    EXPECT_EQ(edges[2]->m_y, 198);
    EXPECT_EQ(Lit(*edges[3]), 200 * 2);
    // The point lies on the top line and still does not hit, so the frame gets its mouse events by
    // holding the capture and not by being under the pointer.
    EXPECT_FALSE(frame->HitTest(10, 0));
}

TEST_F(ResizeGumpTest, EqualWidthBoundsKeepTheWidthAndAReleaseAnywhereResizesTheTarget) {
    SizedWindow* window = Window(10, 20, 160, 300);
    SizedWindow* other = Window(400, 20, 100, 100);
    // Equal width bounds fix the width at 160, so the drag to 400 changes only the height, where
    // 350 lies between 220 and 440.
    CResizeGump* frame = OpenResizeGump(*window, 160, 220, 160, 480 - 20 - 20, 0);
    frame->HandleMouseDrag(400, 350);
    EXPECT_EQ(frame->m_outlineWidth, 160);
    EXPECT_EQ(frame->m_outlineHeight, 350);
    // The right button and the other window do nothing; the left release ends it.
    frame->HandleRButtonDown(0, 0);
    frame->HandleRButtonUp(0, 0);
    frame->HandleKey('a');
    EXPECT_TRUE(window->sizes.empty());
    // The release point lies over the other window and has no say in the size: the target gets the
    // 160 by 350 of the last drag, once.
    frame->HandleLButtonUp(450, 30);
    EXPECT_EQ(window->sizes, (std::vector<SizedWindow::Size>{{160, 350, 0}}));
    EXPECT_TRUE(other->sizes.empty());
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    // The release deletes the frame, so its pointer is no longer used and the list is searched by
    // debug name instead.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        EXPECT_NE(std::string(g->m_debugName), "resize gump");
}

TEST_F(ResizeGumpTest, TheChatWindowsGripsOpenTheFrameWithTheirBoundsAndFlag) {
    SizedWindow* window = Window(10, 20, 300, 200);
    ASSERT_TRUE(GetResizeFrameHooks().open);
    ResizeFrameRequest request;
    request.window = window;
    request.x = 10;
    request.y = 20;
    request.width = 120;
    request.height = 100;
    request.minWidth = 40;
    request.minHeight = 80;
    request.maxWidth = 240;
    request.maxHeight = 180;
    // The value comes back as the third argument of Resize, which lets the window tell a moved
    // splitter from a resized border.
    request.splitter = 1;
    GetResizeFrameHooks().open(request);
    auto* frame = dynamic_cast<CResizeGump*>(MouseManager::Capture());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Target(), window);
    EXPECT_EQ(frame->m_minWidth, 40);
    EXPECT_EQ(frame->m_maxHeight, 180);
    frame->HandleMouseDrag(1000, 1000);
    frame->HandleLButtonUp(0, 0);
    EXPECT_EQ(window->sizes, (std::vector<SizedWindow::Size>{{240, 180, 1}}));
    // No window, no frame.
    request.window = nullptr;
    // The release above has already freed the mouse, so a capture of null here shows that the
    // request opened nothing.
    GetResizeFrameHooks().open(request);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
}

TEST_F(ResizeGumpTest, AScrollWindowLowOnTheScreenKeepsItsMinimum) {
    SizedWindow* window = Window(10, 400, 180, 250);
    auto grip =
        std::make_unique<CButtonGump>(137, 100, 0, ButtonKind::Push, 0, CButtonGump::Callback{}, 2094, 2094);
    CButtonGump* button = grip.release();
    // OpenScrollResizeGump is given only the button, so the button has to be in its window before
    // the call for the target to be found.
    button->AddTo(window);
    OpenScrollResizeGump(*button);
    auto* frame = dynamic_cast<CResizeGump*>(MouseManager::Capture());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_minWidth, 180);
    EXPECT_EQ(frame->m_maxWidth, 180);
    EXPECT_EQ(frame->m_minHeight, 220);
    // The room left is 60, so the maximum is raised to 220 and both height bounds meet. The
    // window, 250 high, can then only become 220.
    EXPECT_EQ(frame->m_maxHeight, 220);  // 480 - 400 - 20 is below the minimum
    frame->HandleMouseDrag(5, 5);
    EXPECT_EQ(frame->m_outlineHeight, 220);
    // Finish does the work of a left release without the mouse: one Resize with the outline's
    // size.
    frame->Finish();
    EXPECT_EQ(window->sizes, (std::vector<SizedWindow::Size>{{180, 220, 0}}));
}

TEST_F(ResizeGumpTest, ATargetDeletedMidResizeIsNeverCalled) {
    SizedWindow* window = Window(10, 20, 160, 300);
    CResizeGump* frame = OpenResizeGump(*window, 93, 98, 400, 400, 0);
    DeleteGump(window);
    // Deleting the target clears the frame's pointer to it and hides the frame, but the frame
    // itself lives on until the release, so it can still be called here.
    EXPECT_EQ(frame->Target(), nullptr);
    EXPECT_EQ(frame->m_visible, 0);
    frame->HandleMouseDrag(200, 200);
    frame->HandleLButtonUp(200, 200);  // nothing to call; the frame goes
    // The frame was deleted by the release and must not be read any more; the empty list shows
    // that it went.
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

}  // namespace

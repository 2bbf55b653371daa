// Scenarios through scripted input on the headless window: windows framed from gump art are
// opened, dragged, closed, raised, minimised and restored, frame after frame, over a patterned
// world, with the ring start outside and inside a gump.
#include "GumpFixture.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/ui/GumpManagerService.h"
#include "support/harness/Png.h"

namespace {

constexpr std::int32_t kMinimizedWidth = 60, kMinimizedHeight = 22;

// A window framed from the nine pieces at `frameArt`, with a row of three buttons along its
// bottom and a minimise button at its top right. Minimised, it shows button art 2070.
class FramedWindow final : public TestWindow {
public:
    FramedWindow(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t frameArt)
        : TestWindow(x, y, w, h, 0), m_fullWidth(w), m_fullHeight(h) {
        DrawGumpArtFrame(frameArt, *m_frames[0], frameArt != 2600);
        m_frames.push_back(std::make_unique<PixelBlock>(kMinimizedWidth, kMinimizedHeight, w));
        DrawGumpArt(SpanCopy, 2070, 0, 0, m_frames[1]->Pixels(), w, kMinimizedHeight);
        m_frameCount = 2;
        m_minimizedWidth = kMinimizedWidth;
        m_minimizedHeight = kMinimizedHeight;
    }
    void AddButtons() {
        for (std::int32_t i = 0; i < 3; ++i)
            m_buttons.push_back(
                CreateGump<ArtFrameGump>(this, 20 + 50 * i, m_fullHeight - 40, nullptr, nullptr, 1150 + i));
        m_minimizeButton = CreateGump<MinimizeButton>(this, m_fullWidth - 30, 8, *this);
    }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override {
        m_dragged = false;
        TestWindow::HandleLButtonDown(x, y);
    }
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override {
        if (dragging && (x != m_dragAnchorX || y != m_dragAnchorY)) m_dragged = true;
        TestWindow::HandleMouseDrag(x, y);
    }
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override {
        TestWindow::HandleLButtonUp(x, y);
        if (m_minimized && !m_dragged) Unminimize();
    }
    void Shrink() {
        Minimize();
        Show(false);
    }
    void Unminimize() {
        Restore();
        Show(true);
    }

private:
    class MinimizeButton final : public ArtFrameGump {
    public:
        MinimizeButton(std::int32_t x, std::int32_t y, FramedWindow& window)
            : ArtFrameGump(x, y, nullptr, nullptr, 253), m_window(window) {}
        void HandleLButtonUp(std::int32_t, std::int32_t) override {
            MouseManager::SetCapture(nullptr);
            m_window.Shrink();
        }
        FramedWindow& m_window;
    };
    void Show(bool full) {
        m_currentFrame = full ? 0 : 1;
        m_width = full ? m_fullWidth : kMinimizedWidth;
        m_height = full ? m_fullHeight : kMinimizedHeight;
        for (CGump* child = m_firstChild; child != nullptr; child = child->m_next)
            child->m_visible = full ? 1 : 0;
    }
    std::int32_t m_fullWidth, m_fullHeight;
    bool m_dragged = false;
    std::vector<CGump*> m_buttons;
    CGump* m_minimizeButton = nullptr;
};

std::uint16_t WorldColour(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint16_t>(((x / 8 + y / 8) % 2 ? 0x2108 : 0x1084) + ((x * 3 + y * 5) & 7));
}

}  // namespace

class GumpScenarioTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        DisplayWindow().window = &m_session.window();
        ServiceHub().gumps = &m_gumps;
        ServiceHub().mouse = &m_mouse;
        GraphicManagerHooks().drawCursor = MouseManager::TrackSystemCursor;
        SeedRandom(19);
    }
    void TearDown() override {
        ClearServiceHub();
        GraphicManagerHooks().drawCursor = nullptr;
        DisplayWindow().window = nullptr;
        GumpFixture::TearDown();
    }

    // The world drawn in window coordinates through the current ring start.
    void DrawWorld() {
        for (std::int32_t y = 0; y < 480; ++y)
            for (std::int32_t x = 0; x < 640; ++x) WorldPixel(x, y) = WorldColour(x, y);
        m_worldBytes = GraphicManager::Buffer().pixels;
    }
    std::uint16_t& WorldPixel(std::int32_t x, std::int32_t y) {
        BackBuffer& b = GraphicManager::Buffer();
        const std::int64_t total = std::int64_t{b.pitch} * b.height;
        return b.pixels[static_cast<std::size_t>((b.ringOffset + std::int64_t{y} * b.pitch + x) % total)];
    }
    // One frame tick: the window's events, the mouse and gump updates, the drawn frame.
    void Tick() {
        m_session.clock().advance(50);
        plat::Event event;
        while (m_session.window().pollEvent(event)) MainWindowProc(event);
        Mouse().Update();
        Gumps().Update();
        DrawFrame();
        // Between frames the back buffer holds the pure world.
        ASSERT_EQ(GraphicManager::Buffer().pixels, m_worldBytes);
    }
    std::uint16_t Shown(std::int32_t x, std::int32_t y) {
        const plat::Surface16 frame = m_session.display().lastFrame();
        return frame.pixels[static_cast<std::size_t>(y) * frame.pitch + x];
    }
    std::vector<std::uint16_t> ShownFrame() {
        const plat::Surface16 frame = m_session.display().lastFrame();
        std::vector<std::uint16_t> out;
        for (std::int32_t y = 0; y < 480; ++y)
            for (std::int32_t x = 0; x < 640; ++x)
                out.push_back(frame.pixels[static_cast<std::size_t>(y) * frame.pitch + x]);
        return out;
    }
    void Press(std::int32_t x, std::int32_t y, plat::MouseButton button = plat::MouseButton::Left) {
        m_session.input().mouseMove(x, y);
        Tick();
        m_session.input().mouseDown(button, x, y);
        Tick();
        m_session.input().mouseUp(button, x, y);
        Tick();
    }
    void Drag(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY) {
        m_session.input().mouseMove(fromX, fromY);
        Tick();
        m_session.input().mouseDown(plat::MouseButton::Left, fromX, fromY);
        Tick();
        for (int step = 1; step <= 4; ++step) {
            m_session.input().mouseMove(fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4);
            Tick();
        }
        Tick();
        m_session.input().mouseUp(plat::MouseButton::Left, toX, toY);
        Tick();
    }

    CGumpManagerService m_gumps;
    MouseManagerService m_mouse;
    std::vector<std::uint16_t> m_worldBytes;
};

TEST_F(GumpScenarioTest, OpenDragCloseRaiseMinimiseAndRestore) {
    DrawWorld();
    auto* a = CreateGump<FramedWindow>(nullptr, 40, 40, 240, 180, 2600);
    auto* b = CreateGump<FramedWindow>(nullptr, 200, 120, 200, 160, 3000);
    auto* c = CreateGump<FramedWindow>(nullptr, 330, 200, 220, 170, 3500);
    for (FramedWindow* w : {a, b, c}) w->AddButtons();
    Tick();
    // The frame is the world with the windows over it, front to back: c, b, a.
    EXPECT_EQ(Shown(0, 0), WorldColour(0, 0));
    EXPECT_EQ(Shown(40, 40), datagen::kPieceMark);  // a's top-left corner
    EXPECT_EQ(Shown(335, 205), datagen::FramePieceColour(3500, 0));
    EXPECT_EQ(Shown(331, 300), datagen::FramePieceColour(3500, 3));
    EXPECT_EQ(Shown(370, 210), datagen::FramePieceColour(3500, 4));  // c over b
    EXPECT_EQ(Shown(600, 400), WorldColour(600, 400));

    // Drag a by its body: it comes to the front and moves by the drag.
    Drag(60, 60, 110, 90);
    EXPECT_EQ(std::make_pair(a->m_x, a->m_y), std::make_pair(90, 70));
    EXPECT_EQ(CGumpManager::firstGump, a);
    EXPECT_EQ(Shown(90, 70), datagen::kPieceMark);
    EXPECT_EQ(Shown(40, 40), WorldColour(40, 40));

    // A right click closes b.
    int destroyed = 0;
    b->destroyed = &destroyed;
    Press(395, 130, plat::MouseButton::Right);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Shown(395, 130), WorldColour(395, 130));

    // A click on c, behind a, raises it.
    EXPECT_EQ(CGumpManager::firstGump->m_next, c);
    Press(500, 300);
    EXPECT_EQ(CGumpManager::firstGump, c);

    // c's minimise button sends it to the first grid place; a click there brings it back.
    Press(330 + 220 - 25, 200 + 12);
    EXPECT_EQ(c->m_minimized, 1);
    EXPECT_EQ(std::make_pair(c->m_x, c->m_y), std::make_pair(16, 16));
    EXPECT_EQ(Shown(16, 16), GetGumpArtPixel(2070, 0, 0) ? GetGumpArtPixel(2070, 0, 0) : WorldColour(16, 16));
    EXPECT_EQ(Shown(30, 30), GetGumpArtPixel(2070, 14, 14));
    EXPECT_EQ(Shown(400, 300), WorldColour(400, 300));
    {
        const plat::Surface16 frame = m_session.display().lastFrame();
        const auto written = velmor::harness::writePng(velmor::harness::frameDumpPath("gumps_frame"), frame);
        EXPECT_TRUE(written.ok());
    }
    // Moved while minimised, restored, minimised again: back at the moved place.
    Drag(30, 25, 130, 325);
    EXPECT_EQ(std::make_pair(c->m_x, c->m_y), std::make_pair(116, 316));
    EXPECT_EQ(c->m_minimized, 1);
    Press(120, 320);
    EXPECT_EQ(c->m_minimized, 0);
    EXPECT_EQ(std::make_pair(c->m_x, c->m_y), std::make_pair(330, 200));
    Press(330 + 220 - 25, 200 + 12);
    EXPECT_EQ(std::make_pair(c->m_x, c->m_y), std::make_pair(116, 316));

    // Closing every gump leaves the world alone on the screen.
    CGumpManager::CloseAllGumps();
    Tick();
    std::vector<std::uint16_t> world;
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x) world.push_back(WorldColour(x, y));
    EXPECT_EQ(ShownFrame(), world);
}

TEST_F(GumpScenarioTest, TheRingStartInsideAGumpShowsTheSameFrame) {
    auto open = [] {
        auto* a = CreateGump<FramedWindow>(nullptr, 40, 40, 240, 180, 3000);
        auto* b = CreateGump<FramedWindow>(nullptr, 200, 120, 200, 160, 3500);
        a->AddButtons();
        b->AddButtons();
    };
    DrawWorld();
    open();
    Tick();
    const std::vector<std::uint16_t> straight = ShownFrame();
    CGumpManager::CloseAllGumps();
    // The ring's seam at window (250, 150), inside both windows.
    GraphicManager::Buffer().ringOffset = 640u * 480 - (640u * 150 + 250);
    DrawWorld();
    open();
    Tick();
    EXPECT_EQ(ShownFrame(), straight);
}

// MouseManager: capture, button routing, the per-frame update and the cursor-kind requests.
#include "GumpFixture.h"
#include "shared/base/world/CDrawItem.h"

class MouseManagerTest : public GumpFixture {};

TEST_F(MouseManagerTest, APressCapturesAndTheReleaseReachesTheSameGump) {
    struct Sticky final : public TestWindow {
        Sticky() : TestWindow(0, 0, 100, 100, 0x0111) {}
        // Records the release but leaves the capture alone, so the test can see that MouseManager
        // itself does not drop it.
        void HandleLButtonUp(std::int32_t x, std::int32_t y) override { ups.push_back({x, y}); }
        std::vector<std::pair<std::int32_t, std::int32_t>> ups;
    };
    auto* world = CreateGump<Sticky>(nullptr);
    TestWindow* other = Window(200, 200, 50, 50, 0x0222);
    MouseManager::OnLButtonDown(10, 10);
    EXPECT_EQ(MouseManager::Capture(), world);
    // The release is over the other window, yet it goes to the gump that took the press. That gump
    // stands at (0, 0), so the coordinates it is given equal the window's.
    MouseManager::OnLButtonUp(210, 220);
    ASSERT_EQ(world->ups.size(), 1u);
    EXPECT_EQ(world->ups[0], (std::pair<std::int32_t, std::int32_t>{210, 220}));
    EXPECT_EQ(MouseManager::Capture(), world);  // until the gump lets go
    MouseManager::OnLButtonDown(210, 210);
    EXPECT_EQ(other->leftDowns, 0);
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(210, 210));
}

TEST_F(MouseManagerTest, RightPressesPassThroughBarksButItemProperties) {
    TestWindow* behind = Window(0, 0, 100, 100, 0x0111);
    struct Speaker final : public CDrawItem {
        void DrawClip(const ClipRect&) override {}
        void CalcBounds() override {}
        bool IsMobile() const override { return true; }
    } speaker;
    auto* bark = CreateGump<StandInBark>(nullptr, 10, 10, 30, 10, 0x0222);
    bark->m_speaker = &speaker;
    MouseManager::OnRButtonDown(15, 15);
    EXPECT_EQ(MouseManager::Capture(), behind);
    // A held capture would take the next press whatever lies under the mouse, so it is cleared
    // between the presses.
    MouseManager::SetCapture(nullptr);
    MouseManager::OnLButtonDown(15, 15);  // the left press takes a mobile's bark
    EXPECT_EQ(MouseManager::Capture(), bark);
    MouseManager::SetCapture(nullptr);
    auto* prop = CreateGump<StandInItemPropBark>(nullptr, 50, 50, 20, 10, 0x0333);
    MouseManager::OnRButtonDown(55, 55);
    EXPECT_EQ(MouseManager::Capture(), prop);
}

TEST_F(MouseManagerTest, ARightClickClosesAWindowAndReleasesTheCapture) {
    int destroyed = 0;
    TestWindow* w = Window(0, 0, 100, 100, 0x0111);
    w->destroyed = &destroyed;
    MouseManager::OnRButtonDown(5, 5);
    MouseManager::OnRButtonUp(5, 5);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

TEST_F(MouseManagerTest, UpdateDragsTheCaptureAndTicksBothGumps) {
    TestWindow* a = Window(0, 0, 100, 100, 0x0111);
    TestWindow* b = Window(200, 0, 100, 100, 0x0222);
    MouseManager::SetMousePosition(50, 50);
    MouseManager::Update();
    EXPECT_EQ(CGumpManager::mouseonGump, a);
    EXPECT_EQ(a->moves, 1);
    EXPECT_EQ(a->ticks, 1);
    // The capture under the mouse gets both ticks.
    MouseManager::SetCapture(a);
    // The count so far is 1, for the gump under the mouse. Now a is both that gump and the
    // capture, which adds 2 and makes 3. After the mouse moves to b, a gets one tick as the
    // capture, making 4, and b gets its first.
    MouseManager::Update();
    EXPECT_EQ(a->ticks, 3);
    EXPECT_EQ(a->drags, 1);
    MouseManager::SetMousePosition(250, 50);
    MouseManager::Update();
    EXPECT_EQ(a->movesAway, 1);
    EXPECT_EQ(b->moves, 1);
    EXPECT_EQ(b->ticks, 1);
    EXPECT_EQ(a->ticks, 4);
    EXPECT_EQ(a->drags, 2);
    EXPECT_EQ(CGumpManager::mouseonGump, b);
}

TEST_F(MouseManagerTest, CursorKindRequestsFollowTheBusyCountAndTheGame) {
    // The steps share one state and run in order, so none can be moved or taken out alone. Asking
    // for 20 raises the busy count to 1; ending it lowers the count to 0 but leaves 20 showing
    // until the next request, here for 17.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::int32_t kind, busy;
    } steps[] = {
        {"target", [] { MouseManager::SetCursorKind(19); }, 19, 0},
        {"busy request", [] { MouseManager::SetCursorKind(20); }, 20, 1},
        {"pointer while busy", [] { MouseManager::SetCursorKind(17); }, 20, 1},
        {"end busy", [] { MouseManager::EndBusy(); }, 20, 0},
        {"pointer again", [] { MouseManager::SetCursorKind(17); }, 17, 0},
        {"end busy below 0", [] { MouseManager::EndBusy(); }, 17, 0},
        {"direction for target 3", [] { MouseManager::SetCursorForTarget(3); }, 0, 0},
        {"pointer for target 9", [] { MouseManager::SetCursorForTarget(9); }, 17, 0},
        {"direction for target 31", [] { MouseManager::SetCursorForTarget(31); }, 0, 0},
        {"begin busy",
         [] {
             MouseManager::BeginBusy();
             MouseManager::SetCursorKind(0);
         },
         20, 1},
        {"outside the game",
         [] {
             // Busy is ended first, so that the count is 0 and the refusal of 19 can come from
             // inGame alone.
             MouseManager::EndBusy();
             GetLoginLink().inGame = false;
             MouseManager::SetCursorKind(19);
         },
         17, 0},
    };
    for (const Case& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(MouseManager::GetCursorKind(), step.kind);
        EXPECT_EQ(MouseManager::BusyCount(), step.busy);
    }
}

TEST_F(MouseManagerTest, BaseGumpsAskForThePointerAndTheWorldCursor) {
    TestWindow* w = Window(0, 0, 10, 10, 0x0111);
    MouseManager::SetCursorKind(19);
    // Cleared after the request for 19, so the dirty flag seen below comes from the mouse move.
    MouseManager::ClearCursorDirty();
    // The qualified call skips what TestWindow overrides and runs the base class's own handler.
    w->CGump::HandleMouseMove(1, 1);
    EXPECT_EQ(MouseManager::GetCursorKind(), 17);
    EXPECT_TRUE(MouseManager::IsCursorDirty());
    w->CGump::HandleMouseMoveAway();
    EXPECT_EQ(MouseManager::GetCursorKind(), 0);
}

TEST_F(MouseManagerTest, AnInvalidCaptureIsDropped) {
    TestWindow* w = Window(0, 0, 10, 10, 0x0111);
    MouseManager::SetCapture(w);
    // A gump counts as valid while this field holds kGumpValid. With 0 here the release drops the
    // capture and logs it, and SetCapture refuses the same window.
    w->m_validationCode = 0;
    MouseManager::OnLButtonUp(1, 1);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_TRUE(Logged("MouseManager::OnLButtonUp: either pointer 'pCapture' is not valid"));
    MouseManager::SetCapture(w);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_TRUE(Logged("MouseManager::SetCapture: either pointer 'pCapture' is not valid"));
    // Put back so that the window is a valid gump again when the fixture tears down.
    w->m_validationCode = kGumpValid;
}

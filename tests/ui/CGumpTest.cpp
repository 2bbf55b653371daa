// CGump: construction, kind queries, hit testing, coordinates, moving, raising and destruction.
#include "GumpFixture.h"
#include "shared/base/world/CDrawItem.h"

namespace {

class PlayerItem final : public CDrawItem {
public:
    explicit PlayerItem(bool player, bool mobile = true, bool container = false)
        : m_player(player), m_mobile(mobile), m_container(container) {}
    void DrawClip(const ClipRect&) override {}
    void CalcBounds() override {}
    bool IsPlayer() const override { return m_player; }
    bool IsMobile() const override { return m_mobile; }
    bool IsContainer() const override { return m_container; }
    bool m_player, m_mobile, m_container;
};

class GameViewWindow final : public TestWindow {
public:
    using TestWindow::TestWindow;
    bool IsInGameView() const override { return true; }
};

class Button final : public TestWindow {
public:
    // Each button is a 10 by 10 block of one colour. The whenMinimised value is what hit testing
    // compares with the parent window's m_minimized: 0 for the normal state, 1 for the minimised
    // one.
    Button(std::int32_t x, std::int32_t y, std::int32_t whenMinimised)
        : TestWindow(x, y, 10, 10, 0x0300), m_whenMinimised(whenMinimised) {}
    bool IsButtonGump() const override { return true; }
    std::int32_t ButtonActiveWhenMinimised() const override { return m_whenMinimised; }
    std::int32_t m_whenMinimised;
};

class FocusChild final : public CControlGump {
public:
    // The counter is held by reference and belongs to the test, so the number of lost-focus calls
    // can still be read after the gump has been deleted.
    explicit FocusChild(int& loseFocus)
        : CControlGump(0, 0, nullptr, nullptr, 1, 4, 4), m_loseFocus(loseFocus) {}
    void OnLoseFocus() override { ++m_loseFocus; }
    int& m_loseFocus;
};

class TestBark final : public BarkGumpBase {
public:
    // The bark is tied to its gump only through m_attachedTo, not through the parent link. The
    // tests create it with a null parent, so it is a sibling in the top-level list and has its own
    // screen position.
    TestBark(CGump* on, std::int32_t x, std::int32_t y) : BarkGumpBase(x, y, nullptr, nullptr, 1, 10, 10) {
        m_attachedTo = on;
    }
};

}  // namespace

class CGumpTest : public GumpFixture {};

TEST_F(CGumpTest, ConstructorsSetTheStartValues) {
    CGump plain;
    EXPECT_EQ(plain.m_validationCode, 0xFEEDBEEFu);
    EXPECT_STREQ(plain.m_debugName, "normal gump");
    EXPECT_EQ(plain.m_artId, -1);
    EXPECT_EQ(plain.m_tooltip, -123);
    EXPECT_EQ(plain.m_visible, 1);
    EXPECT_EQ(plain.m_width, 0);
    EXPECT_TRUE(plain.m_frames.empty());

    // A width of 13 gives a pitch of 16, so rows are padded and pixel offsets must use the pitch,
    // not the width. Three frame slots exist at once, but the current one stays null because
    // nothing has been drawn into it.
    CGump full(30, 40, nullptr, nullptr, 3, 13, 7);
    EXPECT_EQ(full.m_pitch, 16);
    EXPECT_EQ(full.m_frames.size(), 3u);
    EXPECT_EQ(full.CurrentFrame(), nullptr);
    EXPECT_EQ(full.m_keptX, 30);
    EXPECT_EQ(full.m_minimizedY, 40);
    EXPECT_EQ(full.m_parent, nullptr);
    EXPECT_EQ(full.GetTooltip(0, 0), -1);

    // Both gumps are built alike except for the item's player flag, so that flag alone accounts
    // for art id 0 against -1.
    PlayerItem player(true), other(false);
    CGump mine(0, 0, nullptr, &player, 1, 8, 8), theirs(0, 0, nullptr, &other, 1, 8, 8);
    EXPECT_EQ(mine.m_artId, 0);
    EXPECT_EQ(mine.GetTooltip(0, 0), 0);  // the player's gump tooltip defaults to 0
    EXPECT_EQ(theirs.m_artId, -1);
}

TEST_F(CGumpTest, OnlyTransparentAndClosableAnswerYesInTheBase) {
    CGump gump;
    int yes = 0, count = 0;
    std::vector<std::string> names;
// The query list macro expands this once for each kind query, so the count follows the list, and a
// query added there must also change the expected 57. Names are pushed in list order, which is why
// the vector comparison below depends on that order.
#define COUNT_KIND(name)        \
    ++count;                    \
    if (gump.name()) {          \
        ++yes;                  \
        names.push_back(#name); \
    }
    VELMOR_GUMP_KIND_QUERIES(COUNT_KIND)
#undef COUNT_KIND
    EXPECT_EQ(count, 57);
    EXPECT_EQ(yes, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"IsTransparent", "IsClosable"}));
    // A control gump turns the transparent answer round to false. The hit test for controls
    // further down relies on this.
    int loseFocus = 0;
    FocusChild control(loseFocus);
    EXPECT_FALSE(control.IsTransparent());
    EXPECT_TRUE(control.IsControlGump());
}

TEST_F(CGumpTest, TransparentPixelsFallThroughToTheGumpBehind) {
    TestWindow* back = Window(100, 100, 100, 100, 0x0111);
    TestWindow* front = Window(120, 120, 60, 60, 0x0222);
    // The hole is given in the gump's own coordinates, so it covers 130 to 150 on screen. Point
    // 125 is local 5 and hits the front gump, while 135 is local 15 and falls through.
    PunchHole(*front, {10, 10, 30, 30});
    EXPECT_EQ(CGumpManager::GetGumpAt(125, 125, nullptr, false), front);
    EXPECT_EQ(CGumpManager::GetGumpAt(135, 135, nullptr, false), back);  // in the hole
    EXPECT_EQ(CGumpManager::GetGumpAt(90, 90, nullptr, false), nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(125, 125, front, false), back);  // excluded
    // An opaque control is hit through its colour-0 pixels.
    int loseFocus = 0;
    // The control is put over the hole in the front gump. If its unpainted pixels let the hit
    // through, point 131 would reach the back window instead.
    auto* control = CreateGump<FocusChild>(nullptr, loseFocus);
    control->m_x = 130;
    control->m_y = 130;
    EXPECT_EQ(CGumpManager::GetGumpAt(131, 131, nullptr, false), control);
    // With art: the art's pixels decide (button art 1150 has transparent corners).
    CGump* art = CreateGump<ArtFrameGump>(nullptr, 300, 300, nullptr, nullptr, 1150);
    EXPECT_EQ(CGumpManager::GetGumpAt(301, 301, nullptr, false), art);
    EXPECT_EQ(CGumpManager::GetGumpAt(300, 300, nullptr, false), nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(340, 300, nullptr, false), nullptr);
}

TEST_F(CGumpTest, ChildrenOnOtherPagesAreDrawnButNotHit) {
    TestWindow* window = Window(50, 50, 100, 100, 0x0111);
    window->m_page = 1;
    // The child covers 60 to 80 on screen, so the point 65, 65 lies on it and goes to the window
    // while the pages differ. The other child keeps its default page and is hit while the window
    // shows page 1.
    TestWindow* pageTwo = Window(10, 10, 20, 20, 0x0C00, window);
    pageTwo->m_page = 2;
    TestWindow* everyPage = Window(50, 10, 20, 20, 0x0030, window);
    EXPECT_EQ(CGumpManager::GetGumpAt(65, 65, nullptr, false), window);
    EXPECT_EQ(CGumpManager::GetGumpAt(105, 65, nullptr, false), everyPage);
    PaintWorld();
    const auto frame = DrawnFrame();
    // The frame is stored row by row, 640 pixels wide, so this is x 65, y 65. It shows the child's
    // colour at the very point where the hit test skipped the child.
    EXPECT_EQ(frame[65 * 640 + 65], 0x0C00);
    window->m_page = 2;
    EXPECT_EQ(CGumpManager::GetGumpAt(65, 65, nullptr, false), pageTwo);
}

TEST_F(CGumpTest, ButtonsFollowTheirWindowsMinimisedSetting) {
    TestWindow* window = Window(0, 0, 100, 100, 0x0111);
    Button* normal = CreateGump<Button>(window, 10, 10, 0);
    Button* minimised = CreateGump<Button>(window, 30, 10, 1);
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15, nullptr, false), normal);
    // A button whose setting does not match the window's state is passed over, and the hit goes to
    // the window behind it. Changing m_minimized swaps which of the two can be hit.
    EXPECT_EQ(CGumpManager::GetGumpAt(35, 15, nullptr, false), window);
    window->m_minimized = 1;
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15, nullptr, false), window);
    EXPECT_EQ(CGumpManager::GetGumpAt(35, 15, nullptr, false), minimised);
}

TEST_F(CGumpTest, CoordinatesAddTheGameViewForViewGumps) {
    DisplayWindow().viewX = 7;
    DisplayWindow().viewY = 3;
    // Only the parent says it is in the game view, yet the child's coordinates include the view
    // offset as well: 1 + 10 + 100 + 7 = 118 across and 2 + 20 + 50 + 3 = 75 down. The reverse
    // call must take off the same sum.
    TestWindow* parent = CreateGump<GameViewWindow>(nullptr, 100, 50, 80, 80, 0x0111);
    TestWindow* child = Window(10, 20, 10, 10, 0x0222, parent);
    std::int32_t x = 1, y = 2;
    child->GumpToScreenCoords(x, y);
    EXPECT_EQ(x, 1 + 10 + 100 + 7);
    EXPECT_EQ(y, 2 + 20 + 50 + 3);
    child->ScreenToGumpCoords(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    // This gump is not in the game view, so x stays 100 and the view offset of 7 is not added.
    TestWindow* plain = Window(100, 50, 10, 10, 0x0333);
    x = y = 0;
    plain->GumpToScreenCoords(x, y);
    EXPECT_EQ(x, 100);
}

TEST_F(CGumpTest, DragClampKeepsFiftyPixelsOrTheWholeGump) {
    // A gump narrower than 50 must stay wholly inside, so width 30 stops at 610 and at 0. A wider
    // one may hang over the edge as long as 50 pixels remain, so width 200 stops at 590 and at
    // -150.
    struct Case {
        std::int32_t width, dx, endX;
    } cases[] = {{30, 1000, 640 - 30}, {200, 1000, 640 - 50}, {200, -1000, 50 - 200}, {30, -1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TestWindow* w = Window(300, 200, c.width, 40, 0x0111);
        w->Move(c.dx, 0, true);
        EXPECT_EQ(w->m_x, c.endX);
        w->Move(0, 5000, true);
        EXPECT_EQ(w->m_y, 480 - 40);
        DeleteGump(w);
    }
    TestWindow* free = Window(10, 10, 30, 30, 0x0111);
    // With the last argument false there is no clamping, so 10 - 100 gives -90.
    free->Move(-100, 0, false);
    EXPECT_EQ(free->m_x, -90);
    // A minimised gump clamps by its minimised size.
    free->m_minimized = 1;
    free->m_minimizedWidth = 10;
    // The move asks for -90 + 1000 = 910. The limit is 640 - 10 = 630 from the minimised width,
    // where the full width of 30 would have given 610.
    free->Move(1000, 0, true);
    EXPECT_EQ(free->m_x, 630);
}

TEST_F(CGumpTest, BarksFollowTheirGumpByTheDistanceItReallyMoved) {
    TestWindow* w = Window(600, 100, 30, 30, 0x0111);
    auto* bark = CreateGump<TestBark>(nullptr, w, 605, 90);
    // The window asks for 100 but gets only 10 before the right edge stops it. The bark must move
    // by that same 10, from 605 to 615, or it would drift away from its gump. The vertical move is
    // not cut, so it goes from 90 to 100.
    w->Move(100, 10, true);  // clamped at 610
    EXPECT_EQ(w->m_x, 610);
    EXPECT_EQ(bark->m_x, 615);
    EXPECT_EQ(bark->m_y, 100);
}

TEST_F(CGumpTest, BringToFrontRaisesBarksOnlyOnARealMove) {
    TestWindow* a = Window(0, 0, 50, 50, 0x0111);
    TestWindow* b = Window(10, 10, 50, 50, 0x0222);
    auto* bark1 = CreateGump<TestBark>(nullptr, a, 0, 0);
    auto* bark2 = CreateGump<TestBark>(nullptr, a, 0, 0);
    // New gumps go in at the front, so the list starts as bark2, bark1, b, a. No bark is attached
    // to b, so it moves alone.
    b->BringToFront(false);  // order: b, bark2, bark1, a
    EXPECT_EQ(CGumpManager::firstGump, b);
    EXPECT_EQ(CGumpManager::lastGump, a);
    a->BringToFront(false);
    // a moved: its barks come in front of it, in their old order.
    EXPECT_EQ(CGumpManager::firstGump, bark2);
    EXPECT_EQ(bark2->m_next, bark1);
    EXPECT_EQ(bark1->m_next, a);
    EXPECT_EQ(CGumpManager::lastGump, b);
    // Already first among its siblings: nothing moves, but the focus still goes.
    TestWindow* child = Window(0, 0, 5, 5, 0x0333, b);
    TestWindow* focus = Window(0, 0, 5, 5, 0x0333, a);
    CGumpManager::SetFocus(focus);
    // The argument true leaves the focus alone, even though the focus gump belongs to another
    // window. The same call with false, two lines below, clears it.
    bark2->BringToFront(true);
    EXPECT_EQ(CGumpManager::focusGump, focus);
    CGumpManager::firstGump->BringToFront(false);
    EXPECT_EQ(CGumpManager::firstGump, bark2);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
    // Raising the focus gump's own parent keeps the focus.
    CGumpManager::SetFocus(child);
    // Here b really moves from last to first with the argument false, and the focus still survives
    // because the focus gump is b's own child.
    b->BringToFront(false);
    EXPECT_EQ(CGumpManager::focusGump, child);
    EXPECT_EQ(CGumpManager::firstGump, b);
}

TEST_F(CGumpTest, DestroyingAWindowReleasesItsChildsFocusWithoutLoseFocus) {
    int loseFocus = 0;
    TestWindow* window = Window(0, 0, 50, 50, 0x0111);
    auto* child = CreateGump<FocusChild>(window, loseFocus);
    CGumpManager::SetFocus(child);
    // Deleting the window also deletes its focused child. The focus pointer is cleared without
    // calling OnLoseFocus, and the deletingChildren flag must be down again afterwards.
    DeleteGump(window);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
    EXPECT_EQ(loseFocus, 0);
    EXPECT_FALSE(CGumpManager::deletingChildren);
    // A focus gump that loses the focus otherwise is told.
    auto* alone = CreateGump<FocusChild>(nullptr, loseFocus);
    CGumpManager::SetFocus(alone);
    CGumpManager::KillFocus();
    EXPECT_EQ(loseFocus, 1);
}

TEST_F(CGumpTest, DestructorClearsEveryPointerAtIt) {
    TestWindow* w = Window(0, 0, 50, 50, 0x0111);
    TestWindow* next = Window(0, 0, 50, 50, 0x0222);
    next->BringToFront(false);  // order: next, w
    CGumpManager::mouseonGump = w;
    CGumpManager::hoveredGump = w;
    MouseManager::SetCapture(w);
    // The two cursors stand on different gumps to show both outcomes: the one on the deleted gump
    // steps to the next in the list, and the one on another gump stays put.
    CGumpManager::updateCursor = next;
    CGumpManager::closeCursor = w;
    DeleteGump(w);
    EXPECT_EQ(CGumpManager::mouseonGump, nullptr);
    EXPECT_EQ(CGumpManager::hoveredGump, nullptr);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_EQ(CGumpManager::closeCursor, nullptr);  // moved on to w's next: none
    EXPECT_EQ(CGumpManager::updateCursor, next);
    EXPECT_EQ(CGumpManager::firstGump, next);
    EXPECT_EQ(CGumpManager::lastGump, next);
    // These pointers are shared state, so they are reset here and do not keep pointing at a gump
    // after the test.
    CGumpManager::updateCursor = CGumpManager::closeCursor = nullptr;
}

TEST_F(CGumpTest, ClampToScreenUsesTheSizeOfTheKind) {
    class Options final : public CGump {
    public:
        bool IsOptionsGump() const override { return true; }
    };
    // This gump has no size of its own, so the limits can only come from its kind. The width is
    // the two art widths plus 555, so x can end no higher than 85.
    auto* options = CreateGump<Options>(nullptr);
    options->m_x = 300;
    options->m_y = 300;
    options->ClampToScreen();
    std::int32_t w203 = 0, w202 = 0, h = 0;
    GetGumpArtSize(203, w203, h);
    GetGumpArtSize(202, w202, h);
    EXPECT_EQ(options->m_x, 640 - (w203 + w202 + 555));
    EXPECT_EQ(options->m_y, 0);  // 480 high
    // Without art only the top-left corner is kept inside.
    TestWindow* plain = Window(700, -20, 50, 50, 0x0111);
    plain->ClampToScreen();
    EXPECT_EQ(plain->m_x, 640);
    EXPECT_EQ(plain->m_y, 0);
    // With art, the whole picture is kept on screen. The expected size of 200 by 150 brings 630,
    // 470 back to 440, 330.
    CGump* art = CreateGump<ArtFrameGump>(nullptr, 630, 470, nullptr, nullptr, 5009);
    art->ClampToScreen();
    EXPECT_EQ(art->m_x, 640 - 200);
    EXPECT_EQ(art->m_y, 480 - 150);
}

TEST_F(CGumpTest, PlaceBesideGameAreaGoesToTheNearerEdge) {
    // The play area is as large as the screen, so there is no room beside it and the final clamp
    // decides the position. Only the coordinate towards the chosen edge changes; the other keeps
    // its value.
    GraphicManager::SetGamePlayWindowSize(640, 480);
    CGump* a = CreateGump<ArtFrameGump>(nullptr, 500, 10, nullptr, nullptr, 5109);
    a->PlaceBesideGameArea();  // nearer the right edge: x = 645, clamped back
    EXPECT_EQ(a->m_x, 640 - 120);
    EXPECT_EQ(a->m_y, 10);
    CGump* b = CreateGump<ArtFrameGump>(nullptr, 10, 400, nullptr, nullptr, 5109);
    b->PlaceBesideGameArea();
    EXPECT_EQ(b->m_y, 480 - 90);
    EXPECT_EQ(b->m_x, 10);
}

TEST_F(CGumpTest, ClipRectKeepsTheEdgesThatLieInside) {
    struct Case {
        ClipRect a, b, expected;
    } cases[] = {
        {{10, 10, 20, 20}, {0, 0, 100, 100}, {10, 10, 20, 20}},
        {{-5, -5, 200, 50}, {0, 0, 100, 100}, {0, 0, 100, 50}},
        {{50, 50, 60, 60}, {55, 40, 58, 70}, {55, 50, 58, 60}},
    };
    // The result takes the larger left and top and the smaller right and bottom. In the third case
    // that is 55 and 50, then 58 and 60, so each rectangle supplies two of the edges.
    for (const Case& c : cases) {
        const ClipRect r = ClipGumpRect(c.a, c.b);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(CGumpTest, CopyPixelRowsSkipsColourZeroAndStaysInside) {
    std::vector<std::uint16_t> dest(6 * 3, 7);
    const std::vector<std::uint16_t> source{1, 0, 2, 3, 0, 4};
    // The target rows are 6 wide and the source rows 3, so source index 3 lands at target index 6.
    // Colour 0 leaves the old 7 in place, as at indexes 1 and 7.
    CopyPixelRows(3, 3, dest, source, 6, 3);  // the third row has no source: the copy stops
    EXPECT_EQ(dest[0], 1);
    EXPECT_EQ(dest[1], 7);
    EXPECT_EQ(dest[6], 3);
    EXPECT_EQ(dest[7], 7);
    EXPECT_EQ(dest[12], 7);
}

TEST_F(CGumpTest, ControlPartsForwardToTheirParent) {
    struct Parent final : public CControlGump {
        Parent() : CControlGump(100, 100, nullptr, nullptr, 1, 50, 50) {}
        void HandleLButtonDown(std::int32_t x, std::int32_t y) override { got = {x, y}; }
        void Notify(std::int32_t code, CGump* source) override {
            notified = code;
            from = source;
        }
        std::pair<std::int32_t, std::int32_t> got{};
        std::int32_t notified = 0;
        CGump* from = nullptr;
    };
    struct Part final : public CControlGump {
        Part() : CControlGump(10, 5, nullptr, nullptr, 1, 10, 10) {}
    };
    auto* parent = CreateGump<Parent>(nullptr);
    auto* part = CreateGump<Part>(parent);
    // The part adds its own position to the point, 1 + 10 and 2 + 5, so the parent gets 11, 7 in
    // its own coordinates. The parent's screen position of 100 is not added.
    part->ForwardLButtonDown(1, 2);
    EXPECT_EQ(parent->got, (std::pair<std::int32_t, std::int32_t>{11, 7}));
    // The source is passed as null, but the parent receives the part itself, so it can tell which
    // of its children sent the code.
    part->Notify(42, nullptr);
    EXPECT_EQ(parent->notified, 42);
    EXPECT_EQ(parent->from, part);
    struct Window final : public CGump {
        std::int32_t pressed = -1;
        void HandleButtonPress(std::int32_t id) override { pressed = id; }
    } window;
    // The button value is handed to the gump's own press handler as the id. The start value of -1
    // proves that the handler was called.
    window.m_buttonValue = 9;
    window.ForwardButtonPress();
    EXPECT_EQ(window.pressed, 9);
}

// Buttons, thumbs and simple buttons driven by scripted input on the headless window: presses,
// releases inside and outside, drags past the ends, auto-repeat ticks, hit tests and drawing.
#include "GumpFixture.h"
#include "ShardLink.h"
#include "TextFixture.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/EditList.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/OptScrollBar.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/objects.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/Hues.h"
#include "support/harness/Png.h"

namespace {

// Drives gump controls through the headless window: scripted input is queued, a Tick() turns it
// into mouse and gump updates and a drawn frame, and the tests then check the control's fields,
// what its window was told and the pixels shown. The fixtures build on one another, from
// ButtonTest through ToggleTest, InputControlTest and ListBoxTest to EditListTest, and each
// SetUp() runs its base first and then adds the art, fonts, hues or hooks its own controls need.
// The control arts here have distinct colours, so one pixel can tell which art was drawn.
constexpr std::int32_t kNormal = 20000, kPressed = 20001, kHover = 20002, kBlink = 20003, kThumb = 20010;
constexpr std::uint16_t kNormalColour = 0x1111, kPressedColour = 0x2222, kHoverColour = 0x3333,
                        kBlinkColour = 0x4444, kThumbColour = 0x5555;

// The normal art comes from ButtonShape, whose corner at (0, 0) the hit tests expect to be
// transparent; the others are solid rectangles. Fixtures that install a longer list start from
// this one, so the arts of the button tests stay available to them.
std::vector<datagen::Item> ControlArt() {
    return {datagen::GumpArtItem(kNormal, datagen::ButtonShape(20, 10, kNormalColour)),
            datagen::GumpArtItem(kPressed, datagen::SolidShape(20, 10, kPressedColour)),
            datagen::GumpArtItem(kHover, datagen::SolidShape(20, 10, kHoverColour)),
            datagen::GumpArtItem(kBlink, datagen::SolidShape(20, 10, kBlinkColour)),
            datagen::GumpArtItem(kThumb, datagen::SolidShape(10, 12, kThumbColour))};
}

// The owner window: counts what its controls tell it.
class Owner final : public TestWindow {
public:
    // At (100, 100) the window leaves points such as (5, 5) and (20, 20) free, which the tests use
    // as places outside it. The fill 0x0101 is what the pixel checks expect where no control is
    // drawn.
    Owner() : TestWindow(100, 100, 200, 150, 0x0101) {}
    // The tests read just the number of entries, so the pointer of a button that has since been
    // deleted may stay in the list.
    void HandleChildChange(CGump* child) override { changes.push_back(child); }
    // Positions reported during a drag and the one reported at its end go into separate lists, so
    // a test can check that a release reports exactly once.
    void HandleScroll(std::int32_t pos, std::int32_t range, CGump*) override {
        scrolls.push_back({pos, range});
    }
    void HandleScrollEnd(std::int32_t pos, std::int32_t range, CGump*) override {
        ends.push_back({pos, range});
    }
    void HandleRButtonDown(std::int32_t x, std::int32_t y) override { rightDowns.push_back({x, y}); }
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override { rightUps.push_back({x, y}); }
    std::vector<CGump*> changes;
    std::vector<std::pair<std::int32_t, std::int32_t>> scrolls, ends, rightDowns, rightUps;
};

// A button that notes the number of mouse ticks it had when its callback ran.
class CountingButton final : public CButtonGump {
public:
    using CButtonGump::CButtonGump;
    // Counted before the base class runs, because the base may fire the callback from inside this
    // call: a callback on the sixth tick then reads 6 and not 5, and one fired by the press itself
    // reads 0.
    void HandleMouseTick() override {
        ++ticks;
        CButtonGump::HandleMouseTick();
    }
    int ticks = 0;
};

}  // namespace

class ButtonTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        UseGumpArt(ControlArt());
        DisplayWindow().window = &m_session.window();
        ServiceHub().gumps = &m_gumps;
        ServiceHub().mouse = &m_mouse;
        // The frame as shown is kept where the cursor is drawn, which also follows the pointer.
        GraphicManagerHooks().drawCursor = [this] {
            m_shown = WindowPixels();
            // The pointer is followed after the updates of this frame have run, so a move reaches
            // the hover state one frame later. Tests that depend on hovering add a second Tick()
            // for that reason.
            MouseManager::TrackSystemCursor();
        };
        m_owner = CreateGump<Owner>(nullptr);
    }
    // The hook captures this fixture and the service hub points at its members, so both are
    // cleared before the base fixture goes and nothing stays behind for the next test.
    void TearDown() override {
        ClearServiceHub();
        GraphicManagerHooks().drawCursor = nullptr;
        DisplayWindow().window = nullptr;
        GumpFixture::TearDown();
    }
    // One frame: the window's events, the mouse and gump updates, the drawn frame.
    void Tick() {
        // The clock moves by 50 with every frame, so tests wait in frames instead of real time:
        // twelve ticks add 600.
        m_session.clock().advance(50);
        plat::Event event;
        while (m_session.window().pollEvent(event)) MainWindowProc(event);
        // The event queue is empty by now, so a press or release queued for this frame has been
        // dispatched before the updates run, and the frame drawn last shows its outcome.
        Mouse().Update();
        Gumps().Update();
        DrawFrame();
    }
    void MoveTo(std::int32_t x, std::int32_t y) {
        m_session.input().mouseMove(x, y);
        Tick();
    }
    // The move is queued ahead of the button event, so the pointer is already at (x, y) when the
    // press is handled. Both are taken in the same frame.
    void Down(std::int32_t x, std::int32_t y, plat::MouseButton b = plat::MouseButton::Left) {
        m_session.input().mouseMove(x, y);
        m_session.input().mouseDown(b, x, y);
        Tick();
    }
    void Up(std::int32_t x, std::int32_t y, plat::MouseButton b = plat::MouseButton::Left) {
        m_session.input().mouseMove(x, y);
        m_session.input().mouseUp(b, x, y);
        Tick();
    }
    // Press and release take a frame each, so a capture taken by the press is in force when the
    // release arrives.
    void Click(std::int32_t x, std::int32_t y, plat::MouseButton b = plat::MouseButton::Left) {
        Down(x, y, b);
        Up(x, y, b);
    }
    // The last frame's pixel at window point (x, y).
    std::uint16_t Shown(std::int32_t x, std::int32_t y) const {
        // Pixels lie row by row, one window width to a row: (5, 2) is at 2 * width + 5. A frame
        // must have been drawn before, and the point must lie inside the window.
        return m_shown[static_cast<std::size_t>(y) * CGumpManager::WindowWidth() + x];
    }
    // The window point of (x, y) inside `gump`.
    static std::pair<std::int32_t, std::int32_t> At(const CGump& gump, std::int32_t x, std::int32_t y) {
        // The conversion changes its arguments in place, which here are copies. Point (10, 5) of a
        // button at (10, 10) in a window at (100, 100) becomes (120, 115). The result is not
        // updated when the gump moves later, so it has to be asked for again.
        gump.GumpToScreenCoords(x, y);
        return {x, y};
    }
    // The callback stores the tick count at the moment it runs, so `fired` tells both how often
    // and when a button fired. The cast holds because this helper creates a CountingButton and
    // nothing else.
    CountingButton* Button(ButtonKind kind, std::int32_t state = 0) {
        return CreateGump<CountingButton>(
            m_owner, 10, 10, 0, kind, state,
            [this](CButtonGump& b) { fired.push_back(static_cast<CountingButton&>(b).ticks); }, kNormal,
            kPressed);
    }

    CGumpManagerService m_gumps;
    MouseManagerService m_mouse;
    Owner* m_owner = nullptr;
    std::vector<int> fired;
    std::vector<std::uint16_t> m_shown;
};

TEST_F(ButtonTest, AnAutoRepeatButtonFiresOnPressThenOnTheSixthTickAndEveryTickUntilRelease) {
    CountingButton* button = Button(ButtonKind::AutoRepeat);
    // With this flag set the button hands its m_value to the window, which keeps it in
    // m_buttonValue. An auto-repeat button does so on the press already.
    button->m_reportsValue = true;
    button->m_value = 7;
    const auto [x, y] = At(*button, 10, 5);
    Down(x, y);
    EXPECT_EQ(MouseManager::Capture(), button);
    EXPECT_EQ(button->m_currentFrame, 1);
    EXPECT_EQ(m_owner->m_buttonValue, 7);
    // Held off the button, the capture alone is ticked: one tick a frame.
    while (button->ticks < 8) MoveTo(20, 20);
    EXPECT_EQ(button->ticks, 8);
    // The press fires at tick 0, ticks 1 to 5 pass in silence, and from tick 6 on each tick fires,
    // so eight ticks give four callbacks.
    EXPECT_EQ(fired, (std::vector<int>{0, 6, 7, 8}));
    Up(20, 20);
    EXPECT_EQ(button->m_currentFrame, 0);
    EXPECT_EQ(fired.size(), 4u);  // no callback on release
    // One more frame after the release shows that the ticks have stopped together with the
    // capture.
    MoveTo(20, 20);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(ButtonTest, ReleasesActWhereverThePointerIs) {
    struct Case {
        const char* what;
        ButtonKind kind;
        std::int32_t frameAfter;
        std::size_t changes;
    } cases[] = {
        {"push", ButtonKind::Push, 0, 0},
        {"toggle", ButtonKind::Toggle, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The owner and `fired` are shared by the cases, so both are emptied before the next
        // button is made.
        fired.clear();
        m_owner->changes.clear();
        CountingButton* button = Button(c.kind);
        button->m_reportsValue = true;
        button->m_value = 42;
        const auto [x, y] = At(*button, 10, 5);
        Down(x, y);
        // A push button shows its pressed frame while held and returns to 0 on release. A toggle
        // keeps its old frame while held, moves to 1 on release and then also tells the window
        // through HandleChildChange.
        EXPECT_EQ(button->m_currentFrame, c.kind == ButtonKind::Push ? 1 : 0);
        EXPECT_TRUE(button->m_held);
        // At (5, 5) no hit test could find the button, so the release reaches it through the
        // capture alone.
        Up(5, 5);  // far outside the button and its window
        EXPECT_FALSE(button->m_held);
        EXPECT_EQ(MouseManager::Capture(), nullptr);
        EXPECT_EQ(button->m_currentFrame, c.frameAfter);
        EXPECT_EQ(fired.size(), 1u);
        EXPECT_EQ(m_owner->m_buttonValue, 42);
        EXPECT_EQ(m_owner->changes.size(), c.changes);
        DeleteGump(button);
    }
}

TEST_F(ButtonTest, ADisabledButtonChangesOnlyItsHeldFlagAndDrawsGreyed) {
    CountingButton* button = Button(ButtonKind::Push);
    button->m_disabled = true;
    const auto [x, y] = At(*button, 10, 5);
    Down(x, y);
    EXPECT_TRUE(button->m_held);
    EXPECT_EQ(button->m_currentFrame, 0);
    // The pixel has to differ from the art's own colour and from the window's fill. That proves
    // something altered was drawn without tying the test to a particular grey.
    const std::uint16_t shown = Shown(x, y);
    EXPECT_NE(shown, kNormalColour);
    EXPECT_NE(shown, 0x0101);
    Up(x, y);
    EXPECT_FALSE(button->m_held);
    EXPECT_TRUE(fired.empty());
}

TEST_F(ButtonTest, HitTestsFollowTheArtsPixelsUnlessTurnedOff) {
    // The corner counts as a hit when the pixel test is off or the button uses frame bitmaps. In
    // the last case x is 20 on an art 20 wide: columns 0 to 19 are inside, so even without the
    // pixel test this is a miss.
    struct Case {
        const char* what;
        bool pixelHitTest, frameBitmaps;
        std::int32_t x, y;
        bool hit;
    } cases[] = {
        {"opaque pixel", true, false, 5, 5, true},
        {"transparent corner", true, false, 0, 0, false},
        {"corner, pixel test off", false, false, 0, 0, true},
        {"corner, frame bitmaps", true, true, 0, 0, true},
        {"outside", false, false, 20, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        m_owner->leftDowns = 0;
        CountingButton* button = Button(ButtonKind::Push);
        button->m_pixelHitTest = c.pixelHitTest;
        button->m_usesFrameBitmaps = c.frameBitmaps;
        const auto [x, y] = At(*button, c.x, c.y);
        Click(x, y);
        EXPECT_EQ(fired.size(), c.hit ? 1u : 0u);
        // A click that misses the button falls through to the window, so for each case exactly one
        // of the two hears of it.
        EXPECT_EQ(m_owner->leftDowns, c.hit ? 0 : 1);
        DeleteGump(button);
    }
}

TEST_F(ButtonTest, AHotSpotRoundsAnOddWidthUpAndIsHitOverItsRectangle) {
    struct Case {
        std::int32_t right, bottom, width, height;
    } cases[] = {{14, 19, 6, 10}, {13, 10, 4, 1}, {10, 10, 2, 1}, {8, 8, 0, 0}};
    // The right and bottom edges belong to the spot: 10 to 14 is five columns, made even as 6, and
    // 10 to 19 is ten rows. A single column becomes 2 wide. With the far corner before the origin,
    // as in the last case, both sizes are 0 and not negative.
    for (const Case& c : cases) {
        CButtonGump spot(10, 10, c.right, c.bottom, 0, ButtonKind::Push, 0, nullptr);
        EXPECT_EQ(spot.m_width, c.width) << c.right;
        EXPECT_EQ(spot.m_height, c.height) << c.right;
    }
    int clicks = 0;
    // This constructor takes edges and no art numbers, so the rectangle alone decides the hit. The
    // point clicked below is the last column and last row of the 6 x 10 area.
    auto* spot = CreateGump<CButtonGump>(m_owner, 10, 10, 14, 19, 0, ButtonKind::Push, 0,
                                         [&](CButtonGump&) { ++clicks; });
    const auto [x, y] = At(*spot, 5, 9);  // the added column
    Click(x, y);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, RightButtonEventsGoToTheWindowUnconverted) {
    CountingButton* button = Button(ButtonKind::Push);
    const auto [x, y] = At(*button, 4, 3);
    Click(x, y, plat::MouseButton::Right);
    ASSERT_EQ(m_owner->rightUps.size(), 1u);
    // The point stays relative to the button. Converted to the window it would have been (14, 13),
    // as the button sits at (10, 10).
    EXPECT_EQ(m_owner->rightUps[0], (std::pair<std::int32_t, std::int32_t>{4, 3}));
    EXPECT_TRUE(fired.empty());
}

TEST_F(ButtonTest, TheDrawingRulesPickTheArtInOrder) {
    CountingButton* button = Button(ButtonKind::Toggle);
    button->m_artHover = kHover;
    button->m_artBlink = kBlink;
    const auto [x, y] = At(*button, 10, 5);
    MoveTo(x, y);
    Tick();  // the pointer is followed as the frame ends: the next update sees it
    EXPECT_TRUE(button->m_hovered);
    EXPECT_EQ(Shown(x, y), kHoverColour);
    MoveTo(20, 20);
    Tick();
    EXPECT_FALSE(button->m_hovered);
    EXPECT_EQ(Shown(x, y), kNormalColour);
    // The blink phase: the 11th and 12th update of every 12.
    std::vector<int> on;
    // Update() is called directly and no frames run in between, so the blink counter moves by
    // exactly one per pass. Two full cycles show that the counter wraps.
    for (int update = 1; update <= 24; ++update) {
        button->Update();
        if (button->m_blinkOn) on.push_back(update);
    }
    EXPECT_EQ(on, (std::vector<int>{11, 12, 23, 24}));
    // A counter of 10 makes the next update the 11th of its cycle, so a single Tick() turns the
    // blink on.
    button->m_blinkCounter = 10;
    Tick();
    EXPECT_TRUE(button->m_blinkOn);
    EXPECT_EQ(Shown(x, y), kBlinkColour);
    Click(x, y);
    // The pointer is still over the button and a hover art is set, yet the pressed art is the one
    // that shows.
    EXPECT_EQ(button->m_currentFrame, 1);
    EXPECT_EQ(Shown(x, y), kPressedColour);
    // Pressed with no pressed art: nothing of the button.
    button->m_artPressed = 0;
    Tick();
    EXPECT_EQ(Shown(x, y), 0x0101);
}

TEST_F(ButtonTest, ACallbackThatClosesTheWindowLeavesTheButtonAlone) {
    // The callback deletes the window, and the button goes with it while its own release is still
    // being handled. m_owner dangles after the click, so nothing further down may use it.
    auto* toggle = CreateGump<CButtonGump>(
        m_owner, 10, 10, 0, ButtonKind::Toggle, 0, [this](CButtonGump&) { DeleteGump(m_owner); }, kNormal,
        kPressed);
    const auto [x, y] = At(*toggle, 10, 5);
    Click(x, y);
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

TEST_F(ButtonTest, ThumbPositionsFollowValueAndRange) {
    // The argument 132 is where the track ends and not its length: less the thumb's height of 12
    // it gives 120 as the lowest place. The horizontal thumb further down works the same way, 110
    // less its width of 10.
    auto* thumb = CreateGump<CThumbGump>(m_owner, 180, 20, true, 132, 0, kThumb);
    EXPECT_EQ(thumb->m_minY, 20);
    EXPECT_EQ(thumb->m_maxY, 120);
    // The place is 20 + 100 * value / range, rounded down: 1 of 3 gives 20 + 33 = 53. With a range
    // of 0, value 3 lands at the bottom and value 0 at the top, without a division by zero.
    struct Case {
        std::int32_t value, range, y;
    } cases[] = {{0, 10, 20}, {10, 10, 120}, {5, 10, 70}, {3, 0, 120}, {0, 0, 20}, {1, 3, 53}};
    for (const Case& c : cases) {
        thumb->SetPosition(c.value, c.range);
        EXPECT_EQ(thumb->m_y, c.y) << c.value << "/" << c.range;
    }
    // A horizontal thumb moves along x and keeps its y.
    auto* across = CreateGump<CThumbGump>(m_owner, 10, 130, false, 110, 0, kThumb);
    across->SetPosition(4, 4);
    EXPECT_EQ(across->m_x, 100);
    EXPECT_EQ(across->m_y, 130);
}

TEST_F(ButtonTest, AThumbDraggedPastEitherEndReportsZeroOrTheRange) {
    auto* thumb = CreateGump<CThumbGump>(m_owner, 180, 20, true, 132, 0, kThumb);
    // Half of the range puts the thumb at y = 70, with 50 pixels of travel left on either side.
    thumb->SetPosition(5, 10);
    const auto [x, y] = At(*thumb, 5, 5);
    Down(x, y);
    EXPECT_TRUE(thumb->m_dragging);
    // The four moves end 160 pixels below the start, well past the 50 that are left, so the thumb
    // has to stop at its limit.
    for (int step = 1; step <= 4; ++step) MoveTo(x, y + 40 * step);
    EXPECT_EQ(thumb->m_y, 120);
    // The range reported is the travel in pixels, 120 - 20 = 100, and not the 10 given to
    // SetPosition. A window that scrolls by items has to scale the pair itself.
    EXPECT_EQ(m_owner->scrolls.back(), (std::pair<std::int32_t, std::int32_t>{100, 100}));
    EXPECT_EQ(thumb->m_x, 180);
    Up(x + 30, y + 160);
    EXPECT_FALSE(thumb->m_dragging);
    ASSERT_EQ(m_owner->ends.size(), 1u);
    EXPECT_EQ(m_owner->ends[0], (std::pair<std::int32_t, std::int32_t>{100, 100}));

    // The thumb has moved to the bottom, so its screen point is taken again before the second
    // drag.
    const auto [x2, y2] = At(*thumb, 5, 5);
    Down(x2, y2);
    // The pointer ends 200 pixels above the press, twice the travel, and stays 10 pixels to the
    // left, which must not disturb the vertical drag.
    for (int step = 1; step <= 4; ++step) MoveTo(x2 - 10, y2 - 50 * step);
    Up(x2 - 10, y2 - 200);
    EXPECT_EQ(thumb->m_y, 20);
    EXPECT_EQ(m_owner->ends.back(), (std::pair<std::int32_t, std::int32_t>{0, 100}));
    // Drawn one pixel right of its place.
    const auto [tx, ty] = At(*thumb, 0, 0);
    EXPECT_EQ(Shown(tx, ty + 1), 0x0101);
    EXPECT_EQ(Shown(tx + 1, ty + 1), kThumbColour);
}

TEST_F(ButtonTest, ASimpleButtonReportsOnReleaseOutsideAndIsNotHitAtColumnZero) {
    // A simple button reports to a listener object with the value it was created with, 9 here,
    // instead of calling a function.
    struct Listener final : ButtonListener {
        void OnButtonClick(std::int32_t value) override { values.push_back(value); }
        std::vector<std::int32_t> values;
    } listener;
    auto* button = CreateGump<CSimpleButtonGump>(m_owner, kNormal, kHover, kPressed, &listener, 9);
    button->Move(10, 10, false);
    EXPECT_EQ(button->m_width, 20);
    const auto [x, y] = At(*button, 5, 5);
    Down(x, y);
    EXPECT_TRUE(button->m_pressed);
    Up(5, 5);
    EXPECT_FALSE(button->m_pressed);
    EXPECT_EQ(listener.values, (std::vector<std::int32_t>{9}));
    // The first column does not belong to the hit area, although the button is 20 wide. The click
    // goes to the window, whose first left press this is, and the listener still holds one value.
    const auto [x0, y0] = At(*button, 0, 5);
    Click(x0, y0);
    EXPECT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(m_owner->leftDowns, 1);
}

class ThumbJournalTest : public TextFixture {};

TEST_F(ThumbJournalTest, SyncToJournalPlacesTheThumbByTheWrappedHeightsAbove) {
    auto* window = CreateGump<TestWindow>(nullptr, 0, 0, 200, 200, 0x0101);
    auto* thumb = CreateGump<CThumbGump>(window, 180, 20, true, 132, 0, 2700);
    // Places 20 to 119 are 100 pixels with both ends counted, which is the 100 in the expected
    // values below.
    thumb->m_minY = 20;
    thumb->m_maxY = 119;
    JournalScrollState state{10, 109, nullptr, 0};
    // The hook reads `state` by reference, so changing topLine between calls is enough to scroll
    // the journal. It answers true for this window and no other. As it refers to locals, it must
    // be removed before the test returns.
    TextManager::WindowHooks().scrollState = [&](CGump& w, JournalScrollState& out) {
        out = state;
        return &w == window;
    };
    // An empty journal: the minimum.
    thumb->m_y = 77;
    // The thumb was put at 77 beforehand, so the 20 expected next can only come from this call.
    thumb->SyncToJournal();
    EXPECT_EQ(thumb->m_y, 20);
    for (int i = 0; i < 4; ++i) TextManager::AddJournalLine("line", 0, 0);
    ASSERT_EQ(TextManager::Lines().size(), 4u);
    // The third of four lines is on top, which leaves two above it. The lines are equally high, so
    // the thumb goes half way down, to 20 + 50 = 70.
    state.topLine = &*std::next(TextManager::Lines().begin(), 2);
    thumb->SyncToJournal();
    EXPECT_EQ(thumb->m_y, 20 + 100 * 2 / 4);
    state.topLine = &TextManager::Lines().front();
    thumb->SyncToJournal();
    EXPECT_EQ(thumb->m_y, 20);
    TextManager::WindowHooks().scrollState = nullptr;
}

TEST_F(ThumbJournalTest, SyncToJournalMeasuresInTheJournalWindowsFont) {
    // Font 0 narrow, the journal font wide: a line that fits 100 px in font 0 wraps in font 9.
    datagen::BitmapFont narrow, wide;
    // Both fonts have glyphs 10 pixels high and differ in width alone, so a different result can
    // only come from how the text wraps.
    for (std::int32_t c = 32; c < 256; ++c) {
        narrow.glyph(c) = datagen::SolidGlyph(1, 10, 0, 0x7FFF);
        wide.glyph(c) = datagen::SolidGlyph(10, 10, 0, 0x7FFF);
    }
    std::vector<std::optional<datagen::BitmapFont>> slots(25);
    slots[0] = narrow;
    slots[kJournalFont] = wide;
    const std::vector<std::uint8_t> fonts = datagen::EncodeFontsFile(slots);
    FontManager::LoadFontsFrom(fonts);
    auto* window = CreateGump<TestWindow>(nullptr, 0, 0, 200, 200, 0x0101);
    auto* thumb = CreateGump<CThumbGump>(window, 180, 20, true, 132, 0, 2700);
    thumb->m_minY = 20;
    thumb->m_maxY = 119;
    TextManager::AddJournalLine("aaaaaaaa aaaaaaaa", 0, 0);  // two lines of 10 px in font 9
    TextManager::AddJournalLine("a", 0, 0);
    const JournalScrollState state{10, 109, &TextManager::Lines().back(), 0};
    TextManager::WindowHooks().scrollState = [&](CGump& w, JournalScrollState& out) {
        out = state;
        return &w == window;
    };
    thumb->SyncToJournal();
    // Seventeen characters of 10 pixels need 170, so the first line wraps into two rows, 20 pixels
    // high, and the second adds 10. With the second line on top, 20 of 30 pixels lie above: 20 +
    // 66 = 86. Font 0 would keep the first line on one row and give 70.
    EXPECT_EQ(thumb->m_y, 20 + 100 * 20 / 30) << "font 0 would give " << 20 + 100 * 10 / 20;
    TextManager::WindowHooks().scrollState = nullptr;
}

namespace {
// A window that owns an options scroll bar and counts its requests.
class BarOwner final : public TestWindow, public OptScrollBarOwner {
public:
    BarOwner() : TestWindow(100, 100, 200, 150, 0x0101) {}
    // Direction 0 is a step up and 1 a step down, as the button test below shows.
    void ScrollStep(std::int32_t direction, OptScrollBar&) override { steps.push_back(direction); }
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar&) override {
        moves.push_back({position, range});
    }
    std::vector<std::int32_t> steps;
    std::vector<std::pair<std::int32_t, std::int32_t>> moves;
};

// The bar's arts: buttons 16 x 14, thumb 16 x 10, track top 16 x 8, middle 16 x 5, bottom 16 x 6.
std::vector<datagen::Item> BarArt() {
    std::vector<datagen::Item> items = ControlArt();
    // The pieces of the track differ in both height and colour, so reading down one column shows
    // where each begins.
    const struct {
        std::int32_t art, w, h;
        std::uint16_t colour;
    } arts[] = {{250, 16, 14, 0x0A01}, {251, 16, 14, 0x0A02}, {252, 16, 14, 0x0A03}, {253, 16, 14, 0x0A04},
                {254, 16, 10, 0x0A05}, {255, 16, 6, 0x0A06},  {256, 16, 5, 0x0A07},  {257, 16, 8, 0x0A08}};
    for (const auto& a : arts)
        items.push_back(datagen::GumpArtItem(a.art, datagen::SolidShape(a.w, a.h, a.colour)));
    return items;
}
}  // namespace

class OptScrollBarTest : public ButtonTest {
protected:
    void SetUp() override {
        ButtonTest::SetUp();
        // The base has installed the control arts alone. The bar's arts have to be there before
        // the bar is created and laid out, because its sizes come from them.
        UseGumpArt(BarArt());
        m_window = CreateGump<BarOwner>(nullptr);
        bar = CreateOptScrollBar(m_window);
        bar->Layout(50, 20, 100);
    }
    BarOwner* m_window = nullptr;
    OptScrollBar* bar = nullptr;
};

TEST_F(OptScrollBarTest, LayoutBuildsTheTrackAndPlacesTheButtonsAndThumb) {
    EXPECT_EQ(bar->m_parent, m_window);
    EXPECT_EQ(bar->m_width, 16);
    EXPECT_EQ(bar->m_height, 100);
    // The lower button, 14 high, starts at 100 - 14 = 86. The thumb begins below the upper button
    // at 14 and, being 10 high, can go down to 86 - 10 = 76.
    EXPECT_EQ(bar->m_downButton->m_y, 86);
    EXPECT_EQ(bar->m_thumb->m_y, 14);
    EXPECT_EQ(bar->m_thumb->m_minY, 14);
    EXPECT_EQ(bar->m_thumb->m_maxY, 76);
    const PixelBlock& track = *bar->m_frames[0];
    // Reads the first column of the track, which is 16 pixels wide. The top piece fills rows 0 to
    // 7 and the bottom piece 94 to 99. The 86 rows between are filled with the 5-row middle piece,
    // which does not divide them evenly, so row 93 still belongs to the middle.
    const auto at = [&](std::int32_t y) { return track.pixels[static_cast<std::size_t>(y) * 16]; };
    EXPECT_EQ(at(0), 0x0A08);
    EXPECT_EQ(at(8), 0x0A07);
    EXPECT_EQ(at(93), 0x0A07);
    EXPECT_EQ(at(94), 0x0A06);
    EXPECT_EQ(at(99), 0x0A06);
    // Laid out again: one thumb only.
    bar->Layout(50, 20, 60);
    // Walking the children would reveal a thumb left over from the first layout. The new height
    // also moves the limit: 60 - 14 - 10 = 36.
    int thumbs = 0;
    for (CGump* child = bar->m_firstChild; child != nullptr; child = child->m_next)
        thumbs += child->IsThumbGump();
    EXPECT_EQ(thumbs, 1);
    EXPECT_EQ(bar->m_thumb->m_maxY, 36);
}

TEST_F(OptScrollBarTest, SetPositionCountsARangeOfZeroAsOne) {
    bar->SetPosition(3, 0);
    // A value of 3 lies beyond a range of 0 and of 1 alike, so the thumb ends at its lowest place,
    // 76, in both cases.
    const std::int32_t zero = bar->m_thumb->m_y;
    bar->SetPosition(3, 1);
    EXPECT_EQ(bar->m_thumb->m_y, zero);
    EXPECT_EQ(zero, 76);
    bar->SetPosition(0, 5);
    EXPECT_EQ(bar->m_thumb->m_y, 14);
}

TEST_F(OptScrollBarTest, TheButtonsStepUpAndDown) {
    const auto [ux, uy] = At(*bar->m_upButton, 8, 7);
    Click(ux, uy);
    const auto [dx, dy] = At(*bar->m_downButton, 8, 7);
    Click(dx, dy);
    EXPECT_EQ(m_window->steps, (std::vector<std::int32_t>{0, 1}));
}

TEST_F(OptScrollBarTest, HoldingTheTrackBelowTheThumbRepeatsLikeTheDownButton) {
    const auto [x, y] = At(*bar, 8, 60);  // below the thumb at 14..23
    Down(x, y);
    // The bar itself holds the capture, not the button. m_activeButton names the button it acts
    // for, and the press already sends the first step.
    EXPECT_EQ(MouseManager::Capture(), bar);
    EXPECT_TRUE(bar->m_trackPressed);
    EXPECT_EQ(bar->m_activeButton, bar->m_downButton);
    EXPECT_EQ(m_window->steps, (std::vector<std::int32_t>{1}));
    // Six more frames are enough to get past the repeat delay. The test asks for more than two
    // steps and leaves the exact number open.
    for (int frame = 0; frame < 6; ++frame) MoveTo(x, y);
    EXPECT_GT(m_window->steps.size(), 2u);
    for (std::int32_t step : m_window->steps) EXPECT_EQ(step, 1);
    Up(x, y);
    EXPECT_FALSE(bar->m_trackPressed);
    EXPECT_EQ(bar->m_downButton->m_currentFrame, 0);
    const std::size_t held = m_window->steps.size();
    MoveTo(x, y);
    EXPECT_EQ(m_window->steps.size(), held);

    // Above the thumb: the up button.
    bar->SetPosition(1, 1);
    // The thumb now sits at its lowest place, 76, so y = 30 is above it. With the thumb at its
    // first place, 14 to 23, the same point would have been below.
    const auto [ax, ay] = At(*bar, 8, 30);
    Click(ax, ay);
    EXPECT_EQ(bar->m_activeButton, bar->m_upButton);
    EXPECT_EQ(m_window->steps.back(), 0);
}

TEST_F(OptScrollBarTest, DraggingTheThumbAsksTheOwnerToGoThere) {
    const auto [x, y] = At(*bar->m_thumb, 5, 5);
    Down(x, y);
    for (int step = 1; step <= 4; ++step) MoveTo(x, y + 10 * step);
    Tick();  // the last move is followed as that frame ends
    Up(x, y + 40);
    ASSERT_FALSE(m_window->moves.empty());
    // The thumb travels from 14 to 76, which is 62 pixels, and was dragged 40 of them. The owner
    // gets pixels and has to turn them into its own units.
    EXPECT_EQ(m_window->moves.back(), (std::pair<std::int32_t, std::int32_t>{40, 62}));
    EXPECT_TRUE(m_window->steps.empty());
}

namespace {
// These six numbers must stay consecutive, because the colour of each art is derived from its
// distance to kOff.
constexpr std::int32_t kOff = 20020, kOn = 20021, kOffRead = 20022, kOnRead = 20023, kOffHover = 20024,
                       kOnHover = 20025;
}  // namespace

class ToggleTest : public ButtonTest {
protected:
    void SetUp() override {
        ButtonTest::SetUp();
        // The list starts again from the control arts, so the fixtures derived from this one keep
        // the buttons and the thumb as well.
        std::vector<datagen::Item> items = ControlArt();
        const std::int32_t arts[] = {kOff, kOn, kOffRead, kOnRead, kOffHover, kOnHover};
        for (std::int32_t art : arts)
            items.push_back(datagen::GumpArtItem(
                art, datagen::SolidShape(15, 12, static_cast<std::uint16_t>(0x0C00 + art - kOff + 1))));
        UseGumpArt(items);
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    }
    void TearDown() override {
        // The fonts were loaded after the base was set up, so they go before the base is torn
        // down.
        FontManager::shutdown();
        ButtonTest::TearDown();
    }
    CToggleControlGump* Toggle(bool on) {
        auto* t = CreateGump<CToggleControlGump>(m_owner, 10, 40, 0, kOff, kOn, 0, 0x7FFF, "Sound", on,
                                                 kOffRead, kOnRead);
        return t;
    }
    // Must match the formula used for the arts in SetUp(): kOnRead is kOff + 3 and so has the
    // colour 0x0C04.
    static std::uint16_t Colour(std::int32_t art) {
        return static_cast<std::uint16_t>(0x0C00 + art - kOff + 1);
    }
};

TEST_F(ToggleTest, TheCaptionIsDrawnOnceBesideTheBox) {
    CToggleControlGump* toggle = Toggle(false);
    std::int32_t w = 0, h = 0, base = 0;
    ASSERT_TRUE(FontManager::CalcInfo(0, "Sound", w, h, base));
    // A box of 15, a gap of 4 and the measured text; an odd sum is rounded up to an even width. A
    // text 30 wide would give 49 and so a frame of 50.
    const std::int32_t width = 15 + 4 + w;
    EXPECT_EQ(toggle->m_frames[0]->width, width + width % 2);
    EXPECT_EQ(toggle->m_frames[0]->height, 12);
    // Collects the pixels from column 16 on. The box ends at column 14, so a change of its art
    // leaves this part alone and the two captions can be compared directly.
    const auto caption = [&] {
        const auto& pixels = toggle->m_frames[0]->pixels;
        std::vector<std::uint16_t> out;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (static_cast<std::int32_t>(i % toggle->m_frames[0]->width) >= 16) out.push_back(pixels[i]);
        return out;
    };
    const std::vector<std::uint16_t> drawn = caption();
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](std::uint16_t p) { return p != 0; }));
    toggle->m_isOn = true;
    // Redrawing into the same frame must not lay the caption over the old one: the pixels beside
    // the box stay equal while the box itself changes.
    toggle->Redraw();
    EXPECT_EQ(caption(), drawn);
    EXPECT_EQ(toggle->m_frames[0]->pixels[0], Colour(kOn));
}

TEST_F(ToggleTest, AReleaseAnywhereFlipsAndNotifiesUnlessReadOnly) {
    struct Case {
        const char* what;
        bool on, readOnly;
        std::int32_t before, after;
        std::size_t changes;
    } cases[] = {
        {"off to on", false, false, kOff, kOn, 1},
        {"on to off", true, false, kOn, kOff, 1},
        {"read-only off", false, true, kOffRead, kOffRead, 0},
        {"read-only on", true, true, kOnRead, kOnRead, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_owner->changes.clear();
        CToggleControlGump* toggle = Toggle(c.on);
        toggle->m_readOnly = c.readOnly;
        // The toggle was created before m_readOnly was set, so it has to be redrawn for the
        // read-only art to appear.
        toggle->Redraw();
        const auto [x, y] = At(*toggle, 5, 5);
        MoveTo(x, y);
        EXPECT_EQ(Shown(x, y), Colour(c.before));
        Down(x, y);
        EXPECT_TRUE(toggle->m_held);
        // The toggle acts although the pointer is nowhere near it. A read-only one still follows
        // the press with m_held, but keeps its state and tells the window nothing.
        Up(400, 400);  // outside it and its window
        EXPECT_FALSE(toggle->m_held);
        EXPECT_EQ(toggle->m_isOn, c.readOnly ? c.on : !c.on);
        EXPECT_EQ(m_owner->changes.size(), c.changes);
        EXPECT_EQ(Shown(x, y), Colour(c.after));
        DeleteGump(toggle);
    }
}

TEST_F(ToggleTest, HoverArtsShowWhileThePointerIsOver) {
    CToggleControlGump* toggle = Toggle(false);
    toggle->m_artOffHover = kOffHover;
    toggle->m_artOnHover = kOnHover;
    const auto [x, y] = At(*toggle, 5, 5);
    MoveTo(x, y);
    Tick();
    EXPECT_EQ(Shown(x, y), Colour(kOffHover));
    // The click turns the toggle on while the pointer stays over it, so the hover art of the new
    // state is expected and not the plain one.
    Click(x, y);
    Tick();
    EXPECT_EQ(Shown(x, y), Colour(kOnHover));
    MoveTo(400, 400);
    Tick();
    EXPECT_EQ(Shown(x, y), Colour(kOn));
    // A right click reaches the window at the same point.
    Click(x, y, plat::MouseButton::Right);
    ASSERT_EQ(m_owner->rightUps.size(), 1u);
    EXPECT_EQ(m_owner->rightUps[0], (std::pair<std::int32_t, std::int32_t>{5, 5}));
}

namespace {
// A window that counts what its entries tell it.
class EntryOwner final : public TestWindow {
public:
    EntryOwner() : TestWindow(100, 100, 300, 150, 0x0101) {}
    void HandleChildChange(CGump*) override { ++changes; }
    void HandleTab() override { ++tabs; }
    void HandleEnter() override { ++enters; }
    void HandleDropDown(CGump*) override { ++dropDowns; }
    int changes = 0, tabs = 0, enters = 0, dropDowns = 0;
};
}  // namespace

class InputControlTest : public ToggleTest {
protected:
    void SetUp() override {
        ToggleTest::SetUp();
        // The caret's hue needs the hue table.
        const std::vector<std::uint8_t> hues = datagen::BuildHuesFile();
        HueManager::LoadHues(std::span<const std::uint8_t>(hues));
        m_window = CreateGump<EntryOwner>(nullptr);
    }
    void TearDown() override {
        HueManager::shutdown();
        ToggleTest::TearDown();
    }
    // Mode 0 is used for text, 1 for a number and 2 for a drop-down. For a number maxLength is the
    // largest value, otherwise the number of characters. Entries are made at (10, 10), so a test
    // that clicks an older entry has to move the newer ones away first.
    CInputControlGump* Entry(std::uint8_t mode, std::int32_t maxLength, std::int32_t width = 120,
                             bool editable = true) {
        return CreateGump<CInputControlGump>(m_window, 10, 10, 0, width, 30, mode, maxLength, 0, 0, editable,
                                             false, false);
    }
    // The focus is set by a real click near the left edge, so the entry must be the topmost gump
    // at that point.
    void Focus(CInputControlGump& entry) {
        const auto [x, y] = At(entry, 2, 5);
        Click(x, y);
    }
    // The whole text is handled within one frame, so a test sees the state after the last
    // character. Backspace, Tab and Enter are typed as characters too; keys such as Delete and
    // Home go through Key().
    void Type(std::u16string_view text) {
        m_session.input().type(text);
        Tick();
    }
    void Key(std::uint32_t vk) {
        m_session.input().keyPress(vk);
        Tick();
    }
    EntryOwner* m_window = nullptr;
};

TEST_F(InputControlTest, ANumberEntryRefusesADigitThatWouldPassItsLargestValue) {
    CInputControlGump* entry = Entry(1, 255);
    EXPECT_EQ(entry->m_caret, 1);
    Focus(*entry);
    ASSERT_EQ(CGumpManager::focusGump, entry);
    // The value grows through 2, 25 and 255. The last 0 would make 2550, so it is refused and not
    // reported, which leaves three changes.
    Type(u"2550");
    EXPECT_EQ(entry->m_value, 255);
    EXPECT_EQ(entry->m_caret, 3);
    EXPECT_EQ(m_window->changes, 3);

    // Backspace on 7 leaves 0 with the caret at 1.
    entry->m_value = 7;
    entry->m_caret = 1;
    Type(u"\b");
    EXPECT_EQ(entry->m_value, 0);
    EXPECT_EQ(entry->m_caret, 1);

    // Hostile largest values never overflow.
    for (std::int32_t largest : {10000, 2147483647}) {
        // With the larger limit nine nines fit and the tenth would pass 2147483647, so the limit
        // has to be checked without computing the next value in 32 bits. With 10000 the value
        // stops at 9999.
        CInputControlGump* big = Entry(1, largest);
        Focus(*big);
        Type(u"99999999999999");
        EXPECT_LE(big->m_value, largest);
        EXPECT_GE(big->m_value, 0);
    }
}

TEST_F(InputControlTest, DeleteAtTheEndAndBackspaceAtTheStartStillNotify) {
    CInputControlGump* entry = Entry(0, 20);
    Focus(*entry);
    Type(u"abc");
    EXPECT_EQ(entry->m_text, "abc");
    EXPECT_EQ(m_window->changes, 3);
    // The caret is behind the last letter, so nothing can be deleted, yet the window is told as if
    // the text had changed.
    Key(plat::vk::Delete);
    EXPECT_EQ(entry->m_text, "abc");
    EXPECT_EQ(m_window->changes, 4);
    Key(plat::vk::Home);
    EXPECT_EQ(entry->m_caret, 0);
    Type(u"\b");
    EXPECT_EQ(entry->m_text, "abc");
    EXPECT_EQ(m_window->changes, 5);
    Key(plat::vk::Right);
    // The caret was moved from 0 to 1, so Delete takes the letter behind it, "b", and leaves "ac".
    Key(plat::vk::Delete);
    EXPECT_EQ(entry->m_text, "ac");
    Type(u"\t\r");
    EXPECT_EQ(m_window->tabs, 1);
    EXPECT_EQ(m_window->enters, 1);
}

TEST_F(InputControlTest, HomeLeftAndRightDoNothingInADropDownButEndDoes) {
    CInputControlGump* entry = Entry(2, 20);
    Focus(*entry);
    Type(u"abcd");
    // From the middle of the text a move by any of the three keys would show: Home would give 0,
    // Left 1 and Right 3.
    entry->m_caret = 2;
    for (std::uint32_t vk : {plat::vk::Home, plat::vk::Left, plat::vk::Right}) {
        Key(vk);
        EXPECT_EQ(entry->m_caret, 2) << vk;
    }
    Key(plat::vk::End);
    EXPECT_EQ(entry->m_caret, 4);
    // Not editable: a press asks the window for the drop-down.
    CInputControlGump* list = Entry(2, 20, 120, false);
    const auto [x, y] = At(*list, 5, 5);
    Click(x, y);
    EXPECT_EQ(m_window->dropDowns, 1);
}

TEST_F(InputControlTest, AMaskedEntryShowsOneStarPerCharacter) {
    CInputControlGump* password = Entry(0, 20);
    password->m_masked = true;
    Focus(*password);
    Type(u"abcde");
    EXPECT_EQ(password->m_text, "abcde");
    // A plain entry holding five stars serves as the reference picture. It is moved to y = 60 so
    // that it does not cover the password entry, which is clicked further down.
    CInputControlGump* stars = Entry(0, 20);
    stars->m_y = 60;
    stars->m_text = "*****";
    stars->m_caret = 5;
    CGumpManager::SetFocus(stars);
    stars->Redraw();
    // This is a copy, taken while the reference entry has the focus. The caret is part of the
    // picture, so each entry needs the focus when it is drawn.
    const std::vector<std::uint16_t> shown = stars->m_frames[0]->pixels;
    CGumpManager::SetFocus(password);
    password->Redraw();
    EXPECT_EQ(password->m_frames[0]->pixels, shown);
    // The caret is measured over the stars: a press after the third star puts it at 3.
    std::int32_t three = FontManager::GetStringWidthN(0, 3, "***");
    const auto [x, y] = At(*password, three + 2, 5);
    Click(x, y);
    EXPECT_EQ(password->m_caret, 3);
}

TEST_F(InputControlTest, AScrollingEntryKeepsTheCaretWithinItsWidthLessTwelve) {
    CInputControlGump* entry = Entry(0, 100, 60);
    Focus(*entry);
    Type(u"abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(entry->m_text.size(), 26u);
    EXPECT_GT(entry->m_scroll, 0);
    const std::string from = entry->m_text.substr(static_cast<std::size_t>(entry->m_scroll));
    // m_scroll is the index of the first character shown. The text from there to the caret must
    // fit into 60 - 12 = 48 pixels.
    EXPECT_LE(FontManager::GetStringWidthN(0, entry->m_caret - entry->m_scroll, from.c_str()), 60 - 12);
}

TEST_F(InputControlTest, FiltersLimitsAndTheFitUndo) {
    // The name filter drops "!", "?" and "_" but keeps the space, the hyphen, the dot and the
    // apostrophe; the alphanumeric filter drops the space and the hyphen as well. The expected
    // text of the last case is not used, since how much fits depends on the font.
    struct Case {
        const char* what;
        std::int32_t maxLength;
        bool names, alnum, noScroll;
        std::u16string typed;
        std::string kept;
    } cases[] = {
        {"names", 40, true, false, false, u"Al-b.o'x!?_9 z", "Al-b.o'x9 z"},
        {"alphanumeric", 40, false, true, false, u"a b-c9", "abc9"},
        {"full", 3, false, false, false, u"abcdef", "abc"},
        {"no scroll", 100, false, false, true, u"wwwwwwwwwwwwwwwwwwww", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInputControlGump* entry = Entry(0, c.maxLength, 60);
        entry->m_nameCharsOnly = c.names;
        entry->m_alphanumericOnly = c.alnum;
        entry->m_noScroll = c.noScroll;
        Focus(*entry);
        Type(c.typed);
        if (c.noScroll) {
            std::int32_t w = 0, h = 0, b = 0;
            // The underscore is measured along with the text. A letter that makes the two too wide
            // is taken back, so some letters remain, not all twenty, and the entry never scrolls.
            FontManager::CalcInfo(0, (entry->m_text + "_").c_str(), w, h, b);
            EXPECT_LT(w, 60 - 6);
            EXPECT_FALSE(entry->m_text.empty());
            EXPECT_EQ(entry->m_scroll, 0);
        } else {
            EXPECT_EQ(entry->m_text, c.kept);
        }
    }
    // A hostile text length is held to what the text holds.
    CInputControlGump* entry = Entry(0, 10000);
    EXPECT_EQ(entry->m_maxLength, kInputTextMax);
    Focus(*entry);
    Type(std::u16string(300, u'x'));
    EXPECT_EQ(entry->m_text.size(), static_cast<std::size_t>(kInputTextMax));
}

TEST_F(InputControlTest, AChangeThatDeletesTheEntryTouchesNothingAfter) {
    // Deletes the entry from inside the notification sent by its own key handling. The entry
    // therefore must not use any of its members once it has told the window.
    struct Deleting final : TestWindow {
        Deleting() : TestWindow(100, 100, 200, 100, 0x0101) {}
        void HandleChildChange(CGump* child) override { DeleteGump(child); }
    };
    auto* window = CreateGump<Deleting>(nullptr);
    auto* entry =
        CreateGump<CInputControlGump>(window, 10, 10, 0, 100, 20, 0, 20, 0, 0x7FFF, true, false, false);
    Focus(*entry);
    Type(u"a");
    EXPECT_EQ(window->m_firstChild, nullptr);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

TEST_F(InputControlTest, LosingTheFocusDrawsTheEntryWithoutItsCaret) {
    CInputControlGump* entry = Entry(0, 20);
    const std::vector<std::uint16_t> unfocused = entry->m_frames[0]->pixels;
    Focus(*entry);
    EXPECT_NE(entry->m_frames[0]->pixels, unfocused);  // the caret
    // No frame runs between this call and the check, so losing the focus has to redraw the entry
    // by itself.
    CGumpManager::KillFocus();
    EXPECT_EQ(entry->m_frames[0]->pixels, unfocused);
}

TEST_F(InputControlTest, AFramedEntryHuesItsTextByHoverAndHighlight) {
    auto* entry = CreateGump<CFramedInputControlGump>(m_window, 10, 40, 0, 120, 30, 0, 20, 0, 0x7FFF, true,
                                                      false, false);
    entry->m_text = "Name";
    entry->m_hoverHue = 0x10;
    entry->m_highlightHue = 0x20;
    entry->m_iconArt = kOn;
    entry->Redraw();
    const PixelBlock& frame = *entry->m_frames[0];
    EXPECT_EQ(frame.pixels[0], datagen::kPieceMark);  // the frame's top-left piece
    // The icon is 15 wide and ends 3 pixels before the right edge: in a frame of 120 it starts at
    // column 102, here read in row 2.
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(2) * frame.width + 120 - 15 - 3], Colour(kOn));
    EXPECT_EQ(entry->TextHue(), 0x7FFF);
    const auto [x, y] = At(*entry, 20, 10);
    MoveTo(x, y);
    Tick();
    EXPECT_TRUE(entry->m_hovered);
    EXPECT_EQ(entry->TextHue(), 0x10);
    entry->m_highlighted = true;
    // The pointer is still over the entry, so the highlight hue wins over the hover hue. With
    // neither in force the entry's own hue 0x7FFF is used.
    EXPECT_EQ(entry->TextHue(), 0x20);
    MoveTo(400, 400);
    Tick();
    entry->m_highlighted = false;
    EXPECT_EQ(entry->TextHue(), 0x7FFF);
}

namespace {
constexpr std::int32_t kScrollArt = 20030;  // top 60 x 10, middles 50 x 7, bottom 60 x 8
// The edit list's background (170 x 90: rows 0 to 4 fit) and its overlay behind the rows in use.
constexpr std::int32_t kEditBack = 20040;
constexpr std::uint16_t kEditBackColour = 0x0E01, kEditInUseColour = 0x0E02;
}  // namespace

class ListBoxTest : public InputControlTest {
protected:
    void SetUp() override {
        InputControlTest::SetUp();
        std::vector<datagen::Item> items = ControlArt();
        items.push_back(datagen::GumpArtItem(kScrollArt, datagen::SolidShape(60, 10, 0x0D01)));
        // The three middle pieces are narrower than the ends, 50 against 60, and have the colours
        // 0x0D02 to 0x0D04.
        for (std::int32_t i = 1; i <= 3; ++i)
            items.push_back(datagen::GumpArtItem(
                kScrollArt + i, datagen::SolidShape(50, 7, static_cast<std::uint16_t>(0x0D01 + i))));
        items.push_back(datagen::GumpArtItem(kScrollArt + 4, datagen::SolidShape(60, 8, 0x0D05)));
        for (std::int32_t art : {kOff, kOn, kOffRead, kOnRead})
            items.push_back(datagen::GumpArtItem(art, datagen::SolidShape(15, 12, Colour(art))));
        items.push_back(datagen::GumpArtItem(kEditBack, datagen::SolidShape(170, 90, kEditBackColour)));
        items.push_back(datagen::GumpArtItem(kEditBack + 1, datagen::SolidShape(170, 90, kEditInUseColour)));
        for (std::int32_t art = 2435; art <= 2438; ++art)
            items.push_back(datagen::GumpArtItem(art, datagen::SolidShape(10, 10, 0x0F00)));
        UseGumpArt(items);
        // The drop-down starts with value 2. The popup test relies on this for its case of picking
        // the value that is already set.
        m_entry = Entry(2, 40, 120, false);
        m_entry->m_value = 2;
    }
    // The owner's part: shown, filled, drawn, linked, given its entry and the capture.
    template <typename List>
    List* Open(List* list, std::int32_t count) {
        // Items get their index as value, so the row picked and the value stored in the entry can
        // be compared. The -1 passed to Redraw() stands for no selected row.
        list->m_visible = 1;
        for (std::int32_t i = 0; i < count; ++i) list->AddItem(i, ("item " + std::to_string(i)).c_str());
        list->Redraw(-1);
        list->m_ownerEntry = m_entry;
        // With the capture the list keeps receiving the mouse outside its own rectangle, which
        // closing by an outside click and scrolling past its ends both need.
        MouseManager::SetCapture(list);
        return list;
    }
    // Searches the top-level gumps by their debug name and not through a kept pointer, which would
    // dangle once a list has closed itself.
    bool Open() const {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (std::string(g->m_debugName) == "ListBoxControl gump") return true;
        return false;
    }
    CInputControlGump* m_entry = nullptr;
};

TEST_F(ListBoxTest, AListGrowsARowPerItemUntilItsVisibleRows) {
    struct Case {
        std::uint8_t visibleRows;
        // The end pieces take 10 + 8 = 18 pixels and a row takes 14. Zero visible rows means no
        // limit, so five items give 70 more, while a limit of three gives 42.
        std::int32_t items, height;
    } cases[] = {{0, 5, 18 + 70}, {3, 5, 18 + 42}, {0, 0, 18}};
    for (const Case& c : cases) {
        auto list = std::make_unique<CListBoxControlGump>(100, 100, kScrollArt, 0, 0, 0, 0, c.visibleRows);
        for (std::int32_t i = 0; i < c.items; ++i) list->AddItem(i, "x");
        EXPECT_EQ(list->m_height, c.height) << int{c.visibleRows} << " " << c.items;
    }
    // Hostile owners: a 101st item and a long text are held to the slots.
    CListBoxControlGump list(100, 100, kScrollArt, 0, 0, 0, 0, 8);
    const std::string longText(300, 'w');
    for (std::int32_t i = 0; i < 150; ++i) list.AddItem(i, longText.c_str());
    // Items beyond the limit are ignored and long texts are cut, so the last slot, 99, holds a
    // text of exactly the largest size.
    EXPECT_EQ(list.m_itemCount, kListItemsMax);
    EXPECT_EQ(list.m_itemTexts[99].size(), kListTextMax);
    EXPECT_GE(list.m_y, 0);
    EXPECT_LE(list.m_y + list.m_height, CGumpManager::WindowHeight() - 20);
    // Drawing with no selection and with the last slot selected has no result to compare; both
    // calls just have to come through.
    list.Redraw(-1);
    list.Redraw(99);
}

TEST_F(ListBoxTest, AListWidensAboutItsCentreAndStaysOnScreen) {
    CListBoxControlGump list(100, 450, kScrollArt, 0, 0, 0, 0, 0);
    list.AddItem(1, "a rather long item text here");
    std::int32_t w = 0, h = 0, d = 0;
    ASSERT_TRUE(FontManager::CalcInfo(0, "a rather long item text here", w, h, d));
    EXPECT_EQ(list.m_width, w + 12);
    // The list starts 60 wide and grows by half of the difference on either side: a text of 148
    // would make it 160 wide and move its left edge from 100 to 50.
    EXPECT_EQ(list.m_x, 100 - (w + 12 - 60) / 2);
    // It starts so low that the new row would pass the bottom of the window, so it is moved up
    // until its lower edge lies exactly there.
    EXPECT_EQ(list.m_y + list.m_height, CGumpManager::WindowHeight());
}

TEST_F(ListBoxTest, ReleasingOverAnItemPicksItAndOutsideLeavesTheEntry) {
    auto* list = Open(CreateGump<CListBoxControlGump>(nullptr, 300, 50, kScrollArt, 0, 0, 0, 0, 0), 5);
    // Below the top piece of 10 pixels the rows are 14 high, so this point is 5 pixels into the
    // row with index 3.
    const auto [x, y] = At(*list, 20, 10 + 14 * 3 + 5);
    MoveTo(x, y);
    Tick();
    EXPECT_EQ(list->m_selected, 3);
    Down(x, y);
    Up(x, y);
    // The list has closed itself on the release, so its pointer is no longer valid. The next list
    // gets a new one and appears at the same place, which lets the point be used again.
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_entry->m_value, 3);
    EXPECT_EQ(m_entry->m_text, "item 3");
    EXPECT_EQ(m_window->changes, 1);

    list = Open(CreateGump<CListBoxControlGump>(nullptr, 300, 50, kScrollArt, 0, 0, 0, 0, 0), 5);
    MoveTo(x, y);
    MoveTo(5, 5);
    Tick();
    // Leaving the rows clears the selection, so the release that follows closes the list without
    // touching the value or telling the window.
    EXPECT_EQ(list->m_selected, -1);
    Down(5, 5);
    Up(5, 5);
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_entry->m_value, 3);
    EXPECT_EQ(m_window->changes, 1);
}

TEST_F(ListBoxTest, HoldingBelowAScrollingListAdvancesItUntilTheLastItemShows) {
    auto* list = Open(CreateGump<CListBoxControlGump>(nullptr, 300, 50, kScrollArt, 0, 0, 0, 0, 4), 10);
    EXPECT_EQ(list->m_height, 18 + 56);
    const auto [x, y] = At(*list, 20, list->m_height + 30);
    // Twenty frames are more than the six steps need. The list stops with item 6 on top, because
    // 10 items less 4 visible rows leaves the last item in the bottom row.
    for (int frame = 0; frame < 20; ++frame) MoveTo(x, y);
    EXPECT_EQ(list->m_topItem, 6);
    const auto [ax, ay] = At(*list, 20, -30);
    MoveTo(ax, ay);
    Tick();
    EXPECT_LT(list->m_topItem, 6);
}

TEST_F(ListBoxTest, APopupPicksOnTheNextPressAndIsQuietOnTheSameValue) {
    struct Case {
        // The entry is at 2 from SetUp(), so picking row 2 closes the popup without a notification
        // and leaves the value for the second case.
        std::int32_t row, value;
        int changes;
    } cases[] = {{2, 2, 0}, {4, 4, 1}};
    for (const Case& c : cases) {
        m_window->changes = 0;
        auto* popup = Open(CreateGump<CPopupListBoxGump>(nullptr, 300, 50, 3000, 100, 80, 0, 0, 0, 0), 5);
        // Unlike the scroll-shaped list, the popup has no top piece to skip, so its rows start at
        // y = 0.
        const auto [x, y] = At(*popup, 20, c.row * 14 + 5);
        MoveTo(x, y);
        Tick();
        EXPECT_EQ(popup->m_selected, c.row);
        Down(x, y);
        // The popup is already gone after the press, whereas the list box waits for the release.
        // The release that follows must find nothing left to act on.
        EXPECT_FALSE(Open());
        Up(x, y);
        EXPECT_EQ(m_entry->m_value, c.value);
        EXPECT_EQ(m_window->changes, c.changes);
    }
}

class EditListTest : public ListBoxTest {
protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        TextManager::startup();
        EntryTargeting().targeting = [this] { return m_targeting; };
        // Keeps the function the list passes in, so a test can play the part of the cursor and
        // pick an object of its choice. m_targeting then stands for a cursor that is up.
        EntryTargeting().start = [this](void (*pick)(CDrawItem*)) {
            m_pick = pick;
            m_targeting = true;
            ++m_starts;
        };
        EntryTargeting().end = [this] {
            m_targeting = false;
            ++m_ends;
        };
    }
    void TearDown() override {
        // The hooks capture this fixture, so they are put back to their defaults before anything
        // else is torn down.
        EntryTargeting() = EntryTargetHooks{};
        TextManager::shutdown();
        ListBoxTest::TearDown();
    }
    // A list in the window at (120, 50) holding `rows`; in the pick form the owner's "(new)"
    // row follows them.
    CEditListGump* List(std::vector<const char*> rows, bool newRowMode, std::int32_t maxRows = 20) {
        // The closing row counts towards maxRows: six given rows and the closing one fill a list
        // of 7. The mode is set before the first row is added.
        auto* list = CreateGump<CEditListGump>(m_window, 120, 50, 0, 0, kEditBack, maxRows);
        list->m_newRowMode = newRowMode;
        for (const char* row : rows) list->AddLine(row, 0);
        list->AddLine(newRowMode ? "(new)" : "", 0);
        return list;
    }
    // A snapshot in list order. Pointers taken before an edit can still be compared afterwards,
    // but one whose row has been deleted must not be followed.
    static std::vector<CInputControlGump*> Rows(const CEditListGump& list) {
        std::vector<CInputControlGump*> rows;
        for (EditListRow* row = list.m_head; row != nullptr; row = row->next) rows.push_back(row->entry);
        return rows;
    }
    // The default x lies to the right of short texts, so the click puts the caret at the end of
    // the row.
    void ClickRow(CInputControlGump& row, std::int32_t x = 130) {
        const auto [sx, sy] = At(row, x, 8);
        Click(sx, sy);
    }
    // Two clicks take four frames, which is 200 on the test clock and within the double-click
    // time.
    void DoubleClickRow(CInputControlGump& row) {
        ClickRow(row, 20);
        ClickRow(row, 20);
    }
    std::string LastJournalLine() const {
        return TextManager::Lines().empty() ? std::string() : TextManager::Lines().back().text;
    }

    bool m_targeting = false;
    int m_starts = 0, m_ends = 0;
    void (*m_pick)(CDrawItem*) = nullptr;
};

TEST_F(EditListTest, RowsSitOnTheLinesOfTheBackgroundAndAFullListStops) {
    // The temporary string lives until the end of this statement, and List() has handed its text
    // to AddLine by then.
    CEditListGump* list = List({"a", "b", "c", "d", "e", std::string(300, 'x').c_str()}, false, 7);
    std::vector<std::int32_t> ys;
    for (CInputControlGump* row : Rows(*list)) ys.push_back(row->m_y);
    EXPECT_EQ(ys, (std::vector<std::int32_t>{3, 20, 38, 55, 73, 88, 105}));
    // Rows 0 to 4 fit the 90-pixel list; the overlay lies behind the rows in use.
    std::vector<std::int32_t> visible;
    for (CInputControlGump* row : Rows(*list)) visible.push_back(row->m_visible);
    // The row at 73 still fits into the height of 90, the one at 88 does not.
    EXPECT_EQ(visible, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(Rows(*list)[5]->m_text.size(), static_cast<std::size_t>(kInputTextMax));
    EXPECT_EQ(list->m_frames[0]->pixels[0], kEditInUseColour);
    // The places on the background are 15 to 18 pixels apart, but scrolling and closing a gap move
    // rows by this one step. Moved rows can therefore stand a pixel off the lines.
    EXPECT_EQ(list->RowStep(), 17);
    // Full: no eighth row, whatever the owner asks.
    list->AddLine("more", 0);
    EXPECT_EQ(list->m_rowCount, 7);
    EXPECT_FALSE(list->m_upButton->m_visible);
    EXPECT_TRUE(list->m_downButton->m_visible);
    // An empty list shows only its background.
    auto* empty = CreateGump<CEditListGump>(m_window, 0, 0, 0, 0, kEditBack, 0);
    empty->AddLine("a", 0);
    // With room for no rows the line is refused, and the plain background shows instead of the
    // overlay for rows in use.
    EXPECT_EQ(empty->m_rowCount, 0);
    EXPECT_EQ(empty->m_frames[0]->pixels[0], kEditBackColour);
}

TEST_F(EditListTest, EmptyingARowHandsTheFocusToItsNeighbourWithTheCaretAtTheEnd) {
    CEditListGump* list = List({"abc", "de"}, false);
    const std::vector<CInputControlGump*> rows = Rows(*list);
    ClickRow(*rows[0]);
    ASSERT_EQ(CGumpManager::focusGump, rows[0]);
    EXPECT_EQ(rows[0]->m_caret, 3);
    m_window->changes = 0;
    Type(u"\b\b\b");  // the third empties the row, which goes while its key is being handled
    EXPECT_EQ(list->m_rowCount, 2);
    EXPECT_EQ(Rows(*list), (std::vector<CInputControlGump*>{rows[1], rows[2]}));
    EXPECT_EQ(CGumpManager::focusGump, rows[1]);
    EXPECT_EQ(rows[1]->m_caret, 2);
    EXPECT_EQ(rows[1]->m_y, 3);
    // The last row stood at 38 and moves up by 17 to 21, one pixel off the line at 20 where a
    // newly added second row would go.
    EXPECT_EQ(rows[2]->m_y, 38 - 17);  // rows move by the step
    EXPECT_EQ(m_window->changes, 3);
    // Typing into the last, empty row gives the list a new empty last row.
    ClickRow(*rows[2]);
    Type(u"f");
    ASSERT_EQ(list->m_rowCount, 3);
    EXPECT_EQ(list->m_tail->entry->m_text, "");
    EXPECT_EQ(list->m_tail->entry->m_y, 38);  // a new row takes its place on the lines
    // Tab goes down the rows, and the list scrolls when the next row lies below it.
    CEditListGump* tall = List({"1", "2", "3", "4", "5"}, false);
    tall->m_x = 0;
    std::vector<CInputControlGump*> tallRows = Rows(*tall);
    ClickRow(*tallRows[3]);
    Type(u"\t");
    EXPECT_EQ(CGumpManager::focusGump, tallRows[4]);
    EXPECT_EQ(tall->m_topRow, 0);
    Type(u"\t");
    EXPECT_EQ(CGumpManager::focusGump, tallRows[5]);
    // Five rows fit, so reaching the sixth scrolls the list by one: the first row is hidden and
    // the sixth moves from 88 to 71.
    EXPECT_EQ(tall->m_topRow, 1);
    EXPECT_FALSE(tallRows[0]->m_visible);
    EXPECT_EQ(tallRows[5]->m_y, 88 - 17);
    // Emptying the top row of a scrolled list brings the row above it back into view.
    ClickRow(*tallRows[1]);
    Type(u"\b");
    EXPECT_EQ(CGumpManager::focusGump, tallRows[0]);
    EXPECT_EQ(tall->m_topRow, 0);
    EXPECT_EQ(tallRows[0]->m_y, 3);
    EXPECT_TRUE(tallRows[0]->m_visible);
    // The return of the first row pushes this one down by 17 and the loss of the second pulls it
    // up by 17, so it stays at the 21 it had after scrolling.
    EXPECT_EQ(tallRows[2]->m_y, 38 - 17);
    EXPECT_EQ(tall->m_rowCount, 5);
}

TEST_F(EditListTest, ASelectedRowIsHighlightedDeletedWithDeleteAndRestoredOnLosingTheFocus) {
    CEditListGump* list = List({"a", "b", "c"}, true);
    const std::vector<CInputControlGump*> rows = Rows(*list);
    ClickRow(*rows[1]);
    EXPECT_EQ(list->m_selected, static_cast<EditListRow*>(rows[1]->m_row));
    EXPECT_EQ(rows[1]->m_hue, kEditRowSelectedHue);
    // The list keeps the hue the row had before it was selected and puts it back when the
    // selection moves or the focus is lost. In this form the list itself takes the focus, not the
    // row's entry, so Delete reaches the list.
    EXPECT_EQ(list->m_savedHue, kEditRowHue);
    ASSERT_EQ(CGumpManager::focusGump, list);
    m_window->changes = 0;
    Key(plat::vk::Delete);
    EXPECT_EQ(Rows(*list), (std::vector<CInputControlGump*>{rows[0], rows[2], rows[3]}));
    EXPECT_EQ(list->m_selected, nullptr);
    EXPECT_EQ(rows[2]->m_y, 38 - 17);
    EXPECT_EQ(rows[3]->m_y, 55 - 17);
    EXPECT_EQ(m_window->changes, 1);
    // The "(new)" row is never deleted; a new click moves the highlight.
    ClickRow(*rows[3]);
    Key(plat::vk::Delete);
    // Four rows less the one deleted before leaves three, and the attempt on the closing row
    // changes nothing.
    EXPECT_EQ(list->m_rowCount, 3);
    ClickRow(*rows[0]);
    EXPECT_EQ(rows[3]->m_hue, kEditRowHue);
    EXPECT_EQ(rows[0]->m_hue, kEditRowSelectedHue);
    CGumpManager::KillFocus();
    EXPECT_EQ(rows[0]->m_hue, kEditRowHue);
    EXPECT_EQ(list->m_selected, nullptr);
}

TEST_F(EditListTest, TheScrollButtonsShowOnlyWhileTheListCanScrollTheirWay) {
    CEditListGump* list = List({"1", "2", "3", "4", "5", "6"}, true);
    const std::vector<CInputControlGump*> rows = Rows(*list);
    const auto [dx, dy] = At(*list->m_downButton, 5, 5);
    Click(dx, dy);
    EXPECT_EQ(list->m_topRow, 1);
    EXPECT_EQ(list->m_firstVisible->entry, rows[1]);
    EXPECT_EQ(rows[1]->m_y, 3);
    EXPECT_FALSE(rows[0]->m_visible);
    EXPECT_TRUE(list->m_upButton->m_visible);
    // Held, it repeats to the last row and then hides.
    Down(dx, dy);
    for (int tick = 0; tick < 12; ++tick) Tick();
    Up(dx, dy);
    // There are seven rows, and scrolling goes on until the last one, index 6, stands at the top,
    // not merely until it comes into view.
    EXPECT_EQ(list->m_topRow, 6);
    EXPECT_FALSE(list->m_downButton->m_visible);
    const auto [ux, uy] = At(*list->m_upButton, 5, 5);
    Down(ux, uy);
    for (int tick = 0; tick < 12; ++tick) Tick();
    Up(ux, uy);
    EXPECT_EQ(list->m_topRow, 0);
    EXPECT_FALSE(list->m_upButton->m_visible);
    // Six steps down and six up cancel out exactly, so the row is back on its line.
    EXPECT_EQ(rows[2]->m_y, 38);
    EXPECT_TRUE(rows[2]->m_visible);
}

TEST_F(EditListTest, TheListIsADragHandleOfItsWindowAndADragEndsTheDoubleClickCount) {
    CEditListGump* list = List({"a"}, true);
    // The rows in use stand at 3 and 20, so y = 50 is bare background, where a press can take hold
    // of the window.
    const auto [x, y] = At(*list, 150, 50);
    Down(x, y);
    EXPECT_EQ(list->m_clickState, 1);
    MoveTo(x + 20, y + 15);
    Tick();  // the pointer is read a frame late
    EXPECT_TRUE(list->m_dragging);
    // Moving clears the click count, so the press that began a drag cannot become the first half
    // of a double click. The window has moved by the pointer's 20 and 15, from (100, 100) to (120,
    // 115).
    EXPECT_EQ(list->m_clickState, 0);
    EXPECT_EQ(m_window->m_x, 120);
    EXPECT_EQ(m_window->m_y, 115);
    Up(x + 20, y + 15);
    EXPECT_FALSE(list->m_dragging);
    Down(x + 20, y + 15);
    EXPECT_EQ(list->m_clickState, 1);
    Up(x + 20, y + 15);
    // The pending click runs out; then a press held past the double-click time is a drag.
    for (int tick = 0; tick < 12; ++tick) Tick();
    EXPECT_EQ(list->m_clickState, 0);
    EXPECT_FALSE(list->m_dragging);
    Down(x + 20, y + 15);
    // The pointer rests, so only the time held can start this drag. The loop ends as soon as it
    // does, after twelve frames at the latest, and the window stays where it is.
    for (int tick = 0; tick < 12 && !list->m_dragging; ++tick) Tick();
    EXPECT_TRUE(list->m_dragging);
    EXPECT_EQ(m_window->m_x, 120);
    Up(x + 20, y + 15);
    EXPECT_EQ(list->m_clickState, 0);
}

TEST_F(EditListTest, DoubleClickingTheNewRowPicksAMobileAndAsksTheServerForItsName) {
    ShardLink link;
    ASSERT_TRUE(link.Open());
    CEditListGump* list = List({"a"}, true);
    CInputControlGump* fresh = list->m_tail->entry;
    DoubleClickRow(*fresh);
    EXPECT_EQ(LastJournalLine(), "Select a player.");
    ASSERT_EQ(m_starts, 1);
    // The list remembers which entry the pick is meant for, because the object arrives later
    // through a plain function that carries no entry.
    EXPECT_EQ(PendingPickEntry(), fresh);
    // While the cursor is up, another double click starts none.
    DoubleClickRow(*Rows(*list)[0]);
    EXPECT_EQ(m_starts, 1);

    // Set to a value other than 0, so that the reset made by the pick can be seen.
    PendingTarget().cursorFlags = 3;
    auto mobile = std::make_unique<CMobile>(0x00012345, 0x190, 0);
    m_pick(mobile.get());
    EXPECT_EQ(fresh->m_text, "(mobile)");
    EXPECT_EQ(fresh->m_value, 0x12345);
    // The filled row stays and a fresh "(new)" row is added behind it, which takes the list from
    // two rows to three.
    EXPECT_EQ(list->m_rowCount, 3);
    EXPECT_EQ(list->m_tail->entry->m_text, "(new)");
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(PendingTarget().cursorFlags, 0);
    const testshard::Bytes sent = link.Next();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent.front(), 0x98);
    // The packet ends with the serial in four bytes, highest first, so 0x00012345 goes out as 00
    // 01 23 45.
    EXPECT_EQ(std::vector<std::uint8_t>(sent.end() - 4, sent.end()),
              (std::vector<std::uint8_t>{0x00, 0x01, 0x23, 0x45}));

    // Not a mobile, and a pick for an entry that is gone.
    CItem item(0x40000001, 0x0EED, 0, false);
    m_pick(&item);
    // An item ends the targeting just as a mobile does, but leaves a message in the journal.
    EXPECT_EQ(LastJournalLine(), "Not a mobile.");
    EXPECT_EQ(m_ends, 2);
    DeleteGump(list);
    EXPECT_EQ(PendingPickEntry(), nullptr);
    const std::size_t lines = TextManager::Lines().size();
    // Deleting the list has cleared the pending entry. A real mobile now gets the same message as
    // a wrong target, and no entry is written to.
    m_pick(mobile.get());
    EXPECT_EQ(TextManager::Lines().size(), lines + 1);
    EXPECT_EQ(LastJournalLine(), "Not a mobile.");

    // A full list fills its "(new)" row but grows no more.
    CEditListGump* full = List({"a"}, true, 2);
    // Marks the cursor as down whatever the last pick did, since a double click starts no pick
    // while one is up.
    m_targeting = false;
    DoubleClickRow(*full->m_tail->entry);
    m_pick(mobile.get());
    EXPECT_EQ(full->m_rowCount, 2);
    EXPECT_EQ(full->m_tail->entry->m_text, "(mobile)");
    link.Close();
}

// The gallery picture: the controls in their states, for a person to look at.
TEST_F(ListBoxTest, TheControlGalleryIsDrawn) {
    m_owner->Move(-90, -90, false);
    std::int32_t x = 10;
    // The states from left to right are normal, pressed, hovered, disabled and blinking. They are
    // set directly in the fields, without input.
    for (int state = 0; state < 5; ++state, x += 30) {
        auto* b = CreateGump<CButtonGump>(m_owner, x, 10, 0, ButtonKind::Push, state == 1 ? 1 : 0, nullptr,
                                          kNormal, kPressed);
        b->m_artHover = kHover;
        b->m_artBlink = kBlink;
        b->m_hovered = state == 2;
        b->m_disabled = state == 3;
        b->m_blinkOn = state == 4;
    }
    CreateGump<CThumbGump>(m_owner, 180, 10, true, 100, 0, kThumb)->SetPosition(1, 2);
    for (int state = 0; state < 3; ++state) {
        auto* t = CreateGump<CToggleControlGump>(m_owner, 10, 40 + 16 * state, 0, kOff, kOn, 0, 0, "Toggle",
                                                 state == 1, kOffRead, kOnRead);
        t->m_readOnly = state == 2;
        t->Redraw();
    }
    CInputControlGump* text = Entry(0, 40, 120);
    text->m_x = 320;
    text->m_y = 10;
    Focus(*text);
    Type(u"text");
    CInputControlGump* number = Entry(1, 999, 120);
    number->m_x = 320;
    number->m_y = 45;
    number->m_value = 42;
    CInputControlGump* masked = Entry(0, 40, 120);
    masked->m_x = 320;
    masked->m_y = 80;
    masked->m_masked = true;
    masked->m_text = "secret";
    CInputControlGump* wrapped = Entry(0, 80, 120);
    wrapped->m_x = 320;
    wrapped->m_y = 115;
    wrapped->m_multiLine = true;
    wrapped->m_text = "several words over lines";
    // The fields were changed after the entries had been created, so their pictures have to be
    // drawn again.
    for (CInputControlGump* e : {number, masked, wrapped}) e->Redraw();
    m_entry->m_x = 320;
    m_entry->m_y = 150;
    m_entry->m_text = "drop-down";
    m_entry->m_centred = true;
    m_entry->Redraw();
    auto* list = Open(CreateGump<CListBoxControlGump>(nullptr, 20, 250, kScrollArt, 0, 0, 0, 0, 4), 8);
    list->m_selected = 1;
    list->Redraw(-1);
    auto* popup = CreateGump<CPopupListBoxGump>(nullptr, 250, 250, 3000, 100, 80, 0, 0, 0, 0);
    popup->m_visible = 1;
    for (std::int32_t i = 0; i < 4; ++i) popup->AddItem(i, ("choice " + std::to_string(i)).c_str());
    popup->Redraw(-1);
    auto* bar = CreateOptScrollBar(m_window);
    bar->Layout(250, 5, 120);
    auto* edits = CreateGump<CEditListGump>(nullptr, 440, 290, 0, 0, kEditBack, 10);
    for (const char* row : {"Ann", "Bob", "(new)"}) edits->AddLine(row, 0);
    edits->HandleChildClick(edits->m_head->next->entry);
    Tick();
    const plat::Surface16 frame = m_session.display().lastFrame();
    // What is checked is that the file could be written; the picture itself is compared with
    // nothing.
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("control_gallery"), frame).ok());
}

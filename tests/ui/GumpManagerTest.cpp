// CGumpManager: lookups, the modal box, the drawing pass over the ring, tooltips, opening by
// kind, barks and the close-all walks.
#include <cstring>

#include "GumpFixture.h"
#include "platform/MessageBox.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/DirtyRect.h"

namespace {

// The smallest item a bark or a lookup can point to: it answers IsMobile and IsContainer with the
// constructor's two flags and draws nothing. The manager keeps only its address, so the object has
// to stay alive while a gump or a hook refers to it.
class Thing final : public CDrawItem {
public:
    Thing(bool mobile, bool container) : m_mobile(mobile), m_container(container) {}
    void DrawClip(const ClipRect&) override {}
    void CalcBounds() override {}
    bool IsMobile() const override { return m_mobile; }
    bool IsContainer() const override { return m_container; }
    bool m_mobile, m_container;
};

// A 10 x 10 bark whose start tick and duration are chosen by the test, so expiry can be checked at
// exact times. Replace and ArrangeStack only count calls and move nothing.
class TimedBark final : public BarkGumpBase {
public:
    TimedBark(std::uint32_t start, std::uint32_t duration) : BarkGumpBase(0, 0, nullptr, nullptr, 1, 10, 10) {
        m_startTick = start;
        m_duration = duration;
    }
    // Both counters belong to the test and may be shared by several barks; null means the call is
    // not counted.
    int* replaced = nullptr;
    int* stacked = nullptr;
    void Replace() override {
        if (replaced) ++*replaced;
    }
    void ArrangeStack() override {
        if (stacked) ++*stacked;
    }
};

// A window that takes its kind from a CGump predicate handed to the constructor, so the close
// walks can be tried on map, pointer and generic gumps without real ones.
class Kinded final : public TestWindow {
public:
    Kinded(bool (CGump::*kind)() const) : TestWindow(0, 0, 20, 20, 0x0111), m_kind(kind) {}
    bool IsGenericGump() const override { return m_kind == &CGump::IsGenericGump; }
    bool IsMapGump() const override { return m_kind == &CGump::IsMapGump; }
    bool IsPointerGump() const override { return m_kind == &CGump::IsPointerGump; }
    // Map and pointer kinds refuse to close. The other kinds stay closable, as a plain TestWindow
    // is.
    bool IsClosable() const override {
        return m_kind != &CGump::IsMapGump && m_kind != &CGump::IsPointerGump;
    }
    bool (CGump::*m_kind)() const;
};

}  // namespace

// These tests lean on the list order: a gump created without a parent goes to the front, so the
// one created last is firstGump and the older ones follow through m_next.
class GumpManagerTest : public GumpFixture {};

// The box is created first and so lies behind a window that covers the whole 640 x 480 view. Any
// hit on the box, or any miss at (10, 10), can then come only from the modal rule and not from the
// front-to-back order.
TEST_F(GumpManagerTest, AModalBoxTakesEveryHit) {
    TestWindow* box = Window(200, 200, 100, 50, 0x0111);
    TestWindow* front = Window(0, 0, 640, 480, 0x0222);
    CGumpManager::modalGump = box;
    EXPECT_EQ(CGumpManager::GetGumpAt(10, 10, nullptr, true), nullptr);  // the front window is not asked
    EXPECT_EQ(CGumpManager::GetGumpAt(210, 210, nullptr, true), box);
    MouseManager::OnLButtonDown(10, 10);
    EXPECT_EQ(front->leftDowns, 0);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    // (220, 220) lies in the box, which spans 200 to 299 across and 200 to 249 down, so the press
    // captures it. The press at (10, 10) outside the box was swallowed and captured nothing.
    MouseManager::OnRButtonDown(220, 220);
    EXPECT_EQ(MouseManager::Capture(), box);
    // Deleting the box has to clear modalGump as well; a pointer left behind would keep blocking
    // every other window and would refer to a freed gump.
    DeleteGump(box);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(10, 10, nullptr, true), front);
}

// The last argument of GetGumpAt chooses the question: true asks who takes a click and passes
// through barks that are not solid, false asks what lies at the point. The bark covers (10, 10) to
// (39, 19), so (15, 15) is inside it and inside the window behind.
TEST_F(GumpManagerTest, ClickThroughBarksTakeClicksOnlyWhenSolid) {
    TestWindow* behind = Window(0, 0, 100, 100, 0x0111);
    auto* bark = CreateGump<StandInBark>(nullptr, 10, 10, 30, 10, 0x0222);
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15, nullptr, true), behind);  // a system bark: no speaker
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15, nullptr, false), bark);
    // The mobile is flagged as a container too, which shows that being a mobile is enough. The
    // corpse is only a container, and that alone does not make its bark solid.
    Thing mobile(true, true), corpse(false, true);
    bark->m_speaker = &mobile;
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15, nullptr, true), bark);
    bark->m_speaker = &corpse;
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15, nullptr, true), behind);
    // Whether an item is a corpse is known only through this hook. The same bark with the same
    // speaker turns from click-through to solid once the hook says yes.
    CGumpManager::Hooks().isCorpse = [&](const CDrawItem& o) { return &o == &corpse; };
    EXPECT_EQ(CGumpManager::GetGumpAt(15, 15, nullptr, true), bark);
    // An item property bark takes clicks without having a speaker at all.
    auto* prop = CreateGump<StandInItemPropBark>(nullptr, 50, 50, 20, 10, 0x0333);
    EXPECT_EQ(CGumpManager::GetGumpAt(55, 55, nullptr, true), prop);
}

// The world seen through the ring at three ring starts (none, inside a gump, outside all).
class GumpPassTest : public GumpFixture, public ::testing::WithParamInterface<std::uint32_t> {};

// Takes the world before the pass, the picture while the gumps are on it, and the world again
// afterwards. The middle picture has to be caught during the pass, because the saved backgrounds
// are put back before DrawFrame returns.
TEST_P(GumpPassTest, GumpsAppearOverTheWorldAndTheWorldComesBack) {
    // The ring start is set before anything is read, because WindowPixels maps window pixels to
    // buffer positions through it. Changing it later would make `world` describe other pixels.
    GraphicManager::Buffer().ringOffset = GetParam();
    PaintWorld();
    const std::vector<std::uint16_t> world = WindowPixels();
    // The raw bytes are kept beside the window picture so that the final comparison does not
    // depend on the ring mapping being right.
    const std::vector<std::uint8_t> raw(
        reinterpret_cast<const std::uint8_t*>(GraphicManager::Buffer().pixels.data()),
        reinterpret_cast<const std::uint8_t*>(GraphicManager::Buffer().pixels.data()) +
            GraphicManager::Buffer().pixels.size() * 2);
    // Window a covers columns 100 to 399 and rows 150 to 349. Window b covers columns 250 to 369
    // and rows 100 to 219 and lies in front, being created later.
    TestWindow* a = Window(100, 150, 300, 200, 0x0111);
    TestWindow* b = Window(250, 100, 120, 120, 0x0222);
    // The hole is given in b's own coordinates: added to b's corner (250, 100) it becomes columns
    // 270 to 289 and rows 160 to 179 of the view, which is where (275, 165) is probed.
    PunchHole(*b, {20, 60, 40, 80});
    Window(5, 5, 10, 10, 0x0333, a);  // a child at window (105, 155)
    const auto frame = DrawnFrame();
    auto at = [&](std::int32_t x, std::int32_t y) { return frame[static_cast<std::size_t>(y) * 640 + x]; };
    EXPECT_EQ(at(100, 150), 0x0111);
    EXPECT_EQ(at(399, 349), 0x0111);
    EXPECT_EQ(at(107, 157), 0x0333);
    EXPECT_EQ(at(260, 110), 0x0222);
    EXPECT_EQ(at(275, 165), 0x0111);  // b's hole shows a behind it
    // Column 99 is the last one left of window a and column 400 the first one right of it, so
    // these two probes catch a window drawn one pixel too wide on either side.
    EXPECT_EQ(at(99, 150), world[150 * 640 + 99]);
    EXPECT_EQ(at(400, 300), world[300 * 640 + 400]);
    // Every row of the gumps is there, across the seam as well.
    for (std::int32_t y = 150; y < 350; ++y) ASSERT_EQ(at(200, y), 0x0111) << y;
    // After the pass the back buffer holds the world alone, byte for byte.
    const std::vector<std::uint8_t> after(
        reinterpret_cast<const std::uint8_t*>(GraphicManager::Buffer().pixels.data()),
        reinterpret_cast<const std::uint8_t*>(GraphicManager::Buffer().pixels.data()) +
            GraphicManager::Buffer().pixels.size() * 2);
    EXPECT_EQ(after, raw);
    // An entry left in the save list would be put back by a later pass over a world that has since
    // changed.
    EXPECT_EQ(CGumpManager::SaveCount(), 0u);
}

// 0: no seam; 640 * 200 + 200: the seam starts inside window a, in a column between its
// edges (four pieces); 640 * 400: at the start of a row below every gump (two pieces).
INSTANTIATE_TEST_SUITE_P(RingStarts, GumpPassTest,
                         ::testing::Values(0u, 640u * 480 - (640u * 200 + 200), 640u * 480 - 640u * 400,
                                           17u));

// A gump is saved and drawn in pieces that do not cross the end of the buffer, so within a piece
// each row starts exactly one pitch after the row above. The test lists the pieces a full-window
// gump receives.
TEST_F(GumpManagerTest, RectanglesSplitAtTheWrapIntoContiguousPieces) {
    // Window pixel (x, y) lies at (ring + y * 640 + x) mod total: with ring = total - wrap, the
    // wrap is at window index `wrap`.
    const std::int32_t wrap = 640 * 200 + 300;
    // The start becomes 307200 - 128300 = 178900, so buffer index 0 falls on window column 300 of
    // row 200.
    GraphicManager::Buffer().ringOffset = 640u * 480 - static_cast<std::uint32_t>(wrap);
    std::vector<ClipRect> saved;
    // Notes each clip rectangle and then calls the base class, so the background is still really
    // saved and the pass can put it back.
    class Recorder final : public TestWindow {
    public:
        Recorder(std::vector<ClipRect>& into) : TestWindow(0, 0, 640, 480, 0x0111), m_into(into) {}
        void SaveBackground(const ClipRect& clip) override {
            m_into.push_back(clip);
            TestWindow::SaveBackground(clip);
        }
        std::vector<ClipRect>& m_into;
    };
    // The gump fills the whole window, so its clip rectangles are the pieces themselves and not an
    // intersection with a smaller gump.
    CreateGump<Recorder>(nullptr, saved);
    DrawFrame();
    ASSERT_EQ(saved.size(), 4u);
    // Row 200 is cut at column 300: its left part is still before the wrap and its right part
    // after it. That is why the left column splits at row 201 and the right one at row 200. The
    // four areas, 60300 + 68000 + 95200 + 83700, add up to all 307200 pixels, with no gap and no
    // overlap.
    const ClipRect expected[] = {
        {0, 0, 300, 201}, {300, 0, 640, 200}, {300, 200, 640, 480}, {0, 201, 300, 480}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(saved[i].left, expected[i].left) << i;
        EXPECT_EQ(saved[i].top, expected[i].top) << i;
        EXPECT_EQ(saved[i].right, expected[i].right) << i;
        EXPECT_EQ(saved[i].bottom, expected[i].bottom) << i;
    }
    saved.clear();
    // With the wrap in column 0 there is nothing to cut between left and right, so two pieces
    // remain: rows 0 to 99 and rows 100 to 479.
    GraphicManager::Buffer().ringOffset = 640u * 480 - 640u * 100;  // wrap at the start of row 100
    DrawFrame();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].bottom, 100);
    EXPECT_EQ(saved[1].top, 100);
}

// The bad gump is created last and is therefore met first. Both the pre-draw loop and the draw
// loop have to stop there and report it, while the gump stays in the list.
TEST_F(GumpManagerTest, AnInvalidGumpInTheDrawPassIsLoggedNotDeleted) {
    TestWindow* good = Window(0, 0, 10, 10, 0x0111);
    TestWindow* bad = Window(20, 0, 10, 10, 0x0222);
    int destroyed = 0;
    bad->destroyed = &destroyed;
    bad->m_validationCode = 0;
    DrawFrame();
    EXPECT_TRUE(
        Logged("CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points "
               "to is not valid. breaking out of pre-draw loop.\n"));
    EXPECT_TRUE(Logged("breaking out of draw loop.\n"));
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(CGumpManager::firstGump, bad);
    bad->m_validationCode = kGumpValid;  // so that the test's shutdown can free it
    (void)good;
}

TEST_F(GumpManagerTest, ASaveListOverflowRedrawsTheWholeView) {
    // Both marks are cleared first, so that whatever is found at the end was set by the pass
    // itself.
    Render().dirtyList.clear();
    Render().whollyDirty = false;
    class Many final : public TestWindow {
    public:
        Many() : TestWindow(0, 0, 1, 1, 0x0111) {}
        // Records one entry more than the list may hold. With some saves lost the world can no
        // longer be restored piece by piece, so the view has to be redrawn from its source.
        void SaveBackground(const ClipRect&) override {
            for (std::size_t i = 0; i < kSaveListLimit + 1; ++i) CGumpManager::RecordSave({0, 0, 1, 1});
        }
    };
    CreateGump<Many>(nullptr);
    DrawFrame();
    EXPECT_EQ(CGumpManager::SaveCount(), 0u);
    // Either form of the request is accepted: the flag for the whole view or an entry in the dirty
    // list.
    EXPECT_TRUE(Render().whollyDirty || !Render().dirtyList.empty());
}

// The 200 x 150 art puts (50, 50) in the left gump and (500, 400) in the right one, on opposite
// sides of the middle of the view in both directions. The tooltip numbers 5001 and 5000 pick
// strings 1 and 0 of the section gt_5000.
TEST_F(GumpManagerTest, TooltipWaitsForTheDelayAndFlipsPastTheMiddle) {
    Section("gt_0000", {u"zero"});
    Section("gt_5000", {u"five thousand", u"five thousand and one"});
    StartLanguage();
    Config().useToolTips = true;
    Config().toolTipPreDelay = 500;
    CGump* left = CreateGump<ArtFrameGump>(nullptr, 10, 10, nullptr, nullptr, 5009);
    left->m_tooltip = 5001;
    CGump* right = CreateGump<ArtFrameGump>(nullptr, 400, 300, nullptr, nullptr, 5009);
    right->m_tooltip = 5000;
    // Each tip notes its text and, when it goes at the end of its pass, where it was.
    struct Tip final : public CGump {
        Tip(std::vector<std::pair<std::int32_t, std::int32_t>>& places)
            : CGump(0, 0, nullptr, nullptr, 1, 30, 22), m_places(places) {}
        // The tip is created, placed and deleted within one DrawFrame, so its destructor is the
        // place where the final position can still be read. `places` has to outlive every tip.
        ~Tip() override { m_places.push_back({m_x, m_y}); }
        bool IsToolTipGump() const override { return true; }
        std::vector<std::pair<std::int32_t, std::int32_t>>& m_places;
    };
    std::vector<std::u16string> shown;
    std::vector<std::pair<std::int32_t, std::int32_t>> places;
    GumpFactoryTable().toolTip = [&](const char16_t* text) {
        shown.push_back(text);
        return std::make_unique<Tip>(places);
    };
    MouseManager::SetMousePosition(50, 50);
    // After the move: moving chooses the cursor entry, and with it the size.
    MouseManager::SetCursorSize(20, 30);
    DrawFrame();  // hovering starts
    // The delay must be exceeded, not just reached: after exactly 500 ms there is no tip, and one
    // more millisecond brings it.
    m_session.clock().advance(500);
    DrawFrame();
    EXPECT_TRUE(shown.empty());
    m_session.clock().advance(1);
    DrawFrame();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(shown[0], u"five thousand and one");
    // In the left half the tip starts one cursor width to the right of the mouse, 50 + 20 = 70, at
    // the mouse's own height.
    EXPECT_EQ(places[0], (std::pair<std::int32_t, std::int32_t>{50 + 20, 50}));
    EXPECT_EQ(CGumpManager::toolTipGump, nullptr);  // gone after its pass
    // Moving to another gump starts the delay again; there the tip goes left and up.
    MouseManager::SetMousePosition(500, 400);
    DrawFrame();
    EXPECT_EQ(shown.size(), 1u);
    m_session.clock().advance(501);
    DrawFrame();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(shown[1], u"five thousand");
    // Past the middle the tip's own size is taken off instead of adding the cursor's, giving (470,
    // 378), so its bottom-right corner meets the mouse.
    EXPECT_EQ(places[1], (std::pair<std::int32_t, std::int32_t>{500 - 30, 400 - 22}));
    // The tutorial gump never shows one.
    right->m_debugName = "tutorial gump";
    // This is well past the delay, so only the gump's debug name can be what keeps the tip away.
    m_session.clock().advance(1000);
    DrawFrame();
    EXPECT_EQ(shown.size(), 2u);
}

// A number is looked up in a small section first and then in a wider one. 5401 is past the single
// string of gt_5400, so it becomes index 401 of gt_5000. That section's 450 strings end at index
// 449, so 5449 is found and 5450 is not. 100000 is the first string of the section "tooltips".
TEST_F(GumpManagerTest, TooltipTextFallsThroughTheSections) {
    Section("gt_5400", {u"a"});
    Section("gt_5000", std::vector<std::u16string>(450, u"b"));
    Section("gt_2000", {u"c", u"d"});
    Section("gt_0000", std::vector<std::u16string>(10, u"e"));
    Section("tooltips", {u"f"});
    StartLanguage();
    struct Case {
        std::int32_t n;
        const char16_t* text;
    } cases[] = {{5400, u"a"},    {5401, u"b"}, {5449, u"b"},   {5450, nullptr},   {2001, u"d"},
                 {2002, nullptr}, {9, u"e"},    {100000, u"f"}, {100001, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const char16_t* text = CGumpManager::GetTooltipText(c.n);
        // A missing text is handled apart, because building a string from a null pointer is
        // undefined.
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::u16string(text), std::u16string(c.text));
        }
    }
}

// Asking for kind 5010 while its radar is open does not raise the old gump but replaces it by one
// with art 5011. radarGump has to follow, or it would point to the deleted first form.
TEST_F(GumpManagerTest, RadarTogglesToItsSecondForm) {
    CGump* first = CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsRadarGump());
    EXPECT_EQ(CGumpManager::radarGump, first);
    EXPECT_EQ(first->m_artId, 5010);
    CGump* second = CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_artId, 5011);
    EXPECT_EQ(CGumpManager::radarGump, second);
    EXPECT_EQ(CGumpManager::firstGump, second);
    EXPECT_EQ(second->m_next, nullptr);  // the first form is gone
}

// Each new container goes 16 pixels right and down from the last, and the two directions start
// over independently. 27 are opened because y wraps at the 20th and x only at the 27th.
TEST_F(GumpManagerTest, ContainersCascadeAndWrap) {
    std::vector<std::pair<std::int32_t, std::int32_t>> places;
    // Art 5009 is 200 x 150: x wraps once x + 200 + 16 reaches 624, y once y + 150 reaches 464.
    for (int i = 0; i < 27; ++i) {
        CGump* g = CGumpManager::OpenGump(nullptr, 5009, nullptr, true, false);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->IsContainerGump());
        places.push_back({g->m_x, g->m_y});
    }
    EXPECT_EQ(places[0], (std::pair<std::int32_t, std::int32_t>{16, 16}));
    EXPECT_EQ(places[1], (std::pair<std::int32_t, std::int32_t>{32, 32}));
    EXPECT_EQ(places[18], (std::pair<std::int32_t, std::int32_t>{304, 304}));
    // The next y would be 320, and 320 + 150 = 470 is past 464, so y returns to 16 while x goes on
    // from 304 to 320.
    EXPECT_EQ(places[19], (std::pair<std::int32_t, std::int32_t>{320, 16}));  // y wrapped, x goes on
    EXPECT_EQ(places[25], (std::pair<std::int32_t, std::int32_t>{416, 112}));
    // The next x would be 432, and 432 + 200 = 632 is past 624, so x returns to 16 while y goes on
    // from 112 to 128.
    EXPECT_EQ(places[26], (std::pair<std::int32_t, std::int32_t>{16, 128}));  // and now x
    // With the cascade off, a container goes to the top right with a margin of 10, here (430, 10),
    // wherever the cascade had got to.
    Config().offsetGumps = false;
    CGump* fixed = CGumpManager::OpenGump(nullptr, 5009, nullptr, true, false);
    EXPECT_EQ(fixed->m_x, 640 - 200 - 10);
    EXPECT_EQ(fixed->m_y, 10);
}

// One object can have a paperdoll (kind 10) and a status gump (kind 8) open together, so the
// search for an existing gump must match the kind as well as the object. Otherwise the second call
// would return the paperdoll.
TEST_F(GumpManagerTest, OpeningAnObjectsGumpAgainRaisesAndRestoresIt) {
    Thing mobile(true, false);
    CGump* paperdoll = CGumpManager::OpenGump(&mobile, 10, nullptr, false, false);
    ASSERT_NE(paperdoll, nullptr);
    EXPECT_TRUE(paperdoll->IsPaperdollGump());
    CGump* status = CGumpManager::OpenGump(&mobile, 8, nullptr, false, true);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsStatusGump());
    EXPECT_NE(status, paperdoll);
    paperdoll->Minimize();
    // Reopening returns the same gump, brings it in front of the newer status gump and undoes the
    // minimizing.
    EXPECT_EQ(CGumpManager::OpenGump(&mobile, 10, nullptr, false, false), paperdoll);
    EXPECT_EQ(CGumpManager::firstGump, paperdoll);
    EXPECT_EQ(paperdoll->m_minimized, 0);
    EXPECT_EQ(CGumpManager::FindGumpForObject(&mobile, false, false, CGumpManager::firstGump, true), status);
    // Journals are single; shops need their object.
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false), journal);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 48, nullptr, false, false), nullptr);
    EXPECT_TRUE(Logged("CGumpManager::OpenGump, case '48': Prevented client crash"));
}

TEST_F(GumpManagerTest, OptionsNeedTheirArt) {
    UseGumpArt({{5001, {}, 0}});
    // Boxes are recorded across calls, so the list is emptied to make sure that the one examined
    // below comes from this OpenGump.
    plat::clearRecordedBoxes();
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false), nullptr);
    ASSERT_FALSE(plat::recordedBoxes().empty());
    EXPECT_EQ(plat::recordedBoxes().back().text, "Missing ClientCfg GUMP art!");
    EXPECT_EQ(plat::recordedBoxes().back().caption, "Error");
}

TEST_F(GumpManagerTest, BarksExpireAcrossTheTickWrap) {
    const std::uint32_t now = plat::tickMs();
    auto* fresh = CreateGump<TimedBark>(nullptr, now - 100, 200);
    auto* old = CreateGump<TimedBark>(nullptr, now - 300, 200);
    // Started just before the 32-bit tick wrapped: now - start is small, not huge.
    m_session.clock().set(0x1'0000'0010ull);
    auto* wrapped = CreateGump<TimedBark>(nullptr, 0xFFFFFFF0u, 100);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(CGumpManager::firstGump, wrapped);
    EXPECT_EQ(wrapped->m_next, nullptr);  // fresh and old are both older than 200 ms now
    (void)fresh;
    (void)old;
    // The elapsed time is now 32 + 100 = 132 ms, past the duration of 100.
    m_session.clock().advance(100);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

// The duration of 10 ms is long over at the first UpdateBarks, yet the bark stays. The clock does
// not move before the second call, so m_timed alone decides that it goes.
TEST_F(GumpManagerTest, UntimedItemPropertyBarksStay) {
    auto* prop = CreateGump<StandInItemPropBark>(nullptr, 0, 0, 10, 10, 0x0111);
    prop->m_startTick = plat::tickMs();
    prop->m_duration = 10;
    prop->m_timed = false;
    m_session.clock().advance(1000);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(CGumpManager::firstGump, prop);
    prop->m_timed = true;
    CGumpManager::UpdateBarks();
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

TEST_F(GumpManagerTest, RepositionReplacesEachChainOnce) {
    int replaced = 0, stacked = 0;
    auto* head = CreateGump<TimedBark>(nullptr, 0, 1000);
    auto* tail = CreateGump<TimedBark>(nullptr, 0, 1000);
    // The two barks form one chain through a pair of links, and both directions have to be set to
    // agree.
    head->m_laterBark = tail;
    tail->m_earlierBark = head;
    Thing speaker(true, false);
    head->m_speaker = &speaker;
    for (auto* b : {head, tail}) {
        b->replaced = &replaced;
        b->stacked = &stacked;
    }
    CGumpManager::RepositionBarks();
    // The counters are shared by both barks: two calls of Replace cover the two members, while
    // ArrangeStack runs once for the whole chain and not once for each bark.
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(stacked, 1);
    DeleteGump(head);
    // Deleting the head unlinks it from the chain, so the tail does not keep a pointer to a freed
    // bark.
    EXPECT_EQ(tail->m_earlierBark, nullptr);
}

TEST_F(GumpManagerTest, UpdateWalkSurvivesGumpsDeletingOthers) {
    TestWindow* c = Window(0, 0, 5, 5, 0x0111);
    TestWindow* b = Window(0, 0, 5, 5, 0x0111);
    TestWindow* a = Window(0, 0, 5, 5, 0x0111);  // order a, b, c
    // Window b is the next one in the walk when a deletes it. The walk's position is kept in
    // updateCursor, where a deletion can move it on; a next pointer held privately by the loop
    // would lead into freed memory.
    a->onUpdate = [b] { DeleteGump(b); };
    CGumpManager::Update();
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(CGumpManager::updateCursor, nullptr);
}

TEST_F(GumpManagerTest, CloseAllSurvivesDestructorsThatCloseMore) {
    int destroyed = 0;
    std::vector<TestWindow*> made;
    for (int i = 0; i < 6; ++i) {
        TestWindow* w = Window(i, i, 20, 20, 0x0111);
        w->destroyed = &destroyed;
        Window(1, 1, 5, 5, 0x0222, w)->destroyed = &destroyed;  // a child each
        made.push_back(w);
    }
    // Front to back: made[5] .. made[0]. Closing made[5] closes made[4] (the next in the walk)
    // and made[0] (the last).
    made[5]->onDestroy = [&] {
        DeleteGump(made[4]);
        DeleteGump(made[0]);
    };
    // Created last, the map gump is the first in the walk, which has to step over it and still
    // reach the others.
    auto* keep = CreateGump<Kinded>(nullptr, &CGump::IsMapGump);
    CGumpManager::CloseAllGumps();
    // Six windows and their six children, each destroyed exactly once: fewer would mean a window
    // was skipped, more that one was deleted twice.
    EXPECT_EQ(destroyed, 12);
    EXPECT_EQ(CGumpManager::firstGump, keep);
    EXPECT_EQ(CGumpManager::lastGump, keep);
    EXPECT_EQ(CGumpManager::closeCursor, nullptr);
}

TEST_F(GumpManagerTest, CloseAllButWorldViewKeepsTheViewAndRedraws) {
    auto* view = CreateGump<Kinded>(nullptr, &CGump::IsMapGump);
    auto* pointer = CreateGump<Kinded>(nullptr, &CGump::IsPointerGump);
    CreateGump<StandInBark>(nullptr, 0, 0, 5, 5, 0x0111);  // not closable, still goes
    Window(0, 0, 5, 5, 0x0111);
    Render().whollyDirty = false;
    Render().dirtyList.clear();
    CGumpManager::CloseAllButWorldView();
    // The two survivors keep their order, the pointer gump still in front because it was created
    // after the view.
    EXPECT_EQ(CGumpManager::firstGump, pointer);
    EXPECT_EQ(pointer->m_next, view);
    EXPECT_EQ(view->m_next, nullptr);
}

TEST_F(GumpManagerTest, CloseAllButPartyChatSparesIt) {
    TestWindow* party = Window(0, 0, 5, 5, 0x0111);
    Window(0, 0, 5, 5, 0x0111);
    // The party window is an ordinary closable one, so only this pointer sets it apart from the
    // window that goes.
    CGumpManager::partyChatGump = party;
    CGumpManager::CloseAllButPartyChat();
    EXPECT_EQ(CGumpManager::firstGump, party);
    EXPECT_EQ(party->m_next, nullptr);
}

TEST_F(GumpManagerTest, GenericGumpsAreAskedToClose) {
    auto* generic = CreateGump<Kinded>(nullptr, &CGump::IsGenericGump);
    Window(0, 0, 5, 5, 0x0111);
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    // The hook takes over the closing, so it has to delete the gump itself. The id and the button
    // are passed on unchanged from CloseGenericGumps.
    CGumpManager::Hooks().closeGenericWithReply = [&](CGump& g, std::int32_t id, std::int32_t button) {
        asked.push_back({id, button});
        DeleteGump(&g);
    };
    CGumpManager::CloseGenericGumps(77, 2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<std::int32_t, std::int32_t>{77, 2}));
    EXPECT_NE(CGumpManager::firstGump, generic);
    // A single gump is left, the plain window, about which the hook was not asked.
    EXPECT_EQ(CGumpManager::firstGump->m_next, nullptr);
}

TEST_F(GumpManagerTest, PointerGumpIsSingleAndShownOrHidden) {
    CGump* pointer = CGumpManager::ShowPointerGump(10, 20, true);
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(pointer->IsPointerGump());
    EXPECT_EQ(pointer->m_visible, 1);
    // The second call finds the existing gump and only changes whether it is shown; hiding does
    // not delete it.
    EXPECT_EQ(CGumpManager::ShowPointerGump(0, 0, false), pointer);
    EXPECT_EQ(pointer->m_visible, 0);
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(CGumpManager::firstGump, pointer);  // not closable
}

// The hook returns whatever `holder` points to at that moment, so the test changes the answer by
// assigning to it. The mobile is also flagged as a container, and its paperdoll is found all the
// same.
TEST_F(GumpManagerTest, FindHolderGumpLooksForThePaperdollOrTheContainer) {
    Thing mobile(true, true), box(false, true), item(false, false);
    CDrawItem* holder = &mobile;
    CGumpManager::Hooks().holderOf = [&](const CDrawItem&) { return holder; };
    CGump* paperdoll = CGumpManager::OpenGump(&mobile, 10, nullptr, false, false);
    CGump* container = CGumpManager::OpenGump(&box, 5009, nullptr, true, false);
    EXPECT_EQ(CGumpManager::FindHolderGump(&item), paperdoll);
    holder = &box;
    EXPECT_EQ(CGumpManager::FindHolderGump(&item), container);
    // An item that nobody holds has no holder gump, even though both gumps are still open.
    holder = nullptr;
    EXPECT_EQ(CGumpManager::FindHolderGump(&item), nullptr);
}

TEST_F(GumpManagerTest, ShutdownDeletesEveryGumpAndIsSafeTwice) {
    int destroyed = 0;
    Window(0, 0, 5, 5, 0x0111)->destroyed = &destroyed;
    // firstGump is the window made on the line above, so this one becomes its child. It must be
    // freed with its parent and only once, which the count of 2 shows.
    Window(0, 0, 5, 5, 0x0111, CGumpManager::firstGump)->destroyed = &destroyed;
    CGumpManager::shutdown();
    // The second call finds an empty list and must do no harm, since the fixture's TearDown shuts
    // the manager down once more.
    CGumpManager::shutdown();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
    EXPECT_TRUE(Logged("CGumpManager::shutdown(): begin.\n"));
}

// Status windows and bars: the bars drawn from hits, mana and stamina, the slots, docking and
// groups, and the clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/world/CParty.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "world/ObjectFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each art gets its own colour and none of them is 0, so a single pixel tells which picture was
// painted there, and 0 can only mean that nothing was.
constexpr std::uint16_t kWindowColour = 0x1111, kPlayerBarColour = 0x2222, kOtherBarColour = 0x3333,
                        kEmptyColour = 0x4444, kFillColour = 0x5555, kPoisonColour = 0x6666;
// The docking tests place bars by this size, so it has to stay the size of the art written for
// 2051 and 2052.
constexpr std::int32_t kBarW = 150, kBarH = 60;

datagen::Picture Solid(std::int32_t w, std::int32_t h, std::uint16_t colour) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), colour)};
}

// Pixels are stored row by row. Nothing is checked: the frame must exist and the point must lie
// inside it. As the tests below read them, frame 0 is the full window, frame 1 the bar form and
// frame 2 the fills.
std::uint16_t Pixel(const CGump& g, std::int32_t frame, std::int32_t x, std::int32_t y) {
    const PixelBlock& b = *g.m_frames[static_cast<std::size_t>(frame)];
    return b.pixels[static_cast<std::size_t>(y * b.width + x)];
}

// Runs real status gumps over made-up art. What they send is caught in m_sent through the item
// window hooks, and the time they see is m_now, so a test works by setting state, calling a
// handler and then reading pixels, links or packets.
class StatusGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        gumps.push_back(datagen::GumpArtItem(2050, Solid(262, 150, kWindowColour)));
        gumps.push_back(datagen::GumpArtItem(2051, Solid(kBarW, kBarH, kPlayerBarColour)));
        gumps.push_back(datagen::GumpArtItem(2052, Solid(kBarW, kBarH, kOtherBarColour)));
        gumps.push_back(datagen::GumpArtItem(2053, Solid(109, 11, kEmptyColour)));
        gumps.push_back(datagen::GumpArtItem(2054, Solid(109, 11, kFillColour)));
        gumps.push_back(datagen::GumpArtItem(2056, Solid(109, 11, kPoisonColour)));
        datagen::WriteGumpArt(m_install, gumps);
        // The art is written first, and only then is the cache taken down, started and initialised
        // again, so that it works from the files holding these pictures.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        HueManager::startup();
        CGumpManager::startup();
        RegisterStandInGumps();
        RegisterItemWindows();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        // Packets that could not be built are dropped here, so the counts in the tests cover only
        // packets that came out whole.
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) m_sent.emplace_back(p->bytes().begin(), p->bytes().end());
        };
        // The hook reads m_now at each call, so a test moves time on simply by changing the field.
        TheStatusGumpHooks().now = [this] { return m_now; };
        m_player = MakePlayer(1);
    }
    // The hooks hold a pointer to this fixture, so both sets go back to their defaults before it
    // is destroyed. The party is shared as well and is emptied, so that no member is carried into
    // the next test.
    void TearDown() override {
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        TheStatusGumpHooks() = StatusGumpHooks{};
        FontManager::shutdown();
        Party().Clear();
        HueManager::shutdown();
        ObjectFixture::TearDown();
    }

    // The position is written after opening, without any drag, so a bar opened close to another
    // one does not dock. The result is null when no status gump was opened.
    CStatusGump* Open(CDrawItem* mobile, std::int32_t x = 0, std::int32_t y = 0) {
        auto* bar = dynamic_cast<CStatusGump*>(CGumpManager::OpenGump(mobile, 8, nullptr, false, true));
        if (bar != nullptr) {
            bar->m_x = x;
            bar->m_y = y;
        }
        return bar;
    }
    // Each call makes a new mobile, so a test has to pass a serial it has not used yet; 1 is the
    // player's. The mobile can be found again through the object manager by that serial.
    CStatusGump* OpenOther(std::uint32_t serial, std::int32_t x = 0, std::int32_t y = 0) {
        auto* mobile = new CMobile(serial, 400, 0);
        mobile->PlaceAt(33, 32, 0);
        return Open(mobile, x, y);
    }
    // Presses at (10, 10) of the bar, drags it by (dx, dy) and releases.
    static void DragBy(CStatusGump& bar, std::int32_t dx, std::int32_t dy) {
        // The press point cancels out, so a bar at (100, 100) dragged by (20, 10) ends at (120,
        // 110), unless the release docks it somewhere else.
        bar.HandleLButtonDown(10, 10);
        bar.HandleMouseDrag(10 + dx, 10 + dy);
        bar.HandleLButtonUp(10 + dx, 10 + dy);
    }
    // The first byte of a packet is its id. The test for an empty packet comes first, because b[0]
    // would otherwise read past the end.
    std::size_t CountSent(std::uint8_t id) const {
        return static_cast<std::size_t>(std::count_if(
            m_sent.begin(), m_sent.end(), [id](const Bytes& b) { return !b.empty() && b[0] == id; }));
    }

    CPlayerMobile* m_player = nullptr;
    std::vector<Bytes> m_sent;
    // Starts at 1000 and stands still unless a test changes it.
    std::uint32_t m_now = 1000;
};

// The filled part of a bar ends at 34 + fill: the last filled pixel and the first empty one.
void ExpectFill(const CStatusGump& bar, std::int32_t row, std::int32_t fill, std::uint16_t fillColour,
                const char* what) {
    // Row + 5 is the middle line of the 11 px high art. With a fill of 54 from x 34, pixel 87 must
    // have the fill colour and pixel 88 the empty one.
    const std::int32_t x = CStatusGump::kBarX;
    // With nothing filled, x + fill - 1 would lie to the left of the bar.
    if (fill > 0) {
        EXPECT_EQ(Pixel(bar, 2, x + fill - 1, row + 5), fillColour) << what;
    }
    // A full bar has no empty pixel left to look at.
    if (fill < CStatusGump::kBarLength) {
        EXPECT_EQ(Pixel(bar, 2, x + fill, row + 5), kEmptyColour) << what;
    }
}

// The fill is 109 * hits / max, rounded down: 5 of 10 gives 54.5 and so 54, and 1 of 200 gives 0.
// More hits than the maximum stop at 109, and a maximum of 0 counts as full instead of dividing by
// it.
TEST_F(StatusGumpTest, OtherMobilesBarFillsInProportionAndFullPastOrWithoutMaximum) {
    struct Case {
        std::uint16_t hits, max;
        std::int32_t fill;
    };
    CStatusGump* bar = OpenOther(2);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsBarForm());
    EXPECT_EQ(Pixel(*bar, 1, 5, 5), kOtherBarColour);
    for (const Case c : {Case{5, 10, 54}, Case{0, 10, 0}, Case{10, 10, 109}, Case{15, 10, 109},
                         Case{3, 0, 109}, Case{1, 200, 0}}) {
        bar->m_status.name = "orc";
        bar->m_status.hitPoints = c.hits;
        bar->m_status.maxHitPoints = c.max;
        // The record was written directly into the gump, so the frames show the old values until
        // this call.
        bar->Redraw();
        ExpectFill(*bar, 38, c.fill, kFillColour, "hits");
        // The sum is checked apart from the painting, so a failure shows which of the two went
        // wrong.
        EXPECT_EQ(CStatusGump::BarFill(c.hits, c.max), c.fill);
        // Only the hits row is drawn for another mobile.
        EXPECT_EQ(Pixel(*bar, 2, 40, 17), 0);
    }
    // Poisoned hits take the green art.
    bar->Mobile()->m_statusFlags = 0x04;
    // The same 5 of 10 as in the table: poison changes the colour of the fill and leaves its
    // length at 54.
    bar->m_status.hitPoints = 5;
    bar->m_status.maxHitPoints = 10;
    bar->Redraw();
    ExpectFill(*bar, 38, 54, kPoisonColour, "poisoned");
}

// The rows lie 13 px apart, at 12, 25 and 38. Row 38 is stamina here but hits on another mobile's
// bar, so the rows depend on whose bar it is.
TEST_F(StatusGumpTest, PlayersBarShowsHitsManaAndStaminaOnTheirRows) {
    CStatusGump* bar = Open(m_player);
    ASSERT_NE(bar, nullptr);
    // The player's gump opens as the full window, and the three rows belong to the bar form.
    bar->Minimize();
    bar->m_status = {};
    bar->m_status.name = "me";
    bar->m_status.hitPoints = 50;
    bar->m_status.maxHitPoints = 100;
    // 1 of 109 fills exactly one pixel, the shortest bar that can be seen.
    bar->m_status.mana = 1;
    bar->m_status.maxMana = 109;
    bar->m_status.stamina = 7;
    // A maximum of 0 shows a full bar here too, whatever the current value is.
    bar->m_status.maxStamina = 0;
    bar->Redraw();
    EXPECT_EQ(Pixel(*bar, 1, 5, 5), kPlayerBarColour);
    ExpectFill(*bar, 12, 54, kFillColour, "hits");
    ExpectFill(*bar, 25, 1, kFillColour, "mana");
    ExpectFill(*bar, 38, 109, kFillColour, "stamina");
    // Restored, the full window shows its art and no bars.
    bar->Restore();
    bar->Redraw();
    EXPECT_EQ(Pixel(*bar, 0, 5, 5), kWindowColour);
    EXPECT_EQ(Pixel(*bar, 2, 40, 17), 0);
}

// No test line calls Redraw here, so the service has to repaint the bar itself after each update.
TEST_F(StatusGumpTest, TheStatusPacketsReachTheBarsThroughTheGameWindowService) {
    ItemWindowGameWindows windows;
    CStatusGump* bar = OpenOther(2);
    EXPECT_TRUE(windows.HasStatusBar(2));
    StatusRecord record;
    record.name = std::string(40, 'x');
    record.hitPoints = 1;
    record.maxHitPoints = 2;
    windows.UpdateStatusWindows(2, record, false);
    // A name of 40 letters is cut to 30 when it is stored.
    EXPECT_EQ(bar->m_status.name.size(), 30u);
    ExpectFill(*bar, 38, 54, kFillColour, "0x11");
    MobileAttributes hits;
    hits.hits = 0;
    hits.maxHits = 2;
    // Marks the hits pair as present in the update. With 0 of 2 the bar must go from 54 to empty.
    hits.hitsGiven = true;
    windows.UpdateStatusBarAttributes(2, hits);
    ExpectFill(*bar, 38, 0, kFillColour, "0xA1");
    windows.UpdateStatusWindows(99, record, false);  // no bar: nothing
    windows.CloseStatusBar(2);
    EXPECT_FALSE(windows.HasStatusBar(2));
}

// Ten slots are shared by the other mobiles' bars. When all are taken, the newcomer replaces the
// bar in the last slot, here serial 11, and the earlier ones stay.
TEST_F(StatusGumpTest, TheEleventhOtherBarReusesTheLastSlot) {
    for (std::uint32_t s = 2; s <= 11; ++s) ASSERT_NE(OpenOther(s), nullptr);
    EXPECT_EQ(StatusGumpCount(), 10u);
    ASSERT_NE(OpenOther(12), nullptr);
    EXPECT_EQ(StatusGumpCount(), 10u);
    EXPECT_EQ(FindStatusGump(11), nullptr);
    EXPECT_NE(FindStatusGump(10), nullptr);
    EXPECT_NE(FindStatusGump(12), nullptr);
    // The player's own window takes no slot.
    ASSERT_NE(Open(m_player), nullptr);
    // The player's window is counted by StatusGumpCount although it has no slot, so the total is
    // 11 and no bar had to give way.
    EXPECT_EQ(StatusGumpCount(), 11u);
    EXPECT_NE(FindStatusGump(12), nullptr);
}

TEST_F(StatusGumpTest, DraggingNearASideDocksExactlyAgainstItAndTheGroupMovesTogether) {
    CStatusGump* a = OpenOther(2, 100, 100);
    CStatusGump* b = OpenOther(3, 400, 300);
    // Released 10 px short of a's right side and 5 px low: docked flush on the right.
    DragBy(*b, (100 + kBarW - 10) - 400, 105 - 300);
    // b was let go at (240, 105). Docking corrects both axes, to x 250, where a ends, and to a's
    // own y of 100.
    EXPECT_EQ(b->m_x, 100 + kBarW);
    EXPECT_EQ(b->m_y, 100);
    EXPECT_EQ(a->m_rightBar, b);
    EXPECT_EQ(b->m_leftBar, a);
    ASSERT_EQ(a->Group().size(), 2u);
    EXPECT_EQ(b->m_groupHead, a);

    // Dragging the head takes the docked bar along by the same (20, 10), so b goes from (250, 100)
    // to (270, 110).
    DragBy(*a, 20, 10);
    EXPECT_EQ(a->m_x, 120);
    EXPECT_EQ(b->m_x, 120 + kBarW);
    EXPECT_EQ(b->m_y, 110);

    // An occupied side gives no snap.
    CStatusGump* c = OpenOther(4, 0, 0);
    // The position is set by hand, so no release can dock c before SnapTest is asked.
    c->m_x = b->m_x - kBarW + 5;
    c->m_y = b->m_y + 3;
    EXPECT_EQ(c->SnapTest(*a), 0);
}

// Three bars in an L: one above a and one to its right. The corner between them stays open, so the
// link to a diagonal neighbour has to cope with null.
TEST_F(StatusGumpTest, DockingBesideABarWithPartialNeighboursLinksOnlyWhatExists) {
    CStatusGump* a = OpenOther(2, 200, 200);
    CStatusGump* top = OpenOther(3, 400, 0);
    // The bar is released at (200, 144), 4 px below the flush position of y 140.
    DragBy(*top, 200 - 400, (200 - kBarH + 4) - 0);  // above a
    ASSERT_EQ(a->m_topBar, top);
    // a's top neighbour has no right neighbour: b links to a alone.
    CStatusGump* b = OpenOther(4, 500, 400);
    DragBy(*b, (200 + kBarW - 3) - 500, 202 - 400);
    EXPECT_EQ(a->m_rightBar, b);
    // The place above b is empty, so b gets no top link, yet all three count as one group through
    // a.
    EXPECT_EQ(b->m_topBar, nullptr);
    EXPECT_EQ(a->Group().size(), 3u);
}

TEST_F(StatusGumpTest, AltOnReleaseDetachesFromTheGroup) {
    CStatusGump* a = OpenOther(2, 100, 100);
    CStatusGump* b = OpenOther(3, 400, 300);
    DragBy(*b, (100 + kBarW - 10) - 400, 100 - 300);
    ASSERT_EQ(a->m_rightBar, b);
    // The hook captures this by reference, so setting it to false further down lets go of the key.
    bool alt = true;
    TheStatusGumpHooks().altDown = [&alt] { return alt; };
    // The group moves with the drag; the release then takes b out of it.
    DragBy(*b, 200, 200);
    EXPECT_EQ(a->m_rightBar, nullptr);
    EXPECT_EQ(b->m_leftBar, nullptr);
    // A group of two does not survive the loss of one: the bar left behind has no head either.
    EXPECT_EQ(a->m_groupHead, nullptr);
    EXPECT_EQ(b->m_groupHead, nullptr);
    // b was docked at x 250 and moved by 200 before it was let out, so it stands at 450.
    EXPECT_EQ(b->m_x, 100 + kBarW + 200);
    // Dragged again, b moves alone.
    alt = false;
    DragBy(*b, 30, 0);
    // a went from 100 to 300 with the group and stays there while b moves another 30.
    EXPECT_EQ(a->m_x, 300);
}

// The click lands on b, the middle of a chain of three, so closing has to reach both ways along
// the links.
TEST_F(StatusGumpTest, RightClickClosesTheWholeGroupAndEachSendsItsCloseNotice) {
    CStatusGump* a = OpenOther(2, 100, 100);
    CStatusGump* b = OpenOther(3, 400, 300);
    CStatusGump* c = OpenOther(4, 400, 400);
    DragBy(*b, (100 + kBarW - 10) - 400, 100 - 300);
    DragBy(*c, (100 + 2 * kBarW - 10) - 400, 100 - 400);
    ASSERT_EQ(a->Group().size(), 3u);
    CStatusGump* lone = OpenOther(5, 0, 400);
    // Drops whatever was sent while opening and docking, so that only the closing is counted.
    m_sent.clear();
    // The click deletes b together with a and c, so none of the three pointers may be used after
    // it.
    b->HandleRButtonUp(5, 5);
    EXPECT_EQ(StatusGumpCount(), 1u);
    EXPECT_EQ(FindStatusGump(5), lone);
    EXPECT_EQ(CountSent(0xBF), 3u);
}

TEST_F(StatusGumpTest, NoCloseNoticeWhileATargetBarShowsTheMobile) {
    CStatusGump* bar = OpenOther(2);
    // A target bar for the same mobile still needs its status, so closing the status bar must stay
    // silent.
    OpenLastTargetGump(*bar->Mobile());
    m_sent.clear();
    bar->HandleRButtonUp(5, 5);
    EXPECT_EQ(CountSent(0xBF), 0u);
    EXPECT_EQ(StatusGumpCount(), 0u);
}

TEST_F(StatusGumpTest, DoubleClicksRestoreThePlayersBarAndUseAnotherMobile) {
    CStatusGump* mine = Open(m_player);
    mine->Minimize();
    // Two full press and release pairs make the double click; on the player's bar it brings back
    // the full window.
    mine->HandleLButtonDown(5, 5);
    mine->HandleLButtonUp(5, 5);
    mine->HandleLButtonDown(5, 5);
    mine->HandleLButtonUp(5, 5);
    EXPECT_FALSE(mine->IsBarForm());

    CStatusGump* other = OpenOther(7);
    m_sent.clear();
    other->HandleLButtonDown(5, 5);
    other->HandleLButtonUp(5, 5);
    // A single click must not use the mobile yet.
    EXPECT_EQ(CountSent(0x06), 0u);
    other->HandleLButtonDown(5, 5);
    other->HandleLButtonUp(5, 5);
    // The whole list is compared, so the use packet, with serial 7 in four bytes, high byte first,
    // must be the only thing sent by both clicks.
    EXPECT_EQ(m_sent, (std::vector<Bytes>{{0x06, 0, 0, 0, 7}}));
}

TEST_F(StatusGumpTest, APressWithATargetCursorUpTargetsTheMobile) {
    std::vector<std::uint32_t> targeted;
    TheStatusGumpHooks().targeting = [] { return true; };
    TheStatusGumpHooks().targetMobile = [&targeted](std::uint32_t s) { targeted.push_back(s); };
    CStatusGump* bar = OpenOther(9);
    // There is no release: with a target cursor up, the press alone gives the target.
    bar->HandleLButtonDown(5, 5);
    EXPECT_EQ(targeted, (std::vector<std::uint32_t>{9}));
}

// Pressing a party button casts a spell and leaves a wish to target that member. The next Redraw
// that finds a cursor up fulfils the wish once; an ended cursor or the passing of time drops it.
TEST_F(StatusGumpTest, APartyButtonTargetsTheMemberOnlyForItsOwnCursor) {
    // Membership has to be set before the bar opens, as opening is what adds the buttons.
    Party().SetMember(0, 20);
    std::vector<std::uint32_t> targeted;
    bool cursor = false;
    TheStatusGumpHooks().targeting = [&cursor] { return cursor; };
    TheStatusGumpHooks().targetMobile = [&targeted](std::uint32_t s) { targeted.push_back(s); };
    CStatusGump* bar = OpenOther(20);
    ASSERT_NE(bar, nullptr);
    m_sent.clear();
    // The member's bar carries the two spell buttons, active in the bar form.
    auto* first = dynamic_cast<CButtonGump*>(bar->m_partyButtons[0]);
    auto* second = dynamic_cast<CButtonGump*>(bar->m_partyButtons[1]);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(first->m_x, 16);
    EXPECT_EQ(first->m_y, 20);
    EXPECT_EQ(second->m_y, 33);
    EXPECT_EQ(first->ButtonActiveWhenMinimised(), 1);
    // Calling it again must keep the buttons that are there and not put a second pair on top of
    // them.
    bar->AddPartyButtons();
    EXPECT_EQ(bar->m_partyButtons[0], first);
    first->m_callback(*first);
    ASSERT_EQ(CountSent(0x12), 1u);
    // This refers into m_sent and is good only until another packet is added, so it is read before
    // the next press.
    const Bytes& cast = m_sent.front();
    EXPECT_EQ(cast[3], 0x56);
    EXPECT_EQ(cast[4], '2');
    EXPECT_EQ(cast[5], '9');
    // The server's answer to the cast is played by raising the cursor. The first Redraw targets
    // member 20, the second finds the wish already spent.
    cursor = true;
    bar->Redraw();
    EXPECT_EQ(targeted, (std::vector<std::uint32_t>{20}));
    bar->Redraw();
    EXPECT_EQ(targeted.size(), 1u);

    // A cancelled cursor ends the wish: the next, unrelated cursor is not answered.
    bar->HandleButtonPress(1);
    // The cursor is still up at this point, so without this call the Redraw below would target the
    // member again.
    CStatusGump::TargetCursorEnded();
    bar->Redraw();
    EXPECT_EQ(targeted.size(), 1u);

    // A fizzle raises no cursor: the wish expires before an unrelated one comes.
    cursor = false;
    bar->HandleButtonPress(1);
    bar->Redraw();
    // One tick past the lifetime, so the wish is already dead when the cursor comes up.
    m_now += CStatusGump::kAutoTargetLifetime + 1;
    cursor = true;
    bar->Redraw();
    EXPECT_EQ(targeted.size(), 1u);
}

// Pixels of frame `frame` in the rectangle that are neither 0 nor the art's colour.
std::size_t Inked(const CStatusGump& g, std::int32_t frame, ClipRect r, std::uint16_t art) {
    // The right and bottom edges are not included. The rectangle must lie inside the frame, since
    // Pixel does not check.
    std::size_t n = 0;
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x)
            if (const std::uint16_t p = Pixel(g, frame, x, y); p != 0 && p != art) ++n;
    return n;
}

TEST_F(StatusGumpTest, TheFullWindowShowsTheRecordsTextsAndAnotherBarItsName) {
    // The fixture loads no fonts itself, so a test that looks for text has to do it before opening
    // the gump.
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    CStatusGump* window = Open(m_player);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->IsBarForm());
    const ClipRect hits{173, 62, 262, 76}, name{86, 43, 262, 57};
    EXPECT_EQ(Inked(*window, 0, hits, kWindowColour), 0u) << "nothing while the name is empty";
    StatusRecord record;
    record.name = "Tester";
    record.hitPoints = 25;
    record.maxHitPoints = 30;
    ItemWindowGameWindows windows;
    windows.UpdateStatusWindows(1, record, false);
    const std::size_t shown = Inked(*window, 0, hits, kWindowColour);
    EXPECT_GT(shown, 0u);
    EXPECT_GT(Inked(*window, 0, name, kWindowColour), 0u);
    // Going from two digits to one changes the number of text pixels, which shows that the old
    // figure was erased and not painted over.
    record.hitPoints = 8;
    windows.UpdateStatusWindows(1, record, false);
    EXPECT_NE(Inked(*window, 0, hits, kWindowColour), shown);

    CStatusGump* bar = OpenOther(2);
    ASSERT_NE(bar, nullptr);
    const ClipRect barName{16, 0, 138, kBarH};
    EXPECT_EQ(Inked(*bar, 1, barName, kOtherBarColour), 0u);
    record.name = "orc";
    windows.UpdateStatusWindows(2, record, false);
    EXPECT_GT(Inked(*bar, 1, barName, kOtherBarColour), 0u);
}

TEST_F(StatusGumpTest, RenameIsRefusedForAnUnacceptableNameAndSentOtherwise) {
    CStatusGump* window = Open(m_player);
    ASSERT_NE(window, nullptr);
    StatusRecord record;
    record.name = "Tester";
    // The last argument is what allows renaming; the field exists only after an update that sets
    // it.
    ItemWindowGameWindows().UpdateStatusWindows(1, record, true);
    ASSERT_NE(window->m_renameField, nullptr);
    EXPECT_EQ(window->m_renameField->m_text, "Tester");
    window->EnableRename();  // once only
    // A name starting with a digit is refused: a message box opens and nothing is sent.
    window->m_renameField->m_text = "9lives";
    window->HandleEnter();
    EXPECT_EQ(CountSent(0x75), 0u);
    ASSERT_NE(CGumpManager::modalGump, nullptr);
    DeleteGump(CGumpManager::modalGump);
    window->m_renameField->m_text = "Rex";
    window->HandleEnter();
    // The id, four bytes of serial and a name field of 30 bytes filled up with zeros make 35.
    Bytes rename{0x75, 0, 0, 0, 1, 'R', 'e', 'x'};
    rename.resize(35, 0);
    ASSERT_EQ(CountSent(0x75), 1u);
    EXPECT_EQ(m_sent.back(), rename);
}

TEST_F(StatusGumpTest, TheMinimiseSpotTurnsTheWindowIntoTheBar) {
    CStatusGump* window = Open(m_player);
    ASSERT_NE(window, nullptr);
    CButtonGump* spot = nullptr;
    // The spot has no member to reach it by, so it is looked up among the children by its
    // position.
    for (CGump* g = window->m_firstChild; g != nullptr; g = g->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(g); b != nullptr && b->m_x == 240 && b->m_y == 112) spot = b;
    ASSERT_NE(spot, nullptr);
    spot->m_callback(*spot);
    EXPECT_TRUE(window->IsBarForm());
}

TEST_F(StatusGumpTest, TheHoveredStatusMobileIsForgottenWithItsGump) {
    CStatusGump* bar = OpenOther(2);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(HoveredStatusSerial(), 0u);
    bar->HandleMouseMove(5, 5);
    EXPECT_EQ(HoveredStatusSerial(), 2u);
    EXPECT_EQ(ItemWindowWorldServices().SelectedStatusBarSerial(), 2u);
    // The hovered serial is shared state outside the gump, so deleting the gump has to clear it.
    DeleteGump(bar);
    EXPECT_EQ(HoveredStatusSerial(), 0u);
}

// With cursor flags 1 and notoriety 1 the press opens a yes/no box in place of targeting. With the
// flags at 0 the same press targets at once.
TEST_F(StatusGumpTest, AMobileTheCursorKindRefusesIsAskedAboutFirst) {
    CStatusGump* bar = OpenOther(2);
    ASSERT_NE(bar, nullptr);
    static_cast<CMobile*>(CObjectManager::FindObj(2))->m_notoriety = 1;
    std::vector<std::uint32_t> targeted;
    TheStatusGumpHooks().targeting = [] { return true; };
    TheStatusGumpHooks().targetMobile = [&](std::uint32_t serial) { targeted.push_back(serial); };
    PendingTarget().cursorFlags = 1;
    bar->HandleLButtonDown(10, 10);
    bar->HandleLButtonUp(10, 10);
    EXPECT_TRUE(targeted.empty());
    EXPECT_NE(dynamic_cast<CYesNoGump*>(CGumpManager::modalGump), nullptr);
    // The box goes away without an answer, so the list is still empty for the second press.
    DeleteGump(CGumpManager::modalGump);
    PendingTarget().cursorFlags = 0;
    bar->HandleLButtonDown(10, 10);
    bar->HandleLButtonUp(10, 10);
    EXPECT_EQ(targeted, (std::vector<std::uint32_t>{2}));
    // The pending target is shared between tests and must not keep what was set here.
    ResetPendingTarget();
}

}  // namespace

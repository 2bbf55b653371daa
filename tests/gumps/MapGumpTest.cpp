// The world view: clicks, double clicks, drags and target picks on the objects under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/MultiPreview.h"
#include "shared/base/world/Walking.h"
#include "world/ObjectFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The expectations below repeat these values as literals: kItem as "40000010" in a recorded call,
// kMobile as decimal 32 in the vislist text and as 0x20 in the status request. Change one and
// those must follow.
constexpr std::uint32_t kItem = 0x40000010;
constexpr std::uint32_t kMobile = 0x00000020;

// Puts a CMapGump over a made-up world: the lookup hooks answer with the object whose serial is in
// `under`, whatever the coordinates, and the target hooks report into plain members. Packets the
// view sends are read back from the client's send buffer, while actions that go through the
// services show up in services.calls, so a case has to look in the right one.
class MapGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        plat::installClock(&clock);
        Connections::shutdown();
        client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = client;
        // The serial is looked up at the moment of the call, so a case can change `under` or
        // release the object between two events and the view meets the new state.
        TheMapGumpHooks().objectAt = [this](std::int32_t, std::int32_t) {
            return CObjectManager::FindObj(under);
        };
        TheMapGumpHooks().drawItemAt = [this](std::int32_t, std::int32_t, bool) -> CDrawItem* {
            return CObjectManager::FindObj(under);
        };
        TheMapGumpHooks().targetUp = [this] { return targeting; };
        TheMapGumpHooks().targetPick = [this](CDrawItem* pick) { picks.push_back(pick); };
        TheMapGumpHooks().targetCancel = [this] { ++cancels; };
        TheMapGumpHooks().leaveTarget = [this] { targeting = false; };
        TheMapGumpHooks().modifiers = [this] { return keys; };
        d = MouseManager::GetDoubleClickTime();
    }
    // The hooks capture this fixture and the clock is one of its members, so both globals must be
    // let go before the fixture dies. The config options, walk state and pending target are global
    // as well; a value left over would change the result of a later case.
    void TearDown() override {
        if (CGumpManager::modalGump) DeleteGump(CGumpManager::modalGump);
        ResetPendingTarget();
        Config().notorietyQuery = true;
        Config().allowPathfind = true;
        ResetWalkState();
        view.reset();
        DeleteMultiPreview();
        TheMapGumpHooks() = MapGumpHooks{};
        Connections::shutdown();
        plat::installClock(nullptr);
        ObjectFixture::TearDown();
    }
    // Copies from `mark` to the end of the buffer, so `mark` must not lie beyond the buffer's
    // size. Move it to the current size before a second part of a case, or the earlier packets are
    // compared too.
    Bytes Sent() const {
        return Bytes(client->SendBuffer().begin() + static_cast<std::ptrdiff_t>(mark),
                     client->SendBuffer().end());
    }
    void DoubleClickAt() {
        view->HandleLButtonDown(10, 10);
        view->HandleLButtonUp(10, 10);
        view->HandleLButtonDown(10, 10);
        view->HandleLButtonUp(10, 10);
    }
    static CYesNoGump* Box() { return dynamic_cast<CYesNoGump*>(CGumpManager::modalGump); }
    // The packet id followed by the serial, high byte first: Serial(0x09, 0x40000010) gives 09 40
    // 00 00 10.
    static Bytes Serial(std::uint8_t id, std::uint32_t s) {
        return {id, std::uint8_t(s >> 24), std::uint8_t(s >> 16), std::uint8_t(s >> 8), std::uint8_t(s)};
    }

    plat::ManualClock clock{0xFFFFFF00u};  // the double-click wait crosses the 32-bit wrap
    std::shared_ptr<CClientSock> client;
    std::unique_ptr<CMapGump> view = std::make_unique<CMapGump>();
    std::uint32_t under = 0;
    bool targeting = false;
    std::vector<CDrawItem*> picks;
    int cancels = 0;
    std::uint8_t keys = 0;
    std::size_t mark = 0;  // the bytes sent before the case
    std::uint32_t d = 0;
};

TEST_F(MapGumpTest, ASingleClickIsSentOnlyOnTheFirstTickAfterTheDoubleClickTime) {
    MakePlayer();
    Move(kItem, 3000);
    under = kItem;
    view->HandleLButtonDown(10, 10);
    view->HandleLButtonUp(10, 10);
    // Exactly d after the click is still inside the double-click time; the limit itself must not
    // send.
    clock.advance(d);
    view->HandleMouseTick();
    EXPECT_TRUE(Sent().empty());
    clock.advance(1);
    view->HandleMouseTick();
    // This second tick would repeat the packet if the waiting click were not cleared once it is
    // sent; the comparison covers the whole buffer.
    view->HandleMouseTick();
    EXPECT_EQ(Sent(), Serial(0x09, kItem));
}

TEST_F(MapGumpTest, WithATargetCursorTheReleasePicksAtOnceAndSendsNothing) {
    MakePlayer();
    Move(kItem, 3000);
    under = kItem;
    targeting = true;
    MouseManager::SetCursorKind(19);
    // No clock step and no tick follow: the pick has to come out of the release itself, without
    // the wait a plain click needs.
    view->HandleLButtonDown(10, 10);
    view->HandleLButtonUp(10, 10);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], CObjectManager::FindObj(kItem));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MapGumpTest, DoubleClickingYourselfAsksForThePaperdollUnlessMounted) {
    for (const bool mounted : {false, true}) {
        CPlayerMobile* player = MakePlayer(5);
        player->m_mounted = mounted ? 1 : 0;
        mark = client->SendBuffer().size();
        under = 5;
        view->HandleLButtonDown(10, 10);
        view->HandleLButtonUp(10, 10);
        view->HandleLButtonDown(10, 10);
        view->HandleLButtonUp(10, 10);
        // On foot the top bit is set on the serial: 5 | 0x80000000 gives the bytes 06 80 00 00 05.
        // Mounted, the plain serial goes out as 06 00 00 00 05.
        EXPECT_EQ(Sent(), Serial(0x06, mounted ? 5u : 5u | 0x80000000u)) << mounted;
        delete player;
    }
}

TEST_F(MapGumpTest, FourPixelsDoNotStartADragAndFiveLiftTheItem) {
    MakePlayer();
    Move(kItem, 3000);
    under = kItem;
    view->HandleLButtonDown(10, 10);
    // Four pixels off on both axes. The straight-line distance is about 5.7, yet no drag starts,
    // so the axes are measured separately.
    view->HandleMouseDrag(14, 6);
    EXPECT_FALSE(view->m_dragTried);
    view->HandleMouseDrag(15, 10);
    EXPECT_TRUE(view->m_dragTried);
    view->HandleLButtonUp(15, 10);
    clock.advance(d + 1);
    view->HandleMouseTick();
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "SendPickUp 40000010 1"),
              services.calls.end());
    EXPECT_TRUE(Sent().empty());  // the release after the drag is no click
}

TEST_F(MapGumpTest, AnObjectDeletedBetweenPressAndTickIsNotUsed) {
    MakePlayer();
    Move(kItem, 3000);
    under = kItem;
    view->HandleMouseMove(10, 10);
    // The view remembers the serial, not a pointer; OnObj() turns it into an object when asked,
    // which is why it can give null once the item is gone.
    EXPECT_EQ(view->m_onObj, kItem);
    view->HandleLButtonDown(10, 10);
    view->HandleLButtonUp(10, 10);
    CObjectManager::FindObj(kItem)->Release();
    EXPECT_EQ(view->OnObj(), nullptr);
    clock.advance(d + 1);
    view->HandleMouseTick();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MapGumpTest, ACorpseStackIsUsedWholeButNotACorpseElsewhere) {
    MakePlayer();
    Move(0x40000001, kCorpseGraphic, 33, 33, 0);
    Move(0x40000002, kCorpseGraphic, 33, 33, 0);
    // Differs from the other two in the last coordinate alone, and that is enough to leave it out
    // of the stack.
    Move(0x40000003, kCorpseGraphic, 33, 33, 1);
    under = 0x40000001;
    DoubleClickAt();
    std::vector<std::string> uses;
    for (const std::string& call : services.calls)
        if (call.starts_with("SendDoubleClick")) uses.push_back(call);
    std::sort(uses.begin(), uses.end());
    EXPECT_EQ(uses, (std::vector<std::string>{"SendDoubleClick 40000001", "SendDoubleClick 40000002"}));
}

TEST_F(MapGumpTest, AWarModeDoubleClickOnHue89AsksFirstUnlessTheOptionIsOff) {
    CPlayerMobile* player = MakePlayer();
    player->m_warMode = 1;
    static_cast<CMobile*>(Move(kMobile, 400))->m_notoriety = 1;  // hue 89
    under = kMobile;
    DoubleClickAt();
    EXPECT_TRUE(Sent().empty());
    ASSERT_NE(Box(), nullptr);
    // Runs the box's first answer directly. The handler also closes the box, as the null Box()
    // below shows, so fetch it again afterwards instead of keeping the pointer.
    Box()->m_first(*Box());
    EXPECT_EQ(Sent(), Serial(0x05, kMobile));
    EXPECT_EQ(Box(), nullptr);

    mark = client->SendBuffer().size();
    Config().notorietyQuery = false;
    DoubleClickAt();
    EXPECT_EQ(Sent(), Serial(0x05, kMobile));
    EXPECT_EQ(Box(), nullptr);
}

TEST_F(MapGumpTest, EachAttackQuestionAttacksItsOwnMobile) {
    CPlayerMobile* player = MakePlayer();
    player->m_warMode = 1;
    constexpr std::uint32_t kOther = 0x00000021;
    static_cast<CMobile*>(Move(kMobile, 400))->m_notoriety = 1;
    static_cast<CMobile*>(Move(kOther, 400, 34, 34))->m_notoriety = 1;
    under = kMobile;
    DoubleClickAt();
    CYesNoGump* first = Box();
    ASSERT_NE(first, nullptr);
    // The view is driven directly, so the second question can come up while the first still
    // stands. A box must carry its own serial: `under` already names the other mobile when the
    // first one is answered.
    under = kOther;
    DoubleClickAt();
    std::vector<CYesNoGump*> boxes;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* box = dynamic_cast<CYesNoGump*>(g)) boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Sent().empty());
    first->m_first(*first);
    EXPECT_EQ(Sent(), Serial(0x05, kMobile));
    // The first box may be gone by now; its pointer is compared but not followed.
    CYesNoGump* second = boxes[0] == first ? boxes[1] : boxes[0];
    mark = client->SendBuffer().size();
    second->m_first(*second);
    EXPECT_EQ(Sent(), Serial(0x05, kOther));
}

TEST_F(MapGumpTest, YesOnATargetThatVanishedSendsTheCancel) {
    MakePlayer();
    static_cast<CMobile*>(Move(kMobile, 400))->m_notoriety = 1;  // kind 1 refuses it
    under = kMobile;
    targeting = true;
    PendingTarget().cursorFlags = 1;
    MouseManager::SetCursorKind(19);
    view->HandleLButtonDown(10, 10);
    view->HandleLButtonUp(10, 10);
    EXPECT_TRUE(picks.empty());
    EXPECT_FALSE(targeting) << "the cursor goes while the question stands";
    ASSERT_NE(Box(), nullptr);
    // The mobile goes while the question is open, so the Yes handler finds nothing under its
    // serial and has to end the targeting through the cancel hook instead of the pick hook.
    CObjectManager::FindObj(kMobile)->Release();
    Box()->m_first(*Box());
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(cancels, 1);
}

TEST_F(MapGumpTest, AltFollowsAndShiftAsksForTheVisibleListWithoutASingleClick) {
    struct Case {
        const char* name;
        std::uint8_t keys;
        bool onPlayer;
        bool wasFollowing;
        const char* bark;  // over whoever it is said, or none
        bool following;    // afterwards
        bool singleClick;  // 0x09 sent
    };
    const Case cases[] = {
        {"Alt on a mobile follows it", plat::ModAlt, false, false, "OpenBark Now following.", true, false},
        {"Alt+Ctrl does not follow", plat::ModAlt | plat::ModCtrl, false, false, nullptr, false, true},
        {"Alt on yourself: not following", plat::ModAlt, true, false, "OpenBark Not following.", false,
         false},
        {"Alt on yourself stops following", plat::ModAlt, true, true, "OpenBark Stopped following.", false,
         false},
    };
    for (const Case& c : cases) {
        CPlayerMobile* player = MakePlayer(5);
        player->m_following = c.wasFollowing ? 1 : 0;
        Move(kMobile, 400);
        under = c.onPlayer ? 5 : kMobile;
        keys = c.keys;
        services.calls.clear();
        mark = client->SendBuffer().size();
        view->SingleClick(10, 10);
        const bool barked =
            c.bark && std::find(services.calls.begin(), services.calls.end(), c.bark) != services.calls.end();
        EXPECT_TRUE(c.bark == nullptr || barked) << c.name;
        EXPECT_EQ(player->m_following != 0, c.following) << c.name;
        if (c.following) {
            EXPECT_EQ(player->m_followedSerial, kMobile) << c.name;
        }
        EXPECT_EQ(Sent(), c.singleClick ? Serial(0x09, under) : Bytes{}) << c.name;
        CObjectManager::FindObj(kMobile)->Release();
        delete player;
    }

    MakePlayer(5);
    Move(kMobile, 400);
    Move(kItem, 3000);
    keys = plat::ModShift;
    mark = client->SendBuffer().size();
    under = kItem;
    view->SingleClick(10, 10);
    EXPECT_TRUE(Sent().empty()) << "Shift on an item sends nothing";
    under = kMobile;
    view->SingleClick(10, 10);
    const std::string text = "vislist 32";
    // The third byte is the whole packet length: 4 bytes of head, 10 of text and the closing zero
    // make 15. One byte is enough while the total stays below 256, with the high byte written as
    // 0.
    Bytes expected{0x12, 0, static_cast<std::uint8_t>(4 + text.size() + 1), 0x6B};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(Sent(), expected);
}

TEST_F(MapGumpTest, APressHeldStillOnAMobilePullsItsStatusBar) {
    MakePlayer();
    Move(kMobile, 400);
    under = kMobile;
    view->HandleLButtonDown(10, 10);
    // The button is still down when the time runs out, which turns the press into a pull; with a
    // release before this it would be a single click.
    clock.advance(d + 1);
    view->HandleMouseTick();
    const Bytes request{0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0, 0, 0, 0x20};
    EXPECT_EQ(Sent(), request);
    CGump* bar = MouseManager::Capture();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsStatusGump());
    EXPECT_EQ(view->m_leftClickState, 0);
    view->HandleLButtonUp(10, 10);
    EXPECT_EQ(Sent(), request) << "the release after the pull is no click";
    // The capture goes first, or MouseManager would go on pointing at a deleted gump.
    MouseManager::ReleaseCaptureOf(bar);
    DeleteGump(bar);
}

TEST_F(MapGumpTest, ARightClickShorterThanAFrameMakesExactlyOneStep) {
    MakePlayer();
    view->HandleRButtonDown(400, 240);
    view->HandleRButtonUp(400, 240);
    EXPECT_EQ(TheWalkState().length, 0) << "the step waits for the tick";
    // Press and release both came before this tick, so the press must be remembered past its own
    // release; the two later ticks show that it is used up after one step.
    view->HandleMouseTick();
    EXPECT_EQ(TheWalkState().length, 1);
    view->HandleMouseTick();
    view->HandleMouseTick();
    EXPECT_EQ(TheWalkState().length, 1);
}

TEST_F(MapGumpTest, ARightDoubleClickFindsNoPathWhenOffOrWhileAStepIsUnderWay) {
    CPlayerMobile* player = MakePlayer();
    Move(kItem, 3000);
    under = kItem;
    const auto rightDoubleClick = [&] {
        view->HandleRButtonDown(10, 10);
        view->HandleRButtonUp(10, 10);
        view->HandleRButtonDown(10, 10);
        view->HandleRButtonUp(10, 10);
    };
    Config().allowPathfind = false;
    rightDoubleClick();
    EXPECT_FALSE(TheWalkState().pathWalking);
    Config().allowPathfind = true;
    TheWalkState().length = 1;  // a step asked for, not yet taken
    services.calls.clear();
    rightDoubleClick();
    EXPECT_FALSE(TheWalkState().pathWalking);
    // The refusal is silent: this bark would mean that a path was looked for and not found.
    EXPECT_EQ(std::find(services.calls.begin(), services.calls.end(), "OpenBark Can't get there"),
              services.calls.end());
    ResetWalkState();
    (void)player;
}

TEST_F(MapGumpTest, APressOverALoadedPlacementPreviewEndsItAndTheClickGoesOn) {
    // A press cancels the preview first; only a preview still waiting for its pieces would
    // take the whole click, and a loaded one does not: the house goes where the target lands.
    MakePlayer();
    Move(kItem, 3000);
    under = kItem;
    targeting = true;
    MouseManager::SetCursorKind(19);
    CreateMultiPreview();
    const ObjectListRecord record{0x0EED, 0, 33, 33, 0};
    TheMultiPreview()->LoadObjectList(1, std::span(&record, 1), 33, 33, 0);
    ASSERT_TRUE(TheMultiPreview()->Loaded());
    view->HandleLButtonDown(10, 10);
    // The press empties the preview but leaves the object in place, so it can still be queried;
    // TearDown deletes it.
    EXPECT_EQ(TheMultiPreview()->List(), nullptr);
    EXPECT_FALSE(TheMultiPreview()->Loaded());
    view->HandleLButtonUp(10, 10);
    EXPECT_EQ(picks.size(), 1u);
}

TEST_F(MapGumpTest, HitTestCoversThePlayAreaOnly) {
    EXPECT_TRUE(view->HitTest(0, 0));
    // The area is 640 by 480 with the far edges excluded: 639 and 479 are in, 640 is out.
    EXPECT_TRUE(view->HitTest(639, 479));
    EXPECT_FALSE(view->HitTest(640, 10));
    EXPECT_FALSE(view->HitTest(-1, 10));
    EXPECT_TRUE(view->IsMapGump() && view->IsDropTarget() && view->IsInGameView());
}

}  // namespace

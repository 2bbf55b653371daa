// The object manager: movement records and the step queue, the world step, the update range,
// use and pick-up, and the world reset.
#include "ObjectFixture.h"

#include "platform/MessageBox.h"
#include "shared/base/world/ObjectService.h"

namespace {

using namespace datagen::sample;
using Manager = ObjectFixture;

// Item serials count up from here, while the small serials in these tests belong to mobiles.
// Recorded calls print serials as eight hex digits, so kItem + 1 appears as 40000002.
constexpr std::uint32_t kItem = 0x40000001;

// An incoming record is compared with the last queued step or, when the queue is empty, with the
// mobile itself, and an equal one is dropped. Four steps fit in the queue. A fifth different
// record empties it and puts the mobile straight at the new position.
TEST_F(Manager, ARepeatedRecordQueuesNothingAndTheFifthJumps) {
    MakePlayer();
    CMobile* m = AsMobile(Move(2, 400, 33, 33));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_queuedSteps, 0);
    Move(2, 400, 33, 33);  // same as the mobile: nothing
    EXPECT_EQ(m->m_queuedSteps, 0);
    Move(2, 400, 34, 33, 0, 1);
    Move(2, 400, 34, 33, 0, 1);  // same as the last queued step
    EXPECT_EQ(m->m_queuedSteps, 1);
    // Only the 0x80 bit differs from the step before, and the cell is the same. That is enough to
    // make it a step of its own, so the count reaches 4 with the two moves that follow.
    Move(2, 400, 34, 33, 0, 0x81);  // running now: a step
    Move(2, 400, 35, 33, 0, 1);
    Move(2, 400, 36, 33, 0, 1);
    ASSERT_EQ(m->m_queuedSteps, 4);
    // The queue is full here, so this record is applied at once, without a call to UpdateMovement:
    // position, height, graphic and direction are all taken over and the waiting steps are lost.
    Move(2, 401, 40, 41, 5, 3);
    EXPECT_EQ(m->m_queuedSteps, 0);
    EXPECT_EQ(m->m_x, 40);
    EXPECT_EQ(m->m_y, 41);
    EXPECT_EQ(m->m_z, 5);
    EXPECT_EQ(m->m_graphic, 401);
    EXPECT_EQ(m->m_direction, 3);
    EXPECT_EQ(m->m_stepTicksLeft, 1);
    EXPECT_TRUE(m->m_linked);
    ExpectListsSound();
}

// UpdateMovement takes a queued step by moving the mobile to its new cell at once. It then counts
// the ticks down while a drawing offset shrinks to zero, so m_x is already the target while the
// glide is still running.
TEST_F(Manager, StepsTakeTheirTicksAndOffsetsByDirection) {
    MakePlayer();
    struct Case {
        std::uint8_t direction;
        std::int16_t dx, dy;
        std::int32_t ox, oy;  // offsets after the step starts (3 of 4 ticks left)
    };
    std::uint32_t serial = 10;
    // A whole cell is 22 pixels on each screen axis, with x following dx - dy and y following dx +
    // dy. With 3 of 4 ticks left, direction 2 gives 22 * 3 / 4 = 16.5, cut to 16. Direction 1
    // gives 44 * 3 / 4 = 33 in x and 0 in y.
    for (const Case c : {Case{0, 0, -1, 16, -16}, Case{1, 1, -1, 33, 0}, Case{2, 1, 0, 16, 16},
                         Case{3, 1, 1, 0, 33}, Case{4, 0, 1, -16, 16}, Case{5, -1, 1, -33, 0},
                         Case{6, -1, 0, -16, -16}, Case{7, -1, -1, 0, -33}}) {
        CMobile* m = AsMobile(Move(serial, 400, 33, 33, 0, c.direction));
        Move(serial, 400, static_cast<std::int16_t>(33 + c.dx), static_cast<std::int16_t>(33 + c.dy), 0,
             c.direction);
        ASSERT_EQ(m->m_queuedSteps, 1);
        // The update that starts a step also uses up its first tick, which is why 3 and not 4 are
        // left.
        CObjectManager::UpdateMovement();
        EXPECT_EQ(m->m_x, 33 + c.dx);
        EXPECT_EQ(m->m_stepTicksLeft, 3) << int(c.direction);
        EXPECT_EQ(m->m_stepOffsetX, c.ox) << int(c.direction);
        EXPECT_EQ(m->m_stepOffsetY, c.oy) << int(c.direction);
        EXPECT_EQ(m->m_stepStartX, 33);
        for (int i = 0; i < 3; ++i) CObjectManager::UpdateMovement();
        EXPECT_EQ(m->m_stepTicksLeft, 0);
        EXPECT_EQ(m->m_stepOffsetX, 0);
        m->Release();
        ++serial;
    }
    // Running takes two ticks; a jump of more than one cell none; zero ticks count as one.
    CMobile* runner = AsMobile(Move(30, 400, 33, 33, 0, 0x82));
    // 0x82 is direction 2 with the running bit 0x80. One of the two ticks goes in the first
    // update, leaving 1.
    Move(30, 400, 34, 33, 0, 0x82);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(runner->m_stepTicksLeft, 1);
    // This record is queued while the earlier step still has a tick to go. The first update
    // finishes that step and the second takes this one, which covers six cells and so gets no
    // glide.
    Move(30, 400, 40, 33, 0, 0x82);
    CObjectManager::UpdateMovement();
    CObjectManager::UpdateMovement();
    EXPECT_EQ(runner->m_x, 40);
    EXPECT_EQ(runner->m_stepTicksLeft, 0);
    TheObjectHooks().stepTicks = [](const CMobile&) { return 0; };
    Move(30, 400, 41, 33, 0, 2);
    CObjectManager::UpdateMovement();
    plat::clearRecordedBoxes();
    // More ticks are forced in than a one-tick step can have. The update lowers 3 to 2, and the
    // offset is worked out from that as two whole cells of 22. The boxes were cleared just before,
    // so the count below covers these two updates alone.
    runner->m_stepTicksLeft = 3;
    CObjectManager::UpdateMovement();
    EXPECT_EQ(runner->m_stepOffsetX, 22 * 2);  // direction 2, taken as one tick a step
    CObjectManager::UpdateMovement();
    EXPECT_EQ(plat::recordedBoxes().size(), 1u);
    ExpectListsSound();
}

// The update range is measured from the world's centre, not from the player object. Moving the
// centre is therefore enough to put everything out of range.
TEST_F(Manager, ObjectsOutOfRangeGoAndPartyMembersStayOutOfTheWorld) {
    MakePlayer();
    // Created out of range: released at once.
    Move(kItem, kLeaf, 70, 70);
    EXPECT_EQ(CObjectManager::FindObj(kItem), nullptr);
    Move(2, 400, 33, 33);
    Move(3, 400, 34, 34);
    // The member has to be in the party before the update runs. Mobile 2 differs from it only in
    // that respect and is released, while the member stays findable by serial but is taken off the
    // map.
    services.party.insert(3);
    CObj* bag = Move(kItem + 1, kBackpack, 35, 35);
    // The leaf lies in the bag, so it must go when its container is released.
    AddTo(kItem + 2, kLeaf, kItem + 1);
    World().centerX = World().centerY = 100;
    CObjectManager::UpdateMovement();
    EXPECT_EQ(CObjectManager::FindObj(2), nullptr);
    EXPECT_EQ(CObjectManager::FindObj(kItem + 1), nullptr);
    EXPECT_EQ(CObjectManager::FindObj(kItem + 2), nullptr);
    CObj* member = CObjectManager::FindObj(3);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->m_inWorld, 0);
    EXPECT_FALSE(member->IsPlaced());
    EXPECT_NE(CObjectManager::FindObj(1), nullptr);  // the player stays
    (void)bag;
    ExpectListsSound();
}

// Rest depends on elapsed time, not on the number of updates. The first update leaves the mobile
// awake, the one after the clock has moved by 2001 puts it to rest, and a further one plays the
// idle action.
TEST_F(Manager, MobilesComeToRestAndIdle) {
    MakePlayer();
    CMobile* m = AsMobile(Move(2, 400, 33, 33));
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->m_atRest, 0);
    m_session.clock().advance(2001);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->m_atRest, 1);
    EXPECT_EQ(m->m_frameCounter, 3);
    services.calls.clear();
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(services.Called("PlayIdleAction 00000002"));
    // Graphic 80 comes to rest in its first update, without the clock moving, unlike graphic 400
    // above.
    CMobile* quick = AsMobile(Move(4, 80, 34, 34));
    CObjectManager::UpdateMovement();
    EXPECT_EQ(quick->m_atRest, 1);
    // The record itself clears the rest state; no update is needed in between.
    Move(2, 400, 34, 33, 0, 2);  // a record wakes it
    EXPECT_EQ(m->m_atRest, 0);
}

// The search starts from the movement record of the followed mobile, without a world update. At
// 33,33 the mobile is near enough and nothing is asked for; at 40,40 a path is requested, and
// since none is found the player is told and path walking stops.
TEST_F(Manager, FollowingAFarMobileSearchesAPath) {
    CPlayerMobile* player = MakePlayer();
    player->m_following = 1;
    player->m_followedSerial = 2;
    Move(2, 400, 33, 33);
    EXPECT_FALSE(services.Called("WalkPathTo 33,33"));
    Move(2, 400, 40, 40);
    EXPECT_TRUE(services.Called("WalkPathTo 40,40"));
    EXPECT_TRUE(services.Called("SystemMessage Can't get there (follow)"));
    EXPECT_TRUE(services.Called("StopPathWalking"));
    // Releasing the followed mobile must end the following, or the player would keep chasing a
    // serial that no longer exists.
    CObjectManager::FindObj(2)->Release();
    EXPECT_EQ(player->m_following, 0);
}

// The graphic decides what is sent: an ordinary item gets a double click and a scroll a targeted
// command. Either way the object's serial is remembered as the last one used.
TEST_F(Manager, UseSendsTheDoubleClickOrTheScrollCommand) {
    MakePlayer();
    struct Case {
        std::uint16_t graphic;
        std::string call;
    };
    std::uint32_t serial = kItem;
    for (const Case& c : std::vector<Case>{{kLeaf, "SendDoubleClick 40000001"},
                                           {899, "SendTargetedCommand scroll 40000002 2"},
                                           {3828, "SendTargetedCommand scroll 40000003 1"},
                                           {3833, "SendTargetedCommand scroll 40000004 0"}}) {
        CObj* o = Move(serial++, c.graphic);
        CObjectManager::UseObj(o);
        EXPECT_TRUE(services.Called(c.call)) << c.call;
        EXPECT_EQ(CObjectManager::LastObjectSerial(), o->Serial());
    }
    CObj* map = Move(serial, kMap);
    // A map whose gump is already open is only brought to the front. The calls are cleared first
    // so that the count of 1 proves no double click went out as well.
    services.openGumpForObject = 77;
    services.calls.clear();
    CObjectManager::UseObj(map);
    EXPECT_TRUE(services.Called("BringToFront 77"));
    EXPECT_EQ(services.calls.size(), 1u);
    CObj* statics = NewStaticObj(kColumn);
    CObjectManager::UseObj(statics);  // no serial: nothing
    EXPECT_EQ(services.calls.size(), 1u);
    // A static has no serial to ask a server about, so its name is shown locally as a bark that
    // hangs on the object.
    CObjectManager::ShowStaticName(statics);
    EXPECT_TRUE(services.Called("OpenUnicodeBark 995 3"));
    EXPECT_EQ(statics->m_barks.size(), 1u);
    statics->Release();
}

// GetObject with amount 0 on a stack asks how many to take and leaves the item alone. With an
// amount, it sends the pick-up, releases the object and keeps what is needed about it in
// Dragged().
TEST_F(Manager, PickingUpReleasesTheItemOrOpensTheStackWindow) {
    CPlayerMobile* player = MakePlayer();
    CObj* coins = Move(kItem, kGoldCoin, 33, 33, 0, 0, 50);
    services.highlighted = coins;
    CObjectManager::GetObject(coins, 0);
    EXPECT_TRUE(services.Called("OpenStackGump 40000001"));
    ASSERT_NE(CObjectManager::FindObj(kItem), nullptr);
    // When the stack window fails to open, the call only logs. The coins must survive that, as the
    // next call uses the same pointer.
    services.stackGumpOpens = false;
    CObjectManager::GetObject(coins, 0);
    EXPECT_TRUE(Logged("CObjectManager::GetObject: Prevented client crash"));
    // The object is released although only 20 of the 50 coins are taken, so the pointer is dead
    // after this call. The highlighted object pointed at it too and has to be cleared with it.
    CObjectManager::GetObject(coins, 20);
    EXPECT_TRUE(services.Called("SendPickUp 40000001 20"));
    EXPECT_TRUE(services.Called("OpenDragGump 40000001"));
    EXPECT_EQ(services.highlighted, nullptr);
    EXPECT_EQ(CObjectManager::FindObj(kItem), nullptr);
    EXPECT_TRUE(CObjectManager::PickUpPending());
    EXPECT_EQ(CObjectManager::Dragged().amount, 20);
    EXPECT_NE(CObjectManager::DragGump(), 0u);

    CObj* worn = NewItemObj(kItem + 1, kLeaf, 0);
    worn->EquipOn(player, 5);
    // The wearer and layer are copied before the item leaves the mobile; afterwards the item can
    // no longer be asked for them.
    CObjectManager::GetObject(worn, 0);
    EXPECT_EQ(CObjectManager::Dragged().wearerSerial, player->m_serial);
    EXPECT_EQ(CObjectManager::Dragged().layer, 5);
    EXPECT_EQ(player->m_layers[5], nullptr);

    CObj* far = Move(kItem + 2, kLeaf, 40, 40);
    services.calls.clear();
    CObjectManager::GetObject(far, 0);  // out of reach
    EXPECT_TRUE(services.calls.empty());
    ExpectListsSound();
}

// The reset spares the player object itself but takes it off the map and releases what it wears.
// Items in its contents are kept, because only the layers are emptied.
TEST_F(Manager, ReleaseAllKeepsThePlayerAndReleasesItsLayers) {
    CPlayerMobile* player = MakePlayer(1);
    CObj* worn = NewItemObj(kItem, kLeaf, 0);
    worn->EquipOn(player, 3);
    CObj* carried = AddTo(kItem + 1, kLeaf, 1);
    Move(kItem + 2, kBackpack, 34, 34);
    AddTo(kItem + 3, kLeaf, kItem + 2);
    Move(2, 400, 35, 35);
    // Nothing else holds this static, so the empty pool checked below shows that the reset
    // released it.
    NewStaticObj(kColumn)->PlaceAt(36, 36, 0);
    CObjectManager::ReleaseAll();
    EXPECT_EQ(ThePlayer(), player);
    EXPECT_FALSE(player->IsPlaced());
    EXPECT_EQ(player->m_layers[3], nullptr);
    EXPECT_EQ(WorldLists().placed.Front(), nullptr);
    for (std::uint32_t s : {kItem, kItem + 2, kItem + 3, 2u})
        EXPECT_EQ(CObjectManager::FindObj(s), nullptr) << s;
    EXPECT_EQ(CObjectManager::FindObj(kItem + 1), carried);  // in the player's contents, not on a layer
    EXPECT_EQ(StaticObjectPool().Live(), 0);
    EXPECT_EQ(LiveMobileCount(), 1);
    ExpectListsSound();
}

// The service has to answer before a player exists, so the first question is asked ahead of
// MakePlayer and yields no value rather than false.
TEST_F(Manager, TheObjectServiceAnswersForThePlayer) {
    ObjectService& service = ObjectManagerService();
    EXPECT_FALSE(service.PlayerWarFlag().has_value());
    CPlayerMobile* player = MakePlayer();
    service.ApplyPlayerWarFlag(true);
    EXPECT_EQ(service.PlayerWarFlag(), std::optional<bool>(true));
    EXPECT_EQ(player->m_warMode, 1);
    EXPECT_FALSE(service.PlayerIsGhost());
    player->m_graphic = 403;
    EXPECT_TRUE(service.PlayerIsGhost());
    CMobile* m = AsMobile(Move(2, 400));
    AddObjLink(m);
    // Freeing the list must also clear each mobile's pointer to its node, or m_objLink would
    // dangle and the mobile could not be linked again below.
    service.FreeObjLinkList();
    EXPECT_EQ(m->m_objLink, nullptr);
    EXPECT_EQ(ObjLinkFront(), nullptr);
    AddObjLink(m);
    m->Release();  // the mobile's node goes with it
    EXPECT_EQ(ObjLinkFront(), nullptr);
}

// The cancel and the closing of the gump both come from Release, so a trade cannot outlive the
// mobile it belongs to.
TEST_F(Manager, AMobileGoingCancelsItsTrade) {
    MakePlayer();
    CMobile* m = AsMobile(Move(2, 400));
    m->m_tradeGump = 55;
    m->Release();
    EXPECT_TRUE(services.Called("SendTradeCancel 40000999"));
    EXPECT_TRUE(services.Called("CloseGump 55"));
}

}  // namespace

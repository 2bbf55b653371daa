// The object model: class answers, pools, names, hues and tile tests, containers and layers,
// barks, courses, status flags and lights.
#include "ObjectFixture.h"
#include "shared/base/world/ObjectService.h"

namespace {

using namespace datagen::sample;
using Objects = ObjectFixture;

// Tests add small offsets to this serial so that each item has its own.
constexpr std::uint32_t kItem = 0x40000001;

// The serial decides between item and mobile, and for items the graphic then picks the class. A
// serial of 0 in the table means the next free item serial.
TEST_F(Objects, RecordsMakeTheClassTheirSerialAndGraphicAsk) {
    struct Case {
        std::uint32_t serial;
        std::uint16_t graphic;
        bool corpse, map, container, mobile;
        std::uint16_t graphicAfter;
    };
    std::uint32_t next = kItem;
    // The answers overlap: a corpse is a container as well, and so is a mobile, while a map is
    // not. In the row with 0x4001 the bit 0x4000 is dropped, which leaves graphic 1.
    for (const Case c :
         {Case{0, 8198, true, false, true, false, 8198}, Case{0, kMap, false, true, false, false, kMap},
          Case{0, kBackpack, false, false, true, false, kBackpack},
          Case{0, kLeaf, false, false, false, false, kLeaf}, Case{0, 0x4001, false, false, false, false, 1},
          Case{5, 400, false, false, true, true, 400}}) {
        const std::uint32_t serial = c.serial != 0 ? c.serial : next++;
        CObj* o = Move(serial, c.graphic);
        ASSERT_NE(o, nullptr) << c.graphic;
        EXPECT_EQ(o->IsCorpse(), c.corpse) << c.graphic;
        EXPECT_EQ(o->IsMapItem(), c.map) << c.graphic;
        EXPECT_EQ(o->IsContainer(), c.container) << c.graphic;
        EXPECT_EQ(o->IsMobile(), c.mobile) << c.graphic;
        EXPECT_TRUE(o->IsDynamic());
        EXPECT_EQ(o->m_graphic, c.graphicAfter) << c.graphic;
    }
    CObj* statics = NewStaticObj(kColumn);
    EXPECT_FALSE(statics->IsDynamic());
    EXPECT_EQ(statics->Serial(), 0u);
    statics->Release();
    ExpectListsSound();
}

// The same questions are put to corpses, mobiles and plain items, whose answers come from the
// class, the graphic or the tile data.
TEST_F(Objects, SlotsAnswerPerClass) {
    CObj* corpse = Move(kItem, 8198);
    CMobile* ghost = AsMobile(Move(2, 402));
    CMobile* bird = AsMobile(Move(3, 5));
    CObj* light = Move(kItem + 1, kLeaf);
    CObj* heavy = Move(kItem + 2, kColumn);
    CObj* book = Move(kItem + 3, 3834);
    EXPECT_EQ(corpse->GetHeight(), 6);
    EXPECT_EQ(ghost->GetHeight(), 15);
    EXPECT_EQ(ghost->GetTileLight(), 1);
    EXPECT_TRUE(ghost->IsGhost());
    EXPECT_FALSE(bird->IsGhost());
    EXPECT_TRUE(light->IsMovable());   // weight 1
    EXPECT_FALSE(heavy->IsMovable());  // weight 255
    // The status flag overrides the weight: the column still weighs 255 but may now be moved.
    SetStatusFlags(heavy, StatusFlag::Movable);
    EXPECT_TRUE(heavy->IsMovable());
    EXPECT_FALSE(ghost->IsMovable());
    EXPECT_TRUE(book->IsSpellbook());
    EXPECT_FALSE(light->IsSpellbook());
    EXPECT_EQ(heavy->GetHeight(), 20);
    EXPECT_EQ(bird->ArtId(), 24861);
    EXPECT_EQ(ghost->ArtId(), -1);
    EXPECT_EQ(CMobile::ArtForBody(292), 24871);

    struct Noto {
        std::int32_t stored, mod;
        bool kind1, kind2;
    };
    // Stored values of 100 and more are reduced by hundreds, so 104 reads as 4, and the target
    // tests go by the reduced value. Such a value also clears the valid byte.
    for (const Noto n : {Noto{1, 1, false, true}, Noto{5, 5, true, false}, Noto{3, 3, true, true},
                         Noto{104, 4, true, false}}) {
        // The byte is shared by all objects and stays cleared once a large value was read, so it
        // is set again for each row and once more after the loop for later tests.
        NotorietyValidByte() = 1;
        bird->m_notoriety = n.stored;
        EXPECT_EQ(bird->GetNotoriety(), n.mod);
        EXPECT_EQ(bird->AllowsTargetKind1(), n.kind1) << n.stored;
        EXPECT_EQ(bird->AllowsTargetKind2(), n.kind2) << n.stored;
        EXPECT_EQ(NotorietyValidByte(), n.stored >= 100 ? 0 : 1);
    }
    NotorietyValidByte() = 1;
}

// Elements come from blocks, 512 for statics and 64 for items. A released element goes back to its
// pool, and the memory stays allocated.
TEST_F(Objects, PoolsGrowByBlocksAndReuseReleasedElements) {
    // The pool outlives a single test, so its size is compared with this starting value instead of
    // with zero.
    const auto allocated = StaticObjectPool().Allocated();
    std::vector<CObj*> statics;
    // One more than a block holds, which forces at least two blocks, 1024 elements.
    for (int i = 0; i < 513; ++i) statics.push_back(NewStaticObj(kColumn));
    EXPECT_EQ(StaticObjectPool().Live(), 513);
    EXPECT_GE(StaticObjectPool().Allocated(), 1024);
    EXPECT_EQ(StaticObjectPool().Allocated() % 512, 0);
    CObj* reused = statics.back();
    reused->Release();
    // The last released element is handed out first and must come back in its initial state, with
    // no position left from its former use. It is still the last entry of the vector, so the loop
    // below releases it exactly once.
    EXPECT_EQ(NewStaticObj(kLeaf), reused);
    EXPECT_EQ(reused->m_graphic, kLeaf);
    EXPECT_EQ(reused->m_x, -1);
    for (CObj* o : statics) o->Release();
    EXPECT_EQ(StaticObjectPool().Live(), 0);
    EXPECT_GE(StaticObjectPool().Allocated(), allocated);

    CItem* item = NewItemObj(kItem, kLeaf, 0);
    EXPECT_EQ(ItemObjectPool().Allocated() % 64, 0);
    EXPECT_EQ(WorldLists().objects.Front(), item);
    item->Release();
    EXPECT_EQ(WorldLists().objects.Front(), nullptr);
    EXPECT_EQ(ItemObjectPool().Live(), 0);
}

// There is no fixture here, so the test loads the shared tile table itself and empties it at the
// end.
TEST(TileNames, ArticlesAndPercentParts) {
    ReadTileData(datagen::BuildTileData({}, datagen::SampleStaticTiles()), TileData());
    // A 20-byte name without a terminator, and names with lone or unclosed percent signs.
    auto& raw = TileData().statics[100];
    raw.flags = StaticFlag::ArticleA;
    // All 20 bytes are filled, leaving no terminator; the name has to end at the size of the
    // field.
    std::fill(raw.name.begin(), raw.name.end(), 'x');
    auto& lone = TileData().statics[101];
    const char text[] = "100% cotton";
    // sizeof counts the closing zero, so it is copied too and ends the name inside the field.
    std::copy(text, text + sizeof text, lone.name.begin());
    auto& open = TileData().statics[102];
    const char unclosed[] = "bolt%s";
    std::copy(unclosed, unclosed + sizeof unclosed, open.name.begin());
    struct Case {
        std::int32_t tile;
        bool plural;
        const char* name;
    };
    // An article is put in front of singular names only, so the chest loses its "the" in the
    // plural. A percent sign without a partner stays in the name as it stands. Tile numbers
    // outside the table, -128 and 0x407E, give an empty name.
    for (const Case c :
         {Case{kLeaf, false, "a leaf"}, Case{kLeaf, true, "leaves"}, Case{kGoldCoin, false, "a gold coin"},
          Case{kGoldCoin, true, "gold coins"}, Case{kApple, false, "an apple"},
          Case{kChest, false, "the chest"}, Case{kChest, true, "chest"}, Case{kBridge, false, "bridge"},
          Case{100, false, "a xxxxxxxxxxxxxxxxxxxx"}, Case{101, true, "100% cotton"},
          Case{102, false, "bolt%s"}, Case{-128, false, ""}, Case{0x407E, true, ""}})
        EXPECT_EQ(GetTileName(c.tile, c.plural), c.name) << c.tile << " " << c.plural;
    ReadTileData({}, TileData());
}

// An amount above 1 switches an item to its plural name and to being drawn twice. The localized
// name keeps its form and gets the amount appended instead.
TEST_F(Objects, StacksAreNamedInThePluralAndDrawnDoubled) {
    CObj* apples = Move(kItem, kApple, 33, 33, 0, 0, 2);
    EXPECT_EQ(apples->GetName(), "apples");
    EXPECT_TRUE(apples->IsDrawnDoubled());
    CObj* one = Move(kItem + 1, kApple, 33, 33, 0, 0, 1);
    EXPECT_EQ(one->GetName(), "an apple");
    EXPECT_FALSE(one->IsDrawnDoubled());
    EXPECT_EQ(apples->GetLocalizedName(), one->GetLocalizedName() + u" : 2");
    CObj* coins = Move(kItem + 2, kGoldCoin, 33, 33, 0, 0, 9);
    EXPECT_FALSE(coins->IsDrawnDoubled());  // coins show piles instead
}

// The amount of a coin stack picks one of three neighbouring pictures: 0 and 1 show the first, 2
// to 5 the second, 6 and more the third.
TEST_F(Objects, CoinsShowThePileOfTheirAmount) {
    CObj* coins = Move(kItem, kGoldCoin);
    // If the increment counted for coins, each expected picture below would be off by 7.
    coins->m_increment = 7;  // ignored for coins
    for (auto [amount, step] : {std::pair{0, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {60000, 2}}) {
        coins->m_amount = static_cast<std::uint16_t>(amount);
        EXPECT_EQ(coins->ArtId(), 0x4000 + kGoldCoin + step) << amount;
    }
    EXPECT_TRUE(IsCoinGraphic(654));
    EXPECT_TRUE(IsCoinGraphic(3824));
    EXPECT_FALSE(IsCoinGraphic(3822));
    CObj* leaf = Move(kItem + 1, kLeaf);
    // For other items the increment is added to the picture number directly, here 3.
    leaf->m_increment = 3;
    EXPECT_EQ(leaf->ArtId(), 0x4000 + kLeaf + 3);
}

TEST(ObjectTests, HuesAndGraphicRanges) {
    struct HueCase {
        std::uint16_t in, out;
    };
    // The low 14 bits are the hue and the top two are flags. A hue of 3000 or more becomes 1 and
    // keeps its flags, so 0xC000 | 3000 gives 0xC001. With hue 0, 0x8000 is kept but 0x4000 is
    // dropped.
    for (const HueCase c : {HueCase{0, 0}, HueCase{0x8000, 0x8000}, HueCase{0x4000, 0}, HueCase{1, 1},
                            HueCase{2999, 2999}, HueCase{0x8000 | 2999, 0x8000 | 2999}, HueCase{3000, 1},
                            HueCase{0xC000 | 3000, 0xC001}, HueCase{0x3FFF, 1}, HueCase{0xFFFF, 0xC001}})
        EXPECT_EQ(ValidateHue(c.in), c.out) << c.in;

    // The values sit on the edges of the ranges, and the list after it probes just outside them.
    // 3617 is a gap between two accepted graphics.
    for (std::int32_t g : {3616, 3618, 3619, 4379, 4385, 4622, 4731, 7367, 7388, 7409, 7442, 7570, 7582})
        EXPECT_TRUE(IsBloodTile(g)) << g;
    for (std::int32_t g :
         {3615, 3617, 3620, 4378, 4386, 4732, 5000, 7366, 7389, 7408, 7443, 7569, 7583, 60000})
        EXPECT_FALSE(IsBloodTile(g)) << g;
    // Flesh and blood adjoin without overlapping: 7388 is blood, 7389 to 7408 flesh and 7409 blood
    // again. A shifted edge would fail in both lists.
    for (std::int32_t g : {6941, 6942, 7389, 7408, 7583, 7588, 7597, 7602}) EXPECT_TRUE(IsFleshTile(g)) << g;
    for (std::int32_t g : {6940, 6943, 7388, 7409, 7589, 7596, 7603}) EXPECT_FALSE(IsFleshTile(g)) << g;
    // Scrolls lie in two separate ranges, 3827 to 3833 and 7981 to 8044.
    for (std::int32_t g : {3827, 3833, 7981, 8044}) EXPECT_TRUE(IsSpellScroll(g)) << g;
    for (std::int32_t g : {3826, 3834, 7980, 8045}) EXPECT_FALSE(IsSpellScroll(g)) << g;
}

// The container's graphic decides where a new item is inserted, and on a tie the newer item goes
// in front of the older one.
TEST_F(Objects, ContainersKeepTheirFourOrders) {
    MakePlayer();
    struct Case {
        std::uint16_t container;
        std::vector<std::array<std::int32_t, 3>> adds;  // x, y, amount
        std::vector<std::uint32_t> order;               // serial offsets, head first
    };
    // The first container sorts by rising x, the second by falling y, the third by rising amount,
    // and the backpack puts the newest first. In the first row the x values 30, 10, 20, 20 give
    // the order 1, 3, 2, 0, as the fourth item passes the third at x 20.
    const std::vector<Case> cases{
        {11000 & 0x3FFF, {{30, 0, 1}, {10, 0, 1}, {20, 0, 1}, {20, 5, 1}}, {1, 3, 2, 0}},
        {4006, {{0, 10, 1}, {0, 30, 1}, {0, 20, 1}, {0, 20, 1}}, {1, 3, 2, 0}},
        {3834, {{0, 0, 5}, {0, 0, 1}, {0, 0, 3}, {0, 0, 3}}, {1, 3, 2, 0}},
        {kBackpack, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {2, 1, 0}},
    };
    std::uint32_t serial = kItem;
    for (const Case& c : cases) {
        CContainerObj* box = AsContainer(Move(serial++, c.container));
        ASSERT_NE(box, nullptr) << c.container;
        // The order is compared as offsets from this serial, so a row does not depend on how many
        // objects earlier rows made.
        const std::uint32_t first = serial;
        for (const auto& add : c.adds)
            AddTo(serial++, kLeaf, box->m_serial, static_cast<std::int16_t>(add[0]),
                  static_cast<std::int16_t>(add[1]), static_cast<std::uint16_t>(add[2]));
        std::vector<std::uint32_t> order;
        for (CObj* o = box->m_contents; o != nullptr; o = o->m_placedLinks.next)
            order.push_back(o->Serial() - first);
        EXPECT_EQ(order, c.order) << c.container;
    }
    ExpectListsSound();
}

// A record that names an unknown parent, or one that cannot hold anything, must not leave a stray
// object behind. A mobile counts as a container, so the player can be named.
TEST_F(Objects, ContainerRecordsNeedALiveContainer) {
    CPlayerMobile* player = MakePlayer(7);
    CObj* leaf = Move(kItem, kLeaf);
    AddTo(kItem + 1, kLeaf, 0x40000999);  // unknown container
    EXPECT_EQ(CObjectManager::FindObj(kItem + 1), nullptr);
    AddTo(kItem + 2, kLeaf, leaf->Serial());  // not a container
    EXPECT_EQ(CObjectManager::FindObj(kItem + 2), nullptr);
    CObj* intoPlayer = AddTo(kItem + 3, kLeaf, 7);
    ASSERT_NE(intoPlayer, nullptr);
    EXPECT_EQ(intoPlayer->Parent(), player);
    EXPECT_EQ(player->m_contents, intoPlayer);
    // The gump of a container reacts by its kind.
    CContainerObj* board = AsContainer(Move(kItem + 4, kBackpack));
    // The kind of the open gump decides the reaction to a new item: a bulletin board asks for the
    // message, with the serials of board and item, and a container gump shows the item.
    board->m_containerGump = 500;
    services.kinds[500] = ObjectGumpKind::BulletinBoard;
    AddTo(kItem + 5, kLeaf, kItem + 4);
    EXPECT_TRUE(services.Called("SendBulletinRequest 40000005 40000006"));
    services.kinds[500] = ObjectGumpKind::Container;
    AddTo(kItem + 6, kLeaf, kItem + 4);
    EXPECT_TRUE(services.Called("PlaceInContainerGump 500 40000007"));
    ExpectListsSound();
}

// RemoveFromWorld only unlinks. The object stays alive, without a parent, and can be placed or
// worn again, as the sword is at the end.
TEST_F(Objects, RemovingAContainedOrWornItemLeavesOnlyItsOwnPlace) {
    MakePlayer();
    CContainerObj* bag = AsContainer(Move(kItem, kBackpack));
    CObj* a = AddTo(kItem + 1, kLeaf, kItem);
    CObj* b = AddTo(kItem + 2, kLeaf, kItem);
    ASSERT_EQ(bag->m_contents, b);
    // The newest item heads the list, so this removes the head: the bag must point to the next
    // item, whose back link must become null.
    b->RemoveFromWorld();
    EXPECT_EQ(bag->m_contents, a);
    EXPECT_EQ(a->m_placedLinks.prev, nullptr);
    EXPECT_FALSE(b->IsPlaced());
    EXPECT_EQ(b->Parent(), nullptr);

    CMobile* m = AsMobile(Move(9, 400));
    CObj* sword = NewItemObj(kItem + 10, kLeaf, 0);
    CObj* shield = NewItemObj(kItem + 11, kLeaf, 0);
    CObj* horse = NewItemObj(kItem + 12, kLeaf, 0);
    sword->EquipOn(m, 1);
    shield->EquipOn(m, 2);
    // Layer 25 is the one that makes a mobile count as mounted.
    horse->EquipOn(m, 25);
    EXPECT_EQ(m->m_handsFull, 1);
    EXPECT_TRUE(m->IsMounted());
    EXPECT_TRUE(sword->IsWorn());
    EXPECT_TRUE(services.Called("RedrawPaperdolls 00000009"));
    // m_handsFull was 1 with layers 1 and 2 both filled. Taking layer 1 away resets it, although
    // the shield stays on layer 2.
    sword->RemoveFromWorld();
    EXPECT_EQ(m->m_layers[1], nullptr);
    EXPECT_EQ(m->m_layers[2], shield);
    EXPECT_EQ(m->m_handsFull, 0);
    horse->RemoveFromWorld();
    EXPECT_FALSE(m->IsMounted());
    // A layer past 29 leaves the item where it was.
    sword->EquipOn(m, 30);
    EXPECT_FALSE(sword->IsPlaced());
    EXPECT_TRUE(Logged("CObj::EquipOn: layer 30 is not a layer"));
    ExpectListsSound();
}

// An object shows at most three removable barks, newest first. Adding a fourth drops the oldest
// removable one and closes its gump.
TEST_F(Objects, BarksTrimOldestRemovableAndKeepKeptOnes) {
    CObj* o = Move(kItem, kLeaf);
    o->AddBark({"one"}, false);
    o->AddBark({"two"}, false);
    o->AddBark({"three"}, false);
    EXPECT_FALSE(services.Called("CloseGump 101"));
    o->AddBark({"four"}, false);  // "one" goes
    ASSERT_EQ(o->m_barks.size(), 3u);
    EXPECT_EQ(o->m_barks.front().text.text, "four");
    EXPECT_EQ(o->m_barks.back().text.text, "two");
    EXPECT_TRUE(services.Called("CloseGump 101"));

    CObj* k = Move(kItem + 1, kLeaf);
    k->AddBark({"kept a"}, true);
    k->AddBark({"kept b"}, true);
    k->AddBark({"kept c"}, true);
    // The limit gives way here: all three older barks are kept ones, so the new one makes four.
    // ClearBarks then takes away only this removable one.
    k->AddBark({"new"}, false);  // nothing removable: no trimming, no endless loop
    EXPECT_EQ(k->m_barks.size(), 4u);
    k->ClearBarks();
    EXPECT_EQ(k->m_barks.size(), 3u);
    services.calls.clear();
    // Releasing the owner closes the gumps of kept barks too. The first object used gumps 101 to
    // 104, so 105 belongs to "kept a". The flag for an owner going away holds only during the
    // release and must be down again afterwards.
    k->Release();
    EXPECT_TRUE(services.Called("CloseGump 105 owner going"));
    EXPECT_FALSE(BarkOwnerGoing());
}

// Barks are saved under the serial, so an object released and made again gets them back. They
// reopen without a second journal entry.
TEST_F(Objects, SavedBarksComeBackWithTheirObjectAndExpire) {
    MakePlayer();
    CObj* o = Move(kItem, kLeaf);
    o->AddBark({"hello", 5, 3, {11, 12}}, false);
    // Saving has to come before Release, which closes the barks and ends the object.
    CObjectManager::SaveBarks(o);
    o->Release();
    ASSERT_EQ(CObjectManager::SavedBarks().size(), 1u);
    services.calls.clear();
    CObj* back = Move(kItem, kLeaf);
    // Restoring happens inside the creation of the object, with the timing carried over, and takes
    // the entry out of the saved store.
    EXPECT_TRUE(services.Called("OpenBark hello unjournaled"));
    ASSERT_EQ(back->m_barks.size(), 1u);
    EXPECT_EQ(back->m_barks.front().text.timing[1], 12u);
    EXPECT_TRUE(CObjectManager::SavedBarks().empty());

    CObjectManager::SaveBarks(back);
    // A saved entry survives four expiry passes and goes in the fifth.
    for (int second = 0; second < 4; ++second) CObjectManager::ExpireSavedBarks();
    EXPECT_EQ(CObjectManager::SavedBarks().size(), 1u);
    CObjectManager::ExpireSavedBarks();
    EXPECT_TRUE(CObjectManager::SavedBarks().empty());
}

// EditCourse returns the number of points after the edit. A command that names a point outside the
// course changes nothing and returns the old count.
TEST_F(Objects, CourseEditsStayInsideThePoints) {
    CMapObj* map = static_cast<CMapObj*>(Move(kItem, kMap));
    map->m_courseGump = 300;
    struct Edit {
        std::int32_t command, index;
        std::uint16_t x;
        std::int32_t result;
        std::vector<std::uint16_t> xs;
    };
    // The rows run in order on one map. Command 1 appends and ignores the index, 2 inserts before
    // it, 3 replaces, 4 removes and 5 clears; 9 changes nothing. Inserting at 3 with three points
    // is allowed and appends, but 5 with four points is refused and logged.
    for (const Edit& e : std::vector<Edit>{{1, 0, 10, 1, {10}},
                                          {1, 0, 20, 2, {10, 20}},
                                          {2, 0, 5, 3, {5, 10, 20}},
                                          {2, 3, 25, 4, {5, 10, 20, 25}},
                                          {2, 5, 99, 4, {5, 10, 20, 25}},
                                          {3, 1, 11, 4, {5, 11, 20, 25}},
                                          {3, 4, 99, 4, {5, 11, 20, 25}},
                                          {4, 0, 0, 3, {11, 20, 25}},
                                          {4, 3, 0, 3, {11, 20, 25}},
                                          {4, -1, 0, 3, {11, 20, 25}},
                                          {9, 0, 0, 3, {11, 20, 25}},
                                          {5, 0, 0, 0, {}}}) {
        EXPECT_EQ(map->EditCourse(e.command, e.index, e.x, 0), e.result) << e.command << " " << e.index;
        std::vector<std::uint16_t> xs;
        for (const CoursePoint& p : map->m_course) xs.push_back(p.x);
        EXPECT_EQ(xs, e.xs) << e.command << " " << e.index;
    }
    EXPECT_TRUE(Logged("CMapObj::EditCourse: command 2 names point 5 of 4"));
    EXPECT_TRUE(services.Called("RedrawGump 300"));
}

// Flags take effect on change: a mobile's gumps close when it becomes hidden, not when a hidden
// one is reported hidden again. The player's own gumps stay open.
TEST_F(Objects, StatusFlagsHideMobilesAndSetWarMode) {
    CPlayerMobile* player = MakePlayer(1);
    CMobile* other = AsMobile(Move(2, 400));
    CMobile* ghost = AsMobile(Move(3, 402));
    SetStatusFlags(other, StatusFlag::Hidden | StatusFlag::WarMode);
    EXPECT_TRUE(services.Called("CloseGumpsOf 00000002"));
    EXPECT_EQ(other->m_warMode, 1);
    services.calls.clear();
    SetStatusFlags(other, StatusFlag::Hidden);  // not newly hidden
    EXPECT_FALSE(services.Called("CloseGumpsOf 00000002"));
    SetStatusFlags(player, StatusFlag::Hidden);
    EXPECT_FALSE(services.Called("CloseGumpsOf 00000001"));
    // A ghost keeps the flag in its status word but does not enter war mode.
    SetStatusFlags(ghost, StatusFlag::WarMode);
    EXPECT_EQ(ghost->m_warMode, 0);
    EXPECT_EQ(ghost->m_statusFlags, StatusFlag::WarMode);
}

// Lights are linked in a list of their own besides the world lists, whether they lie on the ground
// or are worn.
TEST_F(Objects, LightsJoinTheirListOnceAndThePersonalLightCounts) {
    CPlayerMobile* player = MakePlayer();
    CObj* lantern = Move(kItem, kLantern);
    CObj* fire = NewStaticObj(15875);  // a light by graphic
    fire->PlaceAt(34, 34, 0);
    EXPECT_TRUE(lantern->m_inLightList);
    EXPECT_TRUE(fire->m_inLightList);
    EXPECT_EQ(lantern->m_direction, 0);
    // Placing an object again must not link it a second time, which the list check after it would
    // catch.
    lantern->PlaceAt(35, 35, 0);  // again: still once in each list
    ExpectListsSound();
    CObj* held = NewItemObj(kItem + 1, kLantern, 0);
    held->EquipOn(player, 2);
    EXPECT_TRUE(held->m_inLightList);
    held->RemoveFromWorld();
    EXPECT_FALSE(held->m_inLightList);

    services.calls.clear();
    player->SetPersonalLight(4);
    EXPECT_TRUE(services.Called("AddOverallLight 4"));
    // The service is told the change, not the new level: going from 4 to 1 sends -3.
    player->SetPersonalLight(1);
    EXPECT_TRUE(services.Called("AddOverallLight -3"));
    lantern->SetPersonalLight(9);  // only the player has one
    EXPECT_EQ(static_cast<CItem*>(lantern)->m_lightLevel, 0);
    ExpectListsSound();
}

// Foliage placed in season 4 is left out of the draw list but still kept in the foliage list,
// unless tree canopies are switched on.
TEST_F(Objects, FoliageLeavesTheDrawListInWinterWithoutCanopies) {
    MakePlayer();
    std::int32_t season = 0;
    // The hook refers to the local variable, so assigning season below is enough to change what
    // the next placement sees.
    TheObjectHooks().season = [&] { return season; };
    CObj* summer = NewStaticObj(kTree);
    summer->PlaceAt(34, 34, 0);
    EXPECT_TRUE(summer->m_linked);
    season = 4;
    CObj* winter = NewStaticObj(kTree);
    winter->PlaceAt(35, 35, 0);
    EXPECT_FALSE(winter->m_linked);
    EXPECT_TRUE(WorldLists().foliage.Contains(winter));
    Config().treeCanopies = true;
    CObj* canopy = NewStaticObj(kTree);
    canopy->PlaceAt(36, 36, 0);
    EXPECT_TRUE(canopy->m_linked);
    ExpectListsSound();
}

// Heights combine the land with the objects on a cell. The column covers 5 to 25 and the bridge 2
// to 12, with its surface halfway up at 2 + 10 / 2 = 7.
TEST_F(Objects, TopZAndSpanningObjects) {
    MakePlayer();
    TheObjectHooks().landZ = [](std::int32_t x, std::int32_t) { return x == 41 ? 10 : 0; };
    CObj* column = NewStaticObj(kColumn);  // 20 high
    column->PlaceAt(40, 40, 5);
    CObj* bridge = NewStaticObj(kBridge);  // 10 high, surface at half
    bridge->PlaceAt(40, 40, 2);
    EXPECT_EQ(GetTopZAt(40, 40), 25);
    EXPECT_EQ(GetTopZAt(42, 42), 0);
    // No object stands here, so the land decides: corners of 10 and 0 average to 5.
    EXPECT_EQ(GetTopZAt(40, 39), 5);  // land corners (41, 39) = 10 and (40, 40) = 0
    // At 24 only the column reaches, and at 3 only the bridge, since the column starts at 5. The
    // top itself is not included, so 25 finds nothing.
    EXPECT_EQ(FindObjectSpanningZ(40, 40, 24), column);
    EXPECT_EQ(FindObjectSpanningZ(40, 40, 3), bridge);
    EXPECT_EQ(FindObjectSpanningZ(40, 40, 25), nullptr);
    EXPECT_EQ(bridge->GetSurfaceZ(), 7);
    EXPECT_EQ(column->GetSurfaceZ(), 25);
    EXPECT_TRUE(IsContainerTile(kBackpack));
    EXPECT_TRUE(IsMapTile(kMap));
    EXPECT_FALSE(IsMapTile(kBackpack));
    EXPECT_TRUE(CanDropAt(0, 0));
}

// A contained item's x and y are places within its container, not on the map. The range test
// climbs from the leaf through the inner bag to the outer one and uses its cell, 40,40.
TEST_F(Objects, ContainedObjectsAreInRangeAtTheirOutermostAncestor) {
    MakePlayer();
    CObj* bag = Move(kItem, kBackpack, 40, 40);
    CObj* inner = AddTo(kItem + 1, kBackpack, kItem);
    CObj* leaf = AddTo(kItem + 2, kLeaf, kItem + 1, 500, 500);
    EXPECT_TRUE(leaf->InRange(0, 40, 40));
    EXPECT_FALSE(leaf->InRange(0, 500, 500));
    EXPECT_TRUE(leaf->IsInside(bag));
    EXPECT_TRUE(leaf->IsInside(inner));
    EXPECT_FALSE(bag->IsInside(leaf));
    EXPECT_EQ(leaf->Outermost(), bag);
}

}  // namespace

namespace {

// The player has five key slots, and an empty one is marked by 0, which is also what TakeWalkKey
// returns when none is left. A further key is dropped while all are full.
TEST_F(Objects, PlayerWalkKeysFillTheFirstEmptySlotAndAreTakenInOrder) {
    CPlayerMobile* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    for (std::uint32_t key = 1; key <= 6; ++key) player->AddWalkKey(key * 10);  // the sixth finds no slot
    player->SetWalkKey(99, 5);  // no slot 5: ignored
    // This overwrites slot 1, which held 20, so 77 comes out second.
    player->SetWalkKey(77, 1);
    std::vector<std::uint32_t> taken;
    while (const std::uint32_t key = player->TakeWalkKey()) taken.push_back(key);
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{10, 77, 30, 40, 50}));
    // Through the object service: with a player the keys reach it.
    ObjectService& service = ObjectManagerService();
    EXPECT_TRUE(service.AddPlayerWalkKey(5));
    // The arguments are in the opposite order to SetWalkKey: slot 4 comes first, then key 6. The
    // empty slots between the two keys are passed over when taking.
    EXPECT_TRUE(service.SetPlayerWalkKey(4, 6));
    EXPECT_EQ(player->TakeWalkKey(), 5u);
    EXPECT_EQ(player->TakeWalkKey(), 6u);
    EXPECT_TRUE(service.ObjectExists(player->Serial()));
}

}  // namespace

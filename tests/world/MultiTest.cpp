// Multis: the component records, the components of a multi item and the placement preview.
#include <algorithm>
#include <cstring>

#include "ObjectFixture.h"
#include "shared/base/world/CMultiCompList.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/Multi.h"
#include "shared/base/world/MultiPreview.h"
#include "support/datagen/Multi.h"

namespace {

using datagen::MultiRecordSpec;
namespace dm = datagen::multi;

// House() sends this serial on every call, so a second call updates the same item instead of
// adding another. That is what the move and replace tests rely on.
constexpr std::uint32_t kHouseSerial = 0x40000100;
constexpr std::int32_t kNoFlagsOne = 5;   // record 0 and records of flags 0 and 2 only
constexpr std::int32_t kFarReaching = 6;  // one component 30 cells away
constexpr std::int32_t kHuge = 7;         // 10,000 records

// Adds three edge-case multis to the sample ones and rebuilds the cache, so every test can place a
// multi through House() and read its components back.
class Multis : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        std::vector<datagen::MultiSpec> multis = datagen::SampleMultis();
        multis.push_back(
            {kNoFlagsOne, {{dm::kSignPost, 0, 0, 0, 0}, {dm::kFloor, 1, 0, 0, 0}, {dm::kFloor, 0, 1, 0, 2}}});
        multis.push_back(
            {kFarReaching,
             {{dm::kSignPost, 0, 0, 0, 0}, {dm::kFloor, 30, 0, 0, 1}, {dm::kFloor, 1, 0, 0, 1}}});
        // Every record has flags 1 and y 0, and x runs from 0 to 99 a hundred times over. Record 0
        // only gives the item its graphic, so 10,000 records make 9,999 components.
        std::vector<MultiRecordSpec> huge(10'000, {dm::kFloor, 0, 0, 0, 1});
        for (std::size_t i = 0; i < huge.size(); ++i) huge[i].x = static_cast<std::int16_t>(i % 100);
        multis.push_back({kHuge, huge});
        WriteMultiItems(multis);
        MakePlayer();
    }
    // The preview is one global object, so it is deleted here even when a test stops early at a
    // failed ASSERT. It goes before the base teardown, which shuts down the object manager and
    // then checks that the pools are empty.
    void TearDown() override {
        DeleteMultiPreview();
        ObjectFixture::TearDown();
    }
    // The order matters: the cache is shut down before the file manager forgets the opened files,
    // and it is started again only once they can be looked up afresh. Otherwise the multis just
    // written might not be the ones read.
    void WriteMultiItems(const std::vector<datagen::MultiSpec>& multis) {
        datagen::WriteMultis(m_install, multis);
        CDHDCache::shutdown();
        ReopenFiles();
        CDHDCache::startup();
        CDHDCache::Init();
    }
    static std::vector<std::uint8_t> Raw(std::vector<std::uint8_t> bytes) { return bytes; }
    // A multi is asked for by an item graphic of 0x4000 plus its number, so kNoFlagsOne is sent as
    // 0x4005. The item is then looked up by serial, which means that a repeated call returns the
    // item already there, now moved or changed.
    CItem* House(std::int16_t x = 33, std::int16_t y = 33, std::int32_t multi = dm::kHouse) {
        return AsItem(Move(kHouseSerial, static_cast<std::uint16_t>(0x4000 + multi), x, y));
    }
    // Follows the older links from the newest node, so the last component made comes first. The
    // result is empty both for an item without a list and for one whose list has no entries; a
    // test that must tell these apart looks at m_multiComponents itself.
    static std::vector<CObj*> Components(const CItem& item) {
        std::vector<CObj*> out;
        if (item.m_multiComponents)
            for (auto* n = item.m_multiComponents->m_newest; n != nullptr; n = n->older)
                out.push_back(n->object);
        return out;
    }
    // Works out the expected number of components from the records. Record 0 is skipped because
    // the item itself shows it, and of the rest only flags of exactly 1 count: kFarReaching gives
    // 2 and kNoFlagsOne gives 0. The records must not be empty, since the count starts at begin()
    // + 1.
    static std::int32_t VisibleCount(const std::vector<MultiRecordSpec>& records) {
        return static_cast<std::int32_t>(std::count_if(
            records.begin() + 1, records.end(), [](const MultiRecordSpec& r) { return r.flags == 1; }));
    }
};

// Both encodings come from the same records. The little-endian bytes are read first and checked
// against the source, then serve as the reference for each converted length.
TEST(MultiRecords, BigEndianPacketFormConvertsToTheLittleEndianReading) {
    const std::vector<MultiRecordSpec> records = datagen::SampleHouse();
    const auto little = datagen::EncodeMultiRecords(records);
    const auto big = datagen::EncodeMultiRecordsBigEndian(records);
    const std::vector<MultiRecord> expected = ReadMultiRecords(little);
    ASSERT_EQ(expected.size(), records.size());
    EXPECT_EQ(expected[1].graphic, records[1].graphic);
    EXPECT_EQ(expected[1].x, records[1].x);
    EXPECT_EQ(expected.back().flags, 2u);

    struct Case {
        std::size_t length;
        std::size_t wholeRecords;
    };
    const std::size_t all = big.size();
    // A record takes 12 bytes and only whole ones are converted. One byte short of the full length
    // loses the last record, 11 bytes give none and 13 give one. A length 500 beyond the buffer
    // must stop at the records that are really there.
    for (const Case c : {Case{all, records.size()}, Case{all - 1, records.size() - 1}, Case{11, 0},
                         Case{13, 1}, Case{0, 0}, Case{all + 500, records.size()}}) {
        SCOPED_TRACE(c.length);
        const std::vector<std::uint8_t> host = ConvertMultiRecords(big, c.length);
        ASSERT_EQ(host.size(), c.wholeRecords * 12);
        for (std::size_t i = 0; i < c.wholeRecords; ++i) {
            MultiRecord got;
            // The converted bytes are picked apart by offset: graphic at 0, x at 2, y at 4 and z
            // at 6, two bytes each, then four bytes of flags at 8. Copying with memcpy avoids
            // reading a byte buffer through a pointer of another type.
            std::memcpy(&got.graphic, host.data() + i * 12, 2);
            std::memcpy(&got.x, host.data() + i * 12 + 2, 2);
            std::memcpy(&got.y, host.data() + i * 12 + 4, 2);
            std::memcpy(&got.z, host.data() + i * 12 + 6, 2);
            std::memcpy(&got.flags, host.data() + i * 12 + 8, 4);
            EXPECT_EQ(got.graphic, expected[i].graphic);
            EXPECT_EQ(got.x, expected[i].x);
            EXPECT_EQ(got.y, expected[i].y);
            EXPECT_EQ(got.z, expected[i].z);
            EXPECT_EQ(got.flags, expected[i].flags);
        }
    }
}

TEST_F(Multis, StartUpLineIsLogged) {
    MultiManager::startup();
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "MultiManager::startup: begin.\n"), m_log.end());
}

TEST_F(Multis, TheHouseShowsRecordZeroAndAComponentPerVisibleRecord) {
    CItem* house = House();
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->m_graphic, dm::kSignPost);
    EXPECT_EQ(house->m_drawHue, 0);
    const auto records = datagen::SampleHouse();
    const std::vector<CObj*> parts = Components(*house);
    ASSERT_EQ(static_cast<std::int32_t>(parts.size()), VisibleCount(records));
    EXPECT_EQ(house->m_multiComponents->m_multiNumber, dm::kHouse);
    EXPECT_EQ(house->m_multiComponents->m_placed, 1);
    EXPECT_EQ(house->m_multiComponents->m_extent, 2);
    // Newest first: the last visible record (a roof tile at 1, 1, 20) heads the list.
    const CMultiCompList::Node* newest = house->m_multiComponents->m_newest;
    EXPECT_EQ(newest->object->m_graphic, dm::kRoof);
    // A component stands at the item's cell plus its own offset: 33 + 1 gives 34 on both axes, and
    // z is 0 + 20.
    EXPECT_EQ(newest->object->m_x, 34);
    EXPECT_EQ(newest->object->m_y, 34);
    EXPECT_EQ(newest->object->m_z, 20);
    EXPECT_EQ(house->m_multiComponents->m_oldest->object->m_graphic, dm::kFloor);
    for (CObj* c : parts) {
        EXPECT_TRUE(c->IsMultiComp());
        EXPECT_TRUE(c->IsPlaced());
        EXPECT_EQ(c->m_drawHue, 0);
        EXPECT_NE(c->m_graphic, dm::kHidden);
        EXPECT_TRUE(WorldLists().multiComponents.Contains(c));
    }
    // The world-wide component list also has its newest entry in front, so with one house placed
    // both lists start with the same object.
    EXPECT_EQ(WorldLists().multiComponents.Front(), newest->object);
    ExpectListsSound();
}

// Neither flags 0 nor flags 2 makes a component, yet record 0 still gives the item its graphic
// whatever its own flags are. The list exists but is empty, unlike the items with too little data
// below, which get no list at all.
TEST_F(Multis, NoVisibleRecordShowsOnlyTheItemWithRecordZerosGraphic) {
    CItem* item = House(33, 33, kNoFlagsOne);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_graphic, dm::kSignPost);
    EXPECT_TRUE(item->IsPlaced());
    ASSERT_NE(item->m_multiComponents, nullptr);
    EXPECT_TRUE(item->m_multiComponents->Empty());
    EXPECT_EQ(WorldLists().multiComponents.Front(), nullptr);
}

TEST_F(Multis, AMovedHouseTakesItsComponentsAlongAndTheSamePlaceChangesNothing) {
    CItem* house = House(33, 33);
    const std::vector<CObj*> before = Components(*house);
    House(35, 31);
    ASSERT_EQ(Components(*house), before);  // the same objects, moved
    // Each node keeps its offset from the item, and a move adds that offset to the new place. The
    // roof tile at 1, 1 goes from 34, 34 to 36, 32. The item stands at z 0, so a component's z is
    // its dz alone.
    for (const auto* n = house->m_multiComponents->m_newest; n != nullptr; n = n->older) {
        EXPECT_EQ(n->object->m_x, 35 + n->dx);
        EXPECT_EQ(n->object->m_y, 31 + n->dy);
        EXPECT_EQ(n->object->m_z, n->dz);
    }
    // Placing moves an object to the front of the placed list: an update that places nothing
    // leaves the order as it is.
    std::vector<CObj*> order;
    for (CObj* o = WorldLists().placed.Front(); o != nullptr; o = o->m_placedLinks.next) order.push_back(o);
    House(35, 31);
    std::vector<CObj*> after;
    for (CObj* o = WorldLists().placed.Front(); o != nullptr; o = o->m_placedLinks.next) after.push_back(o);
    EXPECT_EQ(after, order);
    ExpectListsSound();
}

TEST_F(Multis, ANewMultiNumberReplacesTheComponents) {
    CItem* house = House(33, 33, dm::kHouse);
    const std::size_t houseParts = Components(*house).size();
    // Taken before the number changes, so that the difference shows what the swap gave back. The
    // sum below subtracts nothing for the ship, so it holds only while making the ship's
    // components does not lower this count.
    const std::int32_t freeBefore = StaticObjectPool().FreeCount();
    House(33, 33, dm::kShip);
    EXPECT_EQ(house->m_multiComponents->m_multiNumber, dm::kShip);
    EXPECT_EQ(static_cast<std::int32_t>(Components(*house).size()), VisibleCount(datagen::SampleShip()));
    // The house's components went to the static pool's free list.
    EXPECT_EQ(StaticObjectPool().FreeCount(), freeBefore + static_cast<std::int32_t>(houseParts));
    ExpectListsSound();
}

// The item's own range check must allow for its extent, while each component is judged by its own
// cell. With the centre at 73 the far component is 10 cells away and the near one 39; with the
// centre back at 32 they are 31 and 2 cells away.
TEST_F(Multis, TheExtentKeepsAFarReachingMultiInRangeAndComponentsFollowTheirOwnRange) {
    CItem* item = House(33, 33, kFarReaching);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_multiComponents->m_extent, 30);
    CObj* far = item->m_multiComponents->m_oldest->object;  // the record at 30, 0
    CObj* near = item->m_multiComponents->m_newest->object;
    ASSERT_EQ(far->m_x, 63);
    // The centre moves 40 cells east: the item is 40 away, in range through its extent; the
    // near component leaves the world by its own range, the far one comes into it.
    World().centerX = 73;
    CObjectManager::UpdateMovement();
    // The same pointer must come back: the item was kept, not released and made again, so the
    // component pointers taken above are still good to use.
    ASSERT_EQ(CObjectManager::FindObj(kHouseSerial), item);
    EXPECT_TRUE(far->IsPlaced());
    EXPECT_FALSE(near->IsPlaced());
    World().centerX = 32;
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(near->IsPlaced());
    EXPECT_FALSE(far->IsPlaced());
    ExpectListsSound();
}

TEST_F(Multis, WithKeepSetAWorldResetReleasesEachComponentOnce) {
    CItem* house = House();
    // Counted now, because the house and its list are gone after ReleaseAll and must not be read
    // any more.
    const auto parts = static_cast<std::int32_t>(Components(*house).size());
    // One component out of range, hence not in the placed list.
    World().centerX = 32;
    // This component still belongs to the house's list but can no longer be found by walking the
    // placed objects. The release count below comes out right only if it is reached some other
    // way, and if the placed ones are not released twice.
    house->m_multiComponents->m_newest->object->RemoveFromWorld();
    const std::int32_t freeBefore = StaticObjectPool().FreeCount();
    CObjectManager::ReleaseAll();
    EXPECT_EQ(StaticObjectPool().FreeCount(), freeBefore + parts);
    EXPECT_EQ(WorldLists().multiComponents.Front(), nullptr);
    EXPECT_EQ(CObjectManager::FindObj(kHouseSerial), nullptr);
    // Released components are handed out again as statics.
    CObj* reused = NewStaticObj(dm::kFloor);
    // An object from the pool must not carry over the mark of its earlier use, or a plain static
    // would be treated as part of a multi.
    EXPECT_FALSE(reused->IsMultiComp());
    reused->Release();
}

// With keep set, Clear leaves both the entries and the multi number alone, so releasing the
// components falls to someone else. The test does that itself from its own copy of the pointers
// and then drops the list, so that no entries for released objects stay with the house.
TEST_F(Multis, KeepLeavesTheListAsItIs) {
    CItem* house = House();
    const std::vector<CObj*> parts = Components(*house);
    house->m_multiComponents->SetKeepComponents(true);
    house->m_multiComponents->Clear();
    EXPECT_EQ(Components(*house), parts);
    EXPECT_EQ(house->m_multiComponents->m_multiNumber, dm::kHouse);
    for (CObj* c : parts) c->Release();  // as the placed-list walk does
    house->m_multiComponents.reset();
}

// Fewer than 12 bytes hold no whole record, so the item is placed without a list. From 12 bytes on
// there is a list, made from the whole records alone: 13 bytes give only record 0 and therefore no
// component.
TEST_F(Multis, HostileMultiItemsAreJustMovedOrReadWhole) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool hasData;
        std::size_t components;
    };
    const MultiRecordSpec post{dm::kSignPost, 0, 0, 0, 0}, floor{dm::kFloor, 1, 0, 0, 1};
    auto bytes = [](std::vector<MultiRecordSpec> r) { return datagen::EncodeMultiRecords(r); };
    std::vector<std::uint8_t> thirteen = bytes({post});
    thirteen.push_back(0xFF);
    std::vector<std::uint8_t> eleven = bytes({post});
    eleven.pop_back();
    const Case cases[] = {{"0 bytes", {}, false, 0},
                          {"11 bytes", eleven, false, 0},
                          {"13 bytes", thirteen, true, 0},
                          {"two records and a part",
                           [&] {
                               auto b = bytes({post, floor});
                               // Two records take 24 bytes, and with 7 more the item is 31 bytes
                               // long. The remainder of 7 is dropped, which leaves record 0 for
                               // the item and one component.
                               b.resize(b.size() + 7, 0xAB);
                               return b;
                           }(),
                           true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw bytes are written as multi 9, since WriteMultiItems takes only whole records.
        // Each case rewrites the file, so the cache and the file manager have to start over each
        // time as well.
        std::vector<datagen::Item> items = {{9, c.bytes, 0}};
        datagen::WriteIndexed(m_install, kFileMultiIdx, items);
        CDHDCache::shutdown();
        ReopenFiles();
        CDHDCache::startup();
        CDHDCache::Init();
        CItem* item = AsItem(Move(0x40000200, 0x4000 + 9, 34, 34));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsPlaced());
        EXPECT_EQ(item->m_x, 34);
        EXPECT_EQ(item->m_multiComponents != nullptr, c.hasData);
        EXPECT_EQ(Components(*item).size(), c.components);
        // The next case uses the same serial. Releasing the item here makes that case build a new
        // one instead of updating this one, which might still have its list.
        item->Release();
    }
    EXPECT_EQ(WorldLists().multiComponents.Front(), nullptr);
}

TEST_F(Multis, TenThousandRecordsMakeTheirComponents) {
    CItem* item = House(33, 33, kHuge);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_multiComponents->Size(), 9'999u);
    item->Release();
    EXPECT_EQ(WorldLists().multiComponents.Front(), nullptr);
    // Releasing the item has to release its components with it; no static may stay alive, not even
    // one of the 9,999.
    EXPECT_EQ(StaticObjectPool().Live(), 0);
}

// ---- the placement preview ------------------------------------------------------------------

TEST_F(Multis, LoadMultiTakesEveryRecordRelativeToTheTarget) {
    CMultiPreview preview;
    preview.LoadMulti(dm::kHouse, 10, 20, 5);
    ASSERT_NE(preview.List(), nullptr);
    const auto records = datagen::SampleHouse();
    EXPECT_EQ(preview.List()->kind, "multi");
    ASSERT_EQ(preview.List()->count, static_cast<std::int32_t>(records.size()));
    const MultiPreviewEntry& last = preview.List()->entries.back();  // a hidden record: kept
    EXPECT_EQ(last.graphic, dm::kHidden);
    // Offsets are stored as the record's place minus the target, so with a target x of 10 a record
    // at x 1 is kept as -9.
    EXPECT_EQ(last.x, records.back().x - 10);
    EXPECT_EQ(last.y, records.back().y - 20);
    EXPECT_EQ(last.z, records.back().z - 5);
    EXPECT_EQ(last.flags, 0u);
    EXPECT_TRUE(preview.Loaded());
    // Loading alone shows nothing, and -1 stands for no cell shown yet. ShowAt is what sets the
    // shown cell.
    EXPECT_EQ(preview.ShownX(), -1);
    // A multi without records loads nothing and keeps what was there.
    preview.LoadMulti(999, 0, 0, 0);
    EXPECT_EQ(preview.List()->kind, "multi");
}

TEST_F(Multis, LoadObjectListReadsOnlyTheRecordsGiven) {
    CMultiPreview preview;
    const ObjectListRecord records[] = {{dm::kFloor, 77, 100, 200, 3}, {dm::kDoor, 78, 101, 199, 0}};
    // The count says 50 but the span holds two records, so two are taken. The second one, at 101,
    // 199 with the target at 100, 200, becomes the offset 1, -1.
    preview.LoadObjectList(50, records, 100, 200, 0);
    ASSERT_NE(preview.List(), nullptr);
    EXPECT_EQ(preview.List()->kind, "objlist");
    ASSERT_EQ(preview.List()->count, 2);
    EXPECT_EQ(preview.List()->entries[0].value, 77);
    EXPECT_EQ(preview.List()->entries[0].z, 3);
    EXPECT_EQ(preview.List()->entries[1].x, 1);
    EXPECT_EQ(preview.List()->entries[1].y, -1);
    // A negative count is treated as zero. The call still replaces the earlier list, with one that
    // exists and has no entries.
    preview.LoadObjectList(-3, records, 0, 0, 0);
    EXPECT_EQ(preview.List()->count, 0);
}

TEST_F(Multis, ShowAtPlacesEachPieceOnTopOfItsCellAndRemovePiecesTakesThemAway) {
    CMultiPreview preview;
    const ObjectListRecord records[] = {{dm::kFloor, 0, 0, 0, 0}, {dm::kFloor, 0, 1, 1, 60}};
    preview.LoadObjectList(2, records, 0, 0, 0);
    // A tall column (20 high) under the second piece: the piece sits on it, whatever its z.
    CObj* column = NewStaticObj(datagen::sample::kColumn);
    column->PlaceAt(31, 31, 0);
    // The second piece has the offset 1, 1, so it lands at 31, 31, the cell with the column. Its
    // stored z of 60 is ignored in favour of the column's height of 20.
    preview.ShowAt(30, 30);
    ASSERT_EQ(preview.Pieces().size(), 2u);
    EXPECT_EQ(preview.Pieces()[0]->m_x, 30);
    EXPECT_EQ(preview.Pieces()[0]->m_z, 0);
    EXPECT_EQ(preview.Pieces()[1]->m_x, 31);
    EXPECT_EQ(preview.Pieces()[1]->m_y, 31);
    EXPECT_EQ(preview.Pieces()[1]->m_z, 20);
    EXPECT_TRUE(preview.Pieces()[1]->IsPlaced());
    EXPECT_EQ(preview.ShownX(), 30);
    EXPECT_EQ(preview.ShownY(), 30);
    EXPECT_EQ(preview.ShownZ(), 0);
    preview.RemovePieces();
    EXPECT_TRUE(preview.Pieces().empty());
    // Walks the whole placed list, because a piece dropped from Pieces() but still linked into the
    // world would otherwise go unnoticed.
    for (CObj* o = WorldLists().placed.Front(); o != nullptr; o = o->m_placedLinks.next)
        EXPECT_TRUE(o == column || o == ThePlayer());
    column->Release();
    ExpectListsSound();
}

TEST_F(Multis, CancelFreesALoadedList) {
    CMultiPreview preview;
    EXPECT_FALSE(preview.Cancel());  // nothing loaded
    preview.LoadMulti(dm::kHouse, 0, 0, 0);
    // Cancel returns false here just as it does with nothing loaded, so the return value does not
    // tell whether a list was freed. The two checks below do.
    EXPECT_FALSE(preview.Cancel());
    EXPECT_EQ(preview.List(), nullptr);
    EXPECT_FALSE(preview.Loaded());
}

TEST_F(Multis, TheServiceCancelsTheOnePreviewAndTheRenderDriverShowsItEachFrame) {
    CreateMultiPreview();
    CMultiPreview* preview = TheMultiPreview();
    ASSERT_NE(preview, nullptr);
    TheMultiPreviewService().Cancel();  // nothing pending: nothing happens
    preview->LoadMulti(dm::kShip, 0, 0, 0);
    std::int32_t shownFrames = 0;
    TheMultiPreviewHooks().cellUnderMouse = [&](std::int32_t& x, std::int32_t& y) {
        x = 33;
        y = 33;
        ++shownFrames;
        return true;
    };
    ASSERT_TRUE(RenderDriverHooks().previewActive());
    // Three hundred pieces each frame: more rectangles than the dirty list holds, so the frame
    // falls back to a full redraw and nothing stays filed between frames.
    for (int frame = 0; frame < 3; ++frame) {
        // The pieces are placed, drawn and taken away again within this one call, which is why
        // Pieces() is empty after each frame although the preview stays loaded.
        RenderDirtyRects();
        EXPECT_TRUE(preview->Pieces().empty());
        EXPECT_LE(Render().dirtyList.size(), kDirtyListPreviewLimit);
    }
    EXPECT_EQ(shownFrames, 3);
    EXPECT_EQ(preview->ShownX(), 33);
    TheMultiPreviewService().Cancel();
    // After a cancel the hook is still installed and answers false. After the deletion below the
    // hook itself is gone, so there it is tested as a function object and not called.
    EXPECT_FALSE(RenderDriverHooks().previewActive());
    // The cell callback holds a reference to shownFrames, a local of this test, so it must be
    // cleared before the test returns. The fixture's teardown does not do it.
    TheMultiPreviewHooks() = {};
    DeleteMultiPreview();
    EXPECT_EQ(TheMultiPreview(), nullptr);
    EXPECT_FALSE(RenderDriverHooks().previewActive);
}

}  // namespace

// Tile data: reading "tiledata.mul", records outside the table, and edits written back in place
// with the objects of the edited tiles refiled and the light and animated lists rebuilt.
#include "ObjectFixture.h"

#include "core/ByteReader.h"

namespace {

using datagen::StaticTileRecord;

// Exercises the tile tables at three levels: ReadTileData on plain bytes, lookups by tile number
// in the global tables, and CObjectManager edits that change both those tables and "tiledata.mul".
// An edit covers a group of 32 tiles, with groups 0 to 511 for land and 512 to 1023 for statics,
// so the first static tile of a group is (group - 512) * 32. The edit tests compare file bytes,
// table entries and world lists, and expect a refused edit to leave file and table as they were.
TEST(TileDataReader, ReadsRecordsAtTheirOffsetsAndZeroesWhatAShortFileLacks) {
    const auto file = datagen::BuildTileData(
        {{0x1234, 0x40, 77, "rock"}}, {{0x0FED, 0x800 | 0x4000, 5, 6, 0x12345678, 40, 41, 42, 7, "thing"}});
    TileDataTables tables;
    // The count covers all records in the file, not just the two given here: 16384 of land and as
    // many of statics.
    EXPECT_EQ(ReadTileData(file, tables), 2 * kTileCount);
    EXPECT_EQ(tables.land[0x1234].flags, 0x40u);
    EXPECT_EQ(tables.land[0x1234].texture, 77);
    EXPECT_EQ(std::string(tables.land[0x1234].name.data()), "rock");
    const StaticTileData& s = tables.statics[0x0FED];
    EXPECT_EQ(s.flags, 0x4800u);
    EXPECT_EQ(s.weight, 5);
    EXPECT_EQ(s.quality, 6);
    EXPECT_EQ(s.value, 0x12345678u);
    EXPECT_EQ(s.animation, 40);
    EXPECT_EQ(s.hue, 41);
    EXPECT_EQ(s.light, 42);
    EXPECT_EQ(s.height, 7);

    // A file cut inside the statics: records before the cut are read, the rest are zero even
    // when the tables held something before.
    const std::size_t cut = datagen::StaticTileOffset(0x0FED) + 10;
    // The cut falls 10 bytes into the 37-byte record of tile 0x0FED, so that record does not count
    // and its flags read as zero: 16384 + 4077 records remain.
    EXPECT_EQ(ReadTileData(std::span(file).first(cut), tables), kTileCount + 0x0FED);
    EXPECT_EQ(tables.land[0x1234].texture, 77);
    EXPECT_EQ(tables.statics[0x0FED].flags, 0u);
    // Empty input still clears the tables, land included.
    EXPECT_EQ(ReadTileData({}, tables), 0);
    EXPECT_EQ(tables.land[0x1234].texture, 0);
}

TEST(TileDataReader, TileNumbersOutsideTheTableReadAnEmptyRecord) {
    // All bits are set where a wrong lookup would land: entry 0 if -1 were clamped, 0x3FFF if
    // 0x4000 were. Any of them would give flags other than 0.
    TileData().statics[0].flags = 0xFFFFFFFF;
    TileData().statics[0x3FFF].flags = 0xFFFFFFFF;
    TileData().statics[0x7E].flags = 0xFFFFFFFF;  // what masking 0x407E would reach
    for (std::int32_t tile : {-128, -1, 0x4000, 0x407E, 0x7FFFFFFF}) {
        EXPECT_EQ(StaticTileAt(tile).flags, 0u) << tile;
        EXPECT_EQ(StaticTileFlags(tile), 0u) << tile;
        EXPECT_EQ(LandTileAt(tile).flags, 0u) << tile;
    }
    // The global tables outlive this test, so they are zeroed again.
    ReadTileData({}, TileData());
}

class TileDataEdit : public ObjectFixture {
protected:
    // Builds the data of a static edit, 4 + 32 * 37 = 1188 bytes. A given record goes to the place
    // tile % 32, the last one wins if two share a place, and places without one get a default
    // record. The group number is not part of the data; the caller passes it separately.
    std::vector<std::uint8_t> Group(std::uint32_t header, const std::vector<StaticTileRecord>& records) {
        velmor::ByteWriter w;
        w.u32le(header);
        for (std::int32_t i = 0; i < 32; ++i) {
            StaticTileRecord r;
            for (const auto& given : records)
                if (given.tile % 32 == i) r = given;
            w.bytes(datagen::EncodeStaticTileRecord(r));
        }
        return w.take();
    }
};

TEST_F(TileDataEdit, StaticGroupsAreWrittenAfterTheLandPartAndReadBack) {
    struct Case {
        std::int32_t group;
        std::size_t offset;
    };
    // The land part takes 512 * 836 = 428032 bytes and each group of statics 1188, so group 513
    // starts at 429220. The cases are the first, second and last group of statics.
    for (const Case c :
         {Case{512, 512u * 836}, Case{513, 512u * 836 + 1188}, Case{1023, 512u * 836 + 511u * 1188}}) {
        // The fourth tile of the group: 3 for group 512, 35 for 513 and 16355 for 1023.
        const std::int32_t tile = (c.group - 512) * 32 + 3;
        const auto data = Group(0xA1B2C3D4, {{tile, 0x40, 9, 0, 0, 0, 55, 0, 12, "edited"}});
        ASSERT_TRUE(CObjectManager::SetItemTileData(c.group, data)) << c.group;
        const auto file = m_install.readFile("tiledata.mul");
        // The size must stay the same, since an edit overwrites its group in place and neither
        // cuts nor extends the file.
        ASSERT_EQ(file.size(), datagen::kTileDataSize);
        EXPECT_TRUE(
            std::equal(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(c.offset)))
            << c.group;
        // The tables in memory change along with the file, without a new load.
        EXPECT_EQ(StaticTileAt(tile).height, 12);
        EXPECT_EQ(StaticTileAt(tile).hue, 55);
    }
    // A land group at g x 836, its header and records as given.
    velmor::ByteWriter land;
    land.u32le(7);
    for (int i = 0; i < 32; ++i) land.bytes(datagen::EncodeLandTileRecord({i, 0x80, 5, "marsh"}));
    ASSERT_TRUE(CObjectManager::SetLandTileData(3, land.span()));
    const auto file = m_install.readFile("tiledata.mul");
    EXPECT_TRUE(std::equal(land.data().begin(), land.data().end(), file.begin() + 3 * 836));
    // Tile 127 is the last of group 3, so the whole group has reached the table.
    EXPECT_EQ(LandTileAt(3 * 32 + 31).texture, 5);
}

TEST_F(TileDataEdit, ChangedListBitsRebuildTheLightAndAnimatedLists) {
    using datagen::sample::kColumn;
    CObj* column = NewStaticObj(kColumn);
    column->PlaceAt(33, 33, 0);
    EXPECT_FALSE(WorldLists().lights.Contains(column));
    // Taken after the column is placed, so that only changes made by the edit count.
    const auto before = services.lightListChanges;

    // Everything but the passed bits is the same in both edits, so a change in the lists can only
    // come from those bits.
    auto withBits = [&](std::uint32_t bits) {
        return Group(0, {{kColumn, 0x40 | 0x4000 | bits, 255, 0, 0, 0, 0, 0, 20, "column"}});
    };
    ASSERT_TRUE(
        CObjectManager::SetItemTileData(512, withBits(StaticFlag::LightSource | StaticFlag::Animated)));
    // The column is not touched between the edit and this check; the edit itself has to find
    // placed objects of the tile.
    EXPECT_TRUE(WorldLists().lights.Contains(column));
    EXPECT_TRUE(column->m_inLightList);
    EXPECT_TRUE(WorldLists().animated.Contains(column));
    EXPECT_GT(services.lightListChanges, before);

    ASSERT_TRUE(CObjectManager::SetItemTileData(512, withBits(0)));
    EXPECT_FALSE(WorldLists().lights.Contains(column));
    EXPECT_FALSE(column->m_inLightList);
    EXPECT_FALSE(WorldLists().animated.Contains(column));
    // Leaving the light and animated lists must not unlink the object itself.
    EXPECT_TRUE(column->m_linked);
    ExpectListsSound();
}

TEST_F(TileDataEdit, BadGroupsShortDataAndAMissingFileChangeNothing) {
    // Complete data with a height of 99, so the group number alone decides the first refusals, and
    // an edit that slipped through would show in the height.
    const auto good = Group(0, {{5, 0x40, 0, 0, 0, 0, 0, 0, 99, "x"}});
    const auto heightBefore = StaticTileAt(5).height;
    const auto fileBefore = m_install.readFile("tiledata.mul");
    EXPECT_FALSE(CObjectManager::SetItemTileData(-1, good));
    EXPECT_FALSE(CObjectManager::SetItemTileData(1024, good));
    // 511 is the last land group and 512 the first of statics, so each function must refuse the
    // number next to its own range.
    EXPECT_FALSE(CObjectManager::SetItemTileData(511, good));
    EXPECT_FALSE(CObjectManager::SetLandTileData(512, good));
    EXPECT_FALSE(CObjectManager::SetLandTileData(-1, good));
    // One byte short, 1187 of 1188, is already refused; a partial group is not applied.
    EXPECT_FALSE(CObjectManager::SetItemTileData(512, std::span(good).first(good.size() - 1)));
    EXPECT_TRUE(Logged("group -1 is not a group of statics"));
    EXPECT_TRUE(Logged("too few for a group of statics"));
    EXPECT_EQ(StaticTileAt(5).height, heightBefore);
    EXPECT_EQ(m_install.readFile("tiledata.mul"), fileBefore);

    m_install.removeFile("tiledata.mul");
    EXPECT_FALSE(CObjectManager::SetItemTileData(512, good));
    EXPECT_TRUE(Logged("CObjectManager::SetItemTileData: cannot open 'tiledata.mul'."));
    // With no file to write to, the table must keep its old height too, so memory and file cannot
    // drift apart.
    EXPECT_EQ(StaticTileAt(5).height, heightBefore);
}

TEST_F(TileDataEdit, AMissingOrShortFileLeavesEmptyRecords) {
    m_install.removeFile("tiledata.mul");
    ReopenFiles();
    CObjectManager::LoadTileData();
    EXPECT_TRUE(Logged("CObjectManager::SetItemTileData: cannot open 'tiledata.mul'."));
    EXPECT_EQ(StaticTileFlags(datagen::sample::kBackpack), 0u);

    const auto file = datagen::BuildTileData({}, datagen::SampleStaticTiles());
    // The file ends exactly where the backpack's record would begin: the leaf's record is still
    // read, while the backpack gets an empty one.
    m_install.writeFile("tiledata.mul",
                        std::span(file).first(datagen::StaticTileOffset(datagen::sample::kBackpack)));
    ReopenFiles();
    CObjectManager::LoadTileData();
    EXPECT_TRUE(Logged("CObjectManager::LoadTileData: 'tiledata.mul' holds"));
    EXPECT_EQ(StaticTileAt(datagen::sample::kLeaf).weight, 1);
    EXPECT_EQ(StaticTileFlags(datagen::sample::kBackpack), 0u);
}

}  // namespace

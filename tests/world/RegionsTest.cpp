// The regions file: its three layouts, short and hostile files, and the table of slots.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/base/world/Regions.h"
#include "support/DisplayFixture.h"
#include "support/datagen/Regions.h"

namespace {

// Encodes region records in the three file layouts and reads them back, first with ReadRegions on
// plain bytes and then through RegionManager::startup from a file. The helper fills a record with
// fixed values that differ from field to field, apart from the slot, so a field read at a wrong
// offset shows. The manager and its hooks are shared state: the table tests set hooks before
// startup, and TearDown shuts the manager down and clears them.
datagen::RegionRecord Region(std::int16_t slot, std::string name = "Greywood") {
    return {std::move(name), slot, {1, -2, 3, -4, 5, -6}, 0xDEADBEEF, "the forest", 7, 8, 9, 0xAB, 10};
}

}  // namespace

TEST(RegionsFile, ThreeLayoutsKeepTheFieldsTheyHave) {
    const datagen::RegionRecord record = Region(42);
    struct Case {
        std::int32_t layout;
        std::size_t bytes;
        std::int16_t value7, value9, value10;
        std::uint8_t flag;
        const char* second;
    };
    // Fields that a layout lacks are expected as zero or empty. Layouts 2 and 3 begin with a
    // 2-byte mark, and layout 3 is 4 bytes longer per record for value9 and value10, two bytes
    // each.
    for (const Case c : {Case{1, 58, 0, 0, 0, 0, ""}, Case{2, 2 + 103, 7, 0, 0, 0xAB, "the forest"},
                         Case{3, 2 + 107, 7, 9, 10, 0xAB, "the forest"}}) {
        SCOPED_TRACE(c.layout);
        const std::vector<std::uint8_t> bytes = datagen::EncodeRegions(c.layout, std::span(&record, 1));
        // Checking the encoded size first keeps an encoder mistake from looking like a reader
        // mistake.
        ASSERT_EQ(bytes.size(), c.bytes);
        const RegionFile file = ReadRegions(bytes);
        EXPECT_EQ(file.layout, c.layout);
        ASSERT_EQ(file.records.size(), 1u);
        const RegionRecord& r = file.records[0];
        EXPECT_STREQ(r.name.data(), "Greywood");
        EXPECT_EQ(r.slot, 42);
        EXPECT_EQ(r.values, (std::array<std::int16_t, 6>{1, -2, 3, -4, 5, -6}));
        EXPECT_STREQ(r.secondName.data(), c.second);
        EXPECT_EQ(r.value7, c.value7);
        EXPECT_EQ(r.value9, c.value9);
        EXPECT_EQ(r.value10, c.value10);
        EXPECT_EQ(r.flag, c.flag);
    }
}

TEST(RegionsFile, MalformedFilesKeepTheWholeRecordsBeforeTheCut) {
    const std::vector<datagen::RegionRecord> two = {Region(1), Region(2)};
    // Layout 1 has no mark in front, so the first two bytes of the file belong to the first name.
    std::vector<std::uint8_t> facd = datagen::EncodeRegions(1, two);
    facd[0] = 0xCD;  // the name starts with the bytes CD FA: below 0xFACE, so layout 1 from byte 0
    facd[1] = 0xFA;
    // 60 characters overfill the 40-byte name field, which leaves no room for a terminator in the
    // file.
    std::vector<std::uint8_t> longName =
        datagen::EncodeRegions(2, std::vector{Region(3, std::string(60, 'x'))});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t layout;
        std::size_t records;
    };
    // 2 + 2 * 103 = 208 bytes. Without the last byte the second record has 102 of its 103 bytes
    // and is dropped whole; the first 20 bytes hold the mark and only 18 bytes of a name.
    const std::vector<std::uint8_t> full = datagen::EncodeRegions(2, two);
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"one byte", {0xCE}, 0, 0},
        {"header only", {0xCE, 0xFA}, 2, 0},
        {"cut in the second record", std::vector<std::uint8_t>(full.begin(), full.end() - 1), 2, 1},
        {"cut in the first name", std::vector<std::uint8_t>(full.begin(), full.begin() + 20), 2, 0},
        {"0xFACD is layout 1 from byte 0", facd, 1, 2},
        {"a name of 40 bytes without terminator", longName, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegionFile file = ReadRegions(c.bytes);
        EXPECT_EQ(file.layout, c.layout);
        EXPECT_EQ(file.records.size(), c.records);
        // strlen needs a terminator, so the reader has to supply one after a name that fills its
        // field.
        for (const RegionRecord& r : file.records) EXPECT_LE(std::strlen(r.name.data()), kRegionNameBytes);
    }
    EXPECT_EQ(ReadRegions(longName).records[0].name.data(), std::string(40, 'x'));
}

TEST(RegionsFile, ReadingStopsAt8192Records) {
    // Eight records above the limit, all for slot 5, so the limit counts records read and not
    // different slots.
    const std::vector<datagen::RegionRecord> many(8200, Region(5));
    EXPECT_EQ(ReadRegions(datagen::EncodeRegions(1, many)).records.size(), kRegionSlots);
}

class RegionTable : public DisplayFixture {
protected:
    void TearDown() override {
        RegionManager::shutdown();
        TheRegionHooks() = {};
        DisplayFixture::TearDown();
    }
};

TEST_F(RegionTable, SlotsKeepTheLaterRecordAndSkipThoseOutOfRange) {
    // Slots 0 to 8191 are valid: 8191 is the last one, -1 and 8192 lie just outside, and slot 7
    // comes twice.
    const std::vector<datagen::RegionRecord> regions = {Region(7, "first"), Region(7, "second"),
                                                      Region(-1, "negative"), Region(8191, "last"),
                                                      Region(8192, "past")};
    datagen::WriteRegions(m_install, datagen::EncodeRegions(3, regions));
    // Only the word "goto" gives 12, so GotoIndex() below also proves which word was looked up.
    TheRegionHooks().typedCommandIndex = [](const char* word) {
        return std::string(word) == "goto" ? 12 : -1;
    };
    RegionManager::startup();
    EXPECT_TRUE(Logged("RegionManager::readRegionsIntoMemory: ???."));
    // Five records leave two slots filled: 7, where the second record replaces the first, and
    // 8191.
    EXPECT_EQ(RegionManager::Count(), 2u);
    ASSERT_NE(RegionManager::Region(7), nullptr);
    EXPECT_STREQ(RegionManager::Region(7)->name.data(), "second");
    // Of the three layouts only layout 3 carries this value, so the table was filled from that
    // layout.
    EXPECT_EQ(RegionManager::Region(7)->value10, 10);
    EXPECT_NE(RegionManager::Region(8191), nullptr);
    EXPECT_EQ(RegionManager::Region(8192), nullptr);
    EXPECT_TRUE(Logged("names slot -1"));
    EXPECT_TRUE(Logged("names slot 8192"));
    EXPECT_EQ(RegionManager::GotoIndex(), 12);
    RegionManager::shutdown();
    EXPECT_EQ(RegionManager::Count(), 0u);
}

TEST_F(RegionTable, AMissingFileLeavesTheTableEmpty) {
    RegionManager::startup();
    EXPECT_TRUE(Logged("RegionManager::readRegionsIntoMemory: cannot open file 'regions.mul'."));
    EXPECT_EQ(RegionManager::Count(), 0u);
    // This test sets no hook to look the word up, and -1 stands for no index.
    EXPECT_EQ(RegionManager::GotoIndex(), -1);
}

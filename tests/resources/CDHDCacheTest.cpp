// The data-file cache: both install kinds, verdata patches, the cache file's lists, bad files.
#include "shared/base/resources/CDHDCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "core/ByteReader.h"
#include "platform/InstallConfig.h"
#include "resources/LogCapture.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/IndexedFiles.h"
#include "support/datagen/Install.h"
#include "support/datagen/Multi.h"
#include "support/datagen/SampleInstall.h"

namespace {

using datagen::Item;

// The bytes rise by 7 and wrap at 256: Bytes(3, 250) is 250, 1, 8. Two different seeds differ at
// each position, so a mix-up of two items or a shifted read shows in a comparison.
std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Copies the item out of the span that GetCacheItem returns, so that it can be compared with a
// vector and kept while later calls change the cache. The item's extra value is dropped.
std::vector<std::uint8_t> ItemBytes(std::int32_t index, std::int32_t data, std::int32_t item) {
    const auto bytes = CDHDCache::GetCacheItem(index, data, item).bytes;
    return {bytes.begin(), bytes.end()};
}

class CDHDCacheTest : public ::testing::Test {
protected:
    void TearDown() override {
        CDHDCache::shutdown();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
    }
    // The sample's 17 files in `where` (the install folder or the CD's "client" folder).
    void writeSample(const datagen::Install& where) { datagen::WriteSampleDataFiles(where); }
    // The files have to be in place before this call. The folders are set before the file manager
    // starts and the settings before the cache does, and LoadVersionFile comes last, when the
    // cache is ready to take patches. SetExiting(false) clears what an earlier test may have left
    // behind.
    void start(bool maxInstall, std::int32_t cacheSize = 1, bool useVerData = true) {
        plat::setCommandLineInstall(hd.folder(), cd.folder());
        FileManager::startup();
        CDHDCache::SetSettings({maxInstall, cacheSize, useVerData});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        LoadVersionFile();
    }

    datagen::TempInstall hd{"cache-hd"};
    datagen::TempInstall cd{"cache-cd"};
    // Declared after `cd` because its initialiser uses it, and members are initialised in the
    // order of their declaration.
    datagen::Install cdClient{cd.root() / "client"};
};

// Art items of many sizes, some absent, one of length 0.
std::vector<Item> ArtItems() {
    // The fixed seed gives the same items on each run. Steps of 1 to 3 leave gaps in the numbers,
    // which ExpectArtItems needs for its absent item.
    std::mt19937 random(1234);
    std::vector<Item> items;
    for (std::int32_t n = 0; n < 300; n += 1 + static_cast<std::int32_t>(random() % 3)) {
        const std::size_t size = n == 10 ? 0 : 1 + random() % 5000;
        items.push_back({n, Bytes(size, static_cast<std::uint8_t>(n)), n * 3});
    }
    return items;
}

void ExpectArtItems(const std::vector<Item>& items) {
    for (const Item& item : items) {
        const CDHDCache::CacheItem got = CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, item.number);
        // Has to stop the test on a mismatch: std::equal below reads as many bytes from the cached
        // item as the expected one has, which would run past the end of a shorter one.
        ASSERT_EQ(got.bytes.size(), item.data.size()) << item.number;
        EXPECT_EQ(got.extra, item.extra);
        EXPECT_TRUE(std::equal(item.data.begin(), item.data.end(), got.bytes.begin())) << item.number;
    }
    std::int32_t absent = 0;
    // Finds the lowest number that is not in the list, which works because the items are in
    // ascending order. With items 0, 1 and 3 it counts up to 2 and stays there.
    for (const Item& item : items) absent = item.number == absent ? absent + 1 : absent;
    EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, absent).bytes.empty());  // never written
    EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, 100000).bytes.empty());  // past the index
}

TEST_F(CDHDCacheTest, MaximumInstallServesItemsFromTheInstallFolder) {
    writeSample(hd);
    const auto items = ArtItems();
    datagen::WriteIndexed(hd, kFileArtIdx, items);
    start(true);
    EXPECT_TRUE(CDHDCache::IsOnHD(kFileArt));
    ExpectArtItems(items);
    EXPECT_TRUE(CDHDCache::UsedBlocks().empty());
}

TEST_F(CDHDCacheTest, CdInstallCopiesItemsIntoTheCacheFile) {
    writeSample(cdClient);
    const auto items = ArtItems();
    datagen::WriteIndexed(cdClient, kFileArtIdx, items);
    start(false);
    EXPECT_FALSE(CDHDCache::IsOnHD(kFileArt));
    EXPECT_EQ(CDHDCache::CachePath(), hd.folder() + "cache0.qz");
    ExpectArtItems(items);
    ExpectArtItems(items);  // now every one a hit
    const auto used = CDHDCache::UsedBlocks();
    // This also shows that nothing was evicted or stored twice during the two passes. The item
    // numbers stay below 300, so one block of 4096 index records covers them.
    EXPECT_EQ(used.size(), items.size());  // one index block, every item but the empty one
    CDHDCache::shutdown();
    EXPECT_FALSE(std::filesystem::exists(hd.path("cache0.qz")));
}

TEST_F(CDHDCacheTest, FilesAreFoundIgnoringCaseOnTheCdWhenMissingFromTheInstall) {
    writeSample(cdClient);
    datagen::WriteIndexed(cdClient, "ARTIDX.MUL", "Art.Mul", std::vector<Item>{{5, {9, 8, 7}, 0}});
    // The sample wrote its own lower-case pair. With that gone, only the names in capitals are
    // left to be found, and item 5 comes from them.
    cdClient.removeFile("artidx.mul");
    cdClient.removeFile("art.mul");
    start(false);
    EXPECT_EQ(ItemBytes(kFileArtIdx, kFileArt, 5), (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST_F(CDHDCacheTest, MixedInstallTakesWhatTheInstallFolderHas) {
    writeSample(cdClient);
    const std::vector<Item> items{{0, {1, 2, 3}, 0}, {7, Bytes(100, 5), 4}};
    datagen::WriteIndexed(hd, kFileGumpIdx, items);  // index and data on HD
    datagen::WriteIndexed(cdClient, kFileMultiIdx, items);
    // The index is moved, not copied: it is written on the CD with its data, put into the install
    // folder and then removed from the CD. So one pair of files is split over both places, and
    // each file has to be located on its own.
    hd.writeFile("multi.idx", cdClient.readFile("multi.idx"));  // index on HD, data on CD
    cdClient.removeFile("multi.idx");
    start(false);
    EXPECT_TRUE(CDHDCache::IsOnHD(kFileGumpIdx));
    EXPECT_TRUE(CDHDCache::IsOnHD(kFileMultiIdx));
    EXPECT_FALSE(CDHDCache::IsOnHD(kFileMulti));
    EXPECT_EQ(ItemBytes(kFileGumpIdx, kFileGumpArt, 7), Bytes(100, 5));
    EXPECT_EQ(ItemBytes(kFileMultiIdx, kFileMulti, 7), Bytes(100, 5));
    EXPECT_EQ(CDHDCache::UsedBlocks().size(), 1u);  // only the multi item needed the cache
}

TEST_F(CDHDCacheTest, IndexRecordsAreCachedInBlocksOf4096) {
    writeSample(cdClient);
    std::vector<Item> items;
    for (std::int32_t n = 0; n < 5100; n += 50) items.push_back({n, {static_cast<std::uint8_t>(n)}, n});
    datagen::WriteIndexed(cdClient, kFileStaIdx0, items, 5100);  // the last block is partial
    start(false);
    // Record 5000 lies in the block that starts at 4096, at position 5000 - 4096 = 904. The block
    // is cached at its full 4096 records of 12 bytes, although the file has only 1004 records from
    // there on. The equal pointers below show that both calls look into the same cached block.
    const auto r5000 = CDHDCache::GetCacheRecord(kFileStaIdx0, 5000);
    ASSERT_EQ(r5000.size(), 12u);
    const auto used = CDHDCache::UsedBlocks();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].blockNumber, 4096);
    EXPECT_EQ(used[0].size, 4096 * 12);
    EXPECT_EQ(CDHDCache::GetCacheRecord(kFileStaIdx0, 4096).data() + 904 * 12, r5000.data());
    EXPECT_EQ(CDHDCache::ReadIndexRecord(r5000)->extra, 5000);  // the extra of item 5000
    // One byte short of a 12-byte record has to give an error, not a record filled in part.
    EXPECT_FALSE(CDHDCache::ReadIndexRecord(r5000.first(11)).ok());
    EXPECT_TRUE(CDHDCache::GetCacheRecord(kFileStaIdx0, 5100).empty());  // inside the block, past the file
    EXPECT_EQ(CDHDCache::UsedBlocks().size(), 1u);
    EXPECT_EQ(ItemBytes(kFileStaIdx0, kFileStatics0, 5050),
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(5050)}));
    EXPECT_EQ(ItemBytes(kFileStaIdx0, kFileStatics0, 50), (std::vector<std::uint8_t>{50}));
    EXPECT_EQ(CDHDCache::UsedBlocks().size(), 4u);  // two index blocks and two items
}

// With "CacheSize" 1 the data area holds 903,976 bytes: the index block (49,152) and three
// items of 250,000 fit.
TEST_F(CDHDCacheTest, EvictsLeastRecentlyUsedAndMergesNeighbours) {
    writeSample(cdClient);
    const std::vector<Item> items{{0, Bytes(250000, 1), 0},
                                  {1, Bytes(250000, 2), 0},
                                  {2, Bytes(250000, 3), 0},
                                  {3, Bytes(500000, 4), 0}};
    datagen::WriteIndexed(cdClient, kFileSoundIdx, items);
    start(false, 1);
    const std::int32_t dataArea = 1000000 - (24 + 96000);
    ASSERT_EQ(CDHDCache::FreeBlocks().size(), 1u);
    EXPECT_EQ(CDHDCache::FreeBlocks()[0].size, dataArea);

    EXPECT_EQ(ItemBytes(kFileSoundIdx, kFileSound, 0), items[0].data);  // A, at the top of the area
    EXPECT_EQ(ItemBytes(kFileSoundIdx, kFileSound, 1), items[1].data);  // B, below it
    EXPECT_EQ(ItemBytes(kFileSoundIdx, kFileSound, 2), items[2].data);  // C, below B
    EXPECT_EQ(ItemBytes(kFileSoundIdx, kFileSound, 0), items[0].data);  // A used again: B is now the oldest
    // The free rest is 903,976 - 49,152 - 750,000 = 104,824 bytes. Evicting B and C makes it
    // 604,824 in one piece, and D takes 500,000 of that, so the same 104,824 are left again. That
    // is why the size is compared with this value further down.
    const std::int32_t freeBefore = CDHDCache::FreeBlocks()[0].size;
    const std::int32_t sparesBefore = CDHDCache::SpareHeaderCount();

    // D needs 500,000: evicting B frees space next to nothing free; evicting C then merges
    // C with the free rest below it and with B's space above it.
    EXPECT_EQ(ItemBytes(kFileSoundIdx, kFileSound, 3), items[3].data);
    // The list runs from the most recently used block to the oldest. The index block stays near
    // the front because looking up D read it too, so it is not among the blocks evicted.
    const auto used = CDHDCache::UsedBlocks();
    ASSERT_EQ(used.size(), 3u);  // D, the index block, A
    EXPECT_EQ(used[0].blockNumber, 3);
    EXPECT_EQ(used[1].fileId, kFileSoundIdx);
    EXPECT_EQ(used[2].blockNumber, 0);
    const auto free = CDHDCache::FreeBlocks();
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].size, freeBefore);
    EXPECT_EQ(CDHDCache::SpareHeaderCount(), sparesBefore + 1);  // two items out, one in
    EXPECT_EQ(ItemBytes(kFileSoundIdx, kFileSound, 0), items[0].data);
}

TEST_F(CDHDCacheTest, ItemLargerThanTheCacheEndsWithCachingError) {
    writeSample(cdClient);
    // 950,000 bytes are more than the whole data area of 903,976, so evicting other blocks cannot
    // make room.
    datagen::WriteIndexed(cdClient, kFileSoundIdx, std::vector<Item>{{0, Bytes(950000, 1), 0}});
    start(false, 1);
    EXPECT_EXIT(ItemBytes(kFileSoundIdx, kFileSound, 0), ::testing::ExitedWithCode(1),
                "Cache is entirely filled with versioned data");
}

TEST_F(CDHDCacheTest, CacheSizeIsClampedIntoRange) {
    writeSample(cdClient);
    // The capture has to exist before start, because the warning is logged while the cache starts.
    // The file size shows the unit of the setting: 1 stands for 1,000,000 bytes.
    LogCapture log;
    start(false, -5);
    EXPECT_EQ(log.count("CacheSize -5 is outside 1..2000; using 1."), 1);
    EXPECT_EQ(std::filesystem::file_size(hd.path("cache0.qz")), 1000000u);
    EXPECT_EQ(CDHDCache::SpareHeaderCount(), 3999);
}

// The largest cache still fits the file's 32-bit offsets; a larger "CacheSize" would overflow them.
TEST_F(CDHDCacheTest, CacheSizeAboveTheLargestIsClampedToIt) {
    writeSample(cdClient);
    const auto items = ArtItems();
    datagen::WriteIndexed(cdClient, kFileArtIdx, items);
    LogCapture log;
    start(false, INT32_MAX);
    EXPECT_EQ(log.count("CacheSize 2147483647 is outside 1..2000; using 2000."), 1);
    // 2000 times 1,000,000 stays below the largest signed 32-bit value, 2,147,483,647.
    EXPECT_EQ(std::filesystem::file_size(hd.path("cache0.qz")), 2000000000u);
    ExpectArtItems(items);  // cached in at offsets near the end of the file and read back
}

TEST_F(CDHDCacheTest, MaximumInstallWithoutArtEnds) {
    writeSample(hd);
    hd.removeFile("art.mul");
    // start runs in a child process and ends there, so TearDown in this process shuts down a cache
    // and a file manager that this test never started.
    EXPECT_EXIT(start(true), ::testing::ExitedWithCode(1),
                "Failed to open '.*art.mul' from HD using a maximum install");
}

TEST_F(CDHDCacheTest, LaterVerdataRecordWinsAndLengthZeroHides) {
    writeSample(hd);
    datagen::WriteIndexed(hd, kFileArtIdx, std::vector<Item>{{1, {1}, 0}, {2, {2}, 0}, {3, {3}, 0}});
    // Item 1 is patched twice and the record further down the list counts, with its data and its
    // extra value. An empty patch makes item 2 absent though the file has it, and item 9 can be
    // read although only the patch knows it. A patch of a map has to be one full block of 196
    // bytes.
    const datagen::Patch patches[] = {
        {kFileArtIdx, 1, {10, 10}, 5},
        {kFileArtIdx, 1, {11, 11, 11}, 6},
        {kFileArtIdx, 2, {}, 0},
        {kFileArtIdx, 9, {99}, 0},  // an item the index does not have
        {kFileMap0, 0, Bytes(196, 50), 0},
        {kFileMap0, 1, {1, 2}, 0},  // the second is too short for a block
        {40, 0, {1}, 0},            // an id nobody reads
    };
    datagen::WriteVerdata(hd, patches);
    LogCapture log;
    start(true);
    const CDHDCache::CacheItem patched = CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, 1);
    EXPECT_EQ(patched.extra, 6);
    EXPECT_EQ(std::vector<std::uint8_t>(patched.bytes.begin(), patched.bytes.end()),
              (std::vector<std::uint8_t>{11, 11, 11}));
    EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, 2).bytes.empty());
    EXPECT_EQ(ItemBytes(kFileArtIdx, kFileArt, 3), (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(ItemBytes(kFileArtIdx, kFileArt, 9), (std::vector<std::uint8_t>{99}));
    const auto block = CDHDCache::GetCacheRecord(kFileMap0, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), Bytes(196, 50));
    EXPECT_TRUE(CDHDCache::GetCacheRecord(kFileMap0, 1).empty());
    EXPECT_EQ(log.count("patch of record 1 of 'map0.mul' is 2 bytes, not 196"), 1);

    // Both have to be shut down before start can run again with other settings. The same files
    // then give item 1 its own single byte.
    CDHDCache::shutdown();
    FileManager::shutdown();
    start(true, 1, false);  // without "UseVerData" the files speak for themselves
    EXPECT_EQ(ItemBytes(kFileArtIdx, kFileArt, 1), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(CDHDCache::PatchCount(), 0);
}

TEST_F(CDHDCacheTest, VerdataFoundOnlyOnTheCdIsMappedWhereItWasFound) {
    writeSample(cdClient);
    const datagen::Patch patches[] = {{kFileArtIdx, 1, {42, 43}, 0}};
    // The install folder is empty here and the name is in capitals, so the patch can only show if
    // the search goes on to the CD and ignores case.
    cdClient.writeFile("VERDATA.MUL", datagen::EncodeVerdata(patches));
    start(false);
    EXPECT_EQ(ItemBytes(kFileArtIdx, kFileArt, 1), (std::vector<std::uint8_t>{42, 43}));
}

TEST_F(CDHDCacheTest, VerdataPatchesInMemoryTablesThroughTheirOwners) {
    writeSample(hd);
    std::vector<std::pair<std::int32_t, std::size_t>> applied;
    // Registered before start, because LoadVersionFile hands out the patches. The target takes
    // items 0 to 374 of exactly 708 bytes: item 375 and the patch of 700 bytes give one warning
    // each. The patch without an owner adds no third.
    CDHDCache::SetVersionPatchTarget(kVerdataHues,
                                     {375, 708, [&](std::int32_t item, std::span<const std::uint8_t> p) {
                                          applied.push_back({item, p.size()});
                                      }});
    const datagen::Patch patches[] = {
        {kVerdataHues, 4, Bytes(708, 1), 0},
        {kVerdataHues, 375, Bytes(708, 1), 0},  // past the table
        {kVerdataHues, 5, Bytes(700, 1), 0},    // too short for a group
        {kVerdataFonts, 0, Bytes(30, 1), 0},    // nobody holds the fonts here
    };
    datagen::WriteVerdata(hd, patches);
    LogCapture log;
    start(true);
    EXPECT_EQ(applied, (std::vector<std::pair<std::int32_t, std::size_t>>{{4, 708}}));
    EXPECT_EQ(log.count("skipped", LogCapture::Kind::Warning), 2);
    // The callback holds a reference to the local `applied`, so it has to be taken out before this
    // test returns.
    CDHDCache::SetVersionPatchTarget(kVerdataHues, {});
}

TEST_F(CDHDCacheTest, RefusesItemsOnceTheProgramExits) {
    writeSample(hd);
    start(true);
    // The cache is still running with its files open; the flag alone makes it answer with an empty
    // item and an error.
    CDHDCache::SetExiting(true);
    LogCapture log;
    EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, 1).bytes.empty());
    EXPECT_EQ(log.count("'shutdownSequenceStarted'", LogCapture::Kind::Error), 1);
    CDHDCache::SetExiting(false);
}

// --- bad files -------------------------------------------------------------------------------

struct BadFileCase {
    const char* name;
    // Damages the files in the folder given, on top of a freshly written sample. `item` is then
    // asked for, and `logged` is a piece of text that has to appear in the log.
    std::function<void(const datagen::Install&)> write;
    std::int32_t item;
    const char* logged;
};

// Takes offset, length and extra as they are, unlike WriteIndexed, which is given items and their
// data. That allows records pointing anywhere.
std::vector<std::uint8_t> RawIndex(std::initializer_list<IndexRecord> records) {
    std::vector<IndexRecord> list(records);
    return datagen::EncodeIndex(list);
}

const std::vector<BadFileCase>& BadFiles() {
    static const std::vector<BadFileCase> cases{
        {"truncated last record",
         [](const datagen::Install& in) {
             // Two records take 24 bytes. Cutting the file to 19 keeps the first whole and leaves
             // 7 bytes of the second, the one asked for.
             auto index = RawIndex({{0, 4, 0}, {0, 4, 0}});
             index.resize(12 + 7);
             in.writeFile("artidx.mul", index);
             in.writeFile("art.mul", Bytes(16, 0));
         },
         1, "cut short by the end of the file"},
        {"item past the end of its data file",
         [](const datagen::Install& in) {
             // 10 + 7 = 17, one byte past the 16 of the data file.
             in.writeFile("artidx.mul", RawIndex({{0, 4, 0}, {10, 7, 0}}));
             in.writeFile("art.mul", Bytes(16, 0));
         },
         1, "lies outside the file"},
        {"offset plus length overflowing 32 bits",
         [](const datagen::Install& in) {
             // In signed 32 bits 8 + 2,147,483,647 would wrap to a negative sum, which a plain
             // comparison with the file's size would let through.
             in.writeFile("artidx.mul", RawIndex({{0, 4, 0}, {8, INT32_MAX, 0}}));
             in.writeFile("art.mul", Bytes(16, 0));
         },
         1, "lies outside the file"},
        {"negative length",
         [](const datagen::Install& in) {
             // The sum 4 - 8 = -4 also lies below the file's size, so the length has to be checked
             // by itself.
             in.writeFile("artidx.mul", RawIndex({{0, 4, 0}, {4, -8, 0}}));
             in.writeFile("art.mul", Bytes(16, 0));
         },
         1, "lies outside the file"},
        {"verdata record past the end of verdata",
         [](const datagen::Install& in) {
             // The data starts at 24, after the count of 4 bytes and one record of 20. The record
             // claims 100 bytes there, but only 10 follow.
             const datagen::VerdataRecord records[] = {{kFileArtIdx, 0, 24, 100, 0}};
             in.writeFile("verdata.mul", datagen::EncodeVerdataRecords(records, Bytes(10, 0)));
         },
         0, "lies outside"},
        {"verdata record with a negative item",
         [](const datagen::Install& in) {
             // Offset and length are right this time, so the item number is the only thing wrong.
             const datagen::VerdataRecord records[] = {{kFileArtIdx, -3, 24, 1, 0}};
             in.writeFile("verdata.mul", datagen::EncodeVerdataRecords(records, Bytes(1, 0)));
         },
         -3, "lies outside"},
        {"verdata count beyond the file",
         [](const datagen::Install& in) {
             // The count comes first in the file, lowest byte first: 0xFF, 0x7F is 32767.
             auto bytes = datagen::EncodeVerdataRecords({});
             bytes[0] = 0xFF;
             bytes[1] = 0x7F;
             in.writeFile("verdata.mul", bytes);
         },
         5, "claims 32767 records but holds 0"},
    };
    return cases;
}

TEST_F(CDHDCacheTest, BadFilesGiveAbsentItemsAndALogLine) {
    for (const bool maxInstall : {true, false}) {
        for (const BadFileCase& c : BadFiles()) {
            SCOPED_TRACE(std::string(c.name) + (maxInstall ? " (maximum install)" : " (CD)"));
            const datagen::Install& where = maxInstall ? static_cast<const datagen::Install&>(hd) : cdClient;
            writeSample(where);
            c.write(where);
            // In the CD round the install folder gets its own copy of the verdata file. It lies
            // outside `where`, so it is removed separately at the end of the round, or the next
            // case would still read it.
            if (!maxInstall && std::filesystem::exists(cdClient.path("verdata.mul")))
                hd.writeFile("verdata.mul", cdClient.readFile("verdata.mul"));
            // Created before start because faults in verdata can be logged while that file is
            // loaded, before an item is asked for.
            LogCapture log;
            start(maxInstall);
            EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, c.item).bytes.empty());
            EXPECT_GE(log.count(c.logged), 1);
            // Asked again, as for an item drawn every frame: still absent, but not reported again.
            log.clear();
            for (int frame = 0; frame < 3; ++frame)
                EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, c.item).bytes.empty());
            EXPECT_EQ(log.warnings(), 0);
            // The files are closed before the folder is deleted. The folder itself goes too and is
            // made again empty, so that nothing of one case is left for the next.
            CDHDCache::shutdown();
            FileManager::shutdown();
            std::filesystem::remove_all(where.root());
            hd.removeFile("verdata.mul");
            std::filesystem::create_directories(where.root());
        }
    }
}

// Item numbers from the server can be anything: the reports stop at a bound instead of
// remembering every number asked for.
TEST_F(CDHDCacheTest, ReportsOfBrokenItemsStopAtABound) {
    writeSample(cdClient);
    start(false);
    LogCapture log;
    // These are 6000 different numbers, all far past the index. The first 4096 are reported one by
    // one, then a single line says that reporting ends; the calls after that still return an empty
    // item.
    for (std::int32_t item = 100000; item < 106000; ++item)
        EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, item).bytes.empty());
    EXPECT_EQ(log.count("GetCacheItem(2)"), 4096);
    EXPECT_EQ(log.count("no more are reported until restart"), 1);
    // Shutting down the cache is enough to forget the numbers reported so far, so 100000, reported
    // once before, is reported again.
    CDHDCache::shutdown();
    start(false);
    log.clear();
    EXPECT_TRUE(CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, 100000).bytes.empty());
    EXPECT_EQ(log.count("GetCacheItem(2)"), 1);  // a restart reports afresh
}

TEST_F(CDHDCacheTest, LengthZeroAtAValidOffsetIsAnEmptyItem) {
    writeSample(cdClient);
    // Offset 3 lies inside the 8 bytes of data and the length is 0. The record is valid, so its
    // extra value 9 is still handed over.
    cdClient.writeFile("artidx.mul", RawIndex({{3, 0, 9}}));
    cdClient.writeFile("art.mul", Bytes(8, 0));
    start(false);
    LogCapture log;
    const CDHDCache::CacheItem item = CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, 0);
    EXPECT_TRUE(item.bytes.empty());
    EXPECT_EQ(item.extra, 9);
    EXPECT_EQ(log.warnings(), 0);  // an empty item is not a broken one
}

// --- the sample install ---------------------------------------------------------------------

TEST_F(CDHDCacheTest, TheSampleInstallStartsTheResourceManagers) {
    datagen::WriteSampleInstall(hd);
    start(true);
    // The table is used through a pointer right below, so a failed start has to end the test here.
    ASSERT_TRUE(DefManager::startup());
    EXPECT_EQ(DefManager::GetTable(DefManager::kBodyDef)->Remap(401, 0), 400u);
    // The sample's multis replace the placeholder items of "multi.idx"/"multi.mul".
    EXPECT_EQ(ItemBytes(kFileMultiIdx, kFileMulti, datagen::multi::kHouse).size(),
              datagen::SampleHouse().size() * 12);
    // TearDown shuts down only the cache and the file manager, so this one is ended by hand.
    DefManager::shutdown();
}

TEST_F(CDHDCacheTest, MapBlocksOfASparseMapFile) {
    writeSample(hd);
    // 393,216 blocks of 196 bytes make a file of about 77 MB. It is written sparse, with real
    // bytes for block 1000 alone and zeros read elsewhere.
    const std::uint64_t blocks = 768 * 512;
    const datagen::Install::Piece pieces[] = {{196 * 1000, Bytes(196, 9)}};
    hd.writeSparse("map0.mul", blocks * 196, pieces);
    start(true);
    const auto block = CDHDCache::GetCacheRecord(kFileMap0, 1000);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), Bytes(196, 9));
    // The block just before the written one has to be all zeros, so an offset wrong by even one
    // byte would show. The number `blocks` is the first past the end.
    const auto zeros = CDHDCache::GetCacheRecord(kFileMap0, 999);
    EXPECT_EQ(std::vector<std::uint8_t>(zeros.begin(), zeros.end()), std::vector<std::uint8_t>(196, 0));
    EXPECT_TRUE(CDHDCache::GetCacheRecord(kFileMap0, static_cast<std::int32_t>(blocks)).empty());
}

TEST(VelmorDatagen, WritesASampleInstallIntoTheFolderGiven) {
    datagen::TempInstall out{"datagen-tool"};
    const std::string command =
        std::string(VELMOR_BINARY_DIR) + "/tests/velmor-datagen --out " + out.folder() + " > /dev/null";
    // Runs the built tool as a program of its own. Without its files the checks below have nothing
    // to look at, so a failure ends the test.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const DataFileInfo& file : kDataFileTable)
        EXPECT_GT(std::filesystem::file_size(out.path(file.name)), 0u);
    for (const char* name : DefManager::kDefFileNames) EXPECT_TRUE(std::filesystem::exists(out.path(name)));
    // Four zero bytes are a count of 0 with no records: a valid file that patches nothing.
    EXPECT_EQ(out.readFile("verdata.mul"), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// --- edit mode -------------------------------------------------------------------------------

TEST_F(CDHDCacheTest, VersionedItemsAreWrittenIntoTheInstallFiles) {
    writeSample(hd);
    // The 4 makes the index four records long while only two items have data, so records 2 and 3
    // exist but are absent.
    datagen::WriteIndexed(hd, kFileMultiIdx, std::vector<Item>{{0, {1, 2, 3, 4}, 0}, {1, {5, 6}, 0}}, 4);
    start(true);
    const std::vector<std::uint8_t> shorter{9, 9};
    const std::vector<std::uint8_t> longer = Bytes(40, 3);
    CDHDCache::AddVersionedItem(kFileMultiIdx, kFileMulti, 0, 11, shorter);  // written in place
    CDHDCache::AddVersionedItem(kFileMultiIdx, kFileMulti, 1, 12, longer);   // appended
    CDHDCache::AddVersionedItem(kFileMultiIdx, kFileMulti, 3, 13, longer);   // was absent: appended
    CDHDCache::AddVersionedItem(kFileMultiIdx, kFileMulti, 2, 14, {});       // removed

    // The new contents are read back without a restart, so the running cache has to notice the
    // changed index and data files.
    const CDHDCache::CacheItem rewritten = CDHDCache::GetCacheItem(kFileMultiIdx, kFileMulti, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(rewritten.bytes.begin(), rewritten.bytes.end()), shorter);
    EXPECT_EQ(rewritten.extra, 11);
    EXPECT_EQ(ItemBytes(kFileMultiIdx, kFileMulti, 1), longer);
    EXPECT_EQ(ItemBytes(kFileMultiIdx, kFileMulti, 3), longer);
    const CDHDCache::CacheItem removed = CDHDCache::GetCacheItem(kFileMultiIdx, kFileMulti, 2);
    EXPECT_TRUE(removed.bytes.empty());
    EXPECT_EQ(removed.extra, 14);

    LogCapture log;
    CDHDCache::AddVersionedItem(kFileMultiIdx, kFileMulti, 4, 0, longer);  // past the index
    CDHDCache::AddVersionedItem(kFileMultiIdx, kFileMulti, -1, 0, longer);
    EXPECT_EQ(log.count("outside the 4 records of 'multi.idx'; nothing written"), 2);
    // Four records of 12 bytes: neither the appended items nor the two refused numbers made the
    // index longer.
    EXPECT_EQ(hd.readFile("multi.idx").size(), 48u);
}

TEST_F(CDHDCacheTest, VersionedItemOnCdDropsItsCachedCopy) {
    writeSample(cdClient);
    datagen::WriteIndexed(cdClient, kFileMultiIdx, std::vector<Item>{{0, {1, 2, 3, 4}, 0}});
    start(false);
    EXPECT_EQ(ItemBytes(kFileMultiIdx, kFileMulti, 0).size(), 4u);
    // The index block and the item itself. Both have to go when the item is versioned, because the
    // index record describes the old item as well.
    EXPECT_EQ(CDHDCache::UsedBlocks().size(), 2u);
    CDHDCache::AddVersionedItem(kFileMultiIdx, kFileMulti, 0, 0, std::vector<std::uint8_t>{7});
    EXPECT_TRUE(CDHDCache::UsedBlocks().empty());
    EXPECT_EQ(ItemBytes(kFileMultiIdx, kFileMulti, 0).size(), 4u);  // the CD is not written
}

}  // namespace

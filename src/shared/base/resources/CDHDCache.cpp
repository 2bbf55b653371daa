// CDHDCache: the data-file mappings, the cache file with its block lists, and the verdata patches.
#include "shared/base/resources/CDHDCache.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "core/ByteReader.h"
#include "platform/MessageBox.h"
#include "shared/base/foundation/ExitList.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CMMF.h"
#include "shared/base/resources/FileManager.h"

namespace {

// Cache file layout (little-endian, 32-bit signed, block indices with -1 as none):
//   0    header: used head, used tail, free head, free tail, spare head, spare tail
//   24   block headers: CacheSize x 4000 of {size, file id, data offset, next, prev, block number}
//   24 + 96000 x CacheSize   the data area, to the end of the file
constexpr std::int32_t kHeaderSize = 24;
// Six 32-bit fields, one for each BlockField.
constexpr std::int32_t kBlockHeaderSize = 24;
constexpr std::int32_t kBlocksPerUnit = 4000;
// One unit of CacheSize is 1,000,000 bytes for the whole file, headers included: 4000 headers take
// 96,000 of them.
constexpr std::int64_t kBytesPerUnit = 1000000;
constexpr std::int32_t kNone = -1;

// An enumerator's value times 4 is the field's byte position in the file, so the order of both
// enums is part of the layout.
enum HeaderField { kUsedHead, kUsedTail, kFreeHead, kFreeTail, kSpareHead, kSpareTail };
enum BlockField { kSize, kFileId, kDataOffset, kNext, kPrev, kBlockNumber };
// Lets the same link code serve the used, free and spare lists. A block header has one pair of
// links, so it can be in only one of the lists at a time.
struct ListSlots {
    HeaderField head;
    HeaderField tail;
};
constexpr ListSlots kUsedList{kUsedHead, kUsedTail};
constexpr ListSlots kFreeList{kFreeHead, kFreeTail};
constexpr ListSlots kSpareList{kSpareHead, kSpareTail};

// Offset and length name bytes of the mapped "verdata.mul", not of the file being patched.
struct PatchNode {
    std::int32_t offset;
    std::int32_t length;
    std::int32_t extra;
};

struct DataFile {
    std::unique_ptr<CMMF> map;
    // True means that the bytes are served straight from the mapping; otherwise they are copied
    // through the cache file first.
    bool onHD = false;
};

struct State {
    CDHDCache::Settings settings;
    bool exiting = false;
    bool started = false;
    bool initialised = false;
    std::string cachePath;
    // Set once the cache file has been opened, so that shutdown deletes only a file made by this
    // run.
    bool cacheMade = false;
    std::unique_ptr<CMMF_Wr> cache;
    std::int32_t numBlocks = 0;
    // Block number -> block index, per data file.
    std::array<std::unordered_map<std::int32_t, std::int32_t>, kDataFileCount> lookup;
    std::array<DataFile, kDataFileCount> files;
    // Item number -> patch, per data file; a later record of the file replaces an earlier one.
    std::array<std::unordered_map<std::int32_t, PatchNode>, kDataFileCount> patches;
    // The patch nodes hold offsets into this mapping, so whoever resets it must clear the patches
    // as well.
    std::unique_ptr<CMMF> verdata;
    std::unordered_map<std::int32_t, CDHDCache::VersionPatchTarget> patchTargets;
    // (file, item) pairs already reported as broken: an item drawn every frame is reported once.
    std::unordered_set<std::uint64_t> reported;
};
State g_state;
// Outside the state, which a shutdown resets: it only ever grows.
std::uint32_t g_contentVersion = 0;

// What was wrong with an item or record when it was reported.
enum class Fault : std::uint8_t { CutShort, OutsideFile, ShortPatch, NoRecord };

// Whether this is the first report of `fault` for an item or record of `file` since start-up.
// Item numbers can come from the server, so the set is bounded: past it nothing more is said.
bool FirstReport(Fault fault, std::int32_t file, std::int32_t item) {
    constexpr std::size_t kMaxReported = 4096;
    if (g_state.reported.size() >= kMaxReported) return false;
    // Fault from bit 40 up, file in bits 32 to 39, item below: fault 1, file 2, item 5 give
    // 0x10200000005. The casts through unsigned types keep a negative number from spreading into
    // the higher fields.
    const std::uint64_t key = static_cast<std::uint64_t>(fault) << 40 |
                              static_cast<std::uint64_t>(static_cast<std::uint8_t>(file)) << 32 |
                              static_cast<std::uint32_t>(item);
    if (!g_state.reported.insert(key).second) return false;
    // The report that fills the set still goes out, preceded by this single notice.
    if (g_state.reported.size() == kMaxReported)
        QZReport::warning("CDHDCache: %zu broken items reported; no more are reported until restart.\n",
                          kMaxReported);
    return true;
}

// --- the cache file's fields --------------------------------------------------------------

std::int32_t LoadI32(const std::uint8_t* p) {
    // Assembled as unsigned because shifting a high byte into the sign bit of an int is unsafe
    // arithmetic; bytes FF FF FF FF come out as -1, the value for no block.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
void StoreI32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Null in a maximum install, which makes no cache file, and after the file failed to open. The
// field accessors below do not test for it, so their callers check CacheMapped first.
std::uint8_t* CacheBase() {
    return g_state.cache ? g_state.cache->view() : nullptr;
}
bool CacheMapped() {
    return CacheBase() != nullptr;
}

std::int32_t Header(HeaderField field) {
    return LoadI32(CacheBase() + 4 * field);
}
void SetHeader(HeaderField field, std::int32_t value) {
    StoreI32(CacheBase() + 4 * field, value);
}
// Field kNext of block 3 lies at 24 + 3 * 24 + 4 * 3 = 108. The index is not checked, and -1 would
// land on the file header, so callers compare with kNone first.
std::int32_t Block(std::int32_t block, BlockField field) {
    return LoadI32(CacheBase() + kHeaderSize + static_cast<std::int64_t>(block) * kBlockHeaderSize +
                   4 * field);
}
void SetBlock(std::int32_t block, BlockField field, std::int32_t value) {
    StoreI32(CacheBase() + kHeaderSize + static_cast<std::int64_t>(block) * kBlockHeaderSize + 4 * field,
             value);
}
// A block's bytes in the cache file's data area.
std::span<std::uint8_t> BlockBytes(std::int32_t block) {
    // Data offsets count from the start of the cache file, not from the start of the data area, so
    // they apply to the whole mapping.
    return g_state.cache->data().subspan(static_cast<std::size_t>(Block(block, kDataOffset)),
                                         static_cast<std::size_t>(Block(block, kSize)));
}

// --- doubly linked lists of block headers -------------------------------------------------

void Unlink(ListSlots list, std::int32_t block) {
    const std::int32_t prev = Block(block, kPrev);
    const std::int32_t next = Block(block, kNext);
    if (prev == kNone)
        SetHeader(list.head, next);
    else
        SetBlock(prev, kNext, next);
    if (next == kNone)
        SetHeader(list.tail, prev);
    else
        SetBlock(next, kPrev, prev);
    // A block outside the lists has no links, so nothing can be followed from it into its former
    // list.
    SetBlock(block, kNext, kNone);
    SetBlock(block, kPrev, kNone);
}

// Inserts `block` before `before`, or at the tail when `before` is none.
void InsertBefore(ListSlots list, std::int32_t block, std::int32_t before) {
    // With a list of 4 and 7, inserting 9 before 7 finds prev = 4, links 9 to both, and then
    // points 4 and 7 at 9. The two tests below replace a missing neighbour by the head or tail
    // slot.
    const std::int32_t prev = before == kNone ? Header(list.tail) : Block(before, kPrev);
    SetBlock(block, kPrev, prev);
    SetBlock(block, kNext, before);
    if (prev == kNone)
        SetHeader(list.head, block);
    else
        SetBlock(prev, kNext, block);
    if (before == kNone)
        SetHeader(list.tail, block);
    else
        SetBlock(before, kPrev, block);
}

void PushFront(ListSlots list, std::int32_t block) {
    // An empty list has head none, which InsertBefore takes as "at the tail", so the block becomes
    // both head and tail.
    InsertBefore(list, block, Header(list.head));
}

std::vector<CDHDCache::BlockInfo> ListBlocks(ListSlots list) {
    std::vector<CDHDCache::BlockInfo> blocks;
    if (!CacheMapped()) return blocks;
    // The count limit ends the walk even if damaged links form a ring.
    for (std::int32_t b = Header(list.head);
         b != kNone && static_cast<std::int32_t>(blocks.size()) <= g_state.numBlocks; b = Block(b, kNext))
        blocks.push_back(
            {b, Block(b, kFileId), Block(b, kBlockNumber), Block(b, kDataOffset), Block(b, kSize)});
    return blocks;
}

// --- space ---------------------------------------------------------------------------------

// Returns a block's space to the free list, kept in ascending offset order, and merges it
// with the free neighbours it touches; their spare headers go back to the spare list. The
// block that now holds the space.
std::int32_t ReturnSpace(std::int32_t block) {
    // The block must already be off the used list. Ascending offsets matter because they make the
    // two list neighbours the only blocks that can touch this one.
    const std::int32_t offset = Block(block, kDataOffset);
    std::int32_t after = Header(kFreeHead);
    while (after != kNone && Block(after, kDataOffset) <= offset) after = Block(after, kNext);
    InsertBefore(kFreeList, block, after);

    const std::int32_t prev = Block(block, kPrev);
    // A free block at 1000 of size 200 touches one at 1200. The earlier header takes over the
    // size, and the later one becomes spare for a future split.
    if (prev != kNone && Block(prev, kDataOffset) + Block(prev, kSize) == Block(block, kDataOffset)) {
        SetBlock(prev, kSize, Block(prev, kSize) + Block(block, kSize));
        Unlink(kFreeList, block);
        PushFront(kSpareList, block);
        block = prev;
    }
    // Read after the first merge, when the block may be the earlier neighbour, so a gap between
    // two free blocks joins all three into one.
    const std::int32_t next = Block(block, kNext);
    if (next != kNone && Block(block, kDataOffset) + Block(block, kSize) == Block(next, kDataOffset)) {
        // The later header moves down to the start of the joined space. Its place in the list
        // stays right, since the block it absorbs was directly before it.
        SetBlock(next, kDataOffset, Block(block, kDataOffset));
        SetBlock(next, kSize, Block(next, kSize) + Block(block, kSize));
        Unlink(kFreeList, block);
        PushFront(kSpareList, block);
        block = next;
    }
    return block;
}

// The look-up entry goes first, found through the file and number in the block's header. Spans
// handed out earlier for this block lose their meaning, because the space may now be given to
// another item.
void EvictBlock(std::int32_t block) {
    const std::int32_t file = Block(block, kFileId);
    if (IsDataFileId(file)) g_state.lookup[file].erase(Block(block, kBlockNumber));
    Unlink(kUsedList, block);
    ReturnSpace(block);
}

// Reached when no used block is left to evict and the request still finds no room, so the data
// area must be able to hold the largest single block asked for.
[[noreturn]] void CacheFilledWithVersionedData() {
    const char* text =
        "Cache is entirely filled with versioned data.  Please increase your cache size, or buy an updated "
        "cd.";
    QZReport::error("CDHDCache::GetCacheSpace: %s\n", text);
    plat::messageBox(text, "Caching Error", plat::BoxButtons::Ok, plat::BoxIcon::Error);
    // The exit handlers are run explicitly before the process ends.
    ExitList::RunAll();
    std::exit(1);
}

void EvictLeastRecentlyUsed() {
    // New blocks and hits go to the front of the used list, so the tail is the one that has gone
    // unused for longest.
    const std::int32_t tail = Header(kUsedTail);
    if (tail == kNone) CacheFilledWithVersionedData();
    EvictBlock(tail);
}

void MoveToFront(std::int32_t block) {
    if (Header(kUsedHead) == block) return;
    Unlink(kUsedList, block);
    PushFront(kUsedList, block);
}

// The file id indexes an array without a check here; callers validate it.
std::optional<std::int32_t> FindCached(std::int32_t file, std::int32_t blockNumber) {
    const auto& map = g_state.lookup[file];
    const auto it = map.find(blockNumber);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// --- data files ------------------------------------------------------------------------------

std::int64_t FileSize(std::int32_t file) {
    const CMMF* map = g_state.files[file].map.get();
    // A file that is not mapped counts as 0 bytes long, so the bounds checks on records fail
    // without a test of their own.
    return map == nullptr || map->view() == nullptr ? 0 : map->size();
}

const std::uint8_t* FileView(std::int32_t file) {
    const CMMF* map = g_state.files[file].map.get();
    return map == nullptr ? nullptr : map->view();
}

std::span<const std::uint8_t> FileBytes(std::int32_t file) {
    const CMMF* map = g_state.files[file].map.get();
    return map == nullptr ? std::span<const std::uint8_t>() : map->data();
}

const PatchNode* FindPatch(std::int32_t file, std::int32_t item) {
    // The setting is read on each look-up, so switching it off hides patches that are already
    // loaded.
    if (!g_state.settings.useVerData || !g_state.verdata) return nullptr;
    const auto& map = g_state.patches[file];
    const auto it = map.find(item);
    return it == map.end() ? nullptr : &it->second;
}

// Offset and length were held against the file when it was loaded.
std::span<const std::uint8_t> PatchBytes(const PatchNode& patch) {
    return g_state.verdata->data().subspan(static_cast<std::size_t>(patch.offset),
                                           static_cast<std::size_t>(patch.length));
}

// Whether record `record` of `file` lies wholly inside the file. A file whose length is not a
// whole number of records has a cut-off last record: that one is absent too, and said so.
bool RecordInsideFile(std::int32_t file, std::int32_t record) {
    // With 12-byte records a file of 30 bytes holds records 0 and 1. Record 2 starts at 24 but
    // would end at 36, so it is reported as cut short; record 3 starts past the end and is refused
    // silently.
    const std::int64_t recordSize = kDataFileTable[file].recordSize;
    const std::int64_t start = record * recordSize;
    const std::int64_t size = FileSize(file);
    if (start + recordSize <= size) return true;
    if (start < size && FirstReport(Fault::CutShort, file, record))
        QZReport::warning("CDHDCache: record %d of '%s' is cut short by the end of the file (%lld bytes).\n",
                          record, kDataFileTable[file].name, static_cast<long long>(size));
    return false;
}

// The record's item when it lies inside the data file: offset + length in 64 bits, no negative
// length. A record that fails is treated as no item, with a line in the log.
bool ItemInsideFile(const IndexRecord& record, std::int32_t dataFile, std::int32_t item) {
    // The offset is not tested for being negative here; GetCacheItem does that before the call.
    if (record.length < 0 || static_cast<std::int64_t>(record.offset) + record.length > FileSize(dataFile)) {
        if (FirstReport(Fault::OutsideFile, dataFile, item))
            QZReport::warning(
                "CDHDCache::GetCacheItem: item %d of '%s' (offset %d, length %d) lies outside the file.\n",
                item, kDataFileTable[dataFile].name, record.offset, record.length);
        return false;
    }
    return true;
}

void DropCachedBlock(std::int32_t file, std::int32_t record) {
    // A file on the hard disk has no blocks in the cache, so there is nothing to drop.
    if (!CacheMapped() || g_state.files[file].onHD || record < 0) return;
    const std::int32_t perBlock = kDataFileTable[file].recordsPerBlock;
    if (auto block = FindCached(file, record - record % perBlock)) EvictBlock(*block);
}

std::string DataFilePath(const std::string& folder, std::int32_t file) {
    return FileManager::findInFolder(folder, kDataFileTable[file].name);
}

void MapDataFile(std::int32_t file, const std::string& path, bool onHD) {
    g_state.files[file].map = std::make_unique<CMMF>(path);
    g_state.files[file].map->Open();
    g_state.files[file].onHD = onHD;
}

std::int32_t ClampedCacheSize(std::int32_t requested) {
    // At least one unit is needed: with none there would be no block 0 to hold the free space.
    const std::int32_t size = std::clamp(requested, 1, CDHDCache::kMaxCacheSize);
    if (size != requested)
        QZReport::warning("CDHDCache::Init(): CacheSize %d is outside 1..%d; using %d.\n", requested,
                          CDHDCache::kMaxCacheSize, size);
    return size;
}

void MakeCacheFile() {
    const std::int32_t units = ClampedCacheSize(g_state.settings.cacheSize);
    const std::int64_t total = units * kBytesPerUnit;
    g_state.numBlocks = units * kBlocksPerUnit;
    // One unit gives 24 + 4000 * 24 = 96,024 for the start of the data, leaving 903,976 bytes for
    // blocks.
    const std::int32_t dataStart = kHeaderSize + g_state.numBlocks * kBlockHeaderSize;
    QZReport::print("CDHDCache::Init(): making a cache of size %lld bytes.\n", static_cast<long long>(total));
    // A cache file left by a run that did not end cleanly must not lend its old bytes.
    std::error_code ec;
    std::filesystem::remove(g_state.cachePath, ec);
    QZReport::print("CDHDCache::Init(): creating cache...\n");
    g_state.cache = std::make_unique<CMMF_Wr>(g_state.cachePath, total);
    QZReport::print("CDHDCache::Init(): opening cache...\n");
    // Without a cache file CacheMapped stays false, and reads that need the cache return nothing
    // with a warning rather than touching a null view.
    if (g_state.cache->Open() == nullptr) {
        g_state.cache.reset();
        return;
    }
    g_state.cacheMade = true;
    QZReport::print("CDHDCache::Init(): re-interpreting cache memory...\n");
    QZReport::print("CDHDCache::Init(): copying data into cache memory...\n");
    SetHeader(kUsedHead, kNone);
    SetHeader(kUsedTail, kNone);
    // Block 0 starts as the only free block and covers the whole data area; later blocks are split
    // off from it.
    SetHeader(kFreeHead, 0);
    SetHeader(kFreeTail, 0);
    SetBlock(0, kSize, static_cast<std::int32_t>(total - dataStart));
    SetBlock(0, kFileId, kNone);
    SetBlock(0, kDataOffset, dataStart);
    SetBlock(0, kNext, kNone);
    SetBlock(0, kPrev, kNone);
    SetBlock(0, kBlockNumber, kNone);
    QZReport::print("12. numBlockHeaders=%d\n", g_state.numBlocks);
    // The other headers own no space yet and are chained as spares. Block 1 has no predecessor
    // because block 0 belongs to the free list.
    for (std::int32_t b = 1; b < g_state.numBlocks; ++b) {
        SetBlock(b, kSize, 0);
        SetBlock(b, kFileId, kNone);
        SetBlock(b, kDataOffset, 0);
        SetBlock(b, kPrev, b == 1 ? kNone : b - 1);
        SetBlock(b, kNext, b + 1 < g_state.numBlocks ? b + 1 : kNone);
        SetBlock(b, kBlockNumber, kNone);
    }
    SetHeader(kSpareHead, g_state.numBlocks > 1 ? 1 : kNone);
    SetHeader(kSpareTail, g_state.numBlocks > 1 ? g_state.numBlocks - 1 : kNone);
    QZReport::print("CDHDCache::Init(): building cache lookup table...\n");
    for (auto& map : g_state.lookup) {
        map.clear();
        // The reservation saves rehashing and is no limit on the number of entries.
        map.reserve(static_cast<std::size_t>(g_state.numBlocks) / 4);
    }
}

// Spans taken from these mappings must no longer be used after this.
void ReleaseMappings() {
    for (DataFile& file : g_state.files) {
        file.map.reset();
        file.onHD = false;
    }
}

// A record size of 0 or less marks a file that cannot be read by record number; its items are
// reached through an index file.
bool ValidFixedRecordFile(std::int32_t file) {
    return IsDataFileId(file) && kDataFileTable[file].recordSize > 0;
}

}  // namespace

namespace CDHDCache {

void SetSettings(const Settings& settings) {
    // Cache size and install kind are read by Init, so changing them afterwards has no effect
    // until the next start.
    g_state.settings = settings;
}
Settings GetSettings() {
    return g_state.settings;
}
void SetExiting(bool exiting) {
    // While set, GetCacheItem returns empty items. Shutdown clears it along with the rest of the
    // state.
    g_state.exiting = exiting;
}

void startup() {
    QZReport::message("CDHDCache::startup(): begin.\n");
    ++g_contentVersion;
    for (auto& map : g_state.lookup) map.clear();
    ReleaseMappings();
    for (auto& map : g_state.patches) map.clear();
    g_state.verdata.reset();
    const std::int32_t instance = QZReport::getInstanceCount();
    if (instance != 0 && instance != 1)
        QZReport::fatal("CDHDCache::startup: currently no support for running >2 god clients.\n");
    // The first two instances get a cache file each, so they do not overwrite one another's
    // blocks. The folder is joined without a separator and must therefore end in one.
    g_state.cachePath = FileManager::getHDPath() + (instance == 0 ? "cache0.qz" : "cache1.qz");
    g_state.started = true;
}

void Init() {
    // Does its work once per start. It needs startup to have run before, since that sets the path
    // of the cache file.
    if (g_state.initialised) return;
    QZReport::print("CDHDCache::Init(): begin.\n");
    ++g_contentVersion;
    const std::string& hd = FileManager::getHDPath();
    if (g_state.settings.maxInstall) {
        QZReport::print("CDHDCache::Init(): CApp::hdConfig == MaxHD.\n");
        // The paths are all found before the first file is mapped, so a missing file stops the
        // start with nothing half mapped. No cache file is made in this branch.
        std::array<std::string, kDataFileCount> paths;
        for (std::int32_t file = 0; file < kDataFileCount; ++file) {
            paths[file] = DataFilePath(hd, file);
            if (paths[file].empty()) {
                const std::string wanted = hd + kDataFileTable[file].name;
                QZReport::error("CDHDCache::Init(): cannot open file '%s'.\n", wanted.c_str());
                QZReport::fatal(
                    "Failed to open '%s' from HD using a maximum install. Either this file is not readable, "
                    "your "
                    "system needs to be rebooted, or the file does not exist and you either need to "
                    "reinstall or "
                    "switch to a non-maximum install.\n",
                    wanted.c_str());
            }
        }
        for (std::int32_t file = 0; file < kDataFileCount; ++file) MapDataFile(file, paths[file], true);
        g_state.initialised = true;
        return;
    }

    MakeCacheFile();
    QZReport::print("CDHDCache::Init(): memory-mapping CD files...\n");
    const std::string& cd = FileManager::getCDPath();
    for (std::int32_t file = 0; file < kDataFileCount; ++file) {
        QZReport::print("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n",
                        (hd + kDataFileTable[file].name).c_str());
        std::string path = DataFilePath(hd, file);
        // A copy on the hard disk wins over the one on the CD, and this choice also decides
        // whether the file's reads go through the cache.
        bool onHD = !path.empty();
        if (!onHD && !cd.empty()) {
            QZReport::print("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n",
                            (cd + kDataFileTable[file].name).c_str());
            path = DataFilePath(cd, file);
        }
        if (path.empty()) {
            ReleaseMappings();
            QZReport::fatal(
                "Could not open the data file '%s' from either the hard disk or the CD. Please insert the "
                "Velmor "
                "Online CD. If the problem persists, please reinstall Velmor Online.\n",
                kDataFileTable[file].name);
        }
        MapDataFile(file, path, onHD);
    }
    g_state.initialised = true;
}

void shutdown() {
    // Makes a second call, or one without a start, do nothing.
    if (!g_state.started && !g_state.initialised && !g_state.cache) return;
    QZReport::print("CDHDCache::shutdown: shutting down...\n");
    ++g_contentVersion;
    for (auto& map : g_state.lookup) map.clear();
    g_state.cache.reset();  // written back to disk first
    ReleaseMappings();
    for (auto& map : g_state.patches) map.clear();
    g_state.verdata.reset();
    if (g_state.cacheMade) {
        QZReport::print("CDHDCache::shutdown: removing cache file '%s'\n", g_state.cachePath.c_str());
        // The error code form does not throw, so a file that cannot be deleted does not break the
        // shutdown.
        std::error_code ec;
        std::filesystem::remove(g_state.cachePath, ec);
    }
    const Settings settings = g_state.settings;
    auto targets = std::move(g_state.patchTargets);
    // Also forgets the broken items already reported and the exiting flag.
    g_state = State{};
    // What other managers and the configuration handed in stays for the next start.
    g_state.settings = settings;
    g_state.patchTargets = std::move(targets);
    QZReport::print("CDHDCache::shutdown: shut down\n");
}

// Sources are tried in order: a patch, the mapping of a file on the hard disk, a cached block, and
// last a read into the cache. A span into the cache holds only until a later call evicts its
// block, so copy what must last.
std::span<const std::uint8_t> GetCacheRecord(std::int32_t file, std::int32_t record) {
    if (!ValidFixedRecordFile(file) || record < 0) return {};
    const std::int32_t recordSize = kDataFileTable[file].recordSize;
    const auto size = static_cast<std::size_t>(recordSize);
    if (const PatchNode* patch = FindPatch(file, record)) {
        // A patch too short for the record gives no record at all; the file's own version is not
        // used in its place. A longer patch is cut to the record size below.
        if (patch->length != 0 && patch->length < recordSize) {
            if (FirstReport(Fault::ShortPatch, file, record))
                QZReport::warning(
                    "CDHDCache::GetCacheRecord: patch of record %d of '%s' is %d bytes, not %d.\n", record,
                    kDataFileTable[file].name, patch->length, recordSize);
            return {};
        }
        // A patch of length 0 hides the record.
        return patch->length == 0 ? std::span<const std::uint8_t>() : PatchBytes(*patch).first(size);
    }
    // Must come before the cache look-up. With 100 records and 32 to a block, the block from 96
    // holds four real records and zeros, and record 100 would otherwise be returned as a zero
    // record.
    if (!RecordInsideFile(file, record)) return {};
    if (g_state.files[file].onHD)
        return FileBytes(file).subspan(static_cast<std::size_t>(record) * size, size);

    // Blocks are keyed by their first record: with 32 to a block, record 75 belongs to block 64
    // and is the record at position 11 in it.
    const std::int32_t blockNumber = record - record % kDataFileTable[file].recordsPerBlock;
    if (CacheMapped()) {
        if (auto block = FindCached(file, blockNumber)) {
            MoveToFront(*block);
            return BlockBytes(*block).subspan(static_cast<std::size_t>(record - blockNumber) * size, size);
        }
    }
    return CacheIn(file, record);
}

// Meant for a miss. It does not look for an existing block, so calling it for a cached record
// would take a second block for the same key.
std::span<const std::uint8_t> CacheIn(std::int32_t file, std::int32_t record) {
    if (!CacheMapped()) {
        QZReport::warning("CDHDCache::CacheIn: code would have crashed. returning 0 instead.\n");
        return {};
    }
    if (!ValidFixedRecordFile(file) || record < 0) return {};
    const std::int32_t recordSize = kDataFileTable[file].recordSize;
    const std::int32_t blockNumber = record - record % kDataFileTable[file].recordsPerBlock;
    const std::int32_t blockBytes = kDataFileTable[file].recordsPerBlock * recordSize;
    const std::int64_t start = static_cast<std::int64_t>(blockNumber) * recordSize;
    if (!RecordInsideFile(file, record)) return {};

    // This may evict other blocks, so spans obtained from the cache before this point can no
    // longer be relied on.
    const std::int32_t block = GetCacheSpace(file, blockNumber, blockBytes);
    const std::span<std::uint8_t> data = BlockBytes(block);
    // The last block of a file is usually partial: copy what the file has, zero the rest.
    const std::int32_t copied = g_state.files[file].map->Read(start, blockBytes, data.data());
    std::fill(data.begin() + copied, data.end(), std::uint8_t{0});
    g_state.lookup[file][blockNumber] = block;
    return data.subspan(static_cast<std::size_t>(record - blockNumber) * static_cast<std::size_t>(recordSize),
                        static_cast<std::size_t>(recordSize));
}

// Raised by startup, Init, shutdown, LoadVersionFile and AddVersionedItem once its files are
// accepted. Eviction does not raise it, so an unchanged number does not prove that an old span
// into the cache still holds its item.
std::uint32_t ContentVersion() {
    return g_contentVersion;
}

velmor::Result<IndexRecord> ReadIndexRecord(std::span<const std::uint8_t> bytes) {
    velmor::ByteReader reader(bytes);
    IndexRecord record;
    record.offset = TRY(reader.readI32LE());
    record.length = TRY(reader.readI32LE());
    record.extra = TRY(reader.readI32LE());
    return record;
}

// Works in two steps: the index record gives offset, length and extra, and then the bytes come
// from the data file or its cached block. As with records, a cached item's span lasts only until
// its block is evicted.
CacheItem GetCacheItem(std::int32_t indexFile, std::int32_t dataFile, std::int32_t item) {
    if (g_state.exiting) {
        QZReport::error(
            "CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably crash if we did not "
            "set "
            "'*size = 0' and 'return NULL'!");
        return {};
    }
    if (!ValidFixedRecordFile(indexFile) || kDataFileTable[indexFile].recordSize != kIndexRecordSize ||
        !IsDataFileId(dataFile) || item < 0)
        return {};

    // Patches are filed under the index file's id and replace both the index record and the data.
    // A patch of length 0 gives an item without bytes but with the patch's extra value.
    if (const PatchNode* patch = FindPatch(indexFile, item)) return {PatchBytes(*patch), patch->extra};

    std::span<const std::uint8_t> raw;
    // When just one of the two files is on the hard disk, GetCacheRecord picks the right source
    // for the index by itself.
    if (g_state.files[indexFile].onHD && g_state.files[dataFile].onHD) {
        if (FileView(indexFile) == nullptr || FileView(dataFile) == nullptr) {
            QZReport::warning("CDHDCache::GetCacheItem(1): code would have crashed. returning 0 instead.\n");
            return {};
        }
        if (!RecordInsideFile(indexFile, item)) return {};
        raw =
            FileBytes(indexFile).subspan(static_cast<std::size_t>(item) * kIndexRecordSize, kIndexRecordSize);
    } else {
        raw = GetCacheRecord(indexFile, item);
        if (raw.empty()) {
            if (FirstReport(Fault::NoRecord, indexFile, item))
                QZReport::warning(
                    "CDHDCache::GetCacheItem(2): code would have crashed. returning 0 instead.\n");
            return {};
        }
    }
    // Read now: caching the item may evict the record's block.
    const auto parsed = ReadIndexRecord(raw);
    if (!parsed) return {};
    const IndexRecord record = *parsed;
    // An item without usable bytes still passes on the extra value of its index record.
    const CacheItem none{{}, record.extra};
    // A negative offset is how an empty item is stored, so it is tested first and not reported as
    // a broken record.
    if (record.offset < 0 || !ItemInsideFile(record, dataFile, item)) return none;
    const auto offset = static_cast<std::size_t>(record.offset);
    const auto length = static_cast<std::size_t>(record.length);
    // Empty items stop here as well, so no block header is spent on zero bytes.
    if (g_state.files[dataFile].onHD || length == 0)
        return {FileBytes(dataFile).subspan(offset, length), record.extra};

    if (!CacheMapped()) {
        QZReport::warning("CDHDCache::GetCacheSpace: code would have crashed. returning 0 instead.\n");
        return none;
    }
    // Unlike records, items are cached one to a block, keyed by the item number itself.
    if (auto block = FindCached(dataFile, item)) {
        MoveToFront(*block);
        const auto bytes = BlockBytes(*block);
        // The block was sized when the item was cached; taking the smaller length keeps the span
        // inside the block.
        return {bytes.first(std::min(bytes.size(), length)), record.extra};
    }
    const std::int32_t block = GetCacheSpace(dataFile, item, record.length);
    const std::span<std::uint8_t> data = BlockBytes(block);
    g_state.files[dataFile].map->Read(record.offset, record.length, data.data());
    g_state.lookup[dataFile][item] = block;
    return {data, record.extra};
}

// Takes the first free block that is large enough and evicts from the tail until there is one. The
// block comes back at the front of the used list with its bytes unset: the caller fills it and
// enters it in the look-up table.
std::int32_t GetCacheSpace(std::int32_t file, std::int32_t blockNumber, std::int32_t size) {
    if (!CacheMapped()) {
        QZReport::warning("CDHDCache::GetCacheSpace: code would have crashed. returning 0 instead.\n");
        // Block 0 is also a real block, so a caller cannot recognise this case by the result and
        // should check for a mapped cache beforehand.
        return 0;
    }
    for (;;) {
        std::int32_t fit = Header(kFreeHead);
        while (fit != kNone && Block(fit, kSize) < size) fit = Block(fit, kNext);
        if (fit == kNone) {
            // The freed space may have merged with its neighbours, so the search starts again from
            // the head. Each turn shortens the used list, so the loop ends.
            EvictLeastRecentlyUsed();
            continue;
        }
        std::int32_t taken = fit;
        // An exact fit changes lists under its own header, which avoids leaving a free block of
        // size 0 and needs no spare.
        if (Block(fit, kSize) == size) {
            Unlink(kFreeList, fit);
        } else {
            taken = Header(kSpareHead);
            if (taken == kNone) {
                // Splitting needs a header; evicting frees one when its space merges.
                EvictLeastRecentlyUsed();
                continue;
            }
            Unlink(kSpareList, taken);
            SetBlock(taken, kSize, size);
            // The piece is cut from the end: asking 200 of a free block at 1000 with 500 bytes
            // takes 1300 to 1499. The remainder keeps its offset and so its place in the ordered
            // free list.
            SetBlock(taken, kDataOffset, Block(fit, kDataOffset) + Block(fit, kSize) - size);
            SetBlock(fit, kSize, Block(fit, kSize) - size);
        }
        // EvictBlock needs both values to find the look-up entry it has to erase.
        SetBlock(taken, kFileId, file);
        SetBlock(taken, kBlockNumber, blockNumber);
        PushFront(kUsedList, taken);
        return taken;
    }
}

// Stores a new version of an item in the installed files: the data first, then the index record
// that points to it. A data file is rewritten in place when the new bytes fit and otherwise grows
// at its end.
void AddVersionedItem(std::int32_t indexFile, std::int32_t dataFile, std::int32_t item, std::int32_t extra,
                      std::span<const std::uint8_t> data) {
    if (!ValidFixedRecordFile(indexFile) || kDataFileTable[indexFile].recordSize != kIndexRecordSize ||
        !IsDataFileId(dataFile) || !g_state.files[indexFile].map || !g_state.files[dataFile].map) {
        QZReport::warning("CDHDCache::AddVersionedItem: no such files (%d, %d); nothing written.\n",
                          indexFile, dataFile);
        return;
    }
    ++g_contentVersion;
    // The item number comes from the network: it must name a record the index already has,
    // or the write would seek anywhere and grow the file without limit.
    const std::int64_t records = FileSize(indexFile) / kIndexRecordSize;
    if (item < 0 || item >= records || data.size() > static_cast<std::size_t>(INT32_MAX)) {
        QZReport::warning(
            "CDHDCache::AddVersionedItem: item %d is outside the %lld records of '%s'; nothing written.\n",
            item, static_cast<long long>(records), kDataFileTable[indexFile].name);
        return;
    }
    // Dropped before the write so that the next read cannot return the old bytes from the cache.
    DropCachedBlock(dataFile, item);
    DropCachedBlock(indexFile, item);
    // Files are changed only when both are on the hard disk; otherwise dropping the cached blocks
    // is all that happens.
    if (!g_state.files[indexFile].onHD || !g_state.files[dataFile].onHD) return;

    // The paths are copied while both mappings are open, for use after they are closed.
    const std::string indexPath = g_state.files[indexFile].map->name();
    const std::string dataPath = g_state.files[dataFile].map->name();
    auto openForUpdate = [](const std::string& path) {
        FileStream stream = FileManager::openAbsolute(path, "r+b");
        if (!stream)
            QZReport::fatal(
                "CDHDCache::AddVersionedItem: failed to open file '%s' with mode 'r+b'. check file "
                "attributes. file "
                "should be writable. old error message said 'You are using a maximum install, but do not "
                "have your "
                "CdRomDataPath set to the installed directory in your qz.cfg file. With a maximum install, "
                "this should "
                "not point to your cdrom drive, but instead to the location where the files are "
                "installed.'\n",
                path.c_str());
        return stream;
    };

    // Unmapped while the file is written, so spans into it from earlier calls become invalid.
    g_state.files[indexFile].map->Close();
    FileStream index = openForUpdate(indexPath);
    std::uint8_t old[kIndexRecordSize] = {};
    FileManager::seek(index, static_cast<std::int64_t>(item) * kIndexRecordSize, SEEK_SET);
    FileManager::read(old, 1, sizeof old, index);
    // The buffer starts as zeros, so if nothing could be read the old item counts as empty and new
    // bytes are appended.
    const IndexRecord previous = ReadIndexRecord(old).valueOr(IndexRecord{});
    const std::int32_t oldLength = std::max(previous.length, 0);
    const auto newLength = static_cast<std::int32_t>(data.size());

    IndexRecord updated{previous.offset, newLength, extra};
    bool dataReopened = false;
    // With 100 old bytes, 120 new ones are appended, while 80 overwrite the old place and leave
    // its last 20 bytes unused.
    if (newLength > oldLength || (previous.offset < 0 && newLength > 0)) {
        // Longer than before (or never stored): append at the end of the data file.
        g_state.files[dataFile].map->Close();
        dataReopened = true;
        FileStream out = openForUpdate(dataPath);
        FileManager::seek(out, 0, SEEK_END);
        const std::int64_t end = FileManager::tell(out);
        // Index records hold signed 32-bit offsets, so the end of the new item, computed in 64
        // bits, must stay within that range.
        if (end < 0 || end + newLength > INT32_MAX) {
            QZReport::warning("CDHDCache::AddVersionedItem: '%s' cannot grow past 2 GB; nothing written.\n",
                              dataPath.c_str());
            // Writes the old index record back unchanged, so the item keeps its former bytes and
            // extra value.
            updated = previous;
        } else {
            FileManager::write(data.data(), 1, data.size(), out);
            updated.offset = static_cast<std::int32_t>(end);
        }
        FileManager::close(out);
    } else if (newLength < 1) {
        // An emptied item needs no change to the data file, which is why that mapping stays open
        // in this branch.
        updated = {-1, 0, extra};
    } else {
        g_state.files[dataFile].map->Close();
        dataReopened = true;
        FileStream out = openForUpdate(dataPath);
        // The offset cannot be negative here: a non-empty item with a negative offset took the
        // append branch.
        FileManager::seek(out, previous.offset, SEEK_SET);
        FileManager::write(data.data(), 1, data.size(), out);
        FileManager::close(out);
    }
    velmor::ByteWriter bytes;
    bytes.u32le(static_cast<std::uint32_t>(updated.offset));
    bytes.u32le(static_cast<std::uint32_t>(updated.length));
    bytes.u32le(static_cast<std::uint32_t>(updated.extra));
    // The earlier read moved the position past the record, and a stream open for update needs a
    // seek between reading and writing.
    FileManager::seek(index, static_cast<std::int64_t>(item) * kIndexRecordSize, SEEK_SET);
    FileManager::write(bytes.data().data(), 1, bytes.size(), index);
    FileManager::close(index);
    // Mapped again only after the streams are closed, so buffered bytes have reached the files and
    // the new length is seen.
    if (dataReopened) g_state.files[dataFile].map->Open();
    g_state.files[indexFile].map->Open();
}

void SetVersionPatchTarget(std::int32_t fileId, VersionPatchTarget target) {
    // Replaces an earlier target for the same id. Patches are applied while "verdata.mul" is read
    // and are not repeated, so a target must be set before that.
    g_state.patchTargets[fileId] = std::move(target);
}

std::vector<BlockInfo> UsedBlocks() {
    return ListBlocks(kUsedList);
}
std::vector<BlockInfo> FreeBlocks() {
    return ListBlocks(kFreeList);
}
std::int32_t SpareHeaderCount() {
    return static_cast<std::int32_t>(ListBlocks(kSpareList).size());
}
std::int32_t IndexRecordCount(std::int32_t indexFile) {
    if (!ValidFixedRecordFile(indexFile)) return 0;
    // The division drops a cut-off last record: 30 bytes count as 2.
    return static_cast<std::int32_t>(FileSize(indexFile) / kIndexRecordSize);
}

bool IsOnHD(std::int32_t file) {
    return IsDataFileId(file) && g_state.files[file].onHD;
}
const std::string& CachePath() {
    return g_state.cachePath;
}
std::int32_t PatchCount() {
    std::size_t count = 0;
    // An item patched twice counts once, and patches applied to in-memory tables are not counted.
    for (const auto& map : g_state.patches) count += map.size();
    return static_cast<std::int32_t>(count);
}

}  // namespace CDHDCache

//   verdata.mul:  s32 count, then count x {s32 file id, s32 item, s32 offset, s32 length, s32 extra}
// Offsets count from the start of the file. Ids 0..16 patch an item of that file; 31, 32 and
// 33 go to the in-memory tables; others are ignored.
void LoadVersionFile() {
    if (!g_state.settings.useVerData) return;
    QZReport::message("LoadVersionFile(): begin.\n");
    ++g_contentVersion;
    // Patches of an earlier load point into the file they came from.
    for (auto& map : g_state.patches) map.clear();
    g_state.verdata.reset();
    FileStream stream = FileManager::open("verdata.mul", "rb");
    // The file is optional; without it no patches are in force.
    if (!stream) return;
    // Map the file that was found, wherever the search found it.
    const std::string path = FileManager::getActualName(stream);
    FileManager::close(stream);
    QZReport::message("LoadVersionFile(): mapping file '%s'.\n", path.c_str());
    auto verdata = std::make_unique<CMMF>(path);
    if (verdata->Open() == nullptr) return;

    velmor::ByteReader reader(verdata->data());
    const std::int64_t size = verdata->size();
    auto count = reader.readI32LE();
    if (!count || *count < 0) {
        QZReport::warning("LoadVersionFile(): '%s' has no valid record count; no patches.\n", path.c_str());
        return;
    }
    // After the 4-byte count a record takes 20 bytes, so a file of 64 bytes holds 3.
    const std::int64_t fits = (size - 4) / 20;
    if (*count > fits)
        QZReport::warning("LoadVersionFile(): '%s' claims %d records but holds %lld; reading those.\n",
                          path.c_str(), *count, static_cast<long long>(fits));
    const std::int64_t records = std::min<std::int64_t>(*count, fits);

    // Handed over only after the count proved valid; on the earlier returns the state has no patch
    // file, and FindPatch finds nothing.
    g_state.verdata = std::move(verdata);
    for (std::int64_t n = 0; n < records; ++n) {
        // The record count was cut to what the file holds, so the fallback values do not come into
        // play.
        const std::int32_t fileId = reader.readI32LE().valueOr(0);
        const std::int32_t item = reader.readI32LE().valueOr(0);
        const std::int32_t offset = reader.readI32LE().valueOr(0);
        const std::int32_t length = reader.readI32LE().valueOr(0);
        const std::int32_t extra = reader.readI32LE().valueOr(0);
        // The sum is made in 64 bits so that two large values cannot wrap past the test.
        // PatchBytes relies on this check and makes none itself.
        if (offset < 0 || length < 0 || static_cast<std::int64_t>(offset) + length > size || item < 0) {
            QZReport::warning(
                "LoadVersionFile(): record %lld (file %d, item %d, offset %d, length %d) lies outside '%s'; "
                "skipped.\n",
                static_cast<long long>(n), fileId, item, offset, length, path.c_str());
            continue;
        }
        if (IsDataFileId(fileId)) {
            g_state.patches[fileId][item] = PatchNode{offset, length, extra};
            continue;
        }
        if (fileId != kVerdataAnimData && fileId != kVerdataHues && fileId != kVerdataFonts) continue;
        const auto target = g_state.patchTargets.find(fileId);
        // A target without a function is how a manager that has shut down withdraws its table.
        if (target == g_state.patchTargets.end() || !target->second.apply) {
            QZReport::message(
                "LoadVersionFile(): nothing holds the table of file id %d; record %lld skipped.\n", fileId,
                static_cast<long long>(n));
            continue;
        }
        // The hue table, for example, accepts items 0 to 374 with at least 708 bytes each. The
        // item was already found not to be negative.
        if (item >= target->second.itemCount ||
            static_cast<std::size_t>(length) < target->second.minimumLength) {
            QZReport::warning(
                "LoadVersionFile(): record %lld patches item %d of file id %d with %d bytes; the table has "
                "%d items "
                "and needs %zu bytes. skipped.\n",
                static_cast<long long>(n), item, fileId, length, target->second.itemCount,
                target->second.minimumLength);
            continue;
        }
        // Applied at once in file order, so the last patch of an entry wins. The bytes are a view
        // of the mapping, so the function must copy what it keeps.
        target->second.apply(item, g_state.verdata->data().subspan(static_cast<std::size_t>(offset),
                                                                   static_cast<std::size_t>(length)));
    }
}

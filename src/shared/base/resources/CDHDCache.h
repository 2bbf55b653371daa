// CDHDCache: read-only access to the 17 indexed data files, mapped from the install folder or
// copied on demand from the CD into a cache file, with "verdata.mul" patches over both.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"
#include "shared/base/resources/DataFileTable.h"

namespace CDHDCache {

// What the configuration decides for the cache: "HdUsage" (max: every file from the install
// folder), "CacheSize" (millions of bytes, for a non-maximum install) and "UseVerData". The
// configuration code passes them before Init and LoadVersionFile run.
struct Settings {
    bool maxInstall = true;
    std::int32_t cacheSize = 0;
    bool useVerData = true;
};
void SetSettings(const Settings& settings);
Settings GetSettings();

// "CacheSize" is kept within 1..kMaxCacheSize so that every size and offset of the cache file
// fits its 32-bit fields.
constexpr std::int32_t kMaxCacheSize = 2000;

// Set once the program has begun to exit: items are then refused.
void SetExiting(bool exiting);

void startup();
// Maps the data files (and makes the cache file for a non-maximum install); runs once.
void Init();
// Releases every mapping and deletes the cache file; safe to call twice.
void shutdown();

// A fixed-size record (of an index file or "map0.mul"): its recordSize bytes, or empty. On a
// CD install the bytes lie in the cache file: borrowed, valid until the next request.
std::span<const std::uint8_t> GetCacheRecord(std::int32_t file, std::int32_t record);
// Copies the block of records holding `record` into the cache; the record's bytes, or empty.
std::span<const std::uint8_t> CacheIn(std::int32_t file, std::int32_t record);

// One item of a data file as the cache hands it out. The bytes are borrowed: on a CD install
// they lie in a cache block that the next request may evict and fill with another item, so a
// caller that keeps an item past its next request copies it first.
struct CacheItem {
    std::span<const std::uint8_t> bytes;  // empty when the item is absent or holds nothing
    std::int32_t extra = 0;               // the index record's third field, as the data kind means it
};
// Item `item` of data file `dataFile` as indexed by `indexFile`.
CacheItem GetCacheItem(std::int32_t indexFile, std::int32_t dataFile, std::int32_t item);
// Grows whenever what items hold may have changed (the files mapped or released, patches
// loaded, an item written): a reader that keeps checked copies of items drops them then.
std::uint32_t ContentVersion();
// One 12-byte index record: s32 offset | s32 length | s32 extra, little-endian.
velmor::Result<IndexRecord> ReadIndexRecord(std::span<const std::uint8_t> bytes);

// The index of a cache block of `size` bytes, taken for `file`'s block `blockNumber`, evicting
// the least recently used blocks as needed.
std::int32_t GetCacheSpace(std::int32_t file, std::int32_t blockNumber, std::int32_t size);
// Writes an updated item into the install folder's index and data files (edit mode).
void AddVersionedItem(std::int32_t indexFile, std::int32_t dataFile, std::int32_t item, std::int32_t extra,
                      std::span<const std::uint8_t> data);

// Patches of "verdata.mul" for tables held in memory (animation data, hues, fonts): the owner
// of the table says how many items it has and how many bytes one patch needs at least, and
// applies a patch that passed those checks.
struct VersionPatchTarget {
    std::int32_t itemCount = 0;
    std::size_t minimumLength = 0;
    std::function<void(std::int32_t item, std::span<const std::uint8_t> payload)> apply;
};
// For file ids kVerdataAnimData, kVerdataHues and kVerdataFonts; set before LoadVersionFile.
void SetVersionPatchTarget(std::int32_t fileId, VersionPatchTarget target);

// What the tests and the log look at.
struct BlockInfo {
    std::int32_t index;
    std::int32_t fileId;
    std::int32_t blockNumber;
    std::int32_t dataOffset;
    std::int32_t size;
};
std::vector<BlockInfo> UsedBlocks();  // most recently used first
std::vector<BlockInfo> FreeBlocks();  // by ascending offset
std::int32_t SpareHeaderCount();
bool IsOnHD(std::int32_t file);
// The number of whole records of a mapped index file (0 when it is not mapped).
std::int32_t IndexRecordCount(std::int32_t indexFile);
const std::string& CachePath();
std::int32_t PatchCount();

}  // namespace CDHDCache

// Reads "verdata.mul" (with "UseVerData"): patches of data-file items, and of the in-memory tables.
void LoadVersionFile();

// The test-data writer's container formats: index files with their data files, fixed-record
// files such as "map0.mul", and the "verdata.mul" patch file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Install.h"
#include "shared/base/resources/DataFileTable.h"

namespace datagen {

// One item of an indexed data file: the bytes that item `number` of the index points at.
struct Item {
    std::int32_t number = 0;
    std::vector<std::uint8_t> data;
    std::int32_t extra = 0;
};

// An index file and its data file as bytes, before they are written.
struct IndexedFile {
    std::vector<IndexRecord> index;
    std::vector<std::uint8_t> data;
};

// Index records as the 12-byte little-endian records of an index file.
std::vector<std::uint8_t> EncodeIndex(std::span<const IndexRecord> records);

// Lays the items out one after another in the data file, in the order given, and points their
// index records at them. Numbers without an item get {-1, 0, 0}. The index holds `recordCount`
// records, or (when 0) the highest item number + 1, at least one. An empty data file gets one
// zero byte, since a file of 0 bytes cannot be mapped. Numbers must be 0 or more.
IndexedFile BuildIndexed(std::span<const Item> items, std::int32_t recordCount = 0);

// Builds and writes an index file and its data file, returning what was written.
IndexedFile WriteIndexed(const Install& install, std::string_view indexName, std::string_view dataName,
                         std::span<const Item> items, std::int32_t recordCount = 0);
// The same, by the index file's identifier (the data file is the next identifier).
IndexedFile WriteIndexed(const Install& install, DataFileId indexFile, std::span<const Item> items,
                         std::int32_t recordCount = 0);

// A file of `count` fixed-size records (such as "map0.mul" blocks): zeros, or with `numbered`
// every byte of record n set to n's low byte. Tests overwrite what they need.
std::vector<std::uint8_t> BuildRecords(std::int32_t recordSize, std::int32_t count, bool numbered = false);

// One patch of "verdata.mul": data for item `item` of file `fileId` (0..16 a data file, for an
// index file the item it points at; 31 animation data, 32 hues, 33 fonts).
struct Patch {
    std::int32_t fileId = 0;
    std::int32_t item = 0;
    std::vector<std::uint8_t> data;
    std::int32_t extra = 0;
};

// One 20-byte record of "verdata.mul" as stored, for tests that write broken files.
struct VerdataRecord {
    std::int32_t fileId = 0;
    std::int32_t item = 0;
    std::int32_t offset = 0;  // from the start of the file
    std::int32_t length = 0;
    std::int32_t extra = 0;
};

// "verdata.mul": count, the records, then the payloads in record order. A patch with empty
// data gets length 0 (it hides the item).
std::vector<std::uint8_t> EncodeVerdata(std::span<const Patch> patches);
// The records exactly as given, followed by `payload` (offsets are the caller's).
std::vector<std::uint8_t> EncodeVerdataRecords(std::span<const VerdataRecord> records,
                                               std::span<const std::uint8_t> payload = {});
void WriteVerdata(const Install& install, std::span<const Patch> patches);

}  // namespace datagen

// The test-data writer's container formats: index and data files, fixed records, verdata patches.
#include "IndexedFiles.h"

#include <algorithm>
#include <stdexcept>

#include "core/ByteReader.h"

namespace datagen {

// Packs items into an index file and a data file, and patches into a single verdata file, with
// each record telling where its bytes lie. BuildIndexed lays the items end to end and notes offset
// and length, EncodeIndex turns the records into 12 bytes each, and the WriteIndexed functions
// store both files. EncodeVerdata does the same for patches, but its offsets count from the start
// of the file that also holds the records.
std::vector<std::uint8_t> EncodeIndex(std::span<const IndexRecord> records) {
    velmor::ByteWriter out;
    for (const IndexRecord& record : records) {
        out.u32le(static_cast<std::uint32_t>(record.offset));
        out.u32le(static_cast<std::uint32_t>(record.length));
        out.u32le(static_cast<std::uint32_t>(record.extra));
    }
    return out.take();
}

// Data follows the order of the items, not their numbers. If a number comes twice, the later item
// takes the record and the earlier bytes stay in the data without one.
IndexedFile BuildIndexed(std::span<const Item> items, std::int32_t recordCount) {
    std::int32_t highest = -1;
    for (const Item& item : items) {
        if (item.number < 0) throw std::invalid_argument("item numbers must be 0 or more");
        highest = std::max(highest, item.number);
    }
    IndexedFile file;
    // Items 2 and 5 with a recordCount of 0 give 6 records; those without an item keep the default
    // IndexRecord. Even an empty list gives one record.
    const std::int32_t count = std::max({recordCount, highest + 1, 1});
    file.index.assign(static_cast<std::size_t>(count), IndexRecord{});
    for (const Item& item : items) {
        IndexRecord& record = file.index[static_cast<std::size_t>(item.number)];
        record.offset = static_cast<std::int32_t>(file.data.size());
        record.length = static_cast<std::int32_t>(item.data.size());
        record.extra = item.extra;
        file.data.insert(file.data.end(), item.data.begin(), item.data.end());
    }
    // Keeps the data file from being empty when no item has bytes.
    if (file.data.empty()) file.data.push_back(0);
    return file;
}

IndexedFile WriteIndexed(const Install& install, std::string_view indexName, std::string_view dataName,
                         std::span<const Item> items, std::int32_t recordCount) {
    IndexedFile file = BuildIndexed(items, recordCount);
    install.writeFile(indexName, EncodeIndex(file.index));
    install.writeFile(dataName, file.data);
    return file;
}

IndexedFile WriteIndexed(const Install& install, DataFileId indexFile, std::span<const Item> items,
                         std::int32_t recordCount) {
    // The range tests come first so that the table is not read outside its bounds. indexFile + 1
    // must exist too, as that entry names the data file.
    if (indexFile < 0 || indexFile + 1 >= kDataFileCount || kDataFileTable[indexFile].recordSize != 12)
        throw std::invalid_argument("not an index file identifier");
    return WriteIndexed(install, kDataFileTable[indexFile].name, kDataFileTable[indexFile + 1].name, items,
                        recordCount);
}

std::vector<std::uint8_t> BuildRecords(std::int32_t recordSize, std::int32_t count, bool numbered) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(recordSize) * static_cast<std::size_t>(count),
                                    0);
    // Record n is filled with the low byte of n, so record 256 looks like record 0. Size 3 and
    // count 2 give 0 0 0 1 1 1.
    if (numbered)
        for (std::int32_t n = 0; n < count; ++n)
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(n) * recordSize, recordSize,
                        static_cast<std::uint8_t>(n));
    return bytes;
}

// Offsets and lengths are written as given, without a check against the payload, so a caller can
// also describe records that point elsewhere.
std::vector<std::uint8_t> EncodeVerdataRecords(std::span<const VerdataRecord> records,
                                               std::span<const std::uint8_t> payload) {
    velmor::ByteWriter out;
    out.u32le(static_cast<std::uint32_t>(records.size()));
    for (const VerdataRecord& record : records) {
        out.u32le(static_cast<std::uint32_t>(record.fileId));
        out.u32le(static_cast<std::uint32_t>(record.item));
        out.u32le(static_cast<std::uint32_t>(record.offset));
        out.u32le(static_cast<std::uint32_t>(record.length));
        out.u32le(static_cast<std::uint32_t>(record.extra));
    }
    out.bytes(payload);
    return out.take();
}

std::vector<std::uint8_t> EncodeVerdata(std::span<const Patch> patches) {
    std::vector<VerdataRecord> records;
    std::vector<std::uint8_t> payload;
    // The payload starts after the 4-byte count and 20 bytes per record, which must match what
    // EncodeVerdataRecords writes. Two patches of 10 and 6 bytes get the offsets 44 and 54.
    const std::size_t payloadStart = 4 + 20 * patches.size();
    for (const Patch& patch : patches) {
        records.push_back({patch.fileId, patch.item, static_cast<std::int32_t>(payloadStart + payload.size()),
                           static_cast<std::int32_t>(patch.data.size()), patch.extra});
        payload.insert(payload.end(), patch.data.begin(), patch.data.end());
    }
    return EncodeVerdataRecords(records, payload);
}

void WriteVerdata(const Install& install, std::span<const Patch> patches) {
    install.writeFile("verdata.mul", EncodeVerdata(patches));
}

}  // namespace datagen

// The regions file and the region table.
#include "shared/base/world/Regions.h"

#include <algorithm>
#include <cstring>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"

namespace {

// Loads region definitions from a binary file in one of three layouts and keeps each under the
// slot number it carries. readRegionsIntoMemory gathers the bytes, ReadRegions turns them into
// plain records, and StoreRecords makes the CRegion objects that Region and Count look at. All
// state sits in one static made on first use. The typedCommandIndex hook must be set before
// startup, which asks it once for the index of "goto".
constexpr std::uint16_t kLayout2Header = 0xFACE;
constexpr const char* kRegionsFile = "regions.mul";

struct RegionState {
    std::array<std::unique_ptr<CRegion>, kRegionSlots> table;
    std::int32_t gotoIndex = -1;
    RegionHooks hooks;
};
RegionState& State() {
    static RegionState state;
    return state;
}

// A fixed name field, cut at its first zero and always terminated.
velmor::Result<std::array<char, kRegionNameBytes + 1>> ReadName(velmor::ByteReader& reader) {
    // Takes the whole field however short the name is, so the reader stands at the next field
    // afterwards. A name filling all 40 bytes is still ended by the array's 41st, which stays
    // zero.
    const auto bytes = TRY(reader.readBytes(kRegionNameBytes));
    std::array<char, kRegionNameBytes + 1> name{};
    for (std::size_t i = 0; i < kRegionNameBytes && bytes[i] != 0; ++i) name[i] = static_cast<char>(bytes[i]);
    return name;
}

// Reads follow the order of the fields in the file, so they cannot be rearranged. A record takes
// 58 bytes in layout 1, 103 in layout 2 and 107 in layout 3.
velmor::Result<RegionRecord> ReadRecord(velmor::ByteReader& reader, std::int32_t layout) {
    RegionRecord record;
    record.name = TRY(ReadName(reader));
    record.slot = TRY(reader.readI16LE());
    for (std::int16_t& v : record.values) v = TRY(reader.readI16LE());
    TRY(reader.readU32LE());  // not kept
    if (layout == 1) return record;
    record.secondName = TRY(ReadName(reader));
    record.value7 = TRY(reader.readI16LE());
    record.value8 = TRY(reader.readI16LE());
    if (layout == 3) record.value9 = TRY(reader.readI16LE());
    record.flag = TRY(reader.readU8());
    if (layout == 3) record.value10 = TRY(reader.readI16LE());
    return record;
}

}  // namespace

RegionFile ReadRegions(std::span<const std::uint8_t> bytes) {
    RegionFile file;
    velmor::ByteReader reader(bytes);
    auto first = reader.readU16LE();
    if (!first) return file;
    // Layout 1 has no header, so its first word is the start of a name: "Br" reads as 0x7242,
    // below 0xFACE.
    file.layout = *first < kLayout2Header ? 1 : *first == kLayout2Header ? 2 : 3;
    if (file.layout == 1 && !reader.seek(0)) return file;  // the word belongs to the first record
    // A layout 1 file of 60 bytes gives one record; the 2 bytes left fail to make a second and end
    // the loop.
    while (file.records.size() < kRegionSlots) {
        auto record = ReadRecord(reader, file.layout);
        if (!record) break;
        file.records.push_back(record.value());
    }
    return file;
}

// The slot is not copied, as the place in the table already tells it.
void CRegion::SetFromRecord(const RegionRecord& record) {
    name = record.name;
    values = record.values;
    secondName = record.secondName;
    value7 = record.value7;
    value8 = record.value8;
    value9 = record.value9;
    flag = record.flag;
    value10 = record.value10;
}

RegionHooks& TheRegionHooks() {
    return State().hooks;
}

// Empties the table first, so a file that cannot be opened leaves no regions instead of earlier
// ones.
void RegionManager::startup() {
    RegionState& state = State();
    for (auto& slot : state.table) slot.reset();
    readRegionsIntoMemory();
    state.gotoIndex = state.hooks.typedCommandIndex ? state.hooks.typedCommandIndex("goto") : -1;
}

// The hooks stay set, so a later startup can use them again.
void RegionManager::shutdown() {
    for (auto& slot : State().table) slot.reset();
    State().gotoIndex = -1;
}

void RegionManager::readRegionsIntoMemory() {
    const FileStream stream = FileManager::open(kRegionsFile, "rb");
    if (!stream) {
        QZReport::warning("RegionManager::readRegionsIntoMemory: cannot open file '%s'.\n", kRegionsFile);
        return;
    }
    QZReport::warning("RegionManager::readRegionsIntoMemory: ???.\n");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    // Only the bytes really read are appended, so a short last chunk adds nothing stale from the
    // buffer.
    for (std::size_t got; (got = FileManager::read(chunk, 1, sizeof chunk, stream)) != 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    FileManager::close(stream);
    StoreRecords(ReadRegions(bytes));
}

void RegionManager::StoreRecords(const RegionFile& file) {
    for (const RegionRecord& record : file.records) {
        if (record.slot < 0 || static_cast<std::size_t>(record.slot) >= kRegionSlots) {
            QZReport::warning(
                "RegionManager::readRegionsIntoMemory: region '%s' names slot %d, outside 0..%zu; "
                "skipped.\n",
                record.name.data(), record.slot, kRegionSlots - 1);
            continue;
        }
        auto region = std::make_unique<CRegion>();
        region->SetFromRecord(record);
        // When two records name the same slot the later one wins, and the earlier region is freed.
        State().table[static_cast<std::size_t>(record.slot)] = std::move(region);
    }
}

// Null means either a slot out of range or an empty one. The table keeps ownership, so the pointer
// is good only until the slot is refilled or reset.
const CRegion* RegionManager::Region(std::int32_t slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kRegionSlots) return nullptr;
    return State().table[static_cast<std::size_t>(slot)].get();
}

// Counts filled slots, so records that shared a slot count once.
std::size_t RegionManager::Count() {
    const auto& table = State().table;
    return static_cast<std::size_t>(
        std::count_if(table.begin(), table.end(), [](const auto& r) { return r != nullptr; }));
}

std::int32_t RegionManager::GotoIndex() {
    return State().gotoIndex;
}

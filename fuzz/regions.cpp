// Fuzz target: "regions.mul" from hostile bytes. The records are whole, at most one per slot of
// the table, their names terminated within 40 bytes, and filing them never leaves the table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "shared/base/world/Regions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RegionFile file = ReadRegions(std::span<const std::uint8_t>(data, size));
    if (file.records.size() > kRegionSlots) std::abort();
    if (size < 2 && file.layout != 0) std::abort();
    for (const RegionRecord& r : file.records) {
        if (std::strlen(r.name.data()) > kRegionNameBytes) std::abort();
        if (std::strlen(r.secondName.data()) > kRegionNameBytes) std::abort();
    }
    RegionManager::StoreRecords(file);
    if (RegionManager::Count() > file.records.size()) std::abort();
    RegionManager::shutdown();
    return 0;
}

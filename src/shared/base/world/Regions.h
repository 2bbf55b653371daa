// The region definitions of the world, read from "regions.mul" at start-up into a table of
// 8192 slots, and the remembered place of the "goto" word among the typed commands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

constexpr std::size_t kRegionSlots = 8192;
constexpr std::size_t kRegionNameBytes = 40;

// A record as read, in the fields of the widest layout; fields its layout lacks are 0.
struct RegionRecord {
    std::array<char, kRegionNameBytes + 1> name{};  // always terminated
    std::int16_t slot = 0;
    std::array<std::int16_t, 6> values{};
    std::array<char, kRegionNameBytes + 1> secondName{};
    std::int16_t value7 = 0, value8 = 0, value9 = 0;
    std::uint8_t flag = 0;
    std::int16_t value10 = 0;
};

struct RegionFile {
    std::int32_t layout = 0;  // 1, 2 or 3; 0 when even the first word was missing
    std::vector<RegionRecord> records;
};

// The records of a regions file, at most 8192; reading stops at the first record that is not
// whole, keeping those before it.
RegionFile ReadRegions(std::span<const std::uint8_t> bytes);

class CRegion {
public:
    CRegion() = default;
    void SetFromRecord(const RegionRecord& record);

    std::array<char, kRegionNameBytes + 1> name{};
    std::array<std::int16_t, 6> values{};
    std::array<char, kRegionNameBytes + 1> secondName{};
    std::int16_t value7 = 0, value8 = 0, value9 = 0;
    std::uint8_t flag = 0;
    std::int16_t value10 = 0;
};

// The typed-command table of the input window, as the regions look in it: the index of a
// word, compared without regard to case, or -1.
struct RegionHooks {
    std::function<std::int32_t(const char* word)> typedCommandIndex;
};
RegionHooks& TheRegionHooks();

class RegionManager {
public:
    static void startup();
    // The exit step: every record goes.
    static void shutdown();
    static void readRegionsIntoMemory();
    // Files the records into their slots; slots outside 0..8191 are skipped with a log line.
    static void StoreRecords(const RegionFile& file);
    static const CRegion* Region(std::int32_t slot);
    static std::size_t Count();
    static std::int32_t GotoIndex();
};

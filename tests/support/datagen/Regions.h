// Test-data writer for "regions.mul": a first word choosing the layout (below 0xFACE layout 1,
// no header; 0xFACE layout 2; above it layout 3), then records back to back, little-endian.
//   layout 1: char name[40] | i16 slot | i16 values[6] | u32 (not kept)                     58 B
//   layout 2: layout 1 | char name2[40] | i16 v7 | i16 v8 | u8 flag                        103 B
//   layout 3: layout 1 | char name2[40] | i16 v7 | i16 v8 | i16 v9 | u8 flag | i16 v10     107 B
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Install.h"

namespace datagen {

struct RegionRecord {
    std::string name;  // cut to 40 bytes; a name of 40 bytes has no terminator
    std::int16_t slot = 0;
    std::array<std::int16_t, 6> values{};
    std::uint32_t extra = 0;
    std::string secondName;
    std::int16_t value7 = 0, value8 = 0, value9 = 0;
    std::uint8_t flag = 0;
    std::int16_t value10 = 0;
};

constexpr std::uint16_t kRegionsLayout2 = 0xFACE;
constexpr std::uint16_t kRegionsLayout3 = 0xFACF;

// Layout 1, 2 or 3; layouts 2 and 3 start with their header word.
std::vector<std::uint8_t> EncodeRegions(std::int32_t layout, std::span<const RegionRecord> regions);
std::vector<RegionRecord> SampleRegions();
void WriteRegions(const Install& install, std::span<const std::uint8_t> bytes);
// A layout-2 file of the sample regions.
void WriteSampleRegions(const Install& install);

}  // namespace datagen

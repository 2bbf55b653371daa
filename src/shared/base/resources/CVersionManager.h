// CVersionManager: where the versioned data sections lie, for the loaders and update handlers
// of radar colours, tile data, animation data and regions.
#pragma once

#include <array>
#include <cstdint>

namespace CVersionManager {

constexpr std::int32_t kSectionCount = 7;
// Each section starts where the one before it ends; the last ends at kEnd.
inline constexpr std::array<std::int32_t, kSectionCount> kSectionStarts{299592, 365128, 366152, 368200,
                                                                        368328, 376520, 376570};
inline constexpr std::array<std::int32_t, kSectionCount> kSectionSizes{65536, 1024, 2048, 128,
                                                                       8192,  50,   8182};
constexpr std::int32_t kEnd = 384752;

// Clears the two counters. Its exit handler has nothing to release.
void startup();
void shutdown();

std::int32_t SectionStart(std::int32_t section);  // -1 outside 0..6
std::int32_t SectionSize(std::int32_t section);   // 0 outside 0..6
// The two counters the update handlers keep.
std::array<std::int32_t, 2>& Counters();

}  // namespace CVersionManager

// CVersionManager: the versioned data sections and the two update counters.
#include "shared/base/resources/CVersionManager.h"

namespace {
// Answers where each data section starts and how long it is from constant tables, and holds two
// counters that callers change through the reference Counters returns. startup sets both back to
// zero.
std::array<std::int32_t, 2> g_counters{};

// Checked at compile time, so a changed start or size that leaves a gap or overlap stops the
// build. For example 299592 + 65536 = 365128, the second start, and 376570 + 8182 = 384752, which
// is kEnd.
constexpr bool SectionsFollowEachOther() {
    for (std::int32_t i = 0; i + 1 < CVersionManager::kSectionCount; ++i)
        if (CVersionManager::kSectionStarts[i] + CVersionManager::kSectionSizes[i] !=
            CVersionManager::kSectionStarts[i + 1])
            return false;
    return CVersionManager::kSectionStarts.back() + CVersionManager::kSectionSizes.back() ==
           CVersionManager::kEnd;
}
static_assert(SectionsFollowEachOther());
}  // namespace

namespace CVersionManager {

void startup() {
    g_counters = {};
}
void shutdown() {}

std::int32_t SectionStart(std::int32_t section) {
    return section >= 0 && section < kSectionCount ? kSectionStarts[section] : -1;
}
std::int32_t SectionSize(std::int32_t section) {
    return section >= 0 && section < kSectionCount ? kSectionSizes[section] : 0;
}
std::array<std::int32_t, 2>& Counters() {
    return g_counters;
}

}  // namespace CVersionManager

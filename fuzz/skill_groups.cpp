// Fuzzes the skill-group file reader: every input gives an error or a valid table, and a
// valid table written out reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shared/base/resources/SkillData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmor::Result<SkillGroupTable> read = ReadSkillGroups(std::span(data, size));
    if (!read.ok()) return 0;
    const SkillGroupTable& table = read.value();
    if (table.count < 1 || table.count > SkillGroupTable::kMaxGroups) std::abort();
    for (std::int32_t group : table.groupOf)
        if (group < -1 || group >= table.count) std::abort();
    const std::vector<std::uint8_t> written = WriteSkillGroups(table);
    const velmor::Result<SkillGroupTable> again = ReadSkillGroups(written);
    if (!again.ok() || !(again.value() == table) || WriteSkillGroups(again.value()) != written) std::abort();
    return 0;
}

// The skill tables: the player's 50 skill values, second values and lock states, with each
// skill's use flag and name. The skills packet writes them; the skills window reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct SkillTables {
    static constexpr std::size_t kSkillCount = 50;
    // A name lives in 80 bytes: at most 79 characters.
    static constexpr std::size_t kMaxNameLength = 79;

    std::array<std::uint16_t, kSkillCount> values{};
    std::array<std::uint16_t, kSkillCount> secondValues{};
    std::array<std::uint8_t, kSkillCount> locks{};
    std::array<std::uint8_t, kSkillCount> useFlags{};
    std::array<std::string, kSkillCount> names{};
};

SkillTables& Skills();
// Every value, flag and name back to empty.
void ResetSkillTables();

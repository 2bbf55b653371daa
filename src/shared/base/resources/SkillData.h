// The process-wide skill tables: the skill names with their flags and name order (from the
// skill data files, or from the server's list), the player's values and lock states, and the
// player's own grouping of skills into named groups with the file that keeps it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"

struct SkillTables {
    static constexpr std::size_t kSkillCount = 50;
    // A name lives in 80 bytes: at most 79 characters.
    static constexpr std::size_t kMaxNameLength = 79;

    // The names loaded (0..50); `names` and `useFlags` hold them without gaps.
    std::int32_t count = 0;
    std::array<std::uint16_t, kSkillCount> values{};
    // The base (real) values, in tenths like the values.
    std::array<std::uint16_t, kSkillCount> secondValues{};
    std::array<std::uint8_t, kSkillCount> locks{};
    // Bit 0: the skill can be used directly. Bit 1: its line in the skills window is wider.
    std::array<std::uint8_t, kSkillCount> useFlags{};
    std::array<std::string, kSkillCount> names{};
    // Skill numbers 0..count-1 in name order; entries from `count` on are 0.
    std::array<std::uint8_t, kSkillCount> sortedIndex{};
};

SkillTables& Skills();
// Every value, flag and name back to empty.
void ResetSkillTables();

inline constexpr std::int32_t kSkillNamesIndexFile = 15, kSkillNamesDataFile = 16;

// One item of the skill data file: byte 0 the flags, the rest the name (cut at 79 bytes, and
// at an embedded NUL). An empty item is an error: the caller treats it as absent.
struct SkillItem {
    std::uint8_t flags = 0;
    std::string name;
};
velmor::Result<SkillItem> ReadSkillItem(std::span<const std::uint8_t> bytes);

// Items 0..48 of the skill data files fill the names and flags in order, absent items
// leaving no gap, and the name order is rebuilt (byte order, equal names keep their order).
void LoadSkillNames();
// Rebuilds `sortedIndex` from the names 0..count-1.
void SortSkillNames(SkillTables& tables);

// The player's skill groups. Group 0 is always "Miscellaneous"; a skill of group -1 has no
// group and is listed above all groups.
struct SkillGroupTable {
    static constexpr std::int32_t kMaxGroups = 12;
    static constexpr std::size_t kNameField = 17;
    static constexpr std::size_t kMaxGroupName = 16;
    std::int32_t count = 1;
    std::array<std::string, kMaxGroups> names{"Miscellaneous"};
    std::array<std::int32_t, SkillTables::kSkillCount> groupOf{};
    bool operator==(const SkillGroupTable&) const = default;
};

SkillGroupTable& SkillGroups();
// The one "Miscellaneous" group holding every skill.
SkillGroupTable DefaultSkillGroups();

// "skillgrp.mul": s32 count N (1..12) | N-1 names of 17 bytes (NUL-terminated; one without a
// terminator is cut at 16) | 50 s32 group numbers, each in -1..N-1. Longer files are
// accepted; anything else is an error.
velmor::Result<SkillGroupTable> ReadSkillGroups(std::span<const std::uint8_t> bytes);
// The same layout, 204 + 17 * (N - 1) bytes.
std::vector<std::uint8_t> WriteSkillGroups(const SkillGroupTable& table);

// The character's "skillgrp.mul" ("Desktop/<account>/<shard>/<character>/skillgrp.mul"),
// else the shared one: the defaults first, then the file when one reads; a file that does
// not read gives the defaults and a warning.
void LoadSkillGroups();
// Writes the groups through a temporary file renamed over the old one: into the character's
// folder when it exists, else the shared file. A failure logs an error and keeps the groups
// in memory; false then.
bool SaveSkillGroups();

// The journal report of a skill's change, accumulated per skill in tenths.
std::array<std::int8_t, SkillTables::kSkillCount>& SkillChangeSums();
// The line to show for a change of the skill to `newValue` (compared with the value still
// stored), or empty when nothing is reported yet. `reportDiff` is "SkillReportDiff".
std::string SkillChangeReport(std::size_t skill, std::uint16_t newValue, std::int32_t reportDiff);

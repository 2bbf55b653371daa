// The skill names, values and groups, and the group file.
#include "shared/base/resources/SkillData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"

namespace {
// Holds the skill tables and the skill groups as process-wide objects and moves them between files
// and memory. LoadSkillNames fills the names and use flags from the cached skill items and then
// sorts an index over them. LoadSkillGroups parses the first group file it can read, and
// SaveSkillGroups writes the table back in the same layout. SkillChangeReport takes the old value
// from the tables, so it must run before the new value is stored there.
constexpr std::size_t kItemsRead = 49;
constexpr const char* kGroupFile = "skillgrp.mul";
// The size of a file whose count is 1: four bytes of count and four bytes per skill, with no name
// fields.
constexpr std::size_t kGroupFileBase = 4 + 4 * SkillTables::kSkillCount;
}  // namespace

SkillTables& Skills() {
    static SkillTables tables;
    return tables;
}

// Assigns over the existing object, so references taken from Skills() stay valid.
void ResetSkillTables() {
    Skills() = SkillTables{};
}

// The first byte holds the flags; the name follows and ends at a zero byte, at kMaxNameLength or
// at the end of the item. Bytes 1, 65, 110, 97, 0 give flags 1 and the name "Ana". A single byte
// gives an empty name; only an item without bytes is an error.
velmor::Result<SkillItem> ReadSkillItem(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return velmor::MakeError("an empty skill item");
    SkillItem item;
    item.flags = bytes[0];
    const std::span<const std::uint8_t> text = bytes.subspan(1);
    std::size_t length = 0;
    while (length < text.size() && length < SkillTables::kMaxNameLength && text[length] != 0) ++length;
    item.name.assign(reinterpret_cast<const char*>(text.data()), length);
    return item;
}

// Sorts the index alone and leaves the names in their slots, so slot numbers keep their meaning.
// The names Mining, Alchemy, Hiding give the index 1, 2, 0. Index entries past the count stay 0.
void SortSkillNames(SkillTables& tables) {
    tables.sortedIndex.fill(0);
    const std::size_t count = std::clamp<std::int32_t>(tables.count, 0, SkillTables::kSkillCount);
    for (std::size_t i = 0; i < count; ++i) tables.sortedIndex[i] = static_cast<std::uint8_t>(i);
    // std::string compares as unsigned bytes, which is the order players see.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            // The comparison must stay strict: equal names keep their order, and swapping them
            // would keep the outer loop running forever.
            if (tables.names[tables.sortedIndex[i]] > tables.names[tables.sortedIndex[i + 1]]) {
                std::swap(tables.sortedIndex[i], tables.sortedIndex[i + 1]);
                swapped = true;
            }
        }
    }
}

void LoadSkillNames() {
    SkillTables& tables = Skills();
    tables.count = 0;
    tables.names.fill({});
    tables.useFlags.fill(0);
    for (std::size_t item = 0; item < kItemsRead; ++item) {
        const CDHDCache::CacheItem cached = CDHDCache::GetCacheItem(kSkillNamesIndexFile, kSkillNamesDataFile,
                                                                    static_cast<std::int32_t>(item));
        velmor::Result<SkillItem> read = ReadSkillItem(cached.bytes);
        if (!read) continue;
        // The slot is the number of items read so far, not the item number: when item 2 is empty,
        // item 3 goes to slot 2, which leaves no gaps below the count.
        const std::size_t slot = static_cast<std::size_t>(tables.count);
        tables.useFlags[slot] = read.value().flags;
        tables.names[slot] = std::move(read.value().name);
        ++tables.count;
    }
    SortSkillNames(tables);
}

SkillGroupTable& SkillGroups() {
    static SkillGroupTable table;
    return table;
}

SkillGroupTable DefaultSkillGroups() {
    return SkillGroupTable{};
}

// The layout is the count, then count - 1 names of fixed width, then one group number per skill.
// Group 0 has no name in the file, which is why the name loops start at 1. Bytes after the last
// group number are ignored.
velmor::Result<SkillGroupTable> ReadSkillGroups(std::span<const std::uint8_t> bytes) {
    velmor::ByteReader in(bytes);
    const std::int32_t count = static_cast<std::int32_t>(TRY(in.readU32LE()));
    // A stored count of 2^31 or more turns negative in the cast and is refused here, before it is
    // used to work out a size.
    if (count < 1 || count > SkillGroupTable::kMaxGroups)
        return velmor::MakeError("a group count of " + std::to_string(count));
    const std::size_t needed =
        kGroupFileBase + SkillGroupTable::kNameField * static_cast<std::size_t>(count - 1);
    if (bytes.size() < needed)
        return velmor::MakeError(std::to_string(bytes.size()) + " bytes where " + std::to_string(needed) +
                                 " are needed");
    SkillGroupTable table;
    table.count = count;
    for (std::int32_t g = 1; g < count; ++g) {
        const std::span<const std::uint8_t> field = TRY(in.readBytes(SkillGroupTable::kNameField));
        std::size_t length = 0;
        while (length < SkillGroupTable::kMaxGroupName && field[length] != 0) ++length;
        table.names[static_cast<std::size_t>(g)].assign(reinterpret_cast<const char*>(field.data()), length);
    }
    for (std::int32_t& group : table.groupOf) {
        group = static_cast<std::int32_t>(TRY(in.readU32LE()));
        // Accepts -1 as well as 0 to count - 1. One number outside that range rejects the whole
        // file; the table is a local, so nothing half read reaches the caller.
        if (group < -1 || group >= count)
            return velmor::MakeError("a group number of " + std::to_string(group));
    }
    return table;
}

std::vector<std::uint8_t> WriteSkillGroups(const SkillGroupTable& table) {
    const std::int32_t count = std::clamp(table.count, 1, SkillGroupTable::kMaxGroups);
    std::vector<std::uint8_t> out;
    auto put32 = [&out](std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        // Lowest byte first, to match readU32LE: 258 gives 2, 1, 0, 0, and -1 gives four bytes of
        // 255, which read back as -1.
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
    };
    put32(count);
    for (std::int32_t g = 1; g < count; ++g) {
        const std::string& name = table.names[static_cast<std::size_t>(g)];
        // Starts as zeros, so a short name is padded up to the field width; a name longer than
        // kMaxGroupName is cut.
        std::array<std::uint8_t, SkillGroupTable::kNameField> field{};
        std::copy_n(name.begin(), std::min(name.size(), SkillGroupTable::kMaxGroupName), field.begin());
        out.insert(out.end(), field.begin(), field.end());
    }
    for (std::int32_t group : table.groupOf) put32(group);
    return out;
}

namespace {
// The character's own file when the character has a folder, else none.
std::optional<std::string> CharacterGroupFile() {
    if (!PerCharacterFolder()) return std::nullopt;
    return PerCharacterPath(kGroupFile);
}

std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path) {
    std::optional<std::string> text = ReadSettingsFile(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}
}  // namespace

// Tries the character's own file, then the one at the settings path, then the file manager. Only a
// file that cannot be read passes the turn on: one that reads but does not parse ends the search,
// and the defaults set at the start remain.
void LoadSkillGroups() {
    SkillGroups() = DefaultSkillGroups();
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string name;
    if (std::optional<std::string> own = CharacterGroupFile()) {
        bytes = ReadWhole(*own);
        name = *own;
    }
    if (!bytes) {
        name = SettingsPath(kGroupFile);
        bytes = ReadWhole(name);
    }
    if (!bytes && FileManager::isStarted()) {
        std::vector<std::uint8_t> found;
        // An empty result counts as not found here, while an empty file on disk counts as found
        // and fails in the parser.
        if (FileManager::load(kGroupFile, found) > 0) bytes = std::move(found);
        name = kGroupFile;
    }
    if (!bytes) return;
    velmor::Result<SkillGroupTable> read = ReadSkillGroups(*bytes);
    if (!read) {
        QZReport::warning(
            "LoadSkillGroups: '%s' is not a skill group file (%s); the default groups are used.\n",
            name.c_str(), read.error().message.c_str());
        return;
    }
    SkillGroups() = std::move(read.value());
}

bool SaveSkillGroups() {
    const std::vector<std::uint8_t> bytes = WriteSkillGroups(SkillGroups());
    std::string path = SettingsPath(kGroupFile);
    if (std::optional<std::string> own = CharacterGroupFile()) {
        // The desktop save makes the character's folders; before it, the shared file is used.
        std::error_code error;
        // With an error code passed in, a failed check gives false instead of throwing, and the
        // shared path stays chosen.
        if (std::filesystem::is_directory(std::filesystem::path(*own).parent_path(), error)) path = *own;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (WriteSettingsFile(path, text) == WriteOutcome::Replaced) return true;
    QZReport::error(
        "SaveSkillGroups: cannot save 'skillgrp.mul'; the groups are kept until the next save.\n");
    return false;
}

std::array<std::int8_t, SkillTables::kSkillCount>& SkillChangeSums() {
    static std::array<std::int8_t, SkillTables::kSkillCount> sums{};
    return sums;
}

// Values are in tenths of a percent: a move from 500 to 503 is told as 0.3% and 50.3%. An empty
// text means there is nothing to tell, though the skill's sum may have moved.
std::string SkillChangeReport(std::size_t skill, std::uint16_t newValue, std::int32_t reportDiff) {
    if (skill >= SkillTables::kSkillCount) return {};
    const float change = static_cast<float>(newValue) - static_cast<float>(Skills().values[skill]);
    if (change == 0.0f) return {};
    std::int8_t& sum = SkillChangeSums()[skill];
    // The single-precision tenth makes the product a little larger than the change, so the
    // truncated sum of opposite signs lands a tenth nearer zero.
    const float tenth = 0.1f;
    // With a sum of 5 and a change of -3 this is just under 2 and truncates to 1.
    const double exact =
        static_cast<double>(sum) + static_cast<double>(change) * static_cast<double>(tenth) * 10.0;
    // A sum past the signed byte holds at its end (a rise of 20.0 is still reported).
    sum = static_cast<std::int8_t>(
        std::clamp(static_cast<std::int64_t>(exact), std::int64_t{-128}, std::int64_t{127}));
    if (sum < reportDiff) return {};
    // Counting starts again after a report; the line gives the latest change, not the sum that led
    // to it.
    sum = 0;
    const char* way = change > 0 ? "increased" : "decreased";
    char line[200];
    std::snprintf(line, sizeof line, "Your skill in %s has %s by %.1f%%.  It is now %.1f%%.",
                  Skills().names[skill].c_str(), way,
                  static_cast<double>(change > 0 ? change : -change) / 10.0, newValue / 10.0);
    return line;
}

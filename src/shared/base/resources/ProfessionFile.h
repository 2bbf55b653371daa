// "prof.txt", the ready-made professions of a new character, and the texts of the new-character
// screens: the profession labels and descriptions ("professn") and the starting cities
// ("citytext"). Readers are plain functions from bytes or entries to values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Names and true names keep at most this many characters.
constexpr std::size_t kProfessionNameMax = 127;
// A line of "prof.txt" is read in pieces of at most this many characters.
constexpr std::size_t kProfessionLineMax = 254;
constexpr std::int32_t kProfessionSkillNames = 49;

struct ProfessionSkill {
    std::int32_t id = -1;  // -1: a name that is not a skill (sent as 255)
    std::int32_t value = 0;
    bool operator==(const ProfessionSkill&) const = default;
};

struct ProfessionRecord {
    std::string name;
    std::string trueName;
    std::int32_t description = 0;
    std::int32_t iconArt = 0;
    bool isCategory = false;
    bool isTopLevel = false;
    std::int32_t strength = 0, dexterity = 0, intelligence = 0;
    std::vector<ProfessionSkill> skills;
    std::vector<std::string> children;
    // The index in the list of the category whose Children name this record, -1 for none.
    std::int32_t parent = -1;
};

// The records of "prof.txt" in file order, parents linked. Lines holding "Begin" open a record
// and lines holding "End" list it (both case-sensitive, anywhere on the line); other lines are
// "key value" lines for the record open now. Keys before the first Begin and an End with no
// record open are ignored; a record that never ends is left out. Never fails: what cannot be
// read is logged and skipped.
std::vector<ProfessionRecord> ReadProfessionFile(std::span<const std::uint8_t> bytes);
// For every record R and every name N of R's children, the first record named N (ignoring
// case) gets R as its parent.
void LinkProfessionParents(std::vector<ProfessionRecord>& records);
// "prof.txt" through the file manager; an empty list (and a log line) when it is missing.
std::vector<ProfessionRecord> LoadProfessionFile();

// The position (0..48) of a skill name, ignoring case; -1 for any other text.
std::int32_t SkillIdFromName(std::string_view name);
std::span<const std::string_view> ProfessionSkillNames();
// The first three skills of a profession; a missing one counts as {0, 0} and is logged.
std::array<ProfessionSkill, 3> FirstThreeSkills(const ProfessionRecord& record);

// The "professn" section: its labels up to the first empty entry m, then the introduction
// (m + 1) and the long texts (m + 2 + k for label k). -1 gives the introduction; n gives label
// n, a line break and its long text. None when an entry it needs is missing.
std::optional<std::u16string> ProfessionDescriptionText(std::span<const std::u16string> entries,
                                                        std::int32_t n);
// The "citytext" section: blocks ended by ".END" (any case), block 0 not a city's. Slot s is
// block s + 1, its entries joined by a blank line; none when the blocks run out first or the
// block is empty.
std::optional<std::u16string> StartingCityText(std::span<const std::u16string> entries, std::int32_t slot);

// The two slider groups: three values kept at a total within [minimum, maximum].
struct SliderLimits {
    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    std::int32_t total = 0;
};
inline constexpr SliderLimits kStatSliders{10, 45, 65};
inline constexpr SliderLimits kSkillSliders{0, 50, 100};
// After slider `changed` (0..2) moved, the other two take up the difference so that the sum is
// the total again, each kept within the limits.
void Rebalance(std::array<std::int32_t, 3>& values, std::size_t changed, const SliderLimits& limits);
// Where a thumb stands in its track for a value, and the value a thumb place gives.
constexpr std::int32_t kSliderTrackSpan = 96;
std::int32_t SliderThumbX(std::int32_t value, std::int32_t maximum);
std::int32_t SliderValueAt(std::int32_t x, std::int32_t minimum, std::int32_t maximum);

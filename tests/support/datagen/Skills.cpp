// The skill files of the test data.
#include "Skills.h"

#include <algorithm>
#include <array>

namespace datagen {

// Builds a fixed list of skills, encodes each one as a flags byte plus its name and passes the
// items to WriteIndexed. A skill's position in the list becomes its item number, so reordering the
// names changes both their numbers and their flags. The group file is encoded separately, and its
// bytes are returned for the caller to store.
std::vector<SampleSkill> SampleSkills() {
    static const std::array<const char*, 49> kNames = {
        "Alchemy",     "Anatomy",    "Animal Lore",  "Item ID",     "Arms Lore",   "Parrying",
        "Begging",     "Blacksmith", "Bowcraft",     "Peacemaking", "Camping",     "Carpentry",
        "Cartography", "Cooking",    "Detect",       "Discordance", "Eval Int",    "Healing",
        "Fishing",     "Forensics",  "Herding",      "Hiding",      "Provocation", "Inscription",
        "Lockpicking", "Magery",     "Resist",       "Tactics",     "Snooping",    "Musicianship",
        "Poisoning",   "Archery",    "Spirit Speak", "Stealing",    "Tailoring",   "Taming",
        "Taste ID",    "Tinkering",  "Tracking",     "Veterinary",  "Swords",      "Maces",
        "Fencing",     "Wrestling",  "Lumberjack",   "Mining",      "Meditation",  "Zither",
        "bake"};
    std::vector<SampleSkill> skills;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // The two rules are independent: index 3 gets flags 1, index 7 gets 2, and indices 0, 21
        // and 42 get 3.
        std::uint8_t flags = (i % 3 == 0) ? 1 : 0;
        if (i % 7 == 0) flags |= 2;
        skills.push_back({flags, kNames[i]});
    }
    return skills;
}

std::vector<std::uint8_t> EncodeSkillItem(const SampleSkill& skill) {
    // Every byte starts as the flags value, and the loop then overwrites all but the first.
    // "Alchemy" gives 8 bytes, and an empty name leaves just the flags byte.
    std::vector<std::uint8_t> bytes(skill.name.size() + 1, skill.flags);
    for (std::size_t i = 0; i < skill.name.size(); ++i)
        bytes[i + 1] = static_cast<std::uint8_t>(skill.name[i]);
    return bytes;
}

IndexedFile WriteSkills(const Install& install, const std::vector<SampleSkill>& skills) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < skills.size(); ++i)
        items.push_back({static_cast<std::int32_t>(i), EncodeSkillItem(skills[i]), 0});
    return WriteIndexed(install, "skills.idx", "skills.mul", items);
}

void WriteSampleSkills(const Install& install) {
    WriteSkills(install, SampleSkills());
}

std::vector<std::uint8_t> EncodeSkillGroups(std::int32_t count, const std::vector<std::string>& names,
                                            const std::vector<std::int32_t>& groupOf) {
    std::vector<std::uint8_t> out;
    // Appends the low byte first; a negative value keeps its two's complement bits, so -1 becomes
    // four 0xFF bytes.
    auto put32 = [&out](std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
    };
    // The count is written as given and is not compared with names.size().
    put32(count);
    for (const std::string& name : names) {
        // A fresh zeroed field for each name pads short names and keeps bytes of the previous name
        // out.
        std::array<std::uint8_t, 17> field{};
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 17), field.begin());
        out.insert(out.end(), field.begin(), field.end());
    }
    // Always writes 50 numbers: missing ones become 0 and those past the fiftieth are ignored.
    // Three names thus give 4 + 3 * 17 + 200 = 255 bytes.
    for (std::size_t i = 0; i < 50; ++i) put32(i < groupOf.size() ? groupOf[i] : 0);
    return out;
}

}  // namespace datagen

// The test-data writer's skill files: "skills.idx"/"skills.mul" with named skills and the
// skill-group file "skillgrp.mul".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IndexedFiles.h"
#include "Install.h"

namespace datagen {

struct SampleSkill {
    std::uint8_t flags = 0;  // bit 0 usable, bit 1 a wider line
    std::string name;
};

// 49 skills: every third one usable, every seventh with the wider line, and names that differ
// only in case ("Zither" and "zither") so that the byte order shows.
std::vector<SampleSkill> SampleSkills();
// One item of "skills.mul": the flags byte and the name (no terminator).
std::vector<std::uint8_t> EncodeSkillItem(const SampleSkill& skill);
IndexedFile WriteSkills(const Install& install, const std::vector<SampleSkill>& skills);
void WriteSampleSkills(const Install& install);

// "skillgrp.mul" for the group names 1..N-1 and the 50 group numbers. A name is written into
// its 17 bytes as it stands (a 17-character one has no terminator).
std::vector<std::uint8_t> EncodeSkillGroups(std::int32_t count, const std::vector<std::string>& names,
                                            const std::vector<std::int32_t>& groupOf);

}  // namespace datagen

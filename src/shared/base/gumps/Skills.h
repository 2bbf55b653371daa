// The skill names as start-up uses them.
#pragma once

// Reads the skill names from the skill data files; nothing when they are missing.
void LoadSkillNames();

// The skill names' first form: no skill window exists yet, so nothing is read.
#include "shared/base/gumps/Skills.h"

void LoadSkillNames() {}

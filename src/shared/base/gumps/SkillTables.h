// The skill tables live with the skill data files in resources/.
#pragma once

#include "shared/base/resources/SkillData.h"

// The skill tables.
#include "shared/base/gumps/SkillTables.h"

// Holds the one shared set of skill tables, resettable in place.
SkillTables& Skills() {
    static SkillTables tables;
    return tables;
}

void ResetSkillTables() {
    Skills() = SkillTables{};
}

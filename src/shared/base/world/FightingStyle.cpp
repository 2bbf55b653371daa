// FightingStyle: the three trailing bytes of the war-mode packet.
#include "shared/base/world/FightingStyle.h"

FightingStyle& TheFightingStyle() {
    static FightingStyle style;
    return style;
}

void ResetFightingStyle() {
    TheFightingStyle() = FightingStyle{};
}

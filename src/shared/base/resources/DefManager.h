// DefManager: the process-wide holder of the nine remap tables, loaded once at start-up.
#pragma once

#include <array>
#include <cstddef>

#include "shared/base/resources/CDefTable.h"

namespace DefManager {

// The nine slots, in load order.
enum Slot : std::size_t {
    kSoundDef = 0,
    kMusicDef,
    kAnim1Def,
    kAnim2Def,
    kAnim3Def,
    kAnim4Def,
    kArtDef,  // keys are item graphics plus 0x4000
    kBodyDef,
    kCorpseDef,
    kSlotCount,
};

inline constexpr std::array<const char*, kSlotCount> kDefFileNames{
    "sound.def", "music.def", "anim1.def", "anim2.def",  "anim3.def",
    "anim4.def", "art.def",   "body.def",  "corpse.def",
};

// Loads the nine files from the install folder in slot order. A file that cannot be opened
// ends the program with exit code 1, after an error line and a box that name it. Returns
// false when a table could not be made (its slot and the later ones stay empty).
bool startup();
// Destroys every table; safe to call twice.
void shutdown();

// The table of a slot, or null before start-up. Callers treat null as a table without entries.
const CDefTable* GetTable(Slot slot);

}  // namespace DefManager

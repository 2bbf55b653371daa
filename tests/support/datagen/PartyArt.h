// The gump art of the party manifest and the fighting-style window, each piece a recognisable
// shape in a colour of its own, for the sample install. (The manifest's frame 2600-2608, its
// OK and cancel buttons from the panels 241-249, its slot plate 1141 of the login art and the
// chat borders 2700-2703 are the sample's.)
#pragma once

#include <cstdint>
#include <vector>

#include "support/datagen/IndexedFiles.h"

namespace datagen {
std::vector<Item> PartyWindowArtItems();
// The colour of the window picture 2110 and of the thumb 2117, for pixel probes.
std::uint16_t FightingWindowColour();
std::uint16_t FightingThumbColour();
}  // namespace datagen

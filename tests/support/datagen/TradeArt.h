// The gump art of the shop and bill, the trade window, the books and the spellbook, each piece
// a recognisable shape in a colour of its own, for the sample install. (The thumb 2088, the
// bill's line buttons 55/56 and the spellbook's index leader 2101 are the community windows'.)
#pragma once

#include <cstdint>
#include <vector>

#include "support/datagen/IndexedFiles.h"

namespace datagen {
std::vector<Item> TradeWindowArtItems();
// The colours of the shop (2160), the bill (2161), the trade window (2150), the book spread
// (510) and the spellbook (2220), for pixel probes.
std::uint16_t ShopWindowColour();
std::uint16_t BillWindowColour();
std::uint16_t TradeWindowColour();
std::uint16_t BookWindowColour();
std::uint16_t SpellbookWindowColour();
}  // namespace datagen

// The gump art of the container windows, the paperdoll, the status windows and bars, the amount
// chooser and the target bars, for the sample install: each piece a recognisable shape in a
// colour of its own, with transparent places where the windows' hit tests look through.
#pragma once

#include <cstdint>
#include <vector>

#include "support/datagen/IndexedFiles.h"

namespace datagen {

std::vector<Item> ItemWindowArtItems();
// The paperdoll pictures of the sample's wearables (50000 + animation id) and one female form
// (60000 + the shirt's animation id): transparent but for the part of the body each covers.
std::vector<Item> PaperdollWornArtItems();
std::uint16_t ContainerArtColour(std::int32_t art);

}  // namespace datagen

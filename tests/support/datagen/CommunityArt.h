// The gump art of the board, message, profile, journal and tips windows, each piece a
// recognisable shape in a colour of its own, for the sample install.
#pragma once

#include <vector>

#include "support/datagen/IndexedFiles.h"

namespace datagen {
std::vector<Item> CommunityWindowArtItems();
}

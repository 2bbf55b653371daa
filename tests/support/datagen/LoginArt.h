// Test-data writer for the login screens: recognisable gump arts for every picture, frame and
// button they draw, and a "credits.dat" with directives, colours, fonts and two songs.
#pragma once

#include <string>
#include <vector>

#include "IndexedFiles.h"
#include "Install.h"

namespace datagen {

// The arts of the login screens that the sample gump art does not hold already; each button
// art is a panel of its own colour (up, down and hover differ).
std::vector<Item> LoginScreenArtItems();

// The sample "credits.dat".
std::string SampleCreditsText();
void WriteSampleCredits(const Install& install);

}  // namespace datagen

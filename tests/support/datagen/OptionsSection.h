// The test-data writer's "options" language section: the strings of the options window's pages
// and items, with every item class on keys of the client's option tables.
#pragma once

#include <string>
#include <vector>

namespace datagen {

// String 0 is the notice; then page 0 with a check box, a slider, a choice, a font, a colour,
// a hue and a label, page 4's labels, and the end.
std::vector<std::u16string> SampleOptionsSection();

}  // namespace datagen

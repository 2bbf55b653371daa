// The test-data writer's remap tables: the nine ".def" files.
#pragma once

#include <string_view>

#include "Install.h"

namespace datagen {

// Writes one ".def" file with the given lines (each "id {a, b} hue", '#' comments allowed).
void WriteDef(const Install& install, std::string_view name, std::string_view text);
// Writes all nine ".def" files, each with a comment line and no entries.
void WriteEmptyDefs(const Install& install);
// The sample install's tables: the nine files, with a few entries a test can recognise.
void WriteSampleDefs(const Install& install);

}  // namespace datagen

// The test-data writer's "keynames.txt": one key name per line for the scan codes 0..88.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Install.h"

namespace datagen {

// The names of a US keyboard, by scan code (empty where no key sends the code).
const std::array<std::string_view, 89>& UsKeyNames();
// The file's text: the names, each ended with `lineEnd`.
std::string KeyNamesText(const std::array<std::string_view, 89>& names, std::string_view lineEnd = "\r\n");
void WriteSampleKeyNames(const Install& install);

}  // namespace datagen

// The test-data writer's configuration files: "qz.cfg" and "login.cfg".
#pragma once

#include <string>
#include <string_view>

#include "Install.h"

namespace datagen {

// One directive line as the client writes it: "Keyword=value" and CR LF.
std::string ConfigLine(std::string_view keyword, std::string_view value);
// The sample install's files: a "qz.cfg" that skips the intro and a "login.cfg" that names a
// login server on the loopback address.
void WriteSampleConfig(const Install& install);

}  // namespace datagen

// The test-data writer's configuration files.
#include "Config.h"

#include <string>

namespace datagen {

std::string ConfigLine(std::string_view keyword, std::string_view value) {
    return std::string(keyword) + "=" + std::string(value) + "\r\n";
}

void WriteSampleConfig(const Install& install) {
    // Both directives go out in one string; ConfigLine ends each with its own line break, so plain
    // concatenation keeps them on separate lines.
    install.writeText("qz.cfg", ConfigLine("ClientFirstLaunch", "no") + ConfigLine("ClientLogin", "2"));
    install.writeText("login.cfg", ConfigLine("LoginServer", "127.0.0.1,2593"));
}

}  // namespace datagen

// The live settings.
#include "shared/base/resources/ConfigSettings.h"

ConfigSettings& Config() {
    static ConfigSettings settings;
    return settings;
}

void ResetConfig() {
    Config() = ConfigSettings{};
}

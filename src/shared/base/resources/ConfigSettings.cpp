// The live settings.
#include "shared/base/resources/ConfigSettings.h"

#include "shared/base/net/NetSettings.h"

ConfigSettings& Config() {
    static ConfigSettings settings;
    return settings;
}

void ResetConfig() {
    Config() = ConfigSettings{};
    // The connection's copies of "EditServer" and "LoginScrambleKeys" go with the file's values.
    GetNetSettings().editServer = false;
    GetNetSettings().scrambleKeys = {};
}

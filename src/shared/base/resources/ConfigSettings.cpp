// The live settings.
#include "shared/base/resources/ConfigSettings.h"

#include "shared/base/resources/NetSettings.h"
#include "shared/base/resources/config.h"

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

void ResetPlayerSettings() {
    const ConfigSettings start;
    ConfigSettings& c = Config();
    c.playerName = start.playerName;
    c.accountName = start.accountName;
    c.accountLastName = start.accountLastName;
    c.password = start.password;
    c.filterPassword = start.filterPassword;
    c.accountPassword = start.accountPassword;
    c.cdromDataPath = start.cdromDataPath;
    c.loginServerFile = start.loginServerFile;
}

bool HaveCharacterNames() {
    // Names that cannot make a folder of their own count as none: the shared files serve.
    return PerCharacterFolder().has_value();
}

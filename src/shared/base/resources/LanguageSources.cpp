// The language manager's sources in the client: the file manager, the configuration, the locale.
#include "platform/InstallConfig.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"

LanguageSources DefaultLanguageSources() {
    LanguageSources sources;
    sources.loadFile = [](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes;
        if (FileManager::load(name, bytes) <= 0) return std::nullopt;
        return bytes;
    };
    sources.configuredLanguageCode = [] { return std::string(); };
    sources.systemLanguageCode = [] { return plat::systemLanguage3(); };
    return sources;
}

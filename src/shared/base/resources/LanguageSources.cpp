// The language manager's sources in the client: the file manager, the configuration, the locale.
#include "platform/InstallConfig.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/LanguageTranslationServer.h"
#include "shared/base/resources/config.h"

// Connects the language manager to the client's file manager, configuration and system locale. The
// function only fills in four callbacks; each does its lookup when called, so the configuration is
// read at startup and not here.
LanguageSources DefaultLanguageSources() {
    LanguageSources sources;
    sources.loadFile = [](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes;
        // A file that loads zero bytes is treated like one that could not be loaded.
        if (FileManager::load(name, bytes) <= 0) return std::nullopt;
        return bytes;
    };
    sources.configuredLanguageCode = [] {
        std::string code;
        // An empty result tells startup to keep the language it took from the system.
        return getQZCfgDirective("UserLanguageCodeString", &code) ? code : std::string();
    };
    sources.systemLanguageCode = [] { return plat::systemLanguage3(); };
    sources.configureTranslationLink = [] {
        const ConfigSettings& c = Config();
        LanguageTranslationServer::setEnabled(c.translationServer);
        LanguageTranslationServer::setAddress(c.translationServerAddress);
        LanguageTranslationServer::setPort(c.translationServerPort);
        LanguageTranslationServer::setTranslatorSettings(
            {c.translatorName, c.translationNfwMarker, c.translationGlossaries, c.translationDocumentType});
    };
    return sources;
}

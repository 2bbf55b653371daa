// LanguageTestInstall: a temporary install with language files, and the managers started over it.
#pragma once

#include <optional>
#include <string>

#include "platform/InstallConfig.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/LanguageTranslationServer.h"
#include "support/datagen/Install.h"
#include "support/datagen/LanguageFiles.h"

// Owns a temporary install; start() runs the file manager and the language manager over it
// with the given system and configured language; the destructor shuts both down.
class LanguageTestInstall {
public:
    explicit LanguageTestInstall(std::string_view tag = "lang") : install(tag) {
        datagen::WriteLanguageCodes(install, datagen::SampleLanguageCodes());
    }
    ~LanguageTestInstall() { stop(); }

    void section(std::string name, std::string code, std::vector<std::u16string> strings) {
        datagen::LanguageSectionDescription d;
        d.name = std::move(name);
        d.code = std::move(code);
        d.strings = std::move(strings);
        datagen::WriteLanguageSection(install, d);
    }

    void start(std::string systemCode = "enu", std::string configuredCode = "") {
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        LanguageSources sources;
        sources.systemLanguageCode = [systemCode] { return systemCode; };
        sources.configuredLanguageCode = [configuredCode] { return configuredCode; };
        sources.configureTranslationLink = [] {};  // the tests set the link's settings themselves
        sources.configureTranslationLink = [] {};  // the tests set the link's settings themselves
        LanguageManager::setSources(sources);
        LanguageManager::startup();
    }
    void stop() {
        LanguageManager::shutdown();
        LanguageManager::setSources({});
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
    }

    datagen::TempInstall install;
};

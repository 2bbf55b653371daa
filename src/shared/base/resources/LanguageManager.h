// LanguageManager: the supported languages, the user's language, the loaded language sections
// and the localised messages that the servers name by number.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LanguageSection.h"

class CUnicodeString;

// One supported language, from "langcode.iff".
struct LanguageCode {
    std::string code;         // three letters, lower case
    std::uint8_t number = 0;  // the file's number; 63 ('?') is kept as 0
    std::string name;
    std::string country;
};

// Reads "langcode.iff", appending its languages in file order:
//   FORM DATA > FORM LANG > FORM WIN3 > CODE chunks (<= 1024 bytes each) of
//   code\0, s32 language number, name\0, country\0
// A broken CODE record is left out; after a structural error the languages read so far stay.
velmor::Status ReadLanguageCodes(std::span<const std::uint8_t> data, std::vector<LanguageCode>& codes);

// Where the manager gets its files, the user's language and the link's settings. The defaults
// are the file manager, the "UserLanguageCodeString" directive, the system locale and the
// configuration's translation settings; tests set their own.
struct LanguageSources {
    LanguageFileLoader loadFile;
    std::function<std::string()> configuredLanguageCode;  // empty when not set
    std::function<std::string()> systemLanguageCode;      // three letters, empty when unknown
    // Hands the translation link its settings before it is installed.
    std::function<void()> configureTranslationLink;
};
// The client's sources: FileManager::load, the configuration and the platform's locale.
LanguageSources DefaultLanguageSources();

class LanguageManager {
public:
    // Reads the language list, chooses the user's language, starts the translation link and
    // preloads the common sections. Later calls do nothing until shutdown.
    static void startup();
    // Shuts the translation link down and forgets every section and language. Safe twice.
    static void shutdown();
    static bool isStarted();

    static bool loadLanguageCodes();
    static void setLanguageDefaults();

    static const LanguageCode* getUserLanguageCode();
    static const char* getUserLanguageCodeString();
    static const char* getDefaultFileExtension();
    static const char* getLanguageName();
    // The number of the first language with `code` (null: the user's), else the default's.
    static std::int32_t getLanguageNumber(const char* code);

    static void preLoad();
    // A loaded section, loading it when needed; null when none can be had. A file that could
    // not be loaded is remembered, so a later ask for it costs no file search.
    static LanguageSection* loadSection(std::string_view file, std::string_view code,
                                        std::string_view section, bool force, bool fatalIfMissing,
                                        bool exactOnly);

    // The text of localised number `number` in the user's language, else the default
    // language, else an error text starting "Error (TID): ".
    static void getTextlocString(CUnicodeString& out, std::int32_t number);
    // Fills the "~n~" blanks of `text` from the TAB-separated `arguments` and the "~#n~"
    // blanks from other localised numbers. Null or empty arguments leave the text as it is.
    static void formatTextlocString(CUnicodeString& text, const char16_t* arguments, std::int32_t number);

    // Replaces the sources (tests); an empty member keeps its default.
    static void setSources(LanguageSources sources);
};

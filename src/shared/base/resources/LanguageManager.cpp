// LanguageManager: "langcode.iff", the choice of the user's language, and the loaded sections.
#include "shared/base/resources/LanguageManager.h"

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <utility>

#include "Iff.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/LanguageTranslationServer.h"

namespace {

// Builds the list of supported languages, settles which one the user gets, and hands out language
// sections loaded on demand. Startup runs in a fixed order: the built-in default record, the
// language file, the system or configured code, the translation link, then the preloaded sections,
// because each step reads what the earlier ones stored. The data sits in one State object that
// shutdown replaces with a fresh one, while the sources live apart from it and survive. Section
// lookups try the loaded list first, then the set of known misses, and only then the files.
constexpr IffTag kData = MakeIffTag("DATA");
constexpr IffTag kLang = MakeIffTag("LANG");
constexpr IffTag kWin3 = MakeIffTag("WIN3");
constexpr IffTag kCode = MakeIffTag("CODE");
constexpr std::uint32_t kMaxCodeChunk = 1024;
constexpr const char* kLoadCodes = "LanguageManager::loadLanguageCodes:";

// Each name serves both as file name and as section name in preLoad.
constexpr const char* kPreloaded[] = {"intro",   "gt_0000", "gt_1010",  "gt_2000", "gt_2310", "gt_2400",
                                      "gt_5000", "gt_5400", "skilname", "chat",    "options"};

struct State {
    bool started = false;
    std::list<LanguageCode> codes;  // newest first; the default record sits at the end
    std::string userCode;           // at most three letters
    // Points into codes. A std::list never moves its nodes, so the pointer holds while records are
    // added in front, but not after codes is cleared.
    const LanguageCode* userRecord = nullptr;
    std::list<std::unique_ptr<LanguageSection>> sections;  // newest first
    // Files asked for and not found, as "<file>.<code>" in lower case: a server that names
    // unknown localised numbers would otherwise cost six file searches per message.
    std::set<std::string> missing;
};

State& S() {
    static State state;
    return state;
}

// Kept outside State so that shutdown does not undo setSources. The defaults are built on the
// first call.
LanguageSources& Sources() {
    static LanguageSources sources = DefaultLanguageSources();
    return sources;
}

// Cuts to three characters and lowers only A to Z, whatever the locale: "GERMAN" becomes "ger". A
// shorter code stays short.
std::string Lower3(std::string_view code) {
    std::string text(code.substr(0, 3));
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return lower;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return Lower(a) == Lower(b);
}

// Returns the first match, and the newest records come first, so a language from the file wins
// over the built-in default record with the same code.
const LanguageCode* FindCode(std::string_view code) {
    const std::string wanted = Lower3(code);
    for (const LanguageCode& record : S().codes) {
        if (record.code == wanted) return &record;
    }
    return nullptr;
}

// The built-in record is pushed before the file's records, which all go in front of it, so it
// stays last. The list must not be empty here.
const LanguageCode& DefaultRecord() {
    return S().codes.back();
}

void LogUserCode() {
    QZReport::print("LanguageManager::setUserLanguageCodeString: userLanguageCodeString='%s'.\n",
                    S().userCode.c_str());
}

// Finds a section that is already loaded and never touches the files. Unless exactOnly is set, a
// miss in the asked language falls back to the user's language and then to the default one; null
// means none of them is loaded.
LanguageSection* FindSection(std::string_view file, std::string_view code, std::string_view section,
                             bool exactOnly) {
    std::vector<std::string> codes{Lower3(code)};
    if (!exactOnly) {
        codes.push_back(Lower3(S().userCode));
        codes.emplace_back(kDefaultLanguageCode);
    }
    // The languages form the outer loop, so an older section in the asked language beats a newer
    // one in a fallback language. A code that appears twice in the list only costs a second pass.
    for (const std::string& wanted : codes) {
        for (const auto& loaded : S().sections) {
            if (EqualNoCase(loaded->getFileName(), file) && EqualNoCase(loaded->getLanguageCode(), wanted) &&
                EqualNoCase(loaded->getSectionName(), section)) {
                return loaded.get();
            }
        }
    }
    return nullptr;
}

// One CODE chunk: code\0, s32 number, name\0, country\0.
velmor::Status ReadCodeRecord(Iff& iff, std::vector<LanguageCode>& codes) {
    LanguageCode record;
    record.code = Lower3(TRY(iff.readString()));
    const std::int32_t number = TRY(iff.readInt32());
    // Only the low eight bits are kept, the width of the field: 101 stays 101.
    record.number = number == 63 ? 0 : static_cast<std::uint8_t>(number);
    record.name = TRY(iff.readString());
    record.country = TRY(iff.readString());
    // The record is added only after all four reads succeeded, so a failed read leaves the list as
    // it was.
    codes.push_back(std::move(record));
    return {};
}

// Enters the three nested forms, reads the blocks of the innermost one, and leaves the forms in
// reverse order. Records go straight into codes, so the caller still has those read before an
// error.
velmor::Status WalkLanguageCodes(Iff& iff, std::vector<LanguageCode>& codes) {
    TRY(iff.enterForm(kData));
    TRY(iff.enterForm(kLang));
    TRY(iff.enterForm(kWin3));
    while (!iff.atEndOfChunk()) {
        const IffTag tag = iff.getCurrentTag();
        // Leaving the loop here keeps a file without a readable tag from being polled forever; the
        // forms are still closed below.
        if (tag == 0) {
            iff.reportError(kLoadCodes, "Very Strange Error. Maybe Premature EOF?", false);
            break;
        }
        if (tag == kCode) {
            TRY(iff.enterChunk(kCode));
            // A chunk of exactly 1024 bytes is still read; one of 1025 is reported and passed over
            // by exitChunk.
            if (iff.charsLeft() > kMaxCodeChunk) {
                iff.reportError(kLoadCodes, "Ignoring Unusually large CHUNK CODE.", false);
            } else {
                // A broken record is logged by the reader and left out; the others still count.
                (void)ReadCodeRecord(iff, codes);
            }
            TRY(iff.exitChunk(kCode));
        } else {
            TRY(iff.skipBlock(kLoadCodes, "Ignoring Unexpected FORM or CHUNK."));
        }
    }
    TRY(iff.exitForm(kWin3));
    TRY(iff.exitForm(kLang));
    TRY(iff.exitForm(kData));
    return {};
}

}  // namespace

velmor::Status ReadLanguageCodes(std::span<const std::uint8_t> data, std::vector<LanguageCode>& codes) {
    Iff iff(data);
    iff.setFileName("langcode.iff");
    return WalkLanguageCodes(iff, codes);
}

// Every member is assigned on each call, so an empty one returns to the client's default even if
// an earlier call had replaced it. Call this before startup, which already reads from the sources.
void LanguageManager::setSources(LanguageSources sources) {
    LanguageSources defaults = DefaultLanguageSources();
    const auto pick = [](auto& chosen, auto& fallback) {
        return chosen ? std::move(chosen) : std::move(fallback);
    };
    Sources().loadFile = pick(sources.loadFile, defaults.loadFile);
    Sources().configuredLanguageCode = pick(sources.configuredLanguageCode, defaults.configuredLanguageCode);
    Sources().systemLanguageCode = pick(sources.systemLanguageCode, defaults.systemLanguageCode);
    Sources().configureTranslationLink =
        pick(sources.configureTranslationLink, defaults.configureTranslationLink);
}

// The started flag is set last, and the methods called in between do not test it, so they work
// during startup.
void LanguageManager::startup() {
    State& s = S();
    if (s.started) return;
    s.codes.clear();
    // Goes in before the file is read, so there is a language to fall back on even when the file
    // is absent.
    s.codes.push_front(LanguageCode{std::string(kDefaultLanguageCode), 101, "English", "United States"});
    s.userRecord = nullptr;
    s.userCode.clear();
    loadLanguageCodes();
    // The user code is still empty here, so this pass takes the system's language. It is the
    // answer when nothing is configured.
    setLanguageDefaults();

    const std::string configured = Sources().configuredLanguageCode ? Sources().configuredLanguageCode() : "";
    if (!configured.empty()) {
        // Replaces the system's choice, and the second setLanguageDefaults checks it against the
        // list. With "FRENCH" configured, the code is first "FRE" and then "fre" if such a record
        // exists, else the default.
        s.userCode = configured.substr(0, 3);
        LogUserCode();
        setLanguageDefaults();
    }

    // Must run before install, which reads the enabled flag, address and port to decide whether to
    // start a server.
    if (Sources().configureTranslationLink) Sources().configureTranslationLink();
    LanguageTranslationServer::install();
    LanguageTranslationServer::setUserLanguageCode(s.userCode.c_str());

    QZReport::print("LanguageManager::findSupportedLanguages.\n");
    // Needs the final user code, since the sections are asked for in that language.
    preLoad();
    QZReport::print("LanguageManager::startup: user language set to '%s'.\n", s.userCode.c_str());
    s.started = true;
}

// The link goes first because sending a request looks up language numbers in this manager.
// Replacing the state destroys all records and sections, so pointers handed out earlier must not
// be used afterwards.
void LanguageManager::shutdown() {
    State& s = S();
    if (!s.started) return;
    LanguageTranslationServer::shutdown();
    s = State();
}

bool LanguageManager::isStarted() {
    return S().started;
}

// Puts each language in front of the list: a file with A then B gives B, A, default. The result is
// false when nothing was read or the file broke off, yet languages read before the break stay in
// the list.
bool LanguageManager::loadLanguageCodes() {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (Sources().loadFile) {
        bytes = Sources().loadFile("language/langcode.iff");
        // An empty file counts as absent, so the second location is tried in both cases.
        if (!bytes || bytes->empty()) bytes = Sources().loadFile("langcode.iff");
    }
    if (!bytes || bytes->empty()) {
        QZReport::warning("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read.\n");
        return false;
    }
    QZReport::print("LanguageManager::loadLanguageCodes: loaded %d bytes from file 'langcode.iff'.\n",
                    static_cast<int>(bytes->size()));
    std::vector<LanguageCode> codes;
    const velmor::Status status = ReadLanguageCodes(*bytes, codes);
    // A broken file keeps the languages read before the break, and the default one.
    for (LanguageCode& code : codes) S().codes.push_front(std::move(code));
    if (!status) return false;
    QZReport::print("LanguageManager::loadLanguageCodes: loaded language codes.\n");
    return true;
}

// Turns the user code into one that has a record. An empty code is first filled from the system; a
// code without a record is replaced by the default. It does nothing while the list is empty,
// because DefaultRecord needs an entry.
void LanguageManager::setLanguageDefaults() {
    State& s = S();
    if (s.codes.empty()) return;
    QZReport::print("LanguageManager::setLanguageDefaults: start...\n");
    if (s.userCode.empty()) {
        const std::string system = Sources().systemLanguageCode ? Sources().systemLanguageCode() : "";
        s.userCode = system.empty() ? DefaultRecord().code : system.substr(0, 3);
        LogUserCode();
    }
    s.userRecord = FindCode(s.userCode);
    if (s.userRecord == nullptr) {
        QZReport::warning(
            "LanguageManager::setLanguageDefaults: Your O.S. is currently running in a language not "
            "supported by the Translation Server. Text may not be translated for you.\n");
        s.userCode = DefaultRecord().code;
        LogUserCode();
        // Looks the default up again instead of taking the last record, so an entry from the file
        // with the same code is preferred.
        s.userRecord = FindCode(s.userCode);
    }
    // The code is also the extension of the section files, which are named in lower case.
    if (s.userRecord != nullptr) s.userCode = s.userRecord->code;
    QZReport::print("LanguageManager::setLanguageDefaults: stop...\n");
}

// Null before startup; the record belongs to the manager and lives until shutdown.
const LanguageCode* LanguageManager::getUserLanguageCode() {
    return S().userRecord;
}

const char* LanguageManager::getUserLanguageCodeString() {
    return S().userCode.c_str();
}

const char* LanguageManager::getDefaultFileExtension() {
    return kDefaultLanguageCode.data();
}

// Falls back from the user's record to the default one; with no languages at all the call is
// fatal.
const char* LanguageManager::getLanguageName() {
    const State& s = S();
    if (s.userRecord != nullptr) return s.userRecord->name.c_str();
    if (!s.codes.empty()) return DefaultRecord().name.c_str();
    QZReport::fatal("LanguageManager::getLanguageName: cannot get language name. would be returning NULL.\n");
}

// An unknown code gets the default record's number, and 101 is also the answer when the list is
// empty, as before startup. A null code gives 0 if no user record has been chosen.
std::int32_t LanguageManager::getLanguageNumber(const char* code) {
    const State& s = S();
    if (code == nullptr) return s.userRecord != nullptr ? s.userRecord->number : 0;
    if (const LanguageCode* record = FindCode(code)) return record->number;
    if (!s.codes.empty()) return DefaultRecord().number;
    return 101;
}

// Results are ignored: a section that cannot be loaded is only noted as missing, and startup goes
// on.
void LanguageManager::preLoad() {
    for (const char* name : kPreloaded) loadSection(name, S().userCode, name, false, false, false);
}

// The returned section stays owned by the manager. It is good until shutdown or until a forced
// load removes it, so callers should not hold it across either.
LanguageSection* LanguageManager::loadSection(std::string_view file, std::string_view code,
                                              std::string_view section, bool force, bool fatalIfMissing,
                                              bool exactOnly) {
    State& s = S();
    // For example, file "Chat" and code "GERMAN" give "chat.ger", so spellings that differ only in
    // case share one entry.
    const std::string missingKey = Lower(file) + "." + Lower3(code);
    if (force) {
        QZReport::warning("LanguageManager::loadSection: forcing load of section '%s' from file '%s'\n",
                          std::string(section).c_str(), std::string(file).c_str());
        if (LanguageSection* old = FindSection(file, code, section, false)) {
            s.sections.remove_if([old](const auto& loaded) { return loaded.get() == old; });
        }
        // Without this, the remembered miss would stop the forced load before it reached the
        // files.
        s.missing.erase(missingKey);
    }
    if (LanguageSection* found = FindSection(file, code, section, exactOnly)) return found;

    auto loaded = std::make_unique<LanguageSection>();
    const bool known = s.missing.count(missingKey) != 0;
    // A remembered miss short-circuits the test, so load and its file searches are skipped. A
    // fatal request still ends in the fatal report.
    if (known || !loaded->load(file, Lower3(code), section, s.userCode, Sources().loadFile)) {
        if (fatalIfMissing) {
            const std::string text = "no section <" + std::string(section) + "> found for language <" +
                                     s.userCode + "> in file <" + std::string(file) + ">.\n";
            QZReport::fatal("LanguageManager::loadSection: %s\n", text.c_str());
        }
        s.missing.insert(missingKey);
        return nullptr;
    }
    // A file whose INFO names another section than the one asked for is not found again by
    // the asked name; keep one copy of it rather than one per request.
    for (const auto& other : s.sections) {
        if (EqualNoCase(other->getFileName(), loaded->getFileName()) &&
            EqualNoCase(other->getLanguageCode(), loaded->getLanguageCode()) &&
            EqualNoCase(other->getSectionName(), loaded->getSectionName())) {
            return other.get();
        }
    }
    // The list holds unique pointers, so later insertions and removals of other sections do not
    // move this one.
    s.sections.push_front(std::move(loaded));
    return s.sections.front().get();
}

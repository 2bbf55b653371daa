// The configuration file: directive table, reader, setter, writers and helpers.
#include "shared/base/resources/config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/Net.h"
#include "shared/base/app/CApp.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/net/NetSettings.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/SecretStore.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"

namespace {

constexpr const char* kSourceName = "config.cpp";
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxPathText = 260;
constexpr int kPasswordShift = 47;  // any amount inside the 95-character range
constexpr int kScrambleFirst = 33, kScrambleLast = 127;

// Position = id, except the four swapped pairs. Id 22 has no keyword: its record keeps the
// positions right and matches nothing.
const ConfigDirective kDirectives[] = {
    {"CdRomDataPath", 0},
    {"CacheSize", 1},
    {"HdUsage", 2},
    {"PlayerName", 3},
    {"Password", 4},
    {"Sound", 5},
    {"SoundVol", 6},
    {"Music", 7},
    {"MusicVol", 8},
    {"ObscenityFilter", 9},
    {"ObsceneWord", 10},
    {"FilterPassword", 11},
    {"PageFlip", 12},
    {"GDIFullScreen", 13},
    {"FrameCounter", 14},
    {"SavePassword", 15},
    {"FullScreen", 16},
    {"FullScreenRes", 17},
    {"GamePlayWindowSize", 18},
    {"UserLanguageCodeString", 19},
    {"EditServer", 20},
    {"UserCentral", 21},
    {"", 22},
    {"ShowIntroAnim", 23},
    {"use565", 24},
    {"EnableMessenger", 25},
    {"QZMessengerPing", 26},
    {"autoLogIn", 27},
    {"OrderCache", 29},
    {"OrderCacheOnStartup", 28},
    {"RememberAcctPW", 30},
    {"GlobalQueue", 31},
    {"LoginServerFile", 32},
    {"LoginServer", 33},
    {"BackupLoginServer", 34},
    {"AcctID", 35},
    {"AcctLastName", 36},
    {"AcctPassword", 37},
    {"NextLoginKey", 38},
    {"DefaultChar", 39},
    {"Mouse", 41},
    {"MouseThread", 40},
    {"UseVerData", 42},
    {"SaveJournal", 43},
    {"JournalSaveFile", 44},
    {"JournalSaveUnicode", 45},
    {"NotorietyQuery", 46},
    {"UseCircleTrans", 47},
    {"CircleTransRadius", 48},
    {"CircleTransPos", 49},
    {"FilterPWOn", 50},
    {"Footsteps", 51},
    {"ShowTips", 52},
    {"LastTip", 53},
    {"CurrentVer", 54},
    {"BarkTimeModifier", 55},
    {"ScaleBarkTimes", 56},
    {"CombatHueColor", 57},
    {"FrameSkipping", 58},
    {"AllowPathfind", 59},
    {"HoldTabForCombat", 60},
    {"OffsetGumps", 61},
    {"AutoArrangeMinimized", 62},
    {"UnicodeSpeech", 63},
    {"AltKeyModNum", 64},
    {"Sound8Bit", 65},
    {"ReverseSpeakers", 66},
    {"ChatColorSelfText", 67},
    {"ChatColorSelfName", 68},
    {"ChatColorOpsText", 69},
    {"ChatColorOpsName", 70},
    {"ChatColorMutedText", 71},
    {"ChatColorMutedName", 72},
    {"ChatColorText", 73},
    {"ChatColorName", 74},
    {"ChatColorMenuOption", 75},
    {"ChatColorInput", 76},
    {"ChatColorSystemMessage", 77},
    {"ChatColorConferenceMenuBackground", 78},
    {"ChatColorCommandMenuBackground", 79},
    {"ChatColorUserListBackground", 80},
    {"ChatColorTextBackground", 81},
    {"ChatColorInputBackground", 82},
    {"ChatColorDialogBackground", 83},
    {"ChatFontNumber", 84},
    {"ChatSpaceWidth", 85},
    {"ChatAntiAlias", 86},
    {"BarkFontNumber", 87},
    {"ProfileColor1", 88},
    {"ProfileColor2", 89},
    {"HighlightColorInnocent", 90},
    {"HighlightColorFriend", 91},
    {"HighlightColorCanAttack", 92},
    {"HighlightColorCriminal", 93},
    {"HighlightColorEnemy", 94},
    {"HighlightColorMurderer", 95},
    {"AssumePlayAsGhost", 96},
    {"UseToolTips", 97},
    {"ToolTipPreDelay", 99},
    {"ToolTipFont", 98},
    {"ToolTipTextColor", 100},
    {"PopupHelpEnabled", 101},
    {"PopupHelpPreDelay", 102},
    {"PopupHelpTextColor", 103},
    {"PopupHelpTextFont", 104},
    {"PopupHelpSticky", 105},
    {"PopupHelpPersistant", 106},
    {"PartyMessageColor", 107},
    {"CensorFlesh", 108},
    {"CensorBlood", 109},
    {"CensoredBloodColor", 110},
    {"TranslationServer", 111},
    {"TranslationServerIPAddress", 112},
    {"TranslationServerTranslatorName", 113},
    {"TranslationServerEngineNFWMarker", 114},
    {"TranslationServerEngineTopicalGlossaries", 115},
    {"TranslationServerEngineDocumentType", 116},
    {"TranslationServerAutomatic", 117},
    {"AllowWindowResize", 119},
    {"SpamLimit", 118},
    {"FileManagerAddSearchPath", 120},
    {"GMHelpQueueLinesPerRequest", 121},
    {"GMHelpQueueMaxCharactersPerLine", 122},
    {"ColoredLighting", 123},
    {"ShadedFonts", 124},
    {"ClientFirstLaunch", 125},
    {"SkillReportDiff", 126},
    {"ShowIncomingNames", 127},
    {"StatReport", 128},
    {"LastServerID", 129},
    {"DarkNights", 130},
    {"AlwaysRun", 131},
    {"NewbieDesktop", 132},
    {"SaveDesktop", 133},
    {"CancelGumpOpen", 134},
    {"FilterWeather", 135},
    {"Season", 136},
    {"NumPassTries", 137},
    {"TreeCanopies", 138},
    {"Desolation", 139},
    {"CombatMusic", 140},
    {"ClientLogin", 141},
    {nullptr, kDirectiveEnd},
};

// Run marks.
bool g_firstReadDone = false;
bool g_gdiFullScreenSeen = false;
bool g_warnedNoSecretStore = false;
std::size_t g_resolveIndex = 0;

bool IsPasswordId(std::int32_t id) {
    return id == 4 || id == 11 || id == 37;
}
// Directives that are left out of files while the player keeps no account password.
bool IsRememberId(std::int32_t id) {
    return id == 30 || id == 37 || id == 137;
}

// Flag forms: "on"/"yes"; T adds "true"; T1 adds "true" and "1".
enum class FlagForm { Plain, T, T1 };
bool ParseFlag(const char* value, FlagForm form = FlagForm::Plain) {
    if (EqualsNoCase(value, "on") || EqualsNoCase(value, "yes")) return true;
    if (form != FlagForm::Plain && EqualsNoCase(value, "true")) return true;
    return form == FlagForm::T1 && std::strcmp(value, "1") == 0;
}

// A decimal number with atoi's reading (leading blanks, a sign, the leading digits), or none
// when there are no digits or the number does not fit.
std::optional<std::int32_t> ParseNumber(const char* value) {
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (end == value || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(number);
}

void SetNumber(std::int32_t& into, std::int32_t id, const char* value) {
    if (auto number = ParseNumber(value))
        into = *number;
    else
        QZReport::warning("setConfigDirective: '%s' is not a number for '%s'; the value stays %d.\n", value,
                          DirectiveKeyword(id), into);
}

// "#RRGGBB" or a decimal 0xRRGGBB reduced to a 15-bit colour; "-n" is the hue n, kept negative.
// Text of neither form is refused, so that the setting keeps its value.
std::optional<std::int32_t> ParseColor(const char* value) {
    const std::size_t length = std::strlen(value);
    if (value[0] == '#') {
        if (length < 7) return std::nullopt;
        for (int i = 1; i <= 6; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(value[i]))) return std::nullopt;
    } else if (!ParseNumber(value)) {
        return std::nullopt;
    }
    return ParseColorString(value);
}

void SetColor(std::int32_t& into, std::int32_t id, const char* value) {
    if (auto color = ParseColor(value))
        into = *color;
    else
        QZReport::warning("setConfigDirective: '%s' is not a colour for '%s'; the value stays.\n", value,
                          DirectiveKeyword(id));
}

void SetText(std::string& into, const char* value) {
    if (*value) into = value;
}

// "a.b.c.d,port" with every part in range; the port refused above 65535.
bool ParseNumericAddress(const char* value, std::uint32_t* address, std::uint16_t* port, const char* what) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    long p = 0;
    if (std::sscanf(value, "%u.%u.%u.%u,%ld", &a, &b, &c, &d, &p) != 5 || a > 255 || b > 255 || c > 255 ||
        d > 255 || p < 0) {
        QZReport::warning("setConfigDirective: '%s' is not an address for '%s'.\n", value, what);
        return false;
    }
    if (p > 65535) {
        QZReport::warning("setConfigDirective: the port %ld of '%s' is above 65535; the line is refused.\n",
                          p, what);
        return false;
    }
    *address = (a << 24) | (b << 16) | (c << 8) | d;
    *port = static_cast<std::uint16_t>(p);
    return true;
}

// The port after the first comma of a host text, or none when it is above 65535.
std::optional<std::uint16_t> HostTextPort(const char* value) {
    const char* comma = std::strchr(value, ',');
    if (!comma) return 0;
    // strtol, unlike atol, gives a too-long number a value (the largest), which is refused.
    const long port = std::strtol(comma + 1, nullptr, 10);
    if (port < 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

void AddLoginServer(std::vector<LoginServerEntry>& list, const char* value, std::int32_t id) {
    if (list.size() >= kMaxLoginServers) {
        QZReport::warning("setConfigDirective: more than %zu '%s' entries; '%s' is ignored.\n",
                          kMaxLoginServers, DirectiveKeyword(id), value);
        return;
    }
    LoginServerEntry entry;
    if (IsNumericAddress(value)) {
        if (!ParseNumericAddress(value, &entry.address, &entry.port, DirectiveKeyword(id))) return;
    } else {
        if (!HostTextPort(value)) {
            QZReport::warning("setConfigDirective: the port of '%s' is above 65535; the line is refused.\n",
                              value);
            return;
        }
        entry.host = value;
    }
    list.push_back(entry);
    if (id == 33 && LoginState().loginServerIndex < 0) LoginState().loginServerIndex = 0;
}

void SetAddress(std::uint32_t* address, std::uint16_t* port, const char* value, std::int32_t id) {
    if (IsNumericAddress(value)) {
        ParseNumericAddress(value, address, port, DirectiveKeyword(id));
        return;
    }
    if (!HostTextPort(value)) {
        QZReport::warning("setConfigDirective: the port of '%s' is above 65535; the line is refused.\n",
                          value);
        return;
    }
    int a = 0, b = 0, c = 0, d = 0, p = 0;
    ResolveHostAddress(value, &a, &b, &c, &d, &p);
    *address = (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
               (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
    *port = static_cast<std::uint16_t>(p);
}

// The key under which a remembered password lives in the secret store.
std::string SecretKey(std::int32_t id) {
    return std::string(DirectiveKeyword(id)) + "@" + CApp::state().accountName;
}

void NoteNoSecretStore() {
    if (g_warnedNoSecretStore) return;
    g_warnedNoSecretStore = true;
    QZReport::message(
        "config: no secret store answers, so passwords are not remembered; only the account name is.\n");
}

// Remembers a password in the secret store; a settings file never holds one.
void RememberPassword(std::int32_t id, const std::string& password) {
    if (id == 37 && LoginState().noPassword) {
        Secrets().remove(SecretKey(id));
        return;
    }
    if (!Secrets().available()) {
        NoteNoSecretStore();
        return;
    }
    if (password.empty())
        Secrets().remove(SecretKey(id));
    else
        Secrets().store(SecretKey(id), password);
}

// Values never carry a line end into a file: it would start a directive line of its own.
std::string CleanValue(const char* value) {
    std::string clean;
    for (const char* p = value ? value : ""; *p; ++p)
        if (*p != '\r' && *p != '\n') clean += *p;
    return clean;
}

struct ScannedLine {
    std::size_t begin, end;  // end includes the line end
    std::int32_t id;
};

// Every line of `text` with where it starts and ends and the id of its keyword (-1 if none).
std::vector<ScannedLine> ScanLines(const std::string& text) {
    std::vector<ScannedLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string_view content(text.data() + at, end - at);
        if (end < text.size()) {
            const char first = text[end++];
            if (end < text.size() && (text[end] == '\r' || text[end] == '\n') && text[end] != first) ++end;
        }
        lines.push_back({at, end, FindDirective(SplitDirectiveLine(content).keyword)});
        at = end;
    }
    return lines;
}

// The text without the lines whose id `drop` refuses.
template <typename Drop>
std::string WithoutLines(const std::string& text, Drop drop) {
    std::string kept;
    for (const ScannedLine& line : ScanLines(text))
        if (!drop(line.id)) kept.append(text, line.begin, line.end - line.begin);
    return kept;
}

enum class Target { PerCharacter, Main };

// Rewrites one directive: the line that holds it is replaced, else the directive is
// appended. `dropRemember` leaves the "remember password" directives out.
void SaveDirective(std::int32_t id, const char* rawValue, Target target, bool dropRemember) {
    const char* keyword = DirectiveKeyword(id);
    if (!keyword || !*keyword) {
        QZReport::error("saveConfigDirective: unknown directive id %d.\n", id);
        return;
    }
    const std::string value = CleanValue(rawValue);
    const bool perCharacter = target == Target::PerCharacter;
    const std::string mainPath = SettingsPath("qz.cfg");
    std::string writePath = perCharacter ? PerCharacterPath("qz.cfg") : mainPath;

    std::optional<std::string> text = ReadSettingsFile(writePath);
    bool scannedMain = !perCharacter;
    if (!text && perCharacter) {
        // A character's first save starts its copy from the main file.
        text = ReadSettingsFile(mainPath);
        scannedMain = true;
    }
    if (perCharacter && !MakeParentFolders(writePath)) {
        QZReport::warning("saveConfigDirective: cannot make the folder of '%s'; saving in 'qz.cfg'.\n",
                          writePath.c_str());
        writePath = mainPath;
        if (!scannedMain) text = ReadSettingsFile(mainPath);
    }
    const bool dropThis = IsPasswordId(id) || (dropRemember && IsRememberId(id));
    // Passwords never stay in a file, whatever wrote them there.
    std::string content =
        WithoutLines(text.value_or(""), [](std::int32_t lineId) { return IsPasswordId(lineId); });

    std::vector<ScannedLine> lines = ScanLines(content);
    auto found =
        std::find_if(lines.begin(), lines.end(), [id](const ScannedLine& line) { return line.id == id; });
    std::string updated;
    if (found == lines.end()) {
        updated = content;
        if (!dropThis) {
            // A last line without its end must not swallow the new directive.
            if (!updated.empty() && updated.back() != '\n' && updated.back() != '\r') updated += "\r\n";
            updated += std::string(keyword) + "=" + value + "\r\n";
        }
    } else {
        updated = content.substr(0, found->begin);
        if (!dropThis) updated += std::string(keyword) + "=" + value + "\r\n";
        updated += content.substr(found->end);
    }
    // Nothing to change (a dropped directive that was not there): the file stays untouched.
    if (text ? updated == *text : updated.empty()) return;
    if (WriteSettingsFile(writePath, updated) != WriteOutcome::Failed) return;
    if (writePath != mainPath && scannedMain && WriteSettingsFile(mainPath, updated) != WriteOutcome::Failed)
        return;
    QZReport::error("saveConfigDirective: cannot open 'qz.cfg'.\n");
}

// Moves a password that an older file still holds to the secret store and rewrites the file
// without it at once.
void MovePasswordsOut(const std::string& path, const std::string& text) {
    const std::string stripped = WithoutLines(text, [](std::int32_t id) { return IsPasswordId(id); });
    if (stripped == text) return;
    QZReport::message("CApp::readConfig: moving the stored passwords of '%s' out of the file.\n",
                      path.c_str());
    if (WriteSettingsFile(path, stripped) == WriteOutcome::Failed)
        QZReport::error("CApp::readConfig: cannot rewrite '%s' without its passwords.\n", path.c_str());
}

// The login server's scrambler constants. The keyword stands outside the directive table,
// whose ids and closing record are fixed, so the reader looks for it before the table.
constexpr std::string_view kScrambleKeysKeyword = "LoginScrambleKeys";

void ApplyScrambleKeys(const std::string& value) {
    auto keys = ParseLoginScrambleKeys(value);
    if (!keys) {
        QZReport::warning(
            "File:%s, Function:CApp::readConfig: %s is not seven hexadecimal numbers; the "
            "scrambler keeps its constants.\n",
            kSourceName, std::string(kScrambleKeysKeyword).c_str());
        return;
    }
    GetNetSettings().scrambleKeys = *keys;
}

std::string ResolveConfigPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return SettingsPath(path);
}

// Directives that set one member of the settings in the plain way: ids with their member.
template <typename T>
struct SettingRow {
    std::int32_t id;
    T ConfigSettings::*setting;
};
const SettingRow<bool> kFlagRows[] = {
    {5, &ConfigSettings::sound},
    {7, &ConfigSettings::music},
    {9, &ConfigSettings::obscenityFilter},
    {14, &ConfigSettings::frameCounter},
    {16, &ConfigSettings::fullScreen},
    {23, &ConfigSettings::showIntroAnim},
    {27, &ConfigSettings::autoLogIn},
    {28, &ConfigSettings::orderCacheOnStartup},
    {30, &ConfigSettings::rememberAcctPW},
    {42, &ConfigSettings::useVerData},
    {45, &ConfigSettings::journalSaveUnicode},
    {46, &ConfigSettings::notorietyQuery},
    {47, &ConfigSettings::useCircleTrans},
    {50, &ConfigSettings::filterPWOn},
    {51, &ConfigSettings::footsteps},
    {52, &ConfigSettings::showTips},
    {56, &ConfigSettings::scaleBarkTimes},
    {58, &ConfigSettings::frameSkipping},
    {59, &ConfigSettings::allowPathfind},
    {60, &ConfigSettings::holdTabForCombat},
    {61, &ConfigSettings::offsetGumps},
    {62, &ConfigSettings::autoArrangeMinimized},
    {63, &ConfigSettings::unicodeSpeech},
    {65, &ConfigSettings::sound8Bit},
    {66, &ConfigSettings::reverseSpeakers},
    {86, &ConfigSettings::chatAntiAlias},
    {96, &ConfigSettings::assumePlayAsGhost},
    {97, &ConfigSettings::useToolTips},
    {108, &ConfigSettings::censorFlesh},
    {109, &ConfigSettings::censorBlood},
    {123, &ConfigSettings::coloredLighting},
    {124, &ConfigSettings::shadedFonts},
    {125, &ConfigSettings::clientFirstLaunch},
    {127, &ConfigSettings::showIncomingNames},
    {128, &ConfigSettings::statReport},
    {130, &ConfigSettings::darkNights},
    {131, &ConfigSettings::alwaysRun},
    {132, &ConfigSettings::newbieDesktop},
    {135, &ConfigSettings::filterWeather},
    {138, &ConfigSettings::treeCanopies},
    {139, &ConfigSettings::desolation},
    {140, &ConfigSettings::combatMusic},
    {24, &ConfigSettings::use565},
};
// A decimal number; a line without one leaves the value.
const SettingRow<std::int32_t> kNumberRows[] = {
    {6, &ConfigSettings::soundVol},
    {8, &ConfigSettings::musicVol},
    {48, &ConfigSettings::circleTransRadius},
    {53, &ConfigSettings::lastTip},
    {54, &ConfigSettings::currentVer},
    {55, &ConfigSettings::barkTimeModifier},
    {64, &ConfigSettings::altKeyModNum},
    {84, &ConfigSettings::chatFontNumber},
    {85, &ConfigSettings::chatSpaceWidth},
    {87, &ConfigSettings::barkFontNumber},
    {126, &ConfigSettings::skillReportDiff},
    {141, &ConfigSettings::clientLogin},
    {102, &ConfigSettings::popupHelpPreDelay},
    {107, &ConfigSettings::partyMessageColor},
    {118, &ConfigSettings::spamLimit},
};
// "#RRGGBB", a decimal 0xRRGGBB or a negative hue.
const SettingRow<std::int32_t> kColorRows[] = {
    {57, &ConfigSettings::combatHueColor},
    {67, &ConfigSettings::chatColorSelfText},
    {68, &ConfigSettings::chatColorSelfName},
    {69, &ConfigSettings::chatColorOpsText},
    {70, &ConfigSettings::chatColorOpsName},
    {71, &ConfigSettings::chatColorMutedText},
    {72, &ConfigSettings::chatColorMutedName},
    {73, &ConfigSettings::chatColorText},
    {74, &ConfigSettings::chatColorName},
    {75, &ConfigSettings::chatColorMenuOption},
    {76, &ConfigSettings::chatColorInput},
    {77, &ConfigSettings::chatColorSystemMessage},
    {78, &ConfigSettings::chatColorConferenceMenuBackground},
    {79, &ConfigSettings::chatColorCommandMenuBackground},
    {80, &ConfigSettings::chatColorUserListBackground},
    {81, &ConfigSettings::chatColorTextBackground},
    {82, &ConfigSettings::chatColorInputBackground},
    {83, &ConfigSettings::chatColorDialogBackground},
    {88, &ConfigSettings::profileColor1},
    {89, &ConfigSettings::profileColor2},
    {100, &ConfigSettings::toolTipTextColor},
    {103, &ConfigSettings::popupHelpTextColor},
    {110, &ConfigSettings::censoredBloodColor},
};

template <typename T, std::size_t N>
T* SettingFor(const SettingRow<T> (&rows)[N], std::int32_t id) {
    for (const SettingRow<T>& row : rows)
        if (row.id == id) return &(Config().*row.setting);
    return nullptr;
}

}  // namespace

const ConfigDirective* DirectiveTable() {
    return kDirectives;
}

std::int32_t FindDirective(std::string_view keyword) {
    if (keyword.empty()) return -1;
    for (const ConfigDirective* d = kDirectives; d->keyword; ++d)
        if (*d->keyword && EqualsNoCase(keyword, d->keyword)) return d->id;
    return -1;
}

const char* DirectiveKeyword(std::int32_t id) {
    for (const ConfigDirective* d = kDirectives; d->keyword; ++d)
        if (d->id == id) return d->keyword;
    return nullptr;
}

std::optional<std::string> ReadLine(std::istream& in) {
    std::string line;
    int c = in.get();
    if (c == EOF) return std::nullopt;
    bool cut = false;
    while (c != EOF && c != '\r' && c != '\n') {
        if (line.size() < kMaxLine)
            line += static_cast<char>(c);
        else
            cut = true;
        c = in.get();
    }
    if (c == '\r' || c == '\n') {
        const int next = in.peek();
        if ((next == '\r' || next == '\n') && next != c) in.get();
    }
    if (cut) QZReport::warning("ReadLine: a line longer than %zu characters was cut.\n", kMaxLine);
    return line;
}

DirectiveLine SplitDirectiveLine(std::string_view line) {
    static constexpr std::string_view kDelimiters = " \t\n\r\f=";
    DirectiveLine result;
    const std::size_t start = line.find_first_not_of(kDelimiters);
    if (start == std::string_view::npos) return result;
    std::size_t end = line.find_first_of(kDelimiters, start);
    result.keyword = std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return result;
    std::size_t at = end + 1;  // past the one character that ended the keyword
    while (at < line.size() && (line[at] == '\t' || line[at] == '\r' || line[at] == '\n')) ++at;
    std::size_t stop = at;
    while (stop < line.size() && line[stop] != '\t' && line[stop] != '\r' && line[stop] != '\n') ++stop;
    result.value = std::string(line.substr(at, stop - at));
    return result;
}

void readConfig(const std::string& path, bool main) {
    bool perCharacter = false;
    std::string opened;
    std::optional<std::string> text;
    if (main && HaveCharacterNames()) {
        opened = PerCharacterPath("qz.cfg");
        text = ReadSettingsFile(opened);
        perCharacter = static_cast<bool>(text);
    }
    if (!text) {
        opened = main ? SettingsPath("qz.cfg") : ResolveConfigPath(path);
        text = ReadSettingsFile(opened);
    }
    if (!text) {
        QZReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", kSourceName);
    } else {
        std::istringstream in(*text);
        bool heldPassword = false;
        while (auto line = ReadLine(in)) {
            const DirectiveLine directive = SplitDirectiveLine(*line);
            if (EqualsNoCase(directive.keyword, kScrambleKeysKeyword)) {
                ApplyScrambleKeys(directive.value);
                continue;
            }
            const std::int32_t id = FindDirective(directive.keyword);
            if (id < 0 || id == kDirectiveEnd || directive.value.empty()) continue;
            if (IsPasswordId(id)) heldPassword = true;
            if (perCharacter && main) {
                static constexpr std::int32_t kIgnored[] = {16,  30,  31,  37,  38,  111, 112,
                                                            113, 114, 115, 116, 137, 141};
                if (std::find(std::begin(kIgnored), std::end(kIgnored), id) != std::end(kIgnored)) continue;
            }
            setConfigDirective(id, directive.value.c_str(), main);
            if (IsPasswordId(id))
                RememberPassword(id, id == 4    ? CApp::state().password
                                     : id == 11 ? CApp::state().filterPassword
                                                : CApp::state().accountPassword);
        }
        if (heldPassword) MovePasswordsOut(opened, *text);
    }
    // Remembered passwords come from the secret store, never from the file.
    if (main && Secrets().available()) {
        for (std::int32_t id : {4, 11, 37}) {
            if (id == 37 && (perCharacter || LoginState().noPassword)) continue;
            if (auto secret = Secrets().lookup(SecretKey(id))) {
                std::string& into = id == 4    ? CApp::state().password
                                    : id == 11 ? CApp::state().filterPassword
                                               : CApp::state().accountPassword;
                into = *secret;
            }
        }
    }
    if (!g_firstReadDone) {
        g_firstReadDone = true;
        if (Config().clientLogin == 0 || Config().clientLogin == 1) {
            Config().obscenityFilter = false;
            saveConfigDirective(9, "off");
        }
    }
}

void setConfigDirective(std::int32_t id, const char* value, bool main) {
    if (!value) return;
    if (main && (id == 33 || id == 34)) return;
    if (id < 0 || id > kMaxDirectiveId) return;
    if (bool* flag = SettingFor(kFlagRows, id)) {
        *flag = ParseFlag(value);
        return;
    }
    if (std::int32_t* number = SettingFor(kNumberRows, id)) {
        SetNumber(*number, id, value);
        return;
    }
    if (std::int32_t* color = SettingFor(kColorRows, id)) {
        SetColor(*color, id, value);
        return;
    }
    ConfigSettings& c = Config();
    CAppState& app = CApp::state();
    switch (id) {
        // Flags that take more forms.
        case 25:
            c.enableMessenger = ParseFlag(value, FlagForm::T);
            break;
        case 26:
            c.qzMessengerPing = ParseFlag(value, FlagForm::T);
            break;

        // Numbers with limits or a target outside the settings.
        case 1: {
            // The cache is CacheSize million bytes: keep it to what a 32-bit offset holds.
            auto number = ParseNumber(value);
            if (number && *number >= 0 && *number <= 2000)
                c.cacheSize = *number;
            else
                QZReport::warning("setConfigDirective: 'CacheSize' %s is outside 0..2000; it stays %d.\n",
                                  value, c.cacheSize);
            break;
        }
        case 38:
            if (auto number = ParseNumber(value)) c.nextLoginKey = static_cast<std::uint8_t>(*number);
            break;
        case 39:
            if (auto number = ParseNumber(value); number && *number >= 0 && *number <= 4)
                LoginState().characterSlot = *number;
            break;
        case 98:
        case 104: {
            std::int32_t& font = id == 98 ? c.toolTipFont : c.popupHelpTextFont;
            SetNumber(font, id, value);
            font = font < 1 ? 0 : std::min(font, 2);
            break;
        }
        case 99:
            SetNumber(c.toolTipPreDelay, id, value);
            c.toolTipPreDelay = std::max(c.toolTipPreDelay, 100);
            break;
        case 129:
            SetNumber(c.lastServerID, id, value);
            c.lastServerID = std::max(c.lastServerID, 0);
            break;

        // Colours.
        case 90:
        case 91:
        case 92:
        case 93:
        case 94:
        case 95: {
            // Innocent, friend, can attack, criminal, enemy, murderer: notorieties 1..6.
            const auto notoriety = static_cast<std::size_t>(id - 89);
            if (auto color = ParseColor(value)) g_pendingHighlightColors[notoriety] = *color | 1;
            if (auto hue = ParseNumber(value)) g_notorietyHues[notoriety] = *hue;
            break;
        }

        // Texts.
        case 0:
            app.cdromDataPath = std::string(value).substr(0, kMaxPathText);
            break;
        case 3:
            SetText(app.name, value);
            break;
        case 4:
        case 11:
        case 37: {
            if (id == 37 && LoginState().noPassword) break;
            std::string password = value;
            UnscramblePassword(password);
            (id == 4 ? app.password : id == 11 ? app.filterPassword : app.accountPassword) = password;
            break;
        }
        case 17:
            SetText(c.fullScreenRes, value);
            break;
        case 18: {
            SetText(c.gamePlayWindowSize, value);
            int width = 0, height = 0;
            if (std::sscanf(value, "%dx%d", &width, &height) == 2)
                GraphicManager::SetGamePlayWindowSize(width, height);
            break;
        }
        case 32:
            SetText(app.loginServerFile, value);
            break;
        case 35:
            SetText(app.accountName, value);
            break;
        case 36:
            SetText(app.accountLastName, value);
            break;
        case 44:
            SetText(c.journalSaveFile, value);
            c.saveJournal = true;
            break;

        // Addresses.
        case 20:
            SetAddress(&c.editServerAddress, &c.editServerPort, value, id);
            c.editServerSet = true;
            GetNetSettings().editServer = true;
            break;
        case 21:
            c.userCentral = value;
            break;
        case 33:
            AddLoginServer(LoginState().loginServers, value, id);
            break;
        case 34:
            AddLoginServer(LoginState().backupLoginServers, value, id);
            break;
        case 112:
            if (IsNumericAddress(value))
                ParseNumericAddress(value, &c.translationServerAddress, &c.translationServerPort,
                                    "TranslationServerIPAddress");
            break;

        // Special.
        case 2:
            c.hdUsage = EqualsNoCase(value, "max");
            break;
        case 12:
            if (!g_gdiFullScreenSeen) c.gdiFullScreen = false;
            if (ParseFlag(value)) {
                c.pageFlip = true;
            } else {
                c.pageFlip = false;
                if (EqualsNoCase(value, "gdi") && !g_gdiFullScreenSeen) c.gdiFullScreen = true;
            }
            break;
        case 13:
            g_gdiFullScreenSeen = true;
            c.gdiFullScreen = ParseFlag(value);
            break;
        case 29: {
            bool startup = false;
            std::string list = value;
            std::size_t at = 0;
            while (at <= list.size()) {
                std::size_t comma = list.find(',', at);
                if (comma == std::string::npos) comma = list.size();
                if (EqualsNoCase(std::string_view(list).substr(at, comma - at), "startup")) startup = true;
                at = comma + 1;
            }
            c.orderCacheOnStartup = startup;
            break;
        }
        case 31:
            if (ParseFlag(value)) c.globalQueue = true;
            break;
        case 40:
            c.mouseThread = ParseFlag(value) || EqualsNoCase(value, "fast");
            break;
        case 41:
            if (EqualsNoCase(value, "slow")) c.mouseThread = false;
            if (EqualsNoCase(value, "fast")) c.mouseThread = true;
            break;
        case 49: {
            int x = 0, y = 0;
            if (std::sscanf(value, "%d,%d", &x, &y) == 2) {
                c.circleTransX = x;
                c.circleTransY = y;
            }
            break;
        }
        case 101:
            c.popupHelpEnabled = ParseFlag(value, FlagForm::T1);
            break;
        case 105:
            c.popupHelpSticky = ParseFlag(value, FlagForm::T1);
            break;
        case 106:
            c.popupHelpPersistant = !(EqualsNoCase(value, "no") || EqualsNoCase(value, "off") ||
                                      EqualsNoCase(value, "false") || std::strcmp(value, "0") == 0);
            break;
        case 111:
            c.translationServer = ParseFlag(value, FlagForm::T1);
            break;
        case 113:
        case 114:
        case 115:
        case 116:
            c.translationTexts[id - 113] = value;
            break;
        case 117:
            c.translationServerAutomatic = ParseFlag(value, FlagForm::T1);
            break;
        case 119:
            if (ParseFlag(value, FlagForm::T1)) c.allowWindowResize = true;
            if (EqualsNoCase(value, "off") || EqualsNoCase(value, "no") || EqualsNoCase(value, "false") ||
                std::strcmp(value, "0") == 0)
                c.allowWindowResize = false;
            break;
        case 120: {
            // The file manager keeps each path once, so reading this at every world entry
            // never fills its table.
            const std::vector<std::string> paths = FileManager::searchPaths();
            if (std::find(paths.begin(), paths.end(), value) != paths.end()) break;
            // A full table would end the program: a settings line only gets a warning.
            if (paths.size() >= FileManager::kMaxSearchPaths) {
                QZReport::warning("setConfigDirective: no room for the search path '%s'; it is ignored.\n",
                                  value);
                break;
            }
            FileManager::addSearchPath(value, 0, 0);
            break;
        }
        default:
            // Recognised without effect: 10, 15, 19, 43, 121, 122, 133, 134, 136, 137.
            break;
    }
}

void saveConfigDirective(std::int32_t id, const char* value) {
    if (IsPasswordId(id)) {
        std::string password = CleanValue(value);
        UnscramblePassword(password);
        RememberPassword(id, password);
    }
    const bool perCharacter = HaveCharacterNames();
    SaveDirective(id, value, perCharacter ? Target::PerCharacter : Target::Main,
                  perCharacter || LoginState().noPassword);
}

void saveMainConfigDirective(std::int32_t id, const char* value) {
    if (IsPasswordId(id)) {
        std::string password = CleanValue(value);
        UnscramblePassword(password);
        RememberPassword(id, password);
    }
    SaveDirective(id, value, Target::Main, LoginState().noPassword);
}

bool getQZCfgDirective(std::int32_t id, std::string* value) {
    std::optional<std::string> text;
    if (HaveCharacterNames()) text = ReadSettingsFile(PerCharacterPath("qz.cfg"));
    if (!text) text = ReadSettingsFile(SettingsPath("qz.cfg"));
    if (!text) return false;
    bool found = false;
    std::istringstream in(*text);
    while (auto line = ReadLine(in)) {
        DirectiveLine directive = SplitDirectiveLine(*line);
        QZReport::print("getQZCfgDirective: found '%s'.\n", directive.keyword.c_str());
        if (FindDirective(directive.keyword) != id) continue;
        const std::size_t blank = directive.value.find(' ');
        if (blank != std::string::npos) directive.value.resize(blank);
        if (directive.value.empty()) continue;
        if (value) *value = directive.value;
        found = true;
    }
    return found;
}

bool IsNumericAddress(const char* text) {
    if (!text) QZReport::fatal("FILE:%s, Function: IsNumericAddress: val == 0.\n", kSourceName);
    const char* p = text;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) ++p, ++digits;
        if (digits < 1 || digits > 3) return false;
        if (*p != (group < 3 ? '.' : ',')) return false;
        ++p;
    }
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
    return digits == 4 || digits == 5;
}

void ResolveHostAddress(const char* text, int* a, int* b, int* c, int* d, int* port) {
    int dummy = 0;
    int* outs[5] = {a ? a : &dummy, b ? b : &dummy, c ? c : &dummy, d ? d : &dummy, port ? port : &dummy};
    for (int* out : outs) *out = 0;
    if (!text) return;
    const std::optional<std::uint16_t> hostPort = HostTextPort(text);
    if (!hostPort) {
        QZReport::warning("ResolveHostAddress: the port of '%s' is above 65535.\n", text);
        return;
    }
    *outs[4] = *hostPort;
    const std::string_view all = text;
    const std::string host(all.substr(0, all.find(',')));
    const std::vector<std::uint32_t> addresses = plat::resolveIPv4(host);
    if (addresses.empty()) return;
    // One index for every host: successive calls walk a host's addresses and wrap.
    if (g_resolveIndex >= addresses.size()) g_resolveIndex = 0;
    const std::uint32_t address = addresses[g_resolveIndex++];
    *outs[0] = static_cast<int>((address >> 24) & 0xFF);
    *outs[1] = static_cast<int>((address >> 16) & 0xFF);
    *outs[2] = static_cast<int>((address >> 8) & 0xFF);
    *outs[3] = static_cast<int>(address & 0xFF);
}

std::string SanitizeFolderName(std::string_view name) {
    static constexpr std::string_view kSeparators = "\\/:*?\"<>|.";
    std::string result;
    if (name.find_first_of(kSeparators) == std::string_view::npos) {
        result = std::string(name);
    } else {
        std::size_t at = 0;
        while (at < name.size()) {
            const std::size_t end = std::min(name.find_first_of(kSeparators, at), name.size());
            if (end > at) {
                result.append(name.substr(at, end - at));
                result += '_';
            }
            at = end + 1;
        }
    }
    if (!result.empty() && result.back() == ' ') result.back() = '_';
    return result;
}

std::string SafeFolderComponent(std::string_view name) {
    std::string result;
    for (char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7F) continue;
        result += (ch == '/' || ch == '\\') ? '_' : ch;
    }
    if (result == "." || result == "..") result = "_";
    return result;
}

void ScramblePassword(std::string& text) {
    for (char& ch : text) {
        const int u = static_cast<unsigned char>(ch);
        if (u < kScrambleFirst || u > kScrambleLast) continue;
        ch = static_cast<char>(kScrambleFirst + (u - kScrambleFirst + kPasswordShift) % 95);
    }
}

void UnscramblePassword(std::string& text) {
    for (char& ch : text) {
        const int u = static_cast<unsigned char>(ch);
        if (u < kScrambleFirst || u > kScrambleLast) continue;
        ch = static_cast<char>(kScrambleFirst + (u - kScrambleFirst + 95 - kPasswordShift) % 95);
    }
}

std::string SettingsPath(const std::string& name) {
    return CApp::get_HDpath(name);
}

std::string PerCharacterPath(const std::string& file) {
    const CAppState& app = CApp::state();
    std::string character = SafeFolderComponent(SanitizeFolderName(app.name));
    return SettingsPath("Desktop/" + SafeFolderComponent(app.accountName) + "/" +
                        SafeFolderComponent(LoginState().shardName) + "/" + character + "/" + file);
}

void ResetConfigRunMarks() {
    g_firstReadDone = false;
    g_gdiFullScreenSeen = false;
    g_warnedNoSecretStore = false;
    g_resolveIndex = 0;
}

// The six option tables, their accessors by wide name, and the option block writers.
#include "shared/base/resources/ConfigOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

#include "shared/base/app/CApp.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"

namespace {

constexpr const char* kDivider = ";------------------------------";

struct OnOffRow {
    const char* name;
    bool ConfigSettings::*setting;
    bool defaultValue;
};

#define ON_OFF(name, member, value) \
    { name, &ConfigSettings::member, value }
const OnOffRow kOnOff[] = {
    ON_OFF("Sound", sound, true),
    ON_OFF("Music", music, true),
    ON_OFF("Footsteps", footsteps, true),
    ON_OFF("AllowPathfind", allowPathfind, true),
    ON_OFF("HoldTabForCombat", holdTabForCombat, true),
    ON_OFF("OffsetGumps", offsetGumps, true),
    ON_OFF("AutoArrangeMinimized", autoArrangeMinimized, true),
    ON_OFF("AssumePlayAsGhost", assumePlayAsGhost, false),
    ON_OFF("UseCircleTrans", useCircleTrans, false),
    ON_OFF("ScaleBarkTimes", scaleBarkTimes, true),
    ON_OFF("FrameSkipping", frameSkipping, false),
    ON_OFF("NotorietyQuery", notorietyQuery, true),
    ON_OFF("ShowIntroAnim", showIntroAnim, false),
    ON_OFF("OrderCacheOnStartup", orderCacheOnStartup, false),
    ON_OFF("SaveJournal", saveJournal, false),
    ON_OFF("JournalSaveUnicode", journalSaveUnicode, false),
    ON_OFF("RememberAcctPW", rememberAcctPW, false),
    ON_OFF("GlobalQueue", globalQueue, false),
    ON_OFF("FilterPWOn", filterPWOn, false),
    ON_OFF("ObscenityFilter", obscenityFilter, true),
    ON_OFF("FullScreen", fullScreen, false),
    ON_OFF("UseToolTips", useToolTips, true),
    ON_OFF("PopupHelpEnabled", popupHelpEnabled, true),
    ON_OFF("PopupHelpSticky", popupHelpSticky, false),
    ON_OFF("PopupHelpPersistant", popupHelpPersistant, true),
    ON_OFF("TranslationServer", translationServer, false),
    ON_OFF("TranslationServerAutomatic", translationServerAutomatic, true),
    ON_OFF("ColoredLighting", coloredLighting, true),
    ON_OFF("ShadedFonts", shadedFonts, false),
    ON_OFF("ShowIncomingNames", showIncomingNames, true),
    ON_OFF("StatReport", statReport, true),
    ON_OFF("DarkNights", darkNights, false),
    ON_OFF("AlwaysRun", alwaysRun, false),
    ON_OFF("NewbieDesktop", newbieDesktop, false),
    ON_OFF("TreeCanopies", treeCanopies, false),
    ON_OFF("Desolation", desolation, true),
    ON_OFF("CombatMusic", combatMusic, true),
};

const OnOffRow kCharacterOnOff[] = {
    ON_OFF("Sound8Bit", sound8Bit, false),
    ON_OFF("ReverseSpeakers", reverseSpeakers, false),
    ON_OFF("UnicodeSpeech", unicodeSpeech, false),
    ON_OFF("MouseThread", mouseThread, true),
    ON_OFF("PageFlip", pageFlip, true),
    ON_OFF("GDIFullScreen", gdiFullScreen, false),
    ON_OFF("Use565", use565, false),
    ON_OFF("EnableMessenger", enableMessenger, true),
    ON_OFF("QZMessengerPing", qzMessengerPing, true),
};
#undef ON_OFF
constexpr std::size_t kCharacterRows = std::size(kCharacterOnOff);

// The per-character overrides: set, and their values.
struct Override {
    bool set = false;
    bool value = false;
};
std::array<Override, kCharacterRows> g_overrides{};
bool g_restartNeeded = false;

struct ValueRow {
    const char* name;
    std::int32_t& (*setting)();
    std::int32_t defaultValue;
    bool hue;  // a hue number rather than a 15-bit colour
};

#define VALUE(name, expr, value, hue)                                     \
    {                                                                     \
        name, []() -> std::int32_t& { return Config().expr; }, value, hue \
    }
#define NOTORIETY(name, n, value)                                               \
    {                                                                           \
        name, []() -> std::int32_t& { return g_notorietyHues[n]; }, value, true \
    }
const ValueRow kColors[] = {
    VALUE("ChatColorInput", chatColorInput, 31710, false),
    VALUE("ChatColorMenuOption", chatColorMenuOption, 32736, false),
    VALUE("ChatColorName", chatColorName, 15840, false),
    VALUE("ChatColorText", chatColorText, 32736, false),
    VALUE("ChatColorMutedName", chatColorMutedName, 15, false),
    VALUE("ChatColorMutedText", chatColorMutedText, 31, false),
    VALUE("ChatColorOpsName", chatColorOpsName, 15375, false),
    VALUE("ChatColorOpsText", chatColorOpsText, 31775, false),
    VALUE("ChatColorSelfName", chatColorSelfName, 15855, false),
    VALUE("ChatColorSelfText", chatColorSelfText, 32767, false),
    VALUE("ChatColorSystemMessage", chatColorSystemMessage, 992, false),
    VALUE("ChatColorTextBackground", chatColorTextBackground, 0, false),
    VALUE("ChatColorInputBackground", chatColorInputBackground, 0, false),
    VALUE("ChatColorUserListBackground", chatColorUserListBackground, 0, false),
    VALUE("ChatColorConferenceMenuBackground", chatColorConferenceMenuBackground, 3171, false),
    VALUE("ChatColorCommandMenuBackground", chatColorCommandMenuBackground, 3171, false),
    VALUE("ChatColorDialogBackground", chatColorDialogBackground, 0, false),
    VALUE("ToolTipTextColor", toolTipTextColor, 32767, false),
    NOTORIETY("HighlightColorInnocent", 1, 89),
    NOTORIETY("HighlightColorFriend", 2, 63),
    NOTORIETY("HighlightColorCanAttack", 3, 946),
    NOTORIETY("HighlightColorCriminal", 4, 946),
    NOTORIETY("HighlightColorEnemy", 5, 144),
    NOTORIETY("HighlightColorMurderer", 6, 34),
    VALUE("PopupHelpTextColor", popupHelpTextColor, 32767, false),
    VALUE("PartyMessageColor", partyMessageColor, 144, true),
};

const ValueRow kNumbers[] = {
    VALUE("SkillReportDiff", skillReportDiff, 1, false),
    VALUE("SoundVol", soundVol, 255, false),
    VALUE("MusicVol", musicVol, 255, false),
    VALUE("BarkTimeModifier", barkTimeModifier, 100, false),
    VALUE("CircleTransRadius", circleTransRadius, 64, false),
    VALUE("ToolTipPreDelay", toolTipPreDelay, 1000, false),
    VALUE("PopupHelpPreDelay", popupHelpPreDelay, 1000, false),
};

const ValueRow kFonts[] = {
    VALUE("ChatFontNumber", chatFontNumber, 2, false),
    VALUE("BarkFontNumber", barkFontNumber, 0, false),
    VALUE("PopupHelpTextFont", popupHelpTextFont, 1, false),
    VALUE("ToolTipFont", toolTipFont, 1, false),
};
#undef VALUE
#undef NOTORIETY

struct ChoiceRow {
    const char* name;
    std::string ConfigSettings::*setting;
    const char* defaultValue;
};
const ChoiceRow kChoices[] = {
    {"FullScreenRes", &ConfigSettings::fullScreenRes, "640x480"},
    {"GamePlayWindowSize", &ConfigSettings::gamePlayWindowSize, "640x480"},
    {"Language", &ConfigSettings::language, "English"},
};

const char* const kPseudoColors[] = {"%SpeechHue", "%EmoteHue", "%PartyMessageColor"};

// The first row whose name the wide name is a prefix of (case-sensitive).
template <typename Row, std::size_t N>
const Row* Match(const Row (&table)[N], const CUnicodeString& name) {
    for (const Row& row : table)
        if (name.IsPrefixOfAscii(row.name)) return &row;
    return nullptr;
}

int PseudoColor(const CUnicodeString& name) {
    for (int i = 0; i < 3; ++i)
        if (name.IsPrefixOfAscii(kPseudoColors[i])) return i;
    return -1;
}

// A name ending in "$" addresses a per-character option.
const OnOffRow* MatchCharacter(const CUnicodeString& name, std::size_t* index) {
    const std::int32_t length = name.GetLength();
    if (length == 0 || name.GetBuffer()[length - 1] != u'$') return nullptr;
    std::u16string base(name.GetBuffer(), static_cast<std::size_t>(length - 1));
    const CUnicodeString trimmed(base.c_str());
    const OnOffRow* row = Match(kCharacterOnOff, trimmed);
    if (row && index) *index = static_cast<std::size_t>(row - kCharacterOnOff);
    return row;
}

std::string Narrow(const CUnicodeString& text) {
    std::string narrow;
    for (std::int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetBuffer()[i];
        if (c != u'\r' && c != u'\n') narrow += static_cast<char>(c & 0xFF);
    }
    return narrow;
}

std::string ColorText(std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", (v >> 7) & 0xF8, (v >> 2) & 0xF8, (v & 0x1F) << 3);
    return text;
}

std::string Line(const char* name, const std::string& value) {
    return std::string(name) + "=" + value + "\r\n";
}

// The option block that follows the divider.
std::string OptionBlock(bool leaveOutRemember) {
    const ConfigSettings& c = Config();
    std::string block = std::string(kDivider) + "\r\n";
    for (const OnOffRow& row : kOnOff) {
        if (leaveOutRemember && std::string(row.name) == "RememberAcctPW") continue;
        block += Line(row.name, c.*row.setting ? "on" : "off");
    }
    for (std::size_t i = 0; i < kCharacterRows; ++i) {
        const OnOffRow& row = kCharacterOnOff[i];
        const bool value = g_overrides[i].set ? g_overrides[i].value : c.*row.setting;
        if (value != row.defaultValue) block += Line(row.name, value ? "on" : "off");
    }
    for (const ValueRow& row : kColors) {
        const std::int32_t value = row.setting();
        if (value == row.defaultValue) continue;
        block += Line(row.name, row.hue ? std::to_string(value) : ColorText(value));
    }
    for (const ValueRow& row : kNumbers)
        if (row.setting() != row.defaultValue) block += Line(row.name, std::to_string(row.setting()));
    for (const ValueRow& row : kFonts)
        if (row.setting() != row.defaultValue) block += Line(row.name, std::to_string(row.setting()));
    for (const ChoiceRow& row : kChoices)
        if (c.*row.setting != row.defaultValue) block += Line(row.name, c.*row.setting);
    return block;
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Rewrites `path`: the user's own lines first, then the divider and the option block.
// Returns false when the file does not exist (nothing is written then).
bool RewriteWithOptions(const std::string& path, bool leaveOutRemember, const char* reportName) {
    const std::optional<std::string> text = ReadSettingsFile(path);
    if (!text) return false;
    std::vector<std::string> kept;
    std::istringstream in(*text);
    while (auto line = ReadLine(in)) {
        if (*line == kDivider) continue;
        const std::string keyword = SplitDirectiveLine(*line).keyword;
        if (IsOptionLineKeyword(keyword)) continue;
        // Passwords never go back into a file.
        const std::int32_t id = FindDirective(keyword);
        if (id == 4 || id == 11 || id == 37) continue;
        if (leaveOutRemember && (StartsWith(*line, "AcctPassword") || StartsWith(*line, "RememberAcctPW") ||
                                 StartsWith(*line, "NumPassTries")))
            continue;
        kept.push_back(*line);
    }
    if (!kept.empty() && kept.back().empty()) {
        QZReport::print("%s: strip any trailing empty lines.\n", reportName);
        while (!kept.empty() && kept.back().empty()) kept.pop_back();
    }
    std::string out;
    for (const std::string& line : kept) out += line + "\r\n";
    out += OptionBlock(leaveOutRemember);
    if (WriteSettingsFile(path, out) == WriteOutcome::Failed)
        QZReport::error("%s: cannot rewrite '%s'.\n", reportName, path.c_str());
    return true;
}

}  // namespace

bool IsOptionLineKeyword(const std::string& keyword) {
    const CUnicodeString name(keyword.c_str());
    const CUnicodeString withDollar((keyword + "$").c_str());
    return IsSavedOnOffConfigOption(name) || IsSavedOnOffConfigOption(withDollar) ||
           IsSavedColorConfigOption(name) || Match(kNumbers, name) || Match(kFonts, name) ||
           Match(kChoices, name);
}

bool IsSavedOnOffConfigOption(const CUnicodeString& name) {
    return Match(kOnOff, name) || MatchCharacter(name, nullptr);
}

bool GetSavedOnOffConfigOption(const CUnicodeString& name) {
    if (const OnOffRow* row = Match(kOnOff, name)) return Config().*row->setting;
    std::size_t index = 0;
    if (const OnOffRow* row = MatchCharacter(name, &index))
        return g_overrides[index].set ? g_overrides[index].value : Config().*row->setting;
    return false;
}

bool GetDefaultOnOffConfigOption(const CUnicodeString& name) {
    if (const OnOffRow* row = Match(kOnOff, name)) return row->defaultValue;
    if (const OnOffRow* row = MatchCharacter(name, nullptr)) return row->defaultValue;
    return false;
}

void SetSavedOnOffConfigOption(const CUnicodeString& name, bool value) {
    if (const OnOffRow* row = Match(kOnOff, name)) {
        const std::string rowName = row->name;
        if (rowName == "FullScreen") SetFullScreen(value);
        if (rowName == "Sound") SoundManager::Enable(value);
        if (rowName == "Music") MusicManager::Enable(value);
        Config().*row->setting = value;
        return;
    }
    std::size_t index = 0;
    if (const OnOffRow* row = MatchCharacter(name, &index)) {
        const bool current = g_overrides[index].set ? g_overrides[index].value : Config().*row->setting;
        if (value != current) g_restartNeeded = true;
        g_overrides[index] = {true, value};
    }
}

bool IsSavedColorConfigOption(const CUnicodeString& name) {
    return Match(kColors, name) || PseudoColor(name) >= 0;
}

std::int32_t GetSavedColorConfigOption(const CUnicodeString& name) {
    if (const ValueRow* row = Match(kColors, name)) return row->setting();
    switch (PseudoColor(name)) {
        case 0:
            return CApp::state().speechHue;
        case 1:
            return CApp::state().emoteHue;
        case 2:
            return Config().partyMessageColor;
        default:
            return 0;
    }
}

std::int32_t GetDefaultColorConfigOption(const CUnicodeString& name) {
    if (const ValueRow* row = Match(kColors, name)) return row->defaultValue;
    const int pseudo = PseudoColor(name);
    if (pseudo == 0 || pseudo == 1) return RandomInt(1000) + 1;
    return 0;
}

void SetSavedColorConfigOption(const CUnicodeString& name, std::int32_t value) {
    if (PseudoColor(name) == 2) Config().partyMessageColor = value;
    if (const ValueRow* row = Match(kColors, name)) {
        row->setting() = value;
        return;
    }
    CAppState& app = CApp::state();
    const int slot = std::clamp(LoginState().characterSlot, 0, 4);
    if (PseudoColor(name) == 0) {
        app.speechHue = static_cast<std::uint16_t>(value);
        app.charSpeechHues[slot] = app.speechHue;
    } else if (PseudoColor(name) == 1) {
        app.emoteHue = static_cast<std::uint16_t>(value);
        app.charEmoteHues[slot] = app.emoteHue;
    }
}

std::int32_t GetSavedNumberConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kNumbers, name);
    return row ? row->setting() : 0;
}

std::int32_t GetDefaultNumberConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kNumbers, name);
    return row ? row->defaultValue : 0;
}

void SetSavedNumberConfigOption(const CUnicodeString& name, std::int32_t value) {
    const ValueRow* row = Match(kNumbers, name);
    if (!row) return;
    if (std::string(row->name) == "SoundVol") SoundManager::SetVolume(value);
    if (std::string(row->name) == "MusicVol") MusicManager::SetVolume(value);
    row->setting() = value;
}

std::int32_t GetSavedFontConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kFonts, name);
    return row ? row->setting() : 0;
}

std::int32_t GetDefaultFontConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kFonts, name);
    return row ? row->defaultValue : 0;
}

void SetSavedFontConfigOption(const CUnicodeString& name, std::int32_t value) {
    if (const ValueRow* row = Match(kFonts, name)) row->setting() = value;
}

std::string GetSavedRadioConfigOption(const CUnicodeString& name) {
    const ChoiceRow* row = Match(kChoices, name);
    return row ? Config().*row->setting : std::string();
}

std::string GetDefaultRadioConfigOption(const CUnicodeString& name) {
    const ChoiceRow* row = Match(kChoices, name);
    return row ? row->defaultValue : std::string();
}

void SetSavedRadioConfigOption(const CUnicodeString& name, const CUnicodeString& value) {
    ConfigSettings& c = Config();
    const std::string narrow = Narrow(value);
    if (name.IsPrefixOfAscii("GamePlayWindowSize") && !EqualsNoCase(narrow, c.gamePlayWindowSize))
        g_restartNeeded = true;
    const bool resolutionChanged =
        name.IsPrefixOfAscii("FullScreenRes") && !EqualsNoCase(narrow, c.fullScreenRes);
    const ChoiceRow* row = Match(kChoices, name);
    if (!row) return;
    c.*row->setting = narrow.substr(0, 511);
    if (resolutionChanged && c.fullScreen) {
        SetFullScreen(false);
        SetFullScreen(true);
    }
    if (c.fullScreenRes == "640x480" && c.gamePlayWindowSize == "800x600") {
        QZReport::warning(
            "SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless 'FullScreenRes' "
            "is at "
            "least '800x600'. Setting 'FullScreenRes=800x600'\n");
        SetSavedRadioConfigOption(CUnicodeString("FullScreenRes"), CUnicodeString("800x600"));
    }
}

void SaveConfigOptions() {
    QZReport::print("SaveConfigOptionsOldWay Start ---.\n");
    SaveConfigOptionsOldWay();
    QZReport::print("SaveConfigOptionsOldWay End ---.\n");
    QZReport::print("SaveConfigOptions: save character specific info.\n");
    CApp::SaveCharData();
    QZReport::print("SaveConfigOptions: saved character specific info.\n");
    if (!HaveCharacterNames()) {
        QZReport::print("Servername or CApp::name no good, returning.\n");
        return;
    }
    RewriteWithOptions(PerCharacterPath("qz.cfg"), true, "SaveConfigOptions");
}

void SaveConfigOptionsOldWay() {
    RewriteWithOptions(SettingsPath("qz.cfg"), LoginState().noPassword, "SaveConfigOptionsOldWay");
}

bool ConfigRestartNeeded() {
    return g_restartNeeded;
}
void ClearConfigRestartNeeded() {
    g_restartNeeded = false;
}

void ResetConfigOptions() {
    g_overrides = {};
    g_restartNeeded = false;
}

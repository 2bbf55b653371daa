// The six option tables, their accessors by wide name, and the option block writers.
#include "shared/base/resources/ConfigOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/Directives.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingWatchers.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"

namespace {

// Gives options a name-based interface over the settings and writes them back to the configuration
// files. A name is matched against constant tables, and the row found leads through the directive
// table to the field in Config(). Setters tell the watchers first and then store, except for
// per-character switches, which go into g_overrides and may ask for a restart. Saving reads a
// file, keeps the lines that are not options, and appends a fresh block after this divider. The
// divider text is compared exactly on the next save, so changing it would leave old dividers
// behind as user lines.
constexpr const char* kDivider = ";------------------------------";

// Each option names its directive, whose row holds the field; the default is the option's own
// (a few differ from the start value of the setting).
struct OnOffRow {
    // This name serves as the lookup key, the directive name and the keyword written to the file.
    const char* name;
    bool defaultValue;
};

// Row order matters, because Match takes the first row that begins with the name asked for.
// "TranslationServer" is also the start of "TranslationServerAutomatic", so the shorter name must
// stay first or it could not be reached.
const OnOffRow kOnOff[] = {
    {"Sound", true},
    {"Music", true},
    {"Footsteps", true},
    {"AllowPathfind", true},
    {"HoldTabForCombat", true},
    {"OffsetGumps", true},
    {"AutoArrangeMinimized", true},
    {"AssumePlayAsGhost", false},
    {"UseCircleTrans", false},
    {"ScaleBarkTimes", true},
    {"FrameSkipping", false},
    {"NotorietyQuery", true},
    {"ShowIntroAnim", false},
    {"OrderCacheOnStartup", false},
    {"SaveJournal", false},
    {"JournalSaveUnicode", false},
    {"RememberAcctPW", false},
    {"GlobalQueue", false},
    {"FilterPWOn", false},
    {"ObscenityFilter", true},
    {"FullScreen", false},
    {"UseToolTips", true},
    {"PopupHelpEnabled", true},
    {"PopupHelpSticky", false},
    {"PopupHelpPersistant", true},
    {"TranslationServer", false},
    {"TranslationServerAutomatic", true},
    {"ColoredLighting", true},
    {"ShadedFonts", false},
    {"ShowIncomingNames", true},
    {"StatReport", true},
    {"DarkNights", false},
    {"AlwaysRun", false},
    {"NewbieDesktop", false},
    {"TreeCanopies", false},
    {"Desolation", true},
    {"CombatMusic", true},
};

// These rows are addressed with a trailing "$", as in "PageFlip$". Unlike the rows above, they are
// written to the file only when their value differs from the default.
const OnOffRow kCharacterOnOff[] = {
    {"Sound8Bit", false},  {"ReverseSpeakers", false}, {"UnicodeSpeech", false},
    {"MouseThread", true}, {"PageFlip", true},         {"GDIFullScreen", false},
    {"Use565", false},     {"EnableMessenger", true},  {"QZMessengerPing", true},
};
constexpr std::size_t kCharacterRows = std::size(kCharacterOnOff);

// The per-character overrides: set, and their values.
struct Override {
    // While this is false, `value` means nothing and the setting in Config() is used.
    bool set = false;
    bool value = false;
};
// Runs parallel to kCharacterOnOff: the same index means the same option.
std::array<Override, kCharacterRows> g_overrides{};
// Stays set once raised, even if the player changes the option back, until
// ClearConfigRestartNeeded or ResetConfigOptions.
bool g_restartNeeded = false;

struct ValueRow {
    const char* name;
    std::int32_t defaultValue;
    // Decides the form in the file: a hue is written as a decimal number, a colour as "#rrggbb".
    bool hue = false;  // a hue number rather than a 15-bit colour
};

// Colours hold five bits each for red, green and blue, with red highest. 31710 is 30 * 1024 + 30 *
// 32 + 30, a light grey.
const ValueRow kColors[] = {
    {"ChatColorInput", 31710},
    {"ChatColorMenuOption", 32736},
    {"ChatColorName", 15840},
    {"ChatColorText", 32736},
    {"ChatColorMutedName", 15},
    {"ChatColorMutedText", 31},
    {"ChatColorOpsName", 15375},
    {"ChatColorOpsText", 31775},
    {"ChatColorSelfName", 15855},
    {"ChatColorSelfText", 32767},
    {"ChatColorSystemMessage", 992},
    {"ChatColorTextBackground", 0},
    {"ChatColorInputBackground", 0},
    {"ChatColorUserListBackground", 0},
    {"ChatColorConferenceMenuBackground", 3171},
    {"ChatColorCommandMenuBackground", 3171},
    {"ChatColorDialogBackground", 0},
    {"ToolTipTextColor", 32767},
    {"HighlightColorInnocent", 89, true},
    {"HighlightColorFriend", 63, true},
    {"HighlightColorCanAttack", 946, true},
    {"HighlightColorCriminal", 946, true},
    {"HighlightColorEnemy", 144, true},
    {"HighlightColorMurderer", 34, true},
    {"PopupHelpTextColor", 32767},
    {"PartyMessageColor", 144, true},
};

const ValueRow kNumbers[] = {
    {"SkillReportDiff", 1},      {"SoundVol", 255},         {"MusicVol", 255},
    {"BarkTimeModifier", 100},   {"CircleTransRadius", 64}, {"ToolTipPreDelay", 1000},
    {"PopupHelpPreDelay", 1000},
};

const ValueRow kFonts[] = {
    {"ChatFontNumber", 2},
    {"BarkFontNumber", 0},
    {"PopupHelpTextFont", 1},
    {"ToolTipFont", 1},
};

struct ChoiceRow {
    const char* name;
    const char* defaultValue;
};
const ChoiceRow kChoices[] = {
    {"FullScreenRes", "640x480"},
    {"GamePlayWindowSize", "640x480"},
    {"Language", "English"},
};

// The settings behind the rows, through the directive table (a test holds every row to a
// field there). A name without one reads a spare value that nothing else sees.
bool& FlagOf(const char* name) {
    // The spare is static because a reference to it is returned. It is cleared on each use, so a
    // value written through one unknown name does not show up under the next.
    static bool spare;
    const DirectiveRow* row = FindSetting(name);
    if (row && row->flag) return Config().*row->flag;
    spare = false;
    return spare;
}
std::int32_t& NumberOf(const char* name) {
    static std::int32_t spare;
    const DirectiveRow* row = FindSetting(name);
    // A row may exist without a number field, so both steps are tested before the spare is used.
    if (std::int32_t* number = row ? NumberSetting(*row) : nullptr) return *number;
    spare = 0;
    return spare;
}
std::string& TextOf(const char* name) {
    static std::string spare;
    const DirectiveRow* row = FindSetting(name);
    if (row && row->text) return Config().*row->text;
    spare.clear();
    return spare;
}

// The callbacks are empty until LinkCharacterData supplies them, so each use tests its callback
// first.
CharacterDataLink g_characterData;

// The position is the meaning: PseudoColor returns it, and the getters and setters treat 0 as
// speech, 1 as emote and 2 as the party colour. The "%" keeps these names apart from the rows of
// kColors.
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
    // The "$" is cut off in a copy before matching, so "Use565$" is looked up as "Use565". A name
    // without it is refused, which keeps the two on/off tables apart.
    const std::int32_t length = name.GetLength();
    if (length == 0 || name.GetBuffer()[length - 1] != u'$') return nullptr;
    std::u16string base(name.GetBuffer(), static_cast<std::size_t>(length - 1));
    const CUnicodeString trimmed(base.c_str());
    const OnOffRow* row = Match(kCharacterOnOff, trimmed);
    // The distance from the table's first row is the index into g_overrides.
    if (row && index) *index = static_cast<std::size_t>(row - kCharacterOnOff);
    return row;
}

std::string Narrow(const CUnicodeString& text) {
    std::string narrow;
    for (std::int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetBuffer()[i];
        // A line end inside a value would split its line in the settings file, so both kinds are
        // dropped. Other characters keep their low byte only, so U+0141 becomes "A".
        if (c != u'\r' && c != u'\n') narrow += static_cast<char>(c & 0xFF);
    }
    return narrow;
}

std::string ColorText(std::int32_t v) {
    char text[16];
    // Each five-bit channel moves to the top of a byte and its low three bits stay zero. 32736 has
    // red 31, green 31 and blue 0 and gives "#f8f800"; full white, 32767, gives "#f8f8f8" and not
    // "#ffffff".
    std::snprintf(text, sizeof text, "#%02x%02x%02x", (v >> 7) & 0xF8, (v >> 2) & 0xF8, (v & 0x1F) << 3);
    return text;
}

std::string Line(const char* name, const std::string& value) {
    return std::string(name) + "=" + value + "\r\n";
}

// The option block that follows the divider.
std::string OptionBlock(bool leaveOutRemember) {
    std::string block = std::string(kDivider) + "\r\n";
    for (const OnOffRow& row : kOnOff) {
        // The name is left out together with the login lines that RewriteWithOptions drops, so the
        // block does not bring it back.
        if (leaveOutRemember && std::string(row.name) == "RememberAcctPW") continue;
        block += Line(row.name, FlagOf(row.name) ? "on" : "off");
    }
    for (std::size_t i = 0; i < kCharacterRows; ++i) {
        const OnOffRow& row = kCharacterOnOff[i];
        // The override wins, so the file gets the player's new choice while the running setting
        // keeps its old value.
        const bool value = g_overrides[i].set ? g_overrides[i].value : FlagOf(row.name);
        if (value != row.defaultValue) block += Line(row.name, value ? "on" : "off");
    }
    for (const ValueRow& row : kColors) {
        const std::int32_t value = NumberOf(row.name);
        // Options at their default get no line. As the old line was dropped from the kept text,
        // returning an option to its default removes it from the file.
        if (value == row.defaultValue) continue;
        block += Line(row.name, row.hue ? std::to_string(value) : ColorText(value));
    }
    for (const ValueRow& row : kNumbers)
        if (NumberOf(row.name) != row.defaultValue)
            block += Line(row.name, std::to_string(NumberOf(row.name)));
    for (const ValueRow& row : kFonts)
        if (NumberOf(row.name) != row.defaultValue)
            block += Line(row.name, std::to_string(NumberOf(row.name)));
    for (const ChoiceRow& row : kChoices)
        if (TextOf(row.name) != row.defaultValue) block += Line(row.name, TextOf(row.name));
    return block;
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Rewrites `path`: the user's own lines first, then the divider and the option block.
// Returns false when the file does not exist (nothing is written then).
bool RewriteWithOptions(const std::string& path, bool leaveOutRemember, const char* reportName) {
    // The whole file is read before anything is written, since the output goes to the same path.
    const std::optional<std::string> text = ReadSettingsFile(path);
    if (!text) return false;
    std::vector<std::string> kept;
    std::istringstream in(*text);
    while (auto line = ReadLine(in)) {
        // The old divider and the old option lines are dropped wherever they stand, because
        // OptionBlock writes them anew. Keeping them would add another copy with each save.
        if (*line == kDivider) continue;
        const std::string keyword = SplitDirectiveLine(*line).keyword;
        if (IsOptionLineKeyword(keyword)) continue;
        // Passwords never go back into a file.
        const DirectiveRow* row = FindDirective(keyword);
        if (row && row->Has(kPassword)) continue;
        // These tests look at the raw line, so they are case-sensitive, need the word at the very
        // start and also catch longer words that begin with it.
        if (leaveOutRemember && (StartsWith(*line, "AcctPassword") || StartsWith(*line, "RememberAcctPW") ||
                                 StartsWith(*line, "NumPassTries")))
            continue;
        kept.push_back(*line);
    }
    // Only empty lines at the end are removed; those between the user's lines stay. The divider
    // then follows the last line with text.
    if (!kept.empty() && kept.back().empty()) {
        QZReport::print("%s: strip any trailing empty lines.\n", reportName);
        while (!kept.empty() && kept.back().empty()) kept.pop_back();
    }
    std::string out;
    for (const std::string& line : kept) out += line + "\r\n";
    out += OptionBlock(leaveOutRemember);
    // A failed write is only logged. The result stays true, as it tells whether the file existed
    // and not whether it was saved.
    if (WriteSettingsFile(path, out) == WriteOutcome::Failed)
        QZReport::error("%s: cannot rewrite '%s'.\n", reportName, path.c_str());
    return true;
}

// The player's choice reaches the owners that act on it at once (the window, the players)
// before it is stored.
void TellOwners(const char* name, const SettingValue& value) {
    const DirectiveRow* row = FindSetting(name);
    // Watchers get the directive table's own name where a row is found, and otherwise the name as
    // passed.
    NotifySettingWatchers(row ? row->name : std::string_view(name), SettingSource::Options, value);
}

}  // namespace

void LinkCharacterData(CharacterDataLink link) {
    g_characterData = std::move(link);
}

// The keyword is tried plain and with "$" added, because per-character options answer only to the
// second form while their lines in the file carry the plain name. Matching is by prefix, so a
// shortened keyword such as "Footst" counts as an option line too.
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

// For a per-character option this returns the pending choice, which can differ from the setting in
// force. An unknown name gives false, the same as an option that is off; IsSavedOnOffConfigOption
// tells them apart.
bool GetSavedOnOffConfigOption(const CUnicodeString& name) {
    if (const OnOffRow* row = Match(kOnOff, name)) return FlagOf(row->name);
    std::size_t index = 0;
    if (const OnOffRow* row = MatchCharacter(name, &index))
        return g_overrides[index].set ? g_overrides[index].value : FlagOf(row->name);
    return false;
}

bool GetDefaultOnOffConfigOption(const CUnicodeString& name) {
    if (const OnOffRow* row = Match(kOnOff, name)) return row->defaultValue;
    if (const OnOffRow* row = MatchCharacter(name, nullptr)) return row->defaultValue;
    return false;
}

void SetSavedOnOffConfigOption(const CUnicodeString& name, bool value) {
    if (const OnOffRow* row = Match(kOnOff, name)) {
        // The watchers run while the field still holds the old value, so they must take the new
        // one from the argument.
        TellOwners(row->name, {.flag = value});
        FlagOf(row->name) = value;
        return;
    }
    std::size_t index = 0;
    if (const OnOffRow* row = MatchCharacter(name, &index)) {
        const bool current = g_overrides[index].set ? g_overrides[index].value : FlagOf(row->name);
        // The comparison needs the value before the override is replaced. Turning "Sound8Bit$" on
        // and then off again differs from the current value both times, so the restart request
        // remains. Config() itself is not changed here.
        if (value != current) g_restartNeeded = true;
        g_overrides[index] = {true, value};
    }
}

bool IsSavedColorConfigOption(const CUnicodeString& name) {
    return Match(kColors, name) || PseudoColor(name) >= 0;
}

// Speech and emote hues come from the linked character data, and read as 0 while no callback is
// linked.
std::int32_t GetSavedColorConfigOption(const CUnicodeString& name) {
    if (const ValueRow* row = Match(kColors, name)) return NumberOf(row->name);
    switch (PseudoColor(name)) {
        case 0:
            return g_characterData.hue ? g_characterData.hue(CharacterHue::Speech) : 0;
        case 1:
            return g_characterData.hue ? g_characterData.hue(CharacterHue::Emote) : 0;
        case 2:
            return Config().partyMessageColor;
        default:
            return 0;
    }
}

std::int32_t GetDefaultColorConfigOption(const CUnicodeString& name) {
    if (const ValueRow* row = Match(kColors, name)) return row->defaultValue;
    const int pseudo = PseudoColor(name);
    // Speech and emote have no fixed default: each call draws a new hue from 1 to 1000, so a
    // caller that needs the same value twice must keep it. The draw also advances the shared
    // generator.
    if (pseudo == 0 || pseudo == 1) return RandomInt(1000) + 1;
    return 0;
}

void SetSavedColorConfigOption(const CUnicodeString& name, std::int32_t value) {
    // This name writes the setting directly and no watcher is told. The steps below then pass it
    // by, since it matches no row and is neither speech nor emote.
    if (PseudoColor(name) == 2) Config().partyMessageColor = value;
    if (const ValueRow* row = Match(kColors, name)) {
        TellOwners(row->name, {.number = value});
        NumberOf(row->name) = value;
        return;
    }
    const int pseudo = PseudoColor(name);
    // Without a linked callback the choice is dropped. The cast keeps the low 16 bits, so 65537
    // would arrive as 1.
    if ((pseudo == 0 || pseudo == 1) && g_characterData.setHue)
        g_characterData.setHue(pseudo == 0 ? CharacterHue::Speech : CharacterHue::Emote,
                               static_cast<std::uint16_t>(value));
}

// An unknown name gives 0, which a known option may hold as well.
std::int32_t GetSavedNumberConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kNumbers, name);
    return row ? NumberOf(row->name) : 0;
}

std::int32_t GetDefaultNumberConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kNumbers, name);
    return row ? row->defaultValue : 0;
}

// The value is passed on and stored as given, with no range check, so limits are up to the caller.
void SetSavedNumberConfigOption(const CUnicodeString& name, std::int32_t value) {
    const ValueRow* row = Match(kNumbers, name);
    if (!row) return;
    TellOwners(row->name, {.number = value});
    NumberOf(row->name) = value;
}

std::int32_t GetSavedFontConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kFonts, name);
    return row ? NumberOf(row->name) : 0;
}

std::int32_t GetDefaultFontConfigOption(const CUnicodeString& name) {
    const ValueRow* row = Match(kFonts, name);
    return row ? row->defaultValue : 0;
}

// Works like the number setter but searches kFonts, so a font name given to the number setter does
// nothing.
void SetSavedFontConfigOption(const CUnicodeString& name, std::int32_t value) {
    const ValueRow* row = Match(kFonts, name);
    if (!row) return;
    TellOwners(row->name, {.number = value});
    NumberOf(row->name) = value;
}

std::string GetSavedRadioConfigOption(const CUnicodeString& name) {
    const ChoiceRow* row = Match(kChoices, name);
    return row ? TextOf(row->name) : std::string();
}

std::string GetDefaultRadioConfigOption(const CUnicodeString& name) {
    const ChoiceRow* row = Match(kChoices, name);
    return row ? row->defaultValue : std::string();
}

void SetSavedRadioConfigOption(const CUnicodeString& name, const CUnicodeString& value) {
    ConfigSettings& c = Config();
    const std::string narrow = Narrow(value);
    // The comparison ignores case and must come before the store below, after which the old and
    // new text would be equal. The window size asks for a restart, while a new resolution can be
    // applied at once.
    if (name.IsPrefixOfAscii("GamePlayWindowSize") && !EqualsNoCase(narrow, c.gamePlayWindowSize))
        g_restartNeeded = true;
    // Remembered now because the stored text is about to be replaced; the watchers are told only
    // after the new resolution is in place.
    const bool resolutionChanged =
        name.IsPrefixOfAscii("FullScreenRes") && !EqualsNoCase(narrow, c.fullScreenRes);
    const ChoiceRow* row = Match(kChoices, name);
    if (!row) return;
    // The stored text is limited to 511 characters.
    TextOf(row->name) = narrow.substr(0, 511);
    // Only the watchers hear of this switch. The fullScreen setting stays true throughout, so
    // nothing has to be restored.
    if (resolutionChanged && c.fullScreen) {
        // The new resolution takes effect by leaving full screen and entering it again.
        TellOwners("FullScreen", {.flag = false});
        TellOwners("FullScreen", {.flag = true});
    }
    // Checked after any choice is stored, because either of the two sizes can create the conflict.
    // The window size is kept and the resolution raised.
    if (c.fullScreenRes == "640x480" && c.gamePlayWindowSize == "800x600") {
        QZReport::warning(
            "SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless 'FullScreenRes' "
            "is at "
            "least '800x600'. Setting 'FullScreenRes=800x600'\n");
        // The nested call stores "800x600" as the resolution, so its own check no longer holds and
        // the recursion ends after one level. It also runs the full screen switch when that is on.
        SetSavedRadioConfigOption(CUnicodeString("FullScreenRes"), CUnicodeString("800x600"));
    }
}

void SaveConfigOptions() {
    QZReport::print("SaveConfigOptionsOldWay Start ---.\n");
    // The shared file and the character data are saved before the names are checked, so both are
    // saved even when no character is known.
    SaveConfigOptionsOldWay();
    QZReport::print("SaveConfigOptionsOldWay End ---.\n");
    QZReport::print("SaveConfigOptions: save character specific info.\n");
    if (g_characterData.save) g_characterData.save();
    QZReport::print("SaveConfigOptions: saved character specific info.\n");
    // The per-character path depends on these names, so without them there is no file to rewrite.
    if (!HaveCharacterNames()) {
        QZReport::print("Servername or CApp::name no good, returning.\n");
        return;
    }
    // The login lines are left out of a character's file in all cases. A file that does not exist
    // yet is not created, and the false result is ignored.
    RewriteWithOptions(PerCharacterPath("qz.cfg"), true, "SaveConfigOptions");
}

void SaveConfigOptionsOldWay() {
    // In the shared file the login lines are dropped only when the login state says no password is
    // to be kept.
    RewriteWithOptions(SettingsPath("qz.cfg"), LoginState().noPassword, "SaveConfigOptionsOldWay");
}

bool ConfigRestartNeeded() {
    return g_restartNeeded;
}
void ClearConfigRestartNeeded() {
    g_restartNeeded = false;
}

// Clears just the state held in this table code: the per-character choices and the restart
// request. The settings in Config() keep their values.
void ResetConfigOptions() {
    g_overrides = {};
    g_restartNeeded = false;
}

// Lists the option names whose lookup would end in a spare value, where a change would be lost
// without notice. An empty list means each row has a field of the kind its table needs: a flag, a
// number or a text.
std::vector<std::string> OptionsWithoutAField() {
    std::vector<std::string> missing;
    const auto check = [&missing](const char* name, bool found) {
        if (!found) missing.push_back(name);
    };
    const auto row = [](const char* name) { return FindSetting(name); };
    for (const OnOffRow& r : kOnOff) check(r.name, row(r.name) && row(r.name)->flag);
    for (const OnOffRow& r : kCharacterOnOff) check(r.name, row(r.name) && row(r.name)->flag);
    for (const ValueRow& r : kColors) check(r.name, row(r.name) && NumberSetting(*row(r.name)));
    for (const ValueRow& r : kNumbers) check(r.name, row(r.name) && NumberSetting(*row(r.name)));
    for (const ValueRow& r : kFonts) check(r.name, row(r.name) && NumberSetting(*row(r.name)));
    for (const ChoiceRow& r : kChoices) check(r.name, row(r.name) && row(r.name)->text);
    return missing;
}

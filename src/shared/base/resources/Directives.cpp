// The directive table and the readers of its custom rows.
#include "shared/base/resources/Directives.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/resources/SettingWatchers.h"
#include "shared/base/resources/ValueText.h"
#include "shared/base/resources/config.h"

namespace {

using S = ConfigSettings;
using K = DirectiveKind;

// Longest CD data path kept, in characters; ReadCdRomDataPath drops whatever goes beyond it.
constexpr std::size_t kMaxPathText = 260;

// --- Value readers shared by the kinds.

// A number as atoi reads it, with a log line when the text holds none or too large a one.
std::int32_t ReadNumber(const DirectiveRow& row, const char* value) {
    // The result tells apart text without digits, which reads as 0, and a number too large for 32
    // bits, which is clipped. Both are logged but still used, so a caller that must reject them
    // has to test the flags itself, as ReadColor does.
    const LeadingNumber number = ReadLeadingNumber(value);
    // A string_view need not end in a null character, which "%s" needs, so the name is copied
    // first.
    const std::string name(row.name);
    if (!number.digits)
        QZReport::warning("setConfigDirective: '%s' is not a number for '%s'; it reads as 0.\n", value,
                          name.c_str());
    else if (number.clipped)
        QZReport::warning("setConfigDirective: '%s' does not fit for '%s'; it reads as %d.\n", value,
                          name.c_str(), number.value);
    return number.value;
}

// "#RRGGBB" or a decimal 0xRRGGBB reduced to a 15-bit colour; "-n" is the hue n, kept negative.
// Text of neither form is refused, so that the setting keeps its value.
std::optional<std::int32_t> ReadColor(const char* value) {
    const std::size_t length = std::strlen(value);
    if (value[0] == '#') {
        // A "#" and six digits make seven characters: "#FF8000" passes and "#FF800" is refused.
        // Anything after the seventh character is not checked here.
        if (length < 7) return std::nullopt;
        // The cast matters because isxdigit is undefined for a negative char, which a letter
        // outside ASCII can be.
        for (int i = 1; i <= 6; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(value[i]))) return std::nullopt;
    } else {
        // Here the number is read just to check the text; ParseColorString below does the
        // conversion for both forms.
        const LeadingNumber number = ReadLeadingNumber(value);
        if (!number.digits || number.clipped) return std::nullopt;
    }
    return ParseColorString(value);
}

// "a.b.c.d,port" with every part in range; the port refused above 65535.
bool ParseNumericAddress(const char* value, std::uint32_t* address, std::uint16_t* port,
                         std::string_view what) {
    const std::string name(what);
    // The parts are read into wide locals, so that 256 or a negative number shows up as out of
    // range instead of wrapping into a byte. The outputs are written after every check has passed,
    // so a refused line leaves the caller's address and port alone.
    unsigned a = 0, b = 0, c = 0, d = 0;
    long p = 0;
    if (std::sscanf(value, "%u.%u.%u.%u,%ld", &a, &b, &c, &d, &p) != 5 || a > 255 || b > 255 || c > 255 ||
        d > 255 || p < 0) {
        QZReport::warning("setConfigDirective: '%s' is not an address for '%s'.\n", value, name.c_str());
        return false;
    }
    // A port that is too large gets its own message, because the rest of the line has the right
    // form; cast to 16 bits, 65536 would have turned into port 0.
    if (p > 65535) {
        QZReport::warning("setConfigDirective: the port %ld of '%s' is above 65535; the line is refused.\n",
                          p, name.c_str());
        return false;
    }
    *address = (a << 24) | (b << 16) | (c << 8) | d;
    *port = static_cast<std::uint16_t>(p);
    return true;
}

// This is not the opposite of ReadFlag: a text such as "maybe" is neither on nor off. Readers that
// must tell an unknown word from a plain "off" test both.
bool IsOffText(const char* value) {
    return EqualsNoCase(value, "off") || EqualsNoCase(value, "no") || EqualsNoCase(value, "false") ||
           std::strcmp(value, "0") == 0;
}

// --- The custom rows.

// Marks that live for the run: "GDIFullScreen" seen.
bool g_gdiFullScreenSeen = false;
// The names of the directives applied this run (rows live for the program, so views hold).
std::vector<std::string_view> g_given;

// Like the other custom readers it stores its result itself; ApplyDirective tells the setting
// watchers nothing for such a row.
void ReadCdRomDataPath(const DirectiveRow&, const char* value) {
    Config().cdromDataPath = std::string(value).substr(0, kMaxPathText);
}

// Any text but "max" means that the data set is not wholly on the hard disk, so the line can
// switch the flag off as well as on.
void ReadHdUsage(const DirectiveRow&, const char* value) {
    Config().hdUsage = EqualsNoCase(value, "max");
}

// One reader serves the player, filter and account passwords; the row's text field says which
// setting receives the result.
void ReadPassword(const DirectiveRow& row, const char* value) {
    // Of the three password rows the account password alone carries kRemember, so noPassword holds
    // back that one and the other two are still read.
    if (row.Has(kRemember) && LoginState().noPassword) return;
    std::string password = value;
    // The text is unscrambled in place, so the setting holds the readable password.
    UnscramblePassword(password);
    Config().*row.text = password;
}

// This line can also choose the GDI mode, but an explicit "GDIFullScreen" line wins in either
// order: if it came first, the mark stops this reader from touching gdiFullScreen, and if it comes
// later, it overwrites what was set here.
void ReadPageFlip(const DirectiveRow&, const char* value) {
    ConfigSettings& c = Config();
    // Without an explicit line the mode follows the latest "PageFlip", so an earlier "gdi" is
    // undone before the new value is looked at.
    if (!g_gdiFullScreenSeen) c.gdiFullScreen = false;
    if (ReadFlag(K::Flag, value)) {
        c.pageFlip = true;
    } else {
        c.pageFlip = false;
        // The value "gdi" is no "on" text, so it switches page flipping off and the GDI mode on;
        // "no" switches both off.
        if (EqualsNoCase(value, "gdi") && !g_gdiFullScreenSeen) c.gdiFullScreen = true;
    }
}

// The mark is set whatever the value is, so an "off" here also keeps a later "PageFlip" with "gdi"
// from switching the mode on.
void ReadGdiFullScreen(const DirectiveRow&, const char* value) {
    g_gdiFullScreenSeen = true;
    Config().gdiFullScreen = ReadFlag(K::Flag, value);
}

void ReadEditServer(const DirectiveRow& row, const char* value) {
    ConfigSettings& c = Config();
    // Three cases: a numeric address is parsed as it stands, a host text with a port above 65535
    // is refused, and any other host text is resolved now, while the file is being read.
    if (IsNumericAddress(value)) {
        ParseNumericAddress(value, &c.editServerAddress, &c.editServerPort, row.name);
    } else if (!HostTextPort(value)) {
        QZReport::warning("setConfigDirective: the port of '%s' is above 65535; the line is refused.\n",
                          value);
    } else {
        int a = 0, b = 0, cc = 0, d = 0, p = 0;
        ResolveHostAddress(value, &a, &b, &cc, &d, &p);
        // The four parts are packed as in ParseNumericAddress, first part on top. Each is made
        // unsigned before the shift, since a first part of 128 or more would reach the sign bit of
        // an int.
        c.editServerAddress = (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
                              (static_cast<std::uint32_t>(cc) << 8) | static_cast<std::uint32_t>(d);
        c.editServerPort = static_cast<std::uint16_t>(p);
    }
    c.editServerSet = true;
    GetNetSettings().editServer = true;
}

// The value is a comma-separated list in which the word "startup" matters and other words are
// skipped. A list without it switches the setting off.
void ReadOrderCache(const DirectiveRow&, const char* value) {
    bool startup = false;
    const std::string_view list = value;
    std::size_t at = 0;
    // The test is "<=" so that the empty item after a final comma, or an empty list, gets its turn
    // too. The last item sets the position to size + 1, which ends the loop: for "startup,x" (9
    // characters) it goes 0, 8, 10.
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        if (EqualsNoCase(list.substr(at, comma - at), "startup")) startup = true;
        at = comma + 1;
    }
    Config().orderCacheOnStartup = startup;
}

// This line works one way: an "on" text sets the flag, and any other text leaves it as it was, so
// a later line does not undo an earlier one.
void ReadGlobalQueue(const DirectiveRow&, const char* value) {
    if (ReadFlag(K::Flag, value)) Config().globalQueue = true;
}

// Shared by both server rows. Each line adds one entry at the end of its list, so the order of the
// file is kept and a repeated server is listed twice.
void ReadLoginServer(const DirectiveRow& row, const char* value) {
    // An exact comparison is enough, because the name is the table's own spelling and not the
    // keyword as the file wrote it.
    const bool backup = row.name == "BackupLoginServer";
    std::vector<LoginServerEntry>& list =
        backup ? LoginState().backupLoginServers : LoginState().loginServers;
    const std::string name(row.name);
    // Each list has its own limit; when one is full, its further lines are logged and dropped and
    // the entries already there stay.
    if (list.size() >= kMaxLoginServers) {
        QZReport::warning("setConfigDirective: more than %zu '%s' entries; '%s' is ignored.\n",
                          kMaxLoginServers, name.c_str(), value);
        return;
    }
    LoginServerEntry entry;
    // A numeric server is stored as address and port. A host text is kept as text, port included,
    // and is not resolved here; a refused line adds no entry.
    if (IsNumericAddress(value)) {
        if (!ParseNumericAddress(value, &entry.address, &entry.port, row.name)) return;
    } else {
        if (!HostTextPort(value)) {
            QZReport::warning("setConfigDirective: the port of '%s' is above 65535; the line is refused.\n",
                              value);
            return;
        }
        entry.host = value;
    }
    list.push_back(entry);
    // The first login server becomes the selected one if none was chosen yet. An index of 0 or
    // more is respected, and backup servers do not move it.
    if (!backup && LoginState().loginServerIndex < 0) LoginState().loginServerIndex = 0;
}

// Read as "%d" and kept in one byte.
void ReadNextLoginKey(const DirectiveRow& row, const char* value) {
    // The cast keeps the low eight bits: 255 stays 255, 256 becomes 0 and -1 becomes 255.
    Config().nextLoginKey = static_cast<std::uint8_t>(ReadNumber(row, value));
}

// Slots 0..4; any other number leaves the slot.
void ReadDefaultChar(const DirectiveRow& row, const char* value) {
    // Text without a number has already become 0 here, so it selects slot 0.
    const std::int32_t slot = ReadNumber(row, value);
    if (slot >= 0 && slot <= 4) LoginState().characterSlot = slot;
}

// The words "on", "yes" and "fast" switch the thread on and any other text switches it off.
// "Mouse" sets the same field, so the later of the two lines decides.
void ReadMouseThread(const DirectiveRow&, const char* value) {
    Config().mouseThread = ReadFlag(K::Flag, value) || EqualsNoCase(value, "fast");
}

// Unlike "MouseThread", a word other than "slow" or "fast" changes nothing.
void ReadMouse(const DirectiveRow&, const char* value) {
    if (EqualsNoCase(value, "slow")) Config().mouseThread = false;
    if (EqualsNoCase(value, "fast")) Config().mouseThread = true;
}

void ReadJournalSaveFile(const DirectiveRow&, const char* value) {
    Config().journalSaveFile = value;
    // Naming the file is what switches saving on: the "SaveJournal" row has no reader, so a line
    // with that keyword does not change this flag.
    Config().saveJournal = true;
}

void ReadCircleTransPos(const DirectiveRow&, const char* value) {
    int x = 0, y = 0;
    // Both numbers must be read before either is stored, so "40" alone leaves the old position
    // whole instead of mixing a new x with an old y.
    if (std::sscanf(value, "%d,%d", &x, &y) != 2) return;
    Config().circleTransX = x;
    Config().circleTransY = y;
}

// The colour, with bit 0 set, waits for the hue table; the decimal value is the hue itself.
void ReadHighlightColor(const DirectiveRow& row, const char* value) {
    // One line can fill two entries. "34" gives both a pending colour and the hue 34, while
    // "#FF0000" starts with no number and gives the colour alone, leaving the hue as it was.
    ConfigSettings& c = Config();
    // Setting bit 0 makes even black nonzero, so it differs from the 0 that an untouched pending
    // entry holds.
    if (auto color = ReadColor(value)) c.pendingHighlightColors[row.notoriety] = *color | 1;
    if (const LeadingNumber hue = ReadLeadingNumber(value); hue.digits && !hue.clipped)
        c.notorietyHues[row.notoriety] = hue.value;
}

// The test is reversed compared with ReadFlag: the help stays persistent unless the text plainly
// says off, so an unknown word switches it on.
void ReadPopupHelpPersistant(const DirectiveRow&, const char* value) {
    Config().popupHelpPersistant = !IsOffText(value);
}

void ReadTranslationServerAddress(const DirectiveRow& row, const char* value) {
    // A host name is passed over here and the current address stays. A numeric text that fails its
    // checks also leaves address and port alone, after a warning.
    if (IsNumericAddress(value))
        ParseNumericAddress(value, &Config().translationServerAddress, &Config().translationServerPort,
                            row.name);
}

// Neither an "on" nor an "off" text leaves it.
void ReadAllowWindowResize(const DirectiveRow&, const char* value) {
    // Reading it as a T1Flag accepts "true" and "1" as well, which match the "false" and "0" that
    // IsOffText knows.
    if (ReadFlag(K::T1Flag, value)) Config().allowWindowResize = true;
    if (IsOffText(value)) Config().allowWindowResize = false;
}

void ReadSearchPath(const DirectiveRow&, const char* value) {
    // The file manager keeps each path once, so reading this at every world entry never fills
    // its table.
    const std::vector<std::string> paths = FileManager::searchPaths();
    // Paths are compared exactly, letter case included. This test comes before the one for room,
    // so reading a known path again gives no warning even when the table is full.
    if (std::find(paths.begin(), paths.end(), value) != paths.end()) return;
    // A full table would end the program: a settings line only gets a warning.
    if (paths.size() >= FileManager::kMaxSearchPaths) {
        QZReport::warning("setConfigDirective: no room for the search path '%s'; it is ignored.\n", value);
        return;
    }
    FileManager::addSearchPath(value, 0, 0);
}

// The login server's scrambler constants: they belong to the server in use, so they are a
// setting; none are built in.
void ReadScrambleKeys(const DirectiveRow& row, const char* value) {
    // The seven numbers are taken together or not at all, so a faulty line cannot leave a mix of
    // old and new constants.
    auto keys = ParseLoginScrambleKeys(value);
    if (!keys) {
        QZReport::warning(
            "File:config.cpp, Function:CApp::readConfig: %s is not seven hexadecimal numbers; the "
            "scrambler keeps its constants.\n",
            std::string(row.name).c_str());
        return;
    }
    GetNetSettings().scrambleKeys = *keys;
}

// --- Row makers.

constexpr DirectiveRow Flag(std::string_view name, bool S::*field, K kind = K::Flag,
                            std::uint8_t traits = 0) {
    // The row holds a pointer to a member, not the address of a live value, so the table can be
    // constant and is joined with Config() at each use. The kind decides which words count as
    // "on".
    DirectiveRow row{.name = name, .kind = kind, .flag = field};
    row.traits = traits;
    return row;
}
// Left out, the bounds span the whole 32-bit range, so no number falls outside them and the choice
// between clamping and refusing has no effect.
constexpr DirectiveRow Number(std::string_view name, std::int32_t S::*field, std::int32_t low = INT32_MIN,
                              std::int32_t high = INT32_MAX, OutOfRange outside = OutOfRange::Clamp,
                              std::uint8_t traits = 0) {
    DirectiveRow row{.name = name, .kind = K::Number, .number = field, .low = low, .high = high};
    row.outside = outside;
    row.traits = traits;
    return row;
}
// Colours share the number field with the Number kind, so NumberSetting finds them too. They carry
// no bounds, as ReadColor does the checking.
constexpr DirectiveRow Color(std::string_view name, std::int32_t S::*field) {
    return {.name = name, .kind = K::Color, .number = field};
}
constexpr DirectiveRow Text(std::string_view name, std::string S::*field, std::uint8_t traits = 0) {
    DirectiveRow row{.name = name, .kind = K::Text, .text = field};
    row.traits = traits;
    return row;
}
// The reader does all the work for such a row. A field added by one of the With makers below is
// not used when a line is applied; it lets a lookup by name reach the live value.
constexpr DirectiveRow Custom(std::string_view name, DirectiveReader read, std::uint8_t traits = 0) {
    DirectiveRow row{.name = name, .kind = K::Custom};
    row.read = read;
    row.traits = traits;
    return row;
}
// Recognised, and without effect when read.
constexpr DirectiveRow Kept(std::string_view name, std::uint8_t traits = 0) {
    // The null reader is legal: ApplyDirective tests for it. The row still matters, because
    // FindDirective then knows the keyword.
    return Custom(name, nullptr, traits);
}
// The row comes in by value, so the maker changes its own copy and calls can be nested inside the
// table.
constexpr DirectiveRow WithFlag(DirectiveRow row, bool S::*field) {
    row.flag = field;
    return row;
}
constexpr DirectiveRow WithText(DirectiveRow row, std::string S::*field) {
    row.text = field;
    return row;
}
constexpr DirectiveRow WithNumber(DirectiveRow row, std::int32_t S::*field) {
    row.number = field;
    return row;
}
// The number is the index into the two notoriety arrays and must be 1 to 6. NumberSetting takes 0
// to mean that the row is no highlight row.
constexpr DirectiveRow Highlight(std::string_view name, std::uint8_t notoriety) {
    DirectiveRow row = Custom(name, ReadHighlightColor);
    row.notoriety = notoriety;
    return row;
}

// FindSetting returns the first row that matches without regard to case, so two names must not
// differ in case alone. The bounds show both policies: "SoundVol" with 300 becomes 255, while
// "CacheSize" with 5000 is refused and keeps its value.
const DirectiveRow kDirectives[] = {
    WithText(Custom("CdRomDataPath", ReadCdRomDataPath), &S::cdromDataPath),
    // The cache is CacheSize million bytes: keep it to what a 32-bit offset holds.
    Number("CacheSize", &S::cacheSize, 0, 2000, OutOfRange::Refuse),
    WithFlag(Custom("HdUsage", ReadHdUsage), &S::hdUsage),
    Text("PlayerName", &S::playerName),
    WithText(Custom("Password", ReadPassword, kPassword), &S::password),
    Flag("Sound", &S::sound),
    Number("SoundVol", &S::soundVol, 0, 255),
    Flag("Music", &S::music),
    Number("MusicVol", &S::musicVol, 0, 255),
    Flag("ObscenityFilter", &S::obscenityFilter),
    Kept("ObsceneWord"),
    WithText(Custom("FilterPassword", ReadPassword, kPassword), &S::filterPassword),
    WithFlag(Custom("PageFlip", ReadPageFlip), &S::pageFlip),
    WithFlag(Custom("GDIFullScreen", ReadGdiFullScreen), &S::gdiFullScreen),
    Flag("FrameCounter", &S::frameCounter),
    Kept("SavePassword"),
    Flag("FullScreen", &S::fullScreen, K::Flag, kAccountWide),
    Text("FullScreenRes", &S::fullScreenRes),
    Text("GamePlayWindowSize", &S::gamePlayWindowSize),
    Kept("UserLanguageCodeString"),  // the language manager reads it from the file itself
    Custom("EditServer", ReadEditServer),
    Text("UserCentral", &S::userCentral),
    Text("ShardListAddress", &S::shardListAddress),
    Flag("ShowIntroAnim", &S::showIntroAnim),
    Flag("use565", &S::use565),
    Flag("EnableMessenger", &S::enableMessenger, K::TFlag),
    Flag("QZMessengerPing", &S::qzMessengerPing, K::TFlag),
    Flag("autoLogIn", &S::autoLogIn),
    Custom("OrderCache", ReadOrderCache),
    Flag("OrderCacheOnStartup", &S::orderCacheOnStartup),
    Flag("RememberAcctPW", &S::rememberAcctPW, K::Flag, kAccountWide | kRemember),
    WithFlag(Custom("GlobalQueue", ReadGlobalQueue, kAccountWide), &S::globalQueue),
    Text("LoginServerFile", &S::loginServerFile),
    Custom("LoginServer", ReadLoginServer, kLoginFile),
    Custom("BackupLoginServer", ReadLoginServer, kLoginFile),
    Text("AcctID", &S::accountName),
    Text("AcctLastName", &S::accountLastName),
    WithText(Custom("AcctPassword", ReadPassword, kPassword | kRemember | kAccountWide), &S::accountPassword),
    WithNumber(Custom("NextLoginKey", ReadNextLoginKey, kAccountWide), &S::nextLoginKey),
    Custom("DefaultChar", ReadDefaultChar),
    Custom("Mouse", ReadMouse),
    WithFlag(Custom("MouseThread", ReadMouseThread), &S::mouseThread),
    Flag("UseVerData", &S::useVerData),
    WithFlag(Kept("SaveJournal"), &S::saveJournal),  // the options show the switch of JournalSaveFile
    WithText(Custom("JournalSaveFile", ReadJournalSaveFile), &S::journalSaveFile),
    Flag("JournalSaveUnicode", &S::journalSaveUnicode),
    Flag("NotorietyQuery", &S::notorietyQuery),
    Flag("UseCircleTrans", &S::useCircleTrans),
    Number("CircleTransRadius", &S::circleTransRadius),
    Custom("CircleTransPos", ReadCircleTransPos),
    Flag("FilterPWOn", &S::filterPWOn),
    Flag("Footsteps", &S::footsteps),
    Flag("ShowTips", &S::showTips),
    Number("LastTip", &S::lastTip),
    Number("CurrentVer", &S::currentVer),
    Number("BarkTimeModifier", &S::barkTimeModifier),
    Flag("ScaleBarkTimes", &S::scaleBarkTimes),
    Color("CombatHueColor", &S::combatHueColor),
    Flag("FrameSkipping", &S::frameSkipping),
    Flag("AllowPathfind", &S::allowPathfind),
    Flag("HoldTabForCombat", &S::holdTabForCombat),
    Flag("OffsetGumps", &S::offsetGumps),
    Flag("AutoArrangeMinimized", &S::autoArrangeMinimized),
    Flag("UnicodeSpeech", &S::unicodeSpeech),
    Number("AltKeyModNum", &S::altKeyModNum),
    Flag("Sound8Bit", &S::sound8Bit),
    Flag("ReverseSpeakers", &S::reverseSpeakers),
    Color("ChatColorSelfText", &S::chatColorSelfText),
    Color("ChatColorSelfName", &S::chatColorSelfName),
    Color("ChatColorOpsText", &S::chatColorOpsText),
    Color("ChatColorOpsName", &S::chatColorOpsName),
    Color("ChatColorMutedText", &S::chatColorMutedText),
    Color("ChatColorMutedName", &S::chatColorMutedName),
    Color("ChatColorText", &S::chatColorText),
    Color("ChatColorName", &S::chatColorName),
    Color("ChatColorMenuOption", &S::chatColorMenuOption),
    Color("ChatColorInput", &S::chatColorInput),
    Color("ChatColorSystemMessage", &S::chatColorSystemMessage),
    Color("ChatColorConferenceMenuBackground", &S::chatColorConferenceMenuBackground),
    Color("ChatColorCommandMenuBackground", &S::chatColorCommandMenuBackground),
    Color("ChatColorUserListBackground", &S::chatColorUserListBackground),
    Color("ChatColorTextBackground", &S::chatColorTextBackground),
    Color("ChatColorInputBackground", &S::chatColorInputBackground),
    Color("ChatColorDialogBackground", &S::chatColorDialogBackground),
    Number("ChatFontNumber", &S::chatFontNumber),
    Text("StaffChatServer", &S::staffChatServer),
    Number("MessengerId", &S::messengerId),
    Text("MessengerWebServer", &S::messengerWebServer),
    Text("MessengerMailDomain", &S::messengerMailDomain),
    Number("ChatSpaceWidth", &S::chatSpaceWidth),
    Flag("ChatAntiAlias", &S::chatAntiAlias),
    Number("BarkFontNumber", &S::barkFontNumber),
    Color("ProfileColor1", &S::profileColor1),
    Color("ProfileColor2", &S::profileColor2),
    Highlight("HighlightColorInnocent", 1),
    Highlight("HighlightColorFriend", 2),
    Highlight("HighlightColorCanAttack", 3),
    Highlight("HighlightColorCriminal", 4),
    Highlight("HighlightColorEnemy", 5),
    Highlight("HighlightColorMurderer", 6),
    Flag("AssumePlayAsGhost", &S::assumePlayAsGhost),
    Flag("UseToolTips", &S::useToolTips),
    Number("ToolTipPreDelay", &S::toolTipPreDelay, 100),
    Number("ToolTipFont", &S::toolTipFont, 0, 2),  // below 1 is 0, above 2 is 2
    Color("ToolTipTextColor", &S::toolTipTextColor),
    Flag("PopupHelpEnabled", &S::popupHelpEnabled, K::T1Flag),
    Number("PopupHelpPreDelay", &S::popupHelpPreDelay),
    Color("PopupHelpTextColor", &S::popupHelpTextColor),
    Number("PopupHelpTextFont", &S::popupHelpTextFont, 0, 2),
    Flag("PopupHelpSticky", &S::popupHelpSticky, K::T1Flag),
    WithFlag(Custom("PopupHelpPersistant", ReadPopupHelpPersistant), &S::popupHelpPersistant),
    Number("PartyMessageColor", &S::partyMessageColor),  // a hue number
    Flag("CensorFlesh", &S::censorFlesh),
    Flag("CensorBlood", &S::censorBlood),
    Color("CensoredBloodColor", &S::censoredBloodColor),
    Flag("TranslationServer", &S::translationServer, K::T1Flag, kAccountWide),
    Custom("TranslationServerIPAddress", ReadTranslationServerAddress, kAccountWide),
    Text("TranslationServerTranslatorName", &S::translatorName, kAccountWide),
    Text("TranslationServerEngineNFWMarker", &S::translationNfwMarker, kAccountWide),
    Text("TranslationServerEngineTopicalGlossaries", &S::translationGlossaries, kAccountWide),
    Text("TranslationServerEngineDocumentType", &S::translationDocumentType, kAccountWide),
    Flag("TranslationServerAutomatic", &S::translationServerAutomatic, K::T1Flag),
    WithFlag(Custom("AllowWindowResize", ReadAllowWindowResize), &S::allowWindowResize),
    Number("SpamLimit", &S::spamLimit),
    Custom("FileManagerAddSearchPath", ReadSearchPath),
    Kept("GMHelpQueueLinesPerRequest"),
    Kept("GMHelpQueueMaxCharactersPerLine"),
    Flag("ColoredLighting", &S::coloredLighting),
    Flag("ShadedFonts", &S::shadedFonts),
    Flag("ClientFirstLaunch", &S::clientFirstLaunch),
    Number("SkillReportDiff", &S::skillReportDiff),
    Flag("ShowIncomingNames", &S::showIncomingNames),
    Flag("StatReport", &S::statReport),
    Number("LastServerID", &S::lastServerID, 0),
    Flag("DarkNights", &S::darkNights),
    Flag("AlwaysRun", &S::alwaysRun),
    Flag("NewbieDesktop", &S::newbieDesktop),
    Kept("SaveDesktop"),
    Kept("CancelGumpOpen"),
    Flag("FilterWeather", &S::filterWeather),
    Kept("Season"),
    Kept("NumPassTries", kAccountWide | kRemember),
    Flag("TreeCanopies", &S::treeCanopies),
    Flag("Desolation", &S::desolation),
    Flag("CombatMusic", &S::combatMusic),
    Number("ClientLogin", &S::clientLogin, INT32_MIN, INT32_MAX, OutOfRange::Clamp, kAccountWide),
    Custom("LoginScrambleKeys", ReadScrambleKeys),
    // The language manager keeps the choice of the options window; no line of a file sets it.
    WithText(Kept("Language", kOptionOnly), &S::language),
};

// T is deduced from the field and from the value, and the two must agree; that is why the text
// case passes a std::string instead of the plain character pointer.
template <typename T>
void Store(const DirectiveRow& row, T S::*field, const T& value, const SettingValue& told) {
    // The watchers are told before the write, so one that reads Config() during the call still
    // finds the old value and must take the new one from its argument. Whatever it writes to this
    // field itself is overwritten by the next line.
    NotifySettingWatchers(row.name, SettingSource::File, told);
    Config().*field = value;
}

}  // namespace

// The span covers the option-only rows as well; code that handles lines of a file should look
// keywords up with FindDirective, which leaves those out.
std::span<const DirectiveRow> Directives() {
    return kDirectives;
}

// Searches by name among all rows, including "Language", which no file line may set. The pointer
// stays valid for the whole run, as the table is constant.
const DirectiveRow* FindSetting(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const DirectiveRow& row : kDirectives)
        if (EqualsNoCase(name, row.name)) return &row;
    return nullptr;
}

// An unknown keyword and an option-only name both give null, so the caller treats them alike.
const DirectiveRow* FindDirective(std::string_view keyword) {
    const DirectiveRow* row = FindSetting(keyword);
    return row && !row->Has(kOptionOnly) ? row : nullptr;
}

// Gives a writable pointer into the live settings, or null for a row without a number. It stays
// good after ResetConfig, which assigns new values to the same object. Writing through it tells no
// watchers.
std::int32_t* NumberSetting(const DirectiveRow& row) {
    if (row.number) return &(Config().*row.number);
    // Highlight rows have no number field of their own; what they show is the hue number, not the
    // colour still pending.
    if (row.notoriety > 0 && row.notoriety < kNotorietyCount) return &Config().notorietyHues[row.notoriety];
    return nullptr;
}

// Each kind widens the list of "on" words: Flag knows "on" and "yes", TFlag adds "true", and
// T1Flag adds "1" to those. Everything else reads as false, so "1" switches "Sound" off but
// "TranslationServer" on.
bool ReadFlag(DirectiveKind kind, const char* value) {
    if (EqualsNoCase(value, "on") || EqualsNoCase(value, "yes")) return true;
    if (kind != K::Flag && EqualsNoCase(value, "true")) return true;
    return kind == K::T1Flag && std::strcmp(value, "1") == 0;
}

// Handles one line whose row has already been found. Flags, numbers, colours and texts go through
// Store, which tells the watchers; custom rows go to their reader.
void ApplyDirective(const DirectiveRow& row, const char* value) {
    // The name is noted once, before the value is looked at, so a line whose value is then refused
    // still counts as given.
    if (std::find(g_given.begin(), g_given.end(), row.name) == g_given.end()) g_given.push_back(row.name);
    switch (row.kind) {
        case K::Flag:
        case K::TFlag:
        case K::T1Flag: {
            const bool flag = ReadFlag(row.kind, value);
            Store(row, row.flag, flag, {.flag = flag});
            break;
        }
        case K::Number: {
            std::int32_t number = ReadNumber(row, value);
            // Clamping goes to the nearer bound: "ToolTipPreDelay" with 50 becomes 100, and
            // "ToolTipFont" with 7 becomes 2.
            if (number < row.low || number > row.high) {
                if (row.outside == OutOfRange::Refuse) {
                    QZReport::warning("setConfigDirective: '%s' %s is outside %d..%d; it stays %d.\n",
                                      std::string(row.name).c_str(), value, row.low, row.high,
                                      Config().*row.number);
                    // Leaving the switch here skips Store, so the old value stays and the watchers
                    // hear nothing.
                    break;
                }
                number = std::clamp(number, row.low, row.high);
            }
            Store(row, row.number, number, {.number = number});
            break;
        }
        case K::Color:
            if (auto color = ReadColor(value))
                Store(row, row.number, *color, {.number = *color});
            else
                QZReport::warning("setConfigDirective: '%s' is not a colour for '%s'; the value stays.\n",
                                  value, std::string(row.name).c_str());
            break;
        case K::Text:
            // An empty value is passed over, so a line without text keeps the default or the
            // earlier text and cannot blank it.
            if (*value) Store(row, row.text, std::string(value), {.text = value});
            break;
        case K::Custom:
            if (row.read) row.read(row, value);
            break;
    }
}

// Clears the marks but no settings; ResetConfig does that part. Without this call a
// "GDIFullScreen" seen in an earlier run would still keep "PageFlip" from choosing the mode.
void ResetDirectiveRunMarks() {
    g_gdiFullScreenSeen = false;
    g_given.clear();
}

bool DirectiveWasGiven(std::string_view name) {
    // The list holds the table's spelling, so the caller may use any letter case. A name that is
    // not in the table gives false.
    return std::any_of(g_given.begin(), g_given.end(), [&](std::string_view n) { return EqualsNoCase(n, name); });
}

// The configuration file: reader, setter, writers and helpers.
#include "shared/base/resources/config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/Net.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/Directives.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SecretStore.h"
#include "shared/base/resources/SettingsFile.h"

namespace {

constexpr const char* kSourceName = "config.cpp";
constexpr std::size_t kMaxLine = 255;
constexpr int kPasswordShift = 47;  // any amount inside the 95-character range
constexpr int kScrambleFirst = 33, kScrambleLast = 127;

// Run marks.
bool g_firstReadDone = false;
bool g_warnedNoSecretStore = false;
// Shared by all hosts and kept between calls of ResolveHostAddress, which checks it against the
// size of each new address list before using it.
std::size_t g_resolveIndex = 0;
// The refused per-character names last reported, so a refusal is logged once, not per save.
std::string g_refusedFolderReported;

bool IsPassword(const DirectiveRow* row) {
    return row && row->Has(kPassword);
}

// The key under which a remembered password lives in the secret store.
std::string SecretKey(const DirectiveRow& row) {
    // The key follows the account name set at the moment of the call, so storing and looking up
    // find the same entry only while that name is unchanged.
    return std::string(row.name) + "@" + Config().accountName;
}

void NoteNoSecretStore() {
    if (g_warnedNoSecretStore) return;
    g_warnedNoSecretStore = true;
    QZReport::message(
        "config: no secret store answers, so passwords are not remembered; only the account name is.\n");
}

// Remembers a password in the secret store; a settings file never holds one. The account
// password is forgotten while the player keeps none.
void RememberPassword(const DirectiveRow& row, const std::string& password) {
    // This comes before the check for a working store and before the password is looked at: while
    // the player keeps no password, even a non-empty one leads to removal.
    if (row.Has(kRemember) && LoginState().noPassword) {
        Secrets().remove(SecretKey(row));
        return;
    }
    if (!Secrets().available()) {
        NoteNoSecretStore();
        return;
    }
    // An empty password deletes the entry instead of storing an empty one, so a later lookup does
    // not bring back the old password.
    if (password.empty())
        Secrets().remove(SecretKey(row));
    else
        Secrets().store(SecretKey(row), password);
}

// Values never carry a line end into a file: it would start a directive line of its own.
std::string CleanValue(const char* value) {
    std::string clean;
    for (const char* p = value ? value : ""; *p; ++p)
        if (*p != '\r' && *p != '\n') clean += *p;
    return clean;
}

struct ScannedLine {
    std::size_t begin, end;   // end includes the line end
    const DirectiveRow* row;  // null when the keyword is none
};

// Every line of `text` with where it starts and ends and the directive of its keyword.
std::vector<ScannedLine> ScanLines(const std::string& text) {
    // The ranges join without gaps or overlaps, so appending them all gives `text` again byte for
    // byte. The callers depend on this to cut out single lines and leave the rest untouched.
    std::vector<ScannedLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string_view content(text.data() + at, end - at);
        if (end < text.size()) {
            const char first = text[end++];
            // Two different end characters in a row are one line end, two equal ones are two:
            // "\r\n" closes one line, "\n\n" closes a line and then an empty one. ReadLine pairs
            // them in the same way.
            if (end < text.size() && (text[end] == '\r' || text[end] == '\n') && text[end] != first) ++end;
        }
        lines.push_back({at, end, FindDirective(SplitDirectiveLine(content).keyword)});
        at = end;
    }
    return lines;
}

// The text without its password lines.
std::string WithoutPasswords(const std::string& text) {
    // Kept lines are copied with their own line ends, so a text without password lines comes back
    // identical. MovePasswordsOut compares the two texts to learn whether a rewrite is needed.
    std::string kept;
    for (const ScannedLine& line : ScanLines(text))
        if (!IsPassword(line.row)) kept.append(text, line.begin, line.end - line.begin);
    return kept;
}

enum class Target { PerCharacter, Main };

// Rewrites one directive: the line that holds it is replaced, else the directive is
// appended. `dropRemember` leaves the "remember password" directives out.
void SaveDirective(std::string_view name, const char* rawValue, Target target, bool dropRemember) {
    const DirectiveRow* row = FindDirective(name);
    if (!row) {
        QZReport::error("saveConfigDirective: unknown directive '%s'.\n", std::string(name).c_str());
        return;
    }
    // The value arrives scrambled, as it would stand in a file, and is unscrambled before it goes
    // to the secret store. The file part below still runs for a password, but only to remove
    // lines.
    if (row->Has(kPassword)) {
        std::string password = CleanValue(rawValue);
        UnscramblePassword(password);
        RememberPassword(*row, password);
    }
    const std::string keyword(row->name);
    const std::string value = CleanValue(rawValue);
    const bool perCharacter = target == Target::PerCharacter;
    const std::string mainPath = SettingsPath("qz.cfg");
    std::string writePath = perCharacter ? PerCharacterPath("qz.cfg") : mainPath;

    std::optional<std::string> text = ReadSettingsFile(writePath);
    bool scannedMain = !perCharacter;
    if (!text && perCharacter) {
        // A character's first save starts its copy from the main file.
        text = ReadSettingsFile(mainPath);
        // `scannedMain` records that `text` holds the shared file's content. The fallbacks below
        // need it to know whether this text may be written to the main path.
        scannedMain = true;
    }
    if (perCharacter && !MakeParentFolders(writePath)) {
        QZReport::warning("saveConfigDirective: cannot make the folder of '%s'; saving in 'qz.cfg'.\n",
                          writePath.c_str());
        writePath = mainPath;
        // When the character's own copy had been read, its text must not go into the shared file,
        // so the shared file is read afresh and edited instead.
        if (!scannedMain) text = ReadSettingsFile(mainPath);
    }
    // A dropped directive is not just left unwritten: if the file already has a line for it, that
    // line is cut out below.
    const bool dropThis = row->Has(kPassword) || (dropRemember && row->Has(kRemember));
    // Passwords never stay in a file, whatever wrote them there.
    const std::string content = WithoutPasswords(text.value_or(""));

    std::vector<ScannedLine> lines = ScanLines(content);
    auto found =
        std::find_if(lines.begin(), lines.end(), [row](const ScannedLine& line) { return line.row == row; });
    std::string updated;
    if (found == lines.end()) {
        updated = content;
        if (!dropThis) {
            // A last line without its end must not swallow the new directive.
            if (!updated.empty() && updated.back() != '\n' && updated.back() != '\r') updated += "\r\n";
            updated += keyword + "=" + value + "\r\n";
        }
    } else {
        // `begin` and `end` enclose the old line with its line end, so the replacement brings its
        // own: "ObscenityFilter=on\n" becomes "ObscenityFilter=off\r\n" and the lines around it
        // keep their bytes.
        updated = content.substr(0, found->begin);
        if (!dropThis) updated += keyword + "=" + value + "\r\n";
        updated += content.substr(found->end);
    }
    // Nothing to change (a dropped directive that was not there): the file stays untouched.
    if (text ? updated == *text : updated.empty()) return;
    if (WriteSettingsFile(writePath, updated) != WriteOutcome::Failed) return;
    // The second try goes to the shared file only if the text was derived from it. Had the
    // character's own copy been read, writing it here would replace everybody's settings with that
    // character's.
    if (writePath != mainPath && scannedMain && WriteSettingsFile(mainPath, updated) != WriteOutcome::Failed)
        return;
    QZReport::error("saveConfigDirective: cannot open 'qz.cfg'.\n");
}

// Moves a password that an older file still holds to the secret store and rewrites the file
// without it at once.
void MovePasswordsOut(const std::string& path, const std::string& text) {
    const std::string stripped = WithoutPasswords(text);
    // Equal texts mean that no password line was found, and the file is not written at all.
    if (stripped == text) return;
    QZReport::message("CApp::readConfig: moving the stored passwords of '%s' out of the file.\n",
                      path.c_str());
    if (WriteSettingsFile(path, stripped) == WriteOutcome::Failed)
        QZReport::error("CApp::readConfig: cannot rewrite '%s' without its passwords.\n", path.c_str());
}

std::string ResolveConfigPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return SettingsPath(path);
}

// One directive line of a file: "LoginServer" only from "login.cfg".
void SetDirective(const DirectiveRow& row, const char* value, bool main) {
    // With `main` set, such a directive is ignored without a message, both for lines of a file and
    // for calls through setConfigDirective.
    if (main && row.Has(kLoginFile)) return;
    ApplyDirective(row, value);
}

}  // namespace

std::optional<std::string> ReadLine(std::istream& in) {
    std::string line;
    int c = in.get();
    // The end of the stream counts only before the first character: "a\n" gives "a" and then none,
    // while an empty line in the middle gives an empty string. Callers must test for a value, not
    // for an empty line.
    if (c == EOF) return std::nullopt;
    bool cut = false;
    while (c != EOF && c != '\r' && c != '\n') {
        // Past the limit the characters are still consumed. Stopping the read here would make the
        // rest of the long line come back as a line of its own, with a keyword of its own.
        if (line.size() < kMaxLine)
            line += static_cast<char>(c);
        else
            cut = true;
        c = in.get();
    }
    if (c == '\r' || c == '\n') {
        // The second character is only peeked at first, because it may already belong to the next
        // line: after "\n", another "\n" stays in the stream as an empty line.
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
    // A line of delimiters only, or an empty one, gives an empty keyword and value.
    if (start == std::string_view::npos) return result;
    std::size_t end = line.find_first_of(kDelimiters, start);
    result.keyword = std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return result;
    std::size_t at = end + 1;  // past the one character that ended the keyword
    while (at < line.size() && (line[at] == '\t' || line[at] == '\r' || line[at] == '\n')) ++at;
    // The value runs to the next tab or line end, and blanks inside it or before it are kept:
    // "Name=\ta b\tc" gives "a b". A line that ends right after its delimiter gives an empty
    // value.
    std::size_t stop = at;
    while (stop < line.size() && line[stop] != '\t' && line[stop] != '\r' && line[stop] != '\n') ++stop;
    result.value = std::string(line.substr(at, stop - at));
    return result;
}

// Picks one file, applies its lines in order so that a later line overrides an earlier one, then
// fills in remembered passwords from the secret store. `path` counts only without `main`.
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
        // A file that cannot be read does not end the function: the secret store and the
        // first-read rule below still apply.
        QZReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", kSourceName);
    } else {
        std::istringstream in(*text);
        bool heldPassword = false;
        while (auto line = ReadLine(in)) {
            const DirectiveLine directive = SplitDirectiveLine(*line);
            const DirectiveRow* row = FindDirective(directive.keyword);
            // An unknown keyword or an empty value is skipped, so the setting keeps what it had
            // before the read.
            if (!row || directive.value.empty()) continue;
            // Noted before the account-wide test, so that a password line whose value is not
            // applied still causes the file to be rewritten.
            if (row->Has(kPassword)) heldPassword = true;
            // The account-wide settings come from "qz.cfg" only.
            if (perCharacter && main && row->Has(kAccountWide)) continue;
            SetDirective(*row, directive.value.c_str(), main);
            // The password is taken back from the configuration after SetDirective, not from the
            // text of the line.
            if (row->Has(kPassword)) RememberPassword(*row, Config().*row->text);
        }
        // Runs once after the loop, when each password line that was applied has been through
        // RememberPassword; the loop reads its own copy of the text.
        if (heldPassword) MovePasswordsOut(opened, *text);
    }
    // Remembered passwords come from the secret store, never from the file.
    if (main && Secrets().available()) {
        for (const DirectiveRow& row : Directives()) {
            if (!row.Has(kPassword)) continue;
            // A password of the "remember" kind is not looked up after a per-character copy was
            // read or while the player keeps none. For the others a missing entry leaves the
            // current value alone.
            if (row.Has(kRemember) && (perCharacter || LoginState().noPassword)) continue;
            if (auto secret = Secrets().lookup(SecretKey(row))) Config().*row.text = *secret;
        }
    }
    if (!g_firstReadDone) {
        g_firstReadDone = true;
        // This has to follow the loop, since `clientLogin` may come from the file just read. The
        // new value is also saved, so it outlives the run.
        if (Config().clientLogin == 0 || Config().clientLogin == 1) {
            Config().obscenityFilter = false;
            saveConfigDirective("ObscenityFilter", "off");
        }
    }
}

void setConfigDirective(std::string_view name, const char* value, bool main) {
    // Null changes nothing, but an empty string is passed on to the directive, unlike an empty
    // value in a file.
    if (!value) return;
    const DirectiveRow* row = FindDirective(name);
    if (!row) {
        QZReport::error("setConfigDirective: unknown directive '%s'.\n", std::string(name).c_str());
        return;
    }
    SetDirective(*row, value, main);
}

void saveConfigDirective(std::string_view name, const char* value) {
    // "Remember password" directives stay out of a per-character copy in every case, and out of
    // the shared file only while the player keeps no password.
    const bool perCharacter = HaveCharacterNames();
    SaveDirective(name, value, perCharacter ? Target::PerCharacter : Target::Main,
                  perCharacter || LoginState().noPassword);
}

void saveMainConfigDirective(std::string_view name, const char* value) {
    SaveDirective(name, value, Target::Main, LoginState().noPassword);
}

bool getQZCfgDirective(std::string_view name, std::string* value) {
    const DirectiveRow* wanted = FindDirective(name);
    if (!wanted) return false;
    std::optional<std::string> text;
    if (HaveCharacterNames()) text = ReadSettingsFile(PerCharacterPath("qz.cfg"));
    if (!text) text = ReadSettingsFile(SettingsPath("qz.cfg"));
    if (!text) return false;
    bool found = false;
    std::istringstream in(*text);
    while (auto line = ReadLine(in)) {
        DirectiveLine directive = SplitDirectiveLine(*line);
        QZReport::print("getQZCfgDirective: found '%s'.\n", directive.keyword.c_str());
        // Table rows are compared, not spellings, so a line matches whenever FindDirective gives
        // the same row for its keyword.
        if (FindDirective(directive.keyword) != wanted) continue;
        const std::size_t blank = directive.value.find(' ');
        // "a b" is cut to "a". A value that starts with a blank becomes empty and is skipped,
        // leaving an earlier line's value in place.
        if (blank != std::string::npos) directive.value.resize(blank);
        if (directive.value.empty()) continue;
        // `value` may be null when the caller only wants to know whether the directive is set.
        if (value) *value = directive.value;
        found = true;
    }
    return found;
}

// "host" and "host,abc" give 0, "host,80" gives 80, and "host,70000" or a negative port gives
// none. `value` must not be null.
std::optional<std::uint16_t> HostTextPort(const char* value) {
    const char* comma = std::strchr(value, ',');
    if (!comma) return 0;
    // strtol, unlike atol, gives a too-long number a value (the largest), which is refused.
    const long port = std::strtol(comma + 1, nullptr, 10);
    if (port < 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

bool IsNumericAddress(const char* text) {
    if (!text) QZReport::fatal("FILE:%s, Function: IsNumericAddress: val == 0.\n", kSourceName);
    const char* p = text;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) ++p, ++digits;
        // Counting stops at four digits, so a longer group fails here. The digits are counted, not
        // valued.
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
    // Each output may be null; `dummy` takes its place. All are zeroed first, so an early return
    // leaves zeros and not the caller's old numbers.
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
    // With two addresses, successive calls use entries 0, 1, 0. The first address byte is the
    // highest one: 0x7F000001 gives 127, 0, 0, 1.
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
            // Empty pieces add nothing, so a run of separators counts as one. Each piece gets its
            // "_", the last one too: "a.b" and "a..b" both give "a_b_".
            if (end > at) {
                result.append(name.substr(at, end - at));
                result += '_';
            }
            at = end + 1;
        }
    }
    if (!result.empty() && result.back() == ' ') result.back() = '_';
    if (result.empty()) result.push_back('_');
    return result;
}

bool IsSafeFolderComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char ch : name) {
        // The unsigned value keeps bytes from 0x80 up, as in UTF-8 names, from comparing as
        // negative and being refused as control characters.
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7F || ch == '/' || ch == '\\') return false;
    }
    return true;
}

void ScramblePassword(std::string& text) {
    for (char& ch : text) {
        const int u = static_cast<unsigned char>(ch);
        if (u < kScrambleFirst || u > kScrambleLast) continue;
        // Rotates by 47 places within the 95 codes 33..127: 'A' (65) becomes 33 + (32 + 47) % 95 =
        // 112, 'p'. Blanks and bytes above 127 stay as they are.
        ch = static_cast<char>(kScrambleFirst + (u - kScrambleFirst + kPasswordShift) % 95);
    }
}

void UnscramblePassword(std::string& text) {
    for (char& ch : text) {
        const int u = static_cast<unsigned char>(ch);
        if (u < kScrambleFirst || u > kScrambleLast) continue;
        // Adding 95 before subtracting the shift keeps the left side of % from going negative: 'p'
        // (112) gives 33 + (79 + 95 - 47) % 95 = 65, 'A' again.
        ch = static_cast<char>(kScrambleFirst + (u - kScrambleFirst + 95 - kPasswordShift) % 95);
    }
}

std::string SettingsPath(const std::string& name) {
    const std::string& hd = FileManager::getHDPath();
    if (hd.empty()) return "./" + name;
    if (hd.back() == '/' || hd.back() == '\\') return hd + name;
    return hd + "/" + name;
}

std::optional<std::string> PerCharacterFolder() {
    const ConfigSettings& c = Config();
    // Unset names are the normal state before a character is chosen, so they give none without a
    // warning. An empty shard name is refused below, with one.
    if (c.accountName.empty() || c.playerName.empty()) return std::nullopt;
    const std::string& shard = LoginState().shardName;
    const std::string character = SanitizeFolderName(c.playerName);
    if (!IsSafeFolderComponent(c.accountName) || !IsSafeFolderComponent(shard) ||
        !IsSafeFolderComponent(character)) {
        const std::string key = c.accountName + '\n' + shard + '\n' + character;
        // Only the latest refused combination is kept, so going back to an earlier one is reported
        // again.
        if (key != g_refusedFolderReported) {
            g_refusedFolderReported = key;
            QZReport::warning(
                "PerCharacterFolder: account, shard or character name cannot be a folder; the shared "
                "settings are used.\n");
        }
        return std::nullopt;
    }
    std::string folder = "Desktop/" + c.accountName + "/" + shard + "/" + character + "/";
    // Each piece is one plain folder name, so the folder cannot leave the settings folder; the
    // check holds that whatever the pieces become.
    const std::filesystem::path relative = std::filesystem::path(folder).lexically_normal();
    // Normalising resolves ".." pieces, so a path that climbs out would begin with ".." here. The
    // folder itself is returned as built, with the closing "/" that PerCharacterPath needs to
    // append the file name.
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") return std::nullopt;
    return folder;
}

std::string PerCharacterPath(const std::string& file) {
    const std::optional<std::string> folder = PerCharacterFolder();
    return SettingsPath(folder ? *folder + file : file);
}

// After this the next readConfig counts as the first of the run again and may save
// "ObscenityFilter" once more.
void ResetConfigRunMarks() {
    g_firstReadDone = false;
    g_warnedNoSecretStore = false;
    g_resolveIndex = 0;
    g_refusedFolderReported.clear();
    ResetDirectiveRunMarks();
}

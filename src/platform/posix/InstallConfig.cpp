// Where the game's files are: command line, then environment, then the user's install.cfg.
#include "platform/InstallConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

#include "platform/FileHandle.h"

namespace plat {
namespace {
// Finds the install, CD, log and config folders by trying sources in a fixed order until one gives
// a non-empty value. Paths from the command line are kept as optionals under one mutex, so they
// have to be set before the load that should see them, while the environment and install.cfg are
// read afresh on each load that needs them. An empty setting counts as unset, which lets the next
// source take over. Writing a private file and picking a language code stand apart from that
// chain.
std::mutex g_mutex;
std::optional<std::string> g_commandInstall;
std::optional<std::string> g_commandCd;
std::optional<std::string> g_commandLogDir;

// A file larger than this is not an install.cfg: read no further than that.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// Turns an empty string into no value, so that an empty setting falls through to the next source
// instead of naming the folder "".
std::optional<std::string> NonEmpty(std::optional<std::string> value) {
    if (value && value->empty()) return std::nullopt;
    return value;
}

// Copies the value out, because a later setenv or putenv may change the storage getenv points
// into.
std::optional<std::string> FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return std::string(value);
}

std::string_view Trim(std::string_view text) {
    const char* space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    // Blank text has no character to keep; without this return, first would be npos and substr
    // would throw.
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> ConfigFilePath() {
    // A relative XDG_CONFIG_HOME is ignored and HOME is tried instead. Reading character 0 is
    // valid because FromEnvironment never returns an empty string.
    if (auto config = FromEnvironment("XDG_CONFIG_HOME"); config && (*config)[0] == '/')
        return *config + "/velmor/install.cfg";
    if (auto home = FromEnvironment("HOME")) return *home + "/.config/velmor/install.cfg";
    return std::nullopt;
}

InstallConfig ReadConfigFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened is no error: both paths stay unset.
    if (!in) return {};
    std::string content(kMaxConfigBytes, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    // A file of exactly 65536 bytes fills the buffer without reaching the end; peek then finds the
    // end and no warning is printed. One more byte brings the warning.
    if (in.peek() != std::char_traits<char>::eof())
        std::fprintf(stderr, "velmor: %s: longer than %zu bytes, the rest is ignored\n", path.c_str(),
                     kMaxConfigBytes);
    return parseInstallConfig(content, path);
}

struct LanguageCode {
    std::string_view language;  // ISO 639-1
    std::string_view code;
};
// The codes the client's language files are named by.
constexpr LanguageCode kLanguages[] = {
    {"en", "enu"}, {"de", "deu"}, {"fr", "fra"}, {"es", "esp"}, {"it", "ita"}, {"ja", "jpn"},
    {"ko", "kor"}, {"pt", "ptg"}, {"ru", "rus"}, {"pl", "plk"}, {"nl", "nld"}, {"sv", "sve"},
    {"da", "dan"}, {"nb", "nor"}, {"no", "nor"}, {"fi", "fin"}, {"cs", "csy"}, {"hu", "hun"},
    {"tr", "trk"}, {"el", "ell"}, {"he", "heb"}, {"ar", "ara"}, {"th", "tha"},
};
}  // namespace

// install.cfg holds lines "install=DIR" and "cd=DIR"; blank lines and lines starting with
// '#' are skipped; LF or CR LF. A later line wins over an earlier one.
InstallConfig parseInstallConfig(std::string_view text, std::string_view source) {
    InstallConfig config;
    int lineNumber = 0;
    while (!text.empty()) {
        // The last line may lack a newline: end is then npos, substr takes all that is left, and
        // text becomes empty, which ends the loop.
        std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        // Only the first '=' splits the line, so a folder may contain one: "install = /games/a=b"
        // gives the key "install" and the value "/games/a=b".
        std::size_t equals = line.find('=');
        std::string_view key = equals == std::string_view::npos ? line : Trim(line.substr(0, equals));
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
        if (equals != std::string_view::npos && key == "install") {
            // An empty value also wins over an earlier line: "install=/a" followed by "install="
            // leaves the path unset.
            config.installPath = NonEmpty(std::string(value));
        } else if (equals != std::string_view::npos && key == "cd") {
            config.cdPath = NonEmpty(std::string(value));
        } else {
            std::fprintf(stderr, "velmor: %.*s:%d: not an \"install=DIR\" or \"cd=DIR\" line, ignored\n",
                         static_cast<int>(source.size()), source.data(), lineNumber);
        }
    }
    return config;
}

// Passing nullopt or an empty string clears the earlier value. Both paths change under one lock,
// so a load can't see a new install path beside an old CD path.
void setCommandLineInstall(std::optional<std::string> install, std::optional<std::string> cd) {
    std::lock_guard lock(g_mutex);
    g_commandInstall = NonEmpty(std::move(install));
    g_commandCd = NonEmpty(std::move(cd));
}

InstallConfig loadInstallConfig() {
    InstallConfig config;
    {
        // Held only for the two copies; the environment and the file are read without the lock.
        std::lock_guard lock(g_mutex);
        config.installPath = g_commandInstall;
        config.cdPath = g_commandCd;
    }
    if (!config.installPath) config.installPath = FromEnvironment("VELMOR_INSTALL");
    if (!config.cdPath) config.cdPath = FromEnvironment("VELMOR_CD");
    if (config.installPath && config.cdPath) return config;
    if (auto path = ConfigFilePath()) {
        InstallConfig file = ReadConfigFile(*path);
        // Each path falls back on its own, so the install path may come from the command line and
        // the CD path from the file.
        if (!config.installPath) config.installPath = file.installPath;
        if (!config.cdPath) config.cdPath = file.cdPath;
    }
    return config;
}

void setCommandLineLogDir(std::optional<std::string> dir) {
    std::lock_guard lock(g_mutex);
    g_commandLogDir = NonEmpty(std::move(dir));
}

std::string logDir() {
    {
        std::lock_guard lock(g_mutex);
        if (g_commandLogDir) return *g_commandLogDir;
    }
    if (auto dir = FromEnvironment("VELMOR_LOGDIR")) return *dir;
    return ".";
}

std::string userConfigDir() {
    if (auto config = FromEnvironment("XDG_CONFIG_HOME"); config && (*config)[0] == '/')
        return *config + "/velmor";
    if (auto home = FromEnvironment("HOME")) return *home + "/.config/velmor";
    return {};
}

bool writePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        // The parent of the folder is made too (~/.config may not exist yet).
        const std::size_t up = folder.rfind('/');
        // For "/home/u/.config/velmor/x" this makes "/home/u/.config" and then
        // "/home/u/.config/velmor"; folders above those must exist. The results aren't checked, as
        // mkdir also fails on a folder that is already there, and a folder still absent makes the
        // open below fail.
        if (up != std::string::npos && up > 0) ::mkdir(folder.substr(0, up).c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) return false;
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from the count reached so far.
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string systemLanguage3() {
    // The first of these that is set wins, as in the C library's own choice.
    std::optional<std::string> locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if ((locale = FromEnvironment(name))) break;
    }
    if (!locale) return "";
    // language[_TERRITORY][.codeset][@modifier]
    std::string_view text(*locale);
    // Without a separator the whole text is the language: "C" becomes "c" below, matches no entry
    // and gives "".
    std::string_view language = text.substr(0, text.find_first_of("_.@"));
    std::string_view rest = text.substr(language.size());
    std::string_view territory;
    // For "de_DE.UTF-8" rest is "_DE.UTF-8", the dot is at 3, and two characters from index 1 give
    // "DE". With no dot or '@' the count is npos - 1, which substr cuts to the end of the text.
    if (!rest.empty() && rest[0] == '_') territory = rest.substr(1, rest.find_first_of(".@") - 1);

    std::string lower;
    // Lowered by hand for ASCII only, so the result doesn't depend on the C locale in force.
    for (char c : language) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (lower == "zh") {
        // Traditional characters in Taiwan, Hong Kong and Macao; simplified elsewhere.
        bool traditional = territory == "TW" || territory == "HK" || territory == "MO";
        return traditional ? "cht" : "chs";
    }
    for (const LanguageCode& entry : kLanguages) {
        if (entry.language == lower) return std::string(entry.code);
    }
    return "";
}

}  // namespace plat

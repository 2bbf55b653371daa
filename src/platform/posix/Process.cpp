// Other programs: the browser through xdg-open and the client's helpers, never through a shell.
#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Platform.h"

extern char** environ;

namespace plat {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_urls;
std::set<Pid> g_children;  // only these may be signalled or reaped

constexpr std::size_t kMaxUrlLength = 4096;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The address as the browser gets it: http or https with a host, control characters
// refused; spaces, quotes and bytes past ASCII percent-encoded so that the address stays one
// plain token for whatever xdg-open hands it to.
std::optional<std::string> CleanUrl(std::string_view url) {
    std::size_t schemeLength = 0;
    if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else
        return std::nullopt;
    if (url.size() <= schemeLength || url.size() > kMaxUrlLength) return std::nullopt;
    if (url[schemeLength] == '/' || url[schemeLength] == '?' || url[schemeLength] == '#') return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string clean;
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (byte == ' ' || byte == '"' || byte == '\'' || byte == '`' || byte == '<' || byte == '>' ||
            byte == '\\' || byte >= 0x80) {
            clean += '%';
            clean += kHex[byte >> 4];
            clean += kHex[byte & 0xF];
        } else {
            clean += c;
        }
    }
    return clean;
}

// Reaps a child nobody waits for (the browser launcher), so it leaves no zombie.
void ReapInBackground(Pid pid) {
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::optional<Pid> SpawnProcess(const std::string& path, const std::vector<std::string>& args) {
    if (path.empty()) return std::nullopt;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A path with a slash is run as it is; a bare name is looked up on PATH.
    const bool searchPath = path.find('/') == std::string::npos;
    int error = searchPath ? ::posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                           : ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return std::nullopt;
    return pid;
}
}  // namespace

bool openUrl(std::string_view url) {
    std::optional<std::string> clean = CleanUrl(url);
    if (!clean) return false;
    if (isHeadless()) {
        std::lock_guard lock(g_mutex);
        g_urls.push_back(*clean);
        return true;
    }
    std::optional<Pid> pid = SpawnProcess("xdg-open", {*clean});
    if (!pid) return false;
    ReapInBackground(*pid);
    return true;
}

std::vector<std::string> recordedUrls() {
    std::lock_guard lock(g_mutex);
    return g_urls;
}

void clearRecordedUrls() {
    std::lock_guard lock(g_mutex);
    g_urls.clear();
}

std::optional<Pid> spawn(const std::string& path, const std::vector<std::string>& args) {
    std::optional<Pid> pid = SpawnProcess(path, args);
    if (pid) {
        std::lock_guard lock(g_mutex);
        g_children.insert(*pid);
    }
    return pid;
}

bool isRunning(Pid pid) {
    std::lock_guard lock(g_mutex);
    if (g_children.count(pid) == 0) return false;
    int status;
    pid_t result;
    do {
        result = ::waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return true;
    g_children.erase(pid);  // ended (and now reaped), or gone some other way
    return false;
}

void terminate(Pid pid) {
    {
        std::lock_guard lock(g_mutex);
        if (g_children.erase(pid) == 0) return;
    }
    ::kill(pid, SIGTERM);
    // A short grace period, then the hard way: the caller wants it gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid || (result < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace plat

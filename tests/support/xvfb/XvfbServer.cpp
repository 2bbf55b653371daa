// Starting and stopping Xvfb for the window tests.
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

// Finds, starts and stops an Xvfb process for tests that need a display. The start hands the child
// a pipe, waits for the display number to come back through it and publishes the number in
// DISPLAY, so X clients opened later in this process find the server. The process id is the shared
// state: a value of zero or less means there is nothing to stop.
extern char** environ;

namespace velmor::test {
namespace {

constexpr int kStartTimeoutMs = 10000;

}  // namespace

// Walks PATH piece by piece and skips empty entries; "/usr/bin::/bin" tries two directories. The
// last piece has no colon and empties the rest, which ends the loop.
bool XvfbServer::available() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (!dir.empty() && ::access((dir + "/Xvfb").c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool XvfbServer::start(std::string* why) {
    // Xvfb picks a free display itself and writes its number to the pipe: no race with
    // other tests that start their own server at the same time.
    int fds[2];
    if (::pipe(fds) != 0) {
        *why = "pipe failed";
        return false;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Only the read end is closed on exec; the write end must stay open in the child under this
    // same number.
    const std::string fdText = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",        "-displayfd", fdText, "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp",  "-noreset"};
    // The pointers refer into args, which must not change before the spawn. The list has to end in
    // a null.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        m_pid = -1;
        ::close(fds[0]);
        *why = "Xvfb could not be started";
        return false;
    }

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // A read may bring only part of the number, so pieces are gathered until the newline. All
    // rounds share one deadline.
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[16];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        // Zero means the write end is closed everywhere, as when Xvfb exits early. This works only
        // because the parent closed its own copy.
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        // The child may still be running here, so it is ended and reaped before the failure is
        // returned.
        stop();
        *why = "Xvfb did not report a display within " + std::to_string(kStartTimeoutMs / 1000) + " s";
        return false;
    }
    // "99\n" becomes ":99".
    number.erase(number.find('\n'));
    m_display = ":" + number;
    ::setenv("DISPLAY", m_display.c_str(), 1);
    return true;
}

void XvfbServer::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    // Bounded: a server that ignores SIGTERM is killed after two seconds.
    for (int i = 0; i < 200; ++i) {
        // A match also reaps the child, so no zombie is left; clearing the id makes a second stop
        // harmless.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}  // namespace velmor::test

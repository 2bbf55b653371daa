// The programs as tools/play runs them: the testshard program, and the client headless on the
// sample install pointed at it, logging in by itself through the screens into the sample world.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/harness/TempDir.h"

namespace {

// Starts two built programs as child processes and follows them through files alone: first the
// shard, then a headless client that logs in to it without input. The shard's printed
// "LoginServer=" line is copied into the client's login.cfg, so the shard must be up before the
// client starts. Program forks, redirects output, polls for a condition and reaps the child. The
// test passes once the shard reports the character in the world and both programs have ended with
// code 0.
const std::string kBinaries = VELMOR_BINARY_DIR;
// Handed to the shard as --keys and written to the client's qz.cfg as LoginScrambleKeys, so both
// ends work from the same string.
constexpr const char kKeys[] = "1357,2468,9BDF,ACE0,0F1E2D3C,4B5A6978,8796A5B4";
// Bounds for a loaded machine; every wait ends as soon as its condition holds.
constexpr auto kShardStart = std::chrono::seconds(20);
constexpr auto kReachWorld = std::chrono::seconds(90);
constexpr auto kExit = std::chrono::seconds(20);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child program with its output in a file; killed if the test leaves it running.
class Program {
public:
    // Both output streams go to one file, emptied at the start, which the parent rereads while the
    // child runs.
    Program(std::vector<std::string> argv, std::string output, std::vector<std::string> env = {})
        : m_output(std::move(output)) {
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = ::open(m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            // putenv keeps the pointer instead of copying, which is fine here because the strings
            // live until execv replaces the process. Running after fork, it leaves the test's own
            // environment unchanged.
            for (std::string& e : env) putenv(e.data());
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only if execv fails; _exit skips the exit handlers and buffers inherited
            // from the test process, and Code() then gives 127.
            _exit(127);
        }
    }
    ~Program() {
        // A child already reaped by Exited() is skipped, since its process id may by now belong to
        // another process.
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string Output() const { return ReadFile(m_output); }
    // Waits until `done` holds or the program ends; false on time-out.
    bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            // Output written between the check above and the child's end still counts, so the
            // condition is asked once more.
            if (Exited()) return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }
    bool Exited() {
        if (m_exited) return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        // waitpid delivers a child's status only once, so the result is kept for later calls.
        m_exited = true;
        // A normal end gives its own code, a signal 128 plus its number: SIGKILL (9) gives 137.
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    void Signal(int signal) { kill(m_pid, signal); }
    int Code() const { return m_code; }

private:
    std::string m_output;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_code = -1;
};

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(PlayOnTestShard, AutoLoginReachesTheSampleWorldAndTheShardSaysSo) {
    datagen::TempInstall install{"play"};
    datagen::WriteSampleInstall(install);
    velmor::harness::TempDir home, logs;

    Program shard({kBinaries + "/tests/testshard", "--clients", "1", "--keys", kKeys},
                  home.file("shard.txt"));
    std::string line;
    ASSERT_TRUE(shard.WaitFor(
        [&] {
            const std::string out = shard.Output();
            const std::size_t at = out.find("LoginServer=");
            // The file may be read while the line is half written; only a line with its newline is
            // taken.
            if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
            line = out.substr(at, out.find('\n', at) - at);
            return true;
        },
        kShardStart))
        << shard.Output();
    install.writeText("login.cfg", line + "\r\n");
    install.writeText("qz.cfg", "ClientFirstLaunch=no\r\nClientLogin=2\r\nLoginScrambleKeys=" +
                                    std::string(kKeys) + "\r\n");

    Program client({kBinaries + "/src/velmor", "--headless", "--auto-login=tester", "--install",
                    install.folder(), "--logdir", logs.path()},
                   home.file("client.txt"),
                   {"VELMOR_HEADLESS=1", "XDG_RUNTIME_DIR=" + home.path(), "XDG_CONFIG_HOME=" + home.path()});
    // Waits on the shard's output, so it also stops early if the shard ends.
    const bool reached = shard.WaitFor(
        [&] { return Holds(shard.Output(), "testshard: entered the world: Tester\n"); }, kReachWorld);
    const std::string log = ReadFile(logs.file("QZReport0.log"));
    ASSERT_TRUE(reached) << shard.Output() << "\n--- client:\n" << log << client.Output();
    EXPECT_TRUE(Holds(log, "AutoLogin: logging in as tester.")) << log;
    EXPECT_TRUE(Holds(log, "AutoLogin: playing the default character.")) << log;

    client.Signal(SIGTERM);
    ASSERT_TRUE(client.WaitFor([&] { return client.Exited(); }, kExit));
    // Code 0 means the client handled SIGTERM and left by itself; dying from the signal would give
    // 128 + 15 = 143.
    EXPECT_EQ(client.Code(), 0) << client.Output();
    // The shard served its one client and ends once the client has gone.
    ASSERT_TRUE(shard.WaitFor([&] { return shard.Exited(); }, kExit)) << shard.Output();
    EXPECT_EQ(shard.Code(), 0) << shard.Output();
}

}  // namespace

// The program as a process: its options, the start-up order in the log, the stop on SIGTERM
// through the exit list, and the single-instance refusals with their exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/NamedLock.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/harness/TempDir.h"

namespace {

// Runs the built client as a child process and judges it by its exit code and the text it leaves
// behind. Each test starts from a fresh sample install, sometimes alters one of its files, and
// calls Start, which forks, executes the client and polls until it ends. A test that expects the
// main loop names a log line, and Start sends SIGTERM once that line appears. The other runs must
// end without a signal from the parent, or Start kills them and records a failure.
const std::string kClient = std::string(VELMOR_BINARY_DIR) + "/src/velmor";

// A file that cannot be opened reads as an empty string, so Log may poll before the client has
// written anything.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ClientRun {
    // Stays -1 until the client has ended; real results are 0 or more, which is how Start
    // recognises a timeout.
    int exitCode = -1;
    std::string log;  // the report log, else what the client wrote to its output
};

class WinMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        datagen::WriteSampleInstall(install);
        // The client inherits this variable through fork and exec, so it sees the same runtime
        // folder as the test process.
        m_runtime.emplace("XDG_RUNTIME_DIR", locks.path());
    }

    // Starts the client; with `stopWhen`, sends SIGTERM once that text is in its log. With
    // `early`, a SIGTERM is already pending when the program starts.
    ClientRun Start(std::vector<std::string> args, std::optional<std::string> stopWhen = std::nullopt,
                    bool early = false) {
        const std::string output = logs.file("output.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            if (early) {
                // Blocked here and kept blocked across exec: the signal waits for the client.
                sigset_t term;
                sigemptyset(&term);
                sigaddset(&term, SIGTERM);
                sigprocmask(SIG_BLOCK, &term, nullptr);
                // Raised in the child because fork does not pass on pending signals, and after the
                // block because an unblocked SIGTERM would end the child before exec.
                raise(SIGTERM);
            }
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Both descriptors share one file offset, so normal and error output follow each other
            // instead of overwriting.
            dup2(fd, 1);
            dup2(fd, 2);
            setenv("VELMOR_HEADLESS", "1", 1);
            std::vector<char*> argv{const_cast<char*>(kClient.c_str())};
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(kClient.c_str(), argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream buffers
            // copied from the test process.
            _exit(127);
        }
        ClientRun run;
        bool stopped = false;
        for (int i = 0; i < 1000; ++i) {  // at most 10 s
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // A death by signal becomes 128 plus its number: an unhandled SIGTERM (15) gives
                // 143, so it cannot pass for a clean exit of 0.
                run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            // The whole log is read again on each turn and the text stays in it, so `stopped`
            // limits this to one signal.
            if (stopWhen && !stopped && Log(output).find(*stopWhen) != std::string::npos) {
                kill(pid, SIGTERM);
                stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The second waitpid reaps the killed child. ADD_FAILURE does not return, so the caller
        // still gets the log, with exitCode at -1.
        if (run.exitCode < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "the client did not end:\n" << Log(output);
        }
        run.log = Log(output);
        return run;
    }

    ClientRun StartInstalled(std::optional<std::string> stopWhen = std::nullopt) {
        return Start({"--headless", "--install", install.folder(), "--logdir", logs.path()}, stopWhen);
    }

    // Puts the report first and the output after it, so a search in order meets the report's lines
    // first.
    std::string Log(const std::string& output) const {
        const std::string report = ReadFile(logs.file("QZReport0.log"));
        return report.empty() ? ReadFile(output) : report + ReadFile(output);
    }

    datagen::TempInstall install{"winmain"};
    velmor::harness::TempDir locks, logs;

private:
    // Declared after `locks`, so it is destroyed before the folder it names.
    std::optional<velmor::harness::ScopedEnv> m_runtime;
};

// Each line's position in the log, in the order given; fails when one is missing or out of order.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "'" << line << "' missing or out of order in:\n" << log;
        // Continues behind the match, so a line listed twice must occur twice. In "a b a", the
        // list b, a matches at 2 and then 4.
        at = found + line.size();
    }
}

TEST_F(WinMainTest, HelpPrintsTheOptions) {
    const ClientRun run = Start({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--headless", "--install", "--cd", "--logdir", "--auto-login"})
        EXPECT_NE(run.log.find(option), std::string::npos) << option;
    EXPECT_EQ(Start({"--bogus"}).exitCode, 2);
}

TEST_F(WinMainTest, StartsInOrderRunsItsLoopAndStopsInReverseOnSigterm) {
    const ClientRun run = StartInstalled("WinMain: just before main program loop.");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // rfind with position 0 tests only the start of the text, so nothing may precede this line in
    // the report.
    EXPECT_EQ(ReadFile(logs.file("QZReport0.log")).rfind("QZReport::startup: begin.", 0), 0u);
    ExpectInOrder(
        run.log,
        {"QZReport::startup: begin.", "reached winmain!", "FileManager::startup",
         "HueManager::startup: begin.", "FontManager::startup: started.", "PacketManager::startup: begin.",
         "CWinApp::startup(): begin.", "CDHDCache::startup(): begin.", "CApp::startup: begin.",
         "MusicManager::CMusicManager(): begin.", "SoundManager::CSoundManager(): begin.",
         "MultiManager::startup: begin.", "CDHDCache::Init(): begin.", "CStreamBuf::CStreamBuf(): begin.",
         "WinMain: just before main program loop.", "SoundManager::shutdown: begin.",
         "MusicManager::shutdown: begin.", "CApp::shutdown: begin.", "FileManager::shutdown"});
}

TEST_F(WinMainTest, SigtermBeforeThePlatformStartsEndsThroughTheExitList) {
    // With no stop text the parent sends nothing; the pending signal alone must end the client.
    const ClientRun run =
        Start({"--headless", "--install", install.folder(), "--logdir", logs.path()}, std::nullopt, true);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("FileManager::shutdown"), std::string::npos) << run.log;
}

TEST_F(WinMainTest, SecondCopyIsRefusedAsTheRunningOneHoldsItsLocks) {
    struct Case {
        const char* lock;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {{"Velmor Online", 0, "Another copy of QZ is already running!"},
                          {"QzClientApp", 1, "Another instance of QZ is already running."},
                          {"QzPatchApp", 1, "An instance of QZ Patch is already running."}};
    for (const Case& c : cases) {
        // Kept in a variable so that the lock is held throughout the client's run.
        auto held = plat::NamedLock::tryAcquire(c.lock);
        ASSERT_TRUE(held);
        const ClientRun run = StartInstalled();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.lock;
        EXPECT_NE(run.log.find(c.text), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("WinMain: just before main program loop."), std::string::npos);
    }
}

TEST_F(WinMainTest, FirstLaunchPlaysTheIntroOnceAndSavesNo) {
    install.writeText("qz.cfg", "ClientFirstLaunch=yes\r\nClientLogin=5\r\n");
    const ClientRun first = StartInstalled("WinMain: just before main program loop.");
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_NE(first.log.find("PlayIntroMovie"), std::string::npos) << first.log;
    // Comparing the whole file shows that only the first value changed, with the other line and
    // the CRLF endings kept.
    EXPECT_EQ(ReadFile(install.path("qz.cfg")), "ClientFirstLaunch=no\r\nClientLogin=5\r\n");
}

TEST_F(WinMainTest, ShowIntroAnimPlaysTheIntroAtStartUp) {
    install.writeText("qz.cfg", "ShowIntroAnim=on\r\nClientLogin=5\r\n");
    const ClientRun run = StartInstalled("WinMain: just before main program loop.");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.log.find("PlayIntroMovie: playing"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("intro.wve"), std::string::npos) << run.log;
}

TEST_F(WinMainTest, MissingRemapFileEndsWithANonZeroCode) {
    install.removeFile("body.def");
    const ClientRun run = StartInstalled();
    // A hung client's -1 would pass here too, but Start has already recorded a failure for it.
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.log.find("body.def"), std::string::npos) << run.log;
}

}  // namespace

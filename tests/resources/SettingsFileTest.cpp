// Saves of settings files: a temporary file renamed over the old one, never a rewrite in
// place, whatever stands in the way and wherever the process is killed.
#include "shared/base/resources/SettingsFile.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "resources/LogCapture.h"
#include "support/harness/TempDir.h"

namespace {

namespace fs = std::filesystem;
using velmor::harness::TempDir;

std::string Read(const std::string& path) {
    return ReadSettingsFile(path).value_or("<missing>");
}

// Two versions of a file large enough that a kill lands inside a write.
std::string Version(char fill) {
    std::string text;
    for (int line = 0; line < 20000; ++line) text += std::string("Directive") + fill + "=" + fill + "\r\n";
    return text;
}

TEST(SettingsFile, SaveThatCannotGoThroughATemporaryFileLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string file = dir.write("qz.cfg", "Sound=on\r\n"), temporary = file + ".tmp";
    LogCapture log;
    struct Case {
        const char* what;
        void (*block)(const std::string& temporary);
        void (*unblock)(const std::string& temporary);
    };
    const Case cases[] = {
        {"a folder named like the temporary file",
         [](const std::string& t) { fs::create_directory(t); }, [](const std::string& t) { fs::remove(t); }},
        {"a folder holding something under the file's name",
         [](const std::string& t) {
             const std::string target = t.substr(0, t.size() - 4);
             fs::rename(target, target + ".keep");
             fs::create_directories(target + "/inside");
         },
         [](const std::string& t) {
             const std::string target = t.substr(0, t.size() - 4);
             fs::remove_all(target);
             fs::rename(target + ".keep", target);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.block(temporary);
        EXPECT_EQ(WriteSettingsFile(file, "Sound=off\r\n"), WriteOutcome::Failed);
        EXPECT_EQ(WriteSettingsFile(file, "Sound=off\r\n"), WriteOutcome::Failed);
        EXPECT_EQ(log.count("cannot save", LogCapture::Kind::Error), 1) << "one line until a save succeeds";
        c.unblock(temporary);
        EXPECT_EQ(Read(file), "Sound=on\r\n");
        EXPECT_EQ(WriteSettingsFile(file, "Sound=off\r\n"), WriteOutcome::Replaced);
        EXPECT_EQ(Read(file), "Sound=off\r\n");
        ASSERT_EQ(WriteSettingsFile(file, "Sound=on\r\n"), WriteOutcome::Replaced);
    }
}

TEST(SettingsFile, StaleTemporaryFileIsReplacedNotWrittenThrough) {
    TempDir dir;
    const std::string file = dir.write("qz.cfg", "Sound=on\r\n"), temporary = file + ".tmp";
    const std::string elsewhere = dir.write("elsewhere.txt", "untouched");
    // Left by a save that was killed: a link to another file must not be written through.
    fs::create_symlink(elsewhere, temporary);
    EXPECT_EQ(WriteSettingsFile(file, "Sound=off\r\n"), WriteOutcome::Replaced);
    EXPECT_EQ(Read(file), "Sound=off\r\n");
    EXPECT_EQ(Read(elsewhere), "untouched");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

TEST(SettingsFile, TemporaryFileThatTakesOnlyPartOfTheBytesIsDropped) {
    TempDir dir;
    const std::string file = dir.write("qz.cfg", "Sound=on\r\n");
    // A full disk: writes past the first bytes fail.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    const WriteOutcome outcome = WriteSettingsFile(file, Version('a'));
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &saved, nullptr);
    EXPECT_EQ(outcome, WriteOutcome::Failed);
    EXPECT_EQ(Read(file), "Sound=on\r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp")));
}

// A child saves the two versions in turn until it is killed at a random point; the file is
// then one version or the other, never empty or torn. First with the temporary file's name
// taken by a folder (every save fails), then with the way clear.
TEST(SettingsFile, KilledSavesLeaveTheOldOrTheNewFile) {
    TempDir dir;
    const std::string oldText = Version('a'), newText = Version('b');
    const std::string file = dir.write("qz.cfg", oldText), temporary = file + ".tmp";
    std::mt19937 random(20261226);
    for (const bool blocked : {true, false}) {
        SCOPED_TRACE(blocked ? "temporary file's name taken" : "way clear");
        if (blocked) fs::create_directory(temporary);
        for (int round = 0; round < 50; ++round) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int i = 0;; ++i) WriteSettingsFile(file, i % 2 ? oldText : newText);
            }
            usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            const std::string now = Read(file);
            ASSERT_TRUE(now == oldText || now == newText) << "round " << round << ": " << now.size() << " bytes";
            if (blocked) {
                ASSERT_EQ(now, oldText);
            }
        }
        if (blocked) fs::remove(temporary);
    }
}

}  // namespace

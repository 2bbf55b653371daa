// Named locks: one holder at a time, files kept inside the runtime folder.
#include "platform/NamedLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/harness/TempDir.h"

using velmor::harness::ScopedEnv;
using velmor::harness::TempDir;

namespace {
// Points the runtime folder at a fresh temporary one, so these locks do not meet those of a
// running program. `runtime` must be declared first because `env` takes its path.
class NamedLockTest : public ::testing::Test {
protected:
    TempDir runtime;
    ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path()};
};
}  // namespace

TEST_F(NamedLockTest, SecondHolderFailsUntilTheFirstReleases) {
    EXPECT_EQ(plat::runtimeDir(), runtime.path() + "/velmor/");
    EXPECT_FALSE(plat::NamedLock::isHeld("QzClientApp"));
    // Starts as true so that the check below proves the call cleared it.
    bool failed = true;
    auto first = plat::NamedLock::tryAcquire("QzClientApp", &failed);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(first->held());
    EXPECT_TRUE(plat::NamedLock::isHeld("QzClientApp"));

    auto second = plat::NamedLock::tryAcquire("QzClientApp", &failed);
    EXPECT_FALSE(second.has_value());
    EXPECT_FALSE(failed);  // held elsewhere is not a failure
    // Another name is another lock. This one is a temporary and is released again within the
    // statement.
    EXPECT_TRUE(plat::NamedLock::tryAcquire("QzPatchApp").has_value());

    // The lock passes to `moved` without being let go in between; the old object no longer holds
    // it.
    plat::NamedLock moved = std::move(*first);
    EXPECT_FALSE(first->held());
    EXPECT_TRUE(plat::NamedLock::isHeld("QzClientApp"));
    moved.release();
    // A second release does nothing.
    moved.release();
    EXPECT_FALSE(plat::NamedLock::isHeld("QzClientApp"));
    EXPECT_TRUE(plat::NamedLock::tryAcquire("QzClientApp").has_value());
}

TEST_F(NamedLockTest, RuntimeFolderIsPrivate) {
    ASSERT_TRUE(plat::NamedLock::tryAcquire("x").has_value());
    struct stat info;
    ASSERT_EQ(::stat(plat::runtimeDir().c_str(), &info), 0);
    // Owner only: read, write and search for the user, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(NamedLockTest, NamesCannotLeaveTheRuntimeFolder) {
    const char* names[] = {"../escape", "/etc/x", "a/../../b", "..", "", "bad\nname"};
    for (const char* name : names) {
        // An odd name is turned into a usable file name, not refused, and that includes the empty
        // one. Each lock is released at the end of its turn.
        auto lock = plat::NamedLock::tryAcquire(name);
        EXPECT_TRUE(lock.has_value()) << name;
    }
    // Everything made is one plain file directly inside the folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime.path())) {
        // The walk goes into subfolders, so a name that had created a folder of its own would show
        // up here.
        if (entry.is_directory()) {
            EXPECT_EQ(entry.path().string(), runtime.path() + "/velmor");
        } else {
            EXPECT_EQ(entry.path().parent_path().string(), runtime.path() + "/velmor");
            EXPECT_NE(entry.path().filename().string()[0], '.');
        }
    }
    EXPECT_FALSE(std::filesystem::exists(runtime.path() + "/escape.lock"));
}

TEST(NamedLock, FallsBackToTmpAndRefusesAForeignFolder) {
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(plat::runtimeDir(), "/tmp/velmor-" + std::to_string(::getuid()) + "/");
    // A relative XDG_RUNTIME_DIR is ignored too.
    ScopedEnv relative("XDG_RUNTIME_DIR", "relative/dir");
    EXPECT_EQ(plat::runtimeDir(), "/tmp/velmor-" + std::to_string(::getuid()) + "/");

    TempDir runtime;
    ScopedEnv open("XDG_RUNTIME_DIR", runtime.path());
    // Made in advance with open permissions. The chmod is separate because the umask would
    // otherwise take bits away from the new folder.
    std::filesystem::create_directory(runtime.path() + "/velmor");
    ::chmod((runtime.path() + "/velmor").c_str(), 0777);  // readable by others: not trusted
    bool failed = false;
    EXPECT_FALSE(plat::NamedLock::tryAcquire("x", &failed).has_value());
    // With `failed` set, the caller can tell a folder that cannot be used from a lock that someone
    // else holds.
    EXPECT_TRUE(failed);
}

TEST_F(NamedLockTest, AnotherProcessSeesTheLockHeld) {
    // The child reports by its exit code: 0 when it could not take the lock and saw it held.
    auto childTries = [] {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The temporary lock is gone by the end of this statement, so only the answer is kept.
            // The child then leaves through _exit, which skips the exit handlers and buffers it
            // copied from the test process.
            bool free = plat::NamedLock::tryAcquire("QzClientApp").has_value();
            ::_exit(free ? 1 : (plat::NamedLock::isHeld("QzClientApp") ? 0 : 2));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that was ended by a signal gives -1, which matches neither expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto lock = plat::NamedLock::tryAcquire("QzClientApp");
    ASSERT_TRUE(lock.has_value());
    EXPECT_EQ(childTries(), 0);
    lock->release();
    // Code 1 means the child could take the lock once the parent had let go.
    EXPECT_EQ(childTries(), 1);
}

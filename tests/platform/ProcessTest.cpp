// Browser addresses (checked and recorded headless), spawned programs, the periodic timer.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Platform.h"
#include "platform/Timer.h"
#include "support/harness/TempDir.h"

using velmor::harness::TempDir;

TEST(Process, OpenUrlTakesOnlyWebAddresses) {
    // Headless mode makes openUrl record the address, so no browser starts during the test.
    ASSERT_TRUE(plat::startup(true, nullptr));
    plat::clearRecordedUrls();
    struct Case {
        const char* url;
        const char* recorded;  // null: refused
    };
    // The scheme matches in any letter case and is kept as written. A space, quotes and non-ASCII
    // bytes are percent-encoded byte by byte, so the two bytes C3 A9 become %C3%A9. Control
    // characters such as newline and tab refuse the whole address, as do other schemes and a
    // missing host.
    const Case cases[] = {
        {"http://example.com/", "http://example.com/"},
        {"HTTPS://example.com/a?b=c#d", "HTTPS://example.com/a?b=c#d"},
        {"http://example.com/a b\"c'", "http://example.com/a%20b%22c%27"},
        {"http://example.com/\xC3\xA9", "http://example.com/%C3%A9"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"--help", nullptr},
        {"http://", nullptr},
        {"http:///path", nullptr},
        {"http://example.com/\nsecond", nullptr},
        {"http://example.com/\t", nullptr},
        {"", nullptr},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(plat::openUrl(c.url), c.recorded != nullptr) << c.url;
        if (c.recorded) expected.push_back(c.recorded);
    }
    // Comparing the whole list also proves that refused addresses left no record and that accepted
    // ones kept their order.
    EXPECT_EQ(plat::recordedUrls(), expected);
    plat::clearRecordedUrls();
    EXPECT_TRUE(plat::recordedUrls().empty());
}

TEST(Process, SpawnPassesEachArgumentAsItIs) {
    TempDir dir;
    // A shell would split this at the spaces and run the part after ';'.
    const std::string name = dir.file("a b'c\"; touch injected");
    auto pid = plat::spawn("touch", {name});
    ASSERT_TRUE(pid.has_value());
    // The child runs on its own, so its end is polled for at most 500 waits of 10 ms, about five
    // seconds.
    for (int i = 0; i < 500 && plat::isRunning(*pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(plat::isRunning(*pid));
    EXPECT_TRUE(std::filesystem::exists(name));
    // A stray file could land in the working directory or beside the intended one, so both places
    // are checked.
    EXPECT_FALSE(std::filesystem::exists("injected"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("injected")));
}

TEST(Process, SpawnedProcessRunsUntilTerminated) {
    // A program that cannot be started gives an empty result, not the id of a child that dies at
    // once.
    EXPECT_FALSE(plat::spawn("/no/such/program", {}).has_value());
    EXPECT_FALSE(plat::spawn("", {}).has_value());
    EXPECT_FALSE(plat::isRunning(1));  // not ours: never touched
    plat::terminate(1);

    // Thirty seconds is well beyond the ten-second limit below, so the program ending by itself
    // cannot pass for termination.
    auto pid = plat::spawn("/bin/sleep", {"30"});
    ASSERT_TRUE(pid.has_value());
    EXPECT_TRUE(plat::isRunning(*pid));
    auto start = std::chrono::steady_clock::now();
    plat::terminate(*pid);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // There is no polling here: the process must already count as ended when terminate returns.
    // Terminating it once more must be harmless.
    EXPECT_FALSE(plat::isRunning(*pid));
    plat::terminate(*pid);
}

TEST(PeriodicTimer, TicksUntilStopped) {
    plat::PeriodicTimer timer;
    // The counter is atomic because the callback runs on the timer's thread while the test reads
    // it. It is destroyed before the timer, so the timer has to be stopped before the scope ends.
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.start(5, [&] { ++ticks; }));
    EXPECT_TRUE(timer.running());
    EXPECT_FALSE(timer.start(5, [] {}));  // one thread at a time
    for (int i = 0; i < 500 && ticks < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(ticks.load(), 3);
    timer.stop();
    EXPECT_FALSE(timer.running());
    const int stopped = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.load(), stopped);  // nothing runs after stop returns
    timer.stop();

    // The same timer can be started again after a stop. The unchanged count at the end shows that
    // neither starting nor stopping fires a tick by itself.
    ASSERT_TRUE(timer.start(1000000, [&] { ++ticks; }));  // a long period still stops at once
    auto start = std::chrono::steady_clock::now();
    timer.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ticks.load(), stopped);
}

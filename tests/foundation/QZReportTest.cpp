// Tests of the logging facility: log numbering between copies, the first line, levels and
// boxes, the errata file, reports from several threads, and the fatal exit.
#include "shared/base/foundation/QZReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "QZReportFixture.h"
#include "platform/NamedLock.h"
#include "shared/base/foundation/ExitList.h"

using QZReportTest = QZReportFixture;

TEST_F(QZReportTest, FirstReportStartsTheFacilityAndLogsItsBeginLineFirst) {
    QZReport::error("disk %d\n", 3);

    // The fixture gives each test its own lock folder, so number 0 is free here.
    EXPECT_EQ(QZReport::getInstanceCount(), 0);
    const auto log = readLog("QZReport0.log");
    ASSERT_FALSE(log.empty());
    // The begin line heads the file although the report came first, because the error call has to
    // start the facility before it can write its own text.
    EXPECT_EQ(log.front(), "QZReport::startup: begin.");
    EXPECT_EQ(log.back(), "QZReport::error: disk 3");
    const int hadToStart = find("QZReport::outputText: had to call 'start'");
    const int report = find("QZReport::error: disk 3");
    ASSERT_GE(hadToStart, 0);
    EXPECT_GT(report, hadToStart);
    // The recorded order is the started line, the note that start had to be called, and then the
    // report that caused both.
    EXPECT_GT(hadToStart, find("QZReport: started."));
    EXPECT_EQ(lines()[report].level, QZReport::LevelError);  // the report keeps its own level
}

// A copy started while another runs must not empty that copy's log: the number comes from
// the first free lock, and only then is a file opened.
TEST_F(QZReportTest, CopyStartedWhileOthersRunTakesTheNextFreeNumber) {
    std::ofstream(logFile("QZReport0.log")) << "first copy\r\n";
    std::ofstream(logFile("QZReport1.log")) << "second copy\r\n";
    // The lock for number 0 has the bare name, and the one for number 1 adds the digit. Holding
    // both stands in for two running copies, so start must pass over them and take 2.
    auto first = plat::NamedLock::tryAcquire("QZReport::startup");
    auto second = plat::NamedLock::tryAcquire("QZReport::startup1");
    ASSERT_TRUE(first && second);

    QZReport::start();
    EXPECT_EQ(QZReport::getInstanceCount(), 2);
    // Opening a log for writing would have replaced these contents, so the unchanged lines show
    // that the taken numbers were never opened.
    EXPECT_EQ(readLog("QZReport0.log"), std::vector<std::string>{"first copy"});
    EXPECT_EQ(readLog("QZReport1.log"), std::vector<std::string>{"second copy"});
    EXPECT_EQ(readLog("QZReport2.log").front(), "QZReport::startup: begin.");

    // Once the first copy has gone, a new copy takes its number again.
    QZReport::reset();
    // Only the first lock is released. The second is still held, so the facility can get 0 again
    // only by searching from the beginning and not by counting on from its last number.
    first.reset();
    QZReport::start();
    EXPECT_EQ(QZReport::getInstanceCount(), 0);
}

// The parent keeps its log number while the child runs, so the child must take the next one. The
// child returns its number as its exit code, which makes the expected code 1 the check of the
// number itself.
TEST_F(QZReportTest, SecondProcessGetsNumberOne) {
    QZReport::start();
    QZReport::message("parent\n");
    // The child forgets the facility it inherited, as a fresh program would start.
    EXPECT_EXIT(
        {
            QZReport::reset();
            QZReport::message("child\n");
            std::_Exit(QZReport::getInstanceCount());
        },
        ::testing::ExitedWithCode(1), "");
    // Each process finds its own message at the end of its own log, so the child wrote nothing to
    // the parent's file.
    EXPECT_EQ(readLog("QZReport0.log").back(), "QZReport::message: parent");
    EXPECT_EQ(readLog("QZReport1.log").back(), "QZReport::message: child");
}

TEST_F(QZReportTest, OnlyFatalLevelsShowABox) {
    QZReport::start();
    struct Case {
        void (*report)(const char*, ...);
        std::uint8_t level;
        const char* prefix;
    } cases[] = {
        {QZReport::error, 0x1f, "QZReport::error: "},
        {QZReport::warning, 0x15, "QZReport::warning: "},
        {QZReport::message, 0x15, "QZReport::message: "},
        {QZReport::print, 0x15, ""},
    };
    // The levels differ, 0x1f for errors and 0x15 for the other three, yet none of the four may
    // open a box. That is checked once after the loop.
    for (const auto& c : cases) {
        c.report("%s\n", "text");
        const auto last = lines().back();
        EXPECT_EQ(last.level, c.level) << c.prefix;
        EXPECT_EQ(last.prefix, c.prefix);
        EXPECT_EQ(last.text, "text\n");
    }
    EXPECT_TRUE(plat::recordedBoxes().empty());

    const auto before = lines().size();
    va_list none{};
    // The argument list was never started with va_start, so a null format has to end the call
    // before the arguments are read. No line may be recorded.
    QZReport::outputText(nullptr, nullptr, none);
    EXPECT_EQ(lines().size(), before);

    const std::string longText(3000, 'x');
    QZReport::print("%s", longText.c_str());
    // The 3000 characters are cut to one less than the buffer size, which leaves room for the
    // terminating null.
    EXPECT_EQ(lines().back().text, longText.substr(0, QZReport::kReportBufferSize - 1));
}

TEST_F(QZReportTest, StartTwiceOnlyWarns) {
    QZReport::start();
    QZReport::start();
    EXPECT_GE(find("QZReport::warning: QZReport::start: already started!"), 0);
    QZReport::stop();
    QZReport::stop();
    EXPECT_GE(find("QZReport::warning: QZReport::stop: already stopped!"), 0);
}

TEST_F(QZReportTest, ReportsAfterStopGoToTheErrataFileOnce) {
    QZReport::start();
    QZReport::stop();
    EXPECT_GE(find("QZReport: stopping..."), 0);
    // This copy of the log is taken after stop and compared again below, so a late report that
    // still reached the closed log would show up.
    const auto closed = readLog("QZReport0.log");

    QZReport::warning("late %d\n", 1);
    // The second late report must go to the errata file that the first one opened. Opening it
    // again would log a second creation line and make the count below 2.
    QZReport::warning("late %d\n", 2);
    EXPECT_EQ(readLog("QZReport0.log"), closed);
    const auto errata = readLog("QZErrata0.log");
    ASSERT_FALSE(errata.empty());
    EXPECT_EQ(errata.back(), "QZReport::warning: late 2");
    int created = 0;
    // The comparison yields 0 or 1, so the sum is the number of lines that announce the errata
    // file.
    for (const auto& line : lines())
        created += line.text.find("QZErrata0.log' for writing") != std::string::npos;
    EXPECT_EQ(created, 1);
    EXPECT_GE(find("already started & stopped! look in file '"), 0);
}

TEST_F(QZReportTest, LinesFromSeveralThreadsNeverInterleave) {
    QZReport::start();
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The thread and line numbers make each of the 4 * 250 = 1000 messages unique, so the
            // set built below can tell when one is lost.
            for (int i = 0; i < kLines; ++i) QZReport::message("thread %d line %d of a longer text\n", t, i);
        });
    // The threads must have finished before the log is read, or the count could miss lines not yet
    // written.
    for (auto& thread : threads) thread.join();

    std::set<std::string> seen;
    for (const auto& line : readLog("QZReport0.log"))
        if (line.find("thread") != std::string::npos) {
            // A line broken into by another thread would lose its proper beginning or its proper
            // end, so both are checked.
            EXPECT_EQ(line.rfind("QZReport::message: thread ", 0), 0u) << line;
            EXPECT_TRUE(line.ends_with(" of a longer text")) << line;
            seen.insert(line);
        }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST_F(QZReportTest, UnusableLockFolderShowsTheBoxAndStartsAnyway) {
    // The parent folder of this path does not exist, so no lock can be made there. This value
    // replaces the one the fixture set, and the facility must fall back to number 0 and still
    // write its log.
    velmor::harness::ScopedEnv unusable("XDG_RUNTIME_DIR", m_logs.file("missing/deeper"));
    QZReport::start();
    const auto boxes = plat::recordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot CreateMutex.");
    EXPECT_EQ(boxes[0].caption, "QZReport::startup:");
    EXPECT_EQ(QZReport::getInstanceCount(), 0);
    EXPECT_EQ(readLog("QZReport0.log").front(), "QZReport::startup: begin.");
}

// A fatal report is a failure: the parent must see a non-zero exit code, after the box and
// the exit list's shut-down functions.
TEST_F(QZReportTest, FatalShowsItsBoxRunsTheExitListAndExitsNonZero) {
    // The pattern fixes the order: the report, then the box, then the exit list. The function is
    // registered inside the child, so the parent's exit list stays as it was, and it writes to
    // stderr because that is the stream the pattern is matched against.
    EXPECT_EXIT(
        {
            ExitList::Register("test", [] { std::fputs("exit list ran\n", stderr); });
            QZReport::fatal("cannot go on: %d\n", 7);
        },
        ::testing::ExitedWithCode(1), "QZReport::fatal: cannot go on: 7.*message box.*exit list ran");
}

// When now is below then, the result is one less than the plain 32-bit difference. For 5 and 10
// the plain difference is 4294967291 and the result 4294967290; for 0 and 0xFFFFFFFF it is 0, not
// 1. Without a wrap the difference is exact.
TEST(TickDifference, CountsAcrossTheWrapOneLess) {
    struct Case {
        std::uint32_t now, then, difference;
    } cases[] = {
        {10, 5, 5}, {5, 10, 4294967290u}, {7, 7, 0}, {0, 0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickDifference(c.now, c.then), c.difference) << c.now << " " << c.then;
}

TEST(DebugTrace, WritesFileLineAndTextCutTo255) {
    ::testing::internal::CaptureStderr();
    DebugTrace("sock.cpp", 42, "connected");
    DebugTrace("f", 1, std::string(400, 'y').c_str());
    const std::string out = ::testing::internal::GetCapturedStderr();
    // The prefix "f(1): " takes 6 of the 255 characters, which leaves 249 of the 400 letters. The
    // cut also drops the closing line feed, so only the first trace ends with one.
    EXPECT_EQ(out, "sock.cpp(42): connected\n" + ("f(1): " + std::string(400, 'y')).substr(0, 255));
}

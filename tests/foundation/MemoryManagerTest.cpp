// Tests of MemoryManager: its start and stop lines, GetMem and FreeMem, and the pointer check.
#include "shared/base/foundation/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "QZReportFixture.h"

using MemoryManagerTest = QZReportFixture;

// The second start logs only its opening line and the second shutdown only its stopping line. The
// started, report and stopped lines therefore appear once each, which shows that the repeated
// calls do no further work.
TEST_F(MemoryManagerTest, StartAndShutdownReportTheirSteps) {
    MemoryManager::start();
    MemoryManager::start();
    EXPECT_TRUE(MemoryManager::started());
    MemoryManager::shutdown();
    MemoryManager::shutdown();
    EXPECT_FALSE(MemoryManager::started());
    std::vector<std::string> texts;
    // Searching backwards from position 0 can match only at the very start of a text, so this is a
    // prefix test. It drops the logging facility's own lines, and the pattern with a leading space
    // keeps the indented report line.
    for (const auto& line : lines())
        if (line.text.rfind("MemoryManager", 0) == 0 || line.text.rfind(" MemoryManager", 0) == 0)
            texts.push_back(line.text);
    const std::vector<std::string> expected = {
        "MemoryManager::start\n",
        "MemoryManager::started\n",
        "MemoryManager::start\n",
        "MemoryManager::shutdown: stopping...\n",
        "MemoryManager::report:\n",
        " MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n",
        "MemoryManager::stopped.\n",
        "MemoryManager::shutdown: stopping...\n",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(MemoryManagerTest, GetMemGivesUsableBlocksAndReportsEmptyRequests) {
    void* block = MemoryManager::GetMem(64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64);
    MemoryManager::FreeMem(block);
    // find returns -1 when no recorded report matches, so an ordinary request must log nothing
    // that mentions GetMem.
    EXPECT_LT(find("GetMem"), 0);

    // A request for zero bytes is reported as an error but the call still returns. Its result, the
    // null pointer and the freed marker must all pass through FreeMem without ending the test.
    void* empty = MemoryManager::GetMem(0);
    EXPECT_GE(find("QZReport::error: MemoryManager::GetMem: size <= 0"), 0);
    MemoryManager::FreeMem(empty);
    MemoryManager::FreeMem(nullptr);
    MemoryManager::FreeMem(reinterpret_cast<void*>(MemoryManager::kFreedPointer));
}

// The macro runs the call in a child process, so the fatal exit does not end the test program.
// Unlike a request for 0, a request for -1 logs the size error and then also finds no block, which
// is fatal.
TEST_F(MemoryManagerTest, ImpossibleRequestIsFatal) {
    EXPECT_EXIT(MemoryManager::GetMem(-1), ::testing::ExitedWithCode(1),
                "GetMem: size <= 0.*QZReport::fatal: MemoryManager::GetMem: m == 0");
}

TEST_F(MemoryManagerTest, ValidateRawPointerChecksInOrder) {
    QZReport::start();  // so that each check adds only its own line
    int object = 0;
    const void* freed = reinterpret_cast<const void*>(MemoryManager::kFreedPointer);
    // The two bad pointers come with the accepted code 0xFEEDBEEF and the bad code comes with a
    // live object, so each failing row breaks a single condition.
    struct Case {
        const void* pointer;
        std::uint32_t code;
        bool valid;
        const char* warning;
    } cases[] = {
        {&object, 0xFEEDBEEF, true, nullptr},
        {nullptr, 0xFEEDBEEF, false, "p == 0, from file 'gump.cpp', line '12'"},
        {freed, 0xFEEDBEEF, false, "p == 0xdddddddd, from file 'gump.cpp', line '12'"},
        {&object, 0xFEEEFEEE, false,
         "validation_code != MemoryManager::VALID_OBJECT_BIT_PATTERN, from file 'gump.cpp', line '12'"},
    };
    for (const auto& c : cases) {
        // Counting before and after the call shows that a valid pointer logs nothing and a bad one
        // exactly one line.
        const auto before = lines().size();
        EXPECT_EQ(MemoryManager::validateRawPointer(c.pointer, c.code, "gump.cpp", 12), c.valid);
        const auto after = lines();
        if (c.warning == nullptr) {
            EXPECT_EQ(after.size(), before);
        } else {
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back().prefix, "QZReport::warning: ");
            EXPECT_EQ(after.back().text,
                      std::string("MemoryManager::validateRawPointer: ") + c.warning + "\n");
        }
    }
}

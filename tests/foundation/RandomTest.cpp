// The shared pseudo-random generator and the cursor timer's exclusion flag.
#include "shared/base/foundation/Random.h"

#include <gtest/gtest.h>

#include <thread>

#include "shared/base/foundation/CursorTimerLock.h"

namespace {

TEST(Random, RandomIntIsTheSharedLinearCongruentialGenerator) {
    SeedRandom(1);
    // state = 1 * 214013 + 2531011 = 2745024; (2745024 >> 16) & 0x7FFF = 41.
    EXPECT_EQ(RandomInt(1000), 41);
    SeedRandom(1);
    EXPECT_EQ(RandomInt(7), 41 % 7);
    EXPECT_EQ(RandomInt(0), 0);
    // Each thread has its own state: a fresh thread starts from seed 1 whatever this one did.
    int other = -1;
    std::thread([&] { other = RandomInt(1000); }).join();
    EXPECT_EQ(other, 41);
}

TEST(CursorTimerLock, HeldUntilReleased) {
    EXPECT_FALSE(IsCursorTimerLocked());
    LockCursorTimer();
    EXPECT_TRUE(IsCursorTimerLocked());
    UnlockCursorTimer();
    EXPECT_FALSE(IsCursorTimerLocked());
}

}  // namespace

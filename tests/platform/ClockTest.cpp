// The tick clock: real and monotonic, or a manual one that tests move.
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(Clock, RealTickMovesForward) {
    plat::installClock(nullptr);
    EXPECT_FALSE(plat::clockInstalled());
    const std::uint32_t before = plat::tickMs();
    plat::sleepMs(20);
    const std::uint32_t after = plat::tickMs();
    EXPECT_GE(after - before, 15u);
    EXPECT_LT(after - before, 5000u);
}

TEST(Clock, ManualClockOnlyMovesWhenTold) {
    plat::ManualClock clock(1000);
    plat::installClock(&clock);
    EXPECT_TRUE(plat::clockInstalled());
    EXPECT_EQ(plat::tickMs(), 1000u);
    auto start = std::chrono::steady_clock::now();
    plat::sleepMs(60000);  // moves the clock, not the thread
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(plat::tickMs(), 61000u);
    EXPECT_EQ(plat::wallSeconds(), 61);
    // The tick wraps at 2^32 as the original counter did; differences stay right across it.
    clock.set(0xFFFFFFF0ull);
    const std::uint32_t before = plat::tickMs();
    clock.advance(0x20);
    EXPECT_EQ(plat::tickMs(), 0x10u);
    EXPECT_EQ(plat::tickMs() - before, 0x20u);
    plat::installClock(nullptr);
    EXPECT_FALSE(plat::clockInstalled());
}

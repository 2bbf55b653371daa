// Minimise and restore: the grid of places, taking and freeing them, and the kept places.
#include "GumpFixture.h"

class MinimizeTest : public GumpFixture {};

TEST_F(MinimizeTest, TheGridFollowsTheWindowSize) {
    // Places are 96 apart across and 64 down, starting at 16, 16. For 640 by 480 the last is 16 +
    // 5 * 96 = 496 and 16 + 5 * 64 = 336; for 800 by 600 it is 16 + 6 * 96 = 592 and 16 + 7 * 64 =
    // 464.
    struct Case {
        std::int32_t width, height, columns, rows, lastX, lastY;
    } cases[] = {{640, 480, 6, 6, 496, 336}, {800, 600, 7, 8, 592, 464}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Each case ends with every place taken, so the grid is emptied before the next one.
        ClearMinimizedSlots();
        CGumpManager::CreateDrawDC(c.width, c.height);
        std::vector<std::pair<std::int32_t, std::int32_t>> taken;
        for (;;) {
            // Finding a place also takes it, so the loop moves through the grid. The -1 has to be
            // set afresh each time, as it is the sign that nothing was found.
            std::int32_t x = -1, y = -1;
            FindFreeMinimizedSlot(x, y);
            if (x == -1) break;  // every place taken: the outputs stay
            taken.push_back({x, y});
        }
        ASSERT_EQ(taken.size(), static_cast<std::size_t>(c.columns * c.rows));
        EXPECT_EQ(taken.front(), (std::pair<std::int32_t, std::int32_t>{16, 16}));
        EXPECT_EQ(taken[1], (std::pair<std::int32_t, std::int32_t>{16, 80}));  // down the first column
        EXPECT_EQ(taken.back(), (std::pair<std::int32_t, std::int32_t>{c.lastX, c.lastY}));
    }
}

TEST_F(MinimizeTest, ThreeWindowsGoDownTheFirstColumn) {
    TestWindow* a = Window(300, 300, 100, 100, 0x0111);
    TestWindow* b = Window(310, 300, 100, 100, 0x0111);
    TestWindow* c = Window(320, 300, 100, 100, 0x0111);
    for (TestWindow* w : {a, b, c}) w->Minimize();
    EXPECT_EQ(std::make_pair(a->m_x, a->m_y), std::make_pair(16, 16));
    EXPECT_EQ(std::make_pair(b->m_x, b->m_y), std::make_pair(16, 80));
    EXPECT_EQ(std::make_pair(c->m_x, c->m_y), std::make_pair(16, 144));
    EXPECT_EQ(a->m_minimized, 1);
    a->Restore();
    EXPECT_EQ(std::make_pair(a->m_x, a->m_y), std::make_pair(300, 300));
    EXPECT_EQ(a->m_minimized, 0);
    EXPECT_EQ(std::make_pair(a->m_gridX, a->m_gridY), std::make_pair(16, 16));  // kept in its fields
    // Restoring a frees its place, which leaves those of b and c.
    EXPECT_EQ(TakenMinimizedSlots().size(), 2u);
    // Another window may take the freed place, and both then minimise there.
    TestWindow* d = Window(330, 300, 100, 100, 0x0111);
    d->Minimize();
    EXPECT_EQ(std::make_pair(d->m_x, d->m_y), std::make_pair(16, 16));
    // A window with a kept place goes straight back to it without looking for a free one or taking
    // it again, so the count stays at three.
    a->Minimize();
    EXPECT_EQ(std::make_pair(a->m_x, a->m_y), std::make_pair(16, 16));
    // a no longer holds the place: its end leaves d's place taken.
    DeleteGump(a);
    EXPECT_EQ(TakenMinimizedSlots().size(), 3u);
    DeleteGump(d);
    EXPECT_EQ(TakenMinimizedSlots().size(), 2u);
}

TEST_F(MinimizeTest, AWindowMovedWhileMinimisedGoesBackThere) {
    TestWindow* w = Window(300, 200, 100, 100, 0x0111);
    w->Minimize();
    // The move is relative: from 16, 16 it leads to 56, 46, which becomes the window's minimised
    // place. Its normal place of 300, 200 isn't affected.
    w->Move(40, 30, true);
    w->Restore();
    EXPECT_EQ(std::make_pair(w->m_x, w->m_y), std::make_pair(300, 200));
    w->Minimize();
    EXPECT_EQ(std::make_pair(w->m_x, w->m_y), std::make_pair(56, 46));
    EXPECT_EQ(TakenMinimizedSlots().size(), 0u);  // no new place is taken
}

TEST_F(MinimizeTest, WithoutArrangingAWindowMinimisesWhereItWasMade) {
    Config().autoArrangeMinimized = false;
    TestWindow* w = Window(250, 120, 100, 100, 0x0111);
    // This move shows that the minimised place comes from where the window was created, not from
    // where it stands now.
    w->Move(100, 100, false);
    w->Minimize();
    EXPECT_EQ(std::make_pair(w->m_x, w->m_y), std::make_pair(250, 120));
    EXPECT_TRUE(TakenMinimizedSlots().empty());
}

TEST_F(MinimizeTest, WhenTheGridIsFullAWindowStaysAtItsMinimisedPlace) {
    // 36 calls fill the 6 by 6 grid of a 640 by 480 window, so the test relies on the fixture's
    // grid being no larger.
    for (int i = 0; i < 36; ++i) {
        std::int32_t x = 0, y = 0;
        FindFreeMinimizedSlot(x, y);
    }
    TestWindow* w = Window(250, 120, 100, 100, 0x0111);
    w->Minimize();
    EXPECT_EQ(std::make_pair(w->m_x, w->m_y), std::make_pair(250, 120));
    // The grid fields stay at 0, 0 when no place could be taken.
    EXPECT_EQ(std::make_pair(w->m_gridX, w->m_gridY), std::make_pair(0, 0));
}

// Body kinds and sets, and animated art: rows read from "animdata.mul", clamped frame counts,
// and objects of one graphic stepping together.
#include "ObjectFixture.h"

namespace {

// Checks the table that sorts bodies into kinds and sets, then animated art from the file to the
// objects. ReadAnimData turns the file into one row per graphic, and animCrap::Update steps the
// rows and writes the current frame's offset into m_increment of the objects. Because the row
// belongs to the graphic, objects that share one show the same frame. A test that changes the file
// must reopen the files and call animCrap::startup before the new rows count.
TEST(BodyTable, KindsAndPeopleLikeBodies) {
    BuildBodyTypeTable();
    struct Case {
        std::int32_t body, kind;
        bool peopleLike;
    };
    // Kind and people-like are separate answers: 8 is kind 0 and people-like, 402 and 404 are both
    // kind 4 but only 404 is. Bodies outside the table, such as -1 and 2000, get kind 4.
    for (const Case c :
         {Case{1, 0, false}, Case{574, 0, true}, Case{144, 1, false}, Case{5, 2, false}, Case{292, 2, false},
          Case{400, 3, true}, Case{994, 3, true}, Case{402, 4, false}, Case{404, 4, true},
          Case{1973, 4, true}, Case{1972, 4, false}, Case{8, 0, true}, Case{1999, 4, false},
          Case{2000, 4, false}, Case{65535, 4, false}, Case{-1, 4, false}}) {
        EXPECT_EQ(GetBodyKind(c.body), c.kind) << c.body;
        EXPECT_EQ(IsPeopleLikeBody(c.body), c.peopleLike) << c.body;
    }
    EXPECT_EQ(GetBodyTableEntry(402), -1);
    EXPECT_TRUE(IsBodyInSetA(134));
    EXPECT_FALSE(IsBodyInSetA(135));
    EXPECT_TRUE(IsBodyInSetB(215));
    EXPECT_TRUE(IsBodyInSetC(130));
    EXPECT_TRUE(IsBodyInSetD(164));
    EXPECT_TRUE(IsBodyInSetE(106));
    EXPECT_TRUE(IsBodyInSetF(69));
    EXPECT_TRUE(IsBodyInSetG(129));
    EXPECT_FALSE(IsBodyInSetG(2000));
    EXPECT_TRUE(IsBody5(5));
    EXPECT_TRUE(IsBody574(574));
    ClearBodyTypeTable();
    // With the table cleared, body 1 falls from kind 0 to 4, the answer for a body without an
    // entry.
    EXPECT_EQ(GetBodyKind(1), 4);
    EXPECT_FALSE(IsPeopleLikeBody(400));
}

TEST(AnimDataReader, ClampsFrameCountsAndCurrentFrames) {
    // After the offsets come current frame, frame count, interval and start delay.
    auto file = datagen::BuildAnimData({{10, {1, 2, 3}, 2, 3, 5, 1},
                                        {11, {}, 100, 200, 1, 0},
                                        {12, {}, 7, 0, 1, 0},
                                        {0x3FFF, {9}, 0, 1, 2, 0}});
    ASSERT_EQ(file.size(), datagen::kAnimDataSize);
    std::vector<AnimDataRow> rows(kAnimDataRows);
    EXPECT_EQ(ReadAnimData(file, rows), kAnimDataRows);
    EXPECT_EQ(rows[10].frameCount, 3);
    EXPECT_EQ(rows[10].currentFrame, 2);
    EXPECT_EQ(rows[10].interval, 5);
    EXPECT_EQ(rows[10].startDelay, 1);
    EXPECT_EQ(rows[10].offsets[1], 2);
    EXPECT_EQ(rows[11].frameCount, 64);
    // A current frame outside the count goes back to 0 and not to the last frame: 100 is above the
    // clamped 64, and in row 12 the 7 is above a count of 0.
    EXPECT_EQ(rows[11].currentFrame, 0);
    EXPECT_EQ(rows[12].currentFrame, 0);
    EXPECT_EQ(rows[0x3FFF].offsets[0], 9);

    // A cut file keeps the rows it does not reach as they were.
    std::vector<AnimDataRow> partial(kAnimDataRows);
    // The cut falls three bytes into row 11, so rows 0 to 10 are read, which makes 11. Row 11
    // keeps its defaults, interval 8 and no frames.
    EXPECT_EQ(ReadAnimData(std::span(file).first(datagen::AnimDataOffset(11) + 3), partial), 11);
    EXPECT_EQ(partial[10].frameCount, 3);
    EXPECT_EQ(partial[11].interval, 8);
    EXPECT_EQ(partial[11].frameCount, 0);
}

class AnimatedArt : public ObjectFixture {};

TEST_F(AnimatedArt, TwoLampsAdvanceTogetherOneFramePerInterval) {
    using datagen::sample::kLampPost;
    CObj* a = NewStaticObj(kLampPost);
    CObj* b = NewStaticObj(kLampPost);
    MakePlayer();
    a->PlaceAt(31, 32, 0);
    b->PlaceAt(33, 32, 0);
    ASSERT_TRUE(WorldLists().animated.Contains(a));
    ASSERT_TRUE(WorldLists().animated.Contains(b));
    std::vector<std::pair<int, int>> seen;
    for (int step = 0; step < 12; ++step) {
        // Both lamps use one row, so it must advance once per tick and not once per lamp.
        animCrap::Update();
        seen.emplace_back(a->m_increment, b->m_increment);
    }
    // Interval 4: frames change on ticks 4, 8 and 12 (1, 2, then back to 0).
    for (int step = 0; step < 12; ++step) {
        const int tick = step + 1;
        const int frame = (tick / 4) % 3;
        EXPECT_EQ(seen[static_cast<std::size_t>(step)].first, frame) << tick;
        EXPECT_EQ(seen[static_cast<std::size_t>(step)].second, frame) << tick;
    }
    // The frame goes into m_increment; the graphic itself must stay, since it finds the row.
    EXPECT_EQ(a->m_graphic, kLampPost);
    EXPECT_TRUE(a->m_linked);
}

TEST_F(AnimatedArt, AnEmptyRowShowsItsFirstOffsetAndNoFileMeansIntervalEight) {
    datagen::WriteAnimData(m_install, {{datagen::sample::kLampPost, {5, 6}, 0, 0, 1, 0}});
    ReopenFiles();
    animCrap::startup();
    MakePlayer();
    CObj* lamp = NewStaticObj(datagen::sample::kLampPost);
    lamp->PlaceAt(33, 33, 0);
    for (int i = 0; i < 3; ++i) {
        animCrap::Update();
        // With no frames there is nothing to step through, so the first offset, 5, stays although
        // the interval is 1.
        EXPECT_EQ(lamp->m_increment, 5);
        EXPECT_EQ(animCrap::Row(datagen::sample::kLampPost).currentFrame, 0);
    }
    m_install.removeFile("animdata.mul");
    ReopenFiles();
    animCrap::startup();
    for (std::int32_t g : {0, datagen::sample::kLampPost, 0x3FFF}) {
        EXPECT_EQ(animCrap::Row(g).interval, 8);
        EXPECT_EQ(animCrap::Row(g).frameCount, 0);
    }
    // -1 and 0x4000 lie just outside the valid graphics 0 to 0x3FFF and give a row without frames.
    EXPECT_EQ(animCrap::Row(-1).frameCount, 0);
    EXPECT_EQ(animCrap::Row(0x4000).frameCount, 0);
}

TEST_F(AnimatedArt, AHugeFrameCountNeverReadsPastTheOffsets) {
    std::vector<std::int8_t> offsets(64);
    // Offset i holds i, so m_increment shows directly which frame was read.
    for (int i = 0; i < 64; ++i) offsets[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i);
    datagen::WriteAnimData(m_install, {{datagen::sample::kLampPost, offsets, 250, 200, 1, 0}});
    ReopenFiles();
    animCrap::startup();
    EXPECT_EQ(animCrap::Row(datagen::sample::kLampPost).frameCount, 64);
    MakePlayer();
    CObj* lamp = NewStaticObj(datagen::sample::kLampPost);
    lamp->PlaceAt(33, 33, 0);
    for (int i = 0; i < 130; ++i) animCrap::Update();
    // The count of 250 is cut to 64 and the current frame 200 goes back to 0. After 130 steps of
    // interval 1 that is two full rounds and frame 2.
    EXPECT_EQ(lamp->m_increment, 130 % 64);
}

}  // namespace

// The course map's overview picture and where clicks add points.
#include "shared/base/gumps/CourseMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/datagen/Multimap.h"

namespace {

// Cells are stored row by row, so cell (3, 3) of the 8-wide picture is entry 3 * 8 + 3 = 27. There
// is no range check: x and y must lie inside the picture.
std::int32_t Count(const MultimapCounts& m, std::int32_t x, std::int32_t y) {
    return m.counts[static_cast<std::size_t>(y * m.width + x)];
}

TEST(Multimap, LandFallsOnTheScaledCells) {
    // The whole world into 8 x 4 pixels: the sample's left half is land.
    const auto counts = CountMultimap(datagen::SampleMultimap(), {0, 0, 5120, 4096, 8, 4});
    // ASSERT stops the test here on a failure, because value() below needs a result that is ok.
    ASSERT_TRUE(counts.ok());
    const MultimapCounts& m = counts.value();
    EXPECT_FALSE(m.truncated);
    EXPECT_EQ(Count(m, 0, 0), 64);  // 8 x 8 map pixels per cell
    EXPECT_EQ(Count(m, 3, 3), 64);
    EXPECT_EQ(Count(m, 4, 0), 0);
    EXPECT_EQ(m.maxLevel, 64);  // the highest count
    // Shades run against the counts: the highest count gets 0, and a single land pixel out of 64
    // gets 30.
    EXPECT_EQ(MultimapShade(64, 64), 0);
    EXPECT_EQ(MultimapShade(1, 64), 30);
}

TEST(Multimap, ACellSaturatesAt255) {
    // All 32 x 32 = 1024 map pixels are land and fall into one cell. Counts are bytes, so plain
    // addition would wrap 1024 to 0 and show solid land as empty; the count has to stop at 255.
    std::vector<bool> land(32 * 32, true);
    const auto counts = CountMultimap(datagen::EncodeMultimap(32, 32, land), {0, 0, 5120, 4096, 1, 1});
    ASSERT_TRUE(counts.ok());
    EXPECT_EQ(Count(counts.value(), 0, 0), 255);
}

TEST(Multimap, BadFilesAndAreas) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        CourseArea area;
        bool ok, truncated, anyLand;
    };
    auto cut = datagen::SampleMultimap();
    // Half the file still has its header and some land, so the reader is expected to keep what it
    // got and set truncated instead of failing.
    cut.resize(cut.size() / 2);
    // Wm x Hm past 2^31 with only a few runs.
    auto huge = datagen::EncodeMultimap(0x10000, 0x10000, std::vector<bool>(300, true));
    // The area is left, top, right, bottom, then the picture's width and height. Reversed edges
    // are not an error: they give an ok result with no land. A picture size of zero or far too
    // large is refused outright. In "huge map" the product is 2^32, which would wrap to 0 in 32
    // bits.
    const std::vector<Case> cases = {
        {"truncated", cut, {0, 0, 5120, 4096, 8, 4}, true, true, true},
        {"huge map", huge, {0, 0, 5120, 4096, 16, 16}, true, true, true},
        {"no header", {1, 2, 3}, {0, 0, 5120, 4096, 8, 4}, false, false, false},
        {"right <= left", datagen::SampleMultimap(), {2000, 0, 1000, 4096, 8, 4}, true, false, false},
        {"bottom <= top", datagen::SampleMultimap(), {0, 4000, 5120, 100, 8, 4}, true, false, false},
        {"65535 x 65535", datagen::SampleMultimap(), {0, 0, 5120, 4096, 65535, 65535}, false, false, false},
        {"zero area", datagen::SampleMultimap(), {0, 0, 5120, 4096, 0, 10}, false, false, false},
        // A header of 2^32 - 1 by 2^32 - 1: the sizes' product and the scaled edges stay in range.
        {"largest header", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x85, 0x05},
         {0x7FFF, 0x7FFF, 0xFFFF, 0xFFFF, 8, 4}, true, true, false},
    };
    for (const Case& c : cases) {
        const auto counts = CountMultimap(c.file, c.area);
        ASSERT_EQ(counts.ok(), c.ok) << c.what;
        // A refused case has no counts to look at, so only its ok flag is checked.
        if (!c.ok) continue;
        EXPECT_EQ(counts.value().truncated, c.truncated) << c.what;
        bool land = false;
        for (std::uint8_t v : counts.value().counts) land |= v != 0;
        EXPECT_EQ(land, c.anyLand) << c.what;
    }
    // The width alone is enough to refuse: 4097 x 10 is only 40970 pixels, while 4096 x 4096 is
    // over 16 million and allowed.
    EXPECT_FALSE(CourseAreaAllowed(4097, 10));
    EXPECT_TRUE(CourseAreaAllowed(4096, 4096));
}

TEST(CoursePoints, AClickNearASegmentInsertsItsMidpoint) {
    // Segment 1 runs right along y = 100 and segment 2 runs down along x = 200. Segments are
    // numbered from 1.
    const std::vector<CoursePos> points = {{100, 100}, {200, 100}, {200, 200}};
    struct Case {
        const char* what;
        std::int32_t x, y;
        std::uint8_t action, position;
        std::int32_t px, py;
    };
    // Action 2 inserts the midpoint of the segment given in position; action 1 adds the clicked
    // place itself, with position 0. (195, 151) is 5 pixels from segment 2, so its midpoint (200,
    // 150) is used. (250, 100) is in line with segment 1 but 50 pixels past its end, so it doesn't
    // count as near.
    const Case cases[] = {
        {"near the first", 150, 105, 2, 1, 150, 100}, {"near the second", 195, 151, 2, 2, 200, 150},
        {"ten pixels off", 150, 110, 1, 0, 150, 110}, {"past an end", 250, 100, 1, 0, 250, 100},
        {"far away", 10, 10, 1, 0, 10, 10},
    };
    for (const Case& c : cases) {
        const auto edit = PointToAdd(points, c.x, c.y);
        ASSERT_TRUE(edit) << c.what;
        EXPECT_EQ(edit->action, c.action) << c.what;
        EXPECT_EQ(edit->position, c.position) << c.what;
        EXPECT_EQ(edit->x, c.px) << c.what;
        EXPECT_EQ(edit->y, c.py) << c.what;
    }
    // The nearest segment wins where two qualify.
    EXPECT_EQ(FindCourseSegment(points, 197, 104, false), 2);
    EXPECT_EQ(FindCourseSegment(points, 196, 104, false), 1);  // a tie: the first one
}

TEST(CoursePoints, FiftyPointsTakeNoMoreAndZeroLengthSegmentsNeverQualify) {
    std::vector<CoursePos> points(50, {10, 10});
    // With 50 points there is no edit at all, not even adding at the end.
    EXPECT_FALSE(PointToAdd(points, 10, 10));
    // The two points left are equal, so their only segment has no length. A click right on it must
    // still find nothing and add a point instead.
    points.resize(2);
    EXPECT_EQ(FindCourseSegment(points, 10, 10, false), std::nullopt);
    EXPECT_EQ(PointToAdd(points, 10, 10)->action, 1);
    EXPECT_EQ(PointToAdd({}, 5, 6)->action, 1);
}

TEST(CoursePoints, TheMarkerLooksOnlyNearTheSegmentsBox) {
    const std::vector<CoursePos> points = {{100, 100}, {200, 100}};
    // With the last argument true, 8 pixels off the segment still finds it and 10 pixels off does
    // not.
    EXPECT_EQ(FindCourseSegment(points, 150, 108, true), 1);
    EXPECT_EQ(FindCourseSegment(points, 150, 110, true), std::nullopt);
}

}  // namespace

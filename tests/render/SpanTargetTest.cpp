// The span target: window addressing of plain and ring buffers, spans cut at the window's
// edges, spans split at the ring's seam, and surfaces that cannot be drawn into.
#include "shared/base/render/SpanTarget.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Records the length of every piece a span operation was handed.
std::vector<std::size_t> g_pieces;
void CountingCopy(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    g_pieces.push_back(source.size());
    SpanCopy(destination, source);
}

TEST(SpanTarget, SpansAreCutToTheWindow) {
    std::vector<std::uint16_t> buffer(12 * 3, 0);  // 10 x 3 window, pitch 12
    const SpanTarget target(plat::Surface16{10, 3, 12, buffer});
    std::vector<std::uint16_t> source(6);
    std::iota(source.begin(), source.end(), 1);
    target.Apply(SpanCopy, -2, 0, source);  // the first two pixels fall left of the window
    target.Apply(SpanCopy, 7, 1, source);   // the last three fall right of it
    target.Apply(SpanCopy, 0, 3, source);   // below the window
    target.Apply(SpanCopy, 0, -1, source);  // above it
    target.Apply(SpanCopy, -6, 2, source);  // wholly left
    target.Apply(SpanCopy, 10, 2, source);  // wholly right
    const std::vector<std::uint16_t> expected = {3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                                 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0,  //
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(buffer, expected);
}

TEST(SpanTarget, SpanCrossingTheSeamIsHandedInTwoPieces) {
    std::vector<std::uint16_t> buffer(8 * 2, 0);  // 8 x 2, no slack: the seam is inside a row
    const std::uint32_t start = 13;               // window (0, 0) at index 13, (3, 0) at index 0
    const SpanTarget target(plat::Surface16{8, 2, 8, buffer}, start);
    std::vector<std::uint16_t> source(6);
    std::iota(source.begin(), source.end(), 1);
    g_pieces.clear();
    target.Apply(CountingCopy, 1, 0, source);
    EXPECT_EQ(g_pieces, (std::vector<std::size_t>{2, 4}));
    for (std::int32_t x = 1; x < 7; ++x) EXPECT_EQ(target.PixelAt(x, 0), x) << x;
    EXPECT_EQ(buffer[14], 1);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(target.RowIndex(1), 5u);
    g_pieces.clear();
    target.Apply(CountingCopy, 0, 1, source);  // row 1 lies wholly before the end of the buffer
    EXPECT_EQ(g_pieces, (std::vector<std::size_t>{6}));
}

// A rectangle is one piece of the buffer only where the seam runs through none of its rows
// and no row of it wraps to the buffer's start.
TEST(SpanTarget, RectanglesClearOfTheSeamAreOnePiece) {
    std::vector<std::uint16_t> buffer(10 * 6, 0);  // 8 x 6 window, pitch 10
    struct Case {
        std::uint32_t start;
        ClipRect rect;
        std::ptrdiff_t first;  // its top-left pixel's index, or -1 where it is not one piece
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 8, 6}, 0},      // the whole plain buffer
        {0, {2, 1, 5, 4}, 12},     // rows 1..3, columns 2..4
        {25, {0, 0, 8, 3}, 25},    // ends at index 52, before the buffer's end
        {25, {0, 0, 8, 4}, -1},    // row 3 starts past the end: wrapped
        {35, {0, 2, 8, 3}, -1},    // row 2 starts at 55: the seam runs through it
        {35, {0, 3, 4, 6}, 5},     // rows 3..5 lie after the seam
        {59, {1, 0, 2, 1}, 0},     // one pixel just past the seam
    };
    for (const Case& c : cases) {
        const SpanTarget target(plat::Surface16{8, 6, 10, buffer}, c.start);
        const std::span<std::uint16_t> pixels = target.RectPixels(c.rect);
        if (c.first < 0) {
            EXPECT_TRUE(pixels.empty()) << "start " << c.start << ", top " << c.rect.top;
            continue;
        }
        ASSERT_FALSE(pixels.empty()) << "start " << c.start << ", top " << c.rect.top;
        EXPECT_EQ(pixels.data() - buffer.data(), c.first);
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>((c.rect.bottom - c.rect.top - 1) * 10 +
                                                          (c.rect.right - c.rect.left)));
    }
}

TEST(SpanTarget, UnusableSurfacesDrawNothing) {
    std::vector<std::uint16_t> buffer(20, 0);
    const std::vector<plat::Surface16> bad = {
        {10, 3, 10, buffer},   // 30 pixels promised, 20 given
        {10, 2, 9, buffer},    // pitch below width
        {0, 2, 10, buffer},    // no width
        {10, -1, 10, buffer},  // negative height
        {5, 2, 10, {}},        // no pixels
    };
    for (const auto& surface : bad) {
        const SpanTarget target(surface);
        EXPECT_FALSE(target.IsValid());
        target.Apply(SpanCopy, 0, 0, std::vector<std::uint16_t>(4, 9));
        EXPECT_EQ(target.PixelAt(0, 0), 0);
    }
    EXPECT_EQ(buffer, std::vector<std::uint16_t>(20, 0));
    EXPECT_FALSE(SpanTarget().IsValid());
}

TEST(SpanTarget, IntersectionOfRectangles) {
    const ClipRect a{0, 0, 10, 10}, b{5, -5, 20, 5};
    const ClipRect both = IntersectRect(a, b);
    EXPECT_EQ(both.left, 5);
    EXPECT_EQ(both.top, 0);
    EXPECT_EQ(both.right, 10);
    EXPECT_EQ(both.bottom, 5);
    const ClipRect none = IntersectRect(a, {20, 20, 30, 30});
    EXPECT_LE(none.right - none.left, 0);
}

}  // namespace

// Dirty rectangles: splitting at the ring's seam, disjoint insertion, overflow, full-window
// invalidation, scrolling and the death fade's hold.
#include <algorithm>

#include "support/DisplayFixture.h"

namespace {

class DirtyRects : public DisplayFixture {
protected:
    // The base fixture is set up first, then the buffer. The pixel positions and ring offsets in
    // these tests are worked out for 640 x 480.
    void SetUp() override {
        DisplayFixture::SetUp();
        MakeBuffer(640, 480);
    }
    // How often each play-window pixel is covered by the dirty list.
    std::vector<int> Coverage() {
        // Pixels are counted, not just marked, so two overlapping rectangles show up as a 2. An
        // empty rectangle adds nothing.
        const std::int32_t w = GraphicManager::GetGamePlayWidth(), h = GraphicManager::GetGamePlayHeight();
        std::vector<int> count(static_cast<std::size_t>(w * h), 0);
        for (const ClipRect& r : Render().dirtyList)
            for (std::int32_t y = r.top; y < r.bottom; ++y)
                for (std::int32_t x = r.left; x < r.right; ++x) ++count[static_cast<std::size_t>(y * w + x)];
        return count;
    }
    ::testing::AssertionResult CoversExactly(const std::vector<ClipRect>& rects) {
        const std::int32_t w = GraphicManager::GetGamePlayWidth(), h = GraphicManager::GetGamePlayHeight();
        // Expected is the union of rects clipped to the window, with 1 even where they overlap. A
        // match therefore proves three things: nothing is missed, nothing extra is dirty, and no
        // pixel is listed twice.
        std::vector<int> expected(static_cast<std::size_t>(w * h), 0);
        for (const ClipRect& r : rects)
            for (std::int32_t y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y)
                for (std::int32_t x = std::max(r.left, 0); x < std::min(r.right, w); ++x)
                    expected[static_cast<std::size_t>(y * w + x)] = 1;
        const std::vector<int> got = Coverage();
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
                return ::testing::AssertionFailure() << "pixel (" << i % w << ", " << i / w << ") covered "
                                                     << got[i] << " times, expected " << expected[i];
        return ::testing::AssertionSuccess();
    }
};

TEST_F(DirtyRects, PiecesSplitAtTheSeamCoverTheRectangleExactly) {
    const std::int32_t pitch = 640, total = 640 * 480;
    // The seam is at window index total - S. S = 0 puts it past the last pixel, total - 1 leaves
    // one pixel before it, 640 x 479 puts it exactly between rows 0 and 1, and the others put it
    // inside a row.
    const std::uint32_t offsets[] = {0, 640 + 3, 44, 640 * 200 + 300, total - 1, 640 * 479};
    const ClipRect rects[] = {{0, 0, 640, 480},   {100, 100, 400, 300}, {630, 0, 640, 480},
                              {0, 470, 640, 480}, {5, 5, 6, 6},         {-50, -50, 700, 20}};
    for (std::uint32_t s : offsets)
        for (const ClipRect& r : rects) {
            SCOPED_TRACE(::testing::Message() << "S " << s << " rect " << r.left << "," << r.top << ","
                                              << r.right << "," << r.bottom);
            Render().dirtyList.clear();
            GraphicManager::Buffer().ringOffset = s;
            DirtyRect(r);
            EXPECT_TRUE(CoversExactly({r}));
            // Every piece is one run of the ring: wholly before or wholly after the seam.
            const std::int64_t seam = total - static_cast<std::int64_t>(s);
            for (const ClipRect& piece : Render().dirtyList) {
                // Window indexes of the piece's top left and bottom right pixels. Its other pixels
                // lie between these two, so if both are on one side of the seam the whole piece
                // is.
                const std::int64_t first = std::int64_t{piece.top} * pitch + piece.left;
                const std::int64_t last = std::int64_t{piece.bottom - 1} * pitch + piece.right - 1;
                EXPECT_EQ(first < seam, last < seam);
            }
        }
    // The seam in the middle of the rectangle's rows makes four pieces; left of it, two.
    Render().dirtyList.clear();
    // This puts the seam at window pixel (300, 200). Columns 100 to 299 change sides below row
    // 200, columns 300 to 399 already at row 200, so two cuts at different heights are needed.
    GraphicManager::Buffer().ringOffset = total - (640 * 200 + 300);
    DirtyRect(ClipRect{100, 100, 400, 300});
    EXPECT_EQ(Render().dirtyList.size(), 4u);
    Render().dirtyList.clear();
    // Columns 350 to 399 are all right of the seam's column 300, so one cut at row 200 is enough.
    DirtyRect(ClipRect{350, 100, 400, 300});
    EXPECT_EQ(Render().dirtyList.size(), 2u);
}

TEST_F(DirtyRects, InsertionKeepsTheListDisjoint) {
    DirtyRect(ClipRect{100, 100, 200, 200});
    DirtyRect(ClipRect{120, 120, 150, 150});  // inside: nothing new
    EXPECT_EQ(Render().dirtyList.size(), 1u);
    // The rectangle already listed stays whole and the new one is cut around it, giving 1 + 4 = 5.
    DirtyRect(ClipRect{50, 50, 250, 250});  // around it: four pieces
    EXPECT_EQ(Render().dirtyList.size(), 5u);
    DirtyRect(ClipRect{190, 10, 300, 120});
    // The number of pieces is left open here; what counts is that each pixel of the union is
    // covered once.
    EXPECT_TRUE(CoversExactly({{100, 100, 200, 200}, {50, 50, 250, 250}, {190, 10, 300, 120}}));
    DirtyRect(ClipRect{700, 0, 800, 10});  // outside the window
    DirtyRect(ClipRect{10, 10, 10, 20});   // empty
    DirtyRect(nullptr);
    EXPECT_TRUE(Logged("DirtyRect: r == 0"));
    EXPECT_TRUE(CoversExactly({{100, 100, 200, 200}, {50, 50, 250, 250}, {190, 10, 300, 120}}));
}

TEST_F(DirtyRects, OverflowBecomesOneBlackFullWindow) {
    for (std::size_t limit : {kDirtyListLimit, kDirtyListPreviewLimit}) {
        SCOPED_TRACE(limit);
        Render().limit = limit;
        // A colour other than black, so that the clearing on overflow can be seen.
        std::fill(GraphicManager::Buffer().pixels.begin(), GraphicManager::Buffer().pixels.end(), 0x1234);
        for (std::size_t i = 0; i < limit; ++i) {
            // 2 x 2 squares on a grid of 20 x 12 pixels, 32 to a row, so none touch. With 1024 of
            // them the last is at (620, 372), still inside the window.
            const auto x = static_cast<std::int32_t>(i % 32) * 20, y = static_cast<std::int32_t>(i / 32) * 12;
            DirtyRect(ClipRect{x, y, x + 2, y + 2});
        }
        ASSERT_EQ(Render().dirtyList.size(), limit);
        // A list filled exactly to its limit is not yet an overflow; the next rectangle makes it
        // one.
        EXPECT_FALSE(Render().whollyDirty);
        // The last pixel of the window is clear of the grid, so it cannot be absorbed and needs a
        // slot of its own.
        DirtyRect(ClipRect{639, 479, 640, 480});
        ASSERT_EQ(Render().dirtyList.size(), 1u);
        EXPECT_EQ(Render().dirtyList[0].right, 640);
        EXPECT_EQ(Render().dirtyList[0].bottom, 480);
        EXPECT_TRUE(Render().whollyDirty);
        const auto& pixels = GraphicManager::Buffer().pixels;
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint16_t p) { return p == 0; }));
        // Rendering empties the list and drops whollyDirty, so the second limit starts afresh.
        RenderDirtyRects();
        Render().limit = kDirtyListLimit;
    }
}

TEST_F(DirtyRects, FullScreenInvalidationHoldsUntilTheNextRender) {
    GraphicManager::Buffer().ringOffset = 1234;
    DirtyFullScreen();
    EXPECT_EQ(GraphicManager::Buffer().ringOffset, 0u);
    // A marker: if the second DirtyFullScreen cleared the buffer again, this pixel would turn
    // black.
    GraphicManager::Buffer().pixels[5] = 0x7FFF;
    DirtyFullScreen();
    DirtyRect(ClipRect{1, 1, 2, 2});
    EXPECT_EQ(Render().dirtyList.size(), 1u);
    EXPECT_EQ(GraphicManager::Buffer().pixels[5], 0x7FFF);
    ForceDirtyFullScreen();  // clears and invalidates all the same
    EXPECT_EQ(GraphicManager::Buffer().pixels[5], 0);
    EXPECT_EQ(Render().dirtyList.size(), 1u);
    RenderDirtyRects();
    EXPECT_FALSE(Render().whollyDirty);
    EXPECT_EQ(Render().blitList.size(), 1u);
    EXPECT_TRUE(Render().dirtyList.empty());

    // After the play area grew the full window is the new size.
    GraphicManager::SetGamePlayWindowSize(800, 600);
    // The render above left the list empty, so the one rectangle found next comes from the resize.
    GraphicManager::CreateDrawDC(800, 600);
    ASSERT_EQ(Render().dirtyList.size(), 1u);
    EXPECT_EQ(Render().dirtyList[0].right, 800);
    EXPECT_EQ(Render().dirtyList[0].bottom, 600);
}

TEST_F(DirtyRects, TheRenderDriverLightsEachRectangleAndFloatsThePreview) {
    std::vector<std::string> calls;
    // A reference to the shared hooks. They are reset at the end because the lambdas capture
    // calls, which dies with this test.
    RenderHooks& hooks = RenderDriverHooks();
    hooks.lightPassColored = [&](const ClipRect& r) {
        calls.push_back("coloured " + std::to_string(r.left));
    };
    hooks.lightPass = [&](const ClipRect& r) { calls.push_back("plain " + std::to_string(r.left)); };
    hooks.previewActive = [] { return true; };
    hooks.placePreviewAtMouse = [&] { calls.push_back("place"); };
    hooks.removePreviewPieces = [&] {
        calls.push_back("remove, limit " + std::to_string(Render().limit));
        // By now this frame's rectangles have been taken off dirtyList, so this one waits for the
        // next render, where it appears as "plain 7".
        DirtyRect(ClipRect{7, 7, 9, 9});  // the pieces' rectangles, for the next frame
    };
    DirtyRect(ClipRect{10, 10, 20, 20});
    DirtyRect(ClipRect{30, 10, 40, 20});
    RenderDirtyRects();
    // The preview is placed before the light passes and removed after them. The limit is still
    // raised during removal, and is back to normal once the render returns.
    EXPECT_EQ(calls, (std::vector<std::string>{"place", "coloured 10", "coloured 30", "remove, limit 1024"}));
    EXPECT_EQ(Render().limit, kDirtyListLimit);
    EXPECT_EQ(Render().blitList.size(), 2u);
    ASSERT_EQ(Render().dirtyList.size(), 1u);
    calls.clear();
    // An empty previewActive counts as no preview, so neither place nor remove is called.
    hooks.previewActive = nullptr;
    Config().coloredLighting = false;
    RenderDirtyRects();
    EXPECT_EQ(calls, (std::vector<std::string>{"plain 7"}));
    hooks = RenderHooks{};
}

TEST_F(DirtyRects, TheDeathFadeHoldsThePicture) {
    // While the fade step is not 0, all three kinds of invalidation below are dropped. The step is
    // shared state and must go back to 0 for later tests.
    GraphicManager::SetDeathFadeStep(5);
    DirtyRect(ClipRect{0, 0, 10, 10});
    DirtyFullScreen();
    ForceDirtyFullScreen();
    EXPECT_TRUE(Render().dirtyList.empty());
    EXPECT_FALSE(Render().whollyDirty);
    GraphicManager::SetDeathFadeStep(0);
}

TEST_F(DirtyRects, ScrollingMovesTheOffsetTheListAndDirtiesBlackStrips) {
    std::fill(GraphicManager::Buffer().pixels.begin(), GraphicManager::Buffer().pixels.end(), 0x1234);
    DirtyRect(ClipRect{100, 100, 200, 200});
    DirtyRect(ClipRect{0, 0, 10, 10});
    // The picture moves 22 left and 11 up without copying pixels: window (0, 0) now shows what was
    // at (22, 11), ring index 11 x 640 + 22 = 7062.
    ScrollBackBuffer(-22, -11);
    EXPECT_EQ(GraphicManager::Buffer().ringOffset, 11u * 640 + 22);
    // Pending rectangles moved with the picture and clamped (the one that left is empty); then
    // the two strips, split at the new seam.
    ASSERT_GE(Render().dirtyList.size(), 4u);
    // 100 - 22 = 78 and 100 - 11 = 89. The rectangle at the corner went wholly off the window but
    // keeps its place in the list as an empty entry.
    EXPECT_EQ(Render().dirtyList[0].left, 78);
    EXPECT_EQ(Render().dirtyList[0].top, 89);
    EXPECT_LE(Render().dirtyList[1].right, Render().dirtyList[1].left);
    // The strips are the last 22 columns and the last 11 rows, 640 - 22 = 618 and 480 - 11 = 469.
    // The new seam at (618, 468) cuts the right strip in two.
    EXPECT_TRUE(CoversExactly({{78, 89, 178, 189}, {618, 0, 640, 480}, {0, 469, 618, 480}}));
    const SpanTarget target = GamePlayTarget();
    // The steps sample the picture but still reach both strips: y = 469 and 476, x = 620 to 635.
    for (std::int32_t y = 0; y < 480; y += 7)
        for (std::int32_t x = 0; x < 640; x += 5) {
            const bool strip = x >= 618 || y >= 469;
            ASSERT_EQ(target.PixelAt(x, y), strip ? 0 : 0x1234) << x << "," << y;
        }
    // And back: the offset returns to 0.
    ScrollBackBuffer(22, 11);
    EXPECT_EQ(GraphicManager::Buffer().ringOffset, 0u);
}

}  // namespace

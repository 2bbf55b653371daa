// GraphicManager: presenting the ring in a window and full screen, full-screen fallbacks, the
// death fade, the display tables and the pixel helpers.
#include <memory>

#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/hue.h"
#include "support/DisplayFixture.h"

namespace {

// Window pixel (c, r) of a ring whose window starts at d.
std::uint16_t RingPixel(const BackBuffer& buffer, std::uint32_t d, std::int32_t c, std::int32_t r) {
    const std::size_t total = buffer.pixels.size();
    return buffer.pixels[(static_cast<std::size_t>(r) * buffer.pitch + c + d) % total];
}

// The ring offsets every present must handle: none, one row and three pixels, row 0 with a
// column (after a pure sideways scroll), the last pixel, and one in the middle.
std::vector<std::uint32_t> Offsets(std::int32_t pitch, std::int32_t height) {
    const auto total = static_cast<std::uint32_t>(pitch * height);
    return {0, static_cast<std::uint32_t>(pitch) + 3, 44, total - 1,
            static_cast<std::uint32_t>(pitch) * 7 + 11};
}

TEST(PresentBlockCopies, FillTheWindowExactlyOnceAtEveryOffset) {
    for (auto [pitch, height] : {std::pair{8, 5}, std::pair{640, 480}, std::pair{50, 1}})
        for (std::uint32_t d : Offsets(pitch, height)) {
            d %= static_cast<std::uint32_t>(pitch * height);
            SCOPED_TRACE(::testing::Message() << pitch << "x" << height << " d " << d);
            std::vector<int> shown(static_cast<std::size_t>(pitch * height), 0);
            for (const BlockCopy& copy : PresentBlockCopies(pitch, height, d))
                for (std::int32_t j = 0; j < copy.height; ++j)
                    for (std::int32_t i = 0; i < copy.width; ++i) {
                        const std::int32_t c = copy.x + i, r = copy.y + j;
                        ASSERT_TRUE(c >= 0 && c < pitch && r >= 0 && r < height);
                        ++shown[static_cast<std::size_t>(r * pitch + c)];
                        // The source is the pixel the ring mapping names.
                        const std::size_t want = (static_cast<std::size_t>(r) * pitch + c + d) % shown.size();
                        ASSERT_EQ(static_cast<std::size_t>((copy.sourceY + j) * pitch + copy.sourceX + i),
                                  want);
                    }
            EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](int n) { return n == 1; }));
        }
    EXPECT_EQ(PresentBlockCopies(640, 480, 0).size(), 1u);
    // Row 0 with a column: the last row's right end needs the fourth copy too.
    EXPECT_EQ(PresentBlockCopies(640, 480, 44).size(), 3u);
    EXPECT_EQ(PresentBlockCopies(640, 480, 643).size(), 4u);
}

class Presenting : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        MakeBuffer(640, 480);
        Fill();
    }
    // A pattern in which neighbouring pixels differ, so a misplaced copy shows.
    static void Fill() {
        BackBuffer& buffer = GraphicManager::Buffer();
        for (std::size_t i = 0; i < buffer.pixels.size(); ++i)
            buffer.pixels[i] = static_cast<std::uint16_t>((i * 7919) & 0x7FFF);
    }
    void TearDown() override {
        GetLoginLink().inGame = false;
        Connections::CurrentConnection().reset();
        DisplayFixture::TearDown();
    }
    // Every window pixel of the last frame shows the ring pixel the mapping names.
    ::testing::AssertionResult FrameShowsRing(std::uint32_t d, bool as565) {
        const plat::Surface16 frame = m_session.display().lastFrame();
        const BackBuffer& buffer = GraphicManager::Buffer();
        if (frame.width != buffer.pitch || frame.height != buffer.height)
            return ::testing::AssertionFailure() << "frame is " << frame.width << "x" << frame.height;
        for (std::int32_t r = 0; r < frame.height; ++r)
            for (std::int32_t c = 0; c < frame.width; ++c) {
                const std::uint16_t p = RingPixel(buffer, d, c, r);
                const std::uint16_t want =
                    as565 ? static_cast<std::uint16_t>((p & 0x1F) | ((p & 0x7FE0) << 1)) : p;
                const std::uint16_t got = frame.pixels[static_cast<std::size_t>(r * frame.pitch + c)];
                if (got != want)
                    return ::testing::AssertionFailure()
                           << "pixel (" << c << ", " << r << ") is " << got << ", not " << want;
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Presenting, EveryRingOffsetIsShownExactlyInAWindowAndFullScreen) {
    for (bool fullScreen : {false, true}) {
        if (fullScreen) {
            CreateFullScreenSurfaces();  // makes the buffer again
            Fill();
        }
        ASSERT_EQ(GraphicManager::FullScreenActive(), fullScreen);
        for (std::uint32_t d : Offsets(640, 480)) {
            SCOPED_TRACE(::testing::Message() << (fullScreen ? "full screen" : "window") << " d " << d);
            GraphicManager::Buffer().ringOffset = d;
            PresentBackBuffer();
            EXPECT_TRUE(FrameShowsRing(d, fullScreen));
        }
    }
    // The same four copies serve full screen through the surface's device context.
    Config().gdiFullScreen = true;
    GraphicManager::Buffer().ringOffset = 44;
    PresentBackBuffer();
    EXPECT_EQ(m_session.display().lastFrameFormat(), plat::PixelFormat::RGB565);
    ReleaseFullScreenSurfaces();
    EXPECT_EQ(m_session.display().format(), plat::PixelFormat::RGB555);
}

TEST_F(Presenting, With565PixelsAWindowShowsThemAsTheyAre) {
    Config().use565 = true;
    GraphicManager::Buffer().ringOffset = 640 + 3;
    PresentBackBuffer();
    EXPECT_EQ(m_session.display().lastFrameFormat(), plat::PixelFormat::RGB565);
    EXPECT_TRUE(FrameShowsRing(640 + 3, false));
    // Full screen too: the buffer already holds what the surface wants.
    CreateFullScreenSurfaces();
    Fill();
    PresentBackBuffer();
    EXPECT_TRUE(FrameShowsRing(0, false));
    ReleaseFullScreenSurfaces();
}

TEST_F(Presenting, TheGameAreaOffsetShiftsThePicture) {
    DisplayWindow().viewX = 5;
    DisplayWindow().viewY = 2;
    GraphicManager::Buffer().ringOffset = 0;
    PresentBackBuffer();
    EXPECT_TRUE(FrameShowsRing(static_cast<std::uint32_t>(640 * 480 - 2 * 640 - 5), false));
    DisplayWindow().viewX = DisplayWindow().viewY = 0;
}

TEST_F(Presenting, ALostPresentDropsThatFrameOnly) {
    int cursorDrawn = 0, cursorRestored = 0;
    GraphicManagerHooks().drawCursor = [&] { ++cursorDrawn; };
    GraphicManagerHooks().restoreCursorBackground = [&] { ++cursorRestored; };
    PresentBackBuffer();
    const std::vector<std::uint16_t> before(m_session.display().lastFrame().pixels.begin(),
                                            m_session.display().lastFrame().pixels.end());
    GraphicManager::Buffer().ringOffset = 999;
    m_session.display().failNextPresent();
    PresentBackBuffer();
    EXPECT_EQ(GraphicManager::LostFrames(), 1u);
    EXPECT_EQ(GraphicManager::PresentedFrames(), 1u);
    const plat::Surface16 last = m_session.display().lastFrame();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), last.pixels.begin()));
    PresentBackBuffer();
    EXPECT_TRUE(FrameShowsRing(999, false));
    EXPECT_EQ(cursorDrawn, 3);
    EXPECT_EQ(cursorRestored, 3);
}

TEST_F(Presenting, AFullScreenFallbackShrinksThePlayWindowAndTheBuffer) {
    GraphicManager::SetGamePlayWindowSize(800, 600);
    GraphicManager::CreateDrawDC(800, 600);
    GetLoginLink().inGame = true;
    Config().fullScreenRes = "800x600";
    m_session.display().setFullScreenSizes({{640, 480}});
    CreateFullScreenSurfaces();
    ASSERT_TRUE(GraphicManager::FullScreenActive());
    EXPECT_EQ(m_session.display().mode().width, 640);
    EXPECT_EQ(GraphicManager::GetGamePlayWidth(), 640);
    EXPECT_EQ(GraphicManager::GetGamePlayHeight(), 480);
    EXPECT_EQ(GraphicManager::Buffer().pitch, 640);
    EXPECT_EQ(GraphicManager::Buffer().height, 480);
    // A rectangle of the old play window stays inside the buffer.
    RenderDirtyRects();
    DirtyRect(ClipRect{0, 0, 800, 600});
    ASSERT_EQ(Render().dirtyList.size(), 1u);
    EXPECT_EQ(Render().dirtyList[0].right, 640);
    EXPECT_EQ(Render().dirtyList[0].bottom, 480);
    // The save buffer only grows.
    EXPECT_GE(GraphicManager::Buffer().saveBuffer.size(), 800u * 600u);
    ReleaseFullScreenSurfaces();

    // Outside the world full screen is 640 x 480 whatever the option says.
    GetLoginLink().inGame = false;
    m_session.display().setFullScreenSizes({{640, 480}, {800, 600}});
    m_session.display().setMode({640, 480, false});
    CreateFullScreenSurfaces();
    EXPECT_EQ(m_session.display().mode().width, 640);
    ReleaseFullScreenSurfaces();
}

TEST_F(Presenting, TheBufferIsNeverSmallerThanThePlayWindow) {
    GraphicManager::SetGamePlayWindowSize(800, 600);
    GraphicManager::CreateDrawDC(640, 480);
    EXPECT_EQ(GraphicManager::Buffer().pitch, 800);
    EXPECT_EQ(GraphicManager::Buffer().height, 600);
}

TEST_F(Presenting, TheDeathFadeDarkensThirtyOneFramesAndReportsOnce) {
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    std::vector<std::string> texts;
    GraphicManagerHooks().showDeathText = [&](const char* text, std::int32_t w, std::int32_t h) {
        texts.emplace_back(text);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
    };
    BackBuffer& buffer = GraphicManager::Buffer();
    std::fill(buffer.pixels.begin(), buffer.pixels.end(), 0x7FFF);
    RenderDirtyRects();
    GraphicManager::SetDeathFadeStep(1);
    for (int frame = 1; frame <= 31; ++frame) {
        SCOPED_TRACE(frame);
        GraphicManager::DrawFrame();
        // Each frame takes one step off every channel: white fades to black.
        const auto level = static_cast<std::uint16_t>(31 - frame);
        if (frame < 31) {
            EXPECT_EQ(GamePlayTarget().PixelAt(320, 240), level << 10 | level << 5 | level);
            EXPECT_EQ(GraphicManager::DeathFadeStep(), frame + 1);
            EXPECT_EQ(Connections::CurrentConnection()->SendLength(), 0u);
        }
        EXPECT_EQ(texts.size(), frame >= 15 ? 1u : 0u);
    }
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    EXPECT_TRUE(Render().whollyDirty);
    const auto sent = Connections::CurrentConnection()->SendBuffer();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], 0x2C);
    EXPECT_EQ(sent[1], 0x02);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "You are dead.");
    // Normal frames again: no further report.
    GraphicManager::DrawFrame();
    EXPECT_EQ(Connections::CurrentConnection()->SendLength(), 2u);
    EXPECT_EQ(m_session.display().presentCount(), 32u);
}

TEST_F(Presenting, NoFrameIsDrawnBeforeTheConnectionExists) {
    GraphicManager::DrawFrame();
    EXPECT_EQ(m_session.display().presentCount(), 0u);
}

using GraphicTables = DisplayFixture;

TEST_F(GraphicTables, PlayWindowSizes) {
    struct Case {
        std::int32_t w, h, expectW, expectH;
    };
    for (const Case& c : {Case{800, 480, 640, 480}, Case{800, 600, 800, 600}, Case{1024, 768, 640, 480}}) {
        GraphicManager::SetGamePlayWindowSize(c.w, c.h);
        EXPECT_EQ(GraphicManager::GetGamePlayWidth(), c.expectW);
        EXPECT_EQ(GraphicManager::GetGamePlayHeight(), c.expectH);
        EXPECT_EQ(GraphicManager::GetGamePlayCenterX(), c.expectW / 2);
    }
    GraphicManager::SetGamePlayWindowSize(640, 480);
}

TEST_F(GraphicTables, GreyPaletteAndAnimationInfo) {
    const auto& grey = GraphicManager::GreyTable();
    EXPECT_EQ(grey[0], 0);
    // Pure red 31: ((536 * 31) / 100) / 8 = 20.
    EXPECT_EQ(grey[31 << 10], 20 << 10 | 20 << 5 | 20);
    EXPECT_EQ(grey[0x7FFF], (((536 + 104 + 160) * 31) / 100 / 8) * 0x421);

    // Missing files: a black palette and (4, 2) everywhere; short files keep the defaults
    // past their end.
    EXPECT_EQ(GraphicManager::AnimInfo(5), (std::array<std::uint8_t, 2>{4, 2}));
    const std::vector<std::uint8_t> shortInfo{7, 3, 9};
    GraphicManager::LoadAnimInfo(std::span<const std::uint8_t>(shortInfo));
    EXPECT_EQ(GraphicManager::AnimInfo(0), (std::array<std::uint8_t, 2>{7, 3}));
    EXPECT_EQ(GraphicManager::AnimInfo(1), (std::array<std::uint8_t, 2>{4, 2}));
    EXPECT_EQ(GraphicManager::AnimInfo(-1), (std::array<std::uint8_t, 2>{4, 2}));
    EXPECT_EQ(GraphicManager::AnimInfo(1000), (std::array<std::uint8_t, 2>{4, 2}));
    const std::vector<std::uint8_t> shortPalette{1, 2, 3, 4};
    GraphicManager::LoadPalette(std::span<const std::uint8_t>(shortPalette));
    EXPECT_EQ(GraphicManager::Palette()[3], 4);
    EXPECT_EQ(GraphicManager::Palette()[4], 0);
    EXPECT_EQ(RGBToPixel16(255, 128, 8), 31 << 10 | 16 << 5 | 1);
}

TEST(PixelHelpers, DarkenKeepsBlackAndSpanPartialHueKeepsColour) {
    ResetConfig();
    std::vector<std::uint16_t> pixels{0, 0x7FFF, 0x0421, 0x7C00, 0x0001};
    DarkenPixels(pixels);
    EXPECT_EQ(pixels, (std::vector<std::uint16_t>{0, 0x7BDE, 0, 0x7800, 0}));
    Config().use565 = true;
    std::vector<std::uint16_t> wide{0xFFFF, 0x0020, 0x0040};
    DarkenPixels(wide);
    // 5-6-5: green's top five bits lose one; a lone low green bit is no green.
    EXPECT_EQ(wide, (std::vector<std::uint16_t>{0xF7BE, 0x0020, 0x0000}));
    ResetConfig();

    g_hueTable[4].colors[10] = 0x1234;
    g_hueTable[4].colors[31] = 0x4321;
    std::vector<std::uint16_t> destination{9, 9, 9, 9};
    const std::vector<std::uint16_t> source{0, 10 << 10 | 10 << 5 | 10, 0x7C00, 0xFFFF};
    SpanPartialHue(destination, source, 4, 4);
    // Transparent keeps the destination, grey takes the hue, colour stays.
    EXPECT_EQ(destination, (std::vector<std::uint16_t>{9, 0x1234, 0x7C00, 0xFFFF}));
    // Compared channel by channel in 5-6-5, the stray bit 15 makes a level of 63: it reads
    // colour 31, never past the hue's colours.
    Config().use565 = true;
    SpanPartialHue(destination, source, 4, 4);
    EXPECT_EQ(destination[3], 0x4321);
    ResetConfig();
    HueManager::shutdown();
}

}  // namespace

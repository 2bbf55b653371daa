// The test harness itself: pixel probes, PNG pictures, scripted input and the manual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "platform/NamedLock.h"
#include "support/harness/HeadlessSession.h"
#include "support/harness/PixelProbe.h"
#include "support/harness/Png.h"
#include "support/harness/TempDir.h"

using namespace velmor::harness;

namespace {
// A 5x3 surface with a pitch of 8; the padding holds a value no probe may see.
struct Padded {
    // Unlike the 0, 7 and 9 the probes look for, so a count that walked the full pitch would find
    // it 9 times: 3 padding cells in each of 3 rows.
    static constexpr std::uint16_t kPad = 0x1234;
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(8 * 3, kPad);
    // Members are initialised in the order they are declared, so `pixels` must stay above
    // `surface`, whose span points into that buffer. A copy of the struct would keep a span on the
    // first one's pixels.
    plat::Surface16 surface{5, 3, 8, std::span<std::uint16_t>(pixels)};
    // Clears columns 0 to 4 of each row, which leaves the pad value in columns 5 to 7.
    Padded() {
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 5; ++x) pixels[y * 8 + x] = 0;
    }
    // Rows are 8 apart, not 5, so (3, 2) lands on index 19. Nothing checks the range: an x of 5 to
    // 7 would overwrite the padding.
    void set(std::int32_t x, std::int32_t y, std::uint16_t v) { pixels[y * 8 + x] = v; }
};

// Every channel value at least once: 32 reds across, 32 blues down, green from both.
std::vector<std::uint16_t> TestPattern(plat::PixelFormat format) {
    std::vector<std::uint16_t> pixels;
    for (std::uint16_t y = 0; y < 32; ++y) {
        for (std::uint16_t x = 0; x < 64; ++x) {
            // With x running to 63, each row passes through all 32 reds twice and all 64 greens
            // once.
            std::uint16_t r = x % 32, b = y, g = static_cast<std::uint16_t>((x + y) % 64);
            // Green has six bits only in 5-6-5. In 5-5-5 it is cut with % 32, so that 40 becomes 8
            // and does not spill into the red bits.
            pixels.push_back(format == plat::PixelFormat::RGB565
                                 ? static_cast<std::uint16_t>((r << 11) | (g << 5) | b)
                                 : static_cast<std::uint16_t>((r << 10) | ((g % 32) << 5) | b));
        }
    }
    return pixels;
}
}  // namespace

TEST(PixelProbe, ProbesStayInsideAndSkipThePadding) {
    Padded p;
    p.set(1, 1, 7);
    p.set(3, 2, 7);
    EXPECT_EQ(pixelAt(p.surface, 1, 1), 7);
    EXPECT_FALSE(pixelAt(p.surface, 5, 0).has_value());  // the padding is not a pixel
    EXPECT_FALSE(pixelAt(p.surface, -1, 0).has_value());
    EXPECT_FALSE(pixelAt(p.surface, 0, 3).has_value());
    EXPECT_EQ(countPixels(p.surface, 7), 2u);
    // A region larger than the surface is clipped to it. From column 2 on only (3, 2) holds a 7,
    // as (1, 1) lies to the left.
    EXPECT_EQ(countPixels(p.surface, 7, {2, 0, 100, 100}), 1u);
    EXPECT_EQ(countPixels(p.surface, Padded::kPad), 0u);
    // The rectangle is x, y, width, height: columns 1 to 3 make a width of 3, rows 1 to 2 a height
    // of 2.
    EXPECT_EQ(boundsOf(p.surface, 7), (Rect{1, 1, 3, 2}));
    EXPECT_FALSE(boundsOf(p.surface, 9).has_value());
    EXPECT_TRUE(regionIs(p.surface, {0, 0, 5, 1}, 0));
    // The second row brings in the 7 at (1, 1), and one differing pixel is enough to fail.
    EXPECT_FALSE(regionIs(p.surface, {0, 0, 5, 2}, 0));
    // The pixels inside the surface all match here. Where countPixels clips a region, regionIs
    // answers false.
    EXPECT_FALSE(regionIs(p.surface, {3, 0, 5, 1}, 0));  // reaches outside
    // 5 * 3 visible pixels; with the padding it would be 24.
    EXPECT_EQ(packedPixels(p.surface).size(), 15u);
}

TEST(PixelProbe, RingProbeMatchesThePresentedFrame) {
    std::vector<std::uint16_t> pixels(12);
    // Each pixel holds its own index, so a wrong value tells which cell was read.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i);
    plat::Surface16 ring{4, 3, 4, std::span<std::uint16_t>(pixels)};
    plat::HeadlessDisplay display({4, 3});
    ASSERT_TRUE(display.present(ring, 5));
    // Frame pixel (x, y) is ring cell (5 + y * 4 + x) % 12. For (3, 1) that is 12, which wraps to
    // cell 0.
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(ringPixelAt(ring, 5, x, y), pixelAt(display.lastFrame(), x, y));
    // The sum 5 + 4 = 9 is a valid cell of the ring, so the probe has to refuse by coordinate and
    // not by index.
    EXPECT_FALSE(ringPixelAt(ring, 5, 4, 0).has_value());
}

TEST(PixelProbe, ChannelsExpandToEightBits) {
    // The top bits of a channel are repeated in its low bits, so that 31 becomes 31 << 3 | 31 >> 2
    // = 255 and full white stays full.
    EXPECT_EQ(toRgb(0x7FFF), (Rgb{255, 255, 255}));
    EXPECT_EQ(toRgb(0x0000), (Rgb{0, 0, 0}));
    EXPECT_EQ(toRgb(0x4210), (Rgb{132, 132, 132}));  // 16 of 31: 10000 -> 10000100
    EXPECT_EQ(toRgb(0xFFFF, plat::PixelFormat::RGB565), (Rgb{255, 255, 255}));
    EXPECT_EQ(toRgb(0x0400, plat::PixelFormat::RGB565), (Rgb{0, 130, 0}));  // 32 of 63: 100000 -> 10000010
    // The way back drops the low three bits: 255 >> 3 = 31 goes to bit 10 and 8 >> 3 = 1 to bit 5,
    // giving 0x7C00 + 0x20.
    EXPECT_EQ(rgb555(255, 8, 0), 0x7C20);
    // Through 5-6-5 green gains a sixth bit, so its 8-bit value may differ from the 5-5-5 one by 2.
    EXPECT_EQ(toRgb(plat::rgb555To565(0x4210), plat::PixelFormat::RGB565), (Rgb{132, 134, 132}));
}

TEST(Png, FramesReadBackPixelExact) {
    TempDir dir;
    for (plat::PixelFormat format : {plat::PixelFormat::RGB555, plat::PixelFormat::RGB565}) {
        std::vector<std::uint16_t> pixels = TestPattern(format);
        plat::Surface16 surface{64, 32, 64, std::span<std::uint16_t>(pixels)};
        std::string path = dir.file(format == plat::PixelFormat::RGB565 ? "565.png" : "555.png");
        ASSERT_TRUE(writePng(path, surface, format).ok());
        auto image = readPng(path);
        ASSERT_TRUE(image.ok()) << image.error().message;
        ASSERT_EQ(image->width, 64);
        ASSERT_EQ(image->height, 32);
        // The picture reads back as 8-bit colours, so each source pixel is expanded with the
        // format it was written in before the two are compared.
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(image->at(x, y), toRgb(pixels[y * 64 + x], format)) << x << "," << y;
    }
}

TEST(Png, BadPicturesAreErrors) {
    TempDir dir;
    EXPECT_FALSE(readPng(dir.file("missing.png")).ok());
    EXPECT_FALSE(readPng(dir.write("text.png", "not a picture")).ok());
    EXPECT_FALSE(writePng(dir.file("empty.png"), plat::Surface16{}).ok());
    // A valid single pixel, so that the absent folder is the only thing that can make the write
    // fail.
    std::vector<std::uint16_t> one{0};
    EXPECT_FALSE(writePng(dir.file("no/folder/x.png"), plat::Surface16{1, 1, 1, std::span(one)}).ok());
}

TEST(HeadlessSession, ScriptedInputArrivesInOrderOnTheManualClock) {
    {
        // The inner block ends the session before the last two checks, which look at what its
        // destructor leaves behind.
        HeadlessSession session({320, 200}, 5000);
        EXPECT_TRUE(plat::clockInstalled());
        EXPECT_EQ(plat::mainWindow(), &session.window());
        EXPECT_EQ(session.window().clientSize().width, 320);

        session.input().click(10, 20, plat::MouseButton::Right);
        // Events take their time when they are injected, not when they are polled: the click keeps
        // 5000 though it is read after the clock reached 5250.
        session.clock().advance(250);
        session.input().type(u"h\u00e9");
        session.input().keyPress(plat::vk::Return, plat::ModCtrl);
        // Two steps from (0, 0) to (8, 4) put the first move at (4, 2) and the second at the end
        // point. With the opening move, the press and the release that makes five events.
        session.input().drag(0, 0, 8, 4, 2);

        struct Want {
            plat::EventType type;
            std::uint32_t timeMs;
        };
        const Want wants[] = {{plat::EventType::MouseMove, 5000}, {plat::EventType::MouseDown, 5000},
                              {plat::EventType::MouseUp, 5000},   {plat::EventType::Char, 5250},
                              {plat::EventType::Char, 5250},      {plat::EventType::KeyDown, 5250},
                              {plat::EventType::KeyUp, 5250},     {plat::EventType::MouseMove, 5250},
                              {plat::EventType::MouseDown, 5250}, {plat::EventType::MouseMove, 5250},
                              {plat::EventType::MouseMove, 5250}, {plat::EventType::MouseUp, 5250}};
        std::vector<plat::Event> got;
        plat::Event event;
        while (session.window().pollEvent(event)) got.push_back(event);
        // Must stop the test on a mismatch, since the lines below index both lists by position.
        ASSERT_EQ(got.size(), std::size(wants));
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, wants[i].type) << i;
            EXPECT_EQ(got[i].timeMs, wants[i].timeMs) << i;
        }
        EXPECT_EQ(got[1].button, plat::MouseButton::Right);
        EXPECT_EQ(got[1].y, 20);
        EXPECT_EQ(got[4].character, u'\u00e9');
        EXPECT_EQ(got[5].virtualKey, plat::vk::Return);
        EXPECT_EQ(got[5].modifiers, plat::ModCtrl);
        // Event 9 is the first step of the drag, halfway to x = 8.
        EXPECT_EQ(got[9].x, 4);
        EXPECT_EQ(session.window().cursorInClient().x, 8);
    }
    EXPECT_FALSE(plat::clockInstalled());
    EXPECT_EQ(plat::mainWindow(), nullptr);
}

TEST(HeadlessSession, FrameDumpLandsInTheFrameFolder) {
    TempDir dir;
    ScopedEnv env("VELMOR_FRAME_DIR", dir.path());
    HeadlessSession session({8, 8});
    std::vector<std::uint16_t> pixels(64, rgb555(255, 0, 0));
    ASSERT_TRUE(session.display().present({8, 8, 8, std::span<std::uint16_t>(pixels)}, 0));
    std::string path = frameDumpPath("red/frame");
    // The slash in the name turns into an underscore, so the picture lands directly in the folder
    // and needs no subfolder.
    EXPECT_EQ(path, dir.path() + "/red_frame.png");
    ASSERT_TRUE(writePng(path, session.display().lastFrame()).ok());
    auto image = readPng(path);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image->at(7, 7), (Rgb{255, 0, 0}));
}

TEST(HeadlessSession, HasItsOwnLockLogAndConfigFolders) {
    std::string runtime;
    {
        HeadlessSession session;
        // Kept outside the block so that the path can still be checked once the session is gone.
        runtime = plat::runtimeDir();
        EXPECT_EQ(runtime, session.folder().path() + "/run/velmor/");
        EXPECT_EQ(plat::logDir(), session.folder().path() + "/logs");
        EXPECT_TRUE(std::filesystem::is_directory(plat::logDir()));
        EXPECT_FALSE(plat::loadInstallConfig().installPath.has_value());
        // The lock is a temporary and is released at the end of this statement.
        EXPECT_TRUE(plat::NamedLock::tryAcquire("QzClientApp").has_value());
    }
    // Ending the session has to do both: point the runtime folder elsewhere again and delete the
    // one it used.
    EXPECT_NE(plat::runtimeDir(), runtime);
    EXPECT_FALSE(std::filesystem::exists(runtime));
}

// The SDL window on a real X server (Xvfb): presented frames read back from the screen,
// full-screen modes, window properties and the clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ResidentLibraries.h"
#include "XScreenshot.h"
#include "XvfbServer.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlWindow.h"

namespace {

using namespace plat;
using plat::sdl::SdlWindow;
using velmor::test::Rgb8;
using velmor::test::XvfbServer;

// Runs the SDL window against a private X server and checks what arrives on the screen rather than
// what the window reports alone. The fixture starts the server, then SDL, then one window, and
// takes them down in reverse. Tests change the window, call settle() so that the server has acted
// and old events are gone, and then read back pixels, sizes, the pointer or the cursor. The expand
// helpers give the 8-bit colours that the screenshots are compared with.
constexpr int kWidth = 640, kHeight = 480;

// The 5- and 6-bit channels widened to 8 bits by repeating their top bits.
std::uint8_t expand5(std::uint16_t v) {
    // Full intensity stays full: 31 gives 248 | 7 = 255, where a plain shift would stop at 248. A
    // middle value of 16 gives 128 | 4 = 132.
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
std::uint8_t expand6(std::uint16_t v) {
    // Only two low bits are left to fill here, so 63 gives 252 | 3 = 255 and 32 gives 128 | 2 =
    // 130.
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

Rgb8 expand555(std::uint16_t c) {
    return {expand5((c >> 10) & 31), expand5((c >> 5) & 31), expand5(c & 31)};
}
Rgb8 expand565(std::uint16_t c) {
    return {expand5((c >> 11) & 31), expand6((c >> 5) & 63), expand5(c & 31)};
}

class SdlOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown still runs after a skip or a fatal failure in SetUp, so it has to cope with a
        // window that was never made.
        if (!XvfbServer::available())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb): the SDL window is not tested";
        std::string why;
        ASSERT_TRUE(m_server.start(&why)) << why;
        ::unsetenv("VELMOR_HEADLESS");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // The server and the environment come first, because SDL picks its video driver and
        // connects to the display when its video part starts.
        ASSERT_TRUE(sdl::startup(&why)) << why;
        m_window = SdlWindow::create("Velmor Online", Size{kWidth, kHeight}, &why);
        ASSERT_TRUE(m_window) << why;
        settle();
    }
    void TearDown() override {
        velmor::test::keepLoadedLibrariesResident();
        // The window goes before SDL, which owns the connection it lives on, and the server goes
        // last so that neither loses its display while closing.
        m_window.reset();
        sdl::shutdown();
        m_server.stop();
    }

    // Lets the X server catch up with the window's changes and drops the events they made.
    void settle() {
        // Five rounds of pumping with a pause of at least 10 ms each, so a call costs 50 ms or
        // more.
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        Event e;
        while (m_window->pollEvent(e)) {
        }
    }

    XvfbServer m_server;
    std::unique_ptr<SdlWindow> m_window;
};

TEST_F(SdlOnXvfb, PresentedFramesReadBackPixelExactInBothFormats) {
    // Every 15-bit colour appears (the pattern runs through all of them nine times), and
    // the ring starts mid-row so that the offset is undone on the way.
    std::vector<std::uint16_t> ring(kWidth * kHeight);
    // 7919 is odd, so 32768 successive indices give 32768 different values under the mask. The
    // 307200 pixels therefore cover the 15-bit range nine times and a part of a tenth.
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<std::uint16_t>((i * 7919) & 0x7FFF);
    const Surface16 surface{kWidth, kHeight, kWidth, ring};
    // This is 23803, so the top left pixel shows ring[23803]. The picture wraps to ring[0] at
    // column 517 of row 442, since 442 * 640 + 517 + 23803 = 307200.
    const std::uint32_t start = kWidth * 37 + 123;
    auto shown = [&](int c, int r) {
        return ring[(static_cast<std::size_t>(r) * kWidth + c + start) % ring.size()];
    };

    struct Path {
        PixelFormat format;
        Rgb8 (*expected)(std::uint16_t);
    };
    // The 565 path expects the colour after rgb555To565, so the green compared is the six-bit
    // value that conversion produces.
    const Path paths[] = {{PixelFormat::RGB555, expand555},
                          {PixelFormat::RGB565, [](std::uint16_t c) { return expand565(rgb555To565(c)); }}};
    // SDL's first choice of renderer here, then the software one every machine has.
    for (const char* renderer : {"", "software"}) {
        SCOPED_TRACE(std::string("renderer ") + renderer);
        // The empty name keeps the window made by SetUp; only a named renderer needs a new one.
        if (renderer[0] != '\0') {
            velmor::test::keepLoadedLibrariesResident();
            m_window.reset();
            // SDL reads the hint while it creates a renderer, so it is set just before the window
            // is made and reset straight after, also when creation fails, to keep it from reaching
            // later windows.
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
            std::string why;
            m_window = SdlWindow::create("Velmor Online", Size{kWidth, kHeight}, &why);
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
            ASSERT_TRUE(m_window) << why;
            settle();
        }
        Display& display = m_window->display();
        EXPECT_EQ(display.setMode(DisplayMode{kWidth, kHeight, false}).fullScreen, false);
        for (const Path& path : paths) {
            SCOPED_TRACE(path.format == PixelFormat::RGB555 ? "RGB555" : "RGB565");
            display.setFormat(path.format);
            ASSERT_TRUE(display.present(surface, start));
            settle();
            ASSERT_TRUE(display.present(surface, start));
            std::string why;
            const std::vector<Rgb8> got =
                velmor::test::screenshotWindow(m_window->sdlWindow(), kWidth, kHeight, &why);
            // Stops here when the screenshot failed or has another size, since the loops below
            // index got by the frame's dimensions.
            ASSERT_EQ(got.size(), ring.size()) << why;
            int wrong = 0, reducedWrong = 0;
            for (int r = 0; r < kHeight; ++r)
                for (int c = 0; c < kWidth; ++c) {
                    const std::uint16_t source = shown(c, r);
                    const Rgb8 want = path.expected(source);
                    const Rgb8 have = got[static_cast<std::size_t>(r) * kWidth + c];
                    // The count rises only for a mismatch, and only the first five are printed, so
                    // a wholly wrong frame does not flood the log.
                    if (have != want && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << c << "," << r << " of colour 0x" << std::hex << source
                                      << ": got " << int(have.r) << "," << int(have.g) << "," << int(have.b)
                                      << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b);
                    // Both paths carry the same 15-bit picture: the top five bits of each
                    // channel give the source colour back.
                    const auto reduced = static_cast<std::uint16_t>(((have.r >> 3) << 10) |
                                                                    ((have.g >> 3) << 5) | (have.b >> 3));
                    if (reduced != source) ++reducedWrong;
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(reducedWrong, 0);
        }
    }
}

TEST_F(SdlOnXvfb, ModesFallBackToSizesThatFit) {
    Display& display = m_window->display();
    EXPECT_EQ(display.desktopBitsPerPixel(), 32);  // a 24-bit screen keeps 32 bits a pixel
    EXPECT_EQ(display.desktopSize().width, 1024);  // the X server's screen
    EXPECT_EQ(display.desktopSize().height, 768);

    struct Case {
        DisplayMode wanted, got;
    };
    // The cases run in order on the same window, so they also cover the changes between modes,
    // such as leaving full screen for 800x600.
    const Case cases[] = {
        {{1024, 768, true}, {1024, 768, true}},  // the desktop's own size
        {{1280, 1024, true}, {640, 480, true}},  // larger than the desktop
        {{640, 480, true}, {640, 480, true}},
        {{800, 600, false}, {800, 600, false}},
        // Sizes no window can have: the desktop's at most, the standard one for none.
        {{100000, 100000, false}, {1024, 768, false}},
        {{0, -5, false}, {640, 480, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wanted.width) + "x" + std::to_string(c.wanted.height));
        const DisplayMode got = display.setMode(c.wanted);
        EXPECT_EQ(got.width, c.got.width);
        EXPECT_EQ(got.height, c.got.height);
        EXPECT_EQ(got.fullScreen, c.got.fullScreen);
        EXPECT_EQ(display.mode().width, c.got.width);
        const Surface16 frame = display.beginFrame();
        EXPECT_EQ(frame.width, c.got.width);
        // The frame's pixels are packed without padding: 800x600 has to give exactly 480000 of
        // them.
        EXPECT_EQ(frame.pixels.size(), static_cast<std::size_t>(c.got.width) * c.got.height);
        EXPECT_TRUE(display.endFrame());
        settle();
        // The client area is the frame, also when it is scaled to the desktop.
        EXPECT_EQ(m_window->clientSize().width, c.got.width);
        EXPECT_EQ(m_window->clientSize().height, c.got.height);
    }
}

TEST_F(SdlOnXvfb, FullScreenCursorIsInFramePixels) {
    // 640x480 fills the 1024x768 desktop exactly at 1.6 desktop pixels a frame pixel.
    ASSERT_TRUE(m_window->display().setMode(DisplayMode{640, 480, true}).fullScreen);
    settle();
    // The warp is in desktop pixels, so the expected position is 512 / 1.6 = 320 and 384 / 1.6 =
    // 240.
    SDL_WarpMouseInWindow(m_window->sdlWindow(), 512, 384);
    settle();
    EXPECT_EQ(m_window->cursorInClient().x, 320);
    EXPECT_EQ(m_window->cursorInClient().y, 240);
}

TEST_F(SdlOnXvfb, ThePlatformLayerStartsThisBackendAndASignalEndsTheWait) {
    velmor::test::keepLoadedLibrariesResident();
    // The fixture's own window and SDL session end first, so that plat::startup has to bring the
    // backend up itself. TearDown later finds no window and calls sdl::shutdown once more.
    m_window.reset();
    sdl::shutdown();
    std::string why;
    ASSERT_TRUE(plat::startup(false, &why)) << why;
    EXPECT_EQ(plat::backend(), Backend::Sdl);
    std::unique_ptr<Window> window = plat::createWindow("Velmor Online", Size{640, 480}, &why);
    ASSERT_TRUE(window) << why;
    ASSERT_NE(dynamic_cast<SdlWindow*>(window.get()), nullptr);
    EXPECT_EQ(plat::mainWindow(), window.get());
    Event e;
    // Empties the queue so that the next event polled after the wait can be checked as the
    // signal's.
    while (window->pollEvent(e)) {
    }

    // Must come before the thread starts, because the default action of SIGTERM would end the test
    // process.
    plat::installQuitSignals();
    // The pause gives the main thread time to enter its wait. raise() delivers to the calling
    // thread, so the handler runs on the sender and the waiting thread has to be woken from there.
    std::thread sender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::raise(SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    window->waitForActivity({}, 10000);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Joined before the checks, since a fatal one would return from the test and destroy a thread
    // that is still joinable, which terminates the process.
    sender.join();
    // Half of the wait's own 10000 limit, so running into the timeout fails the test.
    EXPECT_LT(waited, std::chrono::seconds(5));
    ASSERT_TRUE(window->pollEvent(e));
    EXPECT_EQ(e.type, EventType::Quit);

    velmor::test::keepLoadedLibrariesResident();
    window.reset();
    plat::shutdown();
}

TEST_F(SdlOnXvfb, WindowPropertiesAndClipboard) {
    m_window->setTitle("Velmor Online - Test");
    EXPECT_EQ(m_window->title(), "Velmor Online - Test");
    m_window->setTitle(
        "Velmor Online - Gr\xFC\xDF"
        "e");  // the client's 8-bit text
    EXPECT_EQ(m_window->title(),
              "Velmor Online - Gr\xC3\xBC\xC3\x9F"
              "e");
    m_window->setClientSize(Size{800, 600});
    settle();
    EXPECT_EQ(m_window->clientSize().width, 800);
    EXPECT_EQ(m_window->clientSize().height, 600);
    m_window->setPosition(Point{40, 30});
    settle();
    EXPECT_EQ(m_window->position().x, 40);
    EXPECT_EQ(m_window->position().y, 30);

    SDL_WarpMouseInWindow(m_window->sdlWindow(), 100, 50);
    settle();
    EXPECT_EQ(m_window->cursorInClient().x, 100);
    EXPECT_EQ(m_window->cursorInClient().y, 50);
    m_window->showSystemCursor(false);
    // SDL_QUERY returns the current state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    m_window->showSystemCursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // The last character lies beyond U+FFFF, so it is a surrogate pair in UTF-16 and must come
    // back whole.
    const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001D11E";
    sdl::setClipboardText(text);
    EXPECT_EQ(sdl::clipboardText(), text);
}

}  // namespace

namespace {

// The colour cursor: the X server shows the picture given to the window, with colour 0
// transparent and its hot spot, and a second picture replaces the first.
TEST_F(SdlOnXvfb, TheColourCursorIsThePictureGiven) {
    constexpr int w = 20, h = 21;
    std::vector<std::uint16_t> picture(w * h, 0);
    // Paints a triangle on and below the diagonal and leaves row 0 and both side columns at colour
    // 0. The shape is lopsided, so a mirrored or transposed cursor would fail. The blue of 7 keeps
    // painted pixels from being 0; pixel 1,1 is 30 << 10 | 1 << 5 | 7 = 0x7827.
    for (int y = 1; y < h; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (x <= y)
                picture[static_cast<std::size_t>(y * w + x)] =
                    static_cast<std::uint16_t>((31 - x) << 10 | y << 5 | 7);
    ASSERT_TRUE(m_window->setCursorImage(picture, {w, h}, {1, 1}));
    m_window->showSystemCursor(true);
    // The pointer has to be over the window for the server to show this window's cursor.
    SDL_WarpMouseInWindow(m_window->sdlWindow(), 100, 100);
    settle();
    std::string why;
    const velmor::test::CursorShot shot = velmor::test::currentCursor(m_window->sdlWindow(), &why);
    if (shot.argb.empty()) GTEST_SKIP() << "the X cursor cannot be read: " << why;
    ASSERT_EQ(shot.width, w);
    ASSERT_EQ(shot.height, h);
    EXPECT_EQ(shot.hotX, 1);
    EXPECT_EQ(shot.hotY, 1);
    for (int i = 0; i < w * h; ++i) {
        const std::uint16_t p = picture[static_cast<std::size_t>(i)];
        const Rgb8 rgb = expand555(p);
        // Colour 0 becomes fully transparent and the rest opaque: 0x7827 widens to 247, 8, 57 and
        // gives 0xFFF70839.
        const std::uint32_t want = p == 0 ? 0u : 0xFF000000u | rgb.r << 16 | rgb.g << 8 | rgb.b;
        ASSERT_EQ(shot.argb[static_cast<std::size_t>(i)], want) << "pixel " << i % w << "," << i / w;
    }
    // Differs from the first picture in size and hot spot, so a cursor left over from before would
    // be noticed.
    std::vector<std::uint16_t> second(8 * 8, 0x7FFF);
    ASSERT_TRUE(m_window->setCursorImage(second, {8, 8}, {4, 4}));
    settle();
    const velmor::test::CursorShot next = velmor::test::currentCursor(m_window->sdlWindow(), &why);
    EXPECT_EQ(next.width, 8);
    EXPECT_EQ(next.hotX, 4);
}

}  // namespace

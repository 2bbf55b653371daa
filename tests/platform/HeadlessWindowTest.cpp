// The headless window's event queue, its waits, quit signals and its display.
#include "platform/headless/HeadlessWindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "platform/Platform.h"

namespace {
using Clock = std::chrono::steady_clock;

// Measures on the steady clock, which a ManualClock does not move, so tests can tell real waiting
// from simulated time. The cast drops part milliseconds, and the lower bounds below leave room for
// that.
long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

plat::Event MakeEvent(plat::EventType type) {
    plat::Event event;
    event.type = type;
    return event;
}

// Starts the platform and creates one window for each test. SetUp uses ASSERT so that no test body
// runs with a null `window`.
class HeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::startup(true, nullptr));
        auto created = plat::createWindow("test", {640, 480}, nullptr);
        ASSERT_NE(created, nullptr);
        m_owned = std::move(created);
        // createWindow hands back the general Window type; this gives the same main window as a
        // HeadlessWindow, with the injection and inspection calls the tests need.
        window = plat::headlessMainWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The window goes before the platform it was created on is shut down.
        m_owned.reset();
        plat::shutdown();
    }

    // Borrowed from `m_owned`: valid from the end of SetUp until TearDown resets the owner.
    plat::HeadlessWindow* window = nullptr;

private:
    std::unique_ptr<plat::Window> m_owned;
};
}  // namespace

TEST_F(HeadlessWindowTest, EventsComeOutInOrderAndMoveTheWindowState) {
    plat::Event move = MakeEvent(plat::EventType::MouseMove);
    move.x = 12;
    move.y = 34;
    move.timeMs = 5;
    plat::Event blur = MakeEvent(plat::EventType::Activate);
    blur.active = false;
    plat::Event resize = MakeEvent(plat::EventType::Resize);
    resize.width = 800;
    resize.height = 600;
    // All three are queued before the first poll, so each check below depends on the order in
    // which they come out.
    for (const auto& e : {move, blur, resize}) window->injectEvent(e);
    EXPECT_EQ(window->pendingEvents(), 3u);

    plat::Event got;
    ASSERT_TRUE(window->pollEvent(got));
    EXPECT_EQ(got.type, plat::EventType::MouseMove);
    EXPECT_EQ(got.timeMs, 5u);
    EXPECT_EQ(window->cursorInClient().x, 12);
    EXPECT_EQ(window->cursorInClient().y, 34);
    ASSERT_TRUE(window->pollEvent(got));
    EXPECT_FALSE(window->hasFocus());
    ASSERT_TRUE(window->pollEvent(got));
    EXPECT_EQ(window->clientSize().width, 800);
    // A resize reaches the display's mode as well as the client size.
    EXPECT_EQ(window->display().mode().height, 600);
    EXPECT_FALSE(window->pollEvent(got));
}

TEST_F(HeadlessWindowTest, WaitReturnsAtOnceWhenEventsArePending) {
    window->injectEvent(MakeEvent(plat::EventType::Expose));
    auto start = Clock::now();
    // The empty list means no handles are watched, so only the queued event can end this wait
    // before its 5000 ms.
    window->waitForActivity({}, 5000);
    EXPECT_LT(ElapsedMs(start), 1000);
}

TEST_F(HeadlessWindowTest, WaitWithNothingLastsTheTimeout) {
    auto start = Clock::now();
    window->waitForActivity({}, 40);
    long elapsed = ElapsedMs(start);
    // The 5 ms of slack covers rounding; the upper bound is loose so that a busy machine does not
    // fail the test.
    EXPECT_GE(elapsed, 35);
    EXPECT_LT(elapsed, 2000);
}

TEST_F(HeadlessWindowTest, PostFromAnotherThreadEndsTheWait) {
    std::thread poster([this] {
        // The pause makes it likely that the main thread is already inside the wait when the event
        // is posted.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window->postEvent(MakeEvent(plat::EventType::MusicEnded));
    });
    auto start = Clock::now();
    window->waitForActivity({}, 10000);
    // Joined before any ASSERT can leave the test, because destroying a thread that is still
    // joinable ends the process.
    poster.join();
    EXPECT_LT(ElapsedMs(start), 5000);
    plat::Event got;
    ASSERT_TRUE(window->pollEvent(got));
    EXPECT_EQ(got.type, plat::EventType::MusicEnded);
    EXPECT_NE(got.timeMs, 0u);  // stamped when posted
}

TEST_F(HeadlessWindowTest, ReadableSocketEndsTheWaitAndIsReported) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    plat::PollEntry entries[2];
    entries[0].handle = fds[0];
    // The read end of a pipe with one byte in it stands for a socket with data, as the wait only
    // deals in handles.
    entries[0].wantRead = true;
    entries[1].handle = fds[1];
    // Asks to read from the write end, which has nothing to give. It shows that the result is set
    // per entry and not for the whole list.
    entries[1].wantRead = true;
    auto start = Clock::now();
    window->waitForActivity(entries, 10000);
    EXPECT_LT(ElapsedMs(start), 5000);
    EXPECT_TRUE(entries[0].readable);
    EXPECT_FALSE(entries[1].readable);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(HeadlessWindowTest, ManualClockMovesInPlaceOfWaiting) {
    plat::ManualClock clock(1000);
    plat::installClock(&clock);
    auto start = Clock::now();
    window->waitForActivity({}, 60000);
    EXPECT_LT(ElapsedMs(start), 5000);
    // The whole timeout is added to the clock at once: 1000 + 60000.
    EXPECT_EQ(plat::tickMs(), 61000u);
    window->injectEvent(MakeEvent(plat::EventType::Expose));
    window->waitForActivity({}, 500);
    EXPECT_EQ(plat::tickMs(), 61000u);  // an event was waiting: no time passes
    // The installed clock is a local of this test, so it has to be taken out before it is
    // destroyed.
    plat::installClock(nullptr);
}

TEST_F(HeadlessWindowTest, QuitSignalBecomesQuitEventAndEndsTheWait) {
    // Comes before the thread starts, since the default action of SIGTERM would end the test
    // process.
    plat::installQuitSignals();
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::kill(::getpid(), SIGTERM);
    });
    auto start = Clock::now();
    window->waitForActivity({}, 10000);
    signaller.join();
    EXPECT_LT(ElapsedMs(start), 5000);
    EXPECT_TRUE(plat::quitSignalled());
    plat::Event got;
    ASSERT_TRUE(window->pollEvent(got));
    EXPECT_EQ(got.type, plat::EventType::Quit);
    EXPECT_FALSE(window->pollEvent(got));  // one signal, one Quit

    ::raise(SIGINT);
    // raise() returns only after the handler has run, so the signal can be polled here without a
    // wait.
    ASSERT_TRUE(window->pollEvent(got));
    EXPECT_EQ(got.type, plat::EventType::Quit);
    EXPECT_FALSE(window->pollEvent(got));

    // Taken signals leave nothing in the pipe: the next wait sleeps out its time.
    start = Clock::now();
    window->waitForActivity({}, 100);
    EXPECT_GE(ElapsedMs(start), 90);
}

// No real desktop is behind this window, so each call can only be checked through the getter that
// reports the recorded value.
TEST_F(HeadlessWindowTest, RecordsCursorCaptureAndTextInput) {
    window->showSystemCursor(false);
    window->captureMouse(true);
    window->startTextInput(true);
    window->setMinimumSize({640, 480});
    window->setTitle("renamed");
    EXPECT_FALSE(window->systemCursorShown());
    EXPECT_TRUE(window->mouseCaptured());
    EXPECT_TRUE(window->textInputOn());
    EXPECT_EQ(window->minimumSize().width, 640);
    EXPECT_EQ(window->title(), "renamed");
}

// --- display ---

namespace {
// A 4x2 ring whose pixel values are their own indexes.
struct Ring {
    std::vector<std::uint16_t> pixels{0, 1, 2, 3, 4, 5, 6, 7};
    // The span points into `pixels`, so the Ring has to outlive each surface it hands out.
    plat::Surface16 surface() { return {4, 2, 4, std::span<std::uint16_t>(pixels)}; }
};
}  // namespace

TEST(HeadlessDisplay, PresentUndoesTheRingOffset) {
    plat::HeadlessDisplay display({4, 2});
    Ring ring;
    ASSERT_TRUE(display.present(ring.surface(), 6));
    plat::Surface16 frame = display.lastFrame();
    ASSERT_EQ(frame.width, 4);
    ASSERT_EQ(frame.height, 2);
    // Frame pixel i is ring cell (6 + i) % 8: the first two are 6 and 7, then it wraps to 0.
    const std::vector<std::uint16_t> expected{6, 7, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::vector<std::uint16_t>(frame.pixels.begin(), frame.pixels.end()), expected);
    EXPECT_EQ(display.presentCount(), 1u);
}

TEST(HeadlessDisplay, Rgb565FramesAreConverted) {
    plat::HeadlessDisplay display({2, 1});
    display.setFormat(plat::PixelFormat::RGB565);
    // The source stays 5-5-5; present converts on the way to the frame. Green 16 sits at bit 5,
    // which is 0x0200, and comes out as 33 << 5 = 0x0420.
    std::vector<std::uint16_t> pixels{0x7FFF, 0x0200};  // white; green 16 of 31
    ASSERT_TRUE(display.present({2, 1, 2, std::span<std::uint16_t>(pixels)}, 0));
    plat::Surface16 frame = display.lastFrame();
    EXPECT_EQ(frame.pixels[0], 0xFFFF);
    EXPECT_EQ(frame.pixels[1], 0x0420);  // 16 -> 33 in six bits
    EXPECT_EQ(display.lastFrameFormat(), plat::PixelFormat::RGB565);
}

TEST(HeadlessDisplay, LostPresentKeepsThePreviousFrame) {
    plat::HeadlessDisplay display({4, 2});
    Ring ring;
    ASSERT_TRUE(display.present(ring.surface(), 0));
    display.failNextPresent();
    // Offset 3 would put a 3 in the first pixel, so the 0 found below proves that the old frame
    // was kept. The lost present is counted apart from the good ones.
    EXPECT_FALSE(display.present(ring.surface(), 3));
    EXPECT_EQ(display.lastFrame().pixels[0], 0);
    EXPECT_EQ(display.presentCount(), 1u);
    EXPECT_EQ(display.lostCount(), 1u);
    // The failure covers one call only, and the same present now goes through.
    EXPECT_TRUE(display.present(ring.surface(), 3));
    EXPECT_EQ(display.lastFrame().pixels[0], 3);
}

TEST(HeadlessDisplay, FullScreenFallsBackToSmallerModes) {
    struct Case {
        std::vector<plat::Size> screen;
        plat::DisplayMode wanted;
        plat::DisplayMode got;
    };
    // The columns are the sizes the screen offers, the mode asked for and the mode expected. A
    // full-screen request that does not fit falls to 640x480 and, if that is absent too, leaves
    // the 320x240 window as it was. A windowed request succeeds even with an empty list.
    const Case cases[] = {
        {{{1024, 768}, {800, 600}, {640, 480}}, {1024, 768, true}, {1024, 768, true}},
        {{{800, 600}, {640, 480}}, {1024, 768, true}, {640, 480, true}},  // no 800x600 step
        {{{640, 480}}, {1024, 768, true}, {640, 480, true}},
        {{{640, 480}}, {800, 600, true}, {640, 480, true}},
        {{{1024, 768}}, {800, 600, true}, {320, 240, false}},  // nothing fits: stays windowed
        {{}, {640, 480, false}, {640, 480, false}},
    };
    for (const Case& c : cases) {
        plat::HeadlessDisplay display({320, 240});
        display.setFullScreenSizes(c.screen);
        plat::DisplayMode got = display.setMode(c.wanted);
        EXPECT_EQ(got.width, c.got.width) << c.wanted.width;
        EXPECT_EQ(got.height, c.got.height) << c.wanted.width;
        EXPECT_EQ(got.fullScreen, c.got.fullScreen) << c.wanted.width;
        // The returned mode, the stored mode and the frame to draw into have to agree, or a caller
        // would draw at the wrong size.
        EXPECT_EQ(display.mode().width, got.width);
        EXPECT_EQ(display.beginFrame().width, got.width);
    }
}

TEST(HeadlessDisplay, WindowSizeComesBackAfterFullScreen) {
    plat::HeadlessDisplay display({640, 480});
    EXPECT_EQ(display.desktopBitsPerPixel(), 16);
    EXPECT_EQ(display.desktopSize().width, 1024);  // the pretend screen
    EXPECT_EQ(display.desktopSize().height, 768);
    display.setMode({800, 600, true});
    // A size set during full screen is only remembered. It takes effect when the mode goes back to
    // windowed below.
    display.setWindowSize({700, 500});
    EXPECT_EQ(display.mode().width, 800);  // full screen keeps its size
    display.setMode({display.windowSize().width, display.windowSize().height, false});
    EXPECT_EQ(display.mode().width, 700);
}

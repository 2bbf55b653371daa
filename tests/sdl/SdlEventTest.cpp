// SDL events in, plat::Events out: keys, text, mouse, window changes, posts and waiting.
// These run on SDL's offscreen video driver, so they need no X server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ResidentLibraries.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlWindow.h"

namespace {

using namespace plat;
using plat::sdl::SdlWindow;

// Each test pushes raw SDL events into SDL's own queue and reads the translated ones back through
// drain. SDL and the window are started anew for every test, so no key, mouse or queue state
// carries over.
class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override {
        bool offscreen = false;
        // SDL lists its built-in drivers before it is initialised, so this can be asked first.
        // After a skip the test body does not run but TearDown still does, with no window to
        // reset.
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
            offscreen |= SDL_strcmp(SDL_GetVideoDriver(i), "offscreen") == 0;
        if (!offscreen)
            GTEST_SKIP() << "this SDL has no offscreen video driver: event translation is not tested";
        ::unsetenv("VELMOR_HEADLESS");
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The environment has to be set by now, because SDL reads SDL_VIDEODRIVER when its video
        // part starts.
        std::string why;
        ASSERT_TRUE(sdl::startup(&why)) << why;
        m_window = SdlWindow::create("events", Size{640, 480}, &why);
        ASSERT_TRUE(m_window) << why;
        // Opening a window can queue events of its own. They are thrown away so that a test sees
        // only what it pushed.
        drain();
    }
    void TearDown() override {
        velmor::test::keepLoadedLibrariesResident();
        // The window goes before the SDL it was created with.
        m_window.reset();
        sdl::shutdown();
    }

    std::vector<Event> drain() {
        std::vector<Event> events;
        Event e;
        while (m_window->pollEvent(e)) events.push_back(e);
        return events;
    }

    // The pressed or released state follows from the type, so the two cannot disagree. Fields not
    // set here stay zero.
    void pushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        // SDL_PushEvent gives 1 when the event was queued, 0 when a filter took it and a negative
        // number on an error.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void pushText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id();
        // The event holds the text in a small fixed array, and a longer string would be cut, so
        // the tests keep their texts short.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // A window of 0 means the fixture's own; SDL gives no window the id 0. Another id lets a test
    // check that foreign events are ignored.
    void pushButton(Uint32 type, Uint8 button, Uint8 clicks, int x, int y, Uint32 window = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window ? window : id();
        e.button.button = button;
        e.button.clicks = clicks;
        e.button.x = x, e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // The event's two data fields stay zero, so a size that a test reads back cannot have come
    // from the event.
    void pushWindowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id();
        e.window.event = which;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // For events that belong to no window, such as quitting or a renderer reset.
    void pushType(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    Uint32 id() const { return SDL_GetWindowID(m_window->sdlWindow()); }

    // Null when SetUp skipped or failed before creating it; the helpers that need the window's id
    // must not be called then.
    std::unique_ptr<SdlWindow> m_window;
};

// The first three fields are what SDL reports, the last two what the client has to see.
struct KeyCase {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
    std::uint32_t virtualKey;
    // Keys of the extended set have 0xE0 in the high byte: Return is 0x1C and the keypad's Enter
    // 0xE01C, though both are vk::Return.
    std::uint32_t scanCode;
};

TEST_F(SdlEvents, KeysBecomeVirtualKeysWithPcScanCodes) {
    // The virtual key follows the layout's symbol and the scan code the physical position. Num
    // Lock changes only the former: keypad 8 is Numpad0 + 8 with it and Up without, at 0x48 both
    // times, while the separate arrow key is 0xE048.
    const KeyCase cases[] = {
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 'A', 0x1E},
        // A German layout: the key in the Y position types z and is VK 'Z'.
        {SDL_SCANCODE_Y, SDLK_z, KMOD_NONE, 'Z', 0x15},
        {SDL_SCANCODE_1, SDLK_1, KMOD_NONE, '1', 0x02},
        {SDL_SCANCODE_0, SDLK_0, KMOD_NONE, vk::Key0, 0x0B},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, vk::F1, 0x3B},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, vk::F12, 0x58},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, vk::Escape, 0x01},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, vk::Return, 0x1C},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, vk::Return, 0xE01C},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, vk::Up, 0xE048},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, vk::Next, 0xE051},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, vk::Delete, 0xE053},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, vk::Numpad0 + 8, 0x48},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, vk::Up, 0x48},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, vk::Decimal, 0x53},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NONE, vk::Multiply, 0x37},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, vk::Divide, 0xE035},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE, vk::Shift, 0x2A},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NONE, vk::Control, 0xE01D},
        {SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE, vk::Menu, 0xE038},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, 0xBA, 0x27},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_NONE, 0xBF, 0x35},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, 0xC0, 0x29},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, 0xDB, 0x1A},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_NONE, 0xDE, 0x28},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, vk::Pause, 0x45},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        pushKey(SDL_KEYDOWN, c.scancode, c.sym, c.mod);
        pushKey(SDL_KEYUP, c.scancode, c.sym, c.mod);
        std::vector<Event> events = drain();
        // Return and Escape also type their character, checked below.
        ASSERT_GE(events.size(), 2u);
        // The first and last events are looked at, since a Char event may sit between the key down
        // and the key up.
        EXPECT_EQ(events.front().type, EventType::KeyDown);
        EXPECT_EQ(events.front().virtualKey, c.virtualKey);
        EXPECT_EQ(events.front().scanCode, c.scanCode);
        EXPECT_EQ(events.back().type, EventType::KeyUp);
        EXPECT_EQ(events.back().virtualKey, c.virtualKey);
    }
}

TEST_F(SdlEvents, KeysCarryRepeatAndModifiers) {
    // One left and one right modifier: both sides end up in the same flag, so the client cannot
    // tell them apart.
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, KMOD_LSHIFT | KMOD_RALT, 1);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, KMOD_RCTRL, 0);
    const std::vector<Event> events = drain();
    // At least two, because a key with Ctrl may add a character. That would follow the second key
    // down and leave the indexes 0 and 1 as they are.
    ASSERT_GE(events.size(), 2u);
    EXPECT_TRUE(events[0].repeat);
    EXPECT_EQ(events[0].modifiers, ModShift | ModAlt);
    EXPECT_FALSE(events[1].repeat);
    EXPECT_EQ(events[1].modifiers, ModCtrl);
    EXPECT_NE(events[0].timeMs, 0u);
}

TEST_F(SdlEvents, KeysThatTypeOnWindowsAlsoGiveTheirCharacter) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        char16_t typed;  // 0: no Char event
    };
    // Ctrl with a letter types the letter's place in the alphabet: A gives 1 and Z gives 26, which
    // is 0x1A. Holding Shift as well makes no difference.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x0D},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 0x0D},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 0x08},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, 0x09},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 0x1B},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 0x01},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL | KMOD_SHIFT, 0x1A},
        // Plain letters come as text from SDL; Alt makes a menu key that types nothing.
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 0},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        pushKey(SDL_KEYDOWN, c.scancode, c.sym, c.mod);
        pushKey(SDL_KEYUP, c.scancode, c.sym, c.mod);
        const std::vector<Event> events = drain();
        std::vector<char16_t> typed;
        for (const Event& e : events)
            if (e.type == EventType::Char) typed.push_back(e.character);
        // Only characters are ruled out here; the key down and key up still arrive.
        if (c.typed == 0) {
            EXPECT_TRUE(typed.empty());
        } else {
            ASSERT_EQ(typed.size(), 1u);
            EXPECT_EQ(typed[0], c.typed);
            // The character follows its key down, before the key up.
            ASSERT_EQ(events.size(), 3u);
            EXPECT_EQ(events[1].type, EventType::Char);
        }
    }
}

TEST_F(SdlEvents, TextBecomesUtf16Units) {
    // These 10 bytes of UTF-8 become 5 units: one each for the first three characters and two for
    // the clef.
    pushText("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");  // a, e acute, euro sign, G clef
    pushText("\xFF");                                   // not UTF-8 at all
    std::u16string typed;
    for (const Event& e : drain()) {
        EXPECT_EQ(e.type, EventType::Char);
        typed += e.character;
    }
    // The invalid byte is not lost: it arrives as the replacement character U+FFFD, the sixth
    // unit.
    EXPECT_EQ(typed, std::u16string(u"a\u00E9\u20AC\U0001D11E\uFFFD"));
    ASSERT_EQ(typed.size(), 6u);
    // The clef is U+1D11E. Less 0x10000 that is 0xD11E, whose upper ten bits 0x34 give 0xD834 and
    // whose lower ten bits 0x11E give 0xDD1E.
    EXPECT_EQ(typed[3], 0xD834);
    EXPECT_EQ(typed[4], 0xDD1E);
}

TEST_F(SdlEvents, TextTypedWithLeftAltIsDroppedButAltGrTypes) {
    // An SDL text event carries no modifiers, so whether to drop the text has to be remembered
    // from the key down before it. That is why each text is pushed right after its key.
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z, KMOD_LALT);
    pushText("z");
    // Right Alt is AltGr, which types characters on many layouts, so it must not silence the text
    // as left Alt does.
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT);
    pushText("@");
    std::u16string typed;
    for (const Event& e : drain())
        if (e.type == EventType::Char) typed += e.character;
    EXPECT_EQ(typed, u"@");
}

TEST_F(SdlEvents, MouseButtonsMotionAndWheel) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id();
    motion.motion.x = 10, motion.motion.y = 20;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    // The third argument is SDL's click count: 1 gives a plain down, 2 a double click, and 3 a
    // plain down again. The releases are the same for all counts.
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 11, 21);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 11, 21);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 12, 22);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 12, 22);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 12, 22);  // a third click is a click again
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 300, 400);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 5, 6);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 5, 6);              // no such button here
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6, id() + 7);  // another window's
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id();
    wheel.wheel.y = 2;
    ASSERT_EQ(SDL_PushEvent(&wheel), 1);
    wheel.wheel.y = 1;
    // A flipped wheel reports the opposite sign, so this 1 has to arrive as -1.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ASSERT_EQ(SDL_PushEvent(&wheel), 1);

    struct Expected {
        EventType type;
        MouseButton button;
        int x, y, wheel;
    };
    // Twelve events go in and ten come out: the X1 button and the press in the other window leave
    // no trace.
    const Expected expected[] = {
        {EventType::MouseMove, MouseButton::None, 10, 20, 0},
        {EventType::MouseDown, MouseButton::Left, 11, 21, 0},
        {EventType::MouseUp, MouseButton::Left, 11, 21, 0},
        {EventType::MouseDoubleClick, MouseButton::Left, 12, 22, 0},
        {EventType::MouseUp, MouseButton::Left, 12, 22, 0},
        {EventType::MouseDown, MouseButton::Left, 12, 22, 0},
        {EventType::MouseDown, MouseButton::Right, 300, 400, 0},
        {EventType::MouseUp, MouseButton::Middle, 5, 6, 0},
        // The wheel is reported where the mouse was last seen.
        {EventType::MouseWheel, MouseButton::None, 5, 6, 2},
        {EventType::MouseWheel, MouseButton::None, 5, 6, -1},
    };
    const std::vector<Event> events = drain();
    // This has to stop the test on a mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].type, expected[i].type);
        EXPECT_EQ(events[i].button, expected[i].button);
        EXPECT_EQ(events[i].x, expected[i].x);
        EXPECT_EQ(events[i].y, expected[i].y);
        EXPECT_EQ(events[i].wheel, expected[i].wheel);
    }
}

TEST_F(SdlEvents, WindowChangesAndQuit) {
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    pushWindowEvent(SDL_WINDOWEVENT_MOVED);  // nothing for the client
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    pushType(SDL_QUIT);
    const std::vector<Event> events = drain();
    // Seven events were pushed, and the move is the one that gives nothing. Closing the window and
    // SDL's own quit each give a Quit.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, EventType::Resize);
    // The pushed event carried no size, so the numbers are those of the window itself.
    EXPECT_EQ(events[0].width, 640);
    EXPECT_EQ(events[0].height, 480);
    EXPECT_EQ(events[1].type, EventType::Activate);
    EXPECT_TRUE(events[1].active);
    EXPECT_EQ(events[2].type, EventType::Activate);
    EXPECT_FALSE(events[2].active);
    EXPECT_EQ(events[3].type, EventType::Expose);
    EXPECT_EQ(events[4].type, EventType::Quit);
    EXPECT_EQ(events[5].type, EventType::Quit);
}

TEST_F(SdlEvents, LostRendererDropsOneFrameAndAsksForAPaint) {
    Display& display = m_window->display();
    // One 16-bit pixel for each point of the 640 × 480 window.
    std::vector<std::uint16_t> pixels(640 * 480, 0x7FFF);
    const Surface16 ring{640, 480, 640, pixels};
    // After the first kind of reset the contents of render targets are gone; after the second the
    // textures themselves have to be made again. The client must see the same behaviour for both.
    for (Uint32 reset : {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}) {
        SCOPED_TRACE(reset);
        EXPECT_TRUE(display.present(ring, 0));
        pushType(reset);
        // Nothing polls between the push and this call, so present has to notice the reset by
        // itself. It drops this one frame, and the next call works again without help from the
        // caller.
        EXPECT_FALSE(display.present(ring, 0));
        EXPECT_TRUE(display.present(ring, 0));
        const std::vector<Event> events = drain();
        // The reset comes out as one request to paint, however many frames were presented around
        // it.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EventType::Expose);
    }
}

TEST_F(SdlEvents, PostsFromOtherThreadsArriveInOrderAndWakeTheWait) {
    std::thread poster([this] {
        // The pause makes it likely that the main thread is already waiting when the first post
        // comes, so that waking is really tested.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (std::uint32_t command : {40001u, 40002u, 40003u}) {
            Event e;
            e.type = EventType::Command;
            e.command = command;
            m_window->postEvent(e);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // No sockets are passed and the time-out is 10 s, so returning in under 5 s shows that a post
    // ended the wait.
    m_window->waitForActivity({}, 10000);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The wait may end at the first post. Joining makes sure that all three are queued before they
    // are drained.
    poster.join();
    EXPECT_LT(waited, std::chrono::seconds(5));
    std::vector<std::uint32_t> commands;
    for (const Event& e : drain()) {
        EXPECT_EQ(e.type, EventType::Command);
        commands.push_back(e.command);
    }
    EXPECT_EQ(commands, (std::vector<std::uint32_t>{40001, 40002, 40003}));
}

TEST_F(SdlEvents, WaitEndsOnSocketReadinessOrTimeout) {
    // A pipe takes the place of a socket: its read end becomes readable as soon as a byte is
    // written.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    PollEntry entry;
    entry.handle = fds[0];
    entry.wantRead = true;

    // Nothing happens: the wait lasts its time-out and reports nothing.
    auto start = std::chrono::steady_clock::now();
    m_window->waitForActivity(std::span(&entry, 1), 100);
    auto waited = std::chrono::steady_clock::now() - start;
    // 10 ms less than asked for, to allow for timers that round or run slightly early.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_FALSE(entry.readable);

    std::thread writer([&] {
        // The delay lets the second wait begin before the byte is there, so readiness has to
        // interrupt it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(::write(fds[1], "x", 1), 1);
    });
    start = std::chrono::steady_clock::now();
    m_window->waitForActivity(std::span(&entry, 1), 10000);
    waited = std::chrono::steady_clock::now() - start;
    // The thread writes to fds[1], so it has to end before the pipe is closed and fds goes out of
    // scope.
    writer.join();
    EXPECT_TRUE(entry.readable);
    EXPECT_LT(waited, std::chrono::seconds(5));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(SdlEvents, StartsAgainAfterShutdown) {
    velmor::test::keepLoadedLibrariesResident();
    // Takes the same steps in the same order as TearDown, which runs once more at the end for the
    // second window.
    m_window.reset();
    sdl::shutdown();
    sdl::shutdown();  // twice is harmless
    std::string why;
    ASSERT_TRUE(sdl::startup(&why)) << why;
    m_window = SdlWindow::create("again", Size{320, 200}, &why);
    ASSERT_TRUE(m_window) << why;
    // The width is that of the new window, not the 640 of the one SetUp made, so no display state
    // survived the restart.
    EXPECT_EQ(m_window->display().mode().width, 320);
}

}  // namespace

// The main window: creation, sizing rules, key routing, the command table and accelerators,
// full screen, the browser, the colour check and the cursor timer.
#include "shared/base/app/MainWindow.h"

#include <chrono>
#include <thread>

#include "app/ServiceFakes.h"
#include "platform/NamedLock.h"
#include "shared/base/foundation/CursorTimerLock.h"
#include "shared/base/world/DirtyRect.h"
#include "support/ClientFixture.h"

namespace {

// Tests hand events straight to MainWindowProc and read the effects from the journal of the fake
// services. The window is not opened in SetUp, because several tests must change the configuration
// or the lock first.
class MainWindowTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        StartApp();
        // The cursor timer would run beside the tests; the one test about it turns the setting on
        // again.
        Config().mouseThread = false;
        fakes.Install();
    }
    // The war modes asked of the server, in order.
    std::vector<std::string> WarRequests() const { return fakes.journal.With("war "); }
    ServiceFakes fakes;
};

TEST_F(MainWindowTest, OpensAt640x480WithTheTitleAndHoldsTheWindowLock) {
    plat::HeadlessWindow& w = OpenWindow();
    EXPECT_EQ(w.clientSize().width, 640);
    EXPECT_EQ(w.clientSize().height, 480);
    EXPECT_EQ(w.title(), "Velmor Online");
    EXPECT_TRUE(plat::NamedLock::isHeld(kWindowLockName));
    // Destroying the window's state has to free the named lock as well, although the window object
    // itself still exists.
    DestroyMainWindowState();
    EXPECT_FALSE(plat::NamedLock::isHeld(kWindowLockName));
}

TEST_F(MainWindowTest, ScreenSizeSetsTheFirstClientAreaAndWhetherTheWindowResizes) {
    struct Case {
        plat::Size screen;
        const char* gamePlay;
        plat::Size client;
        bool resizes;
    };
    // The client area is 640x480 cut to the screen in each direction separately: 320x600 gives
    // 320x480. Resizing is turned off where the screen is exactly the game size, as with 800x600
    // and "800x600"; a larger or smaller screen leaves it on.
    const Case cases[] = {
        {{1024, 768}, "800x600", {640, 480}, true},
        {{640, 480}, "640x480", {640, 480}, false},
        {{800, 600}, "640x480", {640, 480}, true},
        {{800, 600}, "800x600", {640, 480}, false},
        {{600, 400}, "640x480", {600, 400}, true},  // smaller than the game: the whole screen
        {{320, 600}, "640x480", {320, 480}, true},
        {{0, 0}, "640x480", {640, 480}, true},  // a desktop that gives no size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << " " << c.gamePlay);
        // Set again for each case, because an earlier one may have switched it off.
        Config().allowWindowResize = true;
        Config().gamePlayWindowSize = c.gamePlay;
        // The window is made by hand instead of through OpenWindow, so that the desktop size can
        // be set before CreateMainWindow lays out the client area.
        window = plat::createWindow(kProductTitle, {640, 480}, nullptr);
        ASSERT_NE(window, nullptr);
        plat::headlessMainWindow()->headlessDisplay().setDesktopSize(c.screen);
        // This compares the screen with the configured game size, so it has to follow the lines
        // that set both.
        DisableWindowResizeOnSmallScreens(window->display().desktopSize());
        CreateMainWindow(*window);
        EXPECT_EQ(DisplayWindow().clientWidth, c.client.width);
        EXPECT_EQ(DisplayWindow().clientHeight, c.client.height);
        EXPECT_EQ(window->clientSize().width, c.client.width);
        EXPECT_EQ(window->clientSize().height, c.client.height);
        EXPECT_EQ(Config().allowWindowResize, c.resizes);
        // The state refers to the window, so it is taken down before the window is released; the
        // next case then starts afresh.
        DestroyMainWindowState();
        window.reset();
    }
}

TEST_F(MainWindowTest, TitleNamesTheAccountWhenBothNamesAreSetAndIsCappedAt500) {
    // The names are set before the window opens, since the title is composed at that moment.
    Config().accountName = "acct";
    Config().accountLastName = "Smith";
    plat::HeadlessWindow& w = OpenWindow();
    EXPECT_EQ(w.title(), "Velmor Online - acct Smith");
    SetMainWindowTitle(std::string(600, 'x').c_str());
    EXPECT_EQ(w.title().size(), 500u);
    // A null title gives the bare product name, even though both account names are still set.
    SetMainWindowTitle(nullptr);
    EXPECT_EQ(w.title(), "Velmor Online");
}

TEST_F(MainWindowTest, ResizeIsRaisedToTheGamePlaySizeAndRoundedToFour) {
    OpenWindow();
    struct Case {
        bool allow;
        int width, height, wantWidth, wantHeight;
        int windowWidth = 0;  // the window's own width where the screen stops it (else wantWidth)
    };
    // Sizes are raised to 640x480 and then rounded up to a multiple of four: 801x601 becomes
    // 804x604, and 1023x766 becomes 1024x768. With resizing not allowed, 900x700 falls back to
    // 640x480. A wanted width of -1 marks the case where no surface may be made.
    const Case cases[] = {{true, 801, 601, 804, 604},        {true, 500, 400, 640, 480},
                          {false, 900, 700, 640, 480},       {true, 0, 600, -1, -1},
                          {true, 1023, 700, 1024, 700},      {true, 1023, 766, 1024, 768},
                          {true, 1026, 700, 1028, 700, 1024}};  // past the 1024x768 screen
    for (const Case& c : cases) {
        // Without this the surfaces of earlier cases would be counted with those of the current
        // one.
        fakes.journal.Clear();
        Config().allowWindowResize = c.allow;
        plat::Event resize = MakeEvent(plat::EventType::Resize);
        resize.width = c.width;
        resize.height = c.height;
        MainWindowProc(resize);
        const std::vector<std::string> surfaces = fakes.journal.With("draw surface ");
        if (c.wantWidth < 0) {
            EXPECT_TRUE(surfaces.empty()) << "a zero size changes nothing";
            continue;
        }
        EXPECT_EQ(surfaces, (std::vector<std::string>{"draw surface " + std::to_string(c.wantWidth) + "x" +
                                                      std::to_string(c.wantHeight)}));
        EXPECT_EQ(DisplayWindow().clientWidth, c.wantWidth);
        // The drawing size and the window's own size may part: a request for 1026 makes a surface
        // 1028 wide, while the window stops at the 1024 of the screen.
        EXPECT_EQ(window->clientSize().width, c.windowWidth ? c.windowWidth : c.wantWidth) << c.width;
    }
}

TEST_F(MainWindowTest, HoldTabAsksForWarOnceAndPeaceOnRelease) {
    OpenWindow();
    GetLoginLink().inGame = true;
    MainWindowProc(KeyDown(plat::vk::Tab));
    // The last argument marks a key repeat. A held Tab sends these over and over, and they must
    // not ask the server again.
    MainWindowProc(KeyDown(plat::vk::Tab, plat::ModNone, true));
    MainWindowProc(KeyDown(plat::vk::Tab, plat::ModNone, true));
    // The release asks for peace, which is what sets this mode apart from the toggle in the next
    // test.
    plat::Event up = MakeEvent(plat::EventType::KeyUp);
    up.virtualKey = plat::vk::Tab;
    MainWindowProc(up);
    EXPECT_EQ(WarRequests(), (std::vector<std::string>{"war 1 4 0 0", "war 0 4 0 0"}));
}

TEST_F(MainWindowTest, TabWithoutHoldTogglesOncePerPressAndNotOutsideTheWorld) {
    OpenWindow();
    // With holding off, a press asks for the opposite of the current mode and a repeat asks for
    // nothing.
    Config().holdTabForCombat = false;
    MainWindowProc(KeyDown(plat::vk::Tab));
    EXPECT_TRUE(WarRequests().empty()) << "not in the world";
    GetLoginLink().inGame = true;
    MainWindowProc(KeyDown(plat::vk::Tab));
    MainWindowProc(KeyDown(plat::vk::Tab, plat::ModNone, true));
    // The test sets the mode itself, as no server answers here. The next press then finds war on
    // and asks for peace, "war 0".
    SetWarMode(true);
    MainWindowProc(KeyDown(plat::vk::Tab));
    EXPECT_EQ(WarRequests(), (std::vector<std::string>{"war 1 4 0 0", "war 0 4 0 0"}));
}

TEST_F(MainWindowTest, MacroWithAltDropsOnlyTheCharacterThatFollows) {
    OpenWindow();
    // The fake macros claim this key, so Alt+K runs as a macro and its character should not land
    // in the speech line.
    fakes.macros.macroKey = 'K';
    plat::Event ch = MakeEvent(plat::EventType::Char);
    ch.character = u'k';
    MainWindowProc(KeyDown('K', plat::ModAlt));
    MainWindowProc(ch);  // the system character of Alt+K: dropped
    MainWindowProc(ch);  // a later one is typed
    MainWindowProc(KeyDown('K', plat::ModAlt));
    // Any event in between cancels the pending drop, so the character after it is typed. Of the
    // three characters sent, two arrive, each as 107, the code of 'k'.
    MainWindowProc(MakeEvent(plat::EventType::MouseMove));  // not a character: nothing dropped
    MainWindowProc(ch);
    EXPECT_EQ(fakes.journal.With("line char "), (std::vector<std::string>{"line char 107", "line char 107"}));
}

TEST_F(MainWindowTest, FocusGumpGetsNavigationKeysOffsetAndNotTheSpeechLine) {
    OpenWindow();
    fakes.gumps.focusGump = true;
    // Navigation keys reach the gump with 0xE000 added, so Left, 0x25, arrives as 0xE025; this
    // keeps them apart from typed characters. The letter A gives no focus key, and none of the
    // five reaches the speech line.
    for (std::uint32_t key : {plat::vk::Left, plat::vk::Up, plat::vk::Right, plat::vk::Down, plat::vk::KeyA})
        MainWindowProc(KeyDown(key));
    EXPECT_EQ(fakes.journal.With("focus key "),
              (std::vector<std::string>{"focus key 0xE025", "focus key 0xE026", "focus key 0xE027",
                                        "focus key 0xE028"}));
    EXPECT_EQ(fakes.journal.Count("line key "), 0);
    fakes.gumps.focusGump = false;
    MainWindowProc(KeyDown(plat::vk::KeyA));
    EXPECT_EQ(fakes.journal.Count("line key "), 1);
}

TEST_F(MainWindowTest, MouseButtonsAndActivationReachTheMouseManager) {
    OpenWindow();
    auto button = [](plat::EventType type, plat::MouseButton which, std::int32_t x, std::int32_t y) {
        plat::Event event = MakeEvent(type);
        event.button = which;
        event.x = x;
        event.y = y;
        MainWindowProc(event);
    };
    button(plat::EventType::MouseDown, plat::MouseButton::Left, 10, 20);
    button(plat::EventType::MouseUp, plat::MouseButton::Left, 11, 21);
    // A press left of the client area has a negative x, which must arrive unchanged and not wrap
    // to a large positive number.
    button(plat::EventType::MouseDown, plat::MouseButton::Right, -5, 30);
    button(plat::EventType::MouseUp, plat::MouseButton::Right, 6, 7);
    plat::Event activate = MakeEvent(plat::EventType::Activate);
    activate.active = true;
    MainWindowProc(activate);  // not targeting: no cursor asked for
    CApp::state().targeting = true;
    MainWindowProc(activate);
    // The whole journal is compared, so a call too many fails as well: the first activation must
    // leave no entry, and the second, while targeting, gives the one cursor request.
    EXPECT_EQ(fakes.journal.Entries(),
              (std::vector<std::string>{"left down 10 20", "left up 11 21", "right down -5 30",
                                        "right up 6 7", "cursor 17"}));
}

TEST_F(MainWindowTest, AcceleratorsGiveTheirCommands) {
    struct Case {
        std::uint32_t key;
        std::uint8_t modifiers;
        std::optional<std::uint32_t> command;
    };
    // Modifiers must match in full: Ctrl+F without Shift and a plain Return give no command. The
    // same key can give different commands, as Z does with Ctrl and with Alt.
    const Case cases[] = {{'F', plat::ModCtrl | plat::ModShift, Command::Footsteps},
                          {plat::vk::Return, plat::ModAlt, Command::ToggleFullScreen},
                          {'Z', plat::ModCtrl, Command::CtrlZ},
                          {'Z', plat::ModAlt, Command::AltZ},
                          {'F', plat::ModCtrl, std::nullopt},
                          {plat::vk::Return, plat::ModNone, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(TranslateAccelerator(KeyDown(c.key, c.modifiers)), c.command);
}

TEST_F(MainWindowTest, CommandTableActsInAndOutOfTheWorld) {
    OpenWindow();
    auto command = [](std::uint32_t id) {
        plat::Event event = MakeEvent(plat::EventType::Command);
        event.command = id;
        MainWindowProc(event);
    };
    // Outside the world these two commands must leave no trace; the same two are sent again in the
    // world to show that the state made the difference.
    command(Command::Command43);
    command(Command::Options);
    EXPECT_TRUE(fakes.journal.With("text ").empty());
    EXPECT_TRUE(fakes.journal.With("open gump ").empty());
    GetLoginLink().inGame = true;
    command(Command::Command43);
    // Both options commands open gump 5000, which is why it is listed twice; the radar opens 5010.
    command(Command::Options);
    command(Command::OptionsToo);
    command(Command::Radar);
    command(Command::Help);
    EXPECT_EQ(fakes.journal.With("text "), (std::vector<std::string>{"text 0x43 ''"}));
    EXPECT_EQ(fakes.journal.With("open gump "),
              (std::vector<std::string>{"open gump 5000", "open gump 5000", "open gump 5010"}));
    EXPECT_EQ(fakes.journal.Count("help request"), 1);
    // The switches are compared with their values before the command, so the test does not depend
    // on the defaults.
    const bool footsteps = Config().footsteps, filter = Config().obscenityFilter;
    command(Command::Footsteps);
    command(Command::ObscenityFilter);
    EXPECT_NE(Config().footsteps, footsteps);
    EXPECT_NE(Config().obscenityFilter, filter);
    command(99999);  // unknown: a log line, nothing else
    command(Command::Close);
    EXPECT_TRUE(MainWindow().quitPosted);
    EXPECT_TRUE(GetLoginLink().quitting);
}

TEST_F(MainWindowTest, FullScreenSwitchesAndComesBackToTheWindowSize) {
    plat::HeadlessWindow& w = OpenWindow();
    plat::Event toggle = MakeEvent(plat::EventType::Command);
    toggle.command = Command::ToggleFullScreen;
    MainWindowProc(toggle);
    EXPECT_TRUE(Config().fullScreen);
    EXPECT_TRUE(w.display().mode().fullScreen);
    // The file is read back from disk while full screen is on, before the second switch writes it
    // again.
    EXPECT_NE(ReadSettingsFile(install.path("qz.cfg"))->find("FullScreen=on\r\n"), std::string::npos)
        << "each switch saves the options";
    MainWindowProc(toggle);
    EXPECT_FALSE(Config().fullScreen);
    EXPECT_FALSE(w.display().mode().fullScreen);
    EXPECT_EQ(w.clientSize().width, 640);
    EXPECT_EQ(w.clientSize().height, 480);
    // A request for the mode already in force must not flip it, unlike the toggle command above.
    SetFullScreen(false);  // already windowed: nothing
    EXPECT_FALSE(w.display().mode().fullScreen);
}

TEST_F(MainWindowTest, SwitchesOfTheOptionsAndBeforeAWebPageRedrawEverything) {
    plat::HeadlessWindow& w = OpenWindow();
    struct Case {
        const char* what;
        void (*act)();
        bool fullScreenAfter;
    };
    // The cases build on each other: each starts in the mode the one before it left, so
    // EnsureWindowed has a full screen to leave. Their order must be kept.
    const Case cases[] = {{"SetFullScreen on", [] { SetFullScreen(true); }, true},
                          {"EnsureWindowed", [] { EnsureWindowed(); }, false},
                          {"SetFullScreen on again", [] { SetFullScreen(true); }, true},
                          {"SetFullScreen off", [] { SetFullScreen(false); }, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset and the 7 are set up to be overwritten: a wholly dirty screen and a view back
        // at 0 can then come only from the switch.
        ResetRenderState();
        DisplayWindow().viewX = 7;
        c.act();
        EXPECT_EQ(w.display().mode().fullScreen, c.fullScreenAfter);
        EXPECT_TRUE(Render().whollyDirty);
        EXPECT_EQ(DisplayWindow().viewX, 0);
    }
}

TEST_F(MainWindowTest, BrowserOpensOnlyWebAddresses) {
    EXPECT_TRUE(OpenUrlInBrowser("https://velmor.example/news"));
    EXPECT_TRUE(OpenUrlInBrowser("www.velmor.example"));
    EXPECT_FALSE(OpenUrlInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenUrlInBrowser("javascript:alert(1)"));
    EXPECT_TRUE(OpenUrlInBrowser("localhost:8080/a b"));
    EXPECT_EQ(plat::recordedUrls(),
              (std::vector<std::string>{"https://velmor.example/news", "http://www.velmor.example",
                                        "http://localhost:8080/a%20b"}));
    // Each of the two refused addresses shows one box, and neither appears among the opened ones.
    EXPECT_EQ(fakes.journal.With("modal "),
              (std::vector<std::string>{"modal Web browser not found!", "modal Web browser not found!"}));
}

TEST_F(MainWindowTest, ColourCheckPassesSixteenBitsAndRefusesFifteen) {
    EXPECT_TRUE(CheckColorDepth(16));
    EXPECT_TRUE(plat::recordedBoxes().empty());
    EXPECT_FALSE(CheckColorDepth(15));
    // A fatal check, because the next line reads the first box and must not run on an empty list.
    ASSERT_EQ(plat::recordedBoxes().size(), 1u);
    EXPECT_EQ(plat::recordedBoxes()[0].caption, "Error: Color Mode");
}

TEST_F(MainWindowTest, MessageBoxWithTheExitFlagEndsWithCodeOne) {
    // The exit happens in a child process, so the test run survives it; the empty pattern puts no
    // demand on the error output.
    EXPECT_EXIT(ShowMessageBox("bye", "ERROR", true), testing::ExitedWithCode(1), "");
}

TEST_F(MainWindowTest, CursorTimerRunsWithMouseThreadAndSkipsWhileExcluded) {
    // The count is raised on the timer's own thread and read here, hence the atomic.
    std::atomic<int>& ticks = fakes.mouse.timerTicks;
    Config().mouseThread = true;
    // The lock is taken before the timer starts, so that not even its first tick can slip through.
    LockCursorTimer();
    OpenWindow();
    // Headless there is no system pointer to follow: the window starts no timer of its own.
    EXPECT_FALSE(CursorTimerRunning());
    StartCursorTimer();
    EXPECT_TRUE(CursorTimerRunning());
    // The wait is in real time, since the manual clock does not drive the timer's thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ticks.load(), 0) << "no work while a song start or sound refill holds the flag";
    UnlockCursorTimer();
    // Waits up to 200 times 10 ms, about two seconds, and stops at the first tick, so a slow
    // machine does not fail the check.
    for (int i = 0; i < 200 && ticks.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(ticks.load(), 0);
    KillCursorTimer();
    EXPECT_FALSE(CursorTimerRunning());
    // Stopping a timer that is no longer running must do nothing.
    KillCursorTimer();
}

}  // namespace

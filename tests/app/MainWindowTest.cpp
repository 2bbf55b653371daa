// The main window: creation, sizing rules, key routing, the command table and accelerators,
// full screen, the browser, the colour check and the cursor timer.
#include "shared/base/app/MainWindow.h"

#include <chrono>
#include <thread>

#include "support/ClientFixture.h"
#include "platform/NamedLock.h"

namespace {

class MainWindowTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        StartApp();
        Config().mouseThread = false;
    }
    std::vector<int> warRequests;
    void RecordWar() {
        Hooks().sendWarMode = [this](std::uint8_t mode, const std::uint8_t*) {
            warRequests.push_back(mode);
            CApp::state().pendingWarMode = mode;
        };
    }
};

TEST_F(MainWindowTest, OpensAt640x480WithTheTitleAndHoldsTheWindowLock) {
    plat::HeadlessWindow& w = OpenWindow();
    EXPECT_EQ(w.clientSize().width, 640);
    EXPECT_EQ(w.clientSize().height, 480);
    EXPECT_EQ(w.title(), "Velmor Online");
    EXPECT_TRUE(plat::NamedLock::isHeld(kWindowLockName));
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
        Config().allowWindowResize = true;
        Config().gamePlayWindowSize = c.gamePlay;
        window = plat::createWindow(kProductTitle, {640, 480}, nullptr);
        ASSERT_NE(window, nullptr);
        plat::headlessMainWindow()->headlessDisplay().setDesktopSize(c.screen);
        DisableWindowResizeOnSmallScreens(window->display().desktopSize());
        CreateMainWindow(*window);
        EXPECT_EQ(MainWindow().clientWidth, c.client.width);
        EXPECT_EQ(MainWindow().clientHeight, c.client.height);
        EXPECT_EQ(window->clientSize().width, c.client.width);
        EXPECT_EQ(window->clientSize().height, c.client.height);
        EXPECT_EQ(Config().allowWindowResize, c.resizes);
        DestroyMainWindowState();
        window.reset();
    }
}

TEST_F(MainWindowTest, TitleNamesTheAccountWhenBothNamesAreSetAndIsCappedAt500) {
    Config().accountName = "acct";
    Config().accountLastName = "Smith";
    plat::HeadlessWindow& w = OpenWindow();
    EXPECT_EQ(w.title(), "Velmor Online - acct Smith");
    SetMainWindowTitle(std::string(600, 'x').c_str());
    EXPECT_EQ(w.title().size(), 500u);
    SetMainWindowTitle(nullptr);
    EXPECT_EQ(w.title(), "Velmor Online");
}

TEST_F(MainWindowTest, ResizeIsRaisedToTheGamePlaySizeAndRoundedToFour) {
    OpenWindow();
    std::vector<std::pair<int, int>> surfaces;
    Hooks().createDrawDC = [&](int w, int h) { surfaces.emplace_back(w, h); };
    struct Case {
        bool allow;
        int width, height, wantWidth, wantHeight;
        int windowWidth = 0;  // the window's own width where the screen stops it (else wantWidth)
    };
    const Case cases[] = {{true, 801, 601, 804, 604},        {true, 500, 400, 640, 480},
                          {false, 900, 700, 640, 480},       {true, 0, 600, -1, -1},
                          {true, 1023, 700, 1024, 700},      {true, 1023, 766, 1024, 768},
                          {true, 1026, 700, 1028, 700, 1024}};  // past the 1024x768 screen
    for (const Case& c : cases) {
        surfaces.clear();
        Config().allowWindowResize = c.allow;
        plat::Event resize = MakeEvent(plat::EventType::Resize);
        resize.width = c.width;
        resize.height = c.height;
        MainWindowProc(resize);
        if (c.wantWidth < 0) {
            EXPECT_TRUE(surfaces.empty()) << "a zero size changes nothing";
            continue;
        }
        ASSERT_EQ(surfaces.size(), 1u);
        EXPECT_EQ(surfaces[0], std::make_pair(c.wantWidth, c.wantHeight));
        EXPECT_EQ(MainWindow().clientWidth, c.wantWidth);
        EXPECT_EQ(window->clientSize().width, c.windowWidth ? c.windowWidth : c.wantWidth) << c.width;
    }
}

TEST_F(MainWindowTest, HoldTabAsksForWarOnceAndPeaceOnRelease) {
    OpenWindow();
    RecordWar();
    GetLoginLink().inGame = true;
    MainWindowProc(KeyDown(plat::vk::Tab));
    MainWindowProc(KeyDown(plat::vk::Tab, plat::ModNone, true));
    MainWindowProc(KeyDown(plat::vk::Tab, plat::ModNone, true));
    plat::Event up = MakeEvent(plat::EventType::KeyUp);
    up.virtualKey = plat::vk::Tab;
    MainWindowProc(up);
    EXPECT_EQ(warRequests, (std::vector<int>{1, 0}));
}

TEST_F(MainWindowTest, TabWithoutHoldTogglesOncePerPressAndNotOutsideTheWorld) {
    OpenWindow();
    RecordWar();
    Config().holdTabForCombat = false;
    MainWindowProc(KeyDown(plat::vk::Tab));
    EXPECT_TRUE(warRequests.empty()) << "not in the world";
    GetLoginLink().inGame = true;
    MainWindowProc(KeyDown(plat::vk::Tab));
    MainWindowProc(KeyDown(plat::vk::Tab, plat::ModNone, true));
    SetWarMode(true);
    MainWindowProc(KeyDown(plat::vk::Tab));
    EXPECT_EQ(warRequests, (std::vector<int>{1, 0}));
}

TEST_F(MainWindowTest, MacroWithAltDropsOnlyTheCharacterThatFollows) {
    OpenWindow();
    std::vector<std::uint32_t> typed;
    Hooks().inputWindowChar = [&](std::uint32_t c) { typed.push_back(c); };
    Hooks().macroKey = [](std::uint32_t key, std::uint8_t) { return key == 'K'; };
    plat::Event ch = MakeEvent(plat::EventType::Char);
    ch.character = u'k';
    MainWindowProc(KeyDown('K', plat::ModAlt));
    MainWindowProc(ch);  // the system character of Alt+K: dropped
    MainWindowProc(ch);  // a later one is typed
    MainWindowProc(KeyDown('K', plat::ModAlt));
    MainWindowProc(MakeEvent(plat::EventType::MouseMove));  // not a character: nothing dropped
    MainWindowProc(ch);
    EXPECT_EQ(typed, (std::vector<std::uint32_t>{u'k', u'k'}));
}

TEST_F(MainWindowTest, FocusGumpGetsNavigationKeysOffsetAndNotTheSpeechLine) {
    OpenWindow();
    std::vector<std::uint32_t> gumpKeys;
    int speechKeys = 0;
    Hooks().hasFocusGump = [] { return true; };
    Hooks().focusGumpKey = [&](std::uint32_t k) { return gumpKeys.push_back(k), true; };
    Hooks().inputWindowKeyDown = [&](std::uint32_t, bool) { return ++speechKeys, true; };
    for (std::uint32_t key : {plat::vk::Left, plat::vk::Up, plat::vk::Right, plat::vk::Down, plat::vk::KeyA})
        MainWindowProc(KeyDown(key));
    EXPECT_EQ(gumpKeys, (std::vector<std::uint32_t>{0xE025, 0xE026, 0xE027, 0xE028}));
    EXPECT_EQ(speechKeys, 0);
    Hooks().hasFocusGump = [] { return false; };
    MainWindowProc(KeyDown(plat::vk::KeyA));
    EXPECT_EQ(speechKeys, 1);
}

TEST_F(MainWindowTest, AcceleratorsGiveTheirCommands) {
    struct Case {
        std::uint32_t key;
        std::uint8_t modifiers;
        std::optional<std::uint32_t> command;
    };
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
    std::vector<std::pair<int, std::string>> textCommands;
    std::vector<int> gumps;
    Hooks().sendTextCommand = [&](std::uint8_t type, const char* text) {
        textCommands.emplace_back(type, text);
    };
    Hooks().openGump = [&](int kind) { gumps.push_back(kind); };
    auto command = [](std::uint32_t id) {
        plat::Event event = MakeEvent(plat::EventType::Command);
        event.command = id;
        MainWindowProc(event);
    };
    command(Command::Command43);
    command(Command::Options);
    EXPECT_TRUE(textCommands.empty());
    EXPECT_TRUE(gumps.empty());
    GetLoginLink().inGame = true;
    command(Command::Command43);
    command(Command::Options);
    command(Command::OptionsToo);
    command(Command::Radar);
    EXPECT_EQ(textCommands, (std::vector<std::pair<int, std::string>>{{0x43, ""}}));
    EXPECT_EQ(gumps, (std::vector<int>{5000, 5000, 5010}));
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
    EXPECT_NE(ReadSettingsFile(install.path("qz.cfg"))->find("FullScreen=on\r\n"), std::string::npos)
        << "each switch saves the options";
    MainWindowProc(toggle);
    EXPECT_FALSE(Config().fullScreen);
    EXPECT_FALSE(w.display().mode().fullScreen);
    EXPECT_EQ(w.clientSize().width, 640);
    EXPECT_EQ(w.clientSize().height, 480);
    SetFullScreen(false);  // already windowed: nothing
    EXPECT_FALSE(w.display().mode().fullScreen);
}

TEST_F(MainWindowTest, BrowserOpensOnlyWebAddresses) {
    std::vector<std::string> modal;
    Hooks().showModalMessage = [&](const char* text) { modal.push_back(text); };
    EXPECT_TRUE(OpenUrlInBrowser("https://velmor.example/news"));
    EXPECT_TRUE(OpenUrlInBrowser("www.velmor.example"));
    EXPECT_FALSE(OpenUrlInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenUrlInBrowser("javascript:alert(1)"));
    EXPECT_TRUE(OpenUrlInBrowser("localhost:8080/a b"));
    EXPECT_EQ(plat::recordedUrls(),
              (std::vector<std::string>{"https://velmor.example/news", "http://www.velmor.example",
                                        "http://localhost:8080/a%20b"}));
    EXPECT_EQ(modal, (std::vector<std::string>{"Web browser not found!", "Web browser not found!"}));
}

TEST_F(MainWindowTest, ColourCheckPassesSixteenBitsAndRefusesFifteen) {
    EXPECT_TRUE(CheckColorDepth(16));
    EXPECT_TRUE(plat::recordedBoxes().empty());
    EXPECT_FALSE(CheckColorDepth(15));
    ASSERT_EQ(plat::recordedBoxes().size(), 1u);
    EXPECT_EQ(plat::recordedBoxes()[0].caption, "Error: Color Mode");
}

TEST_F(MainWindowTest, MessageBoxWithTheExitFlagEndsWithCodeOne) {
    EXPECT_EXIT(ShowMessageBox("bye", "ERROR", true), testing::ExitedWithCode(1), "");
}

TEST_F(MainWindowTest, CursorTimerRunsWithMouseThreadAndSkipsWhileExcluded) {
    std::atomic<int> ticks{0};
    Hooks().cursorTimerTick = [&] { ++ticks; };
    Config().mouseThread = true;
    LockCursorTimer();
    OpenWindow();
    EXPECT_TRUE(CursorTimerRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ticks.load(), 0) << "no work while a song start or sound refill holds the flag";
    UnlockCursorTimer();
    for (int i = 0; i < 200 && ticks.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(ticks.load(), 0);
    KillCursorTimer();
    EXPECT_FALSE(CursorTimerRunning());
    KillCursorTimer();
}

}  // namespace

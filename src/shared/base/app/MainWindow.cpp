// The main window, its window procedure and the small window services.
#include "shared/base/app/MainWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "platform/MessageBox.h"
#include "platform/NamedLock.h"
#include "platform/Platform.h"
#include "platform/Process.h"
#include "platform/Timer.h"
#include "shared/base/app/CApp.h"
#include "shared/base/app/IntroMovie.h"
#include "shared/base/foundation/CursorTimerLock.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/SendService.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingWatchers.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/InputLineService.h"
#include "shared/base/ui/MacroService.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/MouseService.h"
#include "shared/base/world/DirtyRect.h"

namespace {

constexpr std::uint32_t kCursorTimerMs = 25;
constexpr std::size_t kMaxTitle = 500;
// The navigation keys reach the focus gump's key handler moved above the typed characters.
constexpr std::uint32_t kFocusGumpKeyBase = 0xE000;

std::optional<plat::NamedLock> g_windowLock;
plat::PeriodicTimer g_cursorTimer;
bool g_cursorTimerKilled = false;  // under the display lock: a tick that sees it does nothing

std::int32_t GamePlayWidth() {
    return GraphicManager::GetGamePlayWidth();
}
std::int32_t GamePlayHeight() {
    return GraphicManager::GetGamePlayHeight();
}
std::int32_t RoundUpTo4(std::int32_t value) {
    return (value + 3) & ~3;
}

bool InWorld() {
    return GetLoginLink().inGame;
}

plat::Size ParseSize(const std::string& text, plat::Size fallback) {
    int width = 0, height = 0;
    if (std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
        return {width, height};
    return fallback;
}

// The system cursor is hidden while it is over the client area of the focused window.
void UpdateCursorVisibility() {
    MainWindowState& main = MainWindow();
    const DisplayWindowState& screen = DisplayWindow();
    if (!screen.window || IsMoviePlaying()) return;
    // The colour cursor is the system's pointer: the mouse manager shows and hides it.
    if (MouseManager::UsesSystemCursor()) return;
    const plat::Point at = screen.window->cursorInClient();
    const bool inside = at.x >= 0 && at.x < screen.clientWidth && at.y >= 0 && at.y < screen.clientHeight;
    const bool hide = screen.window->hasFocus() && (Config().fullScreen || inside);
    if (hide == !main.cursorShown) return;
    main.cursorShown = !hide;
    screen.window->showSystemCursor(main.cursorShown);
}

void OnDestroy() {
    MainWindowState& main = MainWindow();
    if (main.fullScreenSwitch) return;
    Gumps().SaveDesktop();
    GetLoginLink().quitting = true;
    main.quitPosted = true;
    main.quitCode = 0;
}

void OnSize(std::int32_t width, std::int32_t height) {
    if (width == 0 || height == 0) return;
    DisplayWindowState& screen = DisplayWindow();
    if (Config().allowWindowResize) {
        width = RoundUpTo4(std::max(width, GamePlayWidth()));
        height = RoundUpTo4(std::max(height, GamePlayHeight()));
        screen.viewX = std::max(screen.viewX, 0);
        screen.viewY = std::max(screen.viewY, 0);
    } else {
        screen.viewX = screen.viewY = 0;
        width = GamePlayWidth();
        height = GamePlayHeight();
    }
    screen.clientWidth = width;
    screen.clientHeight = height;
    // The system has already resized the window: bring it to the size the rules allow, but
    // never past the screen (the drawing surface keeps the rounded size).
    if (screen.window && !Config().fullScreen) {
        plat::Size wanted{width, height};
        const plat::Size desktop = screen.window->display().desktopSize();
        if (Config().allowWindowResize && desktop.width > 0 && desktop.height > 0) {
            wanted.width = std::min(wanted.width, desktop.width);
            wanted.height = std::min(wanted.height, desktop.height);
        }
        const plat::Size now = screen.window->clientSize();
        if (now.width != wanted.width || now.height != wanted.height) screen.window->setClientSize(wanted);
    }
    Gumps().CreateDrawDC(width, height);
}

bool IsFocusGumpKey(std::uint32_t key) {
    return (key >= 0x21 && key <= 0x28) || key == plat::vk::Insert || key == plat::vk::Delete;
}

void OnKeyDown(const plat::Event& event) {
    const std::uint32_t key = event.virtualKey;
    CAppState& app = CApp::state();
    if (key == plat::vk::Tab && InWorld()) {
        if (Config().holdTabForCombat) {
            const bool atWar = PlayerAtWar();
            if ((app.pendingWarMode == -1 && !atWar) || app.pendingWarMode == 0) RequestWarMode(1);
        } else if (!event.repeat) {
            RequestWarMode(-1);
        }
    }
    if (Gumps().PassKeyToKeyReceiver(key, event.modifiers, event.repeat)) return;
    if (Macros().StartMacroForKey(key, event.modifiers)) {
        // Only the character that the key would type is dropped, never another message.
        if (event.modifiers & plat::ModAlt) MainWindow().dropNextChar = true;
        return;
    }
    if (Gumps().HasFocusGump()) {
        if (IsFocusGumpKey(key)) Gumps().FocusGumpHandleKey(key + kFocusGumpKeyBase);
        return;
    }
    InputLine().OnKeyDown(key, event.modifiers, event.repeat);
}

void OnKeyUp(const plat::Event& event) {
    if (event.virtualKey != plat::vk::Tab || !Config().holdTabForCombat || !InWorld()) return;
    const CAppState& app = CApp::state();
    const bool atWar = PlayerAtWar();
    if ((app.pendingWarMode == -1 && atWar) || app.pendingWarMode == 1) RequestWarMode(0);
}

void OnCommand(std::uint32_t command) {
    switch (command) {
        case Command::Close: {
            plat::Event close;
            close.type = plat::EventType::Quit;
            MainWindowProc(close);
            break;
        }
        case Command::Options:
        case Command::OptionsToo:
            if (InWorld()) Gumps().OpenGump(GumpKind::Options);
            break;
        case Command::FullScreen:
        case Command::ToggleFullScreen:
            MainWindow().fullScreenSwitch = true;
            if (Config().fullScreen)
                LeaveFullScreen();
            else
                EnterFullScreen();
            MainWindow().fullScreenSwitch = false;
            break;
        case Command::Music:
            MusicManager::Enable(!MusicManager::IsEnabled());
            break;
        case Command::Sound:
            SoundManager::Enable(!SoundManager::IsEnabled());
            break;
        case Command::WarMode:
            if (InWorld()) RequestWarMode(-1);
            break;
        case Command::Command43:
            if (InWorld()) SendTextCommand(0x43, "");
            break;
        case Command::Radar:
            if (InWorld()) Gumps().OpenGump(GumpKind::Radar);
            break;
        case Command::ObscenityFilter:
            Config().obscenityFilter = !Config().obscenityFilter;
            break;
        case Command::Help:
            Sends().RequestHelp();
            break;
        case Command::Footsteps:
            Config().footsteps = !Config().footsteps;
            break;
        case plat::kRestoreCommand:
            break;  // the system brought the window back: nothing to do
        default:
            // Ctrl+Z, Alt+Z and unknown ids get the default handling: nothing.
            QZReport::message("MainWindowProc: command %u has no handler.\n", command);
            break;
    }
}

void CursorTimerTick() {
    if (IsCursorTimerLocked()) return;
    std::lock_guard lock(DisplayLock());
    if (g_cursorTimerKilled) return;
    Mouse().CursorTimerProc();
}

}  // namespace

MainWindowState& MainWindow() {
    static MainWindowState state;
    return state;
}

void CreateMainWindow(plat::Window& window) {
    MainWindowState& main = MainWindow();
    main = MainWindowState{};
    DisplayWindowState& screen = DisplayWindow();
    screen = DisplayWindowState{};
    screen.window = &window;
    main.kind = 1;
    // The first client area is the game's 640 by 480, or the whole screen where that is
    // smaller; a desktop that gives no size gets 640 by 480.
    const plat::Size desktop = window.display().desktopSize();
    screen.clientWidth = desktop.width > 0 ? std::min(640, desktop.width) : 640;
    screen.clientHeight = desktop.height > 0 ? std::min(480, desktop.height) : 480;
    g_windowLock = plat::NamedLock::tryAcquire(kWindowLockName);

    window.setClientSize({screen.clientWidth, screen.clientHeight});
    window.setMinimumSize({GamePlayWidth(), GamePlayHeight()});
    const ConfigSettings& c = Config();
    if (!c.accountName.empty() && !c.accountLastName.empty())
        SetMainWindowTitle((c.accountName + " " + c.accountLastName).c_str());
    else
        SetMainWindowTitle(nullptr);
    // The cursor is on once the window is up. The timer only serves a cursor drawn into the
    // frames of a window: the colour cursor moves with the system's pointer, and headless
    // there is no pointer to follow.
    MouseManager::SetCursorEnabled(true);
    if (Config().mouseThread && !MouseManager::UsesSystemCursor() &&
        plat::backend() != plat::Backend::Headless)
        StartCursorTimer();
    if (Config().fullScreen) OnCommand(Command::ToggleFullScreen);
    // The options window switches full screen at once.
    WatchSetting("FullScreen", SettingSource::Options, "MainWindow",
                 [](const SettingValue& value) { SetFullScreen(value.flag); });
}

void DisableWindowResizeOnSmallScreens(plat::Size screen) {
    // Where the game-play window already fills the screen, resizing could only shrink the
    // view below it. Only the setting in memory changes: the file keeps the player's choice.
    const auto is = [](plat::Size size, std::int32_t width, std::int32_t height) {
        return size.width == width && size.height == height;
    };
    if (is(screen, 640, 480)) Config().allowWindowResize = false;
    const plat::Size gamePlay = ParseSize(Config().gamePlayWindowSize, {});
    if (is(screen, 800, 600) && is(gamePlay, 800, 600)) Config().allowWindowResize = false;
}

void DestroyMainWindowState() {
    ForgetSettingWatchers("MainWindow");
    KillCursorTimer();
    g_windowLock.reset();
    MainWindow() = MainWindowState{};
    DisplayWindow() = DisplayWindowState{};
}

std::optional<std::uint32_t> TranslateAccelerator(const plat::Event& event) {
    if (event.type != plat::EventType::KeyDown) return std::nullopt;
    const std::uint8_t mods = event.modifiers & (plat::ModCtrl | plat::ModShift | plat::ModAlt);
    const std::uint32_t key = event.virtualKey;
    if (key == 'F' && mods == (plat::ModCtrl | plat::ModShift)) return Command::Footsteps;
    if (key == plat::vk::Return && mods == plat::ModAlt) return Command::ToggleFullScreen;
    if (key == 'Z' && mods == plat::ModCtrl) return Command::CtrlZ;
    if (key == 'Z' && mods == plat::ModAlt) return Command::AltZ;
    return std::nullopt;
}

void MainWindowProc(const plat::Event& event) {
    // Any event may change the picture: the frame gate draws the next frame.
    GraphicManager::RequestRedraw();
    UpdateCursorVisibility();
    MainWindowState& main = MainWindow();
    if (event.type != plat::EventType::Char) main.dropNextChar = false;
    if (event.type == plat::EventType::KeyDown || event.type == plat::EventType::KeyUp ||
        event.type == plat::EventType::MouseDown || event.type == plat::EventType::MouseUp ||
        event.type == plat::EventType::MouseMove)
        main.modifiers = event.modifiers;
    switch (event.type) {
        case plat::EventType::Quit:
            // The close button, SIGINT and SIGTERM: the window goes, and with it the loop.
            OnDestroy();
            break;
        case plat::EventType::Resize:
            OnSize(event.width, event.height);
            break;
        case plat::EventType::Activate:
            if (event.active && CApp::state().targeting) Mouse().SetCursorKind(CursorKind::Pointer);
            break;
        case plat::EventType::KeyDown:
            OnKeyDown(event);
            break;
        case plat::EventType::KeyUp:
            OnKeyUp(event);
            break;
        case plat::EventType::Char:
            if (main.dropNextChar) {
                main.dropNextChar = false;
                break;
            }
            HandleTypedKey(static_cast<int>(event.character));
            break;
        case plat::EventType::Command:
            OnCommand(event.command);
            break;
        case plat::EventType::MouseDown:
            if (DisplayWindow().window) DisplayWindow().window->captureMouse(true);
            if (event.button == plat::MouseButton::Left) Mouse().OnLButtonDown(event.x, event.y);
            if (event.button == plat::MouseButton::Right) Mouse().OnRButtonDown(event.x, event.y);
            break;
        case plat::EventType::MouseUp:
            if (DisplayWindow().window) DisplayWindow().window->captureMouse(false);
            if (event.button == plat::MouseButton::Left) Mouse().OnLButtonUp(event.x, event.y);
            if (event.button == plat::MouseButton::Right) Mouse().OnRButtonUp(event.x, event.y);
            break;
        case plat::EventType::MusicEnded:
            MusicManager::PlayNextSong();
            break;
        case plat::EventType::Expose:
            // The cursor timer saw the pointer move: the gumps and the cursor are shown again
            // over the world the back buffer holds.
            if (MouseManager::TakeRefreshRequest() && GraphicManager::Buffer().Exists()) {
                if (GraphicManagerHooks().drawAllGumps)
                    GraphicManagerHooks().drawAllGumps(
                        {0, 0, GraphicManager::Buffer().pitch, GraphicManager::Buffer().height});
                else
                    PresentBackBuffer();
            }
            break;
        default:
            break;
    }
}

void EnterFullScreen() {
    MainWindowState& main = MainWindow();
    const DisplayWindowState& screen = DisplayWindow();
    {
        std::lock_guard lock(DisplayLock());
        main.savedFullScreenSize = {screen.clientWidth, screen.clientHeight};
        // The display code picks the mode and makes its surfaces.
        CreateFullScreenSurfaces();
    }
    Config().fullScreen = true;
    SaveConfigOptions();
}

void LeaveFullScreen() {
    const MainWindowState& main = MainWindow();
    DisplayWindowState& screen = DisplayWindow();
    {
        std::lock_guard lock(DisplayLock());
        ReleaseFullScreenSurfaces();
        const plat::Size size = main.savedFullScreenSize;
        if (screen.window) {
            screen.window->display().setMode({size.width, size.height, false});
            screen.window->setClientSize(size);
        }
        screen.clientWidth = size.width;
        screen.clientHeight = size.height;
    }
    Config().fullScreen = false;
    SaveConfigOptions();
}

void EnsureWindowed() {
    if (!Config().fullScreen) return;
    OnCommand(Command::ToggleFullScreen);
    DisplayWindow().viewX = DisplayWindow().viewY = 0;
    DirtyFullScreen();
}

void SetFullScreen(bool on) {
    if (on == Config().fullScreen) return;
    OnCommand(Command::ToggleFullScreen);
    DisplayWindow().viewX = DisplayWindow().viewY = 0;
    DirtyFullScreen();
}

void SetMainWindowTitle(const char* text) {
    std::string title = kProductTitle;
    if (text) {
        title += " - ";
        title += text;
    }
    if (title.size() > kMaxTitle) title.resize(kMaxTitle);
    if (DisplayWindow().window) DisplayWindow().window->setTitle(title);
}

void SetMainWindowSize(int x, int y, int clientWidth, int clientHeight) {
    const DisplayWindowState& screen = DisplayWindow();
    if (!screen.window) return;
    screen.window->setPosition({x, y});
    screen.window->setClientSize({clientWidth, clientHeight});
}

void GetMainWindowPos(int* x, int* y) {
    const plat::Point at = DisplayWindow().window ? DisplayWindow().window->position() : plat::Point{};
    if (x) *x = at.x;
    if (y) *y = at.y;
}

void ShowMessageBox(std::string_view text, std::string_view caption, bool exitAfter) {
    plat::messageBox(text, caption, plat::BoxButtons::Ok, plat::BoxIcon::None);
    if (exitAfter) ExitProgram(1);
}

// True when the address starts with a scheme ("mailto:", "javascript:", "file://"), and not
// with a host and port ("localhost:8080").
bool HasScheme(std::string_view address) {
    if (address.find("://") != std::string_view::npos) return true;
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(address[i]))) return false;
    return colon + 1 >= address.size() || !std::isdigit(static_cast<unsigned char>(address[colon + 1]));
}

bool OpenUrlInBrowser(std::string_view address) {
    // Addresses without a scheme are web pages; openUrl refuses every scheme but http(s).
    std::string url(address);
    if (!HasScheme(url)) url = "http://" + url;
    if (plat::openUrl(url)) return true;
    QZReport::warning("OpenUrlInBrowser: cannot open '%s'.\n", url.c_str());
    if (!MainWindow().browserDirectory) Gumps().ShowModalMessage("Web browser not found!");
    return false;
}

bool CheckColorDepth(int bitsPerPixel) {
    if (bitsPerPixel >= 16) return true;
    plat::messageBox(
        "ERROR: Velmor Online requires that Windows be in 16-bit color mode in order to run.\n\nPlease go to "
        "the Windows Display Settings in the Control Panel and change the color setting before attempting to "
        "run QZ.",
        "Error: Color Mode", plat::BoxButtons::Ok, plat::BoxIcon::Error);
    return false;
}

void StartCursorTimer() {
    {
        std::lock_guard lock(DisplayLock());
        g_cursorTimerKilled = false;
    }
    g_cursorTimer.start(kCursorTimerMs, CursorTimerTick);
}

void KillCursorTimer() {
    {
        std::lock_guard lock(DisplayLock());
        g_cursorTimerKilled = true;
    }
    // Joined outside the lock: a tick waiting for it must be able to finish.
    g_cursorTimer.stop();
}

bool CursorTimerRunning() {
    return g_cursorTimer.running();
}

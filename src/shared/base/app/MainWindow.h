// The main window and its window procedure: creation with the size and title rules, the
// events turned into calls on the subsystems, the command table and accelerators, full
// screen, message boxes, the web browser and the 25 ms cursor timer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Event.h"
#include "platform/Window.h"
#include "shared/base/render/DisplayWindow.h"

inline constexpr const char* kProductTitle = "Velmor Online";
// The lock that stands for "a window of the product's class exists".
inline constexpr const char* kWindowLockName = "Velmor Online";

// Commands of the command table.
namespace Command {
constexpr std::uint32_t Close = 40001, Options = 40004, OptionsToo = 40125, FullScreen = 40043,
                        ToggleFullScreen = 40089, Music = 40073, Sound = 40074, WarMode = 40115,
                        Command43 = 40116, Radar = 40120, ObscenityFilter = 40124, Help = 40140,
                        Footsteps = 40143, CtrlZ = 40114, AltZ = 40117;
}

// The window pointer, the client size and the game-area offset are the display code's
// DisplayWindow(); this is the rest of the window's state.
struct MainWindowState {
    int kind = -1;  // 1: the wide-character system family
    plat::Size savedFullScreenSize{640, 480};
    bool cursorShown = true;
    bool fullScreenSwitch = false;
    bool quitPosted = false;
    int quitCode = 0;
    bool browserDirectory = false;
    bool dropNextChar = false;   // the character that follows a macro key pressed with Alt
    std::uint8_t modifiers = 0;  // Shift, Ctrl and Alt as the last key or mouse event found them
};

MainWindowState& MainWindow();

// Gives the window its size, title and start state; takes the window lock.
void CreateMainWindow(plat::Window& window);
// Switches "AllowWindowResize" off (in memory) on a 640x480 screen, and on an 800x600 one
// when the game-play window is 800x600 too.
void DisableWindowResizeOnSmallScreens(plat::Size screen);
// Releases the window lock and stops the cursor timer (tests and shut-down).
void DestroyMainWindowState();
// The window procedure: one platform event.
void MainWindowProc(const plat::Event& event);
// The accelerator table: the command of a key, or none.
std::optional<std::uint32_t> TranslateAccelerator(const plat::Event& event);

void EnterFullScreen();
void LeaveFullScreen();
void EnsureWindowed();
void SetFullScreen(bool on);
void SetMainWindowTitle(const char* text);
void SetMainWindowSize(int x, int y, int clientWidth, int clientHeight);
void GetMainWindowPos(int* x, int* y);
void ShowMessageBox(std::string_view text, std::string_view caption, bool exitAfter);
bool OpenUrlInBrowser(std::string_view address);

// The colour-mode check: false, after its box, when the desktop has fewer than 16 bits a pixel.
bool CheckColorDepth(int bitsPerPixel);

// The 25 ms cursor timer.
void StartCursorTimer();
// Stops it under the display lock; safe when none runs.
void KillCursorTimer();
bool CursorTimerRunning();

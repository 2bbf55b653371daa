// The application's side of what the packet handlers ask.
#include "shared/base/app/HandlerAppLink.h"

#include "platform/MessageBox.h"
#include "shared/base/app/CApp.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/InputLineService.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/FightingStyle.h"
#include "shared/base/world/objects.h"

// Passes the packet handlers' requests on to the main window, the display, CApp and the fighting
// style. The object itself stores nothing: what a request changes lives in state such as
// CApp::state() and MainWindow(), which the frame tick and main loop read later. Where a method
// shares its name with a free function, the leading :: is needed, or the method would call itself.
// The HTML box hooks reach the same state, but through lambdas that InstallHtmlBoxAppHooks sets.
void HandlerAppLink::SetMainWindowTitle(const std::string& title) {
    ::SetMainWindowTitle(title.c_str());
}

void HandlerAppLink::SetMainWindowSize(std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height) {
    ::SetMainWindowSize(x, y, width, height);
}

bool HandlerAppLink::FullScreenActive() {
    return GraphicManager::FullScreenActive();
}

void HandlerAppLink::LeaveFullScreen() {
    ::LeaveFullScreen();
}

void HandlerAppLink::EnterFullScreen() {
    ::EnterFullScreen();
}

WorkArea HandlerAppLink::GetWorkArea() {
    // The platform knows the screen, not its panels: the whole screen is the usable area.
    const DisplayWindowState& screen = DisplayWindow();
    // Without a window, or with a desktop size that is not positive, callers still get a usable
    // area of 640 x 480.
    if (screen.window == nullptr) return {640, 480};
    const plat::Size desktop = screen.window->display().desktopSize();
    if (desktop.width <= 0 || desktop.height <= 0) return {640, 480};
    return {desktop.width, desktop.height};
}

void HandlerAppLink::ReadCharacterConfig() {
    readConfig("qz.cfg", true);
}

void HandlerAppLink::SetWarMode(bool war) {
    ::SetWarMode(war);
}

void HandlerAppLink::RequestWarMode(std::int32_t mode) {
    ::RequestWarMode(mode);
}

void HandlerAppLink::SetWarModeBytes(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
    TheFightingStyle() = FightingStyle{first, second, third};
}

void HandlerAppLink::RedrawInputLine() {
    const CAppState& app = CApp::state();
    InputLine().Redraw(app.speechHue, app.speechFont);
}

void HandlerAppLink::ShowMessageBoxAndQuit(const std::string& text, const std::string& caption,
                                           std::int32_t code) {
    plat::messageBox(text, caption, plat::BoxButtons::Ok, plat::BoxIcon::None);
    // Set only once the box call has returned. quitPosted makes MainLoop::RunPass return false,
    // and Run then returns quitCode.
    GetLoginLink().quitting = true;
    MainWindow().quitPosted = true;
    MainWindow().quitCode = code;
}

void HandlerAppLink::OpenWebPage(const std::string& url) {
    EnsureWindowed();
    OpenUrlInBrowser(url);
}

void InstallHtmlBoxAppHooks() {
    HTMLBox::Hooks().openWebPage = [](const std::string& url) {
        EnsureWindowed();
        OpenUrlInBrowser(url);
    };
    HTMLBox::Hooks().modifiers = [] { return MainWindow().modifiers; };
    // A press on a box while a target for objects is up picks the help-queue call's customer.
    HTMLBox::Hooks().answerPendingTarget = [] {
        if (!CApp::state().targeting || PendingTarget().type != 0) return;
        // Looked up at the moment of the press: if the customer is gone or is not a mobile,
        // nothing is sent and the target stays up.
        CObj* customer = CObjectManager::FindObj(currentCall.customerSerial);
        if (customer == nullptr || !customer->IsMobile()) return;
        SendTargetResponsePacket(customer);
        LeaveTargetingMode();
    };
    InstallHelpQueue();
}

void HandlerAppLink::UseCharacterHues(std::int32_t slot) {
    // Slots 0 to 4 match the five-entry hue arrays; a negative slot cast to size_t would index far
    // outside them.
    if (slot < 0 || slot > 4) return;
    CAppState& app = CApp::state();
    app.speechHue = app.charSpeechHues[static_cast<std::size_t>(slot)];
    app.emoteHue = app.charEmoteHues[static_cast<std::size_t>(slot)];
}

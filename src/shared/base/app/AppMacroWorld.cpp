// The macro actions' reach into the running client.
#include "shared/base/app/AppMacroWorld.h"

#include <string>

#include "shared/base/app/CApp.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/WalkService.h"

bool AppMacroWorld::InGame() {
    return GetLoginLink().inGame;
}

bool AppMacroWorld::TargetCursorUp() {
    return CApp::state().targeting;
}

void AppMacroWorld::EndTargeting() {
    LeaveTargetingMode();
    PendingTarget().cursorFlags = 0;
}

void AppMacroWorld::Walk(std::int32_t direction) {
    Walking().WalkFromKey(direction);
}

void AppMacroWorld::ToggleWarMode() {
    RequestWarMode(-1);
}

void AppMacroWorld::OpenWindow(MacroWindow window) {
    switch (window) {
        case MacroWindow::Configuration:
            Gumps().OpenGump(GumpKind::Options);
            break;
        case MacroWindow::Journal:
            Gumps().OpenGump(GumpKind::Journal);
            break;
        case MacroWindow::Overview:
            Gumps().OpenGump(GumpKind::Radar);
            break;
        default:
            // The other windows are asked of the server or owned by the game windows.
            break;
    }
}

void AppMacroWorld::SystemMessage(std::string_view text) {
    ShowSystemMessage(0, 3, std::string(text).c_str());
}

void AppMacroWorld::Bark(std::string_view text) {
    ShowSystemMessage(0, 3, std::string(text).c_str());
}

void AppMacroWorld::ToggleCircleOfTransparency() {
    Config().useCircleTrans = !Config().useCircleTrans;
    DirtyFullScreen();
}

bool AppMacroWorld::ToggleAlwaysRun() {
    Config().alwaysRun = !Config().alwaysRun;
    return Config().alwaysRun;
}

void InstallAppMacroWorld() {
    static AppMacroWorld world;
    SetMacroWorld(&world);
}

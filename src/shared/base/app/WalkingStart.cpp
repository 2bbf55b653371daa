/*
 * Starts the path finder and the walking hooks, then fills the shared WalkHooks table with
 * callbacks that reach the mouse, the gumps and the speech settings.
 */
#include "shared/base/app/WalkingStart.h"

#include "shared/base/app/CApp.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/PathManager.h"
#include "shared/base/world/Walking.h"

void StartWalking() {
    PathManager::startup();
    InstallWalkingHooks();
    WalkHooks& hooks = TheWalkHooks();
    hooks.mouseNearCenter = [] { return MouseManager::IsNearCenter(); };
    hooks.repositionBarks = [] { CGumpManager::RepositionBarks(); };
    hooks.closeBankBox = CloseBankBoxGump;
    hooks.closeOutOfReachContainers = CloseOutOfReachContainerGumps;
    // Hue and font are read on each call, so a later settings change is seen.
    hooks.speechHue = [] { return CApp::state().speechHue; };
    hooks.speechFont = [] { return CApp::state().speechFont; };
}

void StopWalking() {
    RemoveWalkingHooks();
    PathManager::shutdown();
}

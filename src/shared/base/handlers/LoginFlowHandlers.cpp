// The login error and login complete handlers, and entering the world.
#include "shared/base/handlers/LoginFlowHandlers.h"

#include <algorithm>
#include <cstdint>

#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/WalkService.h"

namespace {
// The desktop's panels are kept clear of the maximised window.
constexpr std::int32_t kWorkAreaMargin = 30;
// Lifts the circle of transparency above the middle of the game area: at a height of 600 its
// centre lies at 300 - 5 = 295.
constexpr std::int32_t kCircleRaise = 5;

struct LoginError {
    std::uint8_t code;
    const char* text;
};
// HandleLoginErrorPacket takes entries 0 and 1 by position and finds the others by code, so those
// two must stay first, each at the index that equals its code. Codes 3 and 4 have no entry and
// fall to the default case.
constexpr LoginError kLoginErrors[] = {
    {0, "Incorrect password."},
    {1, "This character does not exist anymore.  You will have to recreate it."},
    {2, "This character already exists.\nPlaying..."},
    {5,
     "Another character from this account is currently online in this world.  You must either log in as that "
     "character or wait for it to time out."},
    {6,
     "An error has occurred in the synchronization between the login servers and this world.  Please close "
     "your "
     "client and try again."},
    {7,
     "You have been idle for too long.  If you do not do anything in the next minute, you will be logged "
     "out."},
};
constexpr const char kAttachText[] =
    "The client could not attach to the game server. It must have been taken down, please wait a few minutes "
    "and try again.";
}  // namespace

velmor::Status HandleLoginErrorPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t code = TRY(body.readU8());
    LoginWindowService& windows = LoginWindows();
    windows.CloseModalAndTransientWindows();
    // Asked once, after the closing above, and used for the whole switch: with a character
    // selection the message belongs to it, without one there is no list to go back to.
    const bool selection = windows.HasCharacterSelection();
    const BoxOwner owner = selection ? BoxOwner::CharacterSelection : BoxOwner::None;
    switch (code) {
        case 0:
            if (selection)
                windows.ShowLoginMessage(kLoginErrors[0].text, owner, false);
            else
                windows.ShowLoginMessage("You entered an incorrect password.  Closing...", BoxOwner::None,
                                         true);
            return {};
        case 1:
            if (!selection) {
                // Nothing is left to choose from: the program ends, as a quit does.
                AppSide().ShowMessageBoxAndQuit("Character does not exist.\n Closing...", "Access Denied!",
                                                0);
                return {};
            }
            windows.ShowLoginMessage(kLoginErrors[1].text, owner, false);
            windows.RemoveCharacter(windows.SelectedSlot());
            // The removal above still needs the old slot, so the selection moves afterwards: slot
            // 3 becomes 2, and slot 0 stays 0 rather than turning to -1.
            windows.SetSelectedSlot(std::max(0, windows.SelectedSlot() - 1));
            return {};
        case 5:
            windows.CloseCharacterWaitingBox(true);
            [[fallthrough]];
        case 2:
        case 6:
        case 7:
            // Searched by code because code and position part ways after 2: code 5 sits at index
            // 3.
            for (const LoginError& e : kLoginErrors)
                if (e.code == code) windows.ShowLoginMessage(e.text, owner, false);
            return {};
        // An unlisted code is taken as a failure to attach to the game server; without a selection
        // the message goes to the main menu.
        default:
            windows.ShowLoginMessage(kAttachText,
                                     selection ? BoxOwner::CharacterSelection : BoxOwner::MainMenu, false);
            return {};
    }
}

velmor::Status HandleLoginCompletePacket(PacketContext&, velmor::ByteReader) {
    LoginWindowService& windows = LoginWindows();
    windows.CloseCharacterWaitingBox(false);
    // Entering the world waits for the button of an open message box if that box takes the action.
    // With no box, or one that refuses it, the world is entered at once, so the login is not left
    // hanging.
    if (windows.HasModalBox() && windows.SetModalBoxAction(EnterWorldCallback)) return {};
    EnterWorld();
    return {};
}

void EnterWorldCallback() {
    EnterWorld();
}

void EnterWorld() {
    AppService& app = AppSide();
    // 1.-3.
    app.ReadCharacterConfig();
    app.LoadMacros();
    Gumps().SetWorldViewVisible(true);
    GetLoginLink().inGame = true;
    app.RedrawInputLine();
    // 4.
    CGumpManager::CloseAllButWorldView();
    // Runs after the other gumps are closed, since closing them later would take the restored ones
    // too. The result is needed again in step 7.
    const bool maximised = Gumps().RestoreDesktop();
    GameWindowService& windows = GameWindows();
    if (windows.GameAreaEdgesEnabled()) windows.RecreateGameAreaEdgeGumps();
    // 5.
    setConfigDirective("AllowWindowResize", "on", true);
    Walking().RecomputeViewOffset();
    const std::int32_t width = GraphicManager::GetGamePlayWidth();
    const std::int32_t height = GraphicManager::GetGamePlayHeight();
    // The circle of transparency reads its place from the settings.
    Config().circleTransX = width / 2;
    Config().circleTransY = height / 2 - kCircleRaise;
    // 6.
    if (!app.FullScreenActive()) {
        Gumps().CreateDrawDC(width, height);
        if (windows.GameAreaEdgesEnabled()) app.SetMainWindowSize(0, 0, width, height);
        DirtyFullScreen();
    } else if (Config().fullScreen) {
        // Full screen is left and entered anew with the settings read in between, so entering
        // works from fresh values. Active full screen with the setting off matches neither branch
        // and is left alone.
        app.LeaveFullScreen();
        app.ReadCharacterConfig();
        app.EnterFullScreen();
        DirtyFullScreen();
        windows.RecreateGameAreaEdgeGumps();
    }
    // 7.
    if (maximised && !Config().fullScreen) {
        const WorkArea area = app.GetWorkArea();
        // The height gives up the margin: a work area bottom of 1040 gives 1010. The gumps are
        // placed after this, since they go beside a game area whose window has just changed size.
        app.SetMainWindowSize(0, 0, area.right, area.bottom - kWorkAreaMargin);
        Gumps().PlaceDesktopGumpsBesideGameArea();
    }
    // The staff chat follows the player into the world.
    GMSLink::EnterWorld();
}

// Calls from the application object, the main loop and the window procedure into managers
// that are built in their own issues (mouse, gumps, objects, drawing, walking, weather,
// macros, connections, the translation link). Each hook is empty until its manager exists
// and sets it; an empty hook does nothing and answers the neutral value.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Net.h"

struct ServiceHooks {
    // Fast step of the frame tick.
    std::function<void()> mouseUpdate;       // MouseManager::Update
    std::function<void()> gumpUpdate;        // CGumpManager::Update
    std::function<void()> expireSavedBarks;  // CObjectManager::ExpireSavedBarks
    // World step of the frame tick, in this order.
    std::function<void()> walkPathStep;        // WalkPathStep
    std::function<void()> updateWalking;       // UpdateWalking
    std::function<void()> updateMovement;      // CObjectManager::UpdateMovement
    std::function<void()> weatherUpdate;       // WeatherManager::Update
    std::function<void()> updateMacro;         // UpdateMacro
    std::function<void()> drawFrame;           // GraphicManager::DrawFrame
    std::function<void()> sendKeepAlive;       // the ping packet through CClientSock::Send
    std::function<bool()> desktopRestored;     // the gump manager's restore has finished
    std::function<void()> updateRestoreQueue;  // CGumpManager::UpdateRestoreQueue

    // Main loop.
    std::function<void()> serviceTranslationLink;  // LanguageTranslationServer::Packet::update

    // Window procedure.
    std::function<void(int x, int y)> lButtonDown, rButtonDown, lButtonUp, rButtonUp;  // MouseManager
    std::function<void(int kind)> setCursorKind;              // MouseManager::SetCursorKind
    std::function<void(int kind)> setCursorForTarget;         // MouseManager::SetCursorForTarget
    std::function<void()> cancelMultiPreview;                 // CMultiPreview::Cancel
    std::function<void()> cursorTimerTick;                    // the software cursor's 25 ms step
    std::function<void()> saveDesktop;                        // CGumpManager::SaveDesktop
    std::function<void(int width, int height)> createDrawDC;  // CGumpManager::CreateDrawDC
    // Key routing: each answers true when it took the key.
    std::function<bool(std::uint32_t key, std::uint8_t modifiers, bool repeat)> focusGumpKeyReceiver;
    std::function<bool(std::uint32_t key, std::uint8_t modifiers)> macroKey;  // the macro key list
    std::function<bool(std::uint32_t code)> focusGumpKey;  // CGump::HandleKey of the focus gump
    std::function<bool()> hasFocusGump;
    std::function<bool(std::uint32_t key, bool repeat)> inputWindowKeyDown;      // CInputWindow::OnKeyDown
    std::function<void(std::uint32_t code)> inputWindowChar;                     // CInputWindow::OnChar
    std::function<void(std::uint16_t hue, std::uint16_t font)> redrawInputGump;  // CInputGump::Redraw
    std::function<bool()> promptPending;
    std::function<void()> answerPromptEmpty;                 // CInputWindow::SendPromptResponse (0, "")
    std::function<void()> sendTargetCancel;                  // SendTargetCancelPacket
    std::function<void(int direction)> walkFromKey;          // WalkFromKey
    std::function<void(int kind)> openGump;                  // CGumpManager::OpenGump
    std::function<void()> requestHelp;                       // RequestHelp
    std::function<void(const char* text)> showModalMessage;  // CGumpManager::ShowModalMessage
    std::function<void(std::uint8_t type, const char* text)> sendTextCommand;         // text-command packet
    std::function<void(std::uint8_t mode, const std::uint8_t bytes[3])> sendWarMode;  // war-mode packet
    std::function<bool()> playerAtWar;                                                // the player's war flag
    std::function<bool()> playerIsGhost;               // CMobile::IsGhost of the player
    std::function<void()> sendDeathStatus;             // BuildDeathStatusPacket with 0, sent
    std::function<void()> freeObjLinkList;             // FreeObjLinkList
    std::function<void()> clearMarkedItem;             // the world view's marked item, made dirty
    std::function<void(bool war)> applyPlayerWarFlag;  // the player object's flag, refiled
    std::function<void()> redrawWarModeGumps;          // status bars and paperdoll buttons
    // The full-screen surfaces of the display.
    std::function<void()> createFullScreenSurfaces;
    std::function<void()> releaseFullScreenSurfaces;
    std::function<int()> gamePlayWidth, gamePlayHeight;  // GraphicManager's game-play size
};

ServiceHooks& Hooks();
// Empties every hook (tests).
void ResetHooks();

template <typename F, typename... A>
inline void CallHook(const F& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}
template <typename R, typename F, typename... A>
inline R AskHook(const F& hook, R fallback, A&&... args) {
    return hook ? hook(std::forward<A>(args)...) : fallback;
}

// What the macro actions reach in the running client: the game connection's state, targeting,
// war mode, walking, the windows (made by kind, asked of the server, found, closed and
// minimised), the dragged item, and the settings they toggle.
#pragma once

#include "shared/base/ui/MacroRunner.h"

class AppMacroWorld final : public MacroWorld {
public:
    bool InGame() override;
    bool TargetCursorUp() override;
    void EndTargeting() override;
    void Walk(std::int32_t direction) override;
    void ToggleWarMode() override;
    void OpenWindow(MacroWindow window) override;
    void CloseWindow(MacroWindow window) override;
    void MinimizeWindow(MacroWindow window, bool minimize) override;
    void SystemMessage(std::string_view text) override;
    void Bark(std::string_view text) override;
    void ToggleCircleOfTransparency() override;
    bool ToggleAlwaysRun() override;
    MacroTarget LastTarget() override;
    std::optional<MacroPlayer> Player() override;
    std::int32_t LastSkill() override;
    std::int32_t LastSpell() override;
    std::uint32_t LastObject() override;
    bool ObjectExists(std::uint32_t serial) override;
    void UseObject(std::uint32_t serial) override;
    void AskQuit() override;
    void RequestAllNames() override;
    std::vector<std::uint32_t> Mobiles() override;
    void ShowLastTargetGump(std::uint32_t serial) override;
    void SaveDesktop() override;
    void ClearRestoreQueue() override;
    void SendWresDisarm() override;
    void SendWresStun() override;
    std::uint32_t ItemOnLayer(std::uint8_t layer) override;
    std::uint32_t Backpack() override;
    void HoldAsDragged(std::uint32_t serial) override;
};

// The yes/no box's first answer: the desktop saved, the world cleared, every window but the
// world view closed, the program ended.
void QuitGame();

// The restore's questions answered by the world objects: whether an object lies inside the
// player, the backpack (layer 21) and whether the player is a ghost (start-up).
void InstallDesktopHooks();

// Installs the one application world for the macros (start-up).
void InstallAppMacroWorld();

// The options window's filters page edits the speech filter's ignore list (start-up).
void InstallOptionsFilterLists();

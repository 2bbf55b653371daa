// What the macro actions reach in the running client: the game connection's state, targeting,
// war mode, walking, the windows the gump manager makes by kind, and the settings they toggle.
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
    void SystemMessage(std::string_view text) override;
    void Bark(std::string_view text) override;
    void ToggleCircleOfTransparency() override;
    bool ToggleAlwaysRun() override;
};

// Installs the one application world for the macros (start-up).
void InstallAppMacroWorld();

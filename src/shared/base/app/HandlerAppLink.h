// The application's side of what the packet handlers ask (AppService): the main window, full
// screen, the per-character settings, war mode and the end of the program.
#pragma once

#include "shared/base/app/CApp.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/ui/MacroManager.h"

class HandlerAppLink final : public AppService {
public:
    void SetMainWindowTitle(const std::string& title) override;
    void SetMainWindowSize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    bool FullScreenActive() override;
    void LeaveFullScreen() override;
    void EnterFullScreen() override;
    WorkArea GetWorkArea() override;
    void ReadCharacterConfig() override;
    void LoadMacros() override { TheMacros().LoadMacros(); }
    void SetWarMode(bool war) override;
    void RequestWarMode(std::int32_t mode) override;
    void SetWarModeBytes(std::uint8_t first, std::uint8_t second, std::uint8_t third) override;
    void RedrawInputLine() override;
    void EnterTargetingMode() override { ::EnterTargetingMode(); }
    void LeaveTargetingMode() override { ::LeaveTargetingMode(); }
    void OpenWebPage(const std::string& url) override;
    // Shows the box, then asks the main loop to end with `code` as a quit from the window does.
    void ShowMessageBoxAndQuit(const std::string& text, const std::string& caption,
                               std::int32_t code) override;
    void UseCharacterHues(std::int32_t slot) override;
};

// The HTML boxes' links leave full screen and open in the browser; the boxes learn the held
// modifier keys from the main window.
void InstallHtmlBoxAppHooks();

// AppService: what the packet handlers ask of the application (the main window's title, size
// and full screen, the per-character configuration and macros, war mode, the system message
// box and the end of the program). The application installs it at start-up; until then the
// null form answers and does nothing.
#pragma once

#include <cstdint>
#include <string>

// The desktop's usable area (the screen without its panels).
struct WorkArea {
    std::int32_t right = 0, bottom = 0;
};

class AppService {
public:
    virtual ~AppService() = default;

    virtual void SetMainWindowTitle(const std::string& title) = 0;
    virtual void SetMainWindowSize(std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height) = 0;
    virtual bool FullScreenActive() = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void EnterFullScreen() = 0;
    virtual WorkArea GetWorkArea() = 0;
    // "qz.cfg" read again, the character's own copy when there is one (`CApp::readConfig`).
    virtual void ReadCharacterConfig() = 0;
    virtual void LoadMacros() = 0;
    // `SetWarMode` and `RequestWarMode` (1 war, 0 peace, -1 toggle).
    virtual void SetWarMode(bool war) = 0;
    virtual void RequestWarMode(std::int32_t mode) = 0;
    // The three fighting-style bytes of 0x72, sent back with every war-mode request.
    virtual void SetWarModeBytes(std::uint8_t first, std::uint8_t second, std::uint8_t third) = 0;
    // The typed-text line is drawn again in the speech hue and font.
    virtual void RedrawInputLine() = 0;
    // The target cursor armed for a server's request, and put away after the reply.
    virtual void EnterTargetingMode() = 0;
    virtual void LeaveTargetingMode() = 0;
    // A web page the server asks for: the window leaves full screen and the browser opens it.
    virtual void OpenWebPage(const std::string& url) = 0;
    // A system message box, then the program ends through the main loop with `code`.
    virtual void ShowMessageBoxAndQuit(const std::string& text, const std::string& caption,
                                       std::int32_t code) = 0;
    // The speech and emote hues of the character in `slot` (0..4) become the ones in force.
    virtual void UseCharacterHues(std::int32_t /*slot*/) {}
};

class NullAppService final : public AppService {
public:
    void SetMainWindowTitle(const std::string&) override {}
    void SetMainWindowSize(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    bool FullScreenActive() override { return false; }
    void LeaveFullScreen() override {}
    void EnterFullScreen() override {}
    WorkArea GetWorkArea() override { return {640, 480}; }
    void ReadCharacterConfig() override {}
    void LoadMacros() override {}
    void SetWarMode(bool) override {}
    void RequestWarMode(std::int32_t) override {}
    void SetWarModeBytes(std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void RedrawInputLine() override {}
    void EnterTargetingMode() override {}
    void LeaveTargetingMode() override {}
    void OpenWebPage(const std::string&) override {}
    void ShowMessageBoxAndQuit(const std::string&, const std::string&, std::int32_t) override {}
};

// The application service in the hub, else the null one.
AppService& AppSide();

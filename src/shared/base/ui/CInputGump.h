// CInputGump: the gump that shows the typed-text line at the bottom of the game view, with
// the prefix of its mode, the caret and, with "FrameCounter" on, the frame rate.
#pragma once

#include <cstdint>
#include <string>

#include "shared/base/ui/CGump.h"

class CInputWindow;

class CInputGump : public CGump {
public:
    // Made by the input window on its first redraw; tells the window when it goes.
    CInputGump(CInputWindow* owner, const std::string& text, std::uint16_t hue, std::int32_t font);
    CInputGump(CInputWindow* owner, const std::u16string& text, std::uint16_t hue);
    ~CInputGump() override;

    bool IsInputGump() const override { return true; }
    bool IsInGameView() const override { return true; }
    bool IsClosable() const override { return false; }
    // The line is drawn again on keys and mode changes; the frame counter draws it again after
    // every frame.
    bool Animates() const override;

    void Redraw(const std::string& text, std::uint16_t hue, std::int32_t font);
    void RedrawUnicode(const std::u16string& text, std::uint16_t hue);

    // The line as last drawn, with the frame-rate prefix (for tests and the log).
    std::u16string m_shown;
    CInputWindow* m_owner = nullptr;

private:
    // The block at the new size (grown, never shrunk) and the place over the bottom edge.
    void Resize(std::int32_t width, std::int32_t height, const char* who);
    std::string FramePrefix();
    std::uint32_t m_lastRedraw = 0;
};

// CEscalateGump: the staff member's form for escalating a help-queue call: a resizable scroll
// with a fixed prompt, a multi-line entry of at most 255 characters, a send and a cancel
// button. Sending passes the text to the server and closes the form and the queue box that
// opened it, when that box is still open.
#pragma once

#include <cstdint>
#include <string>

#include "shared/base/ui/CGump.h"

class CThumbGump;

constexpr std::int32_t kEscalateX = 170, kEscalateY = 90, kEscalateHeight = 300;
constexpr std::size_t kEscalateTextMax = 255;
constexpr std::int32_t kEscalateSendId = 21, kEscalateCancelId = 20;
constexpr std::uint16_t kEscalateColour = 0x0860;

class CEscalateGump : public CGump {
public:
    // `owner` is the handle of the queue box that opened the form (0 for none).
    CEscalateGump(std::int32_t code, std::uint32_t owner);
    ~CEscalateGump() override;

    void Redraw();
    void OnLoseFocus();

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    void Resize(std::int32_t width, std::int32_t height, std::int32_t flag) override;
    void HandleKey(std::int32_t key) override;
    void HandleButtonPress(std::int32_t id) override;
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsEscalateGump() const override { return true; }

    std::u16string m_prompt;
    std::u16string m_text;
    std::int32_t m_caret = 0;
    std::int32_t m_code = 0;
    std::uint32_t m_owner = 0;
    CThumbGump* m_thumb = nullptr;  // a child
    std::int32_t m_scroll = 0;
    std::int32_t m_maxScroll = 0;
    std::int32_t m_keptScroll = 0;
    std::int32_t m_trackEnd = 0;
    bool m_typed = false;
    bool m_hasFocus = false;
    bool m_pressed = false;
    std::int32_t m_pressX = 0, m_pressY = 0;
    std::int32_t m_clickState = 0;
    std::uint32_t m_clickTick = 0;  // the tick of the press that made the state 1
    // Where the caret was drawn by the last redraw (form coordinates), -1 without one.
    std::int32_t m_caretX = -1, m_caretY = -1;

private:
    void Insert(char16_t c);
    void TakeFocus();
};

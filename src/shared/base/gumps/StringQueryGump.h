// CStringQueryGump: the modal window in which the server asks for one line of text or one
// number, and its 0xAC answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/ui/CGump.h"

class CInputControlGump;

constexpr std::int32_t kStringQueryX = 121, kStringQueryY = 102;
constexpr std::int32_t kStringQueryArt = 1140;
constexpr std::uint8_t kStringQueryCancellable = 0x1;

class CStringQueryGump : public CGump {
public:
    // Made the modal box; the texts are drawn at once and not kept.
    CStringQueryGump(std::uint32_t serial, std::uint16_t id, std::string_view prompt, std::uint8_t flags,
                     std::uint8_t style, std::uint32_t limit, std::string_view description);

    // Each sends the answer (1 confirmed, 0 cancelled) and deletes the window.
    void OnOK();
    void OnCancel();

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleEnter() override { OnOK(); }
    void HandleEscape() override;
    bool IsClosable() const override { return false; }

    // The text the answer carries now.
    std::string AnswerText() const;

    bool m_mouseDown = false;
    std::uint32_t m_serial = 0;
    std::uint16_t m_id = 0;
    std::uint8_t m_style = 0;
    std::uint8_t m_flags = 0;
    CInputControlGump* m_entry = nullptr;  // a child; none for another style

private:
    void Answer(std::uint8_t ok);
};

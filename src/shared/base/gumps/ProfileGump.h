// CProfileGump: a character's profile as a resizable, minimisable scroll: the title, the
// profile text and the server's fixed text below it. The player's own profile can be edited
// in place; the edited text goes back to the server when the window closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/ui/CGump.h"

class CThumbGump;

constexpr std::int32_t kProfileArt = 2080;
constexpr std::int32_t kProfileIconArt = 2516;
constexpr std::int32_t kProfileX = 170, kProfileY = 90, kProfileHeight = 300;
// Each text holds at most this many units; typing stops one short of it.
constexpr std::size_t kProfileTextMax = 1023;
constexpr std::size_t kProfileTypedMax = 511;

// Draws a bar of three pieces: art `art` at (x, y), copies of art + 1 along the middle (at
// y + middleOffset), art + 2 at the right end of `width`; everything clipped to `clip`.
void DrawThreePieceBar(std::int32_t art, const ClipRect& clip, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t middleOffset, PixelBlock& image);

class CProfileGump : public CGump {
public:
    // Texts longer than their fields are cut to 1023 units (the title to 1023 bytes).
    CProfileGump(std::string_view title, std::u16string_view fixedText, std::u16string_view profileText,
                 bool editable, std::uint32_t serial);
    // Sends the edited profile when it changed.
    ~CProfileGump() override;

    void Redraw();
    // The update goes when the socket exists, the window is the player's own and the text
    // differs from the one received.
    void SendProfileUpdatePacket();
    void OnLoseFocus();

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    void Resize(std::int32_t width, std::int32_t height, std::int32_t ignored) override;
    void HandleKey(std::int32_t key) override;
    bool IsProfileGump() const override { return true; }

    std::u16string& EditText() { return m_editable ? m_profileText : m_fixedText; }

    bool m_editable = false;
    std::uint32_t m_serial = 0;
    CThumbGump* m_thumb = nullptr;  // a child
    bool m_pressed = false;
    std::int32_t m_clickState = 0;
    std::uint32_t m_clickTick = 0;
    std::int32_t m_scroll = 0;
    std::int32_t m_scrollRange = 0;
    bool m_editing = false;
    std::u16string m_title;
    std::u16string m_fixedText, m_fixedTextReceived;
    std::u16string m_profileText, m_profileTextReceived;
    std::int32_t m_caret = 0;
    std::int32_t m_pressX = 0, m_pressY = 0;
    // How many times the window was drawn: a key that changes nothing draws nothing.
    std::int32_t m_redraws = 0;
};

// The open top-level profile window of that character, or null.
CProfileGump* FindProfileGump(std::uint32_t serial);

// CInputControlGump: the one-line (optionally word-wrapped) 8-bit text entry of every window:
// text, number and drop-down modes, masked and filtered entries, a caret and a horizontal
// scroll, drawn into its own frame bitmap; every change is reported to the parent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared/base/ui/CGump.h"

class CDrawItem;

// The text holds at most this many characters (its buffer has room for one more, the end).
constexpr std::int32_t kInputTextMax = 183;
constexpr std::uint16_t kCaretHue = 902;

enum class InputMode : std::uint8_t { Text = 0, Number = 1, DropDown = 2 };

// What an entry that picks a mobile asks of targeting, which the application owns; filled at
// start-up. An empty member answers no (or does nothing).
struct EntryTargetHooks {
    std::function<bool()> targeting;  // a target cursor is up
    // The target cursor goes up; what the player then picks goes to `pick`.
    std::function<void(void (*pick)(CDrawItem* picked))> start;
    std::function<void()> end;  // the target cursor put away
};
EntryTargetHooks& EntryTargeting();

class CInputControlGump : public CGump {
public:
    // An entry of width x height with no background art (a bar of none when barFlag is set).
    CInputControlGump(std::int32_t x, std::int32_t y, std::int32_t ignored, std::int32_t width,
                      std::int32_t height, std::uint8_t mode, std::int32_t maxLength, std::uint16_t font,
                      std::uint16_t hue, bool editable, bool centred, bool barFlag);
    // An entry on background `art`, one pixel higher than it; a non-zero widthOverride is the
    // width, and the art is then drawn as a bar.
    CInputControlGump(std::int32_t x, std::int32_t y, std::int32_t ignored, std::int32_t art,
                      std::int32_t artDisabled, std::uint8_t mode, std::int32_t maxLength, std::uint16_t font,
                      std::uint16_t hue, bool editable, bool centred, std::int32_t widthOverride);
    ~CInputControlGump() override;

    virtual void Redraw();

    bool IsInputControlGump() const override { return true; }
    // The text is drawn again on keys, clicks, hovering and focus; a held entry times its
    // long press.
    bool Animates() const override { return AnimatesUnlessExactly<CInputControlGump>(*this) || m_held; }
    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseTick() override;
    void HandleKey(std::int32_t key) override;

    // The text as shown: the decimal value in the number modes.
    std::string ShownText() const;
    bool IsNumberMode() const { return m_mode != 0 && m_mode != 2; }
    bool HasFocus() const;

    bool m_longPress = false;
    bool m_held = false;
    std::uint32_t m_clickTime = 0;
    std::int32_t m_clickState = 0;
    bool m_editable = false;
    bool m_masked = false;
    bool m_disabled = false;
    bool m_centred = false;
    bool m_alphanumericOnly = false;
    bool m_nameCharsOnly = false;
    bool m_barBackground = false;
    bool m_noBackground = false;
    bool m_multiLine = false;
    bool m_noScroll = false;
    bool m_pickMobileOnDoubleClick = false;
    bool m_hovered = false;
    bool m_highlighted = false;
    std::uint16_t m_artEmpty = 0;
    std::uint16_t m_artHover = 0;
    std::uint16_t m_artHighlighted = 0;
    std::uint8_t m_marginX = 3;
    std::uint8_t m_marginY = 2;
    std::uint8_t m_mode = 0;
    std::int32_t m_value = 0;
    std::string m_text;  // at most kInputTextMax characters
    std::int32_t m_artDisabled = 0;
    std::int32_t m_maxLength = 0;
    std::int32_t m_caret = 0;
    std::int32_t m_scroll = 0;
    std::uint16_t m_font = 0;
    std::uint16_t m_hue = 0;
    void* m_row = nullptr;  // the edit-list row holding this entry, not owned

protected:
    // Background, text and caret into the bitmap, the text in `hue`.
    void DrawContent(std::uint16_t hue, bool background);
    // The character was inserted but the text no longer fits: undone as a Backspace.
    bool Overflows() const;

private:
    void Setup(std::uint8_t mode, std::int32_t maxLength);
    void TextKey(std::int32_t key);
    void NumberKey(std::int32_t key);
    void ScrollToCaret();
    void ScrollBack();
    bool AcceptsChar(std::int32_t c) const;
    // Tells the parent of a change. The parent may delete the entry: callers touch nothing after.
    void NotifyChange();
    // A double click of a pick-mobile entry: the target cursor goes up for it.
    void StartPick();
};

// The entry whose double click started the mobile target, until it is destroyed; or null.
CInputControlGump* PendingPickEntry();
// What the target cursor of a pick-mobile entry receives: a mobile fills the pending entry with
// "(mobile)" and its serial and asks the server for its name (0x98); anything else (or no entry
// left) shows "Not a mobile.". The cursor is put away either way.
void PickMobileForEntry(CDrawItem* picked);

// The entry drawn on a nine-piece frame of art 3000, with hover and highlight hues for the text
// and an optional icon at its right.
class CFramedInputControlGump : public CInputControlGump {
public:
    CFramedInputControlGump(std::int32_t x, std::int32_t y, std::int32_t ignored, std::int32_t width,
                            std::int32_t height, std::uint8_t mode, std::int32_t maxLength,
                            std::uint16_t font, std::uint16_t hue, bool editable, bool centred, bool barFlag);

    void Redraw() override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    bool Animates() const override { return AnimatesUnlessExactly<CFramedInputControlGump>(*this) || m_held; }

    // The text hue now: the highlight hue over the hover hue over the entry's.
    std::uint16_t TextHue() const;

    std::int32_t m_iconArt = -1;
    std::uint16_t m_hoverHue = 0;
    std::uint16_t m_highlightHue = 0;
};

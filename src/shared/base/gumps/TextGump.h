// CTextGump: the journal window, a resizable, minimisable scroll over the journal's last 100
// lines that follows new lines until the player scrolls, which locks the view where it was left
// until the lock is released.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CThumbGump;
struct JournalLine;

class CTextGump : public CGump {
public:
    CTextGump(std::int32_t x, std::int32_t y);
    ~CTextGump() override;

    void ScrollToNewest();
    void Redraw();
    void ScrollUp();
    void ScrollDown();
    void ToggleScrollLock();
    void PageAt(std::int32_t x, std::int32_t y);
    void PlaceThumb();
    bool ScrollLocked() const;
    // The word-wrapped height of a journal line over the text width.
    std::int32_t LineHeight(const JournalLine& line) const;

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    void Resize(std::int32_t width, std::int32_t height, std::int32_t ignored) override;
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsTextGump() const override { return true; }

    ClipRect m_text{};
    const JournalLine* m_firstLine = nullptr;
    std::int32_t m_firstLineOffset = 0;
    CThumbGump* m_thumb = nullptr;
    CButtonGump* m_scrollLock = nullptr;
    bool m_pressed = false, m_held = false;
    std::int32_t m_repeat = 0, m_clickState = 0;
    std::uint32_t m_clickTick = 0;
    std::int32_t m_pressX = 0, m_pressY = 0;
    std::int32_t m_redraws = 0;

private:
    void SetTextArea();
    void Lock();
};

// The journal window made by kind 7 and the desktop, and the journal's hooks into it; the
// message windows' hooks into the boards.
void RegisterCommunityWindows();

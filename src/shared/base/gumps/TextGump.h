// CTextGump: the journal window, a resizable, minimisable scroll over the journal's last 100
// lines that follows new lines until the player scrolls, which locks the view where it was left
// until the lock is released.
#pragma once

#include <cstdint>

#include "shared/base/gumps/ScrollWindow.h"

class CButtonGump;
class CThumbGump;
struct JournalLine;

class CTextGump : public CPagedScrollWindow {
public:
    CTextGump(std::int32_t x, std::int32_t y);

    void ScrollToNewest();
    void Redraw();
    void ScrollUp();
    void ScrollDown();
    void ToggleScrollLock();
    void PageAt(std::int32_t x, std::int32_t y) override;
    void PlaceThumb();
    bool ScrollLocked() const;
    // The word-wrapped height of a journal line over the text width.
    std::int32_t LineHeight(const JournalLine& line) const;

    bool HitTest(std::int32_t x, std::int32_t y) override;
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
    std::int32_t m_redraws = 0;

private:
    void SetTextArea();
    void Lock();
};

// The journal window made by kind 7 and the desktop, and the journal's hooks into it; the
// message windows' hooks into the boards.
void RegisterCommunityWindows();

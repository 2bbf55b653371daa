// The two short-lived drop-down lists that fill a text entry: CListBoxControlGump on a
// scroll-shaped background, picking on release, and CPopupListBoxGump on a nine-piece frame,
// picking on the next press. Both track the pointer, copy the pick into the owner entry, tell
// the entry's parent and delete themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shared/base/ui/CGump.h"

class CInputControlGump;

constexpr std::int32_t kListItemsMax = 100;
constexpr std::size_t kListTextMax = 40;
constexpr std::int32_t kListRowHeight = 14;

// The scroll background: art at the top, art + 1..art + 3 in turn from y = top - 1 at x = left
// down to the bottom piece art + 4; only what meets `clip` is drawn.
void DrawTiledScroll(std::int32_t art, PixelBlock& block, std::int32_t left, const ClipRect& clip);
// A scroll of `middleCount` middle pieces: art `first` at (0, top), then the pieces first + 1 ..
// first + middleCount in turn, centred under a wider top piece, down to the bottom piece
// first + middleCount + 1, whose top edge lies at the block's height less its own height and
// `bottomMargin`. A missing or 0-high middle piece ends the middle (it would never reach the
// bottom); without a first middle piece nothing follows the top.
void DrawTiledScroll(std::int32_t first, std::int32_t middleCount, PixelBlock& block, std::int32_t top,
                     std::int32_t bottomMargin);

class CListBoxControlGump : public CGump {
public:
    CListBoxControlGump(std::int32_t x, std::int32_t y, std::int32_t art, std::int32_t ignored1,
                        std::int32_t ignored2, std::uint16_t font, std::uint16_t hue,
                        std::uint8_t visibleRows);

    // Appends an item (its text cut to 40 characters); a 101st is ignored.
    void AddItem(std::int32_t value, const char* text);
    // -1 repaints the whole list, another index that item's row.
    virtual void Redraw(std::int32_t index);

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;

    CInputControlGump* m_ownerEntry = nullptr;  // not owned
    bool m_scrolling = false;
    std::int32_t m_itemCount = 0;
    std::int32_t m_selected = -1;
    std::int32_t m_visibleRows = 0;
    std::int32_t m_topItem = 0;
    std::array<std::int32_t, kListItemsMax> m_itemValues{};
    std::array<std::string, kListItemsMax> m_itemTexts;
    std::uint16_t m_font = 0;
    std::uint16_t m_hue = 0;

protected:
    CListBoxControlGump(std::int32_t x, std::int32_t y, std::int32_t art, std::int32_t width,
                        std::int32_t height, std::uint16_t font, std::uint16_t hue, std::uint8_t visibleRows,
                        bool popup);
    // The item under (x, y) of the list, -1 for none.
    virtual std::int32_t ItemAt(std::int32_t x, std::int32_t y) const;
    // Copies the highlighted item into the owner entry (unless `onlyChanged` and the value is
    // the same), tells its parent, and deletes the list. Nothing of the list is touched after.
    void Pick(bool onlyChanged);
    void EnsureBitmap();

private:
    bool m_popup = false;
};

class CPopupListBoxGump : public CListBoxControlGump {
public:
    CPopupListBoxGump(std::int32_t x, std::int32_t y, std::int32_t art, std::int32_t width,
                      std::int32_t height, std::int32_t ignored, std::uint16_t font, std::uint16_t hue,
                      std::uint8_t visibleRows);

    void Redraw(std::int32_t index) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t, std::int32_t) override {}

protected:
    std::int32_t ItemAt(std::int32_t x, std::int32_t y) const override;
};

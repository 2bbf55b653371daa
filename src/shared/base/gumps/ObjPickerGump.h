// CObjPickerGump: the strip of item pictures the server offers with 0x7C when its first entry
// has a picture; scrolled one entry at a time, hovered for a label, double-clicked to choose.
// Deleting it always answers with 0x7D, once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/base/gumps/StringPickerGump.h"
#include "shared/base/ui/CGump.h"

class CInputControlGump;

constexpr std::int32_t kObjPickerArt = 2320;
constexpr std::int32_t kStripLeft = 40, kStripTop = 47, kStripRight = 257, kStripBottom = 91;  // inclusive
constexpr std::size_t kObjPickerEntryLimit = 256;
// The width taken for an entry without any art while hovering.
constexpr std::int32_t kNoArtHoverWidth = 44;

class CObjPickerGump : public CGump {
public:
    CObjPickerGump(std::int32_t x, std::int32_t y, std::string_view title, std::uint32_t serial,
                   std::uint16_t menuId, const std::vector<PickerEntry>& entries);
    ~CObjPickerGump() override;

    void ScrollLeft();
    void ScrollRight();
    // The entry (from 0) under a window point, or -1; hovering counts an entry without art as
    // 44 pixels wide, choosing as nothing.
    std::int32_t EntryAt(std::int32_t x, std::int32_t y, bool hovering) const;
    void DrawStrip();

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void Update() override;

    std::int32_t m_clickState = 0;
    std::uint32_t m_clickTime = 0;
    bool m_held = false;
    bool m_mouseDown = false;
    bool m_scrolling = false;
    std::int32_t m_firstShown = 0;
    std::int32_t m_scrollOffset = 0;
    std::int32_t m_scrollStep = 0;
    std::int32_t m_hovered = -1;
    std::int32_t m_chosen = 0;  // from 1; 0 none
    std::uint32_t m_serial = 0;
    std::uint16_t m_menuId = 0;
    std::vector<std::uint16_t> m_graphics;
    std::vector<std::uint16_t> m_hues;
    std::string m_title;
    std::vector<std::string> m_texts;
    CInputControlGump* m_label = nullptr;

private:
    // The width of the picture drawn for entry i (after the remap), 0 without any art.
    std::int32_t DrawnWidth(std::size_t i) const;
    PixelBlock m_background;
};

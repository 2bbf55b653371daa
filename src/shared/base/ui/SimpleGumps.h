// The plain picture (CDumbGump) and the sign with text drawn on its art (CSignGump).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "shared/base/ui/CGump.h"

// A picture that is never hit: clicks go to the gump behind it.
class CDumbGump : public CGump {
public:
    // One frame of width x height, zeroed; `source` (width x height pixels) is copied into it,
    // then gump art `gumpArt` (when >= 0) is drawn over it at (0, 0).
    CDumbGump(std::int32_t x, std::int32_t y, std::int32_t ignored, std::int32_t width, std::int32_t height,
              std::int32_t artItem, std::span<const std::uint16_t> source, std::int32_t gumpArt);

    bool IsClosable() const override { return false; }
    bool HitTest(std::int32_t, std::int32_t) override { return false; }
    void Draw(const ClipRect& clip) override;

    // In draw-art-item mode the run-length art item is drawn instead of the block.
    void SetDrawArtItem(bool on);
    bool m_drawArtItem = false;
    bool m_translucent = false;
    std::int32_t m_artItem = 0;

private:
    PixelBlock m_artPicture;  // the art item, expanded once
};

// A sign: its art with text in the art's text rectangle; a right click closes it.
class CSignGump : public CGump {
public:
    CSignGump(std::int32_t x, std::int32_t y, std::int32_t gumpArt, std::int32_t ignored, const char* text,
              CDrawItem* object);

    bool IsSignGump() const override { return true; }
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;

    // The text rectangle of an art (left, top, right, bottom, inclusive), which the game
    // windows know; without them the whole art.
    static std::function<ClipRect(std::int32_t art)>& TextArea();

    bool m_dragging = false;
};

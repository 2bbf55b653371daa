// CFont: one bitmap font of "fonts.mul", 224 glyphs of 16-bit pixels for the characters 32..255.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/render/SpanTarget.h"

class CFont {
public:
    static constexpr std::int32_t kFirstChar = 32;
    static constexpr std::int32_t kLastChar = 255;
    static constexpr std::int32_t kGlyphCount = kLastChar - kFirstChar + 1;

    // Reads the 224 glyph records of one font:
    //   per glyph: u8 width | u8 height | u8 descent | width x height u16 pixels, row by row
    // Pixels are 5-5-5 colours, 0 transparent. The descent counts the glyph's rows below the
    // baseline. A record cut short by the end of the data is an error: the font is then absent
    // as a whole, never drawn from bytes that are not there.
    static velmor::Result<std::unique_ptr<CFont>> Read(velmor::ByteReader& reader);

    // Glyph measures; 0 for characters outside 32..255.
    std::int32_t Width(std::int32_t c) const { return IsGlyphChar(c) ? m_glyphs[Slot(c)].width : 0; }
    std::int32_t Height(std::int32_t c) const { return IsGlyphChar(c) ? m_glyphs[Slot(c)].height : 0; }
    std::int32_t Descent(std::int32_t c) const { return IsGlyphChar(c) ? m_glyphs[Slot(c)].descent : 0; }
    // Row `row` (0 = top) of a glyph; empty outside the glyph.
    std::span<const std::uint16_t> Row(std::int32_t c, std::int32_t row) const;

    // Partial-hue fonts recolour only their grey pixels, so outlines and shadows keep their colour.
    bool PartialHue() const { return m_partialHue; }
    void SetPartialHue(bool on) { m_partialHue = on; }

    // Draws glyph c with its baseline on row y and its left edge at x, inside `clip` (and the
    // target). Returns the glyph width, or 0 when the glyph is missing or would cross the clip's
    // left or right edge, in which case nothing is drawn. hue is a hue word: 0 keeps the
    // glyph's colours, else its hue number (bits 0-13) names hue-table entry number - 1.
    std::int32_t DrawChar(std::int32_t x, std::int32_t y, std::uint16_t hue, std::int32_t c,
                          const SpanTarget& target, const ClipRect& clip) const;

private:
    struct Glyph {
        std::uint8_t width = 0;
        std::uint8_t height = 0;
        std::uint8_t descent = 0;
        std::uint32_t offset = 0;  // first pixel in m_pixels
    };
    static bool IsGlyphChar(std::int32_t c) { return c >= kFirstChar && c <= kLastChar; }
    static std::size_t Slot(std::int32_t c) { return static_cast<std::size_t>(c - kFirstChar); }

    std::array<Glyph, kGlyphCount> m_glyphs{};
    std::vector<std::uint16_t> m_pixels;  // every glyph's pixels, one block for the font
    bool m_partialHue = false;
};

// CFont: reading and drawing one bitmap font.
#include "shared/base/render/CFont.h"

#include <algorithm>
#include <string>

#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/render/ArtItem.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"

// Loads a font's glyphs into one shared pixel array and draws them one character at a time. Read
// takes each glyph as three header bytes followed by width times height 16-bit pixels, and notes
// where they start; Row turns that offset into one row for DrawChar. DrawChar hands whole rows to
// a span operation, or, with shading or 565 output on, colours the pixels itself and writes the
// opaque runs. Its result is the glyph's width, or 0 for a character that has no glyph, has no
// width or does not fit sideways.
velmor::Result<std::unique_ptr<CFont>> CFont::Read(velmor::ByteReader& reader) {
    auto font = std::make_unique<CFont>();
    for (std::int32_t i = 0; i < kGlyphCount; ++i) {
        auto header = reader.readBytes(3);
        if (!header) return velmor::MakeError("glyph " + std::to_string(i + kFirstChar) + " has no header");
        Glyph& glyph = font->m_glyphs[static_cast<std::size_t>(i)];
        glyph.width = (*header)[0];
        glyph.height = (*header)[1];
        glyph.descent = (*header)[2];
        const std::size_t count = std::size_t{glyph.width} * glyph.height;
        auto pixels = reader.readBytes(2 * count);
        if (!pixels)
            return velmor::MakeError("glyph " + std::to_string(i + kFirstChar) + " needs " +
                                     std::to_string(2 * count) + " pixel bytes");
        // Taken before the array grows, so it is the index of the glyph's first pixel. An index
        // stays right when a later resize moves the array.
        glyph.offset = static_cast<std::uint32_t>(font->m_pixels.size());
        if (count == 0) continue;
        font->m_pixels.resize(font->m_pixels.size() + count);
        DecodePixels(*pixels, std::span<std::uint16_t>(font->m_pixels).subspan(glyph.offset));
    }
    return font;
}

// A character without a glyph or a row outside it gives an empty span. For a glyph 8 wide at
// offset 100, row 2 is pixels 116 to 123.
std::span<const std::uint16_t> CFont::Row(std::int32_t c, std::int32_t row) const {
    if (!IsGlyphChar(c)) return {};
    const Glyph& glyph = m_glyphs[Slot(c)];
    if (row < 0 || row >= glyph.height) return {};
    return std::span<const std::uint16_t>(m_pixels).subspan(
        glyph.offset + static_cast<std::size_t>(row) * glyph.width, glyph.width);
}

namespace {

// Each 5-bit channel less `amount`, but at least 1.
std::uint16_t ShadePixel(std::uint16_t c, std::int32_t amount) {
    auto channel = [&](std::int32_t shift) {
        // The floor of 1 keeps a dark opaque pixel from turning into 0: with an amount of 3, a
        // channel of 10 becomes 7 and one of 2 becomes 1.
        const std::int32_t v = std::max<std::int32_t>(((c >> shift) & 31) - amount, 1);
        return static_cast<std::uint16_t>(v << shift);
    };
    return static_cast<std::uint16_t>(channel(10) | channel(5) | channel(0));
}

// Moves the upper two channels up one bit and leaves the lowest in place, so the middle channel's
// new low bit is 0: 0x7FFF becomes 0xFFDF.
constexpr std::uint16_t To565(std::uint16_t c) {
    return static_cast<std::uint16_t>(((c & 0xFFE0) << 1) | (c & 0x1F));
}

}  // namespace

std::int32_t CFont::DrawChar(std::int32_t x, std::int32_t y, std::uint16_t hue, std::int32_t c,
                             const SpanTarget& target, const ClipRect& clip) const {
    if (!IsGlyphChar(c)) return 0;
    const Glyph& glyph = m_glyphs[Slot(c)];
    if (glyph.width == 0) return 0;
    const ClipRect box = IntersectRect(clip, target.Bounds());
    // Sideways a glyph is drawn whole or not at all: 8 wide at x = 93 has its last column at 100,
    // which a right edge of 100 refuses.
    if (x < box.left || std::int64_t{x} + glyph.width - 1 >= box.right) return 0;
    // y is the baseline row, with descent rows below it: y 20, descent 2 and height 10 cover rows
    // 13 to 22.
    const std::int64_t top = std::int64_t{y} + 1 + glyph.descent - glyph.height;
    const std::int64_t first = std::max<std::int64_t>(top, box.top);
    const std::int64_t last = std::min<std::int64_t>(top + glyph.height, box.bottom);
    // A glyph clipped away vertically still returns its width, unlike one refused sideways.
    if (first >= last) return glyph.width;

    // Hue words reach here from packets: only the number bits count, and HueColor and the span
    // operations read entry 0 for a number past the table.
    const std::int32_t number = hue & kHueNumberMask;
    const bool shaded = Config().shadedFonts;
    const bool use565 = Config().use565;
    if (!shaded && !use565) {
        const SpanOp op = number == 0 ? SpanCopyNonZero : m_partialHue ? SpanPartialHueNonZero : SpanHue;
        // The hue index is state shared with the span operations, so the caller's value is saved
        // here and put back after the last row.
        const std::int32_t savedHue = HueIndex();
        SetHueIndex(number - 1);
        for (std::int64_t r = first; r < last; ++r)
            target.ApplyInRow(op, target.RowIndex(static_cast<std::int32_t>(r)), x,
                              Row(c, static_cast<std::int32_t>(r - top)));
        SetHueIndex(savedHue);
        return glyph.width;
    }

    // Large enough for any row, as the width was read from one byte. Entries under transparent
    // pixels are left unset, so only opaque runs may be read from it.
    std::array<std::uint16_t, 256> out;
    std::int32_t drawnRow = 0;
    for (std::int64_t r = first; r < last; ++r, ++drawnRow) {
        const auto source = Row(c, static_cast<std::int32_t>(r - top));
        // The shade grows by one every two rows, as 0, 1, 1, 2, 2, and counts from the first
        // visible row, not from the glyph's top.
        const std::int32_t shade = (drawnRow + 1) / 2;
        for (std::size_t i = 0; i < source.size(); ++i) {
            std::uint16_t p = source[i];
            if (p == 0) continue;
            if (shaded) p = ShadePixel(p, shade);
            // Shading comes first, so the hue is picked by the darkened grey level; the 565 step
            // comes last because ShadePixel expects three 5-bit channels.
            if (number != 0 && (!m_partialHue || IsGreyPixel(p))) p = HueColor(number - 1, GreyLevelOf(p));
            out[i] = use565 ? To565(p) : p;
        }
        // Written run by run of opaque glyph pixels, so a hue colour of 0 is still written.
        const std::size_t row = target.RowIndex(static_cast<std::int32_t>(r));
        std::size_t i = 0;
        while (i < source.size()) {
            if (source[i] == 0) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < source.size() && source[end] != 0) ++end;
            target.ApplyInRow(SpanCopy, row, x + static_cast<std::int32_t>(i),
                              std::span<const std::uint16_t>(out.data() + i, end - i));
            i = end;
        }
    }
    return glyph.width;
}

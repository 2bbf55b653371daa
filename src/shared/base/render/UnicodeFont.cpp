// The Unicode fonts: mapping, font and style state, measuring, wrapping and drawing.
#include "shared/base/render/UnicodeFont.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/resources/CMMF.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"

namespace {

// Measures, wraps and draws text from one shared state that holds the fonts, the selected font,
// the style and the spacing. Entry points that need glyphs load the fonts on first use, then walk
// the text character by character. Wrapped measuring, caret lookup and wrapped drawing all split
// lines through WrapLines and FindBreak, so they agree on where lines start. Drawing runs from
// DrawLine to DrawGlyph and FillRow, which write through a SpanTarget. Style, space width and
// anti-aliasing change the advances, so they must be the same when a text is measured and when it
// is drawn.
struct UnicodeState {
    // The mappings whose bytes the loaded fonts are built from, kept here beside them. A slot
    // filled by UnicodeUseFontData has none.
    std::array<std::unique_ptr<CMMF>, kUnicodeFontCount> mapped;
    std::array<UnicodeFontFile, kUnicodeFontCount> fonts;
    std::array<bool, kUnicodeFontCount> present{};
    bool loaded = false;
    std::int32_t current = 0;
    std::uint32_t style = 0;
    // One level of saving only: a second UnicodeSetStyle overwrites what the first one saved.
    std::int32_t savedFont = 0;
    std::uint32_t savedStyle = 0;
    std::int32_t spaceWidth = 8;
    bool antiAlias = false;
    bool colorCodes = false;
};
UnicodeState g_state;

// Data given through UnicodeUseFontData also counts as loaded, so no file is opened after it and
// the slots not supplied stay absent.
void EnsureLoaded() {
    if (!g_state.loaded) LoadUnicodeFont();
}

// The index needs no check here: SelectFont is the one place that sets it, apart from the reset to
// 0 on unload.
const UnicodeFontFile& CurrentFont() {
    return g_state.fonts[static_cast<std::size_t>(g_state.current)];
}

void SelectFont(std::int32_t font) {
    // Font 0 is the fallback for a number out of range or an absent font, and is not itself
    // checked for presence.
    if (font < 0 || font >= kUnicodeFontCount || !g_state.present[static_cast<std::size_t>(font)]) font = 0;
    g_state.current = font;
}

std::int32_t FontForStyle(std::uint32_t style) {
    // The order decides when both bits are set: font 2 wins over font 0. With neither bit the
    // style means font 1.
    if ((style & kUnicodeStyleFont2) != 0) return 2;
    if ((style & kUnicodeStyleFont0) != 0) return 0;
    return 1;
}

bool Bold() {
    return (g_state.style & kUnicodeStyleBold) != 0;
}
bool Italic() {
    return (g_state.style & kUnicodeStyleItalic) != 0;
}
bool Underlined() {
    return (g_state.style & kUnicodeStyleUnderline) != 0;
}

// The advance of a character other than the space, given its glyph (or none).
std::int32_t GlyphAdvance(const std::optional<UnicodeFontFile::Glyph>& glyph) {
    // A plain glyph with offset 1 and width 7 advances 9 without anti-aliasing and 8 with it; bold
    // and italic together make that 11 and 10. A character without a glyph still gets the style
    // part, which is 1 in the plain style without anti-aliasing.
    std::int32_t advance = (Bold() ? 1 : 0) + (Italic() ? 1 : 0) + (g_state.antiAlias ? 0 : 1);
    if (glyph) advance += glyph->xOffset + glyph->width;
    return advance;
}

// The advance of one character in the current font and style (the fonts are loaded).
std::int32_t Advance(char16_t c) {
    // The space leaves before the style is looked at, so bold and italic do not widen it.
    if (c == u' ') return g_state.spaceWidth;
    return GlyphAdvance(CurrentFont().Find(c));
}

// Spaces and characters with a glyph: what a drawn line covers.
std::int32_t DrawnWidth(std::u16string_view line) {
    // Characters without a glyph add nothing, because DrawLine skips them without moving the pen.
    // SumAdvances does count them.
    std::int32_t width = 0;
    for (char16_t c : line)
        if (c == u' ' || CurrentFont().Find(c)) width += Advance(c);
    return width;
}

// Adds the style part of the advance even for characters without a glyph, as FindBreak does, so
// caret positions follow the widths that wrapping used.
std::int32_t SumAdvances(std::u16string_view text) {
    std::int32_t width = 0;
    for (char16_t c : text) width += Advance(c);
    return width;
}

// A null text becomes an empty one, so callers that only measure need no test of their own.
std::u16string_view View(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// The last character of the first line of `text`, or -2 when it all fits:
// a space at j > 1, or a place where Chinese, Japanese or Korean text may break, makes j - 1 a
// candidate; a carriage return or line feed at j ends the line at j - 1; passing maxWidth at j
// ends it at the last candidate, else at j - 1 (a first character too wide: -2).
std::int32_t FindBreak(std::u16string_view text, std::int32_t maxWidth) {
    std::int64_t sum = 0;
    std::int32_t candidate = -1;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto j = static_cast<std::int32_t>(k);
        const char16_t c = text[k];
        // This comes before the width test so that a space which itself passes maxWidth can still
        // end the line just before it.
        if (j > 1 && (c == u' ' || UnicodeCanBreakBetween(text[k - 1], c) != 0)) candidate = j - 1;
        // A line end at j = 0 gives -1, an empty line, which is different from -2, no break at
        // all.
        if (c == 13 || c == 10) return j - 1;
        sum += Advance(c);
        // With letters of 9 and a space of 8, "ab cd" in 40 pixels sums to 9, 18, 26, 35, 44. The
        // space made 1 the candidate, so the result is 1 and the line is "ab".
        if (sum > maxWidth) {
            if (candidate >= 0) return candidate;
            // The -2 keeps WrapLines from looping: a result of -1 for a wide first character would
            // give a line of no characters and never move on. The cost is that the whole rest then
            // becomes one line.
            return j == 0 ? -2 : j - 1;
        }
    }
    return -2;
}

struct UnicodeLine {
    // A view into the wrapped text, which must outlive the line.
    std::u16string_view chars;
    std::int32_t start = 0;  // index of its first character in the text
};

// Word wrap: calls onLine(line) for every line, the last (possibly empty) one included. After
// a line ends at a break, one space, line feed or carriage return that follows is dropped.
template <typename OnLine>
void WrapLines(std::u16string_view text, std::int32_t maxWidth, OnLine&& onLine) {
    std::size_t at = 0;
    for (;;) {
        const std::u16string_view rest = text.substr(at);
        const std::int32_t b = FindBreak(rest, maxWidth);
        // The result is an index, so the length is one more: -1 gives an empty line, and 1 gives
        // two characters.
        const std::size_t length = b == -2 ? rest.size() : static_cast<std::size_t>(b + 1);
        // An overlong line is cut at the limit and the rest is measured again from there. No
        // separator is dropped after such a cut, since the text was not broken at one.
        if (length > static_cast<std::size_t>(kUnicodeMaxLineChars)) {
            onLine(UnicodeLine{rest.substr(0, kUnicodeMaxLineChars), static_cast<std::int32_t>(at)});
            at += kUnicodeMaxLineChars;
            continue;
        }
        onLine(UnicodeLine{rest.substr(0, length), static_cast<std::int32_t>(at)});
        if (b == -2) return;
        at += length;
        // Dropping the separator is also what moves past a line feed that ended an empty line.
        // Only one is dropped, so "a", two line feeds and "b" give three lines with the middle one
        // empty.
        if (at < text.size() && (text[at] == u' ' || text[at] == 10 || text[at] == 13)) ++at;
    }
}

// The result holds at least one line, even for empty text, because WrapLines reports the last line
// before it returns. CaretIn relies on that when it takes the first line.
std::vector<UnicodeLine> Lines(std::u16string_view text, std::int32_t maxWidth) {
    std::vector<UnicodeLine> lines;
    WrapLines(text, maxWidth, [&](const UnicodeLine& line) { lines.push_back(line); });
    return lines;
}

struct Caret {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The caret position of `index` over wrapped lines: in the last line that starts at or before
// it (the first line for indexes before the text).
Caret CaretIn(const std::vector<UnicodeLine>& lines, std::int32_t index) {
    std::size_t n = 0;
    while (n + 1 < lines.size() && lines[n + 1].start <= index) ++n;
    const UnicodeLine& line = lines[n];
    // With "ab cd" wrapped into lines that start at 0 and 3, index 2 is the dropped space and
    // stays behind "ab" on the first line, while index 3 is the start of the second. The clamp
    // keeps a dropped separator or an index past the end at the end of its line.
    const auto before = static_cast<std::size_t>(
        std::clamp<std::int32_t>(index - line.start, 0, static_cast<std::int32_t>(line.chars.size())));
    return {SumAdvances(line.chars.substr(0, before)), kUnicodeLineHeight * static_cast<std::int32_t>(n)};
}

// Colour codes: '^' and a letter, in 5-5-5 and 5-6-5.
std::optional<std::uint16_t> CodeColour(char16_t letter) {
    // The display format is read at each call, so the returned colour is ready to write. No value
    // means the letter is no code, and DrawLine then treats the '^' as an ordinary character.
    const bool use565 = Config().use565;
    switch (letter) {
        case u'F':
            return use565 ? 0x633B : 0x319B;
        case u'L':
            return use565 ? 0xFFE0 : 0x7FE0;
        case u'M':
            return use565 ? 0xF800 : 0x7C00;
        case u'R':
            return use565 ? 0x94B2 : 0x4A52;
        default:
            return std::nullopt;
    }
}

// Half the colour, channel by channel, with the display's halving mask.
std::uint16_t HalfColour(std::uint16_t colour) {
    // The shift pushes each channel's lowest bit into the channel below, and the mask removes it
    // there. In 5-6-5, 0xFFFF becomes 0x7FFF and then 0x7BEF, which is 15, 31 and 15.
    return static_cast<std::uint16_t>((colour >> 1) & (Config().use565 ? 0x7BEF : 0x3DEF));
}

// Fills columns [from, to) of row y with the colour, inside the clip.
void FillRow(const SpanTarget& dst, const ClipRect& clip, std::int64_t from, std::int64_t to, std::int64_t y,
             std::uint16_t colour) {
    // The row is tested before it is narrowed to 32 bits and given to RowIndex, which accepts
    // window rows only. The clip must already lie inside the target, as DrawLine makes sure.
    if (y < clip.top || y >= clip.bottom) return;
    from = std::max<std::int64_t>(from, clip.left);
    to = std::min<std::int64_t>(to, clip.right);
    if (from >= to) return;
    std::array<std::uint16_t, 256> run;
    run.fill(colour);
    const std::size_t row = dst.RowIndex(static_cast<std::int32_t>(y));
    // Long bars go out in pieces of the run buffer's size: 600 columns are written as 256, 256 and
    // 88.
    while (from < to) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(to - from, run.size()));
        dst.ApplyInRow(SpanCopy, row, static_cast<std::int32_t>(from),
                       std::span<const std::uint16_t>(run.data(), count));
        from += static_cast<std::int64_t>(count);
    }
}

// The byte with its bits in the opposite order: a glyph row's leftmost pixel is its most
// significant bit, a row mask's is bit 0.
constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    // Built at compile time. For example 0x80 maps to 0x01 and 0xE1 to 0x87.
    std::array<std::uint8_t, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        for (std::size_t bit = 0; bit < 8; ++bit)
            if ((b & (0x80u >> bit)) != 0) table[b] = static_cast<std::uint8_t>(table[b] | 1u << bit);
    return table;
}();

// One glyph at column gx, row gy: italic slants it (row r moves right by (rows to the bottom
// - 1) / 2), bold doubles each pixel to its right, anti-aliasing halves each row's first pixel.
void DrawGlyph(const SpanTarget& dst, const ClipRect& clip, const UnicodeFontFile::Glyph& glyph,
               std::int64_t gx, std::int64_t gy, std::uint16_t colour) {
    const bool bold = Bold(), italic = Italic(), antiAlias = g_state.antiAlias;
    const std::uint16_t half = HalfColour(colour);
    const std::size_t rowBytes = glyph.RowBytes();
    // 127 columns, a slant of up to 63 and the bold column.
    std::array<std::uint16_t, 192> out;
    // The rows inside the clip, and the buffer index of the first.
    const auto firstRow = static_cast<std::int32_t>(std::clamp<std::int64_t>(clip.top - gy, 0, glyph.height));
    // With the glyph at gy = -3 and the clip's top at 0, drawing starts at glyph row 3. A glyph
    // wholly above or below the clip gets equal bounds and the loop does not run.
    const auto endRow = static_cast<std::int32_t>(std::clamp<std::int64_t>(clip.bottom - gy, 0, glyph.height));
    // RowIndex is called only when a row is visible, because gy + firstRow may otherwise lie
    // outside the window.
    std::size_t rowIndex = firstRow < endRow ? dst.RowIndex(static_cast<std::int32_t>(gy + firstRow)) : 0;
    // Text glyphs are narrow: a row, slanted and made bold, fits in one 64-bit mask whose set
    // bits are its pixels, walked without testing every bit of every byte.
    const bool masked = glyph.width + (italic ? (glyph.height - 1) / 2 : 0) + (bold ? 1 : 0) <= 64;
    // The row index moves on in the loop header so that it keeps step with r when a row is skipped
    // by continue.
    for (std::int32_t r = firstRow; r < endRow; ++r, rowIndex = dst.NextRowIndex(rowIndex)) {
        // In a glyph 16 rows high the top row moves right by 7, and the last two rows by 0.
        const std::int32_t shift = italic ? (glyph.height - r - 1) / 2 : 0;
        const std::size_t span = static_cast<std::size_t>(glyph.width + shift + (bold ? 1 : 0));
        std::int64_t from = std::max<std::int64_t>(gx, clip.left);
        const std::int64_t to = std::min<std::int64_t>(gx + static_cast<std::int64_t>(span), clip.right);
        if (from >= to) continue;
        const auto bits = glyph.rows.subspan(static_cast<std::size_t>(r) * rowBytes, rowBytes);
        if (masked) {
            // Byte n of the row lands in bits 8n to 8n + 7, so after the reversal bit number and
            // glyph column are the same.
            std::uint64_t row = 0;
            for (std::size_t byte = 0; byte < rowBytes; ++byte)
                row |= std::uint64_t{kReversedBits[bits[byte]]} << (8 * byte);
            // Clears the padding bits past the glyph's width. A width of 64 has none, and a shift
            // by 64 would be undefined.
            if (glyph.width < 64) row &= (std::uint64_t{1} << glyph.width) - 1;
            // Blank rows must leave here: the search for the first pixel below would return 64 for
            // an empty mask, which is no valid shift.
            if (row == 0) continue;
            const std::uint64_t lit = row << shift;
            // The clipped edges as columns counted from gx, the same numbering as the mask bits.
            const auto lo = static_cast<std::size_t>(from - gx), hi = static_cast<std::size_t>(to - gx);
            // Keeps bits lo to hi - 1: lo = 2 and hi = 5 give 11100 in binary. As from is below
            // to, lo is at most 63 and its shift is valid, while hi can reach 64 and needs its own
            // case.
            const std::uint64_t inClip = (hi >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1) &
                                         ~((std::uint64_t{1} << lo) - 1);
            const std::uint64_t drawn = (bold ? lit | lit << 1 : lit) & inClip;
            // Anti-aliasing halves the first pixel, and its bold copy unless a pixel of its own
            // follows.
            std::uint64_t halved = 0;
            if (antiAlias) {
                // The first pixel is looked for before clipping, so a glyph cut at its left edge
                // does not get a different pixel halved.
                const int first = std::countr_zero(lit);
                halved = std::uint64_t{1} << first;
                // With bits 1 and 3 lit, the copy in bit 2 is halved too; with bits 1 and 2 lit,
                // bit 2 stays full. Bold has reserved a column in the 64, so first + 1 stays below
                // 64.
                if (bold && (lit >> (first + 1) & 1) == 0) halved |= halved << 1;
                halved &= drawn;
            }
            // Colour 0 is not drawn, as through the non-zero copy.
            const std::uint64_t full = colour != 0 ? drawn & ~halved : 0;
            // A very dark colour can halve to 0, as colour 1 does, and is then left out for the
            // same reason.
            if (half == 0) halved = 0;
            const std::span<std::uint16_t> pixels =
                dst.RowPixels(rowIndex, static_cast<std::int32_t>(gx + static_cast<std::int64_t>(lo)), hi - lo);
            // The usual case writes straight into the buffer. The masks are shifted down by lo
            // because the returned pixels begin at that column, and m &= m - 1 removes the lowest
            // set bit after each write.
            if (!pixels.empty()) {
                for (std::uint64_t m = full >> lo; m != 0; m &= m - 1)
                    pixels[static_cast<std::size_t>(std::countr_zero(m))] = colour;
                for (std::uint64_t m = halved >> lo; m != 0; m &= m - 1)
                    pixels[static_cast<std::size_t>(std::countr_zero(m))] = half;
                continue;
            }
            // The row crosses the ring's seam, so it is built in the scratch row and ApplyInRow
            // splits it. Only the columns that are handed over need clearing first; those left at
            // 0 are not drawn.
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(lo), hi - lo, std::uint16_t{0});
            for (std::uint64_t m = full; m != 0; m &= m - 1)
                out[static_cast<std::size_t>(std::countr_zero(m))] = colour;
            for (std::uint64_t m = halved; m != 0; m &= m - 1)
                out[static_cast<std::size_t>(std::countr_zero(m))] = half;
            dst.ApplyInRow(SpanCopyNonZero, rowIndex, static_cast<std::int32_t>(from),
                           std::span<const std::uint16_t>(out.data() + lo, hi - lo));
            continue;
        }
        // A blank row writes nothing through the non-zero copy: most glyphs have several.
        if (std::all_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b == 0; })) continue;
        std::fill_n(out.begin(), span, std::uint16_t{0});
        // Rows too wide for the mask follow the same rules pixel by pixel. The flag is cleared at
        // the row's first lit pixel even if that one is clipped away.
        bool firstPixel = true;
        for (std::size_t byte = 0; byte < rowBytes; ++byte) {
            const std::uint8_t eight = bits[byte];
            if (eight == 0) continue;
            for (std::int32_t bit = 0; bit < 8; ++bit) {
                if ((eight & (0x80 >> bit)) == 0) continue;
                const std::int32_t col = static_cast<std::int32_t>(byte) * 8 + bit;
                // The remaining bits of this byte are padding, and drawing them could run past the
                // columns counted in span.
                if (col >= glyph.width) break;
                const std::uint16_t c = antiAlias && firstPixel ? half : colour;
                firstPixel = false;
                const auto at = static_cast<std::size_t>(col + shift);
                out[at] = c;
                // Pixels are visited from left to right, so a neighbour with a pixel of its own
                // overwrites this copy. That gives the same result for a halved first pixel as the
                // mask does.
                if (bold) out[at + 1] = c;
            }
        }
        // The scratch row starts at gx, so the part left of the clip is skipped by from - gx.
        dst.ApplyInRow(
            SpanCopyNonZero, rowIndex, static_cast<std::int32_t>(from),
            std::span<const std::uint16_t>(out.data() + (from - gx), static_cast<std::size_t>(to - from)));
    }
}

struct Selection {
    bool active = false;
    // Both ends are inclusive and count from the start of the text given to DrawLine. The default
    // range of 0 to -1 holds no character.
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::uint16_t colour = 0;
};

// One line whose top is y. Colour codes only when `codes`; selected characters in the
// selection's colour and underlined.
void DrawLine(const SpanTarget& dst, std::u16string_view text, std::int64_t x, std::int64_t y,
              std::uint16_t colour, const ClipRect& clipRect, bool codes, const Selection& selection) {
    if (!dst.IsValid()) return;
    // Cutting the clip to the target here lets DrawGlyph and FillRow pass their spans on
    // unchecked, as ApplyInRow demands.
    const ClipRect clip = IntersectRect(clipRect, dst.Bounds());
    const bool underline = Underlined();
    std::uint16_t current = colour;
    std::int64_t pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const auto index = static_cast<std::int32_t>(i);
        const bool selected = selection.active && index >= selection.first && index <= selection.last;
        const std::uint16_t drawColour = selected ? selection.colour : current;
        // A space has no glyph to draw, but its underline is filled so that the line under several
        // words has no gaps.
        if (c == u' ') {
            if (underline || selected)
                FillRow(dst, clip, pen, pen + g_state.spaceWidth, y + kUnicodeUnderlineRow, drawColour);
            pen += g_state.spaceWidth;
            continue;
        }
        // A '^' that ends the text has no letter after it and is treated as an ordinary character.
        if (codes && c == u'^' && i + 1 < text.size()) {
            const char16_t letter = text[i + 1];
            // This code goes back to the colour the line was called with. Neither character of a
            // code moves the pen.
            if (letter == u'n') {
                current = colour;
                ++i;
                continue;
            }
            if (auto code = CodeColour(letter)) {
                current = *code;
                if (current != colour) {
                    ++i;
                    continue;
                }
            }
        }
        const auto glyph = CurrentFont().Find(c);
        // The pen stays where it is, which is why DrawnWidth leaves such characters out.
        if (!glyph) continue;
        const std::uint16_t glyphColour = selected ? selection.colour : current;
        DrawGlyph(dst, clip, *glyph, pen + glyph->xOffset, y + glyph->yOffset, glyphColour);
        // The underline runs to the next pen position, not just to the glyph's edge, so
        // neighbouring underlines join.
        const std::int64_t next = pen + GlyphAdvance(glyph);
        if (underline || selected) FillRow(dst, clip, pen, next, y + kUnicodeUnderlineRow, glyphColour);
        pen = next;
    }
}

void DrawWrapped(const SpanTarget& dst, std::int32_t maxWidth, const char16_t* text, std::int32_t x,
                 std::int32_t y, std::uint16_t colour, const ClipRect& clip, bool centre, bool codes,
                 Selection selection) {
    // Loading comes before wrapping, since FindBreak measures with the current font.
    EnsureLoaded();
    if (text == nullptr) return;
    std::int64_t top = y;
    WrapLines(View(text), maxWidth, [&](const UnicodeLine& line) {
        const std::int64_t left = centre ? x + (std::int64_t{maxWidth} - DrawnWidth(line.chars)) / 2 : x;
        Selection own = selection;
        // The caller's range counts in the whole text: 4 to 6 becomes 1 to 3 in a line that starts
        // at 3. In lines outside the selection the range misses every index.
        own.first -= line.start;
        own.last -= line.start;
        // Each line starts again in the base colour, because DrawLine keeps a colour code's effect
        // only until it returns.
        DrawLine(dst, line.chars, left, top, colour, clip, codes, own);
        top += kUnicodeLineHeight;
    });
}

}  // namespace

void LoadUnicodeFont() {
    for (std::int32_t i = 0; i < kUnicodeFontCount; ++i) {
        char name[32];
        if (i == 0)
            std::snprintf(name, sizeof name, "unifont.mul");
        else
            std::snprintf(name, sizeof name, "unifont%d.mul", i);
        // This stream only finds the file and its actual name; the glyphs are read through the
        // mapping made below.
        FileStream presence = FileManager::open(name, "rb");
        if (!presence)
            QZReport::fatal("LoadUnicodeFont(): cannot open file '%s'.\n",
                            (FileManager::getHDPath() + name).c_str());
        // Map the file the search found, wherever it found it.
        const std::string path = FileManager::getActualName(presence);
        FileManager::close(presence);
        const auto slot = static_cast<std::size_t>(i);
        // The mapping is stored and opened before the font is built, because the font takes its
        // bytes from it.
        g_state.mapped[slot] = std::make_unique<CMMF>(path);
        g_state.mapped[slot]->Open();
        const UnicodeFontFile font(g_state.mapped[slot]->data());
        g_state.fonts[slot] = font;
        g_state.present[slot] = true;
        // A file that is too short is reported but still counts as present, so selecting it does
        // not fall back to font 0.
        if (!font.HasTable()) {
            QZReport::error(
                "LoadUnicodeFont(): '%s' holds %lld bytes, less than its table of %zu; it has no glyphs.\n",
                path.c_str(), static_cast<long long>(g_state.mapped[slot]->size()),
                UnicodeFontFile::kTableBytes);
        } else if (const std::int32_t broken = font.CountBrokenGlyphs(); broken != 0) {
            QZReport::error(
                "LoadUnicodeFont(): %d glyphs of '%s' lie outside the file or have no size; they are "
                "absent.\n",
                broken, path.c_str());
        }
    }
    g_state.loaded = true;
}

bool UnicodeFontsLoaded() {
    return g_state.loaded;
}

void UnicodeUseFontData(std::int32_t index, std::span<const std::uint8_t> bytes) {
    if (index < 0 || index >= kUnicodeFontCount) return;
    const auto slot = static_cast<std::size_t>(index);
    // Drops the slot's file mapping, since the font now comes from the caller's bytes. An index
    // out of range changes nothing, not even the loaded flag.
    g_state.mapped[slot].reset();
    g_state.fonts[slot] = UnicodeFontFile(bytes);
    g_state.present[slot] = true;
    g_state.loaded = true;
}

void UnloadUnicodeFont() {
    // Resets the settings together with the fonts: font 0, no style, a space of 8, and both
    // switches off. The next call that needs glyphs loads the files again.
    g_state = UnicodeState{};
}

std::int32_t UnicodeGetFont() {
    return g_state.current;
}

void UnicodeSetFont(std::int32_t font) {
    EnsureLoaded();
    SelectFont(font);
}

std::int32_t UnicodeSetStyle(std::uint32_t style) {
    EnsureLoaded();
    // The old font is saved beside the old style because the new style also picks a font,
    // replacing one chosen through UnicodeSetFont.
    g_state.savedFont = g_state.current;
    g_state.savedStyle = g_state.style;
    g_state.style = style;
    SelectFont(FontForStyle(style));
    return 0;
}

void UnicodeRestoreStyle() {
    EnsureLoaded();
    // The saved pair is not used up, so a second restore sets the same font and style again.
    SelectFont(g_state.savedFont);
    g_state.style = g_state.savedStyle;
}

std::uint32_t UnicodeGetStyle() {
    return g_state.style;
}
bool UnicodeIsRightAligned() {
    // Reports the style bit only. Wrapped drawing takes its centring from an argument and does not
    // look at the alignment bits.
    return (g_state.style & kUnicodeStyleRight) != 0;
}
bool UnicodeIsCentered() {
    return (g_state.style & kUnicodeStyleCentre) != 0;
}
bool UnicodeIsItalic() {
    return Italic();
}
bool UnicodeIsBold() {
    return Bold();
}
bool UnicodeIsUnderlined() {
    return Underlined();
}

std::int32_t UnicodeGetSpaceWidth() {
    return g_state.spaceWidth;
}
void UnicodeSetSpaceWidth(std::int32_t pixels) {
    // The box is only a notice: the width is stored whatever the answer.
    if (pixels < 1 || pixels > 20)
        plat::messageBox("Unreasonable width of space character.", "UnicodeSetSpaceWidth()",
                         plat::BoxButtons::Ok, plat::BoxIcon::Warning);
    g_state.spaceWidth = pixels;
}
bool UnicodeGetAntiAlias() {
    return g_state.antiAlias;
}
void UnicodeSetAntiAlias(bool on) {
    g_state.antiAlias = on;
}
bool UnicodeGetColorCodes() {
    return g_state.colorCodes;
}
void UnicodeSetColorCodes(bool on) {
    g_state.colorCodes = on;
}

const std::uint8_t* UnicodeGetGlyph(char16_t c, std::int32_t& xOffset, std::int32_t& yOffset,
                                    std::int32_t& width, std::int32_t& height) {
    EnsureLoaded();
    // A null result stands for both a space and an absent glyph. The outputs tell them apart: a
    // space has its width set, while an absent glyph leaves all four at 0.
    xOffset = yOffset = width = height = 0;
    if (c == u' ') {
        width = g_state.spaceWidth;
        return nullptr;
    }
    const auto glyph = CurrentFont().Find(c);
    if (!glyph) return nullptr;
    xOffset = glyph->xOffset;
    yOffset = glyph->yOffset;
    width = glyph->width;
    height = glyph->height;
    return glyph->rows.data();
}

UnicodeFontScope::UnicodeFontScope(std::int32_t font, std::int32_t spaceWidth, bool antiAlias)
    : m_font(UnicodeGetFont()), m_space(UnicodeGetSpaceWidth()), m_antiAlias(UnicodeGetAntiAlias()) {
    // The old values were taken in the initialisers, before anything changes here. The style is
    // neither saved nor changed.
    UnicodeSetFont(font);
    // Setting only a width that differs avoids putting up the warning box again for an unusual
    // width already in force.
    if (spaceWidth != m_space) UnicodeSetSpaceWidth(spaceWidth);
    UnicodeSetAntiAlias(antiAlias);
}

UnicodeFontScope::~UnicodeFontScope() {
    // Scopes that overlap must end in reverse order, or an earlier one's values are put back too
    // soon.
    UnicodeSetFont(m_font);
    if (UnicodeGetSpaceWidth() != m_space) UnicodeSetSpaceWidth(m_space);
    UnicodeSetAntiAlias(m_antiAlias);
}

bool UnicodeHasGlyph(char16_t c) {
    EnsureLoaded();
    // The space counts as present in every font, because its width comes from the state and not
    // from a glyph.
    return c == u' ' || CurrentFont().Find(c).has_value();
}

std::int32_t UnicodeCharWidth(char16_t c) {
    EnsureLoaded();
    return Advance(c);
}

std::int32_t UnicodeStringWidth(const char16_t* text) {
    EnsureLoaded();
    return SumAdvances(View(text));
}

std::int32_t UnicodeStringWidthN(std::int32_t count, const char16_t* text) {
    EnsureLoaded();
    if (count <= 0 || text == nullptr) return 0;
    // Counts past the end stop at the terminator.
    const std::u16string_view view = View(text);
    return SumAdvances(view.substr(0, std::min<std::size_t>(view.size(), static_cast<std::size_t>(count))));
}

std::int32_t UnicodeFirstWordWidth(const char16_t* text) {
    EnsureLoaded();
    if (text == nullptr) return 0;
    std::int32_t sum = 0;
    for (std::size_t k = 0; text[k] != 0 && text[k] != u' '; ++k) {
        sum += Advance(text[k]);
        // This test must come before text[k + 2] is read, which would otherwise lie past the
        // terminator.
        if (text[k + 1] == 0) return sum;
        if (text[k + 2] != 0 && UnicodeCanBreakBetween(text[k + 1], text[k + 2]) != 0) return sum;
    }
    return sum;
}

std::int32_t UnicodeCharsInWidth(const char16_t* text, std::int32_t width) {
    EnsureLoaded();
    if (text == nullptr) return 0;
    std::int32_t left = width, count = 0;
    for (; text[count] != 0; ++count) {
        const std::int32_t advance = Advance(text[count]);
        // A character that would use up the width exactly is not counted: with advances of 9, a
        // width of 18 holds one character and 19 holds two.
        if (advance >= left) break;
        left -= advance;
    }
    return count;
}

void UnicodeCalcInfo(const char16_t* text, std::int32_t& width, std::int32_t& height, std::int32_t& third) {
    EnsureLoaded();
    // The height is one line whatever the text holds, since line feeds are not acted on here.
    height = kUnicodeLineHeight;
    third = 0;
    if (text == nullptr) {
        QZReport::error("UnicodeCalcInfo: text == 0. code may have crashed. setting width to 0.\n");
        width = 0;
        return;
    }
    width = DrawnWidth(View(text));
}

std::int32_t UnicodeFindLineBreak(const char16_t* text, std::int32_t maxWidth) {
    EnsureLoaded();
    // The result is FindBreak's: -2 when no break is needed, also for null or empty text, and -1
    // when the text begins with a line end.
    return FindBreak(View(text), maxWidth);
}

void UnicodeCalcInfoWrap(const char16_t* text, std::int32_t maxWidth, std::int32_t& width,
                         std::int32_t& height, std::int32_t& third) {
    EnsureLoaded();
    // A null text leaves all three outputs as they were, while UnicodeCalcInfo sets them. An empty
    // text counts as one line.
    if (text == nullptr) return;
    std::int32_t widest = 0, lines = 0;
    WrapLines(View(text), maxWidth, [&](const UnicodeLine& line) {
        widest = std::max(widest, DrawnWidth(line.chars));
        ++lines;
    });
    width = widest;
    height = kUnicodeLineHeight * lines;
    third = 0;
}

void UnicodeCaretPos(std::int32_t index, const char16_t* text, std::int32_t maxWidth, std::int32_t& x,
                     std::int32_t& y) {
    EnsureLoaded();
    x = y = 0;
    if (text == nullptr) return;
    // The text is wrapped afresh on each call. The position is relative to the top left of the
    // text and assumes lines that are not centred.
    const Caret caret = CaretIn(Lines(View(text), maxWidth), index);
    x = caret.x;
    y = caret.y;
}

std::int32_t UnicodeCharIndexAt(const char16_t* text, std::int32_t maxWidth, std::int32_t x, std::int32_t y) {
    EnsureLoaded();
    if (text == nullptr) return 0;
    const std::u16string_view view = View(text);
    // Wrapped once and used for all the indexes tried below.
    const std::vector<UnicodeLine> lines = Lines(view, maxWidth);
    // Going backwards finds the last caret that is neither right of nor below the point. For "ab
    // cd" on two lines with letters of 9, the point (10, 0) rejects 5, 4 and 3 as too low and 2 as
    // too far right, and gives 1.
    for (auto index = static_cast<std::int32_t>(view.size()); index > 0; --index) {
        const Caret caret = CaretIn(lines, index);
        if (caret.x <= x && caret.y <= y) return index;
    }
    return 0;
}

void UnicodeDrawString(const SpanTarget& dst, const char16_t* text, std::int32_t x, std::int32_t y,
                       std::uint16_t colour, const ClipRect& clip) {
    EnsureLoaded();
    if (text == nullptr) return;
    // Draws a single line: carriage returns and line feeds are looked up as glyphs like other
    // characters, not used as breaks.
    DrawLine(dst, View(text), x, y, colour, clip, g_state.colorCodes, Selection{});
}

void UnicodeDrawStringSelected(const SpanTarget& dst, const char16_t* text, std::int32_t x, std::int32_t y,
                               std::uint16_t colour, const ClipRect& clip, std::uint16_t selColour,
                               std::int32_t first, std::int32_t last) {
    EnsureLoaded();
    if (text == nullptr) return;
    // Colour codes are off whatever the switch says, so a '^' and its letter are drawn and can be
    // selected like other characters.
    DrawLine(dst, View(text), x, y, colour, clip, false, Selection{true, first, last, selColour});
}

void UnicodeDrawStringWrap(const SpanTarget& dst, std::int32_t maxWidth, const char16_t* text, std::int32_t x,
                           std::int32_t y, std::uint16_t colour, const ClipRect& clip, bool centre) {
    // DrawWrapped loads the fonts and handles a null text, so neither is done here.
    DrawWrapped(dst, maxWidth, text, x, y, colour, clip, centre, g_state.colorCodes, Selection{});
}

void UnicodeDrawStringWrapSelected(const SpanTarget& dst, std::int32_t maxWidth, const char16_t* text,
                                   std::int32_t x, std::int32_t y, std::uint16_t colour, const ClipRect& clip,
                                   std::uint16_t selColour, std::int32_t first, std::int32_t last) {
    // The selection is given in indexes of the whole text, and DrawWrapped moves it to each line.
    DrawWrapped(dst, maxWidth, text, x, y, colour, clip, false, false,
                Selection{true, first, last, selColour});
}

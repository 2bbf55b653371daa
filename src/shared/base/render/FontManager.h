// FontManager: the 25 bitmap fonts of "fonts.mul" and the drawing and measuring of 8-bit text
// with them: single lines, lines cut off with dots, and word-wrapped text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shared/base/render/CFont.h"
#include "shared/base/render/SpanTarget.h"

namespace FontManager {

constexpr std::int32_t kFontCount = 25;  // font numbers 0..24
// Wrapped and cut-off text uses at most this many characters of a text.
constexpr std::int32_t kMaxWrapChars = 255;

// Loads the fonts (a missing "fonts.mul" is fatal) and takes the "verdata.mul" font patches.
void startup();
// Deletes every font; safe to call twice.
void shutdown();

// Reads "fonts.mul" through the file manager.
void LoadFonts();
// The work of LoadFonts on the file's bytes:
//   25 slots, each: u8 presence (0 = no font, nothing follows) | a font (see CFont::Read)
// A font cut short by the end of the file is absent, and so are the slots after it. Each
// loaded font gets the partial-hue flag of its slot.
void LoadFontsFrom(std::span<const std::uint8_t> bytes, std::string_view fileName = "fonts.mul");
// Replaces font `slot` by a font in the glyph format (a "verdata.mul" patch); false, and the
// slot is unchanged, when the payload is not a whole font.
bool ReplaceFont(std::int32_t slot, std::span<const std::uint8_t> payload);

// Fonts 0, 1, 2, 3 and 7 recolour only the grey pixels of their glyphs.
bool SlotHasPartialHue(std::int32_t font);

bool IsValidFont(std::int32_t font);
// The font, or null when the number is outside 0..24 or the slot is empty.
const CFont* GetFont(std::int32_t font);
bool IsValidChar(std::int32_t font, std::int32_t c);
std::int32_t GetCharWidth(std::int32_t font, std::int32_t c);

// Text is zero-terminated 8-bit text; bytes count as 0..255 for drawing and measuring alike.
std::int32_t GetStringWidthN(std::int32_t font, std::int32_t count, const char* text);
// One line: width = the summed glyph widths, height = ascent + descent, baseline offset =
// ascent - 1, where ascent is the largest height - descent of its glyphs. Characters below 32
// are skipped. False for an invalid font, with the outputs untouched.
bool CalcInfo(std::int32_t font, const char* text, std::int32_t& width, std::int32_t& height,
              std::int32_t& baseline);

struct LineBreak {
    std::int32_t index = -1;  // the last character of the first line; -1 when all fits
    std::int32_t width = 0;   // the width reached, with the character that did not fit
};
LineBreak FindLineBreak(std::int32_t font, const char* text, std::int32_t maxWidth);
// How many leading characters fit: each while its width is below the width still left.
std::int32_t GetFitLength(std::int32_t font, const char* text, std::int32_t maxWidth);

// Draws the text from x with the baselines on row y, up to the first character that is not
// drawn. An empty slot shows "Missing Font!" and gives false.
bool DrawString(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue, const char* text,
                const SpanTarget& target, const ClipRect& clip);

// Word-wrapped text whose first line's top is y: lines break after the last word that fits in
// maxWidth; with indent, every line after the first starts with that many spaces; lineHeight 0
// steps by each line's own height; centre centres each line in maxWidth. Returns the height
// drawn, 0 for an invalid font or a null text.
std::int32_t DrawstringBuf(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
                           const char* text, std::int32_t maxWidth, const SpanTarget& target,
                           const ClipRect& clip, std::int32_t indent, std::int32_t lineHeight, bool centre);
// The same wrapping, measured: the widest line, the summed line heights and the first non-zero
// baseline offset. False for an invalid font or a null text.
bool CalcInfoWrap(std::int32_t font, const char* text, std::int32_t maxWidth, std::int32_t& widest,
                  std::int32_t& totalHeight, std::int32_t& firstBaseline, std::int32_t indent);
// Where character `index` lies in the wrapped text: x within its line, y the top of the line.
void GetStringWrapEndXY(std::int32_t font, std::int32_t index, const char* text, std::int32_t maxWidth,
                        std::int32_t& x, std::int32_t& y);
// The longest prefix whose wrapped end lies at x <= maxX and y <= maxY; 0 when none.
std::int32_t GetWrapFitLength(std::int32_t font, const char* text, std::int32_t maxWidth, std::int32_t maxX,
                              std::int32_t maxY);

// One line; when it would pass the clip's right edge, characters are dropped from its end and
// three dots follow. Bytes 128..255 are neither measured nor drawn here (they end the line).
bool DrawStringBufEllips(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
                         const char* text, const SpanTarget& target, const ClipRect& clip);
// The same for wide text (at most 256 characters), drawn with the 8-bit glyphs; characters
// above 255 have none.
bool DrawStringBufEllipsW(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
                          const char16_t* text, const SpanTarget& target, const ClipRect& clip);

}  // namespace FontManager

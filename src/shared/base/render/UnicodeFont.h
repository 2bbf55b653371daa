// The three Unicode fonts ("unifont.mul", "unifont1.mul", "unifont2.mul"): one-bit glyphs for
// any UTF-16 character, the current font and style, measuring, line breaking and wrapping with
// the Chinese, Japanese and Korean rule, and drawing of plain, selected and wrapped lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shared/base/render/SpanTarget.h"
#include "shared/base/render/UnicodeFontFile.h"

constexpr std::int32_t kUnicodeFontCount = 3;
constexpr std::int32_t kUnicodeLineHeight = 18;     // every line of Unicode text
constexpr std::int32_t kUnicodeUnderlineRow = 14;   // below the line's top
constexpr std::int32_t kUnicodeMaxLineChars = 199;  // longer lines go on in the next line

// Style word bits.
constexpr std::uint32_t kUnicodeStyleFont2 = 0x2;
constexpr std::uint32_t kUnicodeStyleFont0 = 0x704;
constexpr std::uint32_t kUnicodeStyleItalic = 0x1048;
constexpr std::uint32_t kUnicodeStyleBold = 0xB90;
constexpr std::uint32_t kUnicodeStyleUnderline = 0x10120;
constexpr std::uint32_t kUnicodeStyleRight = 0x4000;
constexpr std::uint32_t kUnicodeStyleCentre = 0x8000;

// Maps the three files found through the file manager (a missing one is fatal) and sets the
// loaded flag. Every function below loads the fonts on first use.
void LoadUnicodeFont();
bool UnicodeFontsLoaded();
// Uses `bytes` (kept by the caller) as font `index` and marks the fonts loaded: for tools and
// fuzzing that have no install folder.
void UnicodeUseFontData(std::int32_t index, std::span<const std::uint8_t> bytes);
// Unmaps the fonts and returns every setting to its start value (tests restart with it).
void UnloadUnicodeFont();

std::int32_t UnicodeGetFont();
// A font that is not loaded selects font 0.
void UnicodeSetFont(std::int32_t font);
// Saves the current font and style (one level), sets the style and selects its font: 0x2 font
// 2, else any of 0x704 font 0, else font 1. Returns 0.
std::int32_t UnicodeSetStyle(std::uint32_t style);
void UnicodeRestoreStyle();
std::uint32_t UnicodeGetStyle();
bool UnicodeIsRightAligned();
bool UnicodeIsCentered();
bool UnicodeIsItalic();
bool UnicodeIsBold();
bool UnicodeIsUnderlined();

std::int32_t UnicodeGetSpaceWidth();
// Outside 1..20 shows "Unreasonable width of space character." and is stored all the same.
void UnicodeSetSpaceWidth(std::int32_t pixels);
bool UnicodeGetAntiAlias();
void UnicodeSetAntiAlias(bool on);
// While on, UnicodeDrawString obeys '^' colour codes; callers switch it on around one call.
bool UnicodeGetColorCodes();
void UnicodeSetColorCodes(bool on);

// Sets the font, the space width and the anti-aliasing for its lifetime and then puts back the
// ones it found, so that a window's own font never leaks into the next caller's text.
class UnicodeFontScope {
public:
    UnicodeFontScope(std::int32_t font, std::int32_t spaceWidth, bool antiAlias);
    ~UnicodeFontScope();
    UnicodeFontScope(const UnicodeFontScope&) = delete;
    UnicodeFontScope& operator=(const UnicodeFontScope&) = delete;

private:
    std::int32_t m_font, m_space;
    bool m_antiAlias;
};

// The glyph's rows in the current font, or null: for the space null with width = the space
// width and the rest 0; without a glyph null and every output 0.
const std::uint8_t* UnicodeGetGlyph(char16_t c, std::int32_t& xOffset, std::int32_t& yOffset,
                                    std::int32_t& width, std::int32_t& height);
bool UnicodeHasGlyph(char16_t c);
// The space advances the space width; any other character x offset + width (0 and 0 without a
// glyph), plus 1 when bold, 1 when italic and 1 unless anti-aliased.
std::int32_t UnicodeCharWidth(char16_t c);

// Texts are zero-terminated UTF-16.
std::int32_t UnicodeStringWidth(const char16_t* text);
std::int32_t UnicodeStringWidthN(std::int32_t count, const char16_t* text);
std::int32_t UnicodeFirstWordWidth(const char16_t* text);
std::int32_t UnicodeCharsInWidth(const char16_t* text, std::int32_t width);
// One line: width counts the spaces and the characters that have a glyph; height 18, third 0.
void UnicodeCalcInfo(const char16_t* text, std::int32_t& width, std::int32_t& height, std::int32_t& third);
// The index of the last character of the first line, or -2 when the whole text fits.
std::int32_t UnicodeFindLineBreak(const char16_t* text, std::int32_t maxWidth);
void UnicodeCalcInfoWrap(const char16_t* text, std::int32_t maxWidth, std::int32_t& width,
                         std::int32_t& height, std::int32_t& third);
void UnicodeCaretPos(std::int32_t index, const char16_t* text, std::int32_t maxWidth, std::int32_t& x,
                     std::int32_t& y);
std::int32_t UnicodeCharIndexAt(const char16_t* text, std::int32_t maxWidth, std::int32_t x, std::int32_t y);

// One line whose top is y, inside `clip` (and the target).
void UnicodeDrawString(const SpanTarget& dst, const char16_t* text, std::int32_t x, std::int32_t y,
                       std::uint16_t colour, const ClipRect& clip);
// Characters first..last are drawn, and underlined, in selColour; no colour codes.
void UnicodeDrawStringSelected(const SpanTarget& dst, const char16_t* text, std::int32_t x, std::int32_t y,
                               std::uint16_t colour, const ClipRect& clip, std::uint16_t selColour,
                               std::int32_t first, std::int32_t last);
// Word-wrapped text, line k at y + 18 k; with centre each line is centred in maxWidth.
void UnicodeDrawStringWrap(const SpanTarget& dst, std::int32_t maxWidth, const char16_t* text, std::int32_t x,
                           std::int32_t y, std::uint16_t colour, const ClipRect& clip, bool centre);
void UnicodeDrawStringWrapSelected(const SpanTarget& dst, std::int32_t maxWidth, const char16_t* text,
                                   std::int32_t x, std::int32_t y, std::uint16_t colour, const ClipRect& clip,
                                   std::uint16_t selColour, std::int32_t first, std::int32_t last);

// Leaves a PNG of a text sheet for a person to read: every sample bitmap font plain, hued and
// with a second hue (partial-hue fonts keep their outlines), and Unicode text in Latin, Greek,
// Cyrillic and CJK, bold, italic, underlined, with colour codes, a selection and wrapping,
// drawn through a ring buffer whose seam runs through the sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/FontFixture.h"
#include "shared/base/render/UnicodeFont.h"
#include "support/datagen/FontsUnicode.h"
#include "support/harness/Png.h"

namespace {

using TextSheetTest = FontFixture;

// The pitch leaves 16 pixels of slack after each 800-pixel row.
constexpr std::int32_t kSheetWidth = 800, kSheetHeight = 690, kSheetPitch = 816;
// Differs from the 0 the ring is filled with, and serves at the end as the value that counts as
// not drawn.
constexpr std::uint16_t kBackground = (3u << 10) | (4u << 5) | 7u;

// Works down the sheet with y as a running cursor: each block draws at y and then moves it on, so
// a block added in between shifts all that follow and must still fit in kSheetHeight. The ring is
// then unrolled into a plain image, written out and counted.
TEST_F(TextSheetTest, WritesASheetOfEveryFontAndStyle) {
    LoadSampleFonts();
    const std::vector<std::uint8_t>& unifont = datagen::SampleUnicodeFontFile();
    for (std::int32_t font = 0; font < 3; ++font) UnicodeUseFontData(font, unifont);

    std::vector<std::uint16_t> ring(static_cast<std::size_t>(kSheetPitch * kSheetHeight), 0);
    // Index 245211 leaves 317829 pixels before the buffer's end, that is 389 rows of 816 and 405
    // more. The seam therefore cuts row 389 at column 405, inside the visible width.
    const std::uint32_t start = static_cast<std::uint32_t>(kSheetPitch * 300 + 411);
    const SpanTarget target(plat::Surface16{kSheetWidth, kSheetHeight, kSheetPitch, ring}, start);
    const ClipRect all = target.Bounds();
    const std::vector<std::uint16_t> row(kSheetWidth, kBackground);
    // Filling through the target also exercises the seam: row 389 arrives as pieces of 405 and 395
    // pixels.
    for (std::int32_t y = 0; y < kSheetHeight; ++y) target.Apply(SpanCopy, 0, y, row);

    // Bitmap fonts: the baseline of each line 6 pixels below the tallest glyph.
    std::int32_t y = 4;
    for (std::int32_t font = 0; font < datagen::kSampleFontCount; ++font) {
        const bool partial = FontManager::GetFont(font)->PartialHue();
        const std::string label = "Font " + std::to_string(font) + (partial ? " (partial hue)" : "") + ":";
        // A hex escape runs on for as long as hex digits follow, so each one here is followed by a
        // t, a v, a space, a backslash or the closing quote. Putting a letter from a to f after
        // one would change the character.
        const std::string sample = label + " The quick brown fox, 0123 \xC9t\xE9 na\xEFve \x80\xA9 \xDF";
        std::int32_t width = 0, height = 0, baseline = 0;
        // Fills in the three measures by reference; height and baseline also place the hued line
        // below, which is not measured itself.
        ASSERT_TRUE(FontManager::CalcInfo(font, sample.c_str(), width, height, baseline));
        // DrawString takes the baseline as its vertical position, while y is the top of the line.
        const std::int32_t line = y + baseline;
        FontManager::DrawString(6, line, font, 0, sample.c_str(), target, all);
        y += height + 2;
        FontManager::DrawString(6, y + baseline, font, 38, "hue 38: Hued text reads the same", target, all);
        FontManager::DrawString(420, y + baseline, font, 1153, "hue 1153: as does this", target, all);
        // The larger gap separates the fonts; with the 2 above, each font takes 2 * height + 8
        // rows.
        y += height + 6;
    }
    // Word wrap with an indent, and a centred, cut-off line.
    const char* wrap =
        "Wrapped bitmap text goes on in the next line, every line after the first indented by two.";
    // Kept because the next call moves y on by the height it returns, while the right-hand column
    // must start level with the wrapped text.
    const std::int32_t wrapTop = y;
    y += FontManager::DrawstringBuf(6, y, 3, 0, wrap, 380, target, all, 2, 0, false);
    FontManager::DrawstringBuf(420, wrapTop, 1, 0, "Centred lines sit in the middle of their box.", 360,
                               target, all, 0, 0, true);
    // The clip rectangle ends at 700 instead of 800, leaving 280 pixels from x = 420, too few for
    // this name.
    FontManager::DrawStringBufEllips(420, wrapTop + 34, 2, 0, "A long name that does not fit its box is cut",
                                     target, {0, 0, 700, kSheetHeight});
    y += 16;

    // Unicode text: one 18-pixel line each.
    struct Line {
        // Bits that can be combined: 0x8 for italic, 0x10 for bold and 0x20 for underlined.
        std::uint32_t style;
        const char16_t* text;
    };
    const std::vector<Line> lines = {
        {0,
         u"Latin: The quick brown fox jumps over the lazy dog. \u00C0\u00E9\u00EE\u00F5\u00FC "
         u"\u0141\u00F3d\u017A"},
        {0,
         u"Greek: \u0397 \u03B3\u03C1\u03AE\u03B3\u03BF\u03C1\u03B7 \u03BA\u03B1\u03C6\u03AD "
         u"\u03B1\u03BB\u03B5\u03C0\u03BF\u03CD \u03A9\u03A3\u03A0"},
        {0,
         u"Cyrillic: \u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
         u"\u043C\u044F\u0433\u043A\u0438\u0445 \u0431\u0443\u043B\u043E\u043A"},
        {0,
         u"CJK: \u4E2D\u6587\u5B57\u4F53 \u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \uD55C\uAD6D\uC5B4 "
         u"\u3002"},
        {0x10, u"Bold: The quick brown fox \u4E2D\u6587 \u0416\u0438\u0440"},
        {0x8, u"Italic: The quick brown fox \u03B1\u03B2\u03B3 \u0416\u0438\u0440"},
        {0x20, u"Underlined: The quick brown fox \u65E5\u672C"},
        {0x10 | 0x8 | 0x20, u"Bold italic underlined together"},
    };
    for (const Line& line : lines) {
        // The style is global, so it is restored after each line; otherwise it would carry over
        // into the text that follows.
        UnicodeSetStyle(line.style);
        UnicodeDrawString(target, line.text, 6, y, 0x7FFF, all);
        UnicodeRestoreStyle();
        y += kUnicodeLineHeight;
    }
    // Switched on for this one line only, where a caret and a letter change the colour.
    UnicodeSetColorCodes(true);
    UnicodeDrawString(target, u"Colour codes: ^Mred ^Lyellow ^Fblue ^Rgrey ^nand back to white", 6, y, 0x7FFF,
                      all);
    UnicodeSetColorCodes(false);
    y += kUnicodeLineHeight;
    // Counted from 0, character 15 is the t of "these" and 25 the last s of "words"; 0x03E0 is
    // pure green.
    UnicodeDrawStringSelected(target, u"Selected: only these words are picked out", 6, y, 0x7FFF, all, 0x03E0,
                              15, 25);
    y += kUnicodeLineHeight;
    UnicodeSetAntiAlias(true);
    UnicodeDrawString(target, u"Anti-aliased: each row's first pixel at half colour", 6, y, 0x7FFF, all);
    UnicodeSetAntiAlias(false);
    y += kUnicodeLineHeight + 2;
    // The result is not added to y, so the centred text below starts at the same height, in the
    // right-hand column.
    UnicodeDrawStringWrap(
        target, 380,
        u"Wrapped: "
        u"\u4E2D\u6587\u7684\u6587\u5B57\u53EF\u4EE5\u5728\u4EFB\u4F55\u5B57\u4E4B\u95F4\u6362\u884C\uFF0C"
        u"\u4F46\u662F\u53E5\u53F7\u4E0D\u4F1A\u5728\u884C\u9996\u3002 Latin words wrap at spaces.",
        6, y, 0x7BDE, all, false);
    UnicodeDrawStringWrap(target, 360, u"Centred Unicode lines\nbreak at line feeds too", 420, y, 0x7FE0, all,
                          true);

    std::vector<std::uint16_t> window(static_cast<std::size_t>(kSheetWidth * kSheetHeight));
    // PixelAt resolves the ring's wrap and reads only the visible columns, so the copy is in
    // window order with no slack. That is why the surface below has a pitch equal to its width.
    for (std::int32_t py = 0; py < kSheetHeight; ++py)
        for (std::int32_t px = 0; px < kSheetWidth; ++px)
            window[static_cast<std::size_t>(py * kSheetWidth + px)] = target.PixelAt(px, py);
    const plat::Surface16 sheet{kSheetWidth, kSheetHeight, kSheetWidth, window};
    const std::string path = velmor::harness::frameDumpPath("text_sheet");
    ASSERT_TRUE(velmor::harness::writePng(path, sheet).ok()) << path;
    // Confirms that the written file can be read back; the pixels are not compared.
    EXPECT_TRUE(velmor::harness::readPng(path).ok());
    // Every line drew something: far more than the background alone.
    std::size_t drawn = 0;
    // Each comparison adds 0 or 1, so an empty sheet would count 0 of its 552000 pixels.
    for (std::uint16_t p : window) drawn += p != kBackground;
    EXPECT_GT(drawn, 30000u);
    // Comes after the last Unicode draw, so the font data set at the start is not left for later
    // tests.
    UnloadUnicodeFont();
}

}  // namespace

// Unicode fonts: style state, advances, line breaking with the CJK and CR/LF rules, wrapping,
// caret positions, drawing with italic, bold, anti-aliasing, underline and colour codes,
// clipping, and hostile font files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/UnicodeFixture.h"
#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/render/HtmlColor.h"
#include "support/datagen/Install.h"

namespace {

using UnicodeFontTest = UnicodeFixture;

// Several bits can ask for the same effect, as 0x8 and 0x1000 both give italic, and one bit can
// ask for several, as 0x100 gives font 0, bold and underline. In 0x6 the bits 0x2 and 0x4 are both
// set and 0x2 wins, so the font is 2.
TEST_F(UnicodeFontTest, StyleBitsSelectFontAndEffects) {
    struct Case {
        std::uint32_t style;
        std::int32_t font;
        bool italic, bold, underline;
    };
    const std::vector<Case> cases = {
        {0x0, 1, false, false, false},  {0x2, 2, false, false, false},   {0x6, 2, false, false, false},
        {0x4, 0, false, false, false},  {0x100, 0, false, true, true},   {0x400, 0, false, false, false},
        {0x8, 1, true, false, false},   {0x1000, 1, true, false, false}, {0x10, 1, false, true, false},
        {0x800, 1, false, true, false}, {0x20, 1, false, false, true},   {0x10000, 1, false, false, true},
    };
    for (const Case& c : cases) {
        UnicodeSetStyle(c.style);
        EXPECT_EQ(UnicodeGetFont(), c.font) << std::hex << c.style;
        EXPECT_EQ(UnicodeIsItalic(), c.italic) << std::hex << c.style;
        EXPECT_EQ(UnicodeIsBold(), c.bold) << std::hex << c.style;
        EXPECT_EQ(UnicodeIsUnderlined(), c.underline) << std::hex << c.style;
        // The advance is the glyph's width, a gap of one pixel, and one pixel more for each of
        // bold and italic; underline adds nothing. Style 0x100 gives 5 + 1 + 1 = 7 in font 0.
        EXPECT_EQ(UnicodeCharWidth(u'A'), kAWidth[c.font] + 1 + c.bold + c.italic);
        UnicodeRestoreStyle();
    }
    UnicodeSetStyle(0x4000 | 0x8000);
    EXPECT_TRUE(UnicodeIsRightAligned());
    EXPECT_TRUE(UnicodeIsCentered());
    // One level of saving.
    UnicodeSetStyle(0x2);
    // Brings back the 0xC000 that the UnicodeSetStyle just above replaced, not the style before
    // that. It has no font bit, so the font returns from 2 to 1.
    UnicodeRestoreStyle();
    EXPECT_EQ(UnicodeGetStyle(), 0xC000u);
    EXPECT_EQ(UnicodeGetFont(), 1);
    UnicodeSetFont(2);
    EXPECT_EQ(UnicodeGetFont(), 2);
}

TEST_F(UnicodeFontTest, AdvancesAndLineWidths) {
    EXPECT_EQ(UnicodeCharWidth(u'Z'), 1);  // no glyph: the gap
    EXPECT_EQ(UnicodeCharWidth(u'L'), 1 + 2 + 1);
    EXPECT_EQ(UnicodeCharWidth(u' '), 8);
    // Anti-aliasing takes away the one-pixel gap: 'L' keeps its offset 1 plus width 2, and a
    // character without a glyph takes no room at all.
    UnicodeSetAntiAlias(true);
    EXPECT_EQ(UnicodeCharWidth(u'Z'), 0);
    EXPECT_EQ(UnicodeCharWidth(u'L'), 3);
    UnicodeSetAntiAlias(false);

    std::int32_t width = -1, height = -1, third = -1;
    // The two ways to measure differ for a character without a glyph. UnicodeCalcInfo leaves it
    // out, so the 'Z' of "A LZ" adds nothing, while UnicodeStringWidth counts its gap and comes to
    // 3 for "ZZZ".
    UnicodeCalcInfo(u"ZZZ", width, height, third);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 18);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(UnicodeStringWidth(u"ZZZ"), 3);
    UnicodeCalcInfo(u"A LZ", width, height, third);
    EXPECT_EQ(width, 4 + 8 + 4);
    UnicodeCalcInfo(nullptr, width, height, third);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(LogCount("UnicodeCalcInfo: text == 0."), 1);
    EXPECT_EQ(UnicodeStringWidthN(2, u"AL"), 8);
    EXPECT_EQ(UnicodeStringWidthN(9, u"AL"), 8);
    EXPECT_EQ(UnicodeStringWidthN(0, u"AL"), 0);
    EXPECT_EQ(UnicodeCharsInWidth(u"AAAA", 8), 1);  // 4 < 8, then 4 is not below the 4 left
    // The first 'A' leaves 5 and the second leaves 1. A character has to be narrower than the room
    // left, so an exact fit does not count.
    EXPECT_EQ(UnicodeCharsInWidth(u"AAAA", 9), 2);

    std::int32_t xo = 9, yo = 9, w = 9, h = 9;
    EXPECT_EQ(UnicodeGetGlyph(u' ', xo, yo, w, h), nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(UnicodeGetGlyph(u'Z', xo, yo, w, h), nullptr);
    EXPECT_EQ(w + xo + yo + h, 0);
    EXPECT_NE(UnicodeGetGlyph(u'L', xo, yo, w, h), nullptr);
    EXPECT_EQ(xo, 1);
    EXPECT_EQ(yo, 2);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 4);
    EXPECT_TRUE(UnicodeHasGlyph(u' '));
    EXPECT_FALSE(UnicodeHasGlyph(u'Z'));

    plat::clearRecordedBoxes();
    // The box only warns: the width 25 is taken all the same. A width of 20 raises no second box,
    // so the largest quiet width lies from 20 to 24.
    UnicodeSetSpaceWidth(25);
    ASSERT_EQ(plat::recordedBoxes().size(), 1u);
    EXPECT_EQ(plat::recordedBoxes()[0].text, "Unreasonable width of space character.");
    EXPECT_EQ(plat::recordedBoxes()[0].caption, "UnicodeSetSpaceWidth()");
    EXPECT_EQ(UnicodeCharWidth(u' '), 25);
    UnicodeSetSpaceWidth(20);
    EXPECT_EQ(plat::recordedBoxes().size(), 1u);
}

TEST_F(UnicodeFontTest, LineBreaks) {
    // 'A' advances 4, the space 8, the Chinese characters 5.
    struct Case {
        const char16_t* text;
        std::int32_t maxWidth;
        // Index of the last character kept on the line, so a line feed at position 0 gives -1. The
        // value -2 means that no break was found, either because the whole text fits or because
        // not even the first character does; a caller has to tell the two apart.
        std::int32_t index;
    };
    // In the row with the full stop the widths add up to 5, 10, 15 and then 20, so three
    // characters would fit in 17. The full stop may not begin a line, so the third character moves
    // down with it and the line ends at index 1.
    const std::vector<Case> cases = {
        {u"AAA AAA", 100, -2},
        {u"AAA AAA", 20, 2},  // the space at 3 is a candidate
        {u"AAAAAA", 10, 1},   // no candidate: the last character that fits
        {u"A AAAA", 14, 1},   // a space at position 1 is no candidate
        {u"A", 2, -2},        // a first character too wide
        {u"AA\nAA", 100, 1},  // a line feed ends the line even when all fits
        {u"A\r\nA", 100, 0},
        {u"\n", 100, -1},
        {u"\u4E00\u4E01\u4E03\u4E00", 12, 1},        // Chinese text breaks between characters
        {u"\u4E00\u4E01\u4E03\u3002\u4E00", 17, 1},  // but not before a closing full stop
        {u"AA\u4E00\u4E01", 14, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(UnicodeFindLineBreak(c.text, c.maxWidth), c.index) << c.maxWidth;

    struct Wrap {
        const char16_t* text;
        std::int32_t maxWidth;
        std::int32_t lines;
        std::int32_t width;
    };
    // The width is that of the widest line, and the space at which a line breaks is left out: "AAA
    // AAA AAA" gives lines of 12, not 20. A line feed at the very end opens one more empty line,
    // and an empty text still takes one line.
    const std::vector<Wrap> wraps = {
        {u"AAA AAA", 100, 1, 32}, {u"AAA AAA AAA", 20, 3, 12},
        {u"AA\nAA", 100, 2, 8},   {u"AA\r\nAA", 100, 3, 8},  // CR then LF: an empty line between
        {u"AA\n", 100, 2, 8},     {u"", 100, 1, 0},
    };
    for (const Wrap& w : wraps) {
        std::int32_t width = -1, height = -1, third = -1;
        UnicodeCalcInfoWrap(w.text, w.maxWidth, width, height, third);
        EXPECT_EQ(height, 18 * w.lines) << w.maxWidth;
        EXPECT_EQ(width, w.width) << w.maxWidth;
    }
    std::int32_t width = 5, height = 6, third = 7;
    UnicodeCalcInfoWrap(nullptr, 10, width, height, third);
    EXPECT_EQ(width + height + third, 18);

    EXPECT_EQ(UnicodeFirstWordWidth(u"AAA AA"), 12);
    EXPECT_EQ(UnicodeFirstWordWidth(u"AA"), 8);
    EXPECT_EQ(UnicodeFirstWordWidth(u"A\u4E00\u4E01\u4E03"), 4);  // a break may follow the 2nd character
    EXPECT_EQ(UnicodeFirstWordWidth(nullptr), 0);
}

TEST_F(UnicodeFontTest, LinesLongerThan199CharactersGoOnInTheNextLine) {
    const std::u16string text(450, u'x');
    std::int32_t width = 0, height = 0, third = 0;
    // The text needs only 450 * 2 = 900 pixels, so the width limit never ends a line and the
    // length alone does. The lines hold 199, 199 and 52 characters.
    UnicodeCalcInfoWrap(text.c_str(), 100000, width, height, third);
    EXPECT_EQ(height, 18 * 3);
    EXPECT_EQ(width, 199 * 2);
}

TEST_F(UnicodeFontTest, CaretPositionsAndIndexAt) {
    // "AAA AAA AAA" at maxWidth 20: lines "AAA" (0..2), "AAA" (4..6), "AAA" (8..10)
    const char16_t* text = u"AAA AAA AAA";
    struct Caret {
        std::int32_t index, x, y;
    };
    // x is the sum of the advances before the index on its own line. Index 3, the space at the
    // first break, still belongs to the first line and puts the caret at its end. An index past
    // the text, such as 30, is held at the end, like 11.
    for (const Caret& c : std::vector<Caret>{{0, 0, 0},
                                             {2, 8, 0},
                                             {3, 12, 0},
                                             {4, 0, 18},
                                             {6, 8, 18},
                                             {9, 4, 36},
                                             {11, 12, 36},
                                             {30, 12, 36}}) {
        std::int32_t x = -1, y = -1;
        UnicodeCaretPos(c.index, text, 20, x, y);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
    }
    EXPECT_EQ(UnicodeCharIndexAt(text, 20, 100, 100), 11);
    // On the second line, which starts at index 4, x 5 falls into the second 'A', so the result is
    // 4 + 1. A point right of the first line gives that line's end, 3, and not the start of the
    // next line.
    EXPECT_EQ(UnicodeCharIndexAt(text, 20, 5, 18), 5);
    EXPECT_EQ(UnicodeCharIndexAt(text, 20, 100, 0), 3);
    EXPECT_EQ(UnicodeCharIndexAt(text, 20, -1, -1), 0);
    std::int32_t x = 3, y = 3;
    UnicodeCaretPos(1, nullptr, 20, x, y);
    EXPECT_EQ(x + y, 0);
}

// The pixels of one drawn 'L' (x offset 1, y offset 2; rows ".#", ".#", ".#", "##").
TEST_F(UnicodeFontTest, GlyphPixelsWithItalicBoldAntiAliasAndUnderline) {
    constexpr std::uint16_t kColour = 0x7C00;
    struct Case {
        const char* name;
        std::uint32_t style;
        bool antiAlias;
        std::vector<std::string> rows;  // rows 2..5 and 14 of columns 10..15; 'h' half colour
    };
    // Drawn at x 10, the glyph's two columns are 11 and 12. Italic moves the upper two rows one
    // pixel right, and bold adds a copy one pixel to the right. Anti-aliasing halves the first
    // pixel of a row, so the bottom row becomes 'h' then '#'. The underline spans the whole
    // advance of 4, starting at column 10, left of the glyph itself.
    const std::vector<Case> cases = {
        {"plain", 0, false, {"..#...", "..#...", "..#...", ".##...", "......"}},
        {"italic", 0x8, false, {"...#..", "...#..", "..#...", ".##...", "......"}},
        {"bold", 0x10, false, {"..##..", "..##..", "..##..", ".###..", "......"}},
        {"anti-aliased", 0, true, {"..h...", "..h...", "..h...", ".h#...", "......"}},
        // The bold copy of the first pixel is halved too, unless a pixel of its own lies there.
        {"bold anti-aliased", 0x10, true, {"..hh..", "..hh..", "..hh..", ".h##..", "......"}},
        {"italic bold anti-aliased", 0x18, true, {"...hh.", "...hh.", "..hh..", ".h##..", "......"}},
        {"underlined", 0x20, false, {"..#...", "..#...", "..#...", ".##...", "####.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseRing(0);
        UnicodeSetStyle(c.style);
        UnicodeSetAntiAlias(c.antiAlias);
        UnicodeDrawString(m_target, u"L", 10, 0, kColour, All());
        UnicodeRestoreStyle();
        UnicodeSetAntiAlias(false);
        std::vector<std::string> rows;
        for (std::int32_t y : {2, 3, 4, 5, 14}) {
            std::string row;
            // Half of 0x7C00 is 0x3C00: shifted right it is 0x3E00, and the bit that slipped from
            // red into green is cleared. A '?' makes a colour that fits none of the others fail
            // the comparison.
            for (std::int32_t x = 10; x < 16; ++x)
                row += Window(x, y) == 0         ? '.'
                       : Window(x, y) == kColour ? '#'
                       : Window(x, y) == 0x3C00  ? 'h'
                                                 : '?';
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(SlackWritten(), 0u);
    }
}

TEST_F(UnicodeFontTest, ColourCodesAndSelection) {
    // Each 'x' is one pixel; read the colours of the pixels drawn on row 0.
    auto colours = [&]() {
        std::vector<std::uint16_t> drawn;
        for (std::int32_t x = 0; x < kWidth; ++x)
            if (Window(x, 0) != 0) drawn.push_back(Window(x, 0));
        return drawn;
    };
    const std::uint16_t base = 0x0123;
    UnicodeSetColorCodes(true);
    UseRing(0);
    // 'Q' has no glyph in these fonts, so it leaves no pixel and the text gives five. 'M' has one,
    // so the letter of a code would show up in the list if it were drawn.
    UnicodeDrawString(m_target, u"x^Mx^nx^Qx", 0, 0, base, All());
    // ^M switches to red and is not drawn; ^n restores; ^Q is no code: '^' is drawn.
    EXPECT_EQ(colours(), (std::vector<std::uint16_t>{base, 0x7C00, base, base, base}));
    UseRing(0);
    // A code that asks for the colour the text already has is not taken as a code, so '^' and 'M'
    // are drawn as well and three pixels result.
    UnicodeDrawString(m_target, u"^Mx", 0, 0, 0x7C00, All());  // the code's colour is the passed one
    EXPECT_EQ(colours(), (std::vector<std::uint16_t>{0x7C00, 0x7C00, 0x7C00}));
    Config().use565 = true;
    UseRing(0);
    UnicodeDrawString(m_target, u"^Lx^Fx^Rx", 0, 0, base, All());
    EXPECT_EQ(colours(), (std::vector<std::uint16_t>{0xFFE0, 0x633B, 0x94B2}));
    // Anti-aliasing halves with the display's mask: 5-6-5 red stays red.
    UnicodeSetAntiAlias(true);
    UseRing(0);
    UnicodeDrawString(m_target, u"x", 0, 0, 0xF800, All());
    EXPECT_EQ(colours(), (std::vector<std::uint16_t>{0x7800}));
    UnicodeSetAntiAlias(false);
    Config().use565 = false;
    UnicodeSetColorCodes(false);
    UseRing(0);
    UnicodeDrawString(m_target, u"^Mx", 0, 0, base, All());
    EXPECT_EQ(colours().size(), 3u);

    UseRing(0);
    // The last two numbers are the first and last selected character, both included. Each 'x'
    // advances 2, so index 1 stands at column 2, where the underline is looked for.
    UnicodeDrawStringSelected(m_target, u"xxxx", 0, 0, base, All(), 0x001F, 1, 2);
    EXPECT_EQ(colours(), (std::vector<std::uint16_t>{base, 0x001F, 0x001F, base}));
    EXPECT_EQ(Window(2, 14), 0x001F);  // selected characters are underlined
    EXPECT_EQ(Window(0, 14), 0);
}

TEST_F(UnicodeFontTest, WrappedLinesAndCentring) {
    UseRing(0);
    // Lines "AAA" and "AA", 12 and 8 wide, centred in 20.
    UnicodeDrawStringWrap(m_target, 20, u"AAA AA", 10, 1, 0x7FFF, All(), true);
    EXPECT_EQ(RowText(1).size(), 9u);
    EXPECT_NE(Window(14, 1), 0);
    EXPECT_EQ(Window(13, 1), 0);
    EXPECT_NE(Window(16, 19), 0);
    EXPECT_EQ(Window(15, 19), 0);
    UseRing(0);
    // The selection counts characters of the whole text, including the space at the break. Index 5
    // begins at column 4 and keeps the text's own colour.
    UnicodeDrawStringWrapSelected(m_target, 20, u"AAA AA", 0, 0, 0x0001, All(), 0x7C00, 4, 4);
    EXPECT_EQ(Window(0, 18), 0x7C00);  // index 4 is the first of the second line
    EXPECT_EQ(Window(4, 18), 0x0001);
}

// A text drawn clipped at each edge, and across the ring's seam, equals the same text drawn
// unclipped and then cut to the clip.
TEST_F(UnicodeFontTest, ClippedAtEveryEdgeAndAcrossTheSeam) {
    UnicodeSetStyle(0x8 | 0x10 | 0x20);
    const char16_t* text = u"LA LAx\u4E00L";
    const std::int32_t x = 30, y = 10;
    UseRing(0);
    UnicodeDrawString(m_target, text, x, y, 0x7FFF, All());
    std::vector<std::uint16_t> full(static_cast<std::size_t>(kWidth * kHeight));
    for (std::int32_t py = 0; py < kHeight; ++py)
        for (std::int32_t px = 0; px < kWidth; ++px)
            full[static_cast<std::size_t>(py * kWidth + px)] = Window(px, py);
    // One clip for each edge, one that cuts on all four sides, one that begins at negative
    // coordinates, and one whose right and bottom lie before its left and top, for which nothing
    // may be drawn.
    const std::vector<ClipRect> clips = {
        {32, 0, kWidth, kHeight}, {0, 13, kWidth, kHeight}, {0, 0, 45, kHeight}, {0, 0, kWidth, 25},
        {33, 12, 41, 15},         {-50, -50, 500, 500},     {40, 40, 30, 30},
    };
    for (std::uint32_t start : {0u, static_cast<std::uint32_t>(kPitch * 12 + 37)}) {
        for (const ClipRect& clip : clips) {
            UseRing(start);
            UnicodeDrawString(m_target, text, x, y, 0x7FFF, clip);
            for (std::int32_t py = 0; py < kHeight; ++py)
                for (std::int32_t px = 0; px < kWidth; ++px) {
                    const bool inside =
                        px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
                    ASSERT_EQ(Window(px, py), inside ? full[static_cast<std::size_t>(py * kWidth + px)] : 0)
                        << px << "," << py << " clip " << clip.left << " " << clip.top << " start " << start;
                }
            EXPECT_EQ(SlackWritten(), 0u);
        }
    }
    UnicodeRestoreStyle();
}

TEST(HtmlColor, NamesAndValues) {
    struct Name {
        const char16_t* text;
        std::int32_t value;
    };
    // A name matches by its beginning and in either case: "REDDISH" passes as red, while "RE" is
    // too short. Black is 1, not the 0 that "#000000" gives below.
    for (const Name& n : std::vector<Name>{{u"black", 1},
                                           {u"RED", 0x7C00},
                                           {u"REDDISH", 0x7C00},
                                           {u"Fuchsia", 0x7C1F},
                                           {u"darkgreen", 0x0168},
                                           {u"grey", 0x3DEF},
                                           {u"TEAL", 0x01EF},
                                           {u"ORANGE", -1},
                                           {u"", -1},
                                           {u"RE", -1}})
        EXPECT_EQ(ColorFromHtmlName(n.text), n.value);
    EXPECT_EQ(ColorFromHtmlName(nullptr), -1);
    // After '#' the digits are hexadecimal, and each 8-bit channel keeps its upper five bits:
    // FF8000 gives 31 << 10 | 16 << 5 = 0x7E00. Only the lowest 24 bits count, so the leading 1 in
    // the last row changes nothing. Without '#' the text is decimal and capped at 0x7FFFFFFF.
    for (const Name& v : std::vector<Name>{{u"#FF8000", 0x7E00},
                                           {u"#ffffff", 0x7FFF},
                                           {u"#000000", 0},
                                           {u"#12", 0x0002},
                                           {u"#", -1},
                                           {u"#G0", -1},
                                           {u"1234", 1234},
                                           {u"99999999999", 0x7FFFFFFF},
                                           {u"-5", -1},
                                           {u"red", -1},
                                           {u"#1FF8000", 0x7E00}})
        EXPECT_EQ(ColorFromHtmlValue(v.text), v.value) << std::u16string(v.text).size();
}

// Font files read through the file manager, whole and hostile.
class UnicodeFileTest : public FontFixture {
protected:
    // The fonts go before the file manager they were read through. The folder setting is cleared
    // as well, since it would otherwise stay for the next test.
    void TearDown() override {
        UnloadUnicodeFont();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
        FontFixture::TearDown();
    }
    void Start() {
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
    }
    datagen::TempInstall install{"unifont"};
};

TEST_F(UnicodeFileTest, MapsTheThreeFilesOnFirstUse) {
    datagen::WriteSampleUnicodeFonts(install);
    Start();
    EXPECT_FALSE(UnicodeFontsLoaded());
    // Asking for a width is enough to load the fonts. No style has been set yet, so the font is 0,
    // whereas style 0 would select font 1.
    EXPECT_GT(UnicodeCharWidth(u'W'), 2);
    EXPECT_TRUE(UnicodeFontsLoaded());
    EXPECT_EQ(UnicodeGetFont(), 0);
    for (char16_t c : {u'A', u'\u03A9', u'\u0416', u'\u4E2D', u'\uAC00'})
        EXPECT_TRUE(UnicodeHasGlyph(c)) << int(c);
    EXPECT_EQ(LogCount("LoadUnicodeFont()"), 0);
}

TEST_F(UnicodeFileTest, MissingFileIsFatal) {
    datagen::WriteSampleUnicodeFonts(install);
    install.removeFile("unifont2.mul");
    Start();
    // The call runs in a child process, so this one survives the exit. Start has already
    // succeeded, so the missing file matters only once the fonts are loaded.
    EXPECT_EXIT(LoadUnicodeFont(), ::testing::ExitedWithCode(1), "");
}

TEST_F(UnicodeFileTest, HostileFilesHaveNoGlyphsAndSayWhy) {
    datagen::UnicodeGlyphs glyphs;
    glyphs[u'A'] = datagen::GlyphFromPicture(0, 0, {"########", "########"});
    glyphs[u'B'] = datagen::GlyphFromPicture(0, 0, {"#"});
    const std::vector<std::uint8_t> good = datagen::EncodeUnicodeFont(glyphs);
    const std::size_t a = 4 * 65536;  // 'A' is the first glyph after the table
    // Overwrites a few bytes in a copy of the good file, so a case differs from a valid font by
    // that damage alone. The width of 'A' lies at a + 2 and its height at a + 3.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        auto file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        return file;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* log;
    };
    // After the first case only 'A' is damaged and 'B' stays good, so exactly one glyph is
    // reported. A header two bytes before the end is cut off before its width, 0xFE is a height of
    // -2, and 0x7F asks for 127 rows.
    const std::vector<Case> cases = {
        {"shorter than the table", std::vector<std::uint8_t>(good.begin(), good.begin() + 1000),
         "less than its table"},
        {"offset past the end", with(4 * 'A', {0xFF, 0xFF, 0xFF, 0x00}), "1 glyphs of"},
        {"header at the end",
         with(4 * 'A',
              {static_cast<std::uint8_t>(good.size() - 2), static_cast<std::uint8_t>((good.size() - 2) >> 8),
               static_cast<std::uint8_t>((good.size() - 2) >> 16), 0}),
         "1 glyphs of"},
        {"zero width", with(a + 2, {0}), "1 glyphs of"},
        {"negative height", with(a + 3, {0xFE}), "1 glyphs of"},
        {"rows past the end", with(a + 3, {0x7F}), "1 glyphs of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        for (const char* name : {"unifont.mul", "unifont1.mul", "unifont2.mul"})
            install.writeFile(name, c.bytes);
        Start();
        LoadUnicodeFont();
        EXPECT_EQ(LogCount(c.log), 3);
        EXPECT_FALSE(UnicodeHasGlyph(u'A'));
        UseRing(0);
        UnicodeDrawString(m_target, u"AAA", 0, 0, 0x7FFF, All());
        EXPECT_EQ(PixelsSet(), 0u);
        UnloadUnicodeFont();
        FileManager::shutdown();
    }
}

}  // namespace

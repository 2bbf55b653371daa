// Measuring and wrapping 8-bit text: widths, line breaks, indents, centring, the cut-off with
// dots, and bytes 128..255 measured as they are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/FontFixture.h"

namespace {

class FontMeasureTest : public FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        LoadCodeFont();
    }
    // The lines DrawstringBuf draws, read back from the code font's pixels (one row a line).
    std::vector<std::string> WrappedLines(const std::string& text, std::int32_t maxWidth,
                                          std::int32_t indent = 0) {
        UseRing(0);
        const std::int32_t height =
            FontManager::DrawstringBuf(0, 0, 0, 0, text.c_str(), maxWidth, m_target, All(), indent, 1, false);
        std::vector<std::string> lines;
        for (std::int32_t y = 0; y < height && y < kHeight; ++y) lines.push_back(RowText(y));
        return lines;
    }
};

TEST_F(FontMeasureTest, WrapsAfterTheLastWordThatFits) {
    struct Case {
        const char* text;
        std::int32_t maxWidth;
        std::int32_t indent;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"hello world", 8, 0, {"hello", "world"}},
        {"hello world", 11, 0, {"hello world"}},
        {"ab cd ef", 5, 0, {"ab cd", "ef"}},
        {"abcdefhijk", 4, 0, {"abcd", "efhi", "jk"}},  // a long word breaks after what fits
        {"a bcdefhi", 5, 0, {"a bcd", "efhi"}},        // a space at position 1 is no break
        {"Wab", 2, 0, {"WWWab"}},                      // a first glyph too wide takes the rest
        {"aaaa bbbb cccc", 6, 2, {"aaaa", "  bbbb", "  cccc"}},
        {"", 5, 0, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrappedLines(c.text, c.maxWidth, c.indent), c.lines);
        std::int32_t widest = -1, total = -1, baseline = -1;
        ASSERT_TRUE(FontManager::CalcInfoWrap(0, c.text, c.maxWidth, widest, total, baseline, c.indent));
        std::size_t longest = 0;
        for (const auto& line : c.lines) longest = std::max(longest, line.size());
        EXPECT_EQ(widest, static_cast<std::int32_t>(longest));
        EXPECT_EQ(total, c.text[0] == 0 ? 0 : static_cast<std::int32_t>(c.lines.size()));
    }
}

TEST_F(FontMeasureTest, AWideIndentNeitherLoopsNorOverflows) {
    // Each indented line is wider than maxWidth by its indent alone.
    const std::string text = "ab cd";
    EXPECT_EQ(WrappedLines(text, 3, 4), (std::vector<std::string>{"ab", "    c", "    d", "    "}));
    // A text of the longest length, with an indent longer than any line may be.
    const std::string longText(254, 'x');
    std::int32_t widest = 0, total = 0, baseline = 0;
    ASSERT_TRUE(FontManager::CalcInfoWrap(0, longText.c_str(), 2, widest, total, baseline, 1000));
    EXPECT_EQ(total, 1 + 252 + 1);  // "xx", then one character a line, then the indent alone
    EXPECT_EQ(widest, 1 + FontManager::kMaxWrapChars);
    UseRing(0);
    FontManager::DrawstringBuf(0, 0, 0, 0, longText.c_str(), 2, m_target, All(), 1000, 1, false);
    EXPECT_EQ(SlackWritten(), 0u);
}

TEST_F(FontMeasureTest, LongTextsAreCutTo255Characters) {
    const std::string text(300, 'y');
    std::int32_t widest = 0, total = 0, baseline = 0;
    ASSERT_TRUE(FontManager::CalcInfoWrap(0, text.c_str(), 1000, widest, total, baseline, 0));
    EXPECT_EQ(widest, 255);
    EXPECT_EQ(LogCount("FontManager::CalcInfoWrap - OVERFLOW: msg is 301 bytes"), 1);
    UseRing(0);
    FontManager::DrawstringBuf(0, 0, 0, 0, text.c_str(), 90, m_target, All(), 0, 1, false);
    EXPECT_EQ(LogCount("FontManager::DrawstringBuf - OVERFLOW: msg is 301 bytes"), 1);
    EXPECT_EQ(PixelsSet(), 255u);
}

TEST_F(FontMeasureTest, CentredLinesStartAtHalfTheSpareWidthRoundedTowardZero) {
    for (auto [maxWidth, start] : {std::pair{6, 1}, {7, 2}, {8, 2}}) {
        UseRing(0);
        // The first line is "abc", 3 wide.
        FontManager::DrawstringBuf(20, 0, 0, 0, "abc defghij", maxWidth, m_target, All(), 0, 1, true);
        EXPECT_EQ(Window(20 + start, 0), 'a') << maxWidth;
        EXPECT_EQ(Window(20 + start - 1, 0), 0) << maxWidth;
    }
    // A line wider than maxWidth (a first glyph too wide) starts left of x: -3 / 2 is -1.
    UseRing(0);
    FontManager::DrawstringBuf(20, 0, 0, 0, "Wa", 1, m_target, All(), 0, 1, true);
    EXPECT_EQ(Window(19, 0), 'W');
    EXPECT_EQ(Window(18, 0), 0);
}

TEST_F(FontMeasureTest, LineMeasuresAndBreaks) {
    std::int32_t width = -1, height = -1, baseline = -1;
    ASSERT_TRUE(FontManager::CalcInfo(0, "ag\x01W", width, height, baseline));
    EXPECT_EQ(width, 1 + 1 + 3);  // below 32 is skipped
    EXPECT_EQ(height, 2);         // ascent 1 + the descent of 'g'
    EXPECT_EQ(baseline, 0);
    width = 77;
    EXPECT_FALSE(FontManager::CalcInfo(25, "a", width, height, baseline));
    EXPECT_FALSE(FontManager::CalcInfo(1, "a", width, height, baseline));
    EXPECT_EQ(width, 77);

    EXPECT_EQ(FontManager::GetStringWidthN(0, 3, "aWbc"), 5);
    EXPECT_EQ(FontManager::GetStringWidthN(0, 50, "ab"), 2);

    struct Break {
        const char* text;
        std::int32_t maxWidth;
        std::int32_t index;
        std::int32_t width;
    };
    for (const Break& b : std::vector<Break>{{"ab cd ef", 6, 4, 7},
                                             {"ab cd", 5, -1, 5},
                                             {"a bcdef", 4, 3, 5},
                                             {"abcdef", 3, 2, 4},
                                             {"W", 2, -1, 3}}) {
        const FontManager::LineBreak found = FontManager::FindLineBreak(0, b.text, b.maxWidth);
        EXPECT_EQ(found.index, b.index) << b.text;
        EXPECT_EQ(found.width, b.width) << b.text;
    }
    // A character fits while it is narrower than what is left: 4 exactly does not fit whole.
    EXPECT_EQ(FontManager::GetFitLength(0, "abcd", 4), 3);
    EXPECT_EQ(FontManager::GetFitLength(0, "abcd", 5), 4);
    EXPECT_EQ(FontManager::GetFitLength(0, "Wa", 3), 0);
}

TEST_F(FontMeasureTest, WrapEndPositionsAndFitLength) {
    // "hello world again", maxWidth 11: "hello world" / "again"
    const char* text = "hello world again";
    struct End {
        std::int32_t index;
        std::int32_t x;
        std::int32_t y;
    };
    for (const End& e : std::vector<End>{
             {0, 0, 0}, {5, 5, 0}, {11, 11, 0}, {12, 0, 1}, {14, 2, 1}, {17, 5, 1}, {40, 5, 1}}) {
        std::int32_t x = -1, y = -1;
        FontManager::GetStringWrapEndXY(0, e.index, text, 11, x, y);
        EXPECT_EQ(x, e.x) << e.index;
        EXPECT_EQ(y, e.y) << e.index;
    }
    EXPECT_GE(LogCount("FontManager::GetStringWrapEndXY - msg is 18 bytes"), 7);
    EXPECT_EQ(FontManager::GetWrapFitLength(0, text, 11, 100, 100), 17);
    EXPECT_EQ(FontManager::GetWrapFitLength(0, text, 11, 100, 0), 11);  // the first line only
    EXPECT_EQ(FontManager::GetWrapFitLength(0, text, 11, 3, 0), 3);
    EXPECT_EQ(FontManager::GetWrapFitLength(0, text, 11, -1, -1), 0);
}

TEST_F(FontMeasureTest, CutOffTextEndsInThreeDots) {
    struct Case {
        const char* text;
        std::int32_t right;
        std::string drawn;
    };
    const std::vector<Case> cases = {
        {"abcdefghij", 20, "abcdefghij"},
        {"abcdefghij", 10, "abcdefghij"},  // exactly as wide as the clip
        {"abcdefghij", 9, "abcdef..."},
        {"abcdefghij", 6, "abc..."},
        {"abcdefghij", 3, "..."},
        {"abcdefghij", 2, ".."},  // a dot crossing the edge is not drawn
        {"ab\xE9"
         "cdefghij",
         20, "ab"},  // bytes 128..255 are neither measured nor drawn here
    };
    for (const Case& c : cases) {
        UseRing(0);
        EXPECT_TRUE(FontManager::DrawStringBufEllips(0, 0, 0, 0, c.text, m_target, {0, 0, c.right, kHeight}));
        EXPECT_EQ(RowText(0), c.drawn) << c.text << " " << c.right;
    }
    const std::u16string wide = u"ab\u0416cdefghij";
    UseRing(0);
    EXPECT_TRUE(FontManager::DrawStringBufEllipsW(0, 0, 0, 0, u"abcdefghij", m_target, {0, 0, 6, kHeight}));
    EXPECT_EQ(RowText(0), "abc...");
    UseRing(0);
    EXPECT_TRUE(FontManager::DrawStringBufEllipsW(0, 0, 0, 0, wide.c_str(), m_target, All()));
    EXPECT_EQ(RowText(0), "ab");  // a character above 255 has no glyph and ends the line
    EXPECT_FALSE(FontManager::DrawStringBufEllips(0, 0, 7, 0, "abc", m_target, All()));
}

// The sample fonts' Latin-1 letters measure as wide as they draw.
TEST_F(FontMeasureTest, BytesAbove127MeasureAsTheyDraw) {
    LoadSampleFonts();
    const char* text = "Caf\xE9 \xDCml\xE4ute \xA9 \x80 na\xEFve";
    std::vector<std::uint16_t> wide(640 * 40);
    const SpanTarget target(plat::Surface16{640, 40, 640, wide});
    for (std::int32_t font = 0; font < datagen::kSampleFontCount; ++font) {
        SCOPED_TRACE(font);
        const CFont& f = *FontManager::GetFont(font);
        std::int32_t drawn = 0;
        for (const char* p = text; *p != 0; ++p) {
            const std::int32_t w =
                f.DrawChar(drawn, 20, 0, static_cast<std::uint8_t>(*p), target, target.Bounds());
            ASSERT_GT(w, 0) << static_cast<int>(static_cast<std::uint8_t>(*p));
            drawn += w;
        }
        std::int32_t width = 0, height = 0, baseline = 0;
        ASSERT_TRUE(FontManager::CalcInfo(font, text, width, height, baseline));
        EXPECT_EQ(width, drawn);
        EXPECT_EQ(FontManager::GetStringWidthN(font, 100, text), drawn);
        EXPECT_EQ(FontManager::FindLineBreak(font, text, 10000).width, drawn);
        const auto length = static_cast<std::int32_t>(std::strlen(text));
        EXPECT_EQ(FontManager::GetFitLength(font, text, drawn + 1), length);
        std::int32_t widest = 0, total = 0, first = 0;
        ASSERT_TRUE(FontManager::CalcInfoWrap(font, text, drawn, widest, total, first, 0));
        EXPECT_EQ(widest, drawn);  // fits on one line
        EXPECT_EQ(total, height);
    }
}

}  // namespace

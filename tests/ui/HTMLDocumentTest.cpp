// The HTML document: runs, links and header of the tag subset, the line layout (wrap, break
// points, alignment, indent, dots, shrink), the drawn selection and caret, links followed and
// the character lookups.
#include <chrono>

#include "HtmlFixture.h"
#include "shared/base/render/HtmlColor.h"

namespace {

// The defaults describe plain text, so a case can stop at the last field in which its run differs.
// In link, 0 stands for a link of whatever index, because the test folds the run's real index
// before comparing.
struct RunExpect {
    std::u16string text;
    std::uint32_t style = 0;
    std::int32_t colour = -1;
    std::int32_t link = -1;
    std::int32_t indent = 0;
};

struct ParseCase {
    const char* name;
    std::u16string html;
    std::uint32_t flags;
    std::vector<RunExpect> runs;
};

// The fixture loads fonts of known width and clears the visited links around each test, so
// positions can be worked out by hand and no link colour carries over.
class HTMLDocumentTest : public HtmlFixture {};

// Styles add up as bits: italic 0x8 and bold 0x10 together give 0x18, and U adds 0x20. Text split
// by a tag stays split even if the style is the same, as the runs a, b, c and d of the unknown
// tags show. Block tags such as CENTER and BQ put line feeds into the text; closing the inner BQ
// goes back to indent 20, so the outer quote's last line feed is a run of its own.
TEST_F(HTMLDocumentTest, TagsBecomeRuns) {
    const std::vector<ParseCase> cases = {
        {"nesting", u"<A HREF=\"x\"><I><B>t</B></I></A>", 0, {{u"t", 0x10000 | 0x8 | 0x10, -1, 0}}},
        {"quote twice",
         u"<BQ><BQ>q</BQ></BQ>",
         0,
         {{u"\n", 0, 0x01E0, -1, 20}, {u"\nq\n", 0, 0x01E0, -1, 40}, {u"\n", 0, 0x01E0, -1, 20}}},
        {"alignment",
         u"<CENTER>c</CENTER><DIV ALIGN=RIGHT>r</DIV><P ALIGN=left>l",
         0,
         {{u"\nc\n", 0x8000}, {u"\nr\n", 0x4000}, {u"\nl", 0}}},
        {"unknown tags", u"a<FOO>b<XYZ/>c</Q>d", 0, {{u"a"}, {u"b"}, {u"c"}, {u"d"}}},
        {"unterminated tag", u"ab<B", 0, {{u"ab"}}},
        {"less-than in quotes", u"x\"<B>\"y", 0, {{u"x\"<B>\"y"}}},
        {"backslash escapes", u"a\\<B>b", 0, {{u"a\\<B>b"}}},
        {"trailing backslash", u"ab\\", 0, {{u"ab\\"}}},
        {"no entities", u"&amp;", 0, {{u"&amp;"}}},
        {"IMG and BLINK by prefix", u"<IMG>i</IMG><BLINK>b</BLINK>", 0, {{u"i", 0x8}, {u"b", 0x10}}},
        {"headings", u"<H1>1</H1><H3>3</H3><H6>6</H6>", 0, {{u"1", 0x100}, {u"3", 0x400}, {u"6", 0x2000}}},
        {"strong and em", u"<STRONG>s<EM>e</EM></STRONG>", 0, {{u"s", 0x80}, {u"e", 0x40}}},
        {"small and big", u"<SMALL>s<BIG>b</BIG></SMALL>", 0, {{u"s", 0x2}, {u"b", 0x4}}},
        {"basefont",
         u"a<BASEFONT SIZE=2 COLOR=#FF0000>s<BASEFONT size=big>b",
         0,
         {{u"a"}, {u"s", 0x2, 0x7C00}, {u"b", 0x4, 0x7C00}}},
        {"line break", u"a<BR>b", 0, {{u"a"}, {u"\nb"}}},
        {"closing tag of an outer level is skipped", u"<B><I>x</B>y", 0, {{u"x", 0x18}, {u"y", 0x18}}},
        {"plain text", u"<B>x</B>", kHtmlPlain, {{u"<B>x</B>"}}},
        {"links ignored", u"<A HREF=\"x\">l</A>", kHtmlNoLinks, {{u"l"}}},
        {"every run bold and italic",
         u"a<U>b</U>",
         kHtmlAllBold | kHtmlAllItalic,
         {{u"a", 0x18}, {u"b", 0x38}}},
        {"empty text keeps one run", u"", 0, {{u""}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        HTMLDocument doc(c.html, c.flags, 0x7FFF);
        // The counts have to match before the loop indexes both lists. ASSERT leaves the whole
        // test function, so the cases after a failing one do not run.
        ASSERT_EQ(doc.Runs().size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            const HtmlRun& run = doc.Runs()[i];
            EXPECT_EQ(run.text, c.runs[i].text) << i;
            EXPECT_EQ(run.style, c.runs[i].style) << i;
            EXPECT_EQ(run.colour, c.runs[i].colour) << i;
            EXPECT_EQ(run.link >= 0 ? 0 : -1, c.runs[i].link) << i;
            EXPECT_EQ(run.indent, c.runs[i].indent) << i;
        }
    }
}

TEST_F(HTMLDocumentTest, HeaderSetsTitleColoursMarginsAndCutsTheText) {
    HTMLDocument doc(
        u"<TITLE>Hi there</TITLE><body text=#00FF00 LINK=BLUE VLINK=1234 BGCOLOR=99999 "
        u"LEFTMARGIN=5 TOPMARGIN=\"7\">body</BODY>tail",
        0, 0x7FFF);
    EXPECT_EQ(doc.Title(), u"Hi there");
    // The full green byte is cut to five bits, 31, and lands at bit 5: 31 * 32 = 0x03E0.
    EXPECT_EQ(doc.m_textColour, 0x03E0);
    EXPECT_EQ(doc.m_linkColour, 0x001F);
    EXPECT_EQ(doc.m_visitedColour, 1234);
    EXPECT_EQ(doc.m_backgroundColour, 0);  // out of range: skipped to the next value, none
    EXPECT_EQ(doc.m_leftMargin, 5);
    EXPECT_EQ(doc.m_topMargin, 7);
    // The title does not become a run, and the text after the closing BODY tag is dropped.
    ASSERT_EQ(doc.Runs().size(), 1u);
    EXPECT_EQ(doc.Runs()[0].text, u"body");

    EXPECT_EQ(HTMLDocument(u"plain", 0, 1).Title(), u"VELMOR ONLINE");
    const std::u16string longTitle = u"<TITLE>" + std::u16string(400, u'x') + u"</TITLE>";
    EXPECT_EQ(HTMLDocument(longTitle, 0, 1).Title().size(), kHtmlMaxName);
    // An unterminated BODY tag leaves nothing to show, and the scan stops at the text's end.
    EXPECT_EQ(HTMLDocument(u"<BODY TEXT=", 0, 1).Runs()[0].text, u"");
}

TEST_F(HTMLDocumentTest, LinksKeepNameTargetAndInternalFlag) {
    // Escaped quotes do not end the first target, and their backslashes are gone from the stored
    // text. The 300 letters of the third are cut like a long title.
    HTMLDocument doc(u"<A INT HREF=\"cmd \\\"q\\\"\">g</A><A NAME=\"top\">t</A><A HREF=\"" +
                         std::u16string(300, u'h') + u"\">x</A>",
                     0, 1);
    ASSERT_EQ(doc.Links().size(), 3u);
    EXPECT_TRUE(doc.Links()[0].internal);
    EXPECT_EQ(doc.Links()[0].target, u"cmd \"q\"");
    EXPECT_EQ(doc.Links()[1].name, u"top");
    EXPECT_FALSE(doc.Links()[1].internal);
    EXPECT_EQ(doc.Runs()[1].style, 0u);  // an anchor is not underlined
    EXPECT_EQ(doc.Links()[2].target.size(), kHtmlMaxName);
    // A link inside a link is none.
    EXPECT_EQ(HTMLDocument(u"<A HREF=\"1\">x<A HREF=\"2\">y</A>z</A>", 0, 1).Links().size(), 1u);
}

TEST_F(HTMLDocumentTest, LimitsRunsLinksAndNesting) {
    // The repeat counts must not fall below kHtmlMaxRuns and kHtmlMaxLinks, or the size checks
    // fail; raise them together.
    std::u16string manyRuns, manyLinks, deep;
    for (int i = 0; i < 2001; ++i) manyRuns += u"<B>a</B>";
    for (int i = 0; i < 501; ++i) manyLinks += u"<A HREF=\"h\">a</A>";
    // So many open levels would exhaust the stack of a parser that recursed once per tag.
    // Repeating a tag adds nothing to the style, which stays 0x10.
    for (int i = 0; i < 100000; ++i) deep += u"<B>";
    deep += u"x";
    EXPECT_EQ(HTMLDocument(manyRuns, 0, 1).Runs().size(), kHtmlMaxRuns);
    HTMLDocument links(manyLinks, 0, 1);
    EXPECT_EQ(links.Links().size(), kHtmlMaxLinks);
    // The anchor past the limit keeps its text, as a run without a link.
    EXPECT_EQ(links.Runs().back().link, -1);
    HTMLDocument nested(deep, 0, 1);
    ASSERT_EQ(nested.Runs().size(), 1u);
    EXPECT_EQ(nested.Runs()[0].style, 0x10u);
    Canvas canvas(100, 40);
    EXPECT_EQ(canvas.Render(nested), 18);
}

// One character's position stands for the whole layout: it shows where its line broke and how far
// the line was shifted.
struct LayoutCase {
    const char* name;
    std::u16string html;
    std::uint32_t flags;
    std::int32_t width;
    std::int32_t height;      // Render's answer
    std::int32_t caretIndex;  // a character of the first run
    std::int32_t x, y;        // where CaretPos puts it
};

// Two words take 20 + 8 + 20 = 48 of 60 pixels and a third would need 76, so index 10 opens the
// second line; without wrapping it stays at 48 + 8 = 56. A hundred letters at 20 per line fill
// five lines, 90 high. BIG letters advance 7, so ten need 70: shrinking takes them to 5 each and
// index 9 to 45, while unshrunk eight fit and index 9 is the second letter of line two, at x 7.
TEST_F(HTMLDocumentTest, LaysOutLines) {
    // Plain advance 5, space 8.
    const std::vector<LayoutCase> cases = {
        {"one line", u"aaaa", 0, 200, 18, 2, 10, 0},
        {"wrap at a space", u"aaaa aaaa aaaa", 0, 60, 36, 10, 0, 18},
        {"long word cut at the limit", std::u16string(100, u'a'), 0, 100, 90, 20, 0, 18},
        {"break points", std::u16string(30, u'\u4E00'), 0, 50, 72, 9, 0, 18},
        {"no break before a closing stop", u"\u4E00\u4E00\u4E00\u3002", 0, 18, 36, 2, 0, 18},
        {"line feeds", u"a\nb", 0, 200, 36, 2, 0, 18},
        {"line feeds off", u"a\nb", kHtmlNoLineFeeds, 200, 18, 2, 5, 0},
        {"no wrap", u"aaaa aaaa aaaa", kHtmlNoWrap, 60, 18, 10, 56, 0},
        {"leading line feed", u"\nab", 0, 200, 18, 1, 0, 0},
        {"centred", u"<CENTER>aaaa</CENTER>", 0, 200, 36, 1, 89, 0},
        {"right", u"<DIV ALIGN=RIGHT>aaaa", 0, 200, 18, 1, 179, 0},
        {"margins", u"<BODY TOPMARGIN=10 BOTTOMMARGIN=5 LEFTMARGIN=3>ab", 0, 200, 33, 1, 8, 10},
        {"huge margins are clamped", u"<BODY LEFTMARGIN=2000000000 TOPMARGIN=#FFFFFF>ab", 0, 50, 76, 0, 50,
         40},
        {"first run only", u"a<BR>b<BR>c", kHtmlFirstRunOnly, 200, 18, 0, 0, 0},
        {"shrink to fit", u"<BIG>aaaaaaaaaa</BIG>", kHtmlShrink, 60, 18, 9, 45, 0},
        {"no shrink", u"<BIG>aaaaaaaaaa</BIG>", 0, 60, 36, 9, 7, 18},
    };
    // In the CENTER and DIV cases index 0 is the line feed added by the tag. Their 20 pixels of
    // text are placed like a line of 21: (200 - 21) / 2 = 89 and 200 - 21 = 179. Margins count
    // towards the height, 10 + 18 + 5 = 33. Huge ones stop at the canvas size, 50 and 40, where
    // each letter gets its own line: 40 + 2 * 18 = 76.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        HTMLDocument doc(c.html, c.flags, 0x7FFF);
        Canvas canvas(c.width, 40);
        EXPECT_EQ(canvas.Render(doc), c.height);
        const ClipRect area{0, 0, c.width, 40};
        std::int32_t x = -1, y = -1;
        ASSERT_TRUE(doc.CaretPos(c.caretIndex, x, y, &area, 0));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(HTMLDocumentTest, DrawsQuotesIndentedInTheirColour) {
    HTMLDocument doc(u"<BQ><BQ>q</BQ></BQ>", 0, 0x7FFF);
    Canvas canvas(100, 40);
    canvas.Render(doc);
    // The second quote's line feed starts a line of its own.
    EXPECT_EQ(canvas.FirstColumn(kHtmlLineHeight + kGlyphTop, 0x01E0), 40);
}

TEST_F(HTMLDocumentTest, DotsEndALineThatDoesNotFit) {
    // Four letters and three dots need 20 + 9 = 29 of the 30 pixels; with a fifth letter it would
    // be 34.
    HTMLDocument doc(u"aaaaaaaaaa", kHtmlDots, 0x7FFF);
    Canvas canvas(30, 18);
    canvas.Render(doc);
    // Four letters, then three dots from x 20 on.
    EXPECT_EQ(canvas.FirstColumn(kGlyphTop, 0x7FFF), 0);
    // Letters fill rows 2 to 11 but dots only rows 10 and 11, so an empty top row with pixels
    // lower down tells the dots from a fifth letter.
    for (std::int32_t x = 20; x < 30; ++x) EXPECT_EQ(canvas.At(x, kGlyphTop), 0) << x;
    EXPECT_EQ(canvas.At(20, 10), 0x7FFF);
    EXPECT_EQ(canvas.At(26, 11), 0x7FFF);
}

TEST_F(HTMLDocumentTest, InvertsSelectionAndCaret) {
    HTMLDocument doc(u"aaaa", 0, 0x1234);
    Canvas canvas(60, 18);
    canvas.Render(doc, 0, 1, 3);
    // Cells of characters 1 and 2 (x 5..14) inverted, the rest as drawn.
    EXPECT_EQ(canvas.At(0, 0), 0);
    // An empty pixel turns into 1, not into the 0x7FFF of a plain inversion. Other values are
    // inverted in full, so the caret's second pass turns that 1 into 0x7FFE.
    EXPECT_EQ(canvas.At(6, 0), 1);
    EXPECT_EQ(canvas.At(14, 17), 1);
    EXPECT_EQ(canvas.At(5, 0), 0x7FFE);  // the caret column, inverted once more
    EXPECT_EQ(canvas.At(6, kGlyphTop), static_cast<std::uint16_t>(~0x1234 & 0x7FFF));
    EXPECT_EQ(canvas.At(15, 0), 0);
    EXPECT_EQ(canvas.At(16, kGlyphTop), 0x1234);

    // Equal ends leave just the caret, one column at x 10. Column 11 was inverted in the drawing
    // before, so its 0 also shows that nothing of the old selection remains.
    canvas.Render(doc, 0, 2, 2);
    EXPECT_EQ(canvas.At(10, 0), 1);
    EXPECT_EQ(canvas.At(11, 0), 0);
    EXPECT_EQ(canvas.At(10, kGlyphTop), static_cast<std::uint16_t>(~0x1234 & 0x7FFF));
    canvas.Render(doc, 0, 4, 4);  // after the last character
    EXPECT_EQ(canvas.At(20, 0), 1);
    // Read-only text shows neither.
    HTMLDocument readOnly(u"aaaa", kHtmlReadOnly, 0x1234);
    canvas.Render(readOnly, 0, 1, 3);
    EXPECT_EQ(canvas.At(5, 0), 0);
}

// The answers of LinkAt tell the kinds apart: 1 for an internal command, 0 for an ordinary target,
// the scroll offset for a # link to an anchor of the same document, and -1 where there is no link
// to follow.
TEST_F(HTMLDocumentTest, FollowsLinks) {
    HTMLDocument doc(
        u"<A INT HREF=\"cmd\">go</A> <A HREF=\"#End\">jump</A><BR><BR><A HREF=\"http://x\">w</A>"
        u"<BR><A NAME=\"eND\">e</A> <A NAME=\"x\">n</A>",
        0, 0x7FFF);
    Canvas canvas(200, 100);
    canvas.Render(doc);
    std::u16string target;
    EXPECT_EQ(doc.LinkAt(1, 1, target), 1);
    EXPECT_EQ(target, u"cmd");
    // The word jump begins at 2 * 5 + 8 = 18, so x 20 hits it. End finds the anchor eND because
    // case does not count, and its line starts at 3 * 18 = 54.
    EXPECT_EQ(doc.LinkAt(20, 5, target), 54);  // the anchor's line: three line feeds down
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(doc.LinkAt(150, 5, target), -1);  // nothing there
    EXPECT_EQ(doc.LinkAt(1, 55, target), -1);   // an anchor has no target

    // A followed link turns to the visited colour, here and in any document naming it.
    EXPECT_EQ(canvas.At(0, 36 + kGlyphTop), doc.m_linkColour);
    // Looking the link up is what marks it visited; the canvas shows the new colour after the next
    // Render.
    EXPECT_EQ(doc.LinkAt(1, 37, target), 0);
    EXPECT_EQ(target, u"http://x");
    canvas.Render(doc);
    EXPECT_EQ(canvas.At(0, 36 + kGlyphTop), doc.m_visitedColour);
    // An anchor without text still has its place.
    HTMLDocument empty(u"<A HREF=\"#e\">j</A><BR><BR><A NAME=\"e\"></A>x", 0, 0x7FFF);
    canvas.Render(empty);
    EXPECT_EQ(empty.LinkAt(1, 1, target), 36);
    HTMLDocument other(u"<A HREF=\"HTTP://X\">w</A>", 0, 0x7FFF);
    canvas.Render(other);
    EXPECT_EQ(canvas.At(0, kGlyphTop), other.m_visitedColour);
}

TEST_F(HTMLDocumentTest, LinkRectanglesFollowTheWrappedLines) {
    HTMLDocument doc(u"<A HREF=\"l\">aaaa aaaa aaaa</A>", 0, 0x7FFF);
    Canvas canvas(60, 40);
    canvas.Render(doc);
    // One rectangle per wrapped line: the first is two words long, the second only one, 20 pixels.
    ASSERT_EQ(doc.Links()[0].rects.size(), 2u);
    std::u16string target;
    EXPECT_EQ(doc.LinkAt(2, 20, target), 0);
    EXPECT_EQ(doc.LinkAt(40, 20, target), -1);  // right of the second line's text
}

TEST_F(HTMLDocumentTest, FindsCharactersAtPoints) {
    // Indices count the line feed too: the a's are 0 to 3, the line feed 4, the b's 5 and 6, and 7
    // is the length. No Render comes first; the lookups work from the area they are given.
    HTMLDocument doc(u"aaaa\nbb", 0, 0x7FFF);
    const ClipRect area{10, 0, 200, 40};
    EXPECT_EQ(doc.CharIndexAt(17, 5, &area, 0), 1);
    EXPECT_EQ(doc.CharIndexAt(5, 5, &area, 0), 0);    // left of the line
    EXPECT_EQ(doc.CharIndexAt(100, 5, &area, 0), 4);  // past the line's end: the line feed
    EXPECT_EQ(doc.CharIndexAt(16, 20, &area, 0), 6);
    EXPECT_EQ(doc.CharIndexAt(100, 39, &area, 0), 7);  // past the text: its length
    // y 5 plus the scroll of 18 is 23, which lies in the second line, 18 to 35.
    EXPECT_EQ(doc.CharIndexAt(11, 5, &area, 18), 5);   // scrolled one line up
    EXPECT_EQ(doc.CharIndexAt(11, -1, &area, 0), -1);  // above the first line
    EXPECT_EQ(doc.CharIndexAt(11, 5, nullptr, 0), -1);
    std::int32_t x = 0, y = 0;
    EXPECT_FALSE(doc.CaretPos(-1, x, y, &area, 0));
    // The caret may stand one past the last character: 10 + 2 * 5 = 20.
    EXPECT_TRUE(doc.CaretPos(7, x, y, &area, 0));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 18);
    HTMLDocument readOnly(u"aaaa", kHtmlReadOnly, 0x7FFF);
    EXPECT_EQ(readOnly.CharIndexAt(11, 5, &area, 0), -1);
    EXPECT_FALSE(readOnly.CaretPos(1, x, y, &area, 0));
}

TEST_F(HTMLDocumentTest, HostileTextStaysBounded) {
    // Every tag, quote and escape in a text that ends in the middle of each.
    const std::u16string pieces[] = {u"<A HREF=\"", u"<BODY LINK=", u"\\",  u"\"",
                                     u"<",          u"</",          u"<BQ", u"<P ALIGN"};
    for (const std::u16string& end : pieces) {
        SCOPED_TRACE(std::string(end.begin(), end.end()));
        HTMLDocument doc(u"<B>x " + end, 0, 1);
        Canvas canvas(20, 20);
        // The scroll lies far below the text and the selection ends far past its last character,
        // so both have to be bounded while drawing.
        canvas.Render(doc, 1 << 30, 0, 1000);
        std::u16string target;
        EXPECT_EQ(doc.LinkAt(0, 0, target), -1);
    }
    // A buffer too small for its size draws nothing.
    HTMLDocument doc(u"ab", 0, 1);
    // The stated size needs 10 * 5 = 50 pixels, and the buffer has 10.
    std::vector<std::uint16_t> small(10);
    EXPECT_EQ(doc.Render(small, 10, 5, nullptr, 0, -1, -1, true), 0);
}

}  // namespace

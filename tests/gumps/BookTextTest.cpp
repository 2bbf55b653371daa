// The book's page editor over a plain table of widths: characters 6 pixels, bytes 128-255
// nothing; lines 14 high, so that a page holds 12 lines and a line 26 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/gumps/BookText.h"

namespace {
using namespace bookkeys;

// `letter` is captured by value because the function is called after this one has returned. At 6
// pixels, 26 characters are 156 wide and fit in a line; 27 are 162 and break it.
BookMetrics Plain(std::int32_t letter = 6) {
    BookMetrics m;
    m.charWidth = [letter](std::uint8_t c) { return c >= 128 ? 0 : letter; };
    m.validChar = [](std::int32_t c) { return c >= 32; };
    m.lineHeight = 14;
    return m;
}

void Type(BookText& book, const std::string& text) {
    // The cast keeps '\xE9' at 233. As a signed char it would be negative and fail the c >= 32 of
    // validChar.
    for (const char c : text) book.HandleKey(static_cast<unsigned char>(c));
}

// A page that does not exist and a page without lines both come back as an empty list, so the two
// can't be told apart through this.
std::vector<std::string> Lines(const BookText& book, std::uint16_t page) {
    const BookPage* p = book.FindPage(page);
    return p != nullptr ? p->lines : std::vector<std::string>{};
}

// `line` and `column` count from 0 and `page` from 1. A line equal to the number of lines is a
// valid place, one past the end of a page with room left.
struct Caret {
    std::uint16_t page;
    std::int32_t line, column;
};
// A mismatch is reported at the lines below and not at the caller, so a loop over cases has to
// name its case with SCOPED_TRACE first.
void Expect(const BookText& book, Caret c) {
    EXPECT_EQ(book.caretPage, c.page);
    EXPECT_EQ(book.caretLine, c.line);
    EXPECT_EQ(book.caretColumn, c.column);
}

// A page of `count` lines "l0", "l1", ...
std::vector<std::string> Numbered(std::size_t count, const std::string& prefix = "l") {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back(prefix + std::to_string(i));
    return lines;
}
}  // namespace

TEST(BookTextTest, TypingPastAFullLineMovesTheLastWordWithTheCaret) {
    BookText book(3, Plain());
    book.SetPage(1, {"aaaaaa bbbbbb cccccc dddd"});  // 25 characters: 150 pixels
    book.caretPage = 1;
    book.caretColumn = 25;
    // The first "e" makes 26 characters, which still fit. The second makes 27, so the last word
    // goes down whole as "ddddee" and the space before it is dropped. The caret was at the word's
    // end and stays there, at column 6.
    Type(book, "ee");
    EXPECT_EQ(Lines(book, 1), (std::vector<std::string>{"aaaaaa bbbbbb cccccc", "ddddee"}));
    Expect(book, {1, 1, 6});
    EXPECT_EQ(book.DirtyPages(), (std::vector<std::uint16_t>{1}));
}

TEST(BookTextTest, TypingOnTheLastLineOfAFullPageMovesTheWordToTheNextPage) {
    BookText book(3, Plain());
    std::vector<std::string> full = Numbered(11);
    // Eleven numbered lines and this one make the full 12, so a wrapped word has no line left on
    // page 1.
    full.push_back("aaaaaa bbbbbb cccccc dddd");
    book.SetPage(1, full);
    book.SetPage(2, {"next"});
    book.caretPage = 1;
    book.caretLine = 11;
    book.caretColumn = 25;
    Type(book, "ee");
    EXPECT_EQ(Lines(book, 1).back(), "aaaaaa bbbbbb cccccc");
    // The word is put straight in front of the text already there, with no space between, and both
    // pages count as changed.
    EXPECT_EQ(Lines(book, 2), (std::vector<std::string>{"ddddeenext"}));
    // From the right page the caret goes on to the left page of the next spread.
    Expect(book, {2, 0, 6});
    EXPECT_EQ(book.DirtyPages(), (std::vector<std::uint16_t>{1, 2}));
}

TEST(BookTextTest, TheLastPageCutsWhatDoesNotFit) {
    BookText book(1, Plain());
    std::vector<std::string> full = Numbered(11);
    full.push_back("aaaaaa bbbbbb cccccc dddd");
    book.SetPage(1, full);
    book.caretPage = 1;
    book.caretLine = 11;
    book.caretColumn = 25;
    // There is no page after this one, so the word that wraps is lost: the page keeps its 12 lines
    // and the caret falls back to column 20, the end of what is left.
    Type(book, "ee");
    EXPECT_EQ(Lines(book, 1).size(), 12u);
    EXPECT_EQ(Lines(book, 1).back(), "aaaaaa bbbbbb cccccc");
    Expect(book, {1, 11, 20});
}

TEST(BookTextTest, EnterPushesLinesDownAcrossPages) {
    BookText book(3, Plain());
    book.SetPage(1, Numbered(12));
    book.SetPage(2, Numbered(12, "m"));
    book.SetPage(3, {"end"});
    book.caretPage = 1;
    book.caretLine = 0;
    book.caretColumn = 1;
    // The split of "l0" makes 13 lines, so "l11" goes to the top of page 2. That page was full as
    // well and hands "m11" on to page 3.
    book.HandleKey(kEnter);
    EXPECT_EQ(Lines(book, 1)[0], "l");
    EXPECT_EQ(Lines(book, 1)[1], "0");
    EXPECT_EQ(Lines(book, 1).size(), 12u);
    EXPECT_EQ(Lines(book, 2).front(), "l11");
    EXPECT_EQ(Lines(book, 3), (std::vector<std::string>{"m11", "end"}));
    Expect(book, {1, 1, 0});
    // Enter on the last line that fits sends the caret to the next page.
    book.caretLine = 11;
    book.caretColumn = 0;
    book.HandleKey(kEnter);
    Expect(book, {2, 0, 0});
}

TEST(BookTextTest, BackspaceJoinsLinesAndPages) {
    BookText book(3, Plain());
    book.SetPage(1, {"one", "two"});
    book.SetPage(2, {"three", "four"});
    // Column 0 of line 1: joined to the line above.
    book.caretPage = 1;
    book.caretLine = 1;
    book.HandleKey(kBackspace);
    EXPECT_EQ(Lines(book, 1), (std::vector<std::string>{"onetwo"}));
    // The caret lands on the seam: column 3 is the length of "one" before the join.
    Expect(book, {1, 0, 3});
    // Column 0 of a page's first line: joined to the previous page's last line.
    book.caretPage = 2;
    book.caretLine = 0;
    book.caretColumn = 0;
    book.HandleKey(kBackspace);
    EXPECT_EQ(Lines(book, 1), (std::vector<std::string>{"onetwothree"}));
    // The joined line leaves its page altogether, and "four" becomes the first line there.
    EXPECT_EQ(Lines(book, 2), (std::vector<std::string>{"four"}));
    Expect(book, {1, 0, 6});
    // Nothing before the first page; a character deleted leaves an empty page with no line.
    book.caretColumn = 0;
    book.HandleKey(kBackspace);
    EXPECT_EQ(Lines(book, 1), (std::vector<std::string>{"onetwothree"}));
    book.SetPage(3, {"x"});
    book.caretPage = 3;
    book.caretColumn = 1;
    book.HandleKey(kBackspace);
    // The page ends with no lines at all, which is not the same as a list with one empty line.
    EXPECT_TRUE(Lines(book, 3).empty());
}

TEST(BookTextTest, RemovingALineOfAFullPagePullsTheNextPageUp) {
    BookText book(2, Plain());
    std::vector<std::string> full = Numbered(12);
    book.SetPage(1, full);
    book.SetPage(2, {"m0", "m1"});
    book.caretPage = 1;
    book.caretLine = 5;
    // Joining "l5" to "l4" leaves 11 lines, so "m0" comes up from page 2 to make 12 again.
    book.HandleKey(kBackspace);
    EXPECT_EQ(Lines(book, 1)[4], "l4l5");
    EXPECT_EQ(Lines(book, 1).back(), "m0");
    EXPECT_EQ(Lines(book, 2), (std::vector<std::string>{"m1"}));
}

TEST(BookTextTest, TheCaretKeys) {
    // In the table below, Down from a left page goes on to the right page of the same spread but
    // stops at the end of a right page, while Page Down does turn from page 1 to page 2.
    struct Case {
        const char* name;
        Caret from;
        std::int32_t key;
        Caret to;
    };
    // Page 1 (a right page): "abc", "de"; page 2 (left): "fgh"; page 3 (right): 12 lines.
    const Case cases[] = {
        {"left in a line", {1, 0, 2}, kLeft, {1, 0, 1}},
        {"left at a line start", {1, 1, 0}, kLeft, {1, 0, 3}},
        {"right in a line", {1, 0, 1}, kRight, {1, 0, 2}},
        {"right at a line end", {1, 0, 3}, kRight, {1, 1, 0}},
        {"right at the last line's end", {1, 1, 2}, kRight, {1, 1, 2}},
        {"up keeps the column inside", {1, 1, 2}, kUp, {1, 0, 2}},
        {"up from a right page's top", {3, 0, 0}, kUp, {2, 1, 0}},
        {"up from the first page's top", {1, 0, 0}, kUp, {1, 0, 0}},
        {"down to one past the end", {1, 1, 2}, kDown, {1, 2, 0}},
        {"down from a left page's end", {2, 1, 0}, kDown, {3, 0, 0}},
        {"down on a right page stops", {3, 11, 0}, kDown, {3, 11, 0}},
        {"home", {1, 0, 2}, kHome, {1, 0, 0}},
        {"end", {1, 0, 0}, kEnd, {1, 0, 3}},
        {"page up to line 0", {1, 1, 1}, kPageUp, {1, 0, 1}},
        {"page up on the cover spread", {1, 0, 0}, kPageUp, {1, 0, 0}},
        {"page up to the left page", {3, 0, 0}, kPageUp, {2, 0, 0}},
        {"page up to the previous spread", {2, 0, 0}, kPageUp, {1, 0, 0}},
        {"page down to the last line", {1, 0, 1}, kPageDown, {1, 1, 1}},
        {"page down to the next page", {1, 1, 0}, kPageDown, {2, 0, 0}},
        {"delete joins the next line", {1, 0, 3}, kDelete, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        // The book is built anew for each case because a key may edit it, as Delete does when it
        // joins "de" to "abc".
        BookText book(3, Plain());
        book.SetPage(1, {"abc", "de"});
        book.SetPage(2, {"fgh"});
        book.SetPage(3, Numbered(12));
        book.caretPage = c.from.page;
        book.caretLine = c.from.line;
        book.caretColumn = c.from.column;
        book.HandleKey(c.key);
        SCOPED_TRACE(c.name);
        Expect(book, c.to);
    }
}

TEST(BookTextTest, NoLineReachesEightyBytes) {
    struct Case {
        const char* name;
        std::int32_t letter;
        char fill;
    };
    // Glyphs of 1 pixel, and bytes measured as nothing: the width never breaks the line.
    for (const Case c : {Case{"narrow glyphs", 1, 'a'}, Case{"high bytes", 6, '\xE9'}}) {
        SCOPED_TRACE(c.name);
        BookText book(2, Plain(c.letter));
        book.caretPage = 1;
        // Ninety bytes are typed and 79 kept; the other 11 are refused and do not start a second
        // line.
        Type(book, std::string(90, c.fill));
        EXPECT_EQ(Lines(book, 1), (std::vector<std::string>{std::string(79, c.fill)}));
        Expect(book, {1, 0, 79});
        // A join is cut at 79 and the rest stays on its line.
        book.SetPage(1, {std::string(60, c.fill), std::string(30, 'b')});
        book.caretPage = 1;
        book.caretLine = 1;
        book.caretColumn = 0;
        book.HandleKey(kBackspace);
        // With 1-pixel glyphs the byte limit alone decides: 60 + 19 = 79, and 11 of the 30 stay
        // below. In the other case each 'b' is 6 pixels wide, so the width has a say too and just
        // the limit of 79 is checked.
        if (c.letter == 1) {
            EXPECT_EQ(Lines(book, 1),
                      (std::vector<std::string>{std::string(60, c.fill) + std::string(19, 'b'),
                                                std::string(11, 'b')}));
        }
        for (const std::string& line : Lines(book, 1)) EXPECT_LT(line.size(), 80u);
    }
}

TEST(BookTextTest, ABookWithoutPagesIgnoresKeys) {
    BookText book(0, Plain());
    book.caretPage = 1;
    for (const std::int32_t key : {std::int32_t{'a'}, kEnter, kBackspace, kDown, kPageDown})
        book.HandleKey(key);
    // The caret was set to page 1, which this book does not have; the keys bring it back to 0 and
    // leave no page marked as changed.
    EXPECT_EQ(book.caretPage, 0);
    EXPECT_TRUE(book.DirtyPages().empty());
}

TEST(BookTextTest, PlacingTheCaretByPoint) {
    BookText book(1, Plain());
    book.SetPage(1, {"abcdef", "gh"});
    book.PlaceCaret(1, 13, 16);  // line 1, two letters fit in 13 pixels
    Expect(book, {1, 1, 2});
    book.PlaceCaret(1, 0, 170);  // below the last line: one past it
    Expect(book, {1, 2, 0});
    book.SetPage(1, {""});
    // Here y 40 is below the single line too, but as that line is empty the caret goes into it and
    // not one past it.
    book.PlaceCaret(1, 50, 40);  // a page of one empty line
    Expect(book, {1, 0, 0});
}

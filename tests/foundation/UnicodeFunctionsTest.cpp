// Tests of the flat wide-text functions: comparisons, numbers, folding, searches, line breaks.
#include "shared/base/foundation/UnicodeFunctions.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "shared/base/chat/SpeechFilter.h"

TEST(UnicodeFunctions, ComparisonsTakeUnitsUnsignedAndFoldOnlyPlainLetters) {
    EXPECT_EQ(UnicodeStrLen(u"abc"), 3);
    // U+FF41 is greater than 'a' only when units are compared as unsigned; as a signed 16-bit
    // value it would be negative and the order would flip.
    EXPECT_EQ(UnicodeStrCmp(u"a", u"\uFF41"), -1);
    EXPECT_EQ(UnicodeStrCmp(u"b", u"a"), 1);
    EXPECT_EQ(UnicodeStrCmp(u"ab", u"ab"), 0);
    // A text that is a prefix of the other sorts first.
    EXPECT_EQ(UnicodeStrCmp(u"ab", u"abc"), -1);
    EXPECT_EQ(UnicodeStrICmp(u"HeLLo", u"hello"), 0);
    // These comparisons fold less than UnicodeFoldCase, which also maps accented capitals such as
    // 196 to 228.
    EXPECT_NE(UnicodeStrICmp(u"\u00C9", u"\u00E9"), 0);
    EXPECT_EQ(UnicodeStrNICmp(u"ABCx", u"abcy", 3), 0);
    // The fourth units, 'x' and 'y', decide this result; with a count of 3 they are never reached.
    EXPECT_EQ(UnicodeStrNICmp(u"ABCx", u"abcy", 4), -1);
}

TEST(UnicodeFunctions, CopiesWidenAndNarrowWithinTheDestination) {
    // Six units hold five characters and the terminating null.
    std::array<char16_t, 6> wide{};
    UnicodeStrCpy(wide, u"abc");
    UnicodeStrCat(wide, u"defgh");  // cut to the five characters that fit
    EXPECT_EQ(std::u16string(wide.data()), u"abcde");
    // The array still holds "abcde" here, so reading back "xy" shows that the copy ends its text
    // with a null even when the count cuts the source short.
    UnicodeStrNCpy(wide, u"xyz", 2);
    EXPECT_EQ(std::u16string(wide.data()), u"xy");
    UnicodeStrNCpy(wide, nullptr, 2);  // nothing
    EXPECT_EQ(std::u16string(wide.data()), u"xy");
    // The byte 0xE9 is widened with its sign and becomes 0xFFE9. AsciiToUnicodeSigned does the
    // same, while AsciiToUnicode keeps the value at 0x00E9.
    UnicodeStrCatAscii(wide, "\xE9");
    EXPECT_EQ(std::u16string(wide.data()), u"xy\uFFE9");

    AsciiToUnicode(wide, "\xE9t\xE9");
    EXPECT_EQ(std::u16string(wide.data()), u"\u00E9t\u00E9");
    AsciiToUnicodeSigned(wide, "\xE9");
    EXPECT_EQ(std::u16string(wide.data()), u"\uFFE9");

    std::array<char, 8> narrow{};
    // Narrowing keeps the low byte, so U+0142 becomes 0x42, which is 'B'. The strip version
    // instead leaves out U+0142 and also U+00E9, although the latter would fit in a byte.
    UnicodeToAscii(narrow, u"a\u0142\u00E9");
    EXPECT_EQ(std::string(narrow.data()), "aB\xE9");
    UnicodeToAsciiStrip(narrow, u"a\u0142b\u00E9c");
    EXPECT_EQ(std::string(narrow.data()), "abc");

    auto copy = UnicodeStrDup(u"dup");
    EXPECT_EQ(std::u16string(copy.get()), u"dup");
    EXPECT_EQ(UnicodeStrDup(nullptr), nullptr);
}

TEST(UnicodeFunctions, NumberScansFlipSignsAndWrapWithoutOverflow) {
    // Each minus flips the sign wherever it stands, so "--5" is 5 and "1-2" is -12, and a plus is
    // passed over. The scan ends at the first other character that is not a digit of its base:
    // "+-7a" gives -7 in decimal but -0x7a in hex.
    struct Case {
        const char16_t* text;
        std::int32_t decimal, hex;
    } cases[] = {
        {u"123", 123, 0x123},
        {u"--5", 5, 5},
        {u"+-7a", -7, -0x7a},
        {u"1-2", -12, -0x12},
        {u"", 0, 0},
        {u"x9", 0, 0},
        {u"fF", 0, 0xff},
        {u"-2147483648", INT_MIN, static_cast<std::int32_t>(0u - 0x47483648u)},
        {u"4294967297", 1, static_cast<std::int32_t>(0x94967297u)},  // 2^32 + 1 wraps to 1
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(UnicodeAtoi(cases[i].text), cases[i].decimal) << "case " << i;
        // Long hex texts keep their low 32 bits. The ten digits of 4294967297 read as hex leave
        // 0x94967297, and those of 2147483648 leave 0x47483648 before the sign is applied.
        EXPECT_EQ(UnicodeHexToInt(cases[i].text), cases[i].hex) << "case " << i;
    }
}

TEST(UnicodeFunctions, ItoaWritesEveryValueIncludingTheMostNegative) {
    struct Case {
        std::int32_t value;
        int radix;
        const char16_t* text;
    } cases[] = {
        {0, 10, u"0"},
        {7, 10, u"7"},
        {-5, 10, u"-5"},
        {1000000000, 10, u"1000000000"},
        {INT_MAX, 10, u"2147483647"},
        {-2147483647, 10, u"-2147483647"},
        {INT_MIN, 10, u"-2147483648"},
        {255, 16, u"ff"},
        {42, 0, u"42"},  // a radix outside 2..36 counts as 10
    };
    // INT_MIN is the hard row, as its positive counterpart does not fit in 32 bits.
    for (const auto& c : cases) {
        std::array<char16_t, 16> text{};
        EXPECT_EQ(std::u16string(UnicodeItoa(c.value, text, c.radix)), c.text) << c.value;
        // Reading the text back must give the value again. The radix 16 row gives 0, because "ff"
        // does not begin with a decimal digit.
        EXPECT_EQ(UnicodeAtoi(text.data()), c.radix == 16 ? 0 : c.value);
    }
    std::array<char16_t, 4> small{};
    // Four units leave room for the sign, two digits and the null. The leading digits are the ones
    // kept.
    EXPECT_EQ(std::u16string(UnicodeItoa(-123456, small, 10)), u"-12");
}

TEST(UnicodeFunctions, FoldCaseMapsOldPcLettersAndLatinCapitals) {
    // Codes 142 and 196 both become 228, so an old PC letter matches its Latin form. Code 215
    // takes the same step of 32 although it is the multiplication sign, and 222 stays. Further up,
    // the capital is the even code in some pairs (256, 330) and the odd one in others (313, 377).
    struct Case {
        char16_t in, out;
    } cases[] = {
        {u'A', u'a'}, {u'z', u'z'}, {196, 228}, {142, 228},       {128, 231}, {131, 226},
        {144, 233},   {153, 246},   {215, 247}, {222, 222},       {256, 257}, {257, 257},
        {313, 314},   {314, 314},   {327, 328}, {328, 328},       {330, 331}, {374, 375},
        {377, 378},   {378, 378},   {381, 382}, {0x3042, 0x3042},
    };
    for (const auto& c : cases) EXPECT_EQ(UnicodeFoldCase(c.in), c.out) << int(c.in);
}

TEST(UnicodeFunctions, FindNoCaseReportsTheLeftmostMatch) {
    const std::u16string longPattern(150, u'q');
    // The folded text has 151 letters q in a row, so the pattern fits at 2 and at 3, and the
    // leftmost place must be returned.
    const std::u16string longText = u"xx" + longPattern + u"Q";
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        std::int32_t at;
    } cases[] = {
        {u"\u00C4rger", u"kein \u00E4rger", 5},
        {u"\u008Erger", u"\u00C4RGER", 0},
        {u"ab", u"xxABxab", 2},
        {u"abab", u"abaababab", 3},
        {u"zz", u"abc", -1},
        {u"abcd", u"abc", -1},
        {u"", u"abc", -1},
        {longPattern.c_str(), longText.c_str(), 2},  // longer than the old 100-entry table
    };
    for (const auto& c : cases) EXPECT_EQ(UnicodeFindNoCase(c.pattern, c.text), c.at);
}

// The Boyer-Moore shifts must never jump over a match: compare with a plain scan over many
// texts drawn from a small alphabet, where near-matches and overlaps are common.
TEST(UnicodeFunctions, FindNoCaseAgreesWithAPlainScan) {
    // The fixed seed gives the same texts on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    // The eight units fold to four values, which makes matches across case and between old and new
    // codes frequent.
    const char16_t alphabet[] = {u'a', u'A', u'b', u'B', 0x0100, 0x0101, 142, 228};
    auto draw = [&](std::size_t length) {
        std::u16string s(length, u'a');
        for (auto& c : s) c = alphabet[random() % std::size(alphabet)];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        // A pattern has 1 to 6 units and is never empty: the scan below would find an empty one at
        // 0, whereas UnicodeFindNoCase returns -1 for it.
        const std::u16string pattern = draw(1 + random() % 6);
        const std::u16string text = draw(random() % 40);
        std::int32_t expected = -1;
        // The length is added to the index rather than taken from the text size, because an
        // unsigned subtraction would wrap when the pattern is longer than the text.
        for (std::size_t i = 0; expected < 0 && i + pattern.size() <= text.size(); ++i) {
            bool same = true;
            for (std::size_t k = 0; same && k < pattern.size(); ++k)
                same = UnicodeFoldCase(pattern[k]) == UnicodeFoldCase(text[i + k]);
            if (same) expected = static_cast<std::int32_t>(i);
        }
        ASSERT_EQ(UnicodeFindNoCase(pattern.c_str(), text.c_str()), expected) << "round " << round;
    }
}

TEST(UnicodeFunctions, FindStringNoCaseTakesBytesAsUnsigned) {
    EXPECT_EQ(FindStringNoCase("B\xE9T", "alpha b\xE9ta"), 6);
    EXPECT_EQ(FindStringNoCase("\xC9", "\xE9"), -1);  // only A..Z fold
    // The 0xFF at index 2 is followed by another 0xFF, so the match starts at 3.
    EXPECT_EQ(FindStringNoCase("\xFF\xFE", "ab\xFF\xFF\xFE"), 3);
    EXPECT_EQ(FindStringNoCase("x", "abc"), -1);
}

TEST(UnicodeFunctions, CjkLineBreaks) {
    struct Case {
        char16_t c, next;
        int result;
    } cases[] = {
        {0x3042, 0x3002, 0},  // no break before the ideographic full stop
        {0x300C, 0x3042, 0},  // nor after an opening bracket
        {0x3042, 0x3044, 1}, {u'a', u'b', 0},   {0x3042, 0, 1},    {0, 0xAC00, 1},
        {u'(', 0x3042, 0},   {0x3042, u'!', 0}, {u'a', 0x3042, 1},
    };
    // A break needs a wide character on at least one side, so 'a' before 'b' gives 0 and 'a'
    // before U+3042 gives 1. A bracket or closing mark still forbids it, and a 0 on either side
    // does not.
    for (const auto& c : cases)
        EXPECT_EQ(UnicodeCanBreakBetween(c.c, c.next), c.result) << int(c.c) << " " << int(c.next);
}

// Blotting needs both the word list and the installed filters. Both are global, so each test
// starts from an empty list and leaves neither behind for the next.
class FilterObscenityTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpeechProfanityList = {};
        InstallObscenityFilters();
    }
    void TearDown() override {
        SpeechProfanityList = {};
        SetObscenityFilters({});
    }
    void List(std::initializer_list<const char16_t*> words) {
        for (const char16_t* w : words)
            UnicodeStrCpy(SpeechProfanityList.words[SpeechProfanityList.count++], w);
    }
};

TEST_F(FilterObscenityTest, BlotsListedWordsInWideText) {
    List({u"darn", u"caf\u00E9", u"@@"});
    std::u16string text = u"Darn it, darndarn \u00E9darned caf\u00C9 @@@";
    // The symbol comes from the unit in the text, not from the listed word. U+00C9 matches the
    // listed U+00E9 but is blotted by its own code, 201 % 7 = 5, '&'. The sign '@' is 64 and 64 %
    // 7 = 1 gives '@' again, so "@@" stays a match after blotting and the search has to move on
    // past it.
    UnicodeFilterObscenity(text.data());
    // 'D' 68 % 7 = 5 '&', 'a' 97 % 7 = 6 '*', 'r' 114 % 7 = 2 '#', 'n' 110 % 7 = 5 '&'.
    EXPECT_EQ(text, u"&*#& it, #*#&#*#& \u00E9#*#&ed @*%& @@@");
    UnicodeFilterObscenity(nullptr);

    char narrow[] = "DARN";
    FilterObsceneWords(narrow);
    // Capitals pick their own symbols: 68, 65, 82 and 78 leave 5, 2, 5 and 1.
    EXPECT_STREQ(narrow, "&#&@");
}

TEST_F(FilterObscenityTest, EmptyListOrNoFiltersLeaveTextAlone) {
    std::u16string text = u"darn";
    UnicodeFilterObscenity(text.data());
    EXPECT_EQ(text, u"darn");
    // Before the speech code has installed its filters, a listed word stays too.
    List({u"darn"});
    SetObscenityFilters({});
    UnicodeFilterObscenity(text.data());
    EXPECT_EQ(text, u"darn");
}

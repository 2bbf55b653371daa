// Tests of CUnicodeString: widening rules, growth, Prepend of capacity-0 strings, CharAt, ranges.
#include "shared/base/foundation/CUnicodeString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {
// Checks the 16-bit string mainly at its edges: null buffers, recorded capacity, and 8-bit text
// widened in two different ways. This helper turns a null buffer into a visible marker, so that
// null and empty stay distinct in comparisons. Constructing from null keeps the buffer null, and
// later calls must cope with that state, whether they append, prepend, parse or compare.
std::u16string Text(const CUnicodeString& s) {
    return s.GetBuffer() ? std::u16string(s.GetBuffer()) : u"<null>";
}
}  // namespace

TEST(CUnicodeString, ConstructorsKeepNullAndWidenBytesUnsigned) {
    CUnicodeString empty;
    ASSERT_NE(empty.GetBuffer(), nullptr);
    EXPECT_EQ(empty.GetCapacity(), 1);
    EXPECT_EQ(Text(empty), u"");

    EXPECT_EQ(CUnicodeString(static_cast<const char16_t*>(nullptr)).GetBuffer(), nullptr);
    EXPECT_EQ(CUnicodeString(static_cast<const char*>(nullptr)).GetBuffer(), nullptr);
    CUnicodeString nullCopy(CUnicodeString(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(nullCopy.GetBuffer(), nullptr);
    EXPECT_EQ(nullCopy.GetLength(), 0);

    CUnicodeString narrow("caf\xE9");
    EXPECT_EQ(Text(narrow), u"caf\u00E9");
    EXPECT_EQ(narrow.GetCapacity(), 0);  // so the first append reallocates
    narrow.Append(u"!");
    EXPECT_EQ(Text(narrow), u"caf\u00E9!");
    // Four characters, the added one and a terminator make exactly 6, with no spare room.
    EXPECT_EQ(narrow.GetCapacity(), 6);

    CUnicodeString copy(narrow);
    EXPECT_EQ(Text(copy), u"caf\u00E9!");
}

TEST(CUnicodeString, AssignAsciiSignExtendsBytes) {
    CUnicodeString s(u"old");
    s.AssignAscii("a\xE9");
    // Assigning takes the byte as signed, so 0xE9 becomes 0xFFE9, while the constructor tested
    // above gives 0x00E9.
    EXPECT_EQ(Text(s), u"a\uFFE9");
    s.AssignString(CUnicodeString(static_cast<const char16_t*>(nullptr)));
    // Assigning a null string empties this one but does not make its buffer null.
    EXPECT_EQ(Text(s), u"");
}

TEST(CUnicodeString, AppendCharGrowsByOneAndIgnoresZero) {
    CUnicodeString s(static_cast<const char16_t*>(nullptr));
    s.AppendChar(u'a');
    EXPECT_EQ(s.GetCapacity(), 2);
    s.AppendChar(u'b');
    EXPECT_EQ(s.GetCapacity(), 3);
    s.AppendChar(0);
    EXPECT_EQ(Text(s), u"ab");
    // A zero would end the text early while still being counted, so it must change neither the
    // text nor the length.
    EXPECT_EQ(s.GetLength(), 2);
    s.AppendNumber(INT_MIN);
    s.AppendString(CUnicodeString(u"."));
    EXPECT_EQ(Text(s), u"ab-2147483648.");
}

// A string widened from 8-bit text records capacity 0 with length + 1 characters in its
// buffer; growing "capacity + step" would give a buffer shorter than the joined text.
TEST(CUnicodeString, PrependAlwaysMakesRoomForBothTexts) {
    struct Case {
        const char* name;
        CUnicodeString self;
        const char16_t* front;
        std::u16string expected;
    };
    Case cases[] = {
        {"capacity zero", CUnicodeString("abcdefghijklmnop"), u"xy", u"xyabcdefghijklmnop"},
        {"null buffer", CUnicodeString(static_cast<const char16_t*>(nullptr)), u"front", u"front"},
        {"null front", CUnicodeString(u"tail"), nullptr, u"tail"},
        {"roomy", CUnicodeString(u"b"), u"a", u"ab"},
    };
    for (auto& c : cases) {
        CUnicodeString front(c.front);
        c.self.Prepend(front);
        EXPECT_EQ(Text(c.self), c.expected) << c.name;
        // The recorded capacity must again cover the text and its terminator, even for the string
        // that started at 0.
        EXPECT_GE(c.self.GetCapacity(), c.self.GetLength() + 1) << c.name;
    }
    CUnicodeString twice(u"ab");
    // The source is the string being rebuilt, so its old text has to survive until both copies are
    // made.
    twice.Prepend(twice);
    EXPECT_EQ(Text(twice), u"abab");
}

TEST(CUnicodeString, CharAtPastTheEndGivesAZeroThatWritesCannotSpoil) {
    CUnicodeString s(u"abc");
    s.CharAt(1) = u'X';
    EXPECT_EQ(Text(s), u"aXc");
    // Index 3 equals the length, so this is already past the end. The reference leads to a
    // stand-by zero that is cleared again for the next call, so the '!' written below shows up
    // neither in the text nor in CharAt(99).
    char16_t& shared = s.CharAt(3);
    EXPECT_EQ(shared, 0);
    shared = u'!';
    EXPECT_EQ(s.CharAt(99), 0);
    EXPECT_EQ(CUnicodeString(static_cast<const char16_t*>(nullptr)).CharAt(0), 0);
}

// Reading starts at the bracket, and the minus sign separates the numbers instead of marking a
// negative one, so "[-8]" gives 0 and 8. A missing part gives 0. The long number keeps its low 32
// bits: 99999999999 becomes 1215752191.
TEST(CUnicodeString, ParseRangeReadsBracketedPairs) {
    struct Case {
        const char16_t* text;
        std::int32_t a, b;
    } cases[] = {
        {u"[12-34]", 12, 34},
        {u"item [7-9] rest", 7, 9},
        {u"no bracket", 0, 0},
        {u"[55", 55, 0},
        {u"[-8]", 0, 8},
        {u"[99999999999-1]", static_cast<std::int32_t>(99999999999ULL & 0xFFFFFFFFu),
         1},  // wraps, no overflow
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Starting from -1 shows that the zeros are really written and not just left over.
        std::int32_t a = -1, b = -1;
        CUnicodeString(cases[i].text).ParseRange(a, b);
        EXPECT_EQ(a, cases[i].a) << "case " << i;
        EXPECT_EQ(b, cases[i].b) << "case " << i;
    }
    std::int32_t a = -1, b = -1;
    CUnicodeString(static_cast<const char16_t*>(nullptr)).ParseRange(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST(CUnicodeString, GetTextAfterAndRemoveLastIf) {
    CUnicodeString out(u"stale");
    // Cuts at the first '=', so the second one stays in the result. When the character is missing,
    // the old content of `out` is cleared.
    CUnicodeString(u"key=value=x").GetTextAfter(out, u'=');
    EXPECT_EQ(Text(out), u"value=x");
    CUnicodeString(u"novalue").GetTextAfter(out, u'=');
    EXPECT_EQ(Text(out), u"");
    CUnicodeString self(u"a:b");
    // Source and target are the same string, so the tail must be moved without first clearing the
    // target.
    self.GetTextAfter(self, u':');
    EXPECT_EQ(Text(self), u"b");

    CUnicodeString s(u"line\n");
    EXPECT_FALSE(s.RemoveLastIf(u'x'));
    EXPECT_TRUE(s.RemoveLastIf(u'\n'));
    EXPECT_EQ(Text(s), u"line");
    CUnicodeString empty;
    // An empty string has no last character, and its terminator must not be taken for one even
    // when zero is asked for.
    EXPECT_FALSE(empty.RemoveLastIf(0));
}

TEST(CUnicodeString, AsciiComparisonsSignExtendAndFoldOnlyPlainLetters) {
    CUnicodeString word(u"ab\uFFE9");
    // The byte 0xE9 is sign-extended to 0xFFE9 before comparing, so it matches this word but not
    // the real U+00E9 tested below.
    EXPECT_TRUE(word.IsPrefixOfAscii("ab\xE9z"));
    EXPECT_FALSE(word.IsPrefixOfAscii("ab"));
    EXPECT_TRUE(word.StartsWithAscii("ab"));
    EXPECT_TRUE(word.StartsWithAscii("ab\xE9"));
    EXPECT_FALSE(word.StartsWithAscii("ab\xE9z"));
    EXPECT_FALSE(CUnicodeString(u"ab\u00E9").StartsWithAscii("ab\xE9"));
    CUnicodeString none(static_cast<const char16_t*>(nullptr));
    EXPECT_FALSE(none.IsPrefixOfAscii("x"));
    // A null string starts with nothing, not even the empty text.
    EXPECT_FALSE(none.StartsWithAscii(""));

    EXPECT_TRUE(CUnicodeString(u"Hello").EqualsNoCase(CUnicodeString(u"hELLO")));
    // Case folding stops at the plain letters, so the accented capital and small letter count as
    // different.
    EXPECT_TRUE(CUnicodeString(u"\u00C9").DiffersNoCase(CUnicodeString(u"\u00E9")));
    // For this comparison null and empty are equal, although their buffers differ.
    EXPECT_TRUE(none.EqualsNoCase(CUnicodeString()));
}

// Localised messages: the textloc numbering, the default-language fallback, filling the blanks.
#include "shared/base/resources/LocalisedMessages.h"

#include <gtest/gtest.h>

#include "resources/LanguageTestInstall.h"
#include "resources/LogCapture.h"
#include "shared/base/foundation/CUnicodeString.h"

namespace {

// Checks how a message number becomes text, first as the plain split into section and index, then
// as lookups and argument filling through the running LanguageManager. The fixture writes its
// language sections in SetUp but starts nothing. Each fixture test calls start itself with the
// system language it needs, and a test with a section of its own writes it before that call.
// Failed lookups and bad tokens come back as readable error texts, so the tests compare strings
// throughout.
std::u16string Widen(std::string_view text) {
    std::u16string wide;
    for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

// "textloc-1" (from 500000), "textloc00" (from 1000000) with 1000 strings, "textloc01", "textloc100".
class LocalisedMessages : public ::testing::Test {
protected:
    void SetUp() override {
        lang.section("textloc-1", "enu", {u"first", u"You see: ~1_NAME~", u"~1~ and ~2~", u"Nested ~1~!"});
        std::vector<std::u16string> many;
        // Each string carries its own index, so a lookup that is off by one shows in the result. A
        // thousand strings fill the section: 1000999 reads the last one and 1001000 must move on
        // to textloc01.
        for (int i = 0; i < 1000; ++i) many.push_back(Widen("enu 00 #" + std::to_string(i)));
        lang.section("textloc00", "enu", many);
        lang.section("textloc01", "enu", {u"enu 01 #0"});
        lang.section("textloc100", "enu", {u"enu 100 #0"});
        // The German file lacks the last strings of textloc00 and has no textloc01.
        lang.section("textloc00", "deu", {u"deu 00 #0", u"deu 00 #1"});
    }
    std::u16string text(std::int32_t number) {
        CUnicodeString out;
        LanguageManager::getTextlocString(out, number);
        return out.GetBuffer();
    }
    // The message is formatted in place, so it is first copied into a CUnicodeString. The
    // arguments are separated by TABs and may be null. The number serves only to end the error
    // texts, which is why 1234 appears in the expected results.
    std::u16string format(std::u16string_view message, const char16_t* arguments,
                          std::int32_t number = 1234) {
        CUnicodeString out(std::u16string(message).c_str());
        LanguageManager::formatTextlocString(out, arguments, number);
        return out.GetBuffer();
    }

    LanguageTestInstall lang;
};

}  // namespace

// From 1000000 on, each section covers 1000 numbers: 1001000 is 1000 past the start, giving
// section 1 and index 0. INT32_MAX is 2146483647 past it, giving section 2146483 and index 647.
// Numbers below 1000000 all belong to textloc-1, counted from 500000.
TEST(LocateTextloc, NumbersToSectionsAndIndexes) {
    struct Case {
        std::int32_t number;
        const char* section;
        std::int32_t index;
    };
    const Case cases[] = {
        {499999, "textloc-1", -1},          {500000, "textloc-1", 0},    {999999, "textloc-1", 499999},
        {1000000, "textloc00", 0},          {1000999, "textloc00", 999}, {1001000, "textloc01", 0},
        {1099999, "textloc99", 999},        {1100000, "textloc100", 0},  {INT32_MIN, "textloc-1", -1},
        {INT32_MAX, "textloc2146483", 647},
    };
    for (const Case& c : cases) {
        const TextlocLocation where = LocateTextloc(c.number);
        EXPECT_EQ(where.section, c.section) << c.number;
        // Numbers below 500000 need only give a negative index, so every negative value is folded
        // to -1 before comparing.
        EXPECT_EQ(where.index < 0 ? -1 : where.index, c.index) << c.number;
    }
}

TEST_F(LocalisedMessages, NumbersReadTheRightSectionAndIndex) {
    lang.start("enu");
    EXPECT_EQ(text(500000), u"first");
    EXPECT_EQ(text(1000999), u"enu 00 #999");
    EXPECT_EQ(text(1001000), u"enu 01 #0");
    EXPECT_EQ(text(1100000), u"enu 100 #0");
    EXPECT_EQ(text(499999), u"Error (TID): Line number less than zero : 499999");
    // 1234567 splits into textloc234 and index 567, a section the fixture never writes.
    EXPECT_EQ(text(1234567), u"Error (TID): Null string : 1234567");
}

TEST_F(LocalisedMessages, UsersLanguageFirstThenTheDefault) {
    lang.start("deu");
    EXPECT_EQ(text(1000001), u"deu 00 #1");
    EXPECT_EQ(text(1000002), u"enu 00 #2");  // missing in the German file
    EXPECT_EQ(text(1001000), u"enu 01 #0");  // no German file at all
}

TEST_F(LocalisedMessages, TooLongTextGivesAnErrorText) {
    // The limit lies between these two strings: 1023 characters are returned whole, while 1024
    // give the error text and not a cut string.
    lang.section("textloc02", "enu", {std::u16string(1023, u'a'), std::u16string(1024, u'b')});
    lang.start("enu");
    EXPECT_EQ(text(1002000).size(), 1023u);
    EXPECT_EQ(text(1002001), u"Error (TID): String too Long : 1002001");
}

TEST_F(LocalisedMessages, MissingSectionIsNotSearchedForAgain) {
    lang.start("deu");
    LogCapture log;
    EXPECT_EQ(text(1234567), u"Error (TID): Null string : 1234567");
    // The first lookup sets the baseline, since how many lines one failed search logs is left
    // open. The numbers 1234000 to 1234004 fall in the same section, so the count must not grow.
    const int searches = log.count("cannot load from file 'textloc234'");
    EXPECT_GT(searches, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(1234000 + i), u"Error (TID): Null string : " + Widen(std::to_string(1234000 + i)));
    EXPECT_EQ(log.count("cannot load from file 'textloc234'"), searches);
}

TEST_F(LocalisedMessages, FillsTheBlanks) {
    lang.start("enu");
    struct Case {
        const char* name;
        std::u16string message;
        const char16_t* arguments;
        std::u16string expected;
    };
    // Tokens pick an argument by number, counted from 1, and the text after the digits is only a
    // label. "a\t\tc" splits into "a", an empty text and "c", which fills "[~1~|~2~|~3~]" as
    // "[a||c]". A "~#500001~" token draws in another message, whose own "~1_NAME~" stays as it is.
    const Case cases[] = {
        {"two arguments", u"~1_ITEM~ into ~2_BOX~.", u"a sword\tthe chest", u"a sword into the chest."},
        {"trailing TAB ignored", u"[~1~]", u"gold\t", u"[gold]"},
        {"two TABs give an empty argument", u"[~1~|~2~|~3~]", u"a\t\tc", u"[a||c]"},
        {"no arguments keep the tokens", u"You see: ~1_NAME~", u"", u"You see: ~1_NAME~"},
        {"null arguments keep the tokens", u"You see: ~1_NAME~", nullptr, u"You see: ~1_NAME~"},
        {"escaped tilde", u"a \\~ b ~1~", u"x", u"a \\~ b x"},
        {"argument beyond the count", u"~1~ ~3_X~", u"a\tb", u"Error (TID): Token Out of Range : 3 : 1234"},
        {"token without digits", u"~NAME~", u"a", u"Error (TID): Token Out of Range : 0 : 1234"},
        {"unclosed token ends the text", u"a ~1", u"x", u"a x"},
        {"nested text goes in unfilled", u"<~#500001~>", u"x", u"<You see: ~1_NAME~>"},
        {"nested number too large", u"~#2000000~", u"x", u"Error (TID): Token Out of Range : 2000000 : 1234"},
        {"nested number too small", u"~#499999~", u"x", u"Error (TID): Token Out of Range : 499999 : 1234"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format(c.message, c.arguments), c.expected) << c.name;
    }
}

TEST_F(LocalisedMessages, LongTextsAndManyArguments) {
    lang.start("enu");
    std::u16string message;
    std::u16string arguments;
    std::u16string expected;
    for (int i = 1; i <= 64; ++i) {
        message += u"~" + Widen(std::to_string(i)) + u"~.";
        arguments += Widen("arg" + std::to_string(i)) + (i < 64 ? u"\t" : u"");
        expected += Widen("arg" + std::to_string(i)) + u".";
    }
    // The 64 tokens take 9 * 4 + 55 * 5 = 311 characters, so 200 are added to reach 511. The
    // filled text is longer, at 375 + 200 = 575. The subtraction is unsigned, so the tokens must
    // stay within 511 characters or the padding wraps to a huge count.
    const std::size_t padding = 511 - message.size();
    message += std::u16string(padding, u'x');
    expected += std::u16string(padding, u'x');
    EXPECT_EQ(format(message, arguments.c_str()), expected);
}

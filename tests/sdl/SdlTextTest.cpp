// UTF-8 and UTF-16 conversion of the SDL backend, malformed input included.
#include <gtest/gtest.h>

#include "platform/sdl/SdlText.h"

namespace {

using namespace plat::sdl;

// Puts the SDL backend's text conversions through good and bad input. Well-formed text has to
// survive in both directions, broken sequences have to turn into U+FFFD without stopping the
// conversion, and 8-bit text that is not UTF-8 is taken as Latin-1. The first sample mixes
// sequences of one to four bytes and holds a genuine U+FFFD, which must still count as valid.
TEST(SdlText, ConvertsBothWaysAcrossThePlanes) {
    const std::u16string wide = u"A\u00E9\u0416\u20AC\uFFFD\U0001F600z";
    const std::string narrow = "A\xC3\xA9\xD0\x96\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80z";
    EXPECT_EQ(utf8ToUtf16(narrow), wide);
    EXPECT_EQ(utf16ToUtf8(wide), narrow);
    EXPECT_TRUE(isValidUtf8(narrow));
}

TEST(SdlText, MalformedUtf8BecomesOneReplacementPerBadByte) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"\x80", u"\uFFFD"},                                // stray continuation byte
        {"\xC3", u"\uFFFD"},                                // cut short at the end
        {"\xC3x", u"\uFFFDx"},                              // cut short by a plain byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xFE", u"\uFFFD"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf8ToUtf16(c.in), c.out);
        // Only the last case is valid UTF-8. The size test is needed because indexing a
        // std::string at its size yields '\0', so the one-byte "\x80" would otherwise match too.
        const bool embeddedZero = c.in.size() == 3 && c.in[1] == '\0';
        EXPECT_EQ(isValidUtf8(c.in), embeddedZero);
    }
}

TEST(SdlText, LoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
    // A high surrogate with nothing after it to pair with.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD83D))), "\xEF\xBF\xBD");
}

TEST(SdlText, DialogTextKeepsUtf8AndReadsOtherBytesAsLatin1) {
    EXPECT_EQ(toDesktopText("Gr\xC3\xBC\xC3\x9F"
                            "e"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(toDesktopText("Gr\xFC\xDF"
                            "e"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
}

}  // namespace

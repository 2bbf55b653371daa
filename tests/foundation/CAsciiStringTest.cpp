// Tests of CAsciiString: null-buffer strings, growth by 64 bytes, appends that alias the text.
#include "shared/base/foundation/CAsciiString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

// Pins down when the string allocates and how much. A string made from nothing has no buffer, one
// made from text gets its length plus 64, and an append that fits keeps the buffer where it is.
// Further tests pass the string pieces of its own buffer, where the copy must not destroy what it
// is still reading.
TEST(CAsciiString, StartsNullAndTakesTextWithSpareRoom) {
    CAsciiString empty;
    EXPECT_EQ(empty.GetBuffer(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetCapacity(), 0);

    CAsciiString fromNull(nullptr);
    EXPECT_EQ(fromNull.GetBuffer(), nullptr);

    CAsciiString text("hello");
    EXPECT_STREQ(text.GetBuffer(), "hello");
    EXPECT_EQ(text.GetLength(), 5);
    EXPECT_EQ(text.GetCapacity(), 5 + 64);
}

TEST(CAsciiString, AppendGrowsByTheStepOnlyWhenFull) {
    CAsciiString s;
    EXPECT_EQ(s.Append(nullptr), nullptr);
    EXPECT_EQ(s.Append(""), nullptr);

    s.Append("abc");  // from nothing: 3 + 64 + 0
    EXPECT_STREQ(s.GetBuffer(), "abc");
    EXPECT_EQ(s.GetCapacity(), 67);

    const char* before = s.GetBuffer();
    // 3 + 3 characters and a terminator need 7 of the 67, so the pointer must not change.
    s += "def";  // fits in place
    EXPECT_EQ(s.GetBuffer(), before);
    EXPECT_STREQ(s.GetBuffer(), "abcdef");

    const std::string big(70, 'x');
    s.Append(big.c_str());  // 6 + 70 + 1 > 67: 70 + 64 + 6
    EXPECT_EQ(s.GetLength(), 76);
    EXPECT_EQ(s.GetCapacity(), 140);
    EXPECT_EQ(std::string(s.GetBuffer()), "abcdef" + big);
}

TEST(CAsciiString, AppendAndAssignOfItsOwnTextAreSafe) {
    CAsciiString s("abcd");
    // The first copied character overwrites the terminator that also ends the source, so the
    // length must be known before copying starts.
    s.Append(s.GetBuffer());  // in place
    EXPECT_STREQ(s.GetBuffer(), "abcdabcd");
    const std::string big(80, 'y');
    s.Assign(big.c_str());
    s.Append(s.GetBuffer() + 40);  // grows while reading its own old buffer
    EXPECT_EQ(std::string(s.GetBuffer()), big + std::string(40, 'y'));
    // The text is 80 + 40 = 120 characters, so 20 are left from offset 100.
    s.Assign(s.GetBuffer() + 100);  // overlapping copy inside the same buffer
    EXPECT_EQ(std::string(s.GetBuffer()), std::string(20, 'y'));
}

TEST(CAsciiString, AssignNullKeepsTheBufferAndEmptiesIt) {
    CAsciiString s("text");
    const char* buffer = s.GetBuffer();
    s.Assign(nullptr);
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_STREQ(s.GetBuffer(), "");
    EXPECT_EQ(s.GetLength(), 0);

    const std::string big(100, 'z');
    s.Assign(big.c_str());  // capacity 68 < 101: a new buffer of 100 + 64
    EXPECT_EQ(s.GetCapacity(), 164);
    EXPECT_EQ(std::string(s.GetBuffer()), big);
}

TEST(CAsciiString, AppendIntWritesSignedDecimals) {
    CAsciiString s("n=");
    s.AppendInt(-42);
    s.AppendInt(0);
    // INT_MIN has no positive counterpart in an int, so negating it before writing the digits
    // would overflow.
    s.AppendInt(INT_MIN);
    EXPECT_STREQ(s.GetBuffer(), "n=-420-2147483648");
}

// The bounded byte reader: byte order, short reads, nested views.
#include "core/ByteReader.h"

#include <gtest/gtest.h>

#include <array>

using velmor::ByteReader;
using velmor::ByteWriter;

// Reads small fixed arrays through the bounded reader and checks values and position together. A
// read that succeeds moves the position on, while one that fails leaves it alone, so several tests
// follow a failure with a smaller read from the same spot. The last test runs the writer's output
// back through the reader.
TEST(ByteReader, ReadsBothByteOrders) {
    const std::array<std::uint8_t, 8> bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    ByteReader r(bytes);
    EXPECT_EQ(*r.readU16BE(), 0x1234);
    EXPECT_EQ(*r.readU16LE(), 0x7856);
    EXPECT_EQ(*r.readU32BE(), 0x9ABCDEF0u);
    EXPECT_TRUE(r.atEnd());
    ASSERT_TRUE(r.seek(0));
    EXPECT_EQ(*r.readU32LE(), 0x78563412u);
    // The seek and the 4-byte read leave the position at 4. 0x9ABC has its top bit set, so the
    // signed read gives -25924.
    EXPECT_EQ(*r.readI16BE(), static_cast<std::int16_t>(0x9ABC));
}

TEST(ByteReader, ShortReadFailsAndKeepsPosition) {
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};
    ByteReader r(bytes);
    ASSERT_TRUE(r.skip(2));
    auto word = r.readU16LE();
    ASSERT_FALSE(word);
    EXPECT_NE(word.error().message.find("short read"), std::string::npos);
    EXPECT_EQ(r.offset(), 2u);
    EXPECT_FALSE(r.readBytes(2));
    EXPECT_FALSE(r.skip(2));
    EXPECT_FALSE(r.seek(4));
    EXPECT_EQ(*r.readU8(), 3);
    EXPECT_FALSE(r.readU8());
}

TEST(ByteReader, SubViewIsBoundedAndParentSkipsIt) {
    const std::array<std::uint8_t, 6> bytes{2, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    ByteReader r(bytes);
    // The leading 2 is the child's length, so the child covers 0xAA and 0xBB.
    auto size = *r.readU8();
    auto child = r.sub(size);
    ASSERT_TRUE(child);
    EXPECT_EQ(*child->readU8(), 0xAA);
    EXPECT_FALSE(child->readU16LE());  // only one byte of the child remains
    EXPECT_EQ(*r.readU8(), 0xCC);     // the parent moved past the whole child
    EXPECT_FALSE(r.sub(3));
}

TEST(ByteReader, StringsStayInsideTheData) {
    const std::array<std::uint8_t, 7> bytes{'a', 'b', 0, 'c', 'd', 'e', 'f'};
    ByteReader r(bytes);
    EXPECT_EQ(*r.readCString(), "ab");
    EXPECT_FALSE(r.readCString());  // no terminator before the end
    // The failed read left the position at 'c', so all four bytes are still there.
    EXPECT_EQ(*r.readFixedString(4), "cdef");
    ASSERT_TRUE(r.seek(0));
    // A zero inside the field ends the text early.
    EXPECT_EQ(*r.readFixedString(4), "ab");
}

TEST(ByteWriter, WritesWhatTheReaderReads) {
    ByteWriter w;
    w.u8(7);
    w.u16be(0x0102);
    w.u32le(0xA0B0C0D0);
    w.zeros(2);
    // Offset 7 is where the two zero bytes start: 1 + 2 + 4 bytes come before them.
    w.patchU16be(7, 0xBEEF);
    ByteReader r(w.span());
    EXPECT_EQ(*r.readU8(), 7);
    EXPECT_EQ(*r.readU16BE(), 0x0102);
    EXPECT_EQ(*r.readU32LE(), 0xA0B0C0D0u);
    EXPECT_EQ(*r.readU16BE(), 0xBEEF);
}

// The packet table and the field writers and readers.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "shared/base/net/PacketFields.h"
#include "shared/base/net/PacketTable.h"

TEST(PacketTable, ListsEveryIdUpTo0xCCWith74Variable) {
    int variable = 0;
    for (std::size_t id = 0; id < PacketTable.size(); ++id) {
        // Row i must hold id i, because a lookup by index would otherwise return the record of
        // another packet.
        EXPECT_EQ(PacketTable[id].id, id);
        if (IsVariablePacket(static_cast<unsigned>(id))) ++variable;
    }
    // The last id 0xCC is 204, so with id 0 there are 205 rows and no gaps.
    EXPECT_EQ(PacketTable.size(), 205u);
    EXPECT_EQ(variable, 74);
    EXPECT_FALSE(IsKnownPacketId(0xCD));
    EXPECT_FALSE(IsVariablePacket(0xFF));
    // An unknown id has length 0 and does not count as variable, so callers must check that the id
    // is known before they use the length.
    EXPECT_EQ(FixedPacketLength(0xFF), 0);
    // Spot checks of lengths the login and world packets rely on.
    const std::pair<int, int> lengths[] = {{0x80, 62}, {0xA0, 3},  {0xA4, 149}, {0x5D, 73},  {0x91, 65},
                                           {0x8C, 11}, {0x1B, 37}, {0x55, 1},   {0x35, 653}, {0x44, 713}};
    for (auto [id, length] : lengths) EXPECT_EQ(FixedPacketLength(id), length) << std::hex << id;
    for (int id : {0x0E, 0x1C, 0xA8, 0xA9, 0xBF, 0xCC}) EXPECT_TRUE(IsVariablePacket(id)) << std::hex << id;
}

TEST(PacketFields, WritePositionLivesInTheBufferForVariableIds) {
    std::array<std::uint8_t, 16> fixedPacket{};
    PacketBegin(fixedPacket, 0x06);
    // Writing starts behind the header: at 1 after the id byte of a fixed packet, at 3 after the
    // id and the two-byte length of a variable one.
    EXPECT_EQ(PacketGetWritePos(fixedPacket), 1);

    std::array<std::uint8_t, 16> variablePacket{};
    PacketBegin(variablePacket, 0x1C);
    EXPECT_EQ(PacketGetWritePos(variablePacket), 3);
    // The variable packet did not touch the shared position of the fixed one.
    EXPECT_EQ(PacketGetWritePos(fixedPacket), 1);
    // The two packets are written in turn on purpose. The long moves the fixed position from 1 to
    // 5, and the variable one must stay at 3.
    EXPECT_TRUE(PacketWriteLong(fixedPacket, 0x80000001));
    EXPECT_EQ(PacketGetWritePos(fixedPacket), 5);
    EXPECT_EQ(PacketGetWritePos(variablePacket), 3);
}

TEST(PacketFields, WritersStoreBigEndianAndUnicodeInMemoryOrder) {
    std::array<std::uint8_t, 32> packet{};
    PacketBegin(packet, 0xAD);
    EXPECT_TRUE(PacketWriteShort(packet, 0x1234));
    EXPECT_TRUE(PacketWriteByte(packet, 0x1FF & 0xFF));
    EXPECT_TRUE(PacketWriteLong(packet, 0xA1B2C3D4));
    const std::uint8_t raw[] = {9, 8};
    EXPECT_TRUE(PacketWriteBytes(packet, raw, 2));
    const char16_t text[] = {u'A', u'\x263A'};
    EXPECT_TRUE(PacketWriteUnicode(packet, text, 2));
    const std::uint16_t end = PacketGetWritePos(packet);
    // The sum follows the writes: header 3, short 2, byte 1, long 4, raw bytes 2 and two 2-byte
    // text units, 16 in all.
    ASSERT_EQ(end, 3 + 2 + 1 + 4 + 2 + 4);
    const std::vector<std::uint8_t> body(packet.begin() + 3, packet.begin() + end);
    std::vector<std::uint8_t> expected = {0x12, 0x34, 0xFF, 0xA1, 0xB2, 0xC3, 0xD4, 9, 8};
    // The expected text bytes are copied from the array's own memory, so the check holds on a
    // machine of either byte order, while the numbers above are always expected high byte first.
    const auto* units = reinterpret_cast<const std::uint8_t*>(text);
    expected.insert(expected.end(), units, units + 4);
    EXPECT_EQ(body, expected);
    EXPECT_EQ(PacketSetWritePos(packet, 7), 7);
    EXPECT_EQ(PacketGetWritePos(packet), 7);
}

TEST(PacketFields, WriterRefusesAFieldThatDoesNotFit) {
    std::array<std::uint8_t, 6> packet{};
    PacketBegin(packet, 0x1C);
    EXPECT_TRUE(PacketWriteShort(packet, 1));
    EXPECT_FALSE(PacketWriteLong(packet, 2));  // 5 + 4 > 6
    // A refused write leaves the position at 5, so a smaller field can still use the last byte.
    EXPECT_EQ(PacketGetWritePos(packet), 5);
    EXPECT_TRUE(PacketWriteByte(packet, 3));
    EXPECT_FALSE(PacketWriteByte(packet, 4));
    EXPECT_EQ(PacketGetWritePos(packet), 6);
    // The refused byte 4 must not have replaced the 3 that filled the packet.
    EXPECT_EQ(packet[5], 3);
}

TEST(PacketFields, ReadersCountFromTheHeaderAndStopAtThePacketEnd) {
    // 0x1D is fixed (5 bytes): offset 0 is byte 1.
    std::array<std::uint8_t, 5> fixedPacket = {0x1D, 0x40, 0x00, 0x00, 0x07};
    std::uint32_t offset = 0, serial = 0;
    ASSERT_TRUE(PacketReadLong(fixedPacket, offset, serial));
    EXPECT_EQ(serial, 0x40000007u);
    EXPECT_EQ(offset, 4u);
    std::uint8_t byte = 0xEE;
    // The four payload bytes are used up. A failed read clears the output, here from 0xEE to 0,
    // and leaves the offset alone, so a caller never goes on with an old value.
    EXPECT_FALSE(PacketReadByte(fixedPacket, offset, byte));
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(offset, 4u);

    // 0x1C is variable: offset 0 is byte 3.
    std::array<std::uint8_t, 6> variablePacket = {0x1C, 6, 0, 0xAB, 0xCD, 0xEF};
    offset = 0;
    std::uint16_t word = 0;
    ASSERT_TRUE(PacketReadShort(variablePacket, offset, word));
    EXPECT_EQ(word, 0xABCD);
    EXPECT_FALSE(PacketReadShort(variablePacket, offset, word));  // one byte left
    EXPECT_EQ(word, 0);
    EXPECT_EQ(offset, 2u);

    const std::uint8_t* bytes = nullptr;
    // Reading zero bytes succeeds and still gives a pointer to the current place: header 3 plus
    // offset 2 is byte 5.
    ASSERT_TRUE(PacketReadBytes(variablePacket, offset, bytes, 0));
    EXPECT_EQ(bytes, variablePacket.data() + 5);
    EXPECT_EQ(offset, 2u);
    EXPECT_FALSE(PacketReadBytes(variablePacket, offset, bytes, 2));
    EXPECT_EQ(bytes, nullptr);
    offset = 0xFFFFFFFF;  // a huge offset from a bad count must not wrap around
    // Added to the header size in 32 bits, this offset would wrap to 2 and seem to lie inside the
    // packet.
    EXPECT_FALSE(PacketReadByte(variablePacket, offset, byte));
    EXPECT_EQ(PacketPayload(variablePacket).size(), 3u);
}

// The packet table and its ids.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shared/base/net/PacketTable.h"

TEST(PacketTable, ListsEveryIdUpTo0xCCWith74Variable) {
    int variable = 0;
    for (const PacketRecord& row : PacketTable)
        if (IsVariablePacket(row.id)) ++variable;
    EXPECT_EQ(PacketTable.size(), 205u);
    EXPECT_EQ(variable, 74);
    EXPECT_FALSE(IsKnownPacketId(0xCD));
    EXPECT_FALSE(IsVariablePacket(0xFF));
    EXPECT_EQ(FixedPacketLength(0xFF), 0);
    // Spot checks of lengths the login and world packets rely on.
    const std::pair<int, int> lengths[] = {{0x80, 62}, {0xA0, 3},  {0xA4, 149}, {0x5D, 73},  {0x91, 65},
                                           {0x8C, 11}, {0x1B, 37}, {0x55, 1},   {0x35, 653}, {0x44, 713}};
    for (auto [id, length] : lengths) EXPECT_EQ(FixedPacketLength(id), length) << std::hex << id;
    for (int id : {0x0E, 0x1C, 0xA8, 0xA9, 0xBF, 0xCC}) EXPECT_TRUE(IsVariablePacket(id)) << std::hex << id;
}

TEST(PacketTable, EnumAndTableAgree) {
    // Walking the ids: row i of the table holds the enum value i under a name of its own.
    std::set<std::string> names;
    for (unsigned value = 0; value <= kLastPacketId; ++value) {
        const PacketRecord& row = PacketTable[value];
        EXPECT_EQ(row.id, static_cast<PacketId>(value)) << std::hex << value;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_STREQ(PacketName(row.id), row.name);
    }
    EXPECT_EQ(names.size(), PacketTable.size());
    EXPECT_STREQ(PacketName(0xCD), "unknown");
    // Walking the names: the ids the protocol fixes, by their names.
    const std::pair<PacketId, int> ids[] = {
        {PacketId::CreateCharacter, 0x00}, {PacketId::Grouping, 0x33},    {PacketId::Ping, 0x73},
        {PacketId::AccountLogin, 0x80},    {PacketId::ServerRelay, 0x8C}, {PacketId::GameLogin, 0x91},
        {PacketId::ServerList, 0xA8},      {PacketId::Extended, 0xBF},    {PacketId::LocalizedAffix, 0xCC},
    };
    for (auto [id, value] : ids) {
        EXPECT_EQ(ToByte(id), value) << PacketName(id);
        EXPECT_EQ(PacketTable[value].id, id);
    }
    EXPECT_STREQ(PacketName(PacketId::ServerRelay), "ServerRelay");
}

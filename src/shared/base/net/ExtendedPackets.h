// The extended commands the client sends (0xBF): wrestling moves, the party commands, the
// pointer click, closing a status bar, and the window size and language of the login. Each
// builds its packet and sends it through the main connection before it returns; nothing is
// sent without a main connection.
#pragma once

#include <cstdint>
#include <string_view>

// Every 0xBF, both ways:  length u16 | sub-command u16 | the sub-command's fields
enum class ExtendedCommand : std::uint16_t {
    WalkKeys = 1,           // five walk keys (received)
    AddWalkKey = 2,         // one more walk key (received)
    HelpMail = 3,           // a help e-mail to send (received)
    CloseGenericGump = 4,   // close the server-made windows of an id (received)
    GameWindowSize = 5,     // the game window's width and height (sent at login)
    Party = 6,              // a party command, both ways
    PointerClick = 7,       // a click on the quest pointer (sent)
    SetMap = 8,             // the map number (received)
    WresDisarm = 9,         // the wrestling disarm move (sent)
    WresStun = 10,          // the wrestling stun move (sent)
    LanguageCode = 11,      // the user's language (sent at login)
    CloseStatus = 12,       // a status bar of a mobile was closed (sent)
    ObjectProperties = 16,  // an object's property popup (received)
};

// The party command byte that follows sub-command 6.
enum class PartyCommand : std::uint8_t {
    AddMember = 1,  // sent: add (0 lets the server ask for a target); received: the member list
    RemoveMember = 2,
    PrivateMessage = 3,
    Message = 4,
    MessageToAll = 5,  // received only, shown as a message
    CanLoot = 6,
    Invitation = 7,  // received
    Accept = 8,
    Decline = 9,
};

// sub 9, no fields
void SendWresDisarmPacket();
// sub 10, no fields
void SendWresStunPacket();
// sub 6  cmd 1 | serial u32
void SendPartyAddMemberPacket(std::uint32_t serial);
// sub 6  cmd 2 | serial u32
void SendPartyRemoveMemberPacket(std::uint32_t serial);
// sub 6  cmd 3 | member u32 | text, 16-bit characters high byte first, 16-bit zero
void SendPartyPrivateMessagePacket(std::uint32_t member, std::u16string_view text);
// sub 6  cmd 4 | text, 16-bit characters high byte first, 16-bit zero
void SendPartyMessagePacket(std::u16string_view text);
// sub 6  cmd 6 | "Party can loot me" u8
void SendPartyCanLootPacket(std::uint8_t canLoot);
// sub 6  cmd 8 | leader u32; then the loot flag packet (cmd 6)
void SendPartyAcceptPacket(std::uint32_t leader, std::uint8_t canLoot);
// sub 6  cmd 9 | leader u32
void SendPartyDeclinePacket(std::uint32_t leader);
// sub 7  button u8 (0 left, 1 right)
void SendPointerClickPacket(std::uint8_t button);
// sub 12  mobile u32
void SendCloseStatusPacket(std::uint32_t serial);
// sub 5  width u32 | height u32
void SendGameWindowSizePacket(std::uint32_t width, std::uint32_t height);
// sub 11  the first three letters of the user's language code
void SendLanguageCodePacket(std::string_view code);

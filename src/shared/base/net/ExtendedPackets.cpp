// The extended commands the client sends (0xBF).
#include "shared/base/net/ExtendedPackets.h"

#include <memory>

#include "shared/base/net/PacketWriter.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"

namespace {
constexpr std::size_t kLanguageLetters = 3;

// Returns the writer placed just after the sub-command, so callers append their fields in wire
// order and then send.
PacketWriter Extended(ExtendedCommand command) {
    PacketWriter w(PacketId::Extended);
    w.u16be(static_cast<std::uint16_t>(command));
    return w;
}

// Adds the command byte behind sub-command 6, so AddMember starts its fields with 00 06 01.
PacketWriter Party(PartyCommand command) {
    PacketWriter w = Extended(ExtendedCommand::Party);
    w.u8(static_cast<std::uint8_t>(command));
    return w;
}

// A party text as the last field: high byte first and its 16-bit terminator, cut to fit.
void PartyText(PacketWriter& w, std::u16string_view text) {
    // Without a zero in the text, find gives npos and the whole text is kept.
    text = text.substr(0, text.find(u'\0'));
    // Counted in 16-bit units, one of them kept for the terminator: 11 bytes of room make 5 units,
    // so 4 of text. The test for 0 keeps room - 1 from wrapping round to a huge length.
    const std::size_t room = w.room() / 2;
    w.utf16be(text.substr(0, room > 0 ? room - 1 : 0));
    w.u16be(0);
}

void SendOnMain(PacketWriter& w) {
    const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection();
    // Without a connection the writer is dropped before finish is called.
    if (!main) return;
    main->Send(w.finish());
}

// Takes the writer by value so that callers can pass the temporary from Party or Extended straight
// in; SendOnMain needs a named one.
void SendSerial(PacketWriter w, std::uint32_t serial) {
    w.u32be(serial);
    SendOnMain(w);
}
}  // namespace

void SendWresDisarmPacket() {
    PacketWriter w = Extended(ExtendedCommand::WresDisarm);
    SendOnMain(w);
}

void SendWresStunPacket() {
    PacketWriter w = Extended(ExtendedCommand::WresStun);
    SendOnMain(w);
}

void SendPartyAddMemberPacket(std::uint32_t serial) {
    SendSerial(Party(PartyCommand::AddMember), serial);
}

void SendPartyRemoveMemberPacket(std::uint32_t serial) {
    SendSerial(Party(PartyCommand::RemoveMember), serial);
}

void SendPartyPrivateMessagePacket(std::uint32_t member, std::u16string_view text) {
    PacketWriter w = Party(PartyCommand::PrivateMessage);
    w.u32be(member);
    // The text goes last because PartyText fills whatever room is left after the member's serial.
    PartyText(w, text);
    SendOnMain(w);
}

void SendPartyMessagePacket(std::u16string_view text) {
    PacketWriter w = Party(PartyCommand::Message);
    PartyText(w, text);
    SendOnMain(w);
}

void SendPartyCanLootPacket(std::uint8_t canLoot) {
    PacketWriter w = Party(PartyCommand::CanLoot);
    w.u8(canLoot);
    SendOnMain(w);
}

// Sends two separate packets, the acceptance first and then the loot flag. Each looks up the main
// connection for itself.
void SendPartyAcceptPacket(std::uint32_t leader, std::uint8_t canLoot) {
    SendSerial(Party(PartyCommand::Accept), leader);
    SendPartyCanLootPacket(canLoot);
}

void SendPartyDeclinePacket(std::uint32_t leader) {
    SendSerial(Party(PartyCommand::Decline), leader);
}

void SendPointerClickPacket(std::uint8_t button) {
    PacketWriter w = Extended(ExtendedCommand::PointerClick);
    w.u8(button);
    SendOnMain(w);
}

void SendCloseStatusPacket(std::uint32_t serial) {
    SendSerial(Extended(ExtendedCommand::CloseStatus), serial);
}

void SendGameWindowSizePacket(std::uint32_t width, std::uint32_t height) {
    PacketWriter w = Extended(ExtendedCommand::GameWindowSize);
    w.u32be(width);
    w.u32be(height);
    SendOnMain(w);
}

void SendLanguageCodePacket(std::string_view code) {
    PacketWriter w = Extended(ExtendedCommand::LanguageCode);
    // The code is cut at its first zero, if it has one, before the field is written.
    w.text(code.substr(0, code.find('\0')), kLanguageLetters);
    SendOnMain(w);
}

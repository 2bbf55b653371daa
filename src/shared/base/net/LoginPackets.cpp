// The packets of the login and the connection: account login, server and character choice,
// character creation and deletion, the machine profile, the disconnect notice and the ping.
#include "shared/base/net/LoginPackets.h"

namespace {
// Builds the client's login and connection requests as finished packets, without sending them.
// Each builder opens a PacketWriter with its id, appends the fields in wire order and returns what
// finish() yields, so a writer failure reaches the caller as the Result. The order of the writer
// calls is the wire layout: moving one shifts the fields after it. The builders keep no state
// between calls; counters, addresses and the client block come from the caller.
constexpr std::size_t kNameField = 30;
constexpr std::size_t kProfileText = 32;
constexpr std::uint32_t kClientMark = 0xEDEDEDED;

// A zero-terminated name in its 30-byte field: the terminator always fits.
std::string_view TerminatedName(std::string_view name) {
    // Without a zero byte find gives npos and substr keeps the whole name; otherwise whatever
    // follows the first zero is dropped before the cut to 29.
    name = name.substr(0, name.find('\0'));
    return name.substr(0, kNameField - 1);
}
}  // namespace

ClientBlock MakeClientBlock(std::uint16_t loginState, std::uint32_t loginCounter) {
    // Value-initialised, so the bytes not set below go out as zero.
    ClientBlock block{};
    block[5] = static_cast<std::uint8_t>(loginState);
    block[6] = static_cast<std::uint8_t>(loginState >> 8);
    // The shift runs 24, 16, 8, 0: a counter of 0x01020304 puts 01 02 03 04 in bytes 10 to 13,
    // while a login state of 0x0102 above is stored as 02 01.
    for (int i = 0; i < 4; ++i) block[10 + i] = static_cast<std::uint8_t>(loginCounter >> (24 - 8 * i));
    return block;
}

velmor::Result<Packet> BuildAccountLoginPacket(std::string_view account, std::string_view password,
                                               std::uint8_t loginKey) {
    PacketWriter w(PacketId::AccountLogin);
    w.text(account, kNameField);
    w.text(password, kNameField);
    w.u8(loginKey);
    return w.finish();
}

velmor::Result<Packet> BuildSelectServerPacket(std::uint16_t serverId) {
    PacketWriter w(PacketId::SelectServer);
    w.u16be(serverId);
    return w.finish();
}

velmor::Result<Packet> BuildSelectCharacterPacket(std::string_view name, const ClientBlock& block,
                                                  std::uint32_t slot, std::uint32_t clientAddress) {
    PacketWriter w(PacketId::SelectCharacter);
    w.u32be(kClientMark);
    w.text(TerminatedName(name), kNameField);
    w.bytes(block);
    // With the id the fields add up to 1 + 4 + 30 + 30 + 4 + 4 = 73 bytes, the length the packet
    // table gives SelectCharacter.
    w.u32be(slot);
    w.u32be(clientAddress);
    return w.finish();
}

velmor::Result<Packet> BuildCreateCharacterPacket(std::string_view name, const ClientBlock& block,
                                                  const NewCharacterChoices& choices,
                                                  std::uint32_t clientAddress) {
    PacketWriter w(PacketId::CreateCharacter);
    w.u32be(kClientMark);
    w.u16be(0xFFFF);
    w.u16be(0xFFFF);
    w.u8(0);
    w.text(name, kNameField);
    w.bytes(block);
    w.u8(choices.isFemale ? 1 : 0);
    w.bytes(choices.stats);
    w.bytes(choices.skills);
    w.u16be(choices.skinHue);
    w.u16be(choices.hairGraphic);
    w.u16be(choices.hairHue);
    // A female character has no beard, whatever the screen last held.
    w.u16be(choices.isFemale ? 0 : choices.beardGraphic);
    // Sent for a female character too: only the beard graphic is forced to 0, and the field must
    // stay so that the later ones keep their offsets.
    w.u16be(choices.beardHue);
    w.u8(choices.shardId);
    w.u8(choices.startingCity);
    w.u32be(choices.slot);
    w.u32be(clientAddress);
    w.u16be(choices.shirtHue);
    w.u16be(choices.pantsHue);
    return w.finish();
}

velmor::Result<Packet> BuildDeleteCharacterPacket(std::string_view password, std::uint32_t slot,
                                                  std::uint32_t clientAddress) {
    PacketWriter w(PacketId::DeleteCharacter);
    w.text(password, kNameField);
    w.u32be(slot);
    w.u32be(clientAddress);
    return w.finish();
}

velmor::Result<Packet> BuildMachineInfoPacket(const HWProfile& profile) {
    PacketWriter w(PacketId::MachineInfo);
    w.u8(profile.processorType);
    w.u16be(profile.processorClock);
    w.u8(profile.nProcessors);
    w.text(profile.szVideoCardDescrip1, kProfileText);
    w.text(profile.szVideoCardDescrip2, kProfileText);
    w.text(profile.szModemManufacturer, kProfileText);
    w.text(profile.szModemDescrip, kProfileText);
    w.u16be(profile.totalRAMInMB);
    w.u16be(profile.largestPartitionInMB);
    // The cast keeps the two's complement bits, so a bias of -60 goes out as 0xFFFFFFC4.
    w.u32be(static_cast<std::uint32_t>(profile.timeZoneBias));
    w.u32be(0);
    w.u32be(0);
    return w.finish();
}

velmor::Result<Packet> BuildDisconnectPacket() {
    PacketWriter w(PacketId::Disconnect);
    w.u32be(0xFFFFFFFF);
    return w.finish();
}

velmor::Result<Packet> BuildPingPacket(std::uint8_t value) {
    PacketWriter w(PacketId::Ping);
    w.u8(value);
    return w.finish();
}

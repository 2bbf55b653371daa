// The packets of the player's actions in the world: walking, using, lifting and dropping,
// attacking, commands, status, war mode, renaming, help, the death status, skill locks and the
// map-block report.
#include "shared/base/net/WorldActionPackets.h"

#include <algorithm>
#include <string>

namespace {
constexpr std::size_t kNameField = 30;
constexpr std::size_t kHelpText = 256;
constexpr std::size_t kLanguageCode = 3;
constexpr std::uint32_t kClientMark = 0xEDEDEDED;

// A packet that is only an id and one serial.
velmor::Result<Packet> SerialPacket(PacketId id, std::uint32_t serial) {
    // Neither this helper nor the other builders write a length, although some layouts, such as
    // 0x98, have one behind the id. That field is the writer's part; adding it here would shift
    // the serial.
    PacketWriter w(id);
    w.u32be(serial);
    return w.finish();
}
}  // namespace

velmor::Result<Packet> BuildWalkRequestPacket(std::uint8_t direction, std::uint8_t sequence,
                                              std::uint32_t walkKey) {
    PacketWriter w(PacketId::WalkRequest);
    w.u8(direction);
    w.u8(sequence);
    w.u32be(walkKey);
    return w.finish();
}

velmor::Result<Packet> BuildMoveResyncPacket() {
    PacketWriter w(PacketId::MoveAck);
    w.zeros(2);
    return w.finish();
}

velmor::Result<Packet> BuildAttackRequestPacket(std::uint32_t serial) {
    return SerialPacket(PacketId::AttackRequest, serial);
}

velmor::Result<Packet> BuildDoubleClickPacket(std::uint32_t serial) {
    // The serial goes out as given. To ask for the paperdoll the caller sets kPaperdollRequest
    // itself: 0x00001234 becomes 0x80001234.
    return SerialPacket(PacketId::DoubleClick, serial);
}

velmor::Result<Packet> BuildSingleClickPacket(std::uint32_t serial) {
    return SerialPacket(PacketId::SingleClick, serial);
}

velmor::Result<Packet> BuildPickUpItemPacket(std::uint32_t serial, std::uint16_t amount) {
    PacketWriter w(PacketId::PickUpItem);
    w.u32be(serial);
    w.u16be(amount);
    return w.finish();
}

velmor::Result<Packet> BuildDropItemPacket(std::uint32_t serial, std::uint16_t x, std::uint16_t y,
                                           std::int8_t z, std::uint32_t container) {
    PacketWriter w(PacketId::DropItem);
    w.u32be(serial);
    w.u16be(x);
    w.u16be(y);
    // The signed height travels as its two's complement byte, so -5 goes out as 0xFB.
    w.u8(static_cast<std::uint8_t>(z));
    w.u32be(container);
    return w.finish();
}

velmor::Result<Packet> BuildWearItemPacket(std::uint32_t serial, std::uint8_t layer, std::uint32_t mobile) {
    PacketWriter w(PacketId::WearItem);
    w.u32be(serial);
    w.u8(layer);
    w.u32be(mobile);
    return w.finish();
}

velmor::Result<Packet> BuildDeathStatusPacket(std::uint8_t status) {
    PacketWriter w(PacketId::DeathScreen);
    w.u8(status);
    return w.finish();
}

velmor::Result<Packet> BuildStatusRequestPacket(StatusRequestType type, std::uint32_t serial) {
    PacketWriter w(PacketId::StatusRequest);
    w.u32be(kClientMark);
    w.u8(static_cast<std::uint8_t>(type));
    w.u32be(serial);
    return w.finish();
}

velmor::Result<Packet> BuildWarModePacket(std::uint8_t war, std::uint8_t byte2, std::uint8_t byte3,
                                          std::uint8_t byte4) {
    PacketWriter w(PacketId::WarMode);
    w.u8(war);
    // Nothing is remembered here: the caller has to keep the three bytes from the server and hand
    // them back in the same order.
    w.u8(byte2);
    w.u8(byte3);
    w.u8(byte4);
    return w.finish();
}

velmor::Result<Packet> BuildRenamePacket(std::uint32_t serial, std::string_view name) {
    PacketWriter w(PacketId::Rename);
    w.u32be(serial);
    w.text(name, kNameField);
    return w.finish();
}

velmor::Result<Packet> BuildHelpRequestPacket(std::uint8_t type, std::string_view text) {
    PacketWriter w(PacketId::HelpRequest);
    w.u8(type);
    // Cutting at the first zero keeps whatever lies behind it in the caller's buffer out of the
    // fixed field. Without a zero the whole text is taken.
    w.text(text.substr(0, text.find('\0')), kHelpText);
    return w.finish();
}

velmor::Result<Packet> BuildObjectHelpRequestPacket(std::uint32_t serial, std::uint8_t value,
                                                    std::string_view languageCode) {
    PacketWriter w(PacketId::ObjectHelpRequest);
    w.u32be(serial);
    w.u8(value);
    // The field is three bytes wide, so a code such as "ENU" fills it with no zero behind it,
    // unlike the four-byte language field of the speech packets.
    w.text(languageCode, kLanguageCode);
    return w.finish();
}

velmor::Result<Packet> BuildMapBlockReportPacket(std::uint32_t block,
                                                 std::span<const std::uint8_t> blockData) {
    PacketWriter w(PacketId::MapBlockReport);
    w.u32be(block);
    w.u16be(0);
    // A block of another size would shift every field behind it: it fails the build instead.
    if (blockData.size() == kMapBlockBytes) w.bytes(blockData);
    // A full report is 1 + 4 + 2 + 196 = 203 bytes. When the block was left out only 7 have been
    // written, and the caller gets a failed result to check for.
    return w.finish();
}

velmor::Result<Packet> BuildTextCommandPacket(std::uint8_t type, std::string_view text) {
    PacketWriter w(PacketId::TextCommand);
    w.u8(type);
    // The cut at the first zero comes before the cut to size, so no stray bytes can follow the
    // terminator.
    text = text.substr(0, text.find('\0'));
    // One byte is held back for the terminator, so an overlong command is shortened and still ends
    // in zero.
    w.terminated(text.substr(0, w.room() - 1));
    return w.finish();
}

velmor::Result<Packet> BuildEscalateCallPacket(std::int32_t code, std::u16string_view text) {
    PacketWriter w(PacketId::TextCommand);
    w.u8(kEscalateCommandType);
    // The number goes as text, sign included: 1234 takes five bytes with its zero, and -1 goes out
    // as "-1".
    w.terminated(std::to_string(code));
    // This length is in bytes, where the profile update counts characters: "Hi" sends 4 here.
    w.u16be(static_cast<std::uint16_t>(text.size() * 2));
    // The units go low byte first although the length just before them goes high byte first; the
    // two calls must not be made alike.
    w.utf16le(text);
    return w.finish();
}

velmor::Result<Packet> BuildSkillLockPacket(std::uint16_t skill, std::uint8_t lock) {
    PacketWriter w(PacketId::Skills);
    // One packet carries the lock of a single skill, so changing several takes one packet for
    // each.
    w.u16be(skill);
    w.u8(lock);
    return w.finish();
}

velmor::Result<Packet> BuildNameRequestPacket(std::uint32_t serial) {
    // The request goes out under the NameResponse id, 0x98, with just the serial as its content.
    return SerialPacket(PacketId::NameResponse, serial);
}

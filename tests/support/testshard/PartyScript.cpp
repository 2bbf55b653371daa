/*
 * Builds party and war-mode packets for both directions with the same writer, and checks the
 * client's packets against them. Party opens a 0xBF packet with sub-command 6 and a command byte,
 * and its callers append their own fields. Packets the server sends come back as bytes; those
 * expected from the client come back as hex text, which ExpectPartyPacket compares with the hex of
 * what it read.
 */
#include "support/testshard/PartyScript.h"

#include <cstdio>

namespace testshard {
namespace {
constexpr std::uint8_t kExtended = 0xBF, kWarMode = 0x72;
constexpr std::uint16_t kPartySub = 6;

Wire Party(std::uint8_t command) {
    Wire w(kExtended, true);
    w.u16(kPartySub).u8(command);
    return w;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    char digits[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

// Bytes 1 and 2 hold the length, so the sub-command is the big-endian pair at 3 and 4: a packet
// starting BF 00 0A 00 06 passes. The size test keeps a shorter 0xBF packet from being read past
// its end.
bool IsPartyOrWarMode(const Bytes& packet) {
    if (packet.empty()) return false;
    if (packet[0] == kWarMode) return true;
    return packet[0] == kExtended && packet.size() >= 5 && packet[3] == 0 && packet[4] == kPartySub;
}
}  // namespace

Bytes PartyListPacket(const std::vector<std::uint32_t>& members) {
    Wire w = Party(1);
    w.u8(static_cast<std::uint8_t>(members.size()));
    for (std::uint32_t serial : members) w.u32(serial);
    return w.done();
}

Bytes PartyMessagePacket(std::uint32_t sender, std::u16string_view text) {
    Wire w = Party(4);
    w.u32(sender);
    for (char16_t c : text) w.u16(c);
    w.u16(0);
    return w.done();
}

Bytes PartyInvitationPacket(std::uint32_t leader) {
    return Party(7).u32(leader).done();
}

Bytes WarModePacket(std::uint8_t war, std::uint8_t style, std::uint8_t value1, std::uint8_t value2) {
    return Wire(kWarMode, false).u8(war).u8(style).u8(value1).u8(value2).done();
}

std::string PartyRequestHex(std::uint8_t command, std::uint32_t serial) {
    return Hex(Party(command).u32(serial).done());
}

std::string LootRequestHex(std::uint8_t canLoot) {
    return Hex(Party(6).u8(canLoot).done());
}

std::string PrivateMessageHex(std::uint32_t member, std::u16string_view text) {
    Wire w = Party(3);
    w.u32(member);
    for (char16_t c : text) w.u16(c);
    return Hex(w.u16(0).done());
}

std::string WarModeHex(std::uint8_t war, std::uint8_t style, std::uint8_t value1, std::uint8_t value2) {
    return Hex(WarModePacket(war, style, value1, value2));
}

// The first party or war-mode packet decides: a wrong one is an error and is not skipped. Each
// read gets the full `timeoutMs`, so skipped packets lengthen the total wait.
velmor::Status ExpectPartyPacket(ShardPeer& game, const std::string& hex, int timeoutMs) {
    for (int skipped = 0; skipped < 32; ++skipped) {
        const Bytes got = TRY(game.ExpectPacket(timeoutMs));
        if (!IsPartyOrWarMode(got)) continue;
        if (Hex(got) != hex) return velmor::MakeError("got " + Hex(got) + ", expected " + hex);
        return {};
    }
    return velmor::MakeError("no party or war-mode packet among the client's; expected " + hex);
}

}  // namespace testshard

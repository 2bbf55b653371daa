// PacketWriter: builds one outgoing packet in a buffer of its own, and the finished Packet.
#include "shared/base/net/PacketWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
// Builds a packet front to back in a vector that starts with the id and, for variable ids, two
// bytes held for the length. Each write first asks Fits() for its whole size, so a field goes in
// complete or not at all, and after the first fault later writes add nothing. finish() comes last
// and once, as it moves the bytes out into the Packet, which zeroes them before letting them go.
constexpr std::size_t kMaxPacketLength = 0xFFFF;  // the 16-bit length field
constexpr std::size_t kLengthFieldAt = 1;

std::string Describe(PacketId id) {
    char text[48];
    std::snprintf(text, sizeof text, "packet 0x%02X (%s)", ToByte(id), PacketName(id));
    return text;
}
}  // namespace

Packet& Packet::operator=(Packet&& other) noexcept {
    if (this != &other) {
        // The old bytes are zeroed before the move replaces their buffer; without the self-check a
        // packet assigned to itself would erase its own content.
        Wipe();
        m_bytes = std::move(other.m_bytes);
    }
    return *this;
}

Packet::~Packet() {
    Wipe();
}

void Packet::Wipe() {
    // Volatile so the stores are not dropped as dead before the memory is released.
    volatile std::uint8_t* at = m_bytes.data();
    for (std::size_t i = 0; i < m_bytes.size(); ++i) at[i] = 0;
}

PacketWriter::PacketWriter(PacketId id)
    : m_id(id), m_limit(IsVariablePacket(id) ? kMaxPacketLength : FixedPacketLength(id)) {
    m_bytes.reserve(IsVariablePacket(id) ? 64 : m_limit);
    m_bytes.push_back(ToByte(id));
    if (IsVariablePacket(id)) m_bytes.insert(m_bytes.end(), 2, 0);  // the length, set at finish()
}

bool PacketWriter::Fits(std::size_t count, const char* field) {
    if (m_fault) return false;
    // Compares with the room left instead of adding count to the size, which could wrap for a huge
    // count. With 65530 bytes in a variable packet, 5 more fit and 6 are a fault.
    if (count <= m_limit - m_bytes.size()) return true;
    m_fault = velmor::MakeError(Describe(m_id) + ": " + field + " of " + std::to_string(count) +
                                " bytes at offset " + std::to_string(m_bytes.size()) + " does not fit in " +
                                std::to_string(m_limit));
    return false;
}

void PacketWriter::u8(std::uint8_t value) {
    if (Fits(1, "u8")) m_bytes.push_back(value);
}

void PacketWriter::u16be(std::uint16_t value) {
    if (!Fits(2, "u16be")) return;
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    m_bytes.push_back(static_cast<std::uint8_t>(value));
}

void PacketWriter::u32be(std::uint32_t value) {
    if (!Fits(4, "u32be")) return;
    for (int shift = 24; shift >= 0; shift -= 8) m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PacketWriter::bytes(std::span<const std::uint8_t> data) {
    if (Fits(data.size(), "bytes")) m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void PacketWriter::text(std::string_view text, std::size_t size) {
    if (!Fits(size, "text")) return;
    // A 5-byte text in an 8-byte field gets three zeros; one of 8 bytes or more fills it and
    // leaves no terminator.
    const std::size_t kept = std::min(text.size(), size);
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + kept);
    m_bytes.insert(m_bytes.end(), size - kept, 0);
}

void PacketWriter::zeros(std::size_t count) {
    if (Fits(count, "zeros")) m_bytes.insert(m_bytes.end(), count, 0);
}

void PacketWriter::terminated(std::string_view text) {
    // Not cut, unlike text(): a string longer than room() - 1 is a fault and fails the whole
    // packet.
    if (!Fits(text.size() + 1, "text")) return;
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
}

void PacketWriter::utf16be(std::u16string_view text) {
    if (!Fits(2 * text.size(), "utf16be")) return;
    for (char16_t unit : text) {
        m_bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        m_bytes.push_back(static_cast<std::uint8_t>(unit));
    }
}

void PacketWriter::utf16le(std::u16string_view text) {
    if (!Fits(2 * text.size(), "utf16le")) return;
    for (char16_t unit : text) {
        m_bytes.push_back(static_cast<std::uint8_t>(unit));
        m_bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

velmor::Result<Packet> PacketWriter::finish() {
    if (m_fault) return *m_fault;
    if (IsVariablePacket(m_id)) {
        // The length counts the whole packet with its id and length field: 300 bytes give 0x01,
        // 0x2C.
        m_bytes[kLengthFieldAt] = static_cast<std::uint8_t>(m_bytes.size() >> 8);
        m_bytes[kLengthFieldAt + 1] = static_cast<std::uint8_t>(m_bytes.size());
    } else if (m_bytes.size() != m_limit) {
        // Fits() has already refused any excess, so a mismatch here means too few bytes.
        return velmor::MakeError(Describe(m_id) + ": " + std::to_string(m_bytes.size()) + " of its " +
                                 std::to_string(m_limit) + " bytes written");
    }
    return Packet(std::move(m_bytes));
}

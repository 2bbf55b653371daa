// PacketWriter: builds one outgoing packet in a buffer of its own, and the finished Packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "shared/base/net/PacketTable.h"

// A finished packet as it goes on the wire: id first, a variable packet's length field
// filled in, big-endian. Its bytes are wiped when it goes, since the game login carries the
// password.
class Packet {
public:
    Packet() = default;
    explicit Packet(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    Packet(Packet&&) noexcept = default;
    Packet& operator=(Packet&& other) noexcept;
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;
    ~Packet();

    std::uint8_t id() const { return m_bytes.empty() ? 0 : m_bytes[0]; }
    std::size_t size() const { return m_bytes.size(); }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

private:
    void Wipe();
    std::vector<std::uint8_t> m_bytes;
};

// Fields go in order at the writer's own position, numbers in the byte order of the call.
// A fixed id's packet is exactly its table length; a variable id's grows up to 65535 bytes
// and gets its length field at finish(). A field that does not fit is not written: the
// writer keeps the first such fault and finish() returns it, so a builder is a straight
// line of writes and one `return w.finish();`.
class PacketWriter {
public:
    explicit PacketWriter(PacketId id);

    void u8(std::uint8_t value);
    void u16be(std::uint16_t value);
    void u32be(std::uint32_t value);
    void bytes(std::span<const std::uint8_t> data);
    // A text field of exactly `size` bytes: the text cut to fit, zero-padded.
    void text(std::string_view text, std::size_t size);
    void zeros(std::size_t count);
    // The text's bytes and a zero byte.
    void terminated(std::string_view text);
    // 16-bit characters, high byte first, and low byte first (the order they lie in memory
    // on the hosts the protocol was made on), without a terminator.
    void utf16be(std::u16string_view text);
    void utf16le(std::u16string_view text);

    std::size_t size() const { return m_bytes.size(); }
    // Bytes that still fit: what a builder cuts its texts to.
    std::size_t room() const { return m_fault ? 0 : m_limit - m_bytes.size(); }
    // The packet, or why it could not be built (a field that did not fit, a fixed packet
    // left short of its length).
    velmor::Result<Packet> finish();

private:
    // Room for `count` more bytes, or the fault recorded.
    bool Fits(std::size_t count, const char* field);

    PacketId m_id;
    std::size_t m_limit;
    std::vector<std::uint8_t> m_bytes;
    std::optional<velmor::Error> m_fault;
};

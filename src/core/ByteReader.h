// ByteReader: the one bounded reader over bytes that every packet and data-file parser uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace velmor {

// A cursor over a fixed span. Every read checks the bytes that remain: a short read
// returns an error and leaves the cursor where it was, it never yields a made-up 0.
// Nested data gets its own bounded view through sub(); the parent moves past it
// whatever the child reads.
class ByteReader {
public:
    ByteReader() = default;
    // Written out, not defaulted, so the reader is not trivially copyable: a function that
    // takes it by value (every packet handler) is then given the address of one built in
    // place. A trivially copyable reader is copied through the stack instead, and that copy
    // waits on the stores that just built it, some 6 ns of a small packet's 40 ns dispatch.
    ByteReader(const ByteReader& other) : m_data(other.m_data), m_offset(other.m_offset) {}
    ByteReader& operator=(const ByteReader&) = default;
    explicit ByteReader(std::span<const std::uint8_t> data) : m_data(data) {}
    ByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const std::uint8_t*>(data), size) {}

    std::size_t size() const { return m_data.size(); }
    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_data.size() - m_offset; }
    bool atEnd() const { return m_offset == m_data.size(); }
    std::span<const std::uint8_t> data() const { return m_data; }
    std::span<const std::uint8_t> rest() const { return m_data.subspan(m_offset); }

    Status seek(std::size_t offset) {
        if (offset > m_data.size()) return shortRead("seek", offset, 0);
        m_offset = offset;
        return {};
    }
    Status skip(std::size_t count) {
        if (count > remaining()) return shortRead("skip", m_offset, count);
        m_offset += count;
        return {};
    }

    Result<std::uint8_t> readU8() { return readInt<std::uint8_t, 1, false>(); }
    Result<std::int8_t> readI8() { return readInt<std::int8_t, 1, false>(); }
    Result<std::uint16_t> readU16LE() { return readInt<std::uint16_t, 2, false>(); }
    Result<std::uint16_t> readU16BE() { return readInt<std::uint16_t, 2, true>(); }
    Result<std::int16_t> readI16LE() { return readInt<std::int16_t, 2, false>(); }
    Result<std::int16_t> readI16BE() { return readInt<std::int16_t, 2, true>(); }
    Result<std::uint32_t> readU32LE() { return readInt<std::uint32_t, 4, false>(); }
    Result<std::uint32_t> readU32BE() { return readInt<std::uint32_t, 4, true>(); }
    Result<std::int32_t> readI32LE() { return readInt<std::int32_t, 4, false>(); }
    Result<std::int32_t> readI32BE() { return readInt<std::int32_t, 4, true>(); }
    Result<std::uint64_t> readU64LE() { return readInt<std::uint64_t, 8, false>(); }
    Result<std::uint64_t> readU64BE() { return readInt<std::uint64_t, 8, true>(); }

    // The next `count` bytes as a view into the underlying data.
    Result<std::span<const std::uint8_t>> readBytes(std::size_t count) {
        if (count > remaining()) return shortRead("bytes", m_offset, count);
        auto view = m_data.subspan(m_offset, count);
        m_offset += count;
        return view;
    }

    // A bounded child reader over the next `count` bytes; this reader moves past them.
    Result<ByteReader> sub(std::size_t count) {
        auto bytes = readBytes(count);
        if (!bytes) return std::move(bytes).error();
        return ByteReader(*bytes);
    }

    // A fixed-size text field of `count` bytes, cut at its first zero byte.
    Result<std::string> readFixedString(std::size_t count) {
        auto bytes = readBytes(count);
        if (!bytes) return std::move(bytes).error();
        const auto* begin = reinterpret_cast<const char*>(bytes->data());
        return std::string(begin, strnlen(begin, count));
    }

    // A zero-terminated text; the terminator must lie inside the data.
    Result<std::string> readCString() {
        auto rest = this->rest();
        const void* zero = std::memchr(rest.data(), 0, rest.size());
        if (zero == nullptr) return MakeError("unterminated string at offset " + std::to_string(m_offset));
        std::size_t length = static_cast<const std::uint8_t*>(zero) - rest.data();
        std::string text(reinterpret_cast<const char*>(rest.data()), length);
        m_offset += length + 1;
        return text;
    }

private:
    template <typename T, std::size_t N, bool BigEndian>
    Result<T> readInt() {
        if (N > remaining()) return shortRead("integer", m_offset, N);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < N; ++i) {
            std::uint64_t byte = m_data[m_offset + i];
            value |= BigEndian ? byte << (8 * (N - 1 - i)) : byte << (8 * i);
        }
        m_offset += N;
        return static_cast<T>(value);
    }

    Error shortRead(const char* what, std::size_t at, std::size_t count) const {
        return MakeError(std::string("short read (") + what + "): wanted " + std::to_string(count) +
                         " bytes at offset " + std::to_string(at) + " of " + std::to_string(m_data.size()));
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_offset = 0;
};

// ByteWriter: appends integers in the byte order named by the call.
class ByteWriter {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16le(std::uint16_t v) { put(v, 2, false); }
    void u16be(std::uint16_t v) { put(v, 2, true); }
    void u32le(std::uint32_t v) { put(v, 4, false); }
    void u32be(std::uint32_t v) { put(v, 4, true); }
    void bytes(std::span<const std::uint8_t> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void text(std::string_view s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
    void zeros(std::size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    // Overwrites bytes already written, as when a length is known only at the end.
    void patchU16be(std::size_t at, std::uint16_t v) {
        m_bytes.at(at) = static_cast<std::uint8_t>(v >> 8);
        m_bytes.at(at + 1) = static_cast<std::uint8_t>(v);
    }
    void patchU32le(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& data() const { return m_bytes; }
    std::span<const std::uint8_t> span() const { return {m_bytes.data(), m_bytes.size()}; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    void put(std::uint64_t v, int n, bool bigEndian) {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * (bigEndian ? n - 1 - i : i))));
    }
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace velmor

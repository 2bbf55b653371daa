// A bit reader over a frame's bytes, bits packed least significant first (kinds 2 and 3); a
// read past the end fails and leaves the value unset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class LsbBits {
public:
    explicit LsbBits(std::span<const std::uint8_t> data) : m_data(data) {}
    bool Read(std::int32_t count, std::uint32_t& value) {
        if (m_position + static_cast<std::size_t>(count) > m_data.size() * 8) return false;
        value = 0;
        for (std::int32_t i = 0; i < count; ++i, ++m_position)
            value |= static_cast<std::uint32_t>((m_data[m_position >> 3] >> (m_position & 7)) & 1) << i;
        return true;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_position = 0;
};

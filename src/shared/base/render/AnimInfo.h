// AnimInfo: reading "animinfo.mul", two bytes of animation facts per body.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Result.h"

constexpr std::int32_t kAnimInfoCount = 1000;

// animinfo.mul:  1000 x {u8, u8}, one entry per body, nothing after. Bodies the file does not
// reach keep (4, 2).
struct AnimInfoTable {
    std::array<std::array<std::uint8_t, 2>, kAnimInfoCount> entries;
    std::size_t entriesRead = 0;

    AnimInfoTable() { entries.fill({4, 2}); }
};

// Entries past the 1000th and a last odd byte are ignored; a file without one whole entry is
// an error.
velmor::Result<AnimInfoTable> ReadAnimInfo(std::span<const std::uint8_t> bytes);

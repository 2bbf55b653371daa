// Palette: reading "palette.mul", the 256 colours of the 8-bit desktop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Result.h"

constexpr std::size_t kPaletteBytes = 768;

// palette.mul:  256 x {u8 red, u8 green, u8 blue}, nothing after.
struct Palette {
    std::array<std::uint8_t, kPaletteBytes> rgb{};
    // Bytes the file gave; a short file leaves the rest of the colours black.
    std::size_t bytesRead = 0;
};

// Bytes past the 768 are ignored; an empty file is an error.
velmor::Result<Palette> ReadPalette(std::span<const std::uint8_t> bytes);

// The light files: "lightidx.mul" names each light type's shape in "light.mul", a block of
// width x height brightening values. Both readers take the bytes of a file and never read
// past them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"

constexpr std::int32_t kLightTypeCount = 100;
constexpr std::size_t kLightIndexEntryBytes = 12;

struct LightIndexEntry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// A light shape: width x height values 0..31, row after row.
struct LightShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> values;
    std::uint8_t At(std::int32_t x, std::int32_t y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The entries of an index file, at most one per light type; a trailing partial entry is
// dropped. An empty file is an index without entries.
std::vector<LightIndexEntry> ReadLightIndex(std::span<const std::uint8_t> bytes);

// The shape an entry names. The file's bytes are signed; values outside 0..31 are clamped
// so that they always index the brightening tables. An entry whose shape runs past the end of
// the file is an error; a zero-sized entry is a shape without pixels.
velmor::Result<LightShape> ReadLightShape(const LightIndexEntry& entry, std::span<const std::uint8_t> shapes);

// The shapes of every light type; a type without a usable shape keeps the reason it has none.
struct LightShapes {
    std::array<std::optional<LightShape>, kLightTypeCount> shapes;
    std::array<std::string, kLightTypeCount> problems;
};
LightShapes ReadLightShapes(std::span<const std::uint8_t> index, std::span<const std::uint8_t> shapes);

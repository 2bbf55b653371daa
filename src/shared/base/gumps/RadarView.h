// The radar's picture, apart from its window: the colour table "radarcol.mul", the pixel of
// a colour at a light level, which cell of the facet a view cell shows, the turn of the
// square view into the diamond of the frame art, and the blinking player dot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/Result.h"
#include "shared/base/render/hue.h"

using RadarColors = std::vector<std::uint16_t>;  // 65536 entries
inline constexpr std::size_t kRadarColorCount = 65536;
inline constexpr std::uint16_t kRadarPlaceholder555 = 0x0421, kRadarPlaceholder565 = 0x0841;

// 65536 little-endian 5-5-5 colours: land tiles at 0..0x3FFF, item graphics from 0x4000. A
// file too short for the table is an error.
velmor::Result<RadarColors> ReadRadarColors(std::span<const std::uint8_t> bytes);

// The light level the radar shades with: global less personal, 0 for a ghost, in 0..31.
std::int32_t RadarLightLevel(std::int32_t global, std::int32_t personal, bool ghost);

// A 5-5-5 colour at light level `light` in the display format, never 0: bit 15 is dropped,
// white becomes the light grey 0x7BDE, each channel is darkened to c * (32 - L) / 32.
std::uint16_t RadarPixel(std::uint16_t colour, std::int32_t light, bool use565);

// The colour of a land tile id (after the art remap): ids of 0x4000 on and id 2 are grey.
std::uint16_t RadarLandColour(const RadarColors& colors, std::uint32_t id);
// The colour of an item graphic, through the hue's 32 colours when it has one (hues are
// numbered from 1; a hue above 1024 or past the table is none).
std::uint16_t RadarItemColour(const RadarColors& colors, std::uint16_t graphic, std::uint16_t hue,
                              std::span<const std::array<std::uint16_t, 32>> hues);
// The same through the hue table itself.
std::uint16_t RadarItemColour(const RadarColors& colors, std::uint16_t graphic, std::uint16_t hue,
                              std::span<const HueEntry> hues);

struct RadarFacet {
    std::int32_t wrapWidth = 5120, wrapHeight = 4096;
    std::int32_t fullWidth = 6144, fullHeight = 4096;
};
struct RadarCell {
    std::int32_t x = 0, y = 0;
};
// The facet cell a view cell at world (x, y) shows, or none (the placeholder grey) when it
// lies outside the player's part: the main part wraps once, the dungeon part does not.
std::optional<RadarCell> RadarLandCell(std::int32_t x, std::int32_t y, const RadarFacet& facet, bool dungeon);

// Every view row on two neighbouring diagonals of `turned` (W x H), replacing only pixels of
// the placeholder colour; view column 0 is not used.
void TurnRadarView(std::span<const std::uint16_t> view, std::int32_t viewWidth, std::int32_t viewHeight,
                   std::span<std::uint16_t> turned, std::int32_t width, std::int32_t height,
                   std::uint16_t placeholder);

// The player dot at the middle of the turned image: white for five frames, the map for five.
struct RadarDot {
    std::uint16_t savedPixel = 0;
    std::int32_t counter = 0;
    // A render shows the dot white at once.
    void Restart(std::span<std::uint16_t> turned, std::int32_t width, std::int32_t height, bool use565);
    void Blink(std::span<std::uint16_t> turned, std::int32_t width, std::int32_t height, bool use565);
};

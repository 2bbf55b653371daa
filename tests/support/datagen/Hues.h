// Test-data writer for colour files: "hues.mul" and "palette.mul".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Install.h"

namespace datagen {

// One hue as stored: 32 colours (darkest first), table start and end, a name.
struct HueRow {
    std::array<std::uint16_t, 32> colors{};
    std::uint16_t tableStart = 0;
    std::uint16_t tableEnd = 0;
    std::string name;
};

// A ramp from near black to the colour (r, g, b) (5-bit channels); table start and end are
// its first and last colour.
HueRow HueRamp(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::string name);

// The generated hue of hue number h (1..3000): a ramp toward a colour that walks round the
// colour wheel with h, so neighbouring hues differ and every hue is recognisable.
HueRow GeneratedHue(std::int32_t hueNumber);

// "hues.mul" of `groups` groups (375 for the whole table) of generated hues; `overrides`
// replaces the hues of chosen hue numbers (index = hue number - 1).
std::vector<std::uint8_t> BuildHuesFile(std::int32_t groups = 375,
                                        const std::vector<std::pair<std::int32_t, HueRow>>& overrides = {});

// "palette.mul": 256 RGB triples of a 3-3-2 colour cube (index i: red i >> 5, green (i >> 2) & 7,
// blue i & 3, each stretched to 8 bits).
std::vector<std::uint8_t> BuildPaletteFile();

// Write "hues.mul" (as BuildHuesFile) and "palette.mul" into the install.
void WriteHues(const Install& install, std::int32_t groups = 375,
               const std::vector<std::pair<std::int32_t, HueRow>>& overrides = {});
void WritePalette(const Install& install);
// The whole generated hue table and the palette.
void WriteSampleHues(const Install& install);

}  // namespace datagen

// The test-data writer's radar colour table "radarcol.mul": 65536 little-endian 5-5-5 colours.
#pragma once

#include <cstdint>
#include <vector>

#include "Install.h"

namespace datagen {

// Land tile n gets a green of n's low bits, item graphic g (entry 0x4000 + g) a brown; entry 3
// is white (0x7FFF) and entry 4 has bit 15 set.
std::vector<std::uint16_t> SampleRadarColours();
std::vector<std::uint8_t> EncodeRadarColours(const std::vector<std::uint16_t>& colours);
void WriteSampleRadarColours(const Install& install);

}  // namespace datagen

// The test-data writer's overview map "multimap.rle": a picture of land and water coded in
// runs of at most 127 pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "Install.h"

namespace datagen {

// `land` holds width x height flags, row by row.
std::vector<std::uint8_t> EncodeMultimap(std::uint32_t width, std::uint32_t height,
                                         const std::vector<bool>& land);
// A 64 x 32 map: land in the left half, water in the right one.
std::vector<std::uint8_t> SampleMultimap();
void WriteSampleMultimap(const Install& install);

}  // namespace datagen

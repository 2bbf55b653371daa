// Test-data writer for the light files: "lightidx.mul", 100 entries of 12 bytes {u32 offset,
// u32 length, u16 width, u16 height} by light type, and "light.mul", each shape width x height
// signed bytes, row after row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Install.h"

namespace datagen {

struct LightShapeSpec {
    std::uint16_t width = 0, height = 0;
    std::vector<std::int8_t> values;  // width * height
};

// A 9 x 9 shape a test can recognise: value 31 - 3 x (distance in steps from the centre,
// the larger of the two axes), 31 in the middle and 19 on the edge.
LightShapeSpec TestLightShape();
// A round shape of diameter 2 x radius + 1 whose value falls from 31 at the centre to 0 at
// the rim.
LightShapeSpec RoundLightShape(std::int32_t radius);

struct LightFiles {
    std::vector<std::uint8_t> index, shapes;
};
// One index entry per type, 100 in all; a type without a shape gets a zero-sized entry.
LightFiles EncodeLightFiles(std::span<const std::optional<LightShapeSpec>> byType);
// Type 0 the test shape, types 1..30 round shapes of radius 10 + type, the rest empty.
LightFiles SampleLightFiles();
void WriteLightFiles(const Install& install, const LightFiles& files);
void WriteSampleLights(const Install& install);

}  // namespace datagen

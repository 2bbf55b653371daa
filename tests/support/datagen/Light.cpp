// Test-data writer for the light files.
#include "support/datagen/Light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ByteReader.h"

namespace datagen {

// Builds light shapes as grids of signed bytes, packs a list of them into an index and a data
// buffer, and hands both to the install as files. The square test shape takes its values from the
// larger axis distance to cell (4, 4), the round ones from the straight distance. The index holds
// positions in the data buffer made by the same call, so the two must be written together.
LightShapeSpec TestLightShape() {
    LightShapeSpec shape{9, 9, {}};
    for (std::int32_t y = 0; y < 9; ++y)
        for (std::int32_t x = 0; x < 9; ++x)
            shape.values.push_back(
                static_cast<std::int8_t>(31 - 3 * std::max(std::abs(x - 4), std::abs(y - 4))));
    return shape;
}

LightShapeSpec RoundLightShape(std::int32_t radius) {
    const std::int32_t size = 2 * radius + 1;
    LightShapeSpec shape{static_cast<std::uint16_t>(size), static_cast<std::uint16_t>(size), {}};
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            // Distance as a share of the radius, which must be at least 1 because it divides here.
            // With radius 11, a cell five steps right of the centre gives 5 / 11 and the value 17;
            // the corners lie past 1.0 and get 0.
            const double d = std::hypot(x - radius, y - radius) / radius;
            shape.values.push_back(static_cast<std::int8_t>(d >= 1.0 ? 0 : std::lround(31 * (1.0 - d))));
        }
    }
    return shape;
}

LightFiles EncodeLightFiles(std::span<const std::optional<LightShapeSpec>> byType) {
    LightFiles files;
    velmor::ByteWriter index;
    for (std::size_t type = 0; type < 100; ++type) {
        const std::optional<LightShapeSpec> shape = type < byType.size() ? byType[type] : std::nullopt;
        // Taken before the values are appended, so it is where this shape starts: 81 for type 1
        // after a 9 x 9 type 0.
        const auto offset = static_cast<std::uint32_t>(files.shapes.size());
        if (!shape) {
            index.u32le(offset);
            index.u32le(0);
            index.u16le(0);
            index.u16le(0);
            continue;
        }
        for (const std::int8_t v : shape->values) files.shapes.push_back(static_cast<std::uint8_t>(v));
        index.u32le(offset);
        index.u32le(static_cast<std::uint32_t>(shape->values.size()));
        index.u16le(shape->width);
        index.u16le(shape->height);
    }
    files.index = index.take();
    return files;
}

LightFiles SampleLightFiles() {
    std::vector<std::optional<LightShapeSpec>> types(100);
    types[0] = TestLightShape();
    for (std::int32_t type = 1; type <= 30; ++type)
        types[static_cast<std::size_t>(type)] = RoundLightShape(10 + type);
    return EncodeLightFiles(types);
}

void WriteLightFiles(const Install& install, const LightFiles& files) {
    install.writeFile("lightidx.mul", files.index);
    install.writeFile("light.mul", files.shapes);
}

void WriteSampleLights(const Install& install) {
    WriteLightFiles(install, SampleLightFiles());
}

}  // namespace datagen

// Fuzz target: the light index and shapes from hostile bytes; the first two bytes give the
// length of the index part, the rest is the shapes file. Every shape read is inside its file and
// every value indexes the 32-entry brightening tables; a pass over a small picture with every
// shape stays inside the picture.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "shared/base/world/LightFiles.h"
#include "shared/base/world/Lighting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t split =
        std::min<std::size_t>(static_cast<std::size_t>(data[0] << 8 | data[1]), size - 2);
    const std::span<const std::uint8_t> index(data + 2, split), shapes(data + 2 + split, size - 2 - split);
    const LightShapes read = ReadLightShapes(index, shapes);
    std::vector<PlacedLight> lights;
    for (std::size_t type = 0; type < read.shapes.size(); ++type) {
        const auto& shape = read.shapes[type];
        if (!shape) continue;
        if (shape->values.size() !=
            static_cast<std::size_t>(shape->width) * static_cast<std::size_t>(shape->height))
            std::abort();
        for (const std::uint8_t v : shape->values)
            if (v > 31) std::abort();
        lights.push_back({static_cast<std::int32_t>(type) - 50, static_cast<std::int32_t>(type % 7) - 3,
                          &*shape, static_cast<LightKernel>(type % 10)});
    }
    std::vector<std::uint16_t> pixels(70 * 50, 0x7FFF);
    const SpanTarget target(plat::Surface16{70, 50, 70, pixels}, 123);
    LightRectColored(target, {-5, -5, 80, 60}, data[0] & 31, lights, false);
    LightRectPlain(target, {0, 0, 70, 50}, data[1] & 31, lights, true);
    return 0;
}

// Fuzzes the radar's colour table reader and its picture steps: a table reads only from a whole
// file, every colour at every light is a pixel that is never 0, and a view of fuzzed size turns
// into a frame of fuzzed size without touching anything outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "shared/base/gumps/RadarView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmor::Result<RadarColors> read = ReadRadarColors(std::span(data, size));
    if (read.ok() != (size >= kRadarColorCount * 2)) std::abort();
    if (size < 6) return 0;
    const std::int32_t light = static_cast<std::int8_t>(data[0]);
    const bool use565 = (data[1] & 1) != 0;
    for (std::size_t i = 0; i + 1 < size && i < 512; i += 2) {
        const auto colour = static_cast<std::uint16_t>(data[i] | data[i + 1] << 8);
        if (RadarPixel(colour, light, use565) == 0) std::abort();
    }
    // Views up to 64 x 64 into frames up to 128 x 128, with a guard after the frame.
    const std::int32_t vw = data[2] % 65, vh = data[3] % 65, w = data[4] % 129, h = data[5] % 129;
    std::vector<std::uint16_t> view(static_cast<std::size_t>(vw * vh), 0x1234);
    std::vector<std::uint16_t> turned(static_cast<std::size_t>(w * h) + 1, kRadarPlaceholder555);
    turned.back() = 0xBEEF;
    TurnRadarView(view, vw, vh, std::span(turned).first(turned.size() - 1), w, h, kRadarPlaceholder555);
    if (turned.back() != 0xBEEF) std::abort();
    RadarDot dot;
    for (int frame = 0; frame < 12; ++frame)
        dot.Blink(std::span(turned).first(turned.size() - 1), w, h, use565);
    if (turned.back() != 0xBEEF) std::abort();
    return 0;
}

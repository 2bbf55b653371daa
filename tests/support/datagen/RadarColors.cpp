// The radar colour table of the test data.
#include "RadarColors.h"

namespace datagen {

// Builds the whole colour table in memory, flattens it to bytes with the low byte first and stores
// the resulting 131072 bytes as one file.
std::vector<std::uint16_t> SampleRadarColours() {
    std::vector<std::uint16_t> colours(65536);
    // Entry 5, for example, becomes (13 << 5) | 2 = 0x01A2.
    for (std::size_t i = 0; i < 0x4000; ++i)
        colours[i] = static_cast<std::uint16_t>(((8 + (i & 15)) << 5) | 2);
    for (std::size_t i = 0x4000; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint16_t>((20u << 10) | (12u << 5) | (4 + (i & 7)));
    // Both fixed entries must be set after the loops, because the first loop also covers 3 and 4.
    colours[3] = 0x7FFF;
    colours[4] = 0x8000 | 0x001F;
    return colours;
}

std::vector<std::uint8_t> EncodeRadarColours(const std::vector<std::uint16_t>& colours) {
    std::vector<std::uint8_t> out;
    out.reserve(colours.size() * 2);
    for (std::uint16_t c : colours) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

void WriteSampleRadarColours(const Install& install) {
    install.writeFile("radarcol.mul", EncodeRadarColours(SampleRadarColours()));
}

}  // namespace datagen

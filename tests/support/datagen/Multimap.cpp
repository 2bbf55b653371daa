// The overview map of the test data.
#include "Multimap.h"

namespace datagen {

// Codes a land mask as width and height in little-endian, then one byte a run: the top bit marks
// land and the low seven bits hold the length. Longer runs are split, so 300 land pixels become FF
// FF AE (127 + 127 + 46). Rows are not kept apart, so a run may cross a row's end.
std::vector<std::uint8_t> EncodeMultimap(std::uint32_t width, std::uint32_t height,
                                         const std::vector<bool>& land) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : {width, height})
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    std::size_t i = 0;
    while (i < land.size()) {
        const bool kind = land[i];
        std::size_t n = 0;
        while (i + n < land.size() && land[i + n] == kind && n < 127) ++n;
        out.push_back(static_cast<std::uint8_t>((kind ? 0x80 : 0) | n));
        i += n;
    }
    return out;
}

std::vector<std::uint8_t> SampleMultimap() {
    std::vector<bool> land(64 * 32);
    for (std::size_t y = 0; y < 32; ++y)
        for (std::size_t x = 0; x < 64; ++x) land[y * 64 + x] = x < 32;
    // Each row gives the two bytes A0 20, so the file is 8 + 32 * 2 = 72 bytes.
    return EncodeMultimap(64, 32, land);
}

void WriteSampleMultimap(const Install& install) {
    install.writeFile("multimap.rle", SampleMultimap());
}

}  // namespace datagen

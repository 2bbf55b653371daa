// LandArt: checking land tile art.
#include "shared/base/render/LandArt.h"

#include <string>

// The row layout must add up to the stored pixels.
static_assert(LandArt::RowFirstPixel(43) + LandArt::RowWidth(43) == LandArt::kPixelCount);
static_assert(LandArt::RowFirstPixel(22) == 506 && LandArt::RowFirstPixel(23) == 550);

velmor::Result<LandArt> LandArt::Parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 * kPixelCount)
        return velmor::MakeError("land art of " + std::to_string(bytes.size()) + " bytes, " +
                                 std::to_string(2 * kPixelCount) + " needed");
    LandArt art;
    art.m_bytes.assign(bytes.begin(), bytes.begin() + 2 * kPixelCount);
    return art;
}

// Fuzz target: land tile art, checked and read row by row through a span target.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/render/SkipDrawHandler.h"

// Input the parser refuses ends the run at once; otherwise each row is decoded into one scratch
// array and applied to a static 50 by 44 buffer, which keeps its pixels from one input to the
// next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto art = LandArt::Parse(std::span<const std::uint8_t>(data, size));
    if (!art) return 0;
    static std::vector<std::uint16_t> ring(50 * 44);
    const SpanTarget target(plat::Surface16{44, 44, 50, ring}, static_cast<std::uint32_t>(size));
    std::array<std::uint16_t, LandArt::kSize> pixels{};
    for (std::int32_t r = 0; r < LandArt::kSize; ++r) {
        const auto bytes = art->RowBytes(r);
        // Two bytes make a pixel, so the span covers this row only and not what a longer earlier
        // row left in the array.
        const auto count = bytes.size() / 2;
        DecodePixels(bytes, pixels);
        target.Apply(SpanHueAll, LandArt::RowFirstColumn(r), r,
                     std::span<const std::uint16_t>(pixels.data(), count));
    }
    return 0;
}

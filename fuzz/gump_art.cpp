// Fuzz target: gump art items as "gumpidx.mul"/"gumpart.mul" give them, checked, expanded row by
// row, drawn clipped into a small block and looked up pixel by pixel.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/ui/GumpArt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    // Bytes 0-3: the index extra (width << 16 | height); 4-5 place the drawing; the rest is the item.
    const auto extra = static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                 static_cast<std::uint32_t>(data[3]) << 24);
    const auto x = static_cast<std::int8_t>(data[4]), y = static_cast<std::int8_t>(data[5]);
    const std::span<const std::uint8_t> bytes(data + 6, size - 6);
    auto art = ReadGumpArtView(bytes, extra);
    if (!art) return 0;
    std::array<std::uint16_t, kGumpArtLineWidth> line{};
    const std::int32_t rows = art->height < 64 ? art->height : 64;
    for (std::int32_t row = -1; row <= rows; ++row) ExpandGumpArtRow(*art, row, line);
    static std::vector<std::uint16_t> block(37 * 29);
    DrawGumpArtView(SpanCopyNonZero, *art, {0, 0, 37, 29}, x, y, block, 37, 29);
    DrawGumpArtView(SpanCopy, *art, {-5, 3, 90, 20}, x, y, block, 37, 29);
    for (std::int32_t py = -1; py <= rows; py += 3)
        for (std::int32_t px = -1; px <= art->width && px < 1100; px += 7)
            (void)GumpArtViewPixel(*art, px, py);
    return 0;
}

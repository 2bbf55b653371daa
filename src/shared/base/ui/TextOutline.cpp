// AddTextOutline.
#include "shared/base/ui/TextOutline.h"

// Outlines text in place, in one pass that reads and writes the same pixels.
void AddTextOutline(std::span<std::uint16_t> pixels, std::int32_t width, std::int32_t height,
                    std::uint16_t colour) {
    // The neighbour access below has no range check, so a border must exist on all sides; a 3 x 3
    // picture has just (1, 1) to examine.
    if (height <= 2 || width <= 2 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint16_t& {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    };
    for (std::int32_t y = 1; y < height - 1; ++y)
        for (std::int32_t x = 1; x < width - 1; ++x) {
            const std::uint16_t p = at(x, y);
            // Without the colour test, outline just written to the right or below would be
            // outlined in turn.
            if (p == 0 || p == colour) continue;
            for (std::int32_t dy = -1; dy <= 1; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    if ((dx != 0 || dy != 0) && at(x + dx, y + dy) == 0) at(x + dx, y + dy) = colour;
        }
}

// The radar's picture.
#include "shared/base/gumps/RadarView.h"

#include <algorithm>

#include "core/ByteReader.h"

// The size check comes first, so every readU16LE in the loop has two bytes left and value() always
// finds a result. Bytes beyond the table are ignored.
velmor::Result<RadarColors> ReadRadarColors(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kRadarColorCount * 2)
        return velmor::MakeError(std::to_string(bytes.size()) + " bytes where 131072 are needed");
    RadarColors colors(kRadarColorCount);
    velmor::ByteReader in(bytes);
    for (std::uint16_t& c : colors) c = in.readU16LE().value();
    return colors;
}

std::int32_t RadarLightLevel(std::int32_t global, std::int32_t personal, bool ghost) {
    if (ghost) return 0;
    // A personal light stronger than the global one gives full brightness, not a negative level:
    // global 12 and personal 20 make -8, clamped to 0.
    return std::clamp(global - personal, 0, 31);
}

std::uint16_t RadarPixel(std::uint16_t colour, std::int32_t light, bool use565) {
    // Bit 15 goes before the comparison, so 0xFFFF counts as white as well.
    colour &= 0x7FFF;
    if (colour == 0x7FFF) colour = 0x7BDE;
    const std::int32_t l = std::clamp(light, 0, 31);
    // Level 0 keeps a channel as it is, and level 31 leaves 1/32 of it, which rounds down to 0.
    // White at level 16 has channels of 30 that become 30 * 16 / 32 = 15, packed as 0x3DEF in
    // 5-5-5 or 0x7BCF in 5-6-5.
    auto dark = [l](std::uint32_t c) { return c * static_cast<std::uint32_t>(32 - l) / 32; };
    const std::uint32_t r = dark((colour >> 10) & 31), g = dark((colour >> 5) & 31), b = dark(colour & 31);
    const std::uint32_t packed = use565 ? (r << 11) | (g << 6) | b : (r << 10) | (g << 5) | b;
    // The lowest blue bit is forced on, so even black comes out as 1. RadarDot relies on this,
    // since it takes a saved pixel of 0 to mean that nothing is saved.
    return static_cast<std::uint16_t>(packed | 1);
}

std::uint16_t RadarLandColour(const RadarColors& colors, std::uint32_t id) {
    // The grey is returned in 5-5-5 whatever the display format, like the table's own entries.
    if (id >= 0x4000 || id == 2 || id >= colors.size()) return kRadarPlaceholder555;
    return colors[id];
}

namespace {
// `shade(h, level)` gives colour `level` of hue h's 32.
template <typename Shade>
std::uint16_t ItemColour(const RadarColors& colors, std::uint16_t graphic, std::uint16_t hue,
                         std::size_t hueCount, Shade shade) {
    // The mask keeps the index within 0x4000..0x7FFF, so a graphic of 0x4005 shares the entry of
    // graphic 5.
    const std::size_t entry = 0x4000u + (graphic & 0x3FFFu);
    const std::uint16_t colour =
        entry < colors.size() ? static_cast<std::uint16_t>(colors[entry] & 0x7FFF) : 0;
    if (hue == 0 || hue > 1024 || hue > hueCount) return colour;
    // The red channel alone picks the level in the hue, as if the colour were grey. Colour 0x5294
    // has red 20, so hue 5 gives level 20 of table row 4.
    return shade(hue - 1u, static_cast<std::size_t>(colour >> 10) & 31);
}
}  // namespace

std::uint16_t RadarItemColour(const RadarColors& colors, std::uint16_t graphic, std::uint16_t hue,
                              std::span<const std::array<std::uint16_t, 32>> hues) {
    return ItemColour(colors, graphic, hue, hues.size(),
                      [&](std::size_t h, std::size_t level) { return hues[h][level]; });
}

std::uint16_t RadarItemColour(const RadarColors& colors, std::uint16_t graphic, std::uint16_t hue,
                              std::span<const HueEntry> hues) {
    return ItemColour(colors, graphic, hue, hues.size(),
                      [&](std::size_t h, std::size_t level) { return hues[h].colors[level]; });
}

std::optional<RadarCell> RadarLandCell(std::int32_t x, std::int32_t y, const RadarFacet& facet,
                                       bool dungeon) {
    // The dungeon part is the strip from wrapWidth up to fullWidth, x 5120..6143 with the default
    // facet. Nothing wraps here, so a view near its border shows the placeholder instead of the
    // main part.
    if (dungeon) {
        if (x < facet.wrapWidth || x >= facet.fullWidth || y < 0 || y >= facet.fullHeight)
            return std::nullopt;
        return RadarCell{x, y};
    }
    // One wrap each way: with a width of 5120, x = -3 becomes 5117 and x = 5125 becomes 5. A cell
    // more than a whole width outside is still out of range afterwards and is refused below.
    if (x < 0) x += facet.wrapWidth;
    if (x >= facet.wrapWidth) x -= facet.wrapWidth;
    if (y < 0) y += facet.wrapHeight;
    if (y >= facet.wrapHeight) y -= facet.wrapHeight;
    if (x < 0 || x >= facet.wrapWidth || y < 0 || y >= facet.wrapHeight) return std::nullopt;
    return RadarCell{x, y};
}

void TurnRadarView(std::span<const std::uint16_t> view, std::int32_t viewWidth, std::int32_t viewHeight,
                   std::span<std::uint16_t> turned, std::int32_t width, std::int32_t height,
                   std::uint16_t placeholder) {
    // Both buffers are checked against their sizes up front, because the loops index them without
    // further checks.
    if (viewWidth <= 0 || viewHeight <= 0 || width <= 0 || height <= 0) return;
    if (view.size() < static_cast<std::size_t>(viewWidth) * static_cast<std::size_t>(viewHeight)) return;
    if (turned.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
    auto put = [&](std::int32_t x, std::int32_t y, std::uint16_t pixel) {
        std::uint16_t& target = turned[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)];
        if (target == placeholder) target = pixel;
    };
    for (std::int32_t b = 0; b < viewHeight; ++b) {
        for (std::int32_t k = 1; k < viewWidth; ++k) {
            // A step along k goes right and down, a step along b left and down. In an image 200
            // wide, cell b = 0, k = 1 lands at (100, 1) and cell b = 1, k = 1 at (99, 2).
            const std::int32_t x = width / 2 - 1 - b + k, y = b + k;
            if (x < 0 || x >= width || y + 1 >= height) break;
            const std::uint16_t pixel =
                view[static_cast<std::size_t>(b) * static_cast<std::size_t>(viewWidth) +
                     static_cast<std::size_t>(k)];
            put(x, y, pixel);
            // Within a row x - y is constant, and from row to row it changes by 2, so the first
            // put reaches only every other diagonal. The pixel below fills the diagonals between,
            // which would otherwise stay placeholder grey.
            put(x, y + 1, pixel);
        }
    }
}

namespace {
std::uint16_t* DotOf(std::span<std::uint16_t> turned, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::size_t at = static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(width / 2);
    return at < turned.size() ? &turned[at] : nullptr;
}
}  // namespace

void RadarDot::Restart(std::span<std::uint16_t> turned, std::int32_t width, std::int32_t height,
                       bool use565) {
    // The old saved pixel belongs to the previous picture and is dropped, so the turned image must
    // be freshly filled before this call. A counter of 100 then passes the threshold in Blink at
    // once.
    savedPixel = 0;
    counter = 100;
    Blink(turned, width, height, use565);
}

void RadarDot::Blink(std::span<std::uint16_t> turned, std::int32_t width, std::int32_t height, bool use565) {
    // After a switch the counter is 0, so four calls return here and the fifth switches again.
    if (++counter < 5) return;
    counter = 0;
    std::uint16_t* dot = DotOf(turned, width, height);
    if (dot == nullptr) return;
    // A saved pixel of 0 means the map is showing; any other value means the dot is white and this
    // is the pixel to put back.
    if (savedPixel == 0) {
        savedPixel = *dot;
        *dot = use565 ? 0xFFFF : 0x7FFF;
    } else {
        *dot = savedPixel;
        savedPixel = 0;
    }
}

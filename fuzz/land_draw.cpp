// Fuzz target: random land art and textures through the flat-tile and triangle drawers, into a
// ring target, with clip rectangles and vertices from the input.
//
// Input: u8 flags (bit 0 grey, bits 1-2 size code 0..3), 3 vertices of { i16le x | i16le y |
// u8 corner | u8 darkness }, a clip of 4 x i16le, i16le tile x, i16le tile y, then the rest as
// the texture and (its first 2024 bytes) the land art.
#include <cstdint>
#include <span>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/LandDraw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool tables = [] {
        BuildColorTables();
        return true;
    }();
    (void)tables;
    velmor::ByteReader in(data, size);
    const std::uint8_t flags = in.readU8().valueOr(0);
    TriangleVertex v[3];
    for (TriangleVertex& vertex : v) {
        vertex.x = in.readI16LE().valueOr(0);
        vertex.y = in.readI16LE().valueOr(0);
        vertex.corner = in.readU8().valueOr(1);
        vertex.darkness = in.readU8().valueOr(0);
    }
    ClipRect clip;
    clip.left = in.readI16LE().valueOr(0);
    clip.top = in.readI16LE().valueOr(0);
    clip.right = in.readI16LE().valueOr(200);
    clip.bottom = in.readI16LE().valueOr(150);
    const std::int32_t tileX = in.readI16LE().valueOr(0), tileY = in.readI16LE().valueOr(0);
    const std::span<const std::uint8_t> rest = in.rest();

    static std::vector<std::uint16_t> ring(210 * 150);
    const SpanTarget target(plat::Surface16{200, 150, 210, ring},
                            static_cast<std::uint32_t>(size % ring.size()));
    SetSpanTarget(target);
    const TextureView texture{rest, (flags >> 1) & 3};
    const bool grey = (flags & 1) != 0;
    if (grey)
        DrawTexturedTriangleGrey(target, texture, v[0], v[1], v[2], clip);
    else
        DrawTexturedTriangle(target, texture, v[0], v[1], v[2], clip);
    const LandArtView art{rest.first(std::min(rest.size(), kLandArtBytes))};
    DrawLandArt(art, tileX, tileY, clip, grey);
    return 0;
}

// Drawing of the ground: flat land diamonds and the textured triangles of stretched tiles.
#include "shared/base/world/LandDraw.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"

LandTileRows BuildLandTileRows() {
    LandTileRows rows;
    for (std::int32_t r = 0; r < kLandTileSize; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (r <= 21) {
            rows.firstColumn[i] = 21 - r;
            rows.width[i] = 2 * r + 2;
            rows.firstPixel[i] = r * (r + 1);
        } else {
            // The stored row starts at 506 + 44 (r - 22) - (r - 22)(r - 23); drawn without its
            // first pixel.
            rows.firstColumn[i] = r - 21;
            rows.width[i] = 86 - 2 * r;
            rows.firstPixel[i] = 506 + 44 * (r - 22) - (r - 22) * (r - 23) + 1;
        }
        rows.endColumn[i] = rows.firstColumn[i] + rows.width[i];
    }
    return rows;
}

namespace {

const LandTileRows g_rows = BuildLandTileRows();

std::set<std::uint32_t> g_reportedArt;

std::uint16_t PixelAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    return static_cast<std::uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

LandArtView WholeLandArt(std::uint32_t artId) {
    std::span<const std::uint8_t> bytes = GetArtBytes(artId);
    if (bytes.empty()) return {};
    if (bytes.size() < kLandArtBytes) {
        if (g_reportedArt.insert(artId).second)
            QZReport::warning(
                "GetLandArtOrDefault: land art %u holds %zu bytes, %zu needed; drawn as land art 0.\n", artId,
                bytes.size(), kLandArtBytes);
        return {};
    }
    return {bytes.first(kLandArtBytes)};
}

// The row buffer of the drawers; the world is drawn on the main thread only.
std::vector<std::uint16_t>& RowBuffer(std::size_t size) {
    static std::vector<std::uint16_t> row;
    if (row.size() < size) row.resize(size);
    return row;
}

}  // namespace

const LandTileRows& LandRows() {
    return g_rows;
}

void ForgetLandArtReports() {
    g_reportedArt.clear();
}

LandArtView GetLandArtOrDefault(std::uint32_t artId) {
    if (LandArtView art = WholeLandArt(artId & 0x7FFF)) return art;
    return WholeLandArt(0);
}

void DrawLandArt(const LandArtView& art, std::int32_t x, std::int32_t y, const ClipRect& clip, bool grey) {
    if (art.bytes.size() < kLandArtBytes) return;
    const std::int32_t c0 = clip.left > x ? clip.left - x : 0;
    const std::int32_t c1 = clip.right < x + kLandTileSize ? clip.right - x : kLandTileSize;
    if (c0 >= c1) return;
    const std::int32_t r0 = clip.top > y ? clip.top - y : 0;
    const std::int32_t r1 = clip.bottom < y + kLandTileSize ? clip.bottom - y : kLandTileSize - 1;
    const SpanTarget& target = GetSpanTarget();
    const auto& greyTable = GraphicManager::GreyTable();
    std::array<std::uint16_t, kLandTileSize> row{};
    for (std::int32_t r = std::max(r0, 0); r < std::min(r1, kLandTileSize); ++r) {
        const auto i = static_cast<std::size_t>(r);
        const std::int32_t from = std::max(g_rows.firstColumn[i], c0);
        const std::int32_t to = std::min(g_rows.endColumn[i], c1);
        if (from >= to) continue;
        const auto first = static_cast<std::size_t>(g_rows.firstPixel[i] + from - g_rows.firstColumn[i]);
        const auto count = static_cast<std::size_t>(to - from);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint16_t p = PixelAt(art.bytes, first + k);
            row[k] = grey ? greyTable[p & 0x7FFF] : p;
        }
        target.Apply(SpanCopy, x + from, y + r, std::span<const std::uint16_t>(row.data(), count));
    }
}

void DrawLandTile(std::uint32_t artId, std::int32_t x, std::int32_t y, const ClipRect& clip) {
    DrawLandArt(GetLandArtOrDefault(artId), x, y, clip, false);
}

void DrawLandTileGrey(std::uint32_t artId, std::int32_t x, std::int32_t y, const ClipRect& clip) {
    DrawLandArt(GetLandArtOrDefault(artId), x, y, clip, true);
}

bool IsTopBottomDiagonalFlatter(std::int8_t top, std::int8_t right, std::int8_t bottom, std::int8_t left) {
    return std::abs(top - bottom) <= std::abs(right - left);
}

bool IsWholeTexture(const TextureView& texture) {
    const std::size_t side = static_cast<std::size_t>(TextureSide(texture.sizeCode));
    return side != 0 && texture.bytes.size() >= 2 * side * side;
}

namespace {

// An edge of the triangle: x, u, v and darkness in fixed point at its start row, and their
// steps per row. Values at row y are start + (y - startY) * step, as stepping row by row gives.
struct Edge {
    std::int64_t startY = 0;
    std::int64_t x = 0, u = 0, v = 0, d = 0;
    std::int64_t dx = 0, du = 0, dv = 0, dd = 0;

    Edge() = default;
    Edge(const TriangleVertex& from, const TriangleVertex& to, std::int32_t side, std::int32_t xShift) {
        startY = from.y;
        const auto [fu, fv] = Corner(from.corner, side);
        const auto [tu, tv] = Corner(to.corner, side);
        x = (std::int64_t{from.x} + xShift) * (std::int64_t{1} << kFixedShift);
        u = std::int64_t{fu} << kFixedShift;
        v = std::int64_t{fv} << kFixedShift;
        d = std::int64_t{from.darkness} * (std::int64_t{1} << kFixedShift);
        const std::int64_t rows = std::int64_t{to.y} - from.y;
        if (rows <= 0) return;
        dx = (std::int64_t{to.x} - from.x) * (std::int64_t{1} << kFixedShift) / rows;
        du = (std::int64_t{tu} - fu) * (std::int64_t{1} << kFixedShift) / rows;
        dv = (std::int64_t{tv} - fv) * (std::int64_t{1} << kFixedShift) / rows;
        dd = (std::int64_t{to.darkness} - from.darkness) * (std::int64_t{1} << kFixedShift) / rows;
    }
    void At(std::int64_t y, std::int64_t& ox, std::int64_t& ou, std::int64_t& ov, std::int64_t& od) const {
        const std::int64_t k = y - startY;
        ox = x + k * dx;
        ou = u + k * du;
        ov = v + k * dv;
        od = d + k * dd;
    }

    // Texture coordinates of a corner number.
    static std::pair<std::int32_t, std::int32_t> Corner(std::int32_t corner, std::int32_t side) {
        const std::int32_t last = side - 1;
        switch (corner) {
            case 2:
                return {last, 0};
            case 3:
                return {last, last};
            case 4:
                return {0, last};
            default:
                return {0, 0};
        }
    }
};

bool FitsNarrow(std::int64_t first, std::int64_t step, std::int64_t steps) {
    constexpr std::int64_t low = INT32_MIN, high = INT32_MAX;
    if (first < low || first > high || step < low || step > high) return false;
    const std::int64_t end = first + steps * step;  // steps < 2^31 and |step| < 2^31: no overflow
    return end >= low && end <= high;
}

// One row of a triangle: texels stepped across the texture, shaded by the darkness row. `Fixed`
// is the width of the stepped values; the narrow one keeps them all in registers.
// Out of line, so that the row loop has the registers to itself.
template <typename Fixed, bool grey>
[[gnu::noinline]] void ShadeSpan(const std::uint8_t* texture, std::int32_t side, std::uint32_t last, Fixed u,
                                 Fixed v, Fixed d, Fixed su, Fixed sv, Fixed sd, std::uint16_t* out,
                                 std::size_t count) {
    const auto& greyTable = GraphicManager::GreyTable();
    const std::size_t pitch = static_cast<std::size_t>(side);
    // The darkness row moves one way only: equal at both ends, it is the same throughout.
    const auto rowOf = [](Fixed at) {
        return static_cast<std::size_t>(std::clamp<Fixed>(at >> kFixedShift, 0, 31));
    };
    const std::size_t firstRow = rowOf(d);
    const bool oneRow =
        firstRow == rowOf(static_cast<Fixed>(std::int64_t{d} + static_cast<std::int64_t>(count - 1) * sd));
    const auto texelAt = [&](Fixed tu, Fixed tv) {
        // The masks keep every look-up inside its table whatever the corners were.
        const std::size_t at = (static_cast<std::uint32_t>(tv >> kFixedShift) & last) * pitch +
                               (static_cast<std::uint32_t>(tu >> kFixedShift) & last);
        std::uint16_t texel;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&texel, texture + 2 * at, sizeof texel);
        else
            texel = static_cast<std::uint16_t>(texture[2 * at] | texture[2 * at + 1] << 8);
        if constexpr (grey) texel = greyTable[texel & 0x7FFF];
        return texel;
    };
    if (oneRow) {
        const auto& red = g_channelScaleRed[firstRow];
        const auto& green = g_channelScaleGreen[firstRow];
        const auto& blue = g_channelScaleBlue[firstRow];
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint16_t texel = texelAt(u, v);
            out[k] = static_cast<std::uint16_t>(red[(texel >> 10) & 31] | green[(texel >> 5) & 31] |
                                                blue[texel & 31]);
            u += su;
            v += sv;
        }
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint16_t texel = texelAt(u, v);
        const std::size_t row = rowOf(d);
        out[k] = static_cast<std::uint16_t>(g_channelScaleRed[row][(texel >> 10) & 31] |
                                            g_channelScaleGreen[row][(texel >> 5) & 31] |
                                            g_channelScaleBlue[row][texel & 31]);
        u += su;
        v += sv;
        d += sd;
    }
}

void RasteriseTriangle(const SpanTarget& target, const TextureView& texture, const TriangleVertex& a,
                       const TriangleVertex& b, const TriangleVertex& c, const ClipRect& clipIn, bool grey) {
    if (!IsWholeTexture(texture) || !target.IsValid()) return;
    const std::int32_t side = TextureSide(texture.sizeCode);
    const TriangleVertex* v[3] = {&a, &b, &c};
    std::int32_t top = 0, bottom = 0;
    for (std::int32_t i = 1; i < 3; ++i) {
        if (v[i]->y < v[top]->y) top = i;
        if (v[i]->y > v[bottom]->y) bottom = i;
    }
    if (v[bottom]->y <= v[top]->y) return;
    const TriangleVertex& T = *v[top];
    const TriangleVertex& B = *v[bottom];
    const TriangleVertex& M = *v[3 - top - bottom];

    // The chains: each is one edge, or two joined at the middle vertex.
    Edge left, right, leftLower, rightLower;
    bool middleOnLeft = false;
    const bool flatTop = T.y == M.y;
    if (flatTop) {
        const bool middleFirst = M.x <= T.x;
        const TriangleVertex& l = middleFirst ? M : T;
        const TriangleVertex& r = middleFirst ? T : M;
        left = Edge(l, B, side, -1);
        right = Edge(r, B, side, 0);
    } else {
        if (T.x == B.x)
            middleOnLeft = M.x <= T.x;
        else if (T.x == M.x)
            middleOnLeft = T.x < B.x;
        else if (B.y == M.y)
            middleOnLeft = M.x <= B.x;
        else  // slope top-bottom >= slope top-middle, both rows counts positive
            // 128-bit products: corners far outside any window must not overflow.
            middleOnLeft = static_cast<__int128>(std::int64_t{B.x} - T.x) * (std::int64_t{M.y} - T.y) >=
                           static_cast<__int128>(std::int64_t{M.x} - T.x) * (std::int64_t{B.y} - T.y);
        if (middleOnLeft) {
            left = Edge(T, M, side, -1);
            leftLower = Edge(M, B, side, -1);
            right = Edge(T, B, side, 0);
        } else {
            left = Edge(T, B, side, -1);
            right = Edge(T, M, side, 0);
            rightLower = Edge(M, B, side, 0);
        }
    }

    const ClipRect clip = IntersectRect(clipIn, target.Bounds());
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    const std::int64_t firstRow = std::max<std::int64_t>(T.y, clip.top);
    const std::int64_t lastRow = std::min<std::int64_t>(B.y, std::int64_t{clip.bottom} - 1);
    const std::uint32_t last = static_cast<std::uint32_t>(side - 1);
    std::vector<std::uint16_t>& out = RowBuffer(static_cast<std::size_t>(clip.right - clip.left));
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        const bool lower = !flatTop && y > M.y;
        const Edge& le = lower && middleOnLeft ? leftLower : left;
        const Edge& re = lower && !middleOnLeft ? rightLower : right;
        std::int64_t lx, lu, lv, ld, rx, ru, rv, rd;
        le.At(y, lx, lu, lv, ld);
        re.At(y, rx, ru, rv, rd);
        const std::int64_t xl = lx >> kFixedShift, xr = rx >> kFixedShift;
        const std::int64_t span = xr - xl + 1;
        if (span <= 0) continue;
        const std::int64_t from = std::max<std::int64_t>(xl, clip.left);
        const std::int64_t to = std::min<std::int64_t>(grey ? xr + 1 : xr, clip.right);
        if (from >= to) continue;  // before the divisions: most rows of a small clip miss it
        const std::int64_t su = (ru - lu) / span, sv = (rv - lv) / span, sd = (rd - ld) / span;
        const std::int64_t skip = from - xl;
        const std::int64_t u = lu + skip * su, vv = lv + skip * sv, d = ld + skip * sd;
        const auto count = static_cast<std::size_t>(to - from);
        const auto steps = static_cast<std::int64_t>(count - 1);
        // Each value runs straight from its first to its last pixel: when both ends fit in 32
        // bits, so does every pixel between, and the narrow loop gives the same pixels.
        const bool narrow = FitsNarrow(u, su, steps) && FitsNarrow(vv, sv, steps) && FitsNarrow(d, sd, steps);
        const std::uint8_t* texels = texture.bytes.data();
        if (narrow && grey)
            ShadeSpan<std::int32_t, true>(texels, side, last, u, vv, d, su, sv, sd, out.data(), count);
        else if (narrow)
            ShadeSpan<std::int32_t, false>(texels, side, last, u, vv, d, su, sv, sd, out.data(), count);
        else if (grey)
            ShadeSpan<std::int64_t, true>(texels, side, last, u, vv, d, su, sv, sd, out.data(), count);
        else
            ShadeSpan<std::int64_t, false>(texels, side, last, u, vv, d, su, sv, sd, out.data(), count);
        target.Apply(SpanCopy, static_cast<std::int32_t>(from), static_cast<std::int32_t>(y),
                     std::span<const std::uint16_t>(out.data(), count));
    }
}

}  // namespace

void DrawTexturedTriangle(const SpanTarget& target, const TextureView& texture, const TriangleVertex& a,
                          const TriangleVertex& b, const TriangleVertex& c, const ClipRect& clip) {
    RasteriseTriangle(target, texture, a, b, c, clip, false);
}

void DrawTexturedTriangleGrey(const SpanTarget& target, const TextureView& texture, const TriangleVertex& a,
                              const TriangleVertex& b, const TriangleVertex& c, const ClipRect& clip) {
    RasteriseTriangle(target, texture, a, b, c, clip, true);
}

// Drawing of the ground: flat land diamonds and the textured triangles of stretched tiles.
#include "shared/base/world/LandDraw.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/PixelBlocks.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"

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

// A texture's texels shaded by each darkness row, each row made when first drawn with: a texel
// is then drawn by one look-up. Kept by texture number until the data cache's content changes
// (as checked art is), and dropped whole when the rows outgrow their bound.
struct ShadedTexture {
    std::span<const std::uint8_t> bytes;  // the texels the rows were made from
    std::int32_t side = 0;
    std::array<std::vector<std::uint16_t>, 32> rows;
};
// What the drawers keep of the data files' content: emptied when that content changes and
// when what it holds outgrows its bound.
template <typename Map>
struct KeptForContent {
    Map entries;
    std::uint32_t contentVersion = 0;
    std::size_t bytes = 0;

    Map& Current(std::size_t bound) {
        if (const std::uint32_t version = CDHDCache::ContentVersion();
            version != contentVersion || bytes > bound) {
            entries.clear();
            bytes = 0;
            contentVersion = version;
        }
        return entries;
    }
};
KeptForContent<std::unordered_map<std::int32_t, ShadedTexture>> g_shaded;
constexpr std::size_t kShadedBytes = 16u << 20;

ShadedTexture* ShadedTextureOf(const TextureView& texture, std::int32_t side) {
    if (texture.number <= 0) return nullptr;
    auto& cache = g_shaded;
    ShadedTexture& shaded = cache.Current(kShadedBytes)[texture.number];
    // The same number read again in the same content is the same texture; anything else
    // (another size, another view of the bytes) starts afresh.
    if (shaded.side != side || shaded.bytes.data() != texture.bytes.data() ||
        shaded.bytes.size() != texture.bytes.size()) {
        for (auto& row : shaded.rows) {
            cache.bytes -= std::min(cache.bytes, 2 * row.size());
            row = {};
        }
        shaded.side = side;
        shaded.bytes = texture.bytes;
    }
    return &shaded;
}

// Row `row` of a shaded texture: every texel as the shading loop draws it.
const std::uint16_t* ShadedRow(ShadedTexture& shaded, std::size_t row) {
    std::vector<std::uint16_t>& texels = shaded.rows[row];
    if (texels.empty()) {
        const auto& red = g_channelScaleRed[row];
        const auto& green = g_channelScaleGreen[row];
        const auto& blue = g_channelScaleBlue[row];
        const auto count = static_cast<std::size_t>(shaded.side) * static_cast<std::size_t>(shaded.side);
        texels.resize(count);
        for (std::size_t at = 0; at < count; ++at) {
            const std::uint16_t texel = PixelAt(shaded.bytes, at);
            texels[at] = static_cast<std::uint16_t>(red[(texel >> 10) & 31] | green[(texel >> 5) & 31] |
                                                    blue[texel & 31]);
        }
        g_shaded.bytes += 2 * count;
    }
    return texels.data();
}

// n / span rounded toward zero (span > 0), from the reciprocal of the span: the double
// quotient lies within one of the exact one while |n| < 2^50, and one step corrects it. Divisions
// cost a row and an edge more than the rest of their set-up.
std::int64_t QuotientTowardZero(std::int64_t n, std::int64_t span, double inverse) {
    constexpr std::int64_t kNear = std::int64_t{1} << 50;
    if (n >= kNear || n <= -kNear) return n / span;
    std::int64_t q = static_cast<std::int64_t>(static_cast<double>(n) * inverse);
    const std::int64_t r = n - q * span;
    if (n >= 0) {
        if (r < 0)
            --q;
        else if (r >= span)
            ++q;
    } else {
        if (r > 0)
            ++q;
        else if (r <= -span)
            --q;
    }
    return q;
}

// 1 / n, for the spans and edge heights of tiles, which are short.
constexpr std::int64_t kInverses = 256;
const std::array<double, kInverses> g_inverses = [] {
    std::array<double, kInverses> inverses{};
    for (std::int64_t n = 1; n < kInverses; ++n) inverses[static_cast<std::size_t>(n)] = 1.0 / static_cast<double>(n);
    return inverses;
}();
double Inverse(std::int64_t n) {
    return n < kInverses ? g_inverses[static_cast<std::size_t>(n)] : 1.0 / static_cast<double>(n);
}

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
        const double inverse = Inverse(rows);
        dx = QuotientTowardZero((std::int64_t{to.x} - from.x) * (std::int64_t{1} << kFixedShift), rows, inverse);
        du = QuotientTowardZero((std::int64_t{tu} - fu) * (std::int64_t{1} << kFixedShift), rows, inverse);
        dv = QuotientTowardZero((std::int64_t{tv} - fv) * (std::int64_t{1} << kFixedShift), rows, inverse);
        dd = QuotientTowardZero((std::int64_t{to.darkness} - from.darkness) * (std::int64_t{1} << kFixedShift),
                                rows, inverse);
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
                                 std::size_t count, ShadedTexture* shaded) {
    const std::uint16_t* greyTable = grey ? GraphicManager::GreyTable().data() : nullptr;
    const std::size_t pitch = static_cast<std::size_t>(side);
    // Pixels of one darkness row, with that row's channel tables.
    const auto shade = [&](std::size_t row, std::size_t n) {
        if (shaded != nullptr) {
            const std::uint16_t* texels = ShadedRow(*shaded, row);
            for (std::size_t k = 0; k < n; ++k) {
                out[k] = texels[(static_cast<std::uint32_t>(v >> kFixedShift) & last) * pitch +
                                (static_cast<std::uint32_t>(u >> kFixedShift) & last)];
                u += su;
                v += sv;
            }
            out += n;
            return;
        }
        const auto& red = g_channelScaleRed[row];
        const auto& green = g_channelScaleGreen[row];
        const auto& blue = g_channelScaleBlue[row];
        for (std::size_t k = 0; k < n; ++k) {
            // The masks keep every look-up inside its table whatever the corners were.
            const std::size_t at = (static_cast<std::uint32_t>(v >> kFixedShift) & last) * pitch +
                                   (static_cast<std::uint32_t>(u >> kFixedShift) & last);
            std::uint16_t texel;
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(&texel, texture + 2 * at, sizeof texel);
            else
                texel = static_cast<std::uint16_t>(texture[2 * at] | texture[2 * at + 1] << 8);
            if constexpr (grey) texel = greyTable[texel & 0x7FFF];
            out[k] = static_cast<std::uint16_t>(red[(texel >> 10) & 31] | green[(texel >> 5) & 31] |
                                                blue[texel & 31]);
            u += su;
            v += sv;
        }
        out += n;
    };
    // Pixel k has the darkness d + k * sd, which moves one way only: its row changes at a few
    // pixels, so the span is shaded in runs of one row, each ending where the darkness first
    // crosses into the next row.
    const std::int64_t step = sd;
    const auto rowOf = [](std::int64_t at) {
        return static_cast<std::size_t>(std::clamp<std::int64_t>(at >> kFixedShift, 0, 31));
    };
    // Most spans keep one row from end to end.
    if (const std::size_t first = rowOf(d);
        first == rowOf(std::int64_t{d} + static_cast<std::int64_t>(count - 1) * step)) {
        shade(first, count);
        return;
    }
    for (std::size_t k = 0; k < count;) {
        const std::int64_t at = std::int64_t{d} + static_cast<std::int64_t>(k) * step;
        const std::size_t row = rowOf(at);
        std::int64_t run = static_cast<std::int64_t>(count - k);
        if (step > 0 && row < 31) {
            const std::int64_t next = static_cast<std::int64_t>(row + 1) << kFixedShift;  // above `at`
            run = std::min(run, (next - at + step - 1) / step);
        } else if (step < 0 && row > 0) {
            const std::int64_t floor = static_cast<std::int64_t>(row) << kFixedShift;  // at or below `at`
            run = std::min(run, (at - floor) / -step + 1);
        }
        shade(row, static_cast<std::size_t>(run));
        k += static_cast<std::size_t>(run);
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

    // Every drawn pixel lies in the triangle's rows and, the left edge starting a pixel early,
    // in columns min x - 1 to max x: a triangle that misses the clip needs no edges.
    const ClipRect clip = IntersectRect(clipIn, target.Bounds());
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    const std::int64_t firstRow = std::max<std::int64_t>(T.y, clip.top);
    const std::int64_t lastRow = std::min<std::int64_t>(B.y, std::int64_t{clip.bottom} - 1);
    if (firstRow > lastRow) return;
    const std::int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    if (maxX + 1 < clip.left || minX - 1 >= clip.right) return;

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

    const std::uint32_t last = static_cast<std::uint32_t>(side - 1);
    // The grey table is not the texture's: grey rows shade each texel as they draw it.
    ShadedTexture* shaded = grey ? nullptr : ShadedTextureOf(texture, side);
    std::vector<std::uint16_t>& out = RowBuffer(static_cast<std::size_t>(clip.right - clip.left));
    std::size_t rowIndex = target.RowIndex(static_cast<std::int32_t>(firstRow));
    for (std::int64_t y = firstRow; y <= lastRow; ++y, rowIndex = target.NextRowIndex(rowIndex)) {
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
        const double inverse = Inverse(span);
        const std::int64_t su = QuotientTowardZero(ru - lu, span, inverse);
        const std::int64_t sv = QuotientTowardZero(rv - lv, span, inverse);
        const std::int64_t sd = QuotientTowardZero(rd - ld, span, inverse);
        const std::int64_t skip = from - xl;
        const std::int64_t u = lu + skip * su, vv = lv + skip * sv, d = ld + skip * sd;
        const auto count = static_cast<std::size_t>(to - from);
        const auto steps = static_cast<std::int64_t>(count - 1);
        // Straight into the target, unless the row crosses the ring's seam.
        const std::span<std::uint16_t> direct = target.RowPixels(rowIndex, static_cast<std::int32_t>(from), count);
        std::uint16_t* pixels = direct.empty() ? out.data() : direct.data();
        // Each value runs straight from its first to its last pixel: when both ends fit in 32
        // bits, so does every pixel between, and the narrow loop gives the same pixels.
        const bool narrow = FitsNarrow(u, su, steps) && FitsNarrow(vv, sv, steps) && FitsNarrow(d, sd, steps);
        const std::uint8_t* texels = texture.bytes.data();
        if (narrow && grey)
            ShadeSpan<std::int32_t, true>(texels, side, last, u, vv, d, su, sv, sd, pixels, count, shaded);
        else if (narrow)
            ShadeSpan<std::int32_t, false>(texels, side, last, u, vv, d, su, sv, sd, pixels, count, shaded);
        else if (grey)
            ShadeSpan<std::int64_t, true>(texels, side, last, u, vv, d, su, sv, sd, pixels, count, shaded);
        else
            ShadeSpan<std::int64_t, false>(texels, side, last, u, vv, d, su, sv, sd, pixels, count, shaded);
        if (direct.empty())
            target.ApplyInRow(SpanCopy, rowIndex, static_cast<std::int32_t>(from),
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

namespace {

// A drawn tile: its pixels as runs, placed from the corner of the box around its vertices.
struct TileSprite {
    struct Run {
        std::int32_t row = 0, column = 0, count = 0;
        std::uint32_t first = 0;  // into pixels
    };
    std::vector<Run> runs;  // row by row, left to right
    std::vector<std::uint16_t> pixels;
};
// What a tile's pixels follow: the texture, which triangles are shown and the vertices
// relative to the box's corner.
using TileKey = std::array<std::int32_t, 3 + 6 * 4>;
struct TileKeyHash {
    std::size_t operator()(const TileKey& key) const {
        std::uint64_t h = 1469598103934665603ull;
        for (const std::int32_t v : key) h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};
KeptForContent<std::unordered_map<TileKey, TileSprite, TileKeyHash>> g_tiles;
constexpr std::size_t kTileBytes = 8u << 20;
// No pixel the shading writes has bit 15 set: it marks the pixels no triangle reached.
constexpr std::uint16_t kUndrawn = 0xFFFF;
// Tiles are small; a larger box (corners far apart) is drawn directly.
constexpr std::int64_t kMaxTileSide = 512;

const TileSprite* TileSpriteOf(const TextureView& texture, const TileTriangles& triangles,
                               std::array<bool, 2> shown, std::int32_t& originX, std::int32_t& originY) {
    std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (const auto& triangle : triangles)
        for (const TriangleVertex& v : triangle) {
            minX = std::min<std::int64_t>(minX, v.x);
            maxX = std::max<std::int64_t>(maxX, v.x);
            minY = std::min<std::int64_t>(minY, v.y);
            maxY = std::max<std::int64_t>(maxY, v.y);
        }
    // Drawn columns run from min x - 1 to max x (the grey form's one more stays inside too).
    const std::int64_t width = maxX - minX + 3, height = maxY - minY + 1;
    if (width > kMaxTileSide || height > kMaxTileSide || minX <= INT32_MIN + 1) return nullptr;
    originX = static_cast<std::int32_t>(minX - 1);
    originY = static_cast<std::int32_t>(minY);

    auto& cache = g_tiles;
    auto& sprites = cache.Current(kTileBytes);
    TileKey key{};
    key[0] = texture.number;
    key[1] = texture.sizeCode;
    key[2] = (shown[0] ? 1 : 0) | (shown[1] ? 2 : 0);
    std::size_t at = 3;
    for (const auto& triangle : triangles)
        for (const TriangleVertex& v : triangle) {
            key[at++] = v.x - originX;
            key[at++] = v.y - originY;
            key[at++] = v.corner;
            key[at++] = v.darkness;
        }
    const auto [found, added] = sprites.try_emplace(key);
    TileSprite& sprite = found->second;
    if (!added) return &sprite;

    // Drawn once into a box of its own, as the window would be drawn.
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    std::vector<std::uint16_t> box(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kUndrawn);
    const SpanTarget boxTarget({w, h, w, std::span<std::uint16_t>(box)});
    const ClipRect whole{0, 0, w, h};
    for (std::size_t t = 0; t < 2; ++t) {
        if (!shown[t]) continue;
        std::array<TriangleVertex, 3> v = triangles[t];
        for (TriangleVertex& corner : v) {
            corner.x -= originX;
            corner.y -= originY;
        }
        DrawTexturedTriangle(boxTarget, texture, v[0], v[1], v[2], whole);
    }
    for (std::int32_t row = 0; row < h; ++row) {
        const std::uint16_t* line = box.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
        for (std::int32_t column = 0; column < w;) {
            if (line[column] == kUndrawn) {
                ++column;
                continue;
            }
            std::int32_t end = column;
            while (end < w && line[end] != kUndrawn) ++end;
            sprite.runs.push_back({row, column, end - column, static_cast<std::uint32_t>(sprite.pixels.size())});
            sprite.pixels.insert(sprite.pixels.end(), line + column, line + end);
            column = end;
        }
    }
    cache.bytes += 2 * sprite.pixels.size() + sizeof(TileSprite::Run) * sprite.runs.size() + sizeof(TileKey);
    return &sprite;
}

}  // namespace

void DrawTexturedTile(const SpanTarget& target, const TextureView& texture, const TileTriangles& triangles,
                      std::array<bool, 2> shown, bool grey, const ClipRect& clip) {
    std::int32_t originX = 0, originY = 0;
    const TileSprite* sprite = nullptr;
    if (!grey && texture.number > 0 && IsWholeTexture(texture) && target.IsValid())
        sprite = TileSpriteOf(texture, triangles, shown, originX, originY);
    if (sprite == nullptr) {
        for (std::size_t t = 0; t < 2; ++t) {
            if (!shown[t]) continue;
            const auto& v = triangles[t];
            if (grey)
                DrawTexturedTriangleGrey(target, texture, v[0], v[1], v[2], clip);
            else
                DrawTexturedTriangle(target, texture, v[0], v[1], v[2], clip);
        }
        return;
    }
    const ClipRect cut = IntersectRect(clip, target.Bounds());
    if (cut.right <= cut.left || cut.bottom <= cut.top) return;
    std::int32_t rowY = INT32_MIN;
    std::size_t rowIndex = 0;
    for (const TileSprite::Run& run : sprite->runs) {
        const std::int64_t y = std::int64_t{originY} + run.row;
        if (y < cut.top) continue;
        if (y >= cut.bottom) break;
        const std::int64_t start = std::int64_t{originX} + run.column;
        const std::int64_t from = std::max<std::int64_t>(start, cut.left);
        const std::int64_t to = std::min<std::int64_t>(start + run.count, cut.right);
        if (from >= to) continue;
        const auto windowY = static_cast<std::int32_t>(y);
        if (windowY != rowY) {
            rowIndex = windowY == rowY + 1 ? target.NextRowIndex(rowIndex) : target.RowIndex(windowY);
            rowY = windowY;
        }
        const std::uint16_t* source = sprite->pixels.data() + run.first + (from - start);
        const auto count = static_cast<std::size_t>(to - from);
        const std::span<std::uint16_t> line = target.RowPixels(rowIndex, static_cast<std::int32_t>(from), count);
        if (line.empty())  // across the ring's seam
            target.ApplyInRow(SpanCopy, rowIndex, static_cast<std::int32_t>(from),
                              std::span<const std::uint16_t>(source, count));
        else
            CopyPixelBlocks(source, line.data(), count);
    }
}

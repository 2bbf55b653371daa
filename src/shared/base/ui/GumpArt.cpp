// Gump art: the checked reader, the drawers and the composition functions.
#include "shared/base/ui/GumpArt.h"

#include <algorithm>
#include <set>
#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DataFileTable.h"
#include "shared/base/ui/CGump.h"

namespace {

// Draws run-length coded pictures into 16-bit pixel buffers. FetchGumpArt takes an item from the
// cache and has ReadGumpArtView check its rows before a drawer uses it; missing and damaged art
// look the same to callers, with size 0 and nothing drawn. The art drawers meet in DrawCheckedArt,
// which clips, expands one row at a time with ExpandGumpArtRow and hands it to the caller's span
// operation. On top of these stand the tiled fills, frames and bars, which take consecutive art
// numbers as their parts. Pixel value 0 stands for transparent.
std::set<std::int32_t> g_damagedLogged;

// Joins four bytes, lowest first, at any alignment. The range is not checked here: callers must
// make sure that at + 4 lies within the bytes.
std::uint32_t WordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Columns a row is expanded to: the width, cut at the line.
std::int32_t LineColumns(std::int32_t width) {
    return std::min(width, kGumpArtLineWidth);
}

// A valid row has at most one run per column; zero-length runs are allowed, but a row with
// far more runs than columns is not art, and walking it would cost without bound.
std::size_t RunLimit(std::int32_t columns) {
    return 2 * static_cast<std::size_t>(columns) + 16;
}

bool Use565() {
    return Config().use565;
}

// Clamps `r` to the destination; empty when nothing remains.
ClipRect ClampToDest(ClipRect r, std::int32_t destWidth, std::int32_t destHeight) {
    return IntersectRect(r, {0, 0, destWidth, destHeight});
}

// The rows of `dest` that really exist for a destination of width x height.
std::int32_t UsableRows(std::span<const std::uint16_t> dest, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    // A buffer of 1000 pixels with a width of 300 holds 3 whole rows, so a claimed height of 4 is
    // cut to 3.
    return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(height),
                                                           dest.size() / static_cast<std::size_t>(width)));
}

// Meets the clip, the destination and the art in one rectangle, then draws it row by row. The
// position may be negative or far outside, as the sums are made in 64 bits and an empty meeting
// draws nothing.
void DrawCheckedArt(SpanOp op, const GumpArtView& art, ClipRect clip, std::int32_t x, std::int32_t y,
                    std::span<std::uint16_t> dest, std::int32_t destWidth, std::int32_t destHeight) {
    destHeight = UsableRows(dest, destWidth, destHeight);
    clip = ClampToDest(clip, destWidth, destHeight);
    const std::int64_t left = std::max<std::int64_t>(clip.left, x);
    const std::int64_t right = std::min<std::int64_t>(clip.right, std::int64_t{x} + LineColumns(art.width));
    const std::int64_t top = std::max<std::int64_t>(clip.top, y);
    const std::int64_t bottom = std::min<std::int64_t>(clip.bottom, std::int64_t{y} + art.height);
    if (left >= right || top >= bottom) return;
    const auto first = static_cast<std::size_t>(left - x);
    const auto count = static_cast<std::size_t>(right - left);
    const bool widen = Use565();
    std::array<std::uint16_t, kGumpArtLineWidth> line{};
    for (std::int64_t row = top; row < bottom; ++row) {
        ExpandGumpArtRow(art, static_cast<std::int32_t>(row - y), line);
        std::span<std::uint16_t> out =
            dest.subspan(static_cast<std::size_t>(row) * static_cast<std::size_t>(destWidth) +
                             static_cast<std::size_t>(left),
                         count);
        const std::span<const std::uint16_t> in(line.data() + first, count);
        op(out, in);
        // Conversion comes after the operation and only under non-zero art pixels. Where the art
        // is transparent, the pixel underneath may be widened already and must not be converted
        // twice.
        if (widen)
            for (std::size_t i = 0; i < count; ++i)
                if (in[i] != 0) out[i] = Widen565(out[i]);
    }
}

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}

struct ArtSize {
    std::int32_t w = 0, h = 0;
    bool exists = false;
};

ArtSize SizeOf(std::int32_t art) {
    ArtSize size;
    size.exists = GetGumpArtSize(art, size.w, size.h);
    return size;
}

// Repeats the art over the band [x0, x1) x [y0, y1) of the destination from its top-left
// corner; tiles crossing the band's end are cut at it. A zero-sized art is never looped over.
void TileBand(std::int32_t art, const ArtSize& size, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1, std::span<std::uint16_t> dest, std::int32_t destWidth,
              std::int32_t destHeight) {
    if (!size.exists || size.w <= 0 || size.h <= 0) return;
    const ClipRect band{x0, y0, x1, y1};
    for (std::int32_t y = y0; y < y1; y += size.h)
        for (std::int32_t x = x0; x < x1; x += size.w) {
            if (x + size.w > x1 || y + size.h > y1)
                DrawGumpArtClipped(SpanCopyNonZero, art, band, x, y, dest, destWidth, destHeight);
            else
                DrawGumpArt(SpanCopyNonZero, art, x, y, dest, destWidth, destHeight);
        }
}

// One ornament pair along an edge of length `length` starting at `edgeStart`; `place` draws one
// ornament of the pair at its position along the edge.
template <typename Place>
void OrnamentPair(std::int32_t length, std::int32_t first, std::int32_t second, Place&& place) {
    // With length 200 and a first ornament of 30 the roll covers 150 values, places 10 to 159. The
    // callers draw a pair only when the length exceeds both sizes by more than 80, which keeps
    // that range positive.
    const std::int32_t x1 = RandomInt(length - first - 20) + 10;
    place(0, x1);
    if (auto x2 = PlaceSecondOrnament(length, x1, first, second)) place(1, *x2);
}

}  // namespace

void DrawGumpArtView(SpanOp op, const GumpArtView& art, const ClipRect& clip, std::int32_t x, std::int32_t y,
                     std::span<std::uint16_t> dest, std::int32_t destWidth, std::int32_t destHeight) {
    DrawCheckedArt(op, art, clip, x, y, dest, destWidth, destHeight);
}

// Proves that each row can be walked to its last drawn column inside the item, so GumpArtViewPixel
// can read the row table without a test of its own. The table at the item's start holds one offset
// per row, counted in 4-byte words.
velmor::Result<GumpArtView> ReadGumpArtView(std::span<const std::uint8_t> bytes, std::int32_t extra) {
    // The width sits in the upper 16 bits and the height in the lower: 0x002C0010 is 44 by 16. The
    // unsigned copy keeps a width of 32768 or more from turning negative in the shift.
    const auto packed = static_cast<std::uint32_t>(extra);
    GumpArtView art{bytes, static_cast<std::int32_t>(packed >> 16),
                    static_cast<std::int32_t>(packed & 0xFFFF)};
    if (art.width == 0 || art.height == 0)
        return velmor::MakeError("art of size " + std::to_string(art.width) + " x " +
                                 std::to_string(art.height));
    const std::size_t table = 4 * static_cast<std::size_t>(art.height);
    if (table > bytes.size())
        return velmor::MakeError("row table of " + std::to_string(art.height) +
                                 " rows runs past the item's " + std::to_string(bytes.size()) + " bytes");
    const std::int32_t columns = LineColumns(art.width);
    for (std::int32_t row = 0; row < art.height; ++row) {
        // The offset is multiplied in 64 bits; in 32 bits a large one would wrap and could pass
        // the range test below.
        std::uint64_t at = 4 * std::uint64_t{WordAt(bytes, 4 * static_cast<std::size_t>(row))};
        std::int64_t covered = 0;
        std::size_t runs = 0;
        while (covered < columns) {
            if (at + 4 > bytes.size())
                return velmor::MakeError("row " + std::to_string(row) + " runs past the item's end");
            // Runs of length 0 do not advance covered, so only this count ends a long series of
            // them before the item's end.
            if (++runs > RunLimit(columns))
                return velmor::MakeError("row " + std::to_string(row) + " has more runs than columns");
            // A run keeps its length in the upper 16 bits and its colour in the lower. The last
            // one may reach past the columns; the readers cut it.
            covered += WordAt(bytes, static_cast<std::size_t>(at)) >> 16;
            at += 4;
        }
    }
    return art;
}

// Clears the columns first, so a row outside the art, or one whose runs stop early, comes out
// transparent there. The return value counts the columns written, cleared ones included.
std::int32_t ExpandGumpArtRow(const GumpArtView& art, std::int32_t row, std::span<std::uint16_t> line) {
    const auto columns = static_cast<std::int32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(LineColumns(art.width)), line.size()));
    std::fill_n(line.begin(), columns, std::uint16_t{0});
    if (row < 0 || row >= art.height || 4 * (static_cast<std::size_t>(row) + 1) > art.bytes.size())
        return columns;
    std::uint64_t at = 4 * std::uint64_t{WordAt(art.bytes, 4 * static_cast<std::size_t>(row))};
    std::int32_t column = 0;
    while (column < columns && at + 4 <= art.bytes.size()) {
        const std::uint32_t run = WordAt(art.bytes, static_cast<std::size_t>(at));
        at += 4;
        const auto length = static_cast<std::int32_t>(std::min<std::uint32_t>(run >> 16, columns - column));
        std::fill_n(line.begin() + column, length, static_cast<std::uint16_t>(run & 0xFFFF));
        column += length;
    }
    return columns;
}

// Adds up run lengths until the sum passes x: with runs of 10 and 5, x 9 ends in the first and x
// 10 in the second. Columns beyond the line width read as 0, as they are not drawn either.
std::uint16_t GumpArtViewPixel(const GumpArtView& art, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= LineColumns(art.width) || y >= art.height) return 0;
    std::uint64_t at = 4 * std::uint64_t{WordAt(art.bytes, 4 * static_cast<std::size_t>(y))};
    std::int64_t end = 0;
    while (at + 4 <= art.bytes.size()) {
        const std::uint32_t run = WordAt(art.bytes, static_cast<std::size_t>(at));
        at += 4;
        end += run >> 16;
        if (end > x) return static_cast<std::uint16_t>(run & 0xFFFF);
    }
    return 0;
}

std::optional<GumpArtView> FetchGumpArt(std::int32_t art) {
    if (art < 0) return std::nullopt;
    const CDHDCache::CacheItem item = CDHDCache::GetCacheItem(kFileGumpIdx, kFileGumpArt, art);
    if (item.bytes.empty()) return std::nullopt;
    auto view = ReadGumpArtView(item.bytes, item.extra);
    if (!view) {
        if (g_damagedLogged.insert(art).second)
            QZReport::warning("GumpArt: gump art %d is damaged (%s); it is treated as missing.\n", art,
                              view.error().message.c_str());
        return std::nullopt;
    }
    return *view;
}

void ForgetDamagedGumpArt() {
    g_damagedLogged.clear();
}

bool GetGumpArtSize(std::int32_t art, std::int32_t& width, std::int32_t& height) {
    // Zeroes first, so a caller who ignores the result sees a missing art as one taking no space;
    // the frame and bar layouts count on it.
    width = height = 0;
    const auto view = FetchGumpArt(art);
    if (!view) return false;
    width = view->width;
    height = view->height;
    return true;
}

std::uint16_t GetGumpArtPixel(std::int32_t art, std::int32_t x, std::int32_t y) {
    const auto view = FetchGumpArt(art);
    if (!view) return 0;
    const std::uint16_t p = GumpArtViewPixel(*view, x, y);
    return p != 0 && Use565() ? Widen565(p) : p;
}

void DrawGumpArt(SpanOp op, std::int32_t art, std::int32_t x, std::int32_t y, std::span<std::uint16_t> dest,
                 std::int32_t destWidth, std::int32_t destHeight) {
    const auto view = FetchGumpArt(art);
    if (!view) return;
    DrawCheckedArt(op, *view, {0, 0, destWidth, destHeight}, x, y, dest, destWidth, destHeight);
}

void DrawGumpArtClipped(SpanOp op, std::int32_t art, const ClipRect& clip, std::int32_t x, std::int32_t y,
                        std::span<std::uint16_t> dest, std::int32_t destWidth, std::int32_t destHeight) {
    const auto view = FetchGumpArt(art);
    if (!view) return;
    DrawCheckedArt(op, *view, clip, x, y, dest, destWidth, destHeight);
}

void BlitPixels(SpanOp op, std::span<const std::uint16_t> source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t x, std::int32_t y, std::span<std::uint16_t> dest,
                std::int32_t destWidth, std::int32_t destHeight) {
    BlitPixelsClipped(op, source, {0, 0, destWidth, destHeight}, sourceWidth, sourceHeight, x, y, dest,
                      destWidth, destHeight);
}

// Both buffers are first cut to their whole rows, so a source shorter than its stated size copies
// fewer rows. Unlike the art drawers, this one does not widen pixels.
void BlitPixelsClipped(SpanOp op, std::span<const std::uint16_t> source, const ClipRect& clip,
                       std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t x, std::int32_t y,
                       std::span<std::uint16_t> dest, std::int32_t destWidth, std::int32_t destHeight) {
    sourceHeight = UsableRows(source, sourceWidth, sourceHeight);
    destHeight = UsableRows(dest, destWidth, destHeight);
    const ClipRect r = ClampToDest(clip, destWidth, destHeight);
    const std::int64_t left = std::max<std::int64_t>(r.left, x);
    const std::int64_t right = std::min<std::int64_t>(r.right, std::int64_t{x} + sourceWidth);
    const std::int64_t top = std::max<std::int64_t>(r.top, y);
    const std::int64_t bottom = std::min<std::int64_t>(r.bottom, std::int64_t{y} + sourceHeight);
    if (left >= right || top >= bottom) return;
    const auto count = static_cast<std::size_t>(right - left);
    for (std::int64_t row = top; row < bottom; ++row) {
        const auto from = static_cast<std::size_t>((row - y) * sourceWidth + (left - x));
        const auto to = static_cast<std::size_t>(row * destWidth + left);
        op(dest.subspan(to, count), source.subspan(from, count));
    }
}

void TileGumpArt(std::int32_t art, PixelBlock& block) {
    const ArtSize size = SizeOf(art);
    if (block.height == 0) return;
    TileBand(art, size, 0, 0, block.width, block.height, block.Pixels(), block.width, block.height);
}

void DrawGumpArtFrame(std::int32_t firstArt, PixelBlock& block, bool plain) {
    DrawGumpArtFrameRect(0, 0, block.width, block.height, firstArt, block, plain);
}

// Lays out nine pieces by number: 0, 2, 6 and 8 are the corners, 1, 3, 5 and 7 the top, left,
// right and bottom edges, and 4 the middle. Each edge band ends where the corner pieces begin.
// Ornament pairs are 11 and 12 on top, 13 and 14 left, 15 and 16 right, 17 and 18 at the bottom;
// they are rolled on each call, so a redrawn frame may show them elsewhere unless plain is set.
void DrawGumpArtFrameRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t a, PixelBlock& block, bool plain) {
    const std::span<std::uint16_t> dest = block.Pixels();
    const std::int32_t DW = block.width, DH = block.height;
    std::array<ArtSize, 19> s{};
    for (std::int32_t k = 0; k < 19; ++k) s[static_cast<std::size_t>(k)] = SizeOf(a + k);
    auto w = [&](int k) { return s[static_cast<std::size_t>(k)].w; };
    auto h = [&](int k) { return s[static_cast<std::size_t>(k)].h; };
    auto exists = [&](int k) { return s[static_cast<std::size_t>(k)].exists; };
    const std::int32_t W = width, H = height;

    DrawGumpArt(SpanCopyNonZero, a, x, y, dest, DW, DH);
    // Without a second piece the art is taken as a single picture and not a frame, so the first is
    // drawn alone.
    if (!exists(1)) return;
    TileBand(a + 1, s[1], x + w(0), y, x + W - w(2), y + h(1), dest, DW, DH);
    DrawGumpArt(SpanCopyNonZero, a + 2, x + W - w(2), y, dest, DW, DH);
    TileBand(a + 3, s[3], x, y + h(0), x + w(3), y + H - h(6), dest, DW, DH);
    DrawGumpArt(SpanCopyNonZero, a + 6, x, y + H - h(6), dest, DW, DH);
    TileBand(a + 5, s[5], x + W - w(5), y + h(2), x + W, y + H - h(8), dest, DW, DH);
    DrawGumpArt(SpanCopyNonZero, a + 8, x + W - w(8), y + H - h(8), dest, DW, DH);
    TileBand(a + 7, s[7], x + w(6), y + H - h(7), x + W - w(8), y + H, dest, DW, DH);
    TileBand(a + 4, s[4], x + w(3), y + h(1), x + W - w(5), y + H - h(7), dest, DW, DH);
    if (plain) return;

    if (exists(11) && exists(12) && w(11) + w(12) + 80 < W)
        OrnamentPair(W, w(11), w(12), [&](int which, std::int32_t at) {
            DrawGumpArt(SpanCopy, a + 11 + which, x + at, y, dest, DW, DH);
        });
    if (exists(17) && exists(18) && w(17) + w(18) + 80 < W)
        OrnamentPair(W, w(17), w(18), [&](int which, std::int32_t at) {
            DrawGumpArt(SpanCopy, a + 17 + which, x + at, y + H - h(17 + which), dest, DW, DH);
        });
    if (exists(13) && exists(14) && h(13) + h(14) + 80 < H)
        OrnamentPair(H, h(13), h(14), [&](int which, std::int32_t at) {
            DrawGumpArt(SpanCopy, a + 13 + which, x, y + at, dest, DW, DH);
        });
    if (exists(15) && exists(16) && h(15) + h(16) + 80 < H)
        OrnamentPair(H, h(15), h(16), [&](int which, std::int32_t at) {
            DrawGumpArt(SpanCopy, a + 15 + which, x + W - w(15 + which), y + at, dest, DW, DH);
        });
}

std::optional<std::int32_t> PlaceSecondOrnament(std::int32_t length, std::int32_t x1, std::int32_t w1,
                                                std::int32_t w2) {
    // The second ornament's own range, as its roll would give it: 10 .. length - w2 - 11.
    const std::int32_t lo = 10, hi = length - w2 - 11;
    // The second ornament may stand after or before the first, 10 pixels clear of it. With length
    // 200, x1 80, w1 30 and w2 20 the places after are 120 to 169 and those before 10 to 50.
    const std::int32_t afterLo = std::max(lo, x1 + w1 + 10), afterHi = hi;
    const std::int32_t beforeLo = lo, beforeHi = std::min(hi, x1 - w2 - 10);
    const std::int32_t after = std::max(0, afterHi - afterLo + 1);
    const std::int32_t before = std::max(0, beforeHi - beforeLo + 1);
    if (after + before == 0) return std::nullopt;
    // One roll over both ranges joined gives each place the same chance: of those 41 + 50 = 91
    // values, 40 means place 50 and 41 means place 120.
    const std::int32_t pick = RandomInt(after + before);
    return pick < before ? beforeLo + pick : afterLo + (pick - before);
}

void DrawGumpArtBar(std::int32_t a, PixelBlock& block) {
    const std::int32_t w0 = ArtWidth(a), w1 = ArtWidth(a + 1), w2 = ArtWidth(a + 2);
    // A middle piece of width 0 would never advance the loop below, so the bar is drawn only when
    // all three have a width.
    if (w0 <= 0 || w1 <= 0 || w2 <= 0) return;
    const std::int32_t BW = block.width, BH = block.height;
    DrawGumpArt(SpanCopyNonZero, a, 0, 0, block.Pixels(), BW, BH);
    // Tiles are cut only at the block, so the last may run beneath the right piece, which must
    // therefore be drawn after them. With width 100 and pieces of 10, 30 and 15 they start at 10,
    // 40 and 70, and the right piece at 85.
    for (std::int32_t x = w0; x < BW - w2; x += w1)
        DrawGumpArtClipped(SpanCopyNonZero, a + 1, {0, 0, BW, BH}, x, 0, block.Pixels(), BW, BH);
    DrawGumpArt(SpanCopyNonZero, a + 2, BW - w2, 0, block.Pixels(), BW, BH);
}

// Changes pixels already in the block; the two end pieces serve as stencils and their colours are
// not drawn. The height comes from the first piece, so nothing is shaded when that art is missing.
void ShadeGumpArtStrip(std::int32_t x, std::int32_t y, std::int32_t stripWidth, std::int32_t a,
                       PixelBlock& block) {
    std::int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    GetGumpArtSize(a, w0, h0);
    GetGumpArtSize(a + 1, w1, h1);
    const std::int32_t BW = block.width;
    const std::int32_t BH = UsableRows(block.Pixels(), block.width, block.height);
    constexpr std::uint16_t kMask = 0x7BDE, kAdd = 0x3DEF;
    auto shade = [&](std::int32_t col, std::int32_t row) {
        if (col < 0 || row < 0 || col >= BW || row >= BH) return;
        std::uint16_t& p = block.pixels[static_cast<std::size_t>(row) * BW + col];
        // Taken as three 5-bit fields, each value v becomes v / 2 + 15: 0 gives 15, 20 gives 25
        // and 31 gives 30. The mask drops the bit that the shift moves in from the field above,
        // and as no field passes 30 the addition cannot carry.
        p = static_cast<std::uint16_t>(((p >> 1) & (kMask >> 1)) + kAdd);
    };
    const std::int32_t rightStart = x + stripWidth - w1 - 1;
    for (std::int32_t row = y; row < y + h0; ++row) {
        for (std::int32_t col = x; col < x + w0; ++col)
            if (GetGumpArtPixel(a, col - x, row - y) != 0) shade(col, row);
        for (std::int32_t col = x + w0; col < x + stripWidth - w1; ++col) shade(col, row);
        for (std::int32_t col = rightStart; col < rightStart + w1; ++col)
            if (GetGumpArtPixel(a + 1, col - rightStart, row - y) != 0) shade(col, row);
    }
}

void InvertGumpRect(CGump& gump, ClipRect r) {
    if (gump.m_frames.empty() || !gump.m_frames[0]) return;
    PixelBlock& frame = *gump.m_frames[0];
    // Rows lie pitch pixels apart, never less than the frame's width. The number of usable rows
    // follows from that pitch, while only columns within the frame's width are inverted.
    const std::int32_t pitch = std::max<std::int32_t>(gump.m_pitch, frame.width);
    const std::int32_t rows = UsableRows(frame.Pixels(), pitch, frame.height);
    r = IntersectRect(r, {0, 0, frame.width, rows});
    const bool full = Use565();
    for (std::int32_t row = r.top; row < r.bottom; ++row)
        for (std::int32_t col = r.left; col < r.right; ++col) {
            std::uint16_t& p = frame.pixels[static_cast<std::size_t>(row) * pitch + col];
            // Zero means transparent, so an inverted hole becomes 1 and non-zero copies no longer
            // skip it. Other 15-bit pixels are masked to keep the top bit clear: 0x001F becomes
            // 0x7FE0.
            if (p == 0)
                p = 1;
            else
                p = static_cast<std::uint16_t>(full ? ~p : (~p & 0x7FFF));
        }
}

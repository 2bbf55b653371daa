// SkipDrawHandler: fetching art by id and drawing run-length art through span operations into
// the current span target.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "platform/Display.h"
#include "shared/base/render/ArtItem.h"
#include "shared/base/render/LandArt.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/SpanTarget.h"

// Art ids below this are land tiles; item and static graphic g is art id g + kItemArtBase.
constexpr std::uint32_t kItemArtBase = 0x4000;

class SkipDrawHandler {
public:
    // Reports the start; also forgets which broken art items were already reported.
    static void startup();
};

// The stored bytes of an art item ("art.mul" through "artidx.mul"), borrowed from the data-file
// cache until its next request; empty when it holds none.
std::span<const std::uint8_t> GetArtBytes(std::uint32_t artId);
// The run-length item of an art id of kItemArtBase or more, with its own copy of the bytes (it
// stays right after later requests). A missing item is the null item; a malformed one is too,
// and is reported once. Items are checked once and kept until the data cache's content
// changes.
ArtItem GetArtItem(std::uint32_t artId);
// How many items GetArtItem has fetched and checked so far (not those it had kept).
std::uint64_t ArtItemChecks();
// The land tile art of an id below kItemArtBase, copied as items are; null when missing or too
// short (reported once).
LandArt GetLandArt(std::uint32_t artId);

// The pixel at (x, y) of an item, 0 where transparent or outside; used for picking.
std::uint16_t GetArtPixel(const ArtItem& item, std::int32_t x, std::int32_t y);

// Every drawing call writes through the span target; drawers set it before they draw.
void SetSpanTarget(const SpanTarget& target);
void SetSpanTarget(plat::Surface16 surface, std::uint32_t ringStart = 0);
const SpanTarget& GetSpanTarget();

// Draws the whole item with its top-left corner at window pixel (x, y). Callers use it when
// the item lies inside their clip; it still never writes outside the target.
void DrawArt(SpanOp op, const ArtItem& item, std::int32_t x, std::int32_t y);
// The same, cut to `clip` (and to the target).
void DrawArtClipped(SpanOp op, const ArtItem& item, const ClipRect& clip, std::int32_t x, std::int32_t y);

// The columns left..right-1 and rows top..bottom-1 of `item`, counted from its top-left corner,
// that lie in `rect` when that corner is at window pixel (x, y); empty when left >= right or
// top >= bottom.
struct ArtPart {
    std::int64_t left, right, top, bottom;
};
inline ArtPart VisibleArtPart(const ArtItem& item, const ClipRect& rect, std::int32_t x, std::int32_t y) {
    return {std::max<std::int64_t>(std::int64_t{rect.left} - x, 0),
            std::min<std::int64_t>(std::int64_t{rect.right} - x, item.Width()),
            std::max<std::int64_t>(std::int64_t{rect.top} - y, 0),
            std::min<std::int64_t>(std::int64_t{rect.bottom} - y, item.Height())};
}

// The visible pixels of `item` placed with its top-left corner at window pixel (x, y), cut to
// `clip` and to `target`: `visit(windowX, windowY, pixels)` for each decoded piece of a run,
// left to right within a row and row by row. The drawers of art share it.
template <class Visit>
void ForEachClippedArtSpan(const ArtItem& item, const SpanTarget& target, const ClipRect& clip,
                           std::int32_t x, std::int32_t y, Visit&& visit) {
    if (item.IsNull() || !target.IsValid()) return;
    // A plain struct, not bindings: lambdas capture it on every compiler.
    const ArtPart part = VisibleArtPart(item, IntersectRect(clip, target.Bounds()), x, y);
    const std::int64_t left = part.left, right = part.right, top = part.top, bottom = part.bottom;
    if (left >= right || top >= bottom) return;
    for (std::int64_t r = top; r < bottom; ++r) {
        const auto windowY = static_cast<std::int32_t>(y + r);
        item.ForEachRun(static_cast<std::int32_t>(r),
                        [&](std::int32_t column, std::span<const std::uint8_t> run) {
                            const std::int64_t start = column;
                            const std::int64_t end = start + static_cast<std::int64_t>(run.size() / 2);
                            const std::int64_t from = std::max(start, left), to = std::min(end, right);
                            if (from >= to) return;
                            run = run.subspan(static_cast<std::size_t>(2 * (from - start)),
                                              static_cast<std::size_t>(2 * (to - from)));
                            auto at = static_cast<std::int32_t>(x + from);
                            if constexpr (std::endian::native == std::endian::little) {
                                // The item's own words: no copy of the run.
                                visit(at, windowY, item.RunPixels(run));
                                return;
                            }
                            std::array<std::uint16_t, 512> pixels;
                            while (!run.empty()) {
                                const std::size_t count = std::min(run.size() / 2, pixels.size());
                                DecodePixels(run.first(2 * count), pixels);
                                visit(at, windowY, std::span<const std::uint16_t>(pixels.data(), count));
                                run = run.subspan(2 * count);
                                at += static_cast<std::int32_t>(count);
                            }
                        });
    }
}

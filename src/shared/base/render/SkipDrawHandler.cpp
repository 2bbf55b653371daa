// SkipDrawHandler: art fetching and run-length drawing.
#include "shared/base/render/SkipDrawHandler.h"

#include <algorithm>
#include <array>
#include <climits>
#include <unordered_set>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/PixelBlocks.h"
#include "shared/base/resources/CDHDCache.h"

namespace {
SpanTarget g_target;
// Broken art is drawn every frame; its report is written once per id.
std::unordered_set<std::uint32_t> g_reportedArt;
constexpr std::size_t kMaxReportedArt = 4096;

// Checked items by id (null ones too: missing or malformed), so that an item is checked
// once and not at every fetch. Dropped whole when the data cache's content changes (a
// restart, patches, an item the server replaced) and when it grows past its bounds.
struct ArtCache {
    std::unordered_map<std::uint32_t, ArtItem> items;
    std::size_t bytes = 0;
    std::uint32_t contentVersion = 0;
    std::uint64_t checks = 0;
};
ArtCache g_artCache;
constexpr std::size_t kArtCacheBytes = 32u << 20;
constexpr std::size_t kArtCacheItems = 1u << 16;

void ClearArtCache() {
    g_artCache.items.clear();
    g_artCache.bytes = 0;
}

bool FirstReport(std::uint32_t artId) {
    if (g_reportedArt.size() >= kMaxReportedArt) return false;
    return g_reportedArt.insert(artId).second;
}
}  // namespace

void SkipDrawHandler::startup() {
    QZReport::message("SkipDrawHandler::startup: begin.\n");
    g_reportedArt.clear();
    ClearArtCache();
}

std::span<const std::uint8_t> GetArtBytes(std::uint32_t artId) {
    if (artId > INT32_MAX) return {};
    return CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, static_cast<std::int32_t>(artId)).bytes;
}

namespace {
// The checked art of an id, copied out of the cache; null when missing, and when malformed
// (reported once, as `what`).
template <typename Art>
Art CheckedArt(std::uint32_t artId, const char* what) {
    const auto bytes = GetArtBytes(artId);
    if (bytes.empty()) return {};
    auto art = Art::Parse(bytes);
    if (!art) {
        if (FirstReport(artId))
            QZReport::warning("%s 0x%X is malformed (%s); it is drawn as nothing.\n", what, artId,
                              art.error().message.c_str());
        return {};
    }
    return std::move(art).value();
}
}  // namespace

ArtItem GetArtItem(std::uint32_t artId) {
    if (artId < kItemArtBase) return {};
    ArtCache& cache = g_artCache;
    if (const std::uint32_t version = CDHDCache::ContentVersion(); version != cache.contentVersion) {
        ClearArtCache();
        cache.contentVersion = version;
    }
    if (auto found = cache.items.find(artId); found != cache.items.end()) return found->second;
    ArtItem item = CheckedArt<ArtItem>(artId, "GetArtItem: art");
    ++cache.checks;
    const std::size_t size = item.HeldBytes();
    if (cache.items.size() >= kArtCacheItems || cache.bytes + size > kArtCacheBytes) ClearArtCache();
    cache.bytes += size;
    cache.items.emplace(artId, item);
    return item;
}

std::uint64_t ArtItemChecks() {
    return g_artCache.checks;
}

LandArt GetLandArt(std::uint32_t artId) {
    if (artId >= kItemArtBase) return {};
    return CheckedArt<LandArt>(artId, "GetLandArt: land art");
}

std::uint16_t GetArtPixel(const ArtItem& item, std::int32_t x, std::int32_t y) {
    return item.Pixel(x, y);
}

void SetSpanTarget(const SpanTarget& target) {
    g_target = target;
}
void SetSpanTarget(plat::Surface16 surface, std::uint32_t ringStart) {
    g_target = SpanTarget(surface, ringStart);
}
const SpanTarget& GetSpanTarget() {
    return g_target;
}

void DrawArt(SpanOp op, const ArtItem& item, std::int32_t x, std::int32_t y) {
    DrawArtClipped(op, item, g_target.Bounds(), x, y);
}

namespace {
// The plain copies of statics and items, straight from the item's words into the rows of the
// target: no call, and no seam test for each run where the row does not cross the seam.
template <bool kNonZero>
void CopyArtRuns(const ArtItem& item, const ClipRect& clip, std::int32_t x, std::int32_t y) {
    const SpanTarget& target = g_target;
    const ClipRect rect = IntersectRect(clip, target.Bounds());
    const ArtPart part = VisibleArtPart(item, rect, x, y);
    const std::int64_t left = part.left, right = part.right, top = part.top, bottom = part.bottom;
    if (left >= right || top >= bottom) return;
    const auto width = static_cast<std::size_t>(right - left);
    const auto windowLeft = static_cast<std::int32_t>(x + left);
    std::size_t row = target.RowIndex(static_cast<std::int32_t>(y + top));
    for (std::int64_t r = top; r < bottom; ++r, row = target.NextRowIndex(row)) {
        const std::span<std::uint16_t> line = target.RowPixels(row, windowLeft, width);
        if (line.empty()) {
            // The row crosses the ring's seam: its runs go through the target in pieces.
            const auto windowY = static_cast<std::int32_t>(y + r);
            ForEachClippedArtSpan(item, target, ClipRect{rect.left, windowY, rect.right, windowY + 1}, x, y,
                                  [&](std::int32_t at, std::int32_t, std::span<const std::uint16_t> pixels) {
                                      target.ApplyInRow(kNonZero ? SpanCopyNonZero : SpanCopy, row, at, pixels);
                                  });
            continue;
        }
        std::uint16_t* const out = line.data();
        const std::uint16_t* run = item.RowWords(static_cast<std::int32_t>(r));
        std::int64_t column = 0;
        for (;;) {
            const std::uint16_t count = run[1];
            if (count == 0) break;
            column += run[0];
            // Runs come left to right: none after one that starts past the clip is seen.
            if (column >= right) break;
            const std::int64_t from = std::max(column, left), to = std::min(column + count, right);
            if (from < to) {
                const std::uint16_t* source = run + 2 + (from - column);
                std::uint16_t* dest = out + (from - left);
                const auto n = static_cast<std::size_t>(to - from);
                if constexpr (kNonZero)
                    CopyNonZeroPixelBlocks(source, dest, n);
                else
                    CopyPixelBlocks(source, dest, n);
            }
            column += count;
            run += 2 + std::size_t{count};
        }
    }
}
// The copy that leaves 0s out, from the item's row image: a row is one span, whatever its runs.
void CopyArtImage(const ArtItem& item, const ClipRect& clip, std::int32_t x, std::int32_t y) {
    const SpanTarget& target = g_target;
    const ArtPart part = VisibleArtPart(item, IntersectRect(clip, target.Bounds()), x, y);
    if (part.left >= part.right || part.top >= part.bottom) return;
    // Row r's visible pixels: its first column and count (none when count is 0), its source.
    struct Visible {
        std::int64_t from = 0;
        std::size_t count = 0;
        const std::uint16_t* source = nullptr;
    };
    const auto visible = [&](std::int64_t r) {
        const ArtItem::ImageRow image = item.RowImage(static_cast<std::int32_t>(r));
        const std::int64_t from = std::max<std::int64_t>(image.first, part.left);
        const std::int64_t to = std::min<std::int64_t>(image.first + image.count, part.right);
        if (from >= to) return Visible{};
        return Visible{from, static_cast<std::size_t>(to - from), image.pixels + (from - image.first)};
    };
    const std::span<std::uint16_t> block = target.RectPixels(
        {static_cast<std::int32_t>(x + part.left), static_cast<std::int32_t>(y + part.top),
         static_cast<std::int32_t>(x + part.right), static_cast<std::int32_t>(y + part.bottom)});
    if (!block.empty()) {
        // Clear of the seam (nearly always): rows lie a pitch apart.
        const auto pitch = static_cast<std::size_t>(target.Pitch());
        std::uint16_t* line = block.data();
        for (std::int64_t r = part.top; r < part.bottom; ++r, line += pitch)
            if (const Visible v = visible(r); v.count > 0)
                CopyNonZeroPixelBlocks(v.source, line + (v.from - part.left), v.count);
        return;
    }
    std::size_t row = target.RowIndex(static_cast<std::int32_t>(y + part.top));
    for (std::int64_t r = part.top; r < part.bottom; ++r, row = target.NextRowIndex(row)) {
        const Visible v = visible(r);
        if (v.count == 0) continue;
        const auto windowX = static_cast<std::int32_t>(x + v.from);
        const std::span<std::uint16_t> line = target.RowPixels(row, windowX, v.count);
        if (line.empty())  // across the ring's seam
            target.ApplyInRow(SpanCopyNonZero, row, windowX, std::span<const std::uint16_t>(v.source, v.count));
        else
            CopyNonZeroPixelBlocks(v.source, line.data(), v.count);
    }
}
}  // namespace

void DrawArtClipped(SpanOp op, const ArtItem& item, const ClipRect& clip, std::int32_t x, std::int32_t y) {
    if (item.IsNull() || !g_target.IsValid()) return;
    if (item.HasRowImage() && (op == SpanCopyNonZero || (op == SpanCopy && item.Solid())))
        return CopyArtImage(item, clip, x, y);
    if constexpr (std::endian::native == std::endian::little) {
        // An item with no 0 among its run pixels comes out the same without a test for each.
        if (op == SpanCopy || (op == SpanCopyNonZero && item.Solid())) return CopyArtRuns<false>(item, clip, x, y);
        if (op == SpanCopyNonZero) return CopyArtRuns<true>(item, clip, x, y);
    }
    // Rows come top to bottom: the buffer row follows by a step, not a division.
    std::int32_t rowY = INT32_MIN;
    std::size_t row = 0;
    ForEachClippedArtSpan(item, g_target, clip, x, y,
                          [&](std::int32_t at, std::int32_t windowY, std::span<const std::uint16_t> pixels) {
                              if (windowY != rowY) {
                                  row = windowY == rowY + 1 ? g_target.NextRowIndex(row)
                                                            : g_target.RowIndex(windowY);
                                  rowY = windowY;
                              }
                              g_target.ApplyInRow(op, row, at, pixels);
                          });
}

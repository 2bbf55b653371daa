// The course map's picture and edits.
#include "shared/base/gumps/CourseMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ByteReader.h"

namespace {
// Turns a run-coded overview map into per-pixel land counts for the shown area, gives a count its
// shade, and decides where a click puts a new course point. CountMultimap checks the area, then
// walks the runs once and adds hits to the output grid; its counts and highest level are what
// MultimapShade takes. PointToAdd asks FindCourseSegment for a nearby segment and returns an edit
// for the caller to apply. Nothing here keeps state between calls.
constexpr std::int64_t kWorldWidth = 5120, kWorldHeight = 4096;
constexpr std::int32_t kNearBound = 10, kMarkerMargin = 9;
}  // namespace

// Zero and negative sides fail too, so the casts to size_t in CountMultimap cannot wrap, and the
// cap bounds its buffer at 4096 x 4096 bytes.
bool CourseAreaAllowed(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 && width <= kMaxCourseMapSide && height <= kMaxCourseMapSide;
}

velmor::Result<MultimapCounts> CountMultimap(std::span<const std::uint8_t> file, const CourseArea& area) {
    if (!CourseAreaAllowed(area.width, area.height))
        return velmor::MakeError("a map area of " + std::to_string(area.width) + " x " +
                                 std::to_string(area.height));
    velmor::ByteReader in(file);
    const std::int64_t wm = TRY(in.readU32LE());
    const std::int64_t hm = TRY(in.readU32LE());
    MultimapCounts out;
    out.width = area.width;
    out.height = area.height;
    out.counts.assign(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height), 0);
    // A header with a zero side is no error: the caller gets a grid of zeros with a highest level
    // of 1.
    if (wm == 0 || hm == 0) return out;
    // The shown part in map pixels; 128-bit products keep a hostile header's sizes from
    // wrapping.
    const auto scaled = [](std::int64_t v, std::int64_t size, std::int64_t world) {
        return static_cast<std::int64_t>(static_cast<__int128>(v) * size / world);
    };
    const std::int64_t l = scaled(area.left, wm, kWorldWidth), r = scaled(area.right, wm, kWorldWidth);
    const std::int64_t t = scaled(area.top, hm, kWorldHeight), b = scaled(area.bottom, hm, kWorldHeight);
    // Output pixels per map pixel in 1/256 steps. With l = 0 and 2560 map pixels shown on 200
    // output pixels, sx is 200 * 256 / 2560 = 20, and map column 1280 lands on 1280 * 20 >> 8 =
    // 100. An empty range divides by 1 here, and the test in the loop then lets no pixel through.
    const std::int64_t sx = std::int64_t{area.width} * 256 / (r - l == 0 ? 1 : r - l);
    const std::int64_t sy = std::int64_t{area.height} * 256 / (b - t == 0 ? 1 : b - t);
    // Both sides below 2^32: the product fits 64 bits unsigned, and is held below 2^63.
    const std::int64_t total = static_cast<std::int64_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(wm) * static_cast<std::uint64_t>(hm),
                                static_cast<std::uint64_t>(INT64_MAX)));
    std::int64_t done = 0, c = 0, row = 0;
    const std::span<const std::uint8_t> runs = in.rest();
    std::size_t at = 0;
    // Each turn consumes one byte, so runs of length 0 add nothing to done yet still bring the
    // loop to its end.
    while (done < total) {
        if (at >= runs.size()) {
            out.truncated = true;
            break;
        }
        const std::uint8_t run = runs[at++];
        const std::int64_t n = run & 0x7F;
        done += n;
        if ((run & 0x80) == 0) {
            c += n;
            if (c >= wm) {
                c -= wm;
                ++row;
            }
            continue;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            if (c >= l && c < r && row >= t && row < b) {
                const std::int64_t col = ((c - l) * sx) >> 8;
                const std::int64_t line = ((row * sy) - (t * sy)) >> 8;
                if (col >= 0 && col < area.width && line >= 0 && line < area.height) {
                    std::uint8_t& count =
                        out.counts[static_cast<std::size_t>(line) * static_cast<std::size_t>(area.width) +
                                   static_cast<std::size_t>(col)];
                    if (count < 255) {
                        // The highest level rises just before the count that equals it: the second
                        // hit on a pixel takes both from 1 to 2. Counts stop at 255, as one more
                        // would wrap to 0 and show the densest land as empty.
                        if (count == out.maxLevel) ++out.maxLevel;
                        ++count;
                    }
                }
            }
            if (++c == wm) {
                c = 0;
                ++row;
            }
        }
    }
    out.maxLevel = std::min(out.maxLevel, 255);
    return out;
}

// With a highest level of 4, count 4 gives 0 and count 1 gives 3 * 31 / 4 = 23. The level is
// raised to 1 first because std::clamp needs ordered bounds and the division a non-zero divisor.
// Count 0 shades like count 1, so empty pixels have to be told apart by the caller.
std::int32_t MultimapShade(std::int32_t count, std::int32_t maxLevel) {
    if (maxLevel < 1) maxLevel = 1;
    count = std::clamp(count, 1, maxLevel);
    return (maxLevel - count) * 31 / maxLevel;
}

std::optional<std::int32_t> FindCourseSegment(std::span<const CoursePos> points, std::int32_t x,
                                              std::int32_t y, bool marker) {
    std::int32_t bound = kNearBound;
    std::optional<std::int32_t> winner;
    for (std::size_t s = 1; s < points.size(); ++s) {
        const CoursePos a = points[s - 1], b = points[s];
        if (marker && (x < std::min(a.x, b.x) - kMarkerMargin || x > std::max(a.x, b.x) + kMarkerMargin ||
                       y < std::min(a.y, b.y) - kMarkerMargin || y > std::max(a.y, b.y) + kMarkerMargin))
            continue;
        const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
        const auto len = static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        // Two points at one place make no segment to insert into.
        if (len == 0) continue;
        // d is the distance from the line through a and b; p and q are the projections measured
        // from each end. For a (0, 0), b (100, 0) and a point at (40, 6), d = 6, p = 40 and q =
        // 60, so it qualifies. A point exactly on an end has p or q of at least len and does not.
        const std::int64_t d = std::llabs((x - a.x) * dy - (y - a.y) * dx) / len;
        const std::int64_t p = ((x - a.x) * dx + (y - a.y) * dy) / len;
        const std::int64_t q = ((b.x - x) * dx + (b.y - y) * dy) / len;
        const bool between = marker ? (p < len && q < len) : (std::llabs(p) < len && std::llabs(q) < len);
        // The strict test makes 9 the largest distance taken, and on a tie the earlier segment
        // stays.
        if (between && d < bound) {
            bound = static_cast<std::int32_t>(d);
            winner = static_cast<std::int32_t>(s);
        }
    }
    return winner;
}

std::optional<CourseEdit> PointToAdd(std::span<const CoursePos> points, std::int32_t x, std::int32_t y) {
    if (points.size() >= kMaxCoursePoints) return std::nullopt;
    if (const std::optional<std::int32_t> s = FindCourseSegment(points, x, y, false)) {
        // The new point is the midpoint, not the click: between (0, 0) and (100, 0) a click at
        // (40, 6) inserts (50, 0) at position 1.
        const CoursePos a = points[static_cast<std::size_t>(*s - 1)],
                        b = points[static_cast<std::size_t>(*s)];
        return CourseEdit{2, static_cast<std::uint8_t>(*s), (a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    return CourseEdit{1, 0, x, y};
}

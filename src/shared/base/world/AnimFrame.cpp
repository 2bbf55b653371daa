// Animation frames: checking a cached group once, then drawing, shadowing and hit-testing its
// frames straight from the cached bytes, one palette lookup per pixel and clipping per run.
#include "shared/base/world/AnimFrame.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_set>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/DataFileTable.h"
#include "shared/base/world/DrawManager.h"

namespace {

// Reads animation frames out of cached group bytes and puts them on the current span target.
// FromCache wraps a group in a view, and Frame(n) checks that frame's table entry, header and runs
// before handing out its AnimRuns. The draw, shadow and hit test functions rely on that check and
// walk the runs with ForEach, where returning false ends the walk. They share the row clipping,
// and mirror in the same way. The set of groups already logged is shared under the mutex.
std::mutex g_logMutex;
std::unordered_set<std::int32_t> g_loggedGroups;

void LogMalformed(std::int32_t group, const char* why) {
    const std::lock_guard lock(g_logMutex);
    // One warning per group, whatever the reason: a second fault in the same group stays silent
    // until ResetAnimGroupLog.
    if (!g_loggedGroups.insert(group).second) return;
    QZReport::warning("animation group %d is malformed (%s): its bad frames are drawn as nothing\n", group,
                      why);
}

// Builds the value from single bytes, low byte first, so the offset need not be aligned. The
// caller must have checked that four bytes are there.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::int16_t ReadI16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// Reads the low 10 bits as a signed number: 0x1FF is 511, 0x200 is -512 and 0x3FF is -1.
std::int32_t Signed10(std::uint32_t v) {
    v &= 0x3FF;
    return (v & 0x200) ? static_cast<std::int32_t>(v) - 0x400 : static_cast<std::int32_t>(v);
}

// Rounds down where plain division would round towards zero: -3 gives -2, not -1.
std::int32_t FloorHalf(std::int32_t v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// The part of a run that lies in [left, right): first drawn column and how many of the run's
// pixels are skipped on its left.
struct RowSpan {
    std::int32_t column = 0, skip = 0, count = 0;
};
// A run of 10 starting at -3, clipped to [0, 5), gives column 0, skip 3 and count 5. A run wholly
// outside ends with count 0, which callers test before drawing.
RowSpan ClipRow(std::int32_t first, std::int32_t count, std::int32_t left, std::int32_t right) {
    RowSpan s{first, 0, count};
    if (s.column < left) {
        s.skip = left - s.column;
        s.column = left;
        s.count -= s.skip;
    }
    if (s.column + s.count > right) s.count = right - s.column;
    if (s.count < 0) s.count = 0;
    return s;
}

// The pixel drawn over a destination, with the hue word the current frame asks for.
thread_local std::uint16_t t_hueWord = 0;
// A span operation receives only the two spans, so the hue word reaches it through t_hueWord.
// DrawAnimFrame must set that first; being per thread, it is not disturbed by drawing on another
// thread.
void SpanAnimHue(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const std::size_t n = std::min(destination.size(), source.size());
    for (std::size_t i = 0; i < n; ++i) destination[i] = ApplyHueWord(t_hueWord, source[i], destination[i]);
}
// Uses the source for its length only. The mask drops the bit that each 5-bit channel shifts into
// the next: 0x7FFF becomes 0x3DEF, each channel going from 31 to 15.
void SpanHalve(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const std::size_t n = std::min(destination.size(), source.size());
    for (std::size_t i = 0; i < n; ++i)
        destination[i] = static_cast<std::uint16_t>((destination[i] >> 1) & 0x3DEF);
}

ClipRect WindowClip(const SpanTarget& target, const ClipRect& clip) {
    return IntersectRect(clip, target.Bounds());
}

}  // namespace

// Fills in the position only. Bits 12 to 21 hold y and 22 to 31 hold x, above the 12-bit pixel
// count: 0xFFC03005 is x -1, y 3 and 5 pixels.
AnimRun AnimRuns::Decode(std::uint32_t header) {
    AnimRun run;
    run.y = Signed10(header >> 12);
    run.x = Signed10(header >> 22);
    return run;
}

void ResetAnimGroupLog() {
    const std::lock_guard lock(g_logMutex);
    g_loggedGroups.clear();
}

AnimGroupView::AnimGroupView(std::span<const std::uint8_t> bytes, std::int32_t group)
    : m_bytes(bytes), m_group(group) {
    if (!bytes.empty() && bytes.size() < kAnimFrameTableStart) LogMalformed(group, "shorter than its header");
}

AnimGroupView AnimGroupView::FromCache(std::int32_t group) {
    if (group < 0) return {};
    // A group past the index (or without an index) is none; asking the cache for it would only
    // log a missing record.
    if (group >= CDHDCache::IndexRecordCount(kFileAnimIdx)) return {};
    return AnimGroupView(CDHDCache::GetCacheItem(kFileAnimIdx, kFileAnim, group).bytes, group);
}

std::uint32_t AnimGroupView::FrameCount() const {
    return empty() ? 0 : ReadU32(m_bytes, kAnimPaletteBytes) & 0xFFFF;
}

AnimFrame AnimGroupView::Frame(std::int32_t n) const {
    const std::uint32_t count = FrameCount();
    if (n < 0 || static_cast<std::uint32_t>(n) >= count) return {};
    const std::size_t tableEnd = kAnimFrameTableStart + 4 * std::size_t{count};
    // The whole table must fit, even when the entry for n alone would.
    if (tableEnd > m_bytes.size()) {
        LogMalformed(m_group, "frame table past the end");
        return {};
    }
    const std::uint32_t offset = ReadU32(m_bytes, kAnimFrameTableStart + 4 * static_cast<std::size_t>(n));
    // A zero offset means there is no such frame; it is not a fault, so nothing is logged.
    if (offset == 0) return {};
    // Offsets count from the end of the palette, not from the start of the group.
    const std::size_t start = kAnimPaletteBytes + std::size_t{offset};
    // The second test turns away offsets that point back into the frame table.
    if (start + kAnimFrameHeaderBytes > m_bytes.size() || start < tableEnd) {
        LogMalformed(m_group, "frame offset outside the group");
        return {};
    }
    AnimFrame frame;
    frame.centreX = ReadI16(m_bytes, start);
    frame.centreY = ReadI16(m_bytes, start + 2);
    frame.width = ReadI16(m_bytes, start + 4);
    frame.height = ReadI16(m_bytes, start + 6);
    // Walk the runs once: every run and the end marker must lie inside the item.
    std::size_t at = start + kAnimFrameHeaderBytes;
    while (true) {
        if (at + 4 > m_bytes.size()) {
            LogMalformed(m_group, "no end marker");
            return {};
        }
        const std::uint32_t h = ReadU32(m_bytes, at);
        at += 4;
        if (h == kAnimEndMarker) break;
        const std::size_t pixels = h & 0xFFF;
        // Compared with the bytes left rather than by adding to at; the subtraction cannot wrap,
        // since the check above proved that at is within the item.
        if (pixels > m_bytes.size() - at) {
            LogMalformed(m_group, "run past the end");
            return {};
        }
        at += pixels;
    }
    const std::size_t first = start + kAnimFrameHeaderBytes;
    // at has already passed the end marker, so the marker is part of the runs.
    frame.runs = AnimRuns(m_bytes.subspan(first, at - first));
    return frame;
}

void DrawAnimFrame(bool mirrored, std::uint16_t hue, std::int32_t x, std::int32_t y, const ClipRect& clip,
                   const AnimPalette& palette, const AnimRuns& runs) {
    const SpanTarget& target = GetSpanTarget();
    if (!target.IsValid() || runs.empty()) return;
    const ClipRect c = WindowClip(target, clip);
    x -= World().viewX;
    y -= World().viewY;
    const bool hued = (hue & kHueNumberMask) != 0;
    // The whole word is passed on, not just the number bits that decide whether the frame is hued.
    t_hueWord = hue;
    const SpanOp op = hued ? SpanAnimHue : SpanCopy;
    // Large enough for any run, as the 12-bit count stops at 4095.
    std::array<std::uint16_t, 4096> colours;
    runs.ForEach([&](const AnimRun& run) {
        const std::int32_t row = y + run.y;
        // Ends the walk at the first row below the clip, which relies on the runs being stored
        // from top to bottom.
        if (row >= c.bottom) return false;
        if (row < c.top) return true;
        const std::int32_t count = static_cast<std::int32_t>(run.pixels.size());
        // Mirroring is about x. With x 100, run.x 2 and 3 pixels, the run covers 102 to 104, or 95
        // to 97 when mirrored; pixel 0 then lands on 97, hence the reversed index below.
        const std::int32_t first = mirrored ? x - run.x - count : x + run.x;
        const RowSpan s = ClipRow(first, count, c.left, c.right);
        if (s.count <= 0) return true;
        for (std::int32_t i = 0; i < s.count; ++i) {
            const std::int32_t k = s.skip + i;
            const std::size_t src = static_cast<std::size_t>(mirrored ? count - 1 - k : k);
            colours[static_cast<std::size_t>(i)] = palette[run.pixels[src]];
        }
        target.ApplyInRow(op, target.RowIndex(row), s.column,
                          std::span<const std::uint16_t>(colours.data(), static_cast<std::size_t>(s.count)));
        return true;
    });
}

void DrawAnimShadow(bool mirrored, std::int32_t x, std::int32_t y, const ClipRect& clip,
                    const AnimRuns& runs) {
    const SpanTarget& target = GetSpanTarget();
    if (!target.IsValid() || runs.empty()) return;
    const ClipRect c = WindowClip(target, clip);
    x -= World().viewX;
    y -= World().viewY;
    // Gives SpanHalve a source of the right length; the values are never read.
    static const std::array<std::uint16_t, 4096> kUnread{};
    runs.ForEach([&](const AnimRun& run) {
        // Drops every odd row, so the shadow is half as high as the frame and the halving below is
        // exact.
        if (run.y & 1) return true;
        const std::int32_t half = FloorHalf(run.y);
        const std::int32_t row = y + half;
        if (row >= c.bottom) return false;
        if (row < c.top) return true;
        const std::int32_t count = static_cast<std::int32_t>(run.pixels.size());
        // The sideways shift grows with the distance from y: a run at -40 is drawn 20 rows above y
        // and 20 columns to the right, mirrored or not.
        const std::int32_t first = mirrored ? x - run.x - half - count : x + run.x - half;
        const RowSpan s = ClipRow(first, count, c.left, c.right);
        if (s.count <= 0) return true;
        target.ApplyInRow(SpanHalve, target.RowIndex(row), s.column,
                          std::span<const std::uint16_t>(kUnread.data(), static_cast<std::size_t>(s.count)));
        return true;
    });
}

// The view offset is not taken off here, so the point and x, y must be in the same coordinates.
// Every pixel of a run counts as a hit, whatever its colour.
bool AnimFrameHitTest(std::int32_t px, std::int32_t py, bool mirrored, std::int32_t x, std::int32_t y,
                      const AnimRuns& runs) {
    bool hit = false;
    runs.ForEach([&](const AnimRun& run) {
        const std::int32_t row = y + run.y;
        // Rows only go down from here, so the point's row has been passed.
        if (row > py) return false;
        if (row < py) return true;
        const std::int32_t count = static_cast<std::int32_t>(run.pixels.size());
        const std::int32_t first = mirrored ? x - run.x - count : x + run.x;
        if (px >= first && px < first + count) hit = true;
        return !hit;
    });
    return hit;
}

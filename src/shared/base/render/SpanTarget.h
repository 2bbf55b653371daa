// SpanTarget: where span operations write, a plain 16-bit buffer or the ring back buffer,
// addressed in window pixels and bounded to the buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Display.h"
#include "shared/base/render/SpanOp.h"

// A rectangle of target pixels; right and bottom exclusive.
struct ClipRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Window pixel (x, y) lies at index (y * pitch + x + start) mod (pitch * height) of the
// buffer. A plain buffer is the ring with start 0. Spans that cross the ring's seam are handed
// to the span operation in two pieces, so drawers never see the seam.
class SpanTarget {
public:
    SpanTarget() = default;
    // An unusable surface (pitch below width, too few pixels) makes a target that draws nothing.
    explicit SpanTarget(plat::Surface16 surface, std::uint32_t ringStart = 0);

    bool IsValid() const { return m_total != 0; }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    ClipRect Bounds() const { return {0, 0, m_width, m_height}; }

    // The buffer index of window pixel (0, y); y must lie in 0..height-1.
    std::size_t RowIndex(std::int32_t y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_pitch) + m_start) % m_total;
    }
    // The RowIndex of the row below the one whose RowIndex is `row`: no division, for drawers
    // that walk down row by row.
    std::size_t NextRowIndex(std::size_t row) const {
        row += static_cast<std::size_t>(m_pitch);
        return row >= m_total ? row - m_total : row;
    }

    // Hands `source` to `op` at window pixel (x, y) of the row whose RowIndex is `row`. The
    // caller has clipped the span to the window: 0 <= x and x + source.size() <= width.
    void ApplyInRow(SpanOp op, std::size_t row, std::int32_t x, std::span<const std::uint16_t> source) const {
        std::size_t at = row + static_cast<std::size_t>(x);
        if (at >= m_total) at -= m_total;
        const std::size_t first = std::min(source.size(), m_total - at);
        op(m_pixels.subspan(at, first), source.first(first));
        if (first < source.size()) op(m_pixels.first(source.size() - first), source.subspan(first));
    }

    // The `count` buffer pixels from window pixel (x, y) of the row whose RowIndex is `row`,
    // when they lie in one piece (not across the ring's seam; ApplyInRow handles that), for a
    // drawer that writes them itself; empty otherwise. The caller has clipped the span to the
    // window: 0 <= x and x + count <= width.
    std::span<std::uint16_t> RowPixels(std::size_t row, std::int32_t x, std::size_t count) const {
        std::size_t at = row + static_cast<std::size_t>(x);
        if (at >= m_total) at -= m_total;
        if (count > m_total - at) return {};
        return m_pixels.subspan(at, count);
    }

    std::int32_t Pitch() const { return m_pitch; }
    // The buffer pixels of window rectangle `r` from its top-left pixel to its bottom-right one,
    // when the ring's seam runs through none of it, so that its row k starts k * Pitch() pixels
    // after its first; empty otherwise. The caller has cut `r` to the window, and it is not
    // empty.
    std::span<std::uint16_t> RectPixels(const ClipRect& r) const {
        std::size_t at = RowIndex(r.top) + static_cast<std::size_t>(r.left);
        if (at >= m_total) at -= m_total;
        const std::size_t count = static_cast<std::size_t>(r.bottom - r.top - 1) * static_cast<std::size_t>(m_pitch) +
                                  static_cast<std::size_t>(r.right - r.left);
        if (count > m_total - at) return {};
        return m_pixels.subspan(at, count);
    }

    // Hands `source` to `op` at window pixel (x, y), cut to the window.
    void Apply(SpanOp op, std::int32_t x, std::int32_t y, std::span<const std::uint16_t> source) const;

    // The window pixel (x, y), or 0 outside the window (for tests and probes).
    std::uint16_t PixelAt(std::int32_t x, std::int32_t y) const;

private:
    std::span<std::uint16_t> m_pixels;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_pitch = 0;
    std::size_t m_total = 0;
    std::size_t m_start = 0;
};

// The rectangle both of them cover (empty when they do not meet).
ClipRect IntersectRect(const ClipRect& a, const ClipRect& b);

// Sets the window pixels of `r` that lie in the target to 0.
void ZeroWindowRect(const SpanTarget& target, ClipRect r);

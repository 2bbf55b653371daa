// SpanTarget: bounded window addressing of plain and ring buffers.
#include "shared/base/render/SpanTarget.h"

#include <algorithm>
#include <vector>

// Checks the surface once, so that later calls need only test IsValid(): a refused surface leaves
// m_total at 0, and nothing is then read or written. An accepted one has a total above zero, which
// the modulo on ringStart needs. Apply cuts a span to the window before it passes a row index on,
// since ApplyInRow does no clipping of its own. ZeroWindowRect clips its rectangle and then goes
// through Apply row by row.
SpanTarget::SpanTarget(plat::Surface16 surface, std::uint32_t ringStart) {
    if (surface.width <= 0 || surface.height <= 0 || surface.pitch < surface.width) return;
    const std::size_t total =
        static_cast<std::size_t>(surface.pitch) * static_cast<std::size_t>(surface.height);
    if (surface.pixels.size() < total) return;
    m_pixels = surface.pixels.first(total);
    m_width = surface.width;
    m_height = surface.height;
    m_pitch = surface.pitch;
    m_total = total;
    m_start = ringStart % total;
}

void SpanTarget::Apply(SpanOp op, std::int32_t x, std::int32_t y,
                       std::span<const std::uint16_t> source) const {
    if (!IsValid() || y < 0 || y >= m_height || source.empty()) return;
    // The edges are 64-bit so that x plus the span length cannot overflow.
    std::int64_t left = x;
    std::int64_t right = left + static_cast<std::int64_t>(source.size());
    if (left < 0) {
        // At x = -3 the first 3 source pixels are dropped. A span wholly left of the window loses
        // all its pixels, not more.
        source = source.subspan(static_cast<std::size_t>(std::min<std::int64_t>(-left, right - left)));
        left = 0;
    }
    if (right > m_width) {
        const std::int64_t cut =
            std::min<std::int64_t>(right - m_width, static_cast<std::int64_t>(source.size()));
        source = source.first(source.size() - static_cast<std::size_t>(cut));
        right = m_width;
    }
    if (source.empty()) return;
    ApplyInRow(op, RowIndex(y), static_cast<std::int32_t>(left), source);
}

std::uint16_t SpanTarget::PixelAt(std::int32_t x, std::int32_t y) const {
    if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    std::size_t at = RowIndex(y) + static_cast<std::size_t>(x);
    // One subtraction is enough: the row index is below the total, and x is below the pitch, which
    // is at most the total.
    if (at >= m_total) at -= m_total;
    return m_pixels[at];
}

ClipRect IntersectRect(const ClipRect& a, const ClipRect& b) {
    ClipRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void ZeroWindowRect(const SpanTarget& target, ClipRect r) {
    r = IntersectRect(r, target.Bounds());
    if (r.right <= r.left) return;
    const std::vector<std::uint16_t> black(static_cast<std::size_t>(r.right - r.left), 0);
    for (std::int32_t y = r.top; y < r.bottom; ++y) target.Apply(SpanCopy, r.left, y, black);
}

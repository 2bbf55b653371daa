// Block drawing for the gump pass, and the shared drag bodies.
#include "shared/base/ui/GumpBlit.h"

#include <algorithm>

#include "shared/base/ui/CGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

// The comparisons are strict, so rectangles that only share an edge do not meet: right 10 against
// left 10 gives false. A zero-width rectangle lying strictly inside the other still passes, which
// is why BlitBlockToBackBuffer also checks its column count.
bool RectsMeet(const ClipRect& a, const ClipRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ClipRect BlitBlockToBackBuffer(const PixelBlock& block, std::int32_t pitch, const ClipRect& at,
                               const ClipRect& clip, SpanOp op) {
    if (!RectsMeet(at, clip)) return {};
    const ClipRect r = IntersectRect(at, clip);
    const auto count = static_cast<std::size_t>(std::max(r.right - r.left, 0));
    for (std::int32_t y = r.top; y < r.bottom && count > 0; ++y) {
        // Block offset of the row's first visible pixel. With `at` at (-5, 10), pitch 100, r.left
        // 0 and y 12 it is 2 * 100 + 5 = 205.
        const std::size_t from = static_cast<std::size_t>(y - at.top) * static_cast<std::size_t>(pitch) +
                                 static_cast<std::size_t>(r.left - at.left);
        // Later rows lie further on in the block, so the first one that overruns the pixels ends
        // the copy.
        if (from + count > block.pixels.size()) break;
        std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
        // A row for which the back buffer gives fewer pixels than asked is skipped whole, so `op`
        // gets two spans of equal length.
        if (out.size() == count) op(out, std::span(block.pixels).subspan(from, count));
    }
    return r;
}

PixelBlock GumpArtBlock(std::int32_t art, std::int32_t width, std::int32_t height, SpanOp op) {
    // Clamping before the cast matters: 65536 would otherwise wrap to 0, and -1 would become
    // 65535.
    PixelBlock block(static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF)),
                     static_cast<std::uint16_t>(std::clamp(height, 0, 0xFFFF)));
    if (art > 0 && block.width > 0 && block.height > 0)
        DrawGumpArt(op, art, 0, 0, block.Pixels(), block.width, block.height);
    return block;
}

void DragStart(CGump& gump, bool& dragging, std::int32_t x, std::int32_t y) {
    gump.BringToFront(false);
    dragging = true;
    // The anchor stays fixed for the whole drag; with anchor 10, a DragMove to 14 passes 4 to
    // Move.
    gump.m_dragAnchorX = x;
    gump.m_dragAnchorY = y;
}

void DragEnd(bool& dragging) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
}

void DragMove(CGump& gump, bool dragging, std::int32_t x, std::int32_t y) {
    if (dragging) gump.Move(x - gump.m_dragAnchorX, y - gump.m_dragAnchorY, true);
}

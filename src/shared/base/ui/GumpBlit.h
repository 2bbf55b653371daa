// Drawing a gump's pixel block onto the back buffer during the gump pass, and the drag-to-move
// bodies that the small gumps and several game windows share.
#pragma once

#include <cstdint>

#include "shared/base/render/SpanOp.h"
#include "shared/base/render/SpanTarget.h"
#include "shared/base/ui/PixelBlock.h"

class CGump;

// Copies the overlap of `at` (the block's window rectangle) and `clip` through `op`, rows
// `pitch` pixels apart in the block; answers the overlap (empty when they do not meet).
ClipRect BlitBlockToBackBuffer(const PixelBlock& block, std::int32_t pitch, const ClipRect& at,
                               const ClipRect& clip, SpanOp op);
bool RectsMeet(const ClipRect& a, const ClipRect& b);

// A pixel block of `width` x `height` holding gump art `art` (nothing when it is missing).
PixelBlock GumpArtBlock(std::int32_t art, std::int32_t width, std::int32_t height, SpanOp op);

// Drag start: the gump in front (focus kept), dragging on, anchor (x, y).
void DragStart(CGump& gump, bool& dragging, std::int32_t x, std::int32_t y);
// Drag end: dragging off, the capture released.
void DragEnd(bool& dragging);
// Drag to move: while dragging, the gump moves by the point's distance from the anchor, clamped.
void DragMove(CGump& gump, bool dragging, std::int32_t x, std::int32_t y);

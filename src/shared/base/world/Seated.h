// Seated mobiles: a person standing still on a chair, bench or stool is drawn sitting. Its
// standing frame and clothes are composed into a private 64 x 128 picture, bent by a fixed warp
// for the facing it sits in, and copied into the back buffer; some seats are then redrawn in
// front of the legs.
#pragma once

#include <array>
#include <cstdint>

#include "shared/base/render/SpanTarget.h"
#include "shared/base/world/AnimFrame.h"

class CMobile;
class CObj;

struct SeatRow {
    std::uint16_t graphic = 0;
    std::uint8_t facings = 0;  // 1 facing 0, 2 facing 2, 4 facing 4, 8 facing 6; 0x10 only at rest
    std::int8_t offset24 = 0, offset06 = 0;  // added to the picture's top row
    std::int8_t frontMargin = 0;
};

constexpr std::int32_t kSeatPictureWidth = 64, kSeatPictureHeight = 128;

// The row of a seat graphic, or null.
const SeatRow* FindSeatRow(std::int32_t graphic);
// True when the mobile is drawn sitting; remembers the seat.
bool IsSeated(const CMobile& mobile);
// The facing used on the remembered seat for direction d.
std::int32_t ChooseSeatFacing(std::int32_t direction);
// The remembered seat's row (after a true IsSeated).
const SeatRow* CurrentSeat();
// Draws one frame into the composed picture with hue word h, mirrored by the chosen facing.
void RenderSeatedFrame(std::uint16_t hue, const AnimPalette& palette, const AnimRuns& runs);
// Clears the composed picture and sets its window position and chosen facing.
void BeginSeatedPicture(std::int32_t left, std::int32_t top, std::int32_t facing);
// Copies the warped picture into the back buffer and redraws the seat front.
void DrawSeatedPicture(const CMobile& mobile, const ClipRect& clip);
// The warped picture's pixel at window point (x, y): 0 when transparent or outside.
std::uint16_t SeatedPixel(std::int32_t x, std::int32_t y);
// The composed (unwarped) picture, for tests.
const std::array<std::uint16_t, kSeatPictureWidth * kSeatPictureHeight>& SeatedPicture();
// The source pixel index (row * 64 + column) of warp table t at row i, column k; -1 names the
// always transparent corner.
std::int32_t SeatWarpSource(std::int32_t table, std::int32_t row, std::int32_t column);

// The seated forms of a mobile's bounds, drawing and hit test (window point).
ClipRect SeatedBounds(const CMobile& mobile);
void DrawSeated(const CMobile& mobile, const ClipRect& clip);
bool HitTestSeated(const CMobile& mobile, std::int32_t x, std::int32_t y);

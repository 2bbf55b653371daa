// The grid of places along the left and top of the window where minimised windows go when
// "AutoArrangeMinimized" is on, and the list of places taken.
#pragma once

#include <cstdint>
#include <vector>

class CGump;

struct MinimizedSlot {
    std::int32_t x = 0, y = 0;
    const CGump* holder = nullptr;  // the gump that took it, when known
};

// Takes the first free place (columns from the left, rows from the top) for `holder`; the
// outputs stay untouched when the grid has no place or every place is taken.
void FindFreeMinimizedSlot(std::int32_t& x, std::int32_t& y, const CGump* holder = nullptr);
// Removes place (x, y) from the taken list; nothing when it is not there.
void ReleaseMinimizedSlot(std::int32_t x, std::int32_t y);
// The same, only while `holder` still holds the place.
void ReleaseMinimizedSlotOf(std::int32_t x, std::int32_t y, const CGump* holder);
const std::vector<MinimizedSlot>& TakenMinimizedSlots();
void ClearMinimizedSlots();

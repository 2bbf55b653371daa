// The grid of minimised windows and its taken places.
#include "shared/base/ui/Minimize.h"

#include <algorithm>

#include "shared/base/ui/CGumpManager.h"

namespace {

// Hands out grid places for minimised windows and keeps the taken ones in a single list, g_taken.
// FindFreeMinimizedSlot adds an entry and reports its corner; the release functions erase one
// entry by position. A place that is not released stays taken until ClearMinimizedSlots empties
// the list.
constexpr std::int32_t kGridStart = 16, kColumnStep = 96, kRowStep = 64;
constexpr std::int32_t kRightMargin = 112, kBottomMargin = 80;
constexpr std::size_t kGrowStep = 8;

std::vector<MinimizedSlot> g_taken;

bool Taken(std::int32_t x, std::int32_t y) {
    return std::any_of(g_taken.begin(), g_taken.end(),
                       [&](const MinimizedSlot& s) { return s.x == x && s.y == y; });
}

}  // namespace

void FindFreeMinimizedSlot(std::int32_t& x, std::int32_t& y, const CGump* holder) {
    const std::int32_t W = CGumpManager::WindowWidth(), H = CGumpManager::WindowHeight();
    // A window 128 pixels wide or less has no column (128 - 112 = 16), so x and y keep the
    // caller's values.
    if (W - kRightMargin <= kGridStart) return;
    // At 640 by 480 the columns are 16, 112 ... 496 and the rows 16, 80 ... 336, which makes 36
    // places.
    for (std::int32_t column = kGridStart; column < W - kRightMargin; column += kColumnStep)
        for (std::int32_t row = kGridStart; row < H - kBottomMargin; row += kRowStep) {
            if (Taken(column, row)) continue;
            if (g_taken.size() == g_taken.capacity()) g_taken.reserve(g_taken.size() + kGrowStep);
            g_taken.push_back({column, row, holder});
            x = column;
            y = row;
            return;
        }
}

void ReleaseMinimizedSlot(std::int32_t x, std::int32_t y) {
    const auto it = std::find_if(g_taken.begin(), g_taken.end(),
                                 [&](const MinimizedSlot& s) { return s.x == x && s.y == y; });
    if (it != g_taken.end()) g_taken.erase(it);
}

void ReleaseMinimizedSlotOf(std::int32_t x, std::int32_t y, const CGump* holder) {
    const auto it = std::find_if(g_taken.begin(), g_taken.end(), [&](const MinimizedSlot& s) {
        // The holder must match too, so a late release cannot free a place since given to another
        // gump.
        return s.x == x && s.y == y && s.holder == holder;
    });
    if (it != g_taken.end()) g_taken.erase(it);
}

const std::vector<MinimizedSlot>& TakenMinimizedSlots() {
    return g_taken;
}

void ClearMinimizedSlots() {
    g_taken.clear();
    g_taken.shrink_to_fit();
}

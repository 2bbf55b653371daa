// The timer-exclusion flag, read by the cursor timer's thread.
#include "shared/base/foundation/CursorTimerLock.h"

#include <mutex>

namespace {
std::mutex g_timerExclusionLock;
bool g_cursorTimerExcluded = false;
}  // namespace

void LockCursorTimer() {
    std::lock_guard lock(g_timerExclusionLock);
    g_cursorTimerExcluded = true;
}

void UnlockCursorTimer() {
    std::lock_guard lock(g_timerExclusionLock);
    g_cursorTimerExcluded = false;
}

bool IsCursorTimerLocked() {
    std::lock_guard lock(g_timerExclusionLock);
    return g_cursorTimerExcluded;
}

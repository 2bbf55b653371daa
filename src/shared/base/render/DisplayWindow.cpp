// The main window's facts that the display code reads, and the display lock.
#include "shared/base/render/DisplayWindow.h"

DisplayWindowState& DisplayWindow() {
    static DisplayWindowState state;
    return state;
}

std::recursive_mutex& DisplayLock() {
    static std::recursive_mutex lock;
    return lock;
}

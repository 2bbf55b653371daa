// The exiting flag.
#include "shared/base/foundation/ExitingFlag.h"

#include <atomic>
#include <cstdlib>

#include "shared/base/foundation/ExitList.h"

namespace {
// Keeps one process-wide atomic flag that threads can set, clear and test, and ends the process
// after running the exit list.
std::atomic<bool> g_exiting{false};
}

bool IsExiting() {
    return g_exiting.load();
}
void SetExitingFlag() {
    g_exiting.store(true);
}
void ClearExitingFlag() {
    g_exiting.store(false);
}

void ExitProgram(int code) {
    ExitList::RunAll();
    std::exit(code);
}

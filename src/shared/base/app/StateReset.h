// One reset for all process-wide state: every manager and table back where a fresh client
// finds it. Tests call it between cases instead of listing resets by hand; a new manager adds
// its reset to the one list in StateReset.cpp.
#pragma once

void ResetAllState();

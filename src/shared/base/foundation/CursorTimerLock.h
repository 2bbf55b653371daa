// The timer-exclusion flag: song starts and sound refills hold it; the cursor timer's tick
// does nothing while it is held. It lives below the sound, music and window code so that all
// of them can reach it.
#pragma once

void LockCursorTimer();
void UnlockCursorTimer();
bool IsCursorTimerLocked();

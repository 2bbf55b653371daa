// The timer-exclusion flag: song starts and sound refills hold it; the cursor timer's tick
// does nothing while it is held. It lives below the sound, music and window code so that all
// of them can reach it.
#pragma once

void LockCursorTimer();
void UnlockCursorTimer();
bool IsCursorTimerLocked();

// Holds the exclusion for a scope; release() gives it back early (before an error box).
class CursorTimerExclusion {
public:
    CursorTimerExclusion() { LockCursorTimer(); }
    ~CursorTimerExclusion() { release(); }
    CursorTimerExclusion(const CursorTimerExclusion&) = delete;
    CursorTimerExclusion& operator=(const CursorTimerExclusion&) = delete;
    void release() {
        if (m_held) UnlockCursorTimer();
        m_held = false;
    }

private:
    bool m_held = true;
};

// The clock tests advance: a plat::ManualClock installed for the length of a scope.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace velmor::harness {

// While it lives, plat::tickMs() reads this clock and plat::sleepMs() only moves it on.
class ScopedManualClock {
public:
    explicit ScopedManualClock(std::uint32_t startMs = 100000) : m_clock(startMs) {
        plat::installClock(&m_clock);
    }
    ~ScopedManualClock() { plat::installClock(nullptr); }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;

    void advance(std::uint32_t ms) { m_clock.advance(ms); }
    void set(std::uint64_t ms) { m_clock.set(ms); }
    std::uint32_t now() { return m_clock.tickMs(); }
    plat::ManualClock& clock() { return m_clock; }

private:
    plat::ManualClock m_clock;
};

}  // namespace velmor::harness

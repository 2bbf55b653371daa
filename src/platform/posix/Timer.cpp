// The periodic timer: a thread that sleeps to the next deadline and calls the tick.
#include "platform/Timer.h"

#include <chrono>

namespace plat {

bool PeriodicTimer::start(std::uint32_t periodMs, std::function<void()> tick) {
    if (m_thread.joinable() || !tick) return false;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    const auto period = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
    m_thread = std::thread([this, period, tick = std::move(tick)] {
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now() + period;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_wake.wait_until(lock, next, [this] { return m_stopping; })) return;
            lock.unlock();
            tick();
            lock.lock();
            // Deadlines follow a fixed grid; after a stall (a slow tick, a suspended
            // machine) start a new grid rather than firing the missed ticks in a burst.
            next += period;
            const auto now = Clock::now();
            if (next < now) next = now + period;
        }
    });
    return true;
}

void PeriodicTimer::stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

}  // namespace plat

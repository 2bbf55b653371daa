// A periodic timer on its own thread (the 25 ms cursor timer of the original).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <condition_variable>

namespace plat {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;
    ~PeriodicTimer() { stop(); }

    // Calls `tick` every `periodMs` on the timer thread until stop(). Returns false when running.
    bool start(std::uint32_t periodMs, std::function<void()> tick);
    // Stops and joins; after it returns no tick runs. Safe to call twice.
    void stop();
    bool running() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

}  // namespace plat

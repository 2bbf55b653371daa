// Milliseconds and seconds for the client's timers; tests swap in a clock they advance.
#pragma once

#include <cstdint>
#include <optional>

namespace plat {

// The monotonic millisecond tick, wrapping at 2^32 like the original tick counter.
std::uint32_t tickMs();
// Seconds on a monotonic clock (keep-alive and other long intervals).
std::int64_t wallSeconds();
// Sleeps the calling thread; with a manual clock installed it only advances that clock.
void sleepMs(std::uint32_t ms);

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::uint32_t tickMs() = 0;
    virtual std::int64_t wallSeconds() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;
};

// Installs `source` as the process clock (nullptr restores the real one). Not owned.
void installClock(ClockSource* source);
// True while a clock installed by installClock is in use (waits then only advance it).
bool clockInstalled();

// The machine's time-zone bias in minutes (UTC = local time + bias; west positive), from
// the C library's offset of local time. Headless runs and tests set it.
std::int32_t timeZoneBiasMinutes();
// Replaces the machine's bias (nullopt: the machine's again).
void setTimeZoneBiasMinutes(std::optional<std::int32_t> minutes);

// A clock that moves only when told: the headless harness drives frame gates with it.
class ManualClock : public ClockSource {
public:
    explicit ManualClock(std::uint32_t startMs = 0) : m_ms(startMs) {}
    std::uint32_t tickMs() override { return static_cast<std::uint32_t>(m_ms); }
    std::int64_t wallSeconds() override { return static_cast<std::int64_t>(m_ms / 1000); }
    void sleepMs(std::uint32_t ms) override { m_ms += ms; }
    void advance(std::uint32_t ms) { m_ms += ms; }
    void set(std::uint64_t ms) { m_ms = ms; }

private:
    std::uint64_t m_ms;
};

}  // namespace plat

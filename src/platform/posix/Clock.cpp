// The monotonic clock and the hook through which tests install a manual one.
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace plat {
namespace {
std::atomic<ClockSource*> g_installed{nullptr};

std::chrono::steady_clock::time_point Epoch() {
    static const auto epoch = std::chrono::steady_clock::now();
    return epoch;
}
}  // namespace

void installClock(ClockSource* source) {
    g_installed.store(source);
}

bool clockInstalled() {
    return g_installed.load() != nullptr;
}

std::uint32_t tickMs() {
    if (auto* source = g_installed.load()) return source->tickMs();
    auto elapsed = std::chrono::steady_clock::now() - Epoch();
    // Start well past zero so that code which treats 0 as "never" behaves as on a real PC.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 100000;
    return static_cast<std::uint32_t>(ms);
}

std::int64_t wallSeconds() {
    if (auto* source = g_installed.load()) return source->wallSeconds();
    auto elapsed = std::chrono::steady_clock::now() - Epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

void sleepMs(std::uint32_t ms) {
    if (auto* source = g_installed.load()) return source->sleepMs(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
std::atomic<bool> g_biasSet{false};
std::atomic<std::int32_t> g_bias{0};
}  // namespace

std::int32_t timeZoneBiasMinutes() {
    if (g_biasSet.load()) return g_bias.load();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return 0;
    return static_cast<std::int32_t>(-local.tm_gmtoff / 60);
}

void setTimeZoneBiasMinutes(std::optional<std::int32_t> minutes) {
    g_bias.store(minutes.value_or(0));
    g_biasSet.store(minutes.has_value());
}

}  // namespace plat

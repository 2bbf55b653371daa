// Benchmark: presenting a 640x480 ring back buffer through the SDL backend (ring offset
// undone, 16-bit colours widened, texture upload, render) in RGB555 and RGB565, against a
// plain copy of the same frame. Runs on SDL's offscreen driver, so it needs no display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/Window.h"
#if VELMOR_HAVE_SDL
#include "platform/sdl/SdlBackend.h"
#endif

namespace {

#if VELMOR_HAVE_SDL
constexpr std::int32_t kWidth = 640, kHeight = 480;

// Each captured format runs this once per measurement: start the backend, open a window, then time
// present and memcpy back to back in every iteration. A failed start or window marks the run as
// skipped with the reason in why.
void BM_SdlPresent(benchmark::State& state, plat::PixelFormat format) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    if (!plat::sdl::startup(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::unique_ptr<plat::Window> window =
        plat::sdl::createWindow("bench", plat::Size{kWidth, kHeight}, &why);
    // The backend is already up here, so this exit has to shut it down, unlike the one above.
    if (!window) {
        state.SkipWithError(why.c_str());
        plat::sdl::shutdown();
        return;
    }
    plat::Display& display = window->display();
    display.setFormat(format);
    std::vector<std::uint16_t> ring(kWidth * kHeight);
    // Neighbouring pixels differ: i = 5 gives 39595 & 0x7FFF = 6827. The mask keeps bit 15 clear
    // in both formats.
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<std::uint16_t>((i * 7919) & 0x7FFF);
    const plat::Surface16 surface{kWidth, kHeight, kWidth, ring};
    std::vector<std::uint16_t> copy(ring.size());

    using Clock = std::chrono::steady_clock;
    // The braces matter: a duration declared without them starts with an indeterminate value.
    Clock::duration presentTime{}, copyTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The offset is 64,017, row 100 and column 17, so the picture starts inside a row and
        // wraps at the end of the buffer.
        benchmark::DoNotOptimize(display.present(surface, kWidth * 100 + 17));
        const auto t1 = Clock::now();
        std::memcpy(copy.data(), ring.data(), ring.size() * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so the memcpy can't be dropped.
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        presentTime += t1 - t0;
        copyTime += t2 - t1;
    }
    const double frames = static_cast<double>(state.iterations());
    // The framework's own time covers both halves of an iteration, so the averages come from the
    // separate sums.
    const double presentUs = std::chrono::duration<double, std::micro>(presentTime).count() / frames;
    const double copyUs = std::chrono::duration<double, std::micro>(copyTime).count() / frames;
    state.counters["present_us_per_frame"] = presentUs;
    state.counters["copy_us_per_frame"] = copyUs;
    state.counters["ratio"] = copyUs > 0 ? presentUs / copyUs : 0;
    // The window must go before the backend shuts down; left to the unique_ptr, it would be
    // destroyed only when the function returns.
    window.reset();
    plat::sdl::shutdown();
}

BENCHMARK_CAPTURE(BM_SdlPresent, RGB555, plat::PixelFormat::RGB555)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SdlPresent, RGB565, plat::PixelFormat::RGB565)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();

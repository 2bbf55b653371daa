// AlternateTiming: times a piece of work and a baseline one after the other in every benchmark
// iteration, so that both meet the same caches and the same load on the machine, in the CPU
// time of the benchmark's thread.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

struct AlternateTimes {
    double workSeconds = 0;
    double baselineSeconds = 0;
};

// This thread's CPU time: on a loaded machine wall time would also count the waits for a core,
// which fall on either side by chance.
struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock, duration>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

// As TimeAlternately, with `prepare` run untimed before each piece of work (to undo what the
// last one did).
template <typename Prepare, typename Work, typename Baseline>
AlternateTimes TimeAlternatelyPrepared(benchmark::State& state, Prepare&& prepare, Work&& work,
                                       Baseline&& baseline) {
    using Clock = ThreadCpuClock;
    Clock::duration workTime{}, baselineTime{};
    for (auto _ : state) {
        prepare();
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        baseline();
        const auto t2 = Clock::now();
        workTime += t1 - t0;
        baselineTime += t2 - t1;
    }
    return {std::chrono::duration<double>(workTime).count(),
            std::chrono::duration<double>(baselineTime).count()};
}

template <typename Work, typename Baseline>
AlternateTimes TimeAlternately(benchmark::State& state, Work&& work, Baseline&& baseline) {
    return TimeAlternatelyPrepared(
        state, [] {}, std::forward<Work>(work), std::forward<Baseline>(baseline));
}

// The baseline of the drawing benchmarks: a plain copy of `count` pixels that the compiler
// cannot leave out.
inline void CopyPixels(std::span<std::uint16_t> target, std::span<const std::uint16_t> source,
                       std::size_t count) {
    std::memcpy(target.data(), source.data(), count * 2);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
}

// Times `work` against a plain copy of `pixels` pixels in the same iterations and reports both
// per iteration (work_us, copy_us) and their ratio.
template <typename Work>
void CompareWithPixelCopy(benchmark::State& state, std::size_t pixels, Work&& work) {
    static std::vector<std::uint16_t> source, target;
    if (source.size() < pixels) {
        source.assign(pixels, 0x4210);
        target.assign(pixels, 0);
    }
    const AlternateTimes times = TimeAlternately(state, work, [&] { CopyPixels(target, source, pixels); });
    const double n = static_cast<double>(state.iterations());
    state.counters["work_us"] = times.workSeconds * 1e6 / n;
    state.counters["copy_us"] = times.baselineSeconds * 1e6 / n;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}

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

template <typename Work, typename Baseline>
AlternateTimes TimeAlternately(benchmark::State& state, Work&& work, Baseline&& baseline) {
    using Clock = ThreadCpuClock;
    Clock::duration workTime{}, baselineTime{};
    for (auto _ : state) {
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

// The baseline of the drawing benchmarks: a plain copy of `count` pixels that the compiler
// cannot leave out.
inline void CopyPixels(std::span<std::uint16_t> target, std::span<const std::uint16_t> source,
                       std::size_t count) {
    std::memcpy(target.data(), source.data(), count * 2);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
}

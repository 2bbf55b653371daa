// Benchmark: a search toward an enclosed goal on an open map, with limits 100, 500 and 5000,
// against the same number of walk tests alone (the surface rule of a step on flat land). The
// ratio shows what the search adds to its tests; the 5000 case must fit within a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "shared/base/world/PathManager.h"
#include "shared/base/world/Walking.h"

namespace {

constexpr std::int32_t kGoal = 300;  // the goal cell (kGoal, kGoal) is walled in

bool OpenMapStep(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t direction, std::int32_t& newZ) {
    if (std::abs(x - kGoal) <= 1 && std::abs(y - kGoal) <= 1 && !(x == kGoal && y == kGoal)) return false;
    const Surface land[] = {{7, 0, 0, 0, nullptr, true}};
    return NewZFromSurfaces(land, StartZFromSurfaces(land, z, direction), z, newZ);
}

void BM_FindPath(benchmark::State& state) {
    const auto limit = static_cast<std::int32_t>(state.range(0));
    std::int64_t tests = 0;
    const StepTest counting = [&tests](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t d,
                                       std::int32_t& nz) {
        ++tests;
        return OpenMapStep(x, y, z, d, nz);
    };
    std::int64_t searches = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PathManager::FindPath(0, 0, 0, kGoal, kGoal, 0, limit, 0, counting));
        PathManager::FreeLists();
        ++searches;
    }
    state.counters["tests"] = static_cast<double>(tests / std::max<std::int64_t>(searches, 1));
}

void BM_StepTestsAlone(benchmark::State& state) {
    // As many tests as the search of the same limit makes: 8 directions and 2 corners per
    // diagonal for each expansion, at most.
    const std::int64_t count = state.range(0) * 16;
    for (auto _ : state) {
        std::int32_t z = 0;
        for (std::int64_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(
                OpenMapStep(static_cast<std::int32_t>(i & 255), 0, 0, static_cast<std::int32_t>(i & 7), z));
    }
}

}  // namespace

BENCHMARK(BM_FindPath)->Arg(100)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepTestsAlone)->Arg(100)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

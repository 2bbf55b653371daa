// Benchmarks: taking items from the data-file cache (from the install folder, a cache hit, an
// item that must be copied in from the CD) against a plain copy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/IndexedFiles.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {

// An art set of realistic shape: 40,000 items of 200 bytes to 4 KB behind a 48,000-record
// index, about 85 MB, far more than a cache of CacheSize 4 holds.
constexpr std::int32_t kItems = 40000;
constexpr std::int32_t kIndexRecords = 48000;

struct Install {
    datagen::TempInstall full{"bench-cache-full"};  // a maximum install
    datagen::TempInstall hd{"bench-cache-hd"};      // the install folder of a CD install: the cache only
    datagen::TempInstall cd{"bench-cache-cd"};
    datagen::Install cdClient{cd.root() / "client"};
    std::vector<std::int32_t> lengths;
    std::vector<std::uint8_t> target = std::vector<std::uint8_t>(8192);

    Install() {
        std::mt19937 random(77);
        std::vector<datagen::Item> items;
        for (std::int32_t n = 0; n < kItems; ++n) {
            const std::size_t size = 200 + random() % 3900;
            items.push_back({n, std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(n)), 0});
            lengths.push_back(static_cast<std::int32_t>(size));
        }
        for (const datagen::Install* where :
             std::initializer_list<const datagen::Install*>{&full, &cdClient}) {
            datagen::WriteSampleDataFiles(*where);
            datagen::WriteIndexed(*where, kFileArtIdx, items, kIndexRecords);
        }
    }
};

Install& GetInstall() {
    static Install install;
    return install;
}

void Start(bool maxInstall) {
    Install& install = GetInstall();
    if (maxInstall)
        plat::setCommandLineInstall(install.full.folder(), std::nullopt);
    else
        plat::setCommandLineInstall(install.hd.folder(), install.cd.folder());
    FileManager::startup();
    CDHDCache::SetSettings({maxInstall, 4, false});
    CDHDCache::startup();
    CDHDCache::Init();
}

void Stop() {
    CDHDCache::shutdown();
    FileManager::shutdown();
}

// Times `pick` (which returns the item number to take) through GetCacheItem, then a plain
// copy of the same item's bytes, alternately; reports both per item and their ratio.
template <typename Pick>
void CompareWithCopy(benchmark::State& state, bool maxInstall, Pick pick) {
    Install& install = GetInstall();
    Start(maxInstall);
    using Clock = std::chrono::steady_clock;
    Clock::duration cacheTime{}, copyTime{};
    std::vector<std::uint8_t> source(8192, 1);
    for (auto _ : state) {
        const std::int32_t item = pick();
        const auto t0 = Clock::now();
        const CDHDCache::CacheItem got = CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, item);
        benchmark::DoNotOptimize(got);
        const auto t1 = Clock::now();
        std::memcpy(install.target.data(), source.data(), static_cast<std::size_t>(install.lengths[item]));
        benchmark::DoNotOptimize(install.target.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        cacheTime += t1 - t0;
        copyTime += t2 - t1;
    }
    Stop();
    const double n = static_cast<double>(state.iterations());
    const double cacheNs = std::chrono::duration<double, std::nano>(cacheTime).count() / n;
    const double copyNs = std::chrono::duration<double, std::nano>(copyTime).count() / n;
    state.counters["cache_ns_per_item"] = cacheNs;
    state.counters["copy_ns_per_item"] = copyNs;
    state.counters["ratio"] = copyNs > 0 ? cacheNs / copyNs : 0;
}

// Every file in the install folder: a lookup in the mapped index, no copy.
void BM_GetCacheItemFromInstallFolder(benchmark::State& state) {
    std::int32_t n = 0;
    CompareWithCopy(state, true, [&] { return n = (n + 7919) % kItems; });
}

// CD install, a working set of 64 items that stays cached: hits only.
void BM_GetCacheItemCachedHit(benchmark::State& state) {
    std::int32_t n = 0;
    CompareWithCopy(state, false, [&] { return (n = (n + 1) % 64) * 613; });
}

// CD install, items spread over the whole set: nearly every request copies the item in and
// evicts the oldest blocks.
void BM_GetCacheItemCachedIn(benchmark::State& state) {
    std::int32_t n = 0;
    CompareWithCopy(state, false, [&] { return n = (n + 7919) % kItems; });
}

BENCHMARK(BM_GetCacheItemFromInstallFolder);
BENCHMARK(BM_GetCacheItemCachedHit);
BENCHMARK(BM_GetCacheItemCachedIn);

}  // namespace

BENCHMARK_MAIN();

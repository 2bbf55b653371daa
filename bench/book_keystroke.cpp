// Benchmark: the worst keystroke of a writable book, a character typed at the start of a full
// 64-page book so that the wrap and the push down run through every page to the end; against
// a plain copy of the same book in the same iteration (the work copies it too).
#include <benchmark/benchmark.h>

#include <string>

#include "AlternateTiming.h"
#include "shared/base/gumps/BookText.h"

namespace {

constexpr std::uint16_t kPages = 64;

// Glyphs 6 pixels wide: 26 characters fill a line of the page, one more wraps its last word.
BookText FullBook() {
    BookMetrics metrics;
    metrics.charWidth = [](std::uint8_t) { return 6; };
    metrics.validChar = [](std::int32_t c) { return c >= 32 && c < 127; };
    metrics.lineHeight = 14;
    BookText book(kPages, metrics);
    std::vector<std::string> lines;
    for (std::size_t l = 0; book.Fits(l + 1); ++l) lines.push_back("some words fill each line.");
    for (std::uint16_t n = 1; n <= kPages; ++n) book.SetPage(n, lines);
    return book;
}

void BM_KeystrokeCascadingThroughAFullBook(benchmark::State& state) {
    const BookText full = FullBook();
    BookText work = full, copy = full;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            work = full;
            work.caretPage = 1;
            work.caretLine = 0;
            work.caretColumn = 0;
            work.HandleKey('a');
            benchmark::DoNotOptimize(work.DirtyPages().size());
        },
        [&] {
            copy = full;
            benchmark::DoNotOptimize(copy.FindPage(kPages));
            benchmark::ClobberMemory();
        });
    state.counters["dirty_pages"] = static_cast<double>(work.DirtyPages().size());
    state.counters["us_per_key"] = times.workSeconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio_to_copy"] =
        times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}
BENCHMARK(BM_KeystrokeCascadingThroughAFullBook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

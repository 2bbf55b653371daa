// Benchmarks of the server-made window against a plain baseline in the same run (a scan of the
// layout's text and a copy of the window's pixels): scanning a layout of about 3000 elements
// (some 90 KB) in nested groups together with its first drawing, and one press and release of a
// button with the redraws they make.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "SampleGumpInstall.h"
#include "platform/InstallConfig.h"
#include "shared/base/gumps/GenericGump.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {

struct Install {
    SampleGumpInstall sample{"bench-generic-gump"};
    Install() { CGumpManager::CreateDrawDC(640, 480); }
};

Install& GetInstall() {
    static Install install;
    return install;
}

// About 3000 elements: pictures, check boxes and buttons over a 600 x 400 area, a new group
// every tenth element, each one nested in the one before.
const std::string& BigLayout() {
    static const std::string layout = [] {
        std::string text = "{button 0 0 3000 3001 0 0 1}";
        for (int i = 0; i < 3000; ++i) {
            const std::string at =
                std::to_string(10 + (i * 37) % 580) + " " + std::to_string(10 + (i * 53) % 380);
            if (i % 10 == 0) text += "{group " + std::to_string(i / 10 + 1) + "}";
            if (i % 3 == 0) text += "{gumppic " + at + " 3000}";
            if (i % 3 == 1) text += "{checkbox " + at + " 3000 3001 0 " + std::to_string(i) + "}";
            if (i % 3 == 2) text += "{button " + at + " 3000 3001 0 0 " + std::to_string(i) + "}";
        }
        return text;
    }();
    return layout;
}

std::vector<std::uint16_t>& CopySource() {
    static std::vector<std::uint16_t> pixels(640 * 480, 0x4210);
    return pixels;
}
std::vector<std::uint16_t>& CopyTarget() {
    static std::vector<std::uint16_t> pixels(640 * 480, 0);
    return pixels;
}

template <typename Work>
void CompareWithBaseline(benchmark::State& state, std::size_t pixels, Work work) {
    const std::string& layout = BigLayout();
    const AlternateTimes times = TimeAlternately(state, work, [&] {
        benchmark::DoNotOptimize(std::count(layout.begin(), layout.end(), '{'));
        CopyPixels(CopyTarget(), CopySource(), pixels);
    });
    const double n = static_cast<double>(state.iterations());
    state.counters["work_us"] = times.workSeconds * 1e6 / n;
    state.counters["baseline_us"] = times.baselineSeconds * 1e6 / n;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
    state.counters["layout_bytes"] = static_cast<double>(layout.size());
}

void BM_ParseAndFirstRedraw(benchmark::State& state) {
    GetInstall();
    std::size_t area = 0;
    {
        GenericGump probe(1, 1, 0, 0, BigLayout(), {});
        area = static_cast<std::size_t>(probe.m_width) * static_cast<std::size_t>(probe.m_height);
    }
    CompareWithBaseline(state, area, [&] {
        GenericGump* g =
            CreateGump<GenericGump>(nullptr, 1u, 1u, 0, 0, BigLayout(), std::vector<std::u16string>{});
        benchmark::DoNotOptimize(g->m_width);
        DeleteGump(g);
    });
}

void BM_PressAndRelease(benchmark::State& state) {
    GetInstall();
    GenericGump* g =
        CreateGump<GenericGump>(nullptr, 1u, 1u, 0, 0, BigLayout(), std::vector<std::u16string>{});
    const std::size_t area = static_cast<std::size_t>(g->m_width) * static_cast<std::size_t>(g->m_height);
    // The first button, at the top left: a page button to page 0, so the window stays.
    CompareWithBaseline(state, area, [&] {
        g->HandleLButtonDown(2, 2);
        g->HandleLButtonUp(2, 2);
    });
    DeleteGump(g);
}

BENCHMARK(BM_ParseAndFirstRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressAndRelease)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Benchmarks: repainting an 800 x 600 play window full of generated land and statics, repainting
// one small dirty rectangle (also with 100 to 10,000 more statics away from it), and presenting
// the ring, each against a plain copy of a whole frame (800 x 600 x 2 bytes) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/DirtyRect.h"
#include "support/SceneItems.h"
#include "support/datagen/Art.h"
#include "support/datagen/Hues.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/harness/HeadlessSession.h"

namespace {

constexpr std::size_t kFramePixels = 800 * 600;

// The client's world view at 800 x 600: sample art in a temporary install, a headless window
// and a dense scene (land on every cell within 18 of the centre, up to three statics a cell).
struct World800 {
    velmor::harness::HeadlessSession session{{800, 600}};
    datagen::TempInstall install{"bench-display"};
    scene::Scene scene;
    std::vector<std::uint16_t> copySource = std::vector<std::uint16_t>(kFramePixels, 0x4210);
    std::vector<std::uint16_t> copyTarget = std::vector<std::uint16_t>(kFramePixels, 0);

    World800() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleArt(install);
        datagen::WriteSampleHues(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::startup();
        CDHDCache::Init();
        SkipDrawHandler::startup();
        GraphicManager::startup();
        ClearDrawMap();
        DrawManager::startup();
        GraphicManager::SetGamePlayWindowSize(800, 600);
        GraphicManager::CreateDrawDC(800, 600);
        scene = scene::Build(100, 100, 18, 3);
        RenderDirtyRects();
        // The ring mid-row, as walking leaves it.
        ScrollBackBuffer(-22, -11);
        RenderDirtyRects();
    }
};

World800& GetWorld() {
    static World800 world;
    return world;
}

// Times `work` and a plain copy of one whole frame alternately; reports both per frame.
template <typename Work>
void CompareWithFrameCopy(benchmark::State& state, Work work) {
    World800& world = GetWorld();
    const AlternateTimes times =
        TimeAlternately(state, work, [&] { CopyPixels(world.copyTarget, world.copySource, kFramePixels); });
    const auto n = static_cast<double>(state.iterations());
    const double workUs = times.workSeconds * 1e6 / n;
    const double copyUs = times.baselineSeconds * 1e6 / n;
    state.counters["us_per_frame"] = workUs;
    state.counters["frame_copy_us"] = copyUs;
    state.counters["ratio"] = copyUs > 0 ? workUs / copyUs : 0;
}

void BM_FullRepaint(benchmark::State& state) {
    CompareWithFrameCopy(state, [] {
        DirtyFullScreen();
        RenderDirtyRects();
    });
}

void BM_SmallDirtyRect(benchmark::State& state) {
    CompareWithFrameCopy(state, [] {
        DirtyRect(ClipRect{380, 280, 424, 324});
        RenderDirtyRects();
    });
}

// The small rectangle again with range(0) more statics filed in the cells six and more away from
// the centre: its cost follows the rectangle and the items under it, not the size of the scene.
void BM_SmallDirtyRectItemsOff(benchmark::State& state) {
    GetWorld();
    std::vector<std::pair<std::int16_t, std::int16_t>> cells;
    for (std::int16_t dy = -18; dy <= 18; ++dy)
        for (std::int16_t dx = -18; dx <= 18; ++dx)
            if (std::max(std::abs(dx), std::abs(dy)) >= 6)
                cells.emplace_back(static_cast<std::int16_t>(100 + dx), static_cast<std::int16_t>(100 + dy));
    std::vector<std::unique_ptr<scene::Static>> extra;
    const auto count = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < count; ++i) {
        const auto [x, y] = cells[i % cells.size()];
        const auto z = static_cast<std::int16_t>(2 * ((i / cells.size()) % 40));
        extra.push_back(std::make_unique<scene::Static>(x, y, z, 1 + static_cast<std::int32_t>(i % 4)));
        extra.back()->AddToDrawList();
    }
    RenderDirtyRects();
    CompareWithFrameCopy(state, [] {
        DirtyRect(ClipRect{380, 280, 424, 324});
        RenderDirtyRects();
    });
    state.counters["items_off"] = static_cast<double>(count);
    extra.clear();
    RenderDirtyRects();
}

void BM_PresentWindowed(benchmark::State& state) {
    GetWorld();
    CompareWithFrameCopy(state, [] { PresentBackBuffer(); });
}

// Full screen: the two linear runs with the 5-5-5 to 5-6-5 conversion.
void BM_PresentFullScreen565(benchmark::State& state) {
    GetWorld();
    CreateFullScreenSurfaces();
    GraphicManager::SetGamePlayWindowSize(800, 600);
    GraphicManager::CreateDrawDC(800, 600);
    RenderDirtyRects();
    CompareWithFrameCopy(state, [] { PresentBackBuffer(); });
    ReleaseFullScreenSurfaces();
}

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallDirtyRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallDirtyRectItemsOff)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFullScreen565)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

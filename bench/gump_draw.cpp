// Benchmarks of the gump framework, each against a plain copy of the same pixels in the same
// run: the drawing pass of 1, 10 and 40 windows at 640 x 480 and 800 x 600 with the ring's seam
// outside and inside a window, the hit test over 50 overlapping transparent windows, tiling an
// 800 x 600 block and building a 550 x 450 frame.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "AlternateTiming.h"
#include "SampleGumpInstall.h"
#include "platform/InstallConfig.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {

// A window of one colour with a transparent hole, framed like the game's windows.
class Window final : public CGump {
public:
    Window(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
        : CGump(x, y, nullptr, nullptr, 1, w, h) {
        m_pitch = w;
        m_frames[0] =
            std::make_unique<PixelBlock>(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
        DrawGumpArtFrame(3000, *m_frames[0], true);
        for (std::int32_t row = h / 3; row < h / 2; ++row)
            for (std::int32_t col = w / 3; col < w / 2; ++col)
                m_frames[0]->pixels[static_cast<std::size_t>(row) * w + col] = 0;
    }
};

using Install = SampleGumpInstall;

Install& GetInstall() {
    static Install install{"bench-gumps"};
    return install;
}

std::vector<std::uint16_t>& CopySource() {
    static std::vector<std::uint16_t> pixels(4'000'000, 0x4210);
    return pixels;
}
std::vector<std::uint16_t>& CopyTarget() {
    static std::vector<std::uint16_t> pixels(4'000'000, 0);
    return pixels;
}

// Large enough for three passes over 40 windows of 200 x 160.
template <typename Work>
void CompareWithCopy(benchmark::State& state, std::size_t pixels, Work work) {
    const AlternateTimes times =
        TimeAlternately(state, work, [&] { CopyPixels(CopyTarget(), CopySource(), pixels); });
    const double n = static_cast<double>(state.iterations());
    state.counters["work_us"] = times.workSeconds * 1e6 / n;
    state.counters["copy_us"] = times.baselineSeconds * 1e6 / n;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}

// range(0): gumps, range(1): 0 for 640 x 480, 1 for 800 x 600, range(2): 1 with the seam inside a window.
void BM_DrawAllGumps(benchmark::State& state) {
    GetInstall();
    const bool big = state.range(1) != 0;
    const std::int32_t W = big ? 800 : 640, H = big ? 600 : 480;
    GraphicManager::SetGamePlayWindowSize(W, H);
    CGumpManager::CreateDrawDC(W, H);
    BackBuffer& buffer = GraphicManager::Buffer();
    std::fill(buffer.pixels.begin(), buffer.pixels.end(), 0x1084);
    // The first window's rows 40..200 and columns 40..240: a seam at its (100, 80) splits it in four.
    buffer.ringOffset = state.range(2) != 0 ? static_cast<std::uint32_t>(W * H - (W * 120 + 140)) : 0;
    std::size_t area = 0;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const auto x = static_cast<std::int32_t>(40 + (i * 37) % (W - 300));
        const auto y = static_cast<std::int32_t>(40 + (i * 53) % (H - 250));
        CreateGump<Window>(nullptr, x, y, 200, 160);
        area += 200 * 160;
    }
    // Saving, drawing and putting back each touch the windows' area once.
    CompareWithCopy(state, 3 * area, [&] { CGumpManager::DrawAllGumps({0, 0, W, H}, true); });
    CGumpManager::CloseAllGumps();
    buffer.ringOffset = 0;
}

void BM_GetGumpAt(benchmark::State& state) {
    GetInstall();
    CGumpManager::CreateDrawDC(640, 480);
    for (int i = 0; i < 50; ++i) {
        CGump* parent = CreateGump<Window>(nullptr, 100 + i, 100 + i, 200, 160);
        for (int c = 0; c < 4; ++c) CreateGump<Window>(parent, 10 + c * 40, 10, 30, 30);
    }
    // The point lies in every window's transparent hole, so each one is tried and passed.
    std::int32_t hits = 0;
    CompareWithCopy(state, 50, [&] {
        hits += CGumpManager::GetGumpAt(100 + 49 + 70, 100 + 49 + 60, nullptr, false) != nullptr;
        benchmark::DoNotOptimize(hits);
    });
    CGumpManager::CloseAllGumps();
}

void BM_TileGumpArt(benchmark::State& state) {
    GetInstall();
    PixelBlock block(800, 600);
    CompareWithCopy(state, 800 * 600, [&] { TileGumpArt(3004, block); });
}

void BM_DrawGumpArtFrame(benchmark::State& state) {
    GetInstall();
    PixelBlock block(550, 450);
    CompareWithCopy(state, 550 * 450, [&] { DrawGumpArtFrame(2600, block, false); });
}

BENCHMARK(BM_DrawAllGumps)
    ->ArgsProduct({{1, 10, 40}, {0, 1}, {0, 1}})
    ->ArgNames({"gumps", "800x600", "seam_in_gump"});
BENCHMARK(BM_GetGumpAt);
BENCHMARK(BM_TileGumpArt);
BENCHMARK(BM_DrawGumpArtFrame);

}  // namespace

BENCHMARK_MAIN();

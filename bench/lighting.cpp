// Benchmarks: the coloured and plain lighting passes over an 800 x 600 window with 20 lights,
// the circle of transparency's span wrapper, and a rotated effect drawer, each against a plain
// copy of the same pixels in the same run (for a whole frame, 960,000 bytes).
#include <benchmark/benchmark.h>

#include <vector>

#include "AlternateTiming.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/world/CircleTrans.h"
#include "shared/base/world/EffectDraw.h"
#include "shared/base/world/LightFiles.h"
#include "shared/base/world/Lighting.h"
#include "support/datagen/Art.h"
#include "support/datagen/Light.h"

namespace {

constexpr std::int32_t kWidth = 800, kHeight = 600;
constexpr std::size_t kFrame = static_cast<std::size_t>(kWidth) * kHeight;

// Shared by the benchmarks below and not reset between them, so a pass starts from the pixels the
// work before it left in `ring`. Members are built in declaration order: `ring` has to stand
// before `target`, whose surface is made from it.
struct Scene {
    std::vector<std::uint16_t> ring = std::vector<std::uint16_t>(kFrame, 0x4210);
    std::vector<std::uint16_t> copySource = std::vector<std::uint16_t>(kFrame, 0x4210);
    std::vector<std::uint16_t> copyTarget = std::vector<std::uint16_t>(kFrame, 0);
    SpanTarget target{plat::Surface16{kWidth, kHeight, kWidth, ring}, kWidth * 250 + 333};
    LightShapes shapes;
    std::vector<PlacedLight> lights;

    Scene() {
        const datagen::LightFiles files = datagen::SampleLightFiles();
        // Kept in a member because `lights` holds pointers into it; replacing or resizing `shapes`
        // afterwards would leave them dangling.
        shapes = ReadLightShapes(files.index, files.shapes);
        for (std::int32_t i = 0; i < 20; ++i) {
            // Entries 1 to 20 are dereferenced unchecked, so the sample files have to supply every
            // one of them.
            const LightShape* shape = &*shapes.shapes[static_cast<std::size_t>(1 + i)];
            // A grid of five columns and four rows: light 7 lands at (340, 150) with kernel 7.
            // Kernels 0 to 9 each serve two lights.
            lights.push_back({(i % 5) * 170, (i / 5) * 150, shape, static_cast<LightKernel>(i % 10)});
        }
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

// `pixels` has to match what one call of `work` covers, since both times are divided by it, and
// may not exceed kFrame, the size of the copy buffers.
template <typename Work>
void CompareWithCopy(benchmark::State& state, std::size_t pixels, Work work) {
    Scene& scene = GetScene();
    const AlternateTimes times =
        TimeAlternately(state, work, [&] { CopyPixels(scene.copyTarget, scene.copySource, pixels); });
    // Ten iterations of a whole frame give 4,800,000 pixels, so 0.0048 s of work reads as 1 ns per
    // pixel.
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(pixels);
    const double workNs = times.workSeconds * 1e9 / n, copyNs = times.baselineSeconds * 1e9 / n;
    state.counters["work_ns_per_px"] = workNs;
    state.counters["copy_ns_per_px"] = copyNs;
    state.counters["ratio"] = copyNs > 0 ? workNs / copyNs : 0;
}

void BM_LightPassColored(benchmark::State& state) {
    Scene& scene = GetScene();
    CompareWithCopy(state, kFrame, [&] {
        LightRectColored(scene.target, {0, 0, kWidth, kHeight}, 24, scene.lights, false);
    });
}

void BM_LightPass(benchmark::State& state) {
    Scene& scene = GetScene();
    CompareWithCopy(state, kFrame, [&] {
        LightRectPlain(scene.target, {0, 0, kWidth, kHeight}, 24, scene.lights, false);
    });
}

// Rows of 400 pixels through the circle of radius 64 in the middle of the window, half of them
// crossing the disc.
void BM_CircleDrawSpan(benchmark::State& state) {
    Scene& scene = GetScene();
    CCircleTrans circle;
    circle.SetRadius(64);
    const std::vector<std::uint16_t> source(400, 0x7FFF);
    // 256 rows, 172 to 427, are twice the disc's diameter of 128.
    CompareWithCopy(state, 400 * 256, [&] {
        for (std::int32_t y = 172; y < 428; ++y) circle.DrawSpan(SpanCopy, scene.target, 200, y, source);
    });
}

void BM_RotatedDrawer(benchmark::State& state) {
    Scene& scene = GetScene();
    const ArtItem art = *ArtItem::Parse(datagen::EncodeRleArt(datagen::GreyRampShape(120, 120)));
    // DrawRotatedArt is passed no target, so it is set here first.
    SetSpanTarget(scene.target);
    // Counts the 120 x 120 box, not the pixels the rotated shape really writes.
    CompareWithCopy(state, 120 * 120, [&] {
        DrawRotatedArt(art, 37, {300, 200, 420, 320}, {0, 0, kWidth, kHeight}, 0, 0);
    });
}

BENCHMARK(BM_LightPassColored);
BENCHMARK(BM_LightPass);
BENCHMARK(BM_CircleDrawSpan);
BENCHMARK(BM_RotatedDrawer);

}  // namespace

BENCHMARK_MAIN();

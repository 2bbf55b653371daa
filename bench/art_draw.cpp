// Benchmarks: drawing a large run-length item and a land tile into the ring back buffer, per
// pixel, against a plain copy of the same number of pixels in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "support/datagen/Art.h"
#include "support/datagen/Hues.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {

constexpr std::int32_t kWidth = 800, kHeight = 600, kPitch = 800;

struct Scene {
    std::vector<std::uint16_t> ring = std::vector<std::uint16_t>(kPitch * kHeight, 0x1084);
    std::vector<std::uint16_t> copySource = std::vector<std::uint16_t>(kPitch * kHeight, 0x4210);
    std::vector<std::uint16_t> copyTarget = std::vector<std::uint16_t>(kPitch * kHeight, 0);
    std::vector<std::uint8_t> item;
    std::vector<std::uint8_t> land;
    std::vector<std::uint8_t> hues = datagen::BuildHuesFile();
    std::size_t opaque = 0;

    Scene() {
        // A 240 x 240 item, near the largest the 16-bit row table can address: the ramp frame
        // with its hole, 1/9 of it transparent.
        const auto picture = datagen::GreyRampShape(240, 240);
        for (auto p : picture.pixels) opaque += p != 0;
        item = datagen::EncodeRleArt(picture);
        land = datagen::EncodeLandArt(datagen::LandPattern(0x7FFF, 0x4210));
        HueManager::LoadHues(std::span<const std::uint8_t>(hues));
        // The ring's start mid-row, so some rows cross the seam as in play.
        SetSpanTarget(plat::Surface16{kWidth, kHeight, kPitch, ring}, kPitch * 250 + 333);
        SetHueIndex(120);
        SetBlendMode(4);
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

// Times `draw` and a plain copy of `pixels` pixels alternately and reports both per pixel.
template <typename Draw>
void CompareWithCopy(benchmark::State& state, std::size_t pixels, Draw draw) {
    Scene& scene = GetScene();
    const AlternateTimes times =
        TimeAlternately(state, draw, [&] { CopyPixels(scene.copyTarget, scene.copySource, pixels); });
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(pixels);
    const double drawNs = times.workSeconds * 1e9 / n;
    const double copyNs = times.baselineSeconds * 1e9 / n;
    state.counters["draw_ns_per_px"] = drawNs;
    state.counters["copy_ns_per_px"] = copyNs;
    state.counters["ratio"] = copyNs > 0 ? drawNs / copyNs : 0;
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

void BM_RleItem(benchmark::State& state, SpanOp op) {
    Scene& scene = GetScene();
    const ArtItem item = *ArtItem::Parse(scene.item);
    CompareWithCopy(state, scene.opaque, [&] {
        DrawArtClipped(op, item, {0, 0, kWidth, kHeight}, 200, 150);
    });
}

// Fetching by id through the data-file cache checks the item's run structure on every call,
// as drawers fetch per frame.
void BM_RleItemFetchedById(benchmark::State& state) {
    Scene& scene = GetScene();
    datagen::TempInstall install("bench-art");
    datagen::WriteSampleDataFiles(install);
    const datagen::Item items[] = {{static_cast<std::int32_t>(kItemArtBase), scene.item, 0}};
    datagen::WriteArt(install, items);
    plat::setCommandLineInstall(install.folder(), std::nullopt);
    FileManager::startup();
    CDHDCache::SetSettings({true, 0, false});
    CDHDCache::startup();
    CDHDCache::Init();
    CompareWithCopy(state, scene.opaque, [&] { DrawArt(SpanCopy, GetArtItem(kItemArtBase), 200, 150); });
    CDHDCache::shutdown();
    FileManager::shutdown();
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
}

// A land tile drawn row by row with the plain copy operation, as the flat-tile drawer does.
void BM_LandTile(benchmark::State& state) {
    Scene& scene = GetScene();
    const LandArt art = *LandArt::Parse(scene.land);
    const SpanTarget& target = GetSpanTarget();
    std::array<std::uint16_t, LandArt::kSize> row{};
    CompareWithCopy(state, LandArt::kPixelCount, [&] {
        for (std::int32_t r = 0; r < LandArt::kSize; ++r) {
            const auto bytes = art.RowBytes(r);
            DecodePixels(bytes, row);
            target.Apply(SpanCopy, 300 + LandArt::RowFirstColumn(r), 240 + r,
                         std::span<const std::uint16_t>(row.data(), bytes.size() / 2));
        }
    });
}

BENCHMARK_CAPTURE(BM_RleItem, copy, SpanCopy);
BENCHMARK_CAPTURE(BM_RleItem, hue, SpanHue);
BENCHMARK_CAPTURE(BM_RleItem, partial_hue_blend75, SpanPartialHueBlend75);
BENCHMARK_CAPTURE(BM_RleItem, blend_table, SpanBlendTable);
BENCHMARK(BM_RleItemFetchedById);
BENCHMARK(BM_LandTile);

}  // namespace

BENCHMARK_MAIN();

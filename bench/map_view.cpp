// Benchmarks of the map: the view refresh after a one-cell step and after a teleport (each
// against a plain copy of the land art of as many cells), a full repaint at 800 x 600 of ground
// that is stretched everywhere (against a plain copy of a frame), the same ground made a dense
// scene (three statics a cell, items and mobiles) repainted whole and repainted for one
// mobile's step (also with 100 to 10,000 more statics away from it), and the textured
// triangle's fill (against a plain copy of as many pixels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/LandDraw.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/objects.h"
#include "support/SceneItems.h"
#include "support/datagen/Hues.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/WorldScene.h"
#include "support/harness/HeadlessSession.h"

namespace {

constexpr std::int32_t kSlopesX = 300, kSlopesY = 300;  // a 60 x 60 area of slopes only
constexpr std::size_t kFramePixels = 800 * 600;
constexpr std::size_t kLandArtPixels = 1012;

struct MapWorld {
    velmor::harness::HeadlessSession session{{800, 600}};
    datagen::TempInstall install{"bench-map"};
    CPlayerMobile* player = nullptr;
    std::vector<std::uint16_t> source = std::vector<std::uint16_t>(1369 * kLandArtPixels, 0x4210);
    std::vector<std::uint16_t> target = std::vector<std::uint16_t>(1369 * kLandArtPixels, 0);

    MapWorld() {
        datagen::WriteSampleInstall(install);
        datagen::MapDescription map = datagen::SceneMap();
        for (std::int32_t y = kSlopesY - 30; y < kSlopesY + 30; ++y)
            for (std::int32_t x = kSlopesX - 30; x < kSlopesX + 30; ++x)
                map.SetCell(x, y, datagen::world::kGrass, static_cast<std::int8_t>((x * 3 + y * 5) % 7));
        datagen::WriteMap(install, map);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::startup();
        CDHDCache::Init();
        SkipDrawHandler::startup();
        GraphicManager::startup();
        ClearDrawMap();
        DrawManager::startup();
        MapManager::startup();
        CObjectManager::startup();
        GraphicManager::SetGamePlayWindowSize(800, 600);
        GraphicManager::CreateDrawDC(800, 600);
        player = new CPlayerMobile(1, 400, 0);
        Teleport(datagen::world::SceneX(20), datagen::world::kSceneY + 20);
    }
    void Teleport(std::int32_t x, std::int32_t y) {
        if (player->IsPlaced()) player->RemoveFromWorld();
        player->PlaceAt(x, y, 0);
        MapManager::SetCenter(x, y, 0, -1);
        World().viewX = (x + 6144 - y) * 22 - GraphicManager::GetGamePlayCenterX() + 1;
        World().viewY = (x + y) * 22 - GraphicManager::GetGamePlayCenterY() + 23;
    }
    void Step(std::int32_t dx) {
        player->MoveTo(player->m_x + dx, player->m_y, 0);
        MapManager::MoveCenter(dx, 0, 0);
    }
};

MapWorld& GetWorld() {
    static MapWorld world;
    return world;
}

void Report(benchmark::State& state, const AlternateTimes& times, const char* baseline) {
    const auto n = static_cast<double>(state.iterations());
    const double workUs = times.workSeconds * 1e6 / n, baseUs = times.baselineSeconds * 1e6 / n;
    state.counters["us"] = workUs;
    state.counters[baseline] = baseUs;
    state.counters["ratio"] = baseUs > 0 ? workUs / baseUs : 0;
}

void BM_RefreshAfterOneCellStep(benchmark::State& state) {
    MapWorld& w = GetWorld();
    w.Teleport(datagen::world::SceneX(20), datagen::world::kSceneY + 20);
    // Always east, into cells without land (across the seam too), so every step makes its
    // column of 37 tiles.
    const AlternateTimes times = TimeAlternately(
        state, [&] { w.Step(1); }, [&] { CopyPixels(w.target, w.source, 37 * kLandArtPixels); });
    Report(state, times, "copy_37_tiles_us");
}

void BM_RefreshAfterTeleport(benchmark::State& state) {
    MapWorld& w = GetWorld();
    bool there = false;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            there = !there;
            if (there)
                w.Teleport(kSlopesX, kSlopesY);
            else
                w.Teleport(datagen::world::SceneX(20), datagen::world::kSceneY + 20);
        },
        [&] { CopyPixels(w.target, w.source, 1369 * kLandArtPixels); });
    Report(state, times, "copy_1369_tiles_us");
}

// A full repaint of the view as it stands, against a plain copy of a frame.
void TimeFullRepaint(benchmark::State& state) {
    MapWorld& w = GetWorld();
    const AlternateTimes times = TimeAlternately(
        state,
        [] {
            DirtyFullScreen();
            RenderDirtyRects();
        },
        [&] { CopyPixels(w.target, w.source, kFramePixels); });
    Report(state, times, "frame_copy_us");
}

void BM_FullRepaintAllStretched800x600(benchmark::State& state) {
    GetWorld().Teleport(kSlopesX, kSlopesY);
    RenderDirtyRects();
    TimeFullRepaint(state);
}

// The dense scene: on every cell within 18 of the slopes' centre three statics, an item on
// every second cell and a mobile on every twelfth; the bounds of what is drawn cover the
// frame `overdraw` times.
struct DenseScene {
    std::vector<std::unique_ptr<scene::Static>> statics;
    std::vector<CObj*> objects;
    CMobile* walker = nullptr;
    double overdraw = 0;

    DenseScene() {
        MapWorld& w = GetWorld();
        BuildBodyTypeTable();
        w.Teleport(kSlopesX, kSlopesY);
        std::uint32_t itemSerial = 0x40001000, mobileSerial = 0x100;
        for (std::int32_t dy = -18; dy <= 18; ++dy)
            for (std::int32_t dx = -18; dx <= 18; ++dx) {
                const auto x = static_cast<std::int16_t>(kSlopesX + dx),
                           y = static_cast<std::int16_t>(kSlopesY + dy);
                for (int k = 0; k < 3; ++k) {
                    statics.push_back(std::make_unique<scene::Static>(x, y, static_cast<std::int16_t>(8 * k),
                                                                      1 + (x + y + k) % 4));
                    statics.back()->AddToDrawList();
                }
                if ((dx + dy) % 2 == 0) {
                    CObjectManager::HandleMove({itemSerial, static_cast<std::uint16_t>(1 + (x * 5 + y) % 4),
                                                0, 1, x, y, 24, 0, 0, 0});
                    objects.push_back(CObjectManager::FindObj(itemSerial++));
                }
                if ((dx * 7 + dy * 5) % 12 == 0 && (dx != 0 || dy != 0)) {
                    CObjectManager::HandleMove({mobileSerial, 400, 0, 1, x, y, 0, 2, 0, 0});
                    objects.push_back(CObjectManager::FindObj(mobileSerial));
                    AsMobile(CObjectManager::FindObj(mobileSerial++))->m_atRest = 1;
                }
            }
        CObjectManager::HandleMove({mobileSerial, 400, 0, 1, static_cast<std::int16_t>(kSlopesX + 1),
                                    static_cast<std::int16_t>(kSlopesY + 1), 0, 2, 0, 0});
        walker = AsMobile(CObjectManager::FindObj(mobileSerial));
        walker->m_atRest = 1;
        DirtyFullScreen();
        RenderDirtyRects();
        overdraw = CoveredArea() / (800.0 * 600.0);
    }
    // The frame area under the bounds of every item filed in the view, land included.
    double CoveredArea() const {
        const std::int32_t viewX = World().viewX, viewY = World().viewY;
        double area = 0;
        for (const auto& row : DrawMapThingie::table)
            for (const CDrawItem* item = nullptr; const CDrawItem* head : row)
                for (item = head; item != nullptr; item = item->nextDraw) {
                    const std::int32_t left = std::max(item->m_left - viewX, 0);
                    const std::int32_t right = std::min(item->m_right - viewX, 800);
                    const std::int32_t top = std::max(item->m_top - viewY, 0);
                    const std::int32_t bottom = std::min(item->m_bottom - viewY, 600);
                    if (right > left && bottom > top) area += double(right - left) * double(bottom - top);
                }
        return area;
    }
};

DenseScene& GetDenseScene() {
    static DenseScene dense;
    return dense;
}

void BM_FullRepaintDenseScene800x600(benchmark::State& state) {
    const DenseScene& dense = GetDenseScene();
    TimeFullRepaint(state);
    state.counters["overdraw"] = dense.overdraw;
}

// One mobile steps back and forth between two cells in the middle of the dense scene, and the
// render driver repaints its old and its new bounds; range(0) more statics lie low in the
// cells six and more away, outside those bounds.
void BM_OneMobileStepDenseScene(benchmark::State& state) {
    MapWorld& w = GetWorld();
    DenseScene& dense = GetDenseScene();
    std::vector<std::unique_ptr<scene::Static>> extra;
    std::vector<std::pair<std::int16_t, std::int16_t>> cells;
    for (std::int16_t dy = -18; dy <= 18; ++dy)
        for (std::int16_t dx = -18; dx <= 18; ++dx)
            if (std::max(std::abs(dx), std::abs(dy)) >= 6)
                cells.emplace_back(static_cast<std::int16_t>(kSlopesX + dx),
                                   static_cast<std::int16_t>(kSlopesY + dy));
    const auto count = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < count; ++i) {
        const auto [x, y] = cells[i % cells.size()];
        const auto z = static_cast<std::int16_t>(2 * ((i / cells.size()) % 8));
        extra.push_back(std::make_unique<scene::Static>(x, y, z, 1 + static_cast<std::int32_t>(i % 4)));
        extra.back()->AddToDrawList();
    }
    RenderDirtyRects();
    CMobile* walker = dense.walker;
    const std::int32_t startX = walker->m_x;
    std::int32_t step = 1;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            DirtyDrawItem(walker);
            walker->MoveTo(walker->m_x + step, walker->m_y, walker->m_z);
            step = -step;
            DirtyDrawItem(walker);
            RenderDirtyRects();
        },
        [&] { CopyPixels(w.target, w.source, kFramePixels); });
    Report(state, times, "frame_copy_us");
    state.counters["items_off"] = static_cast<double>(count);
    state.counters["mobile_w"] = walker->m_right - walker->m_left;
    state.counters["mobile_h"] = walker->m_bottom - walker->m_top;
    // Back to where it started after an odd count of steps, so that every size of the run
    // steps over the same ground.
    if (walker->m_x != startX) {
        DirtyDrawItem(walker);
        walker->MoveTo(startX, walker->m_y, walker->m_z);
        DirtyDrawItem(walker);
    }
    extra.clear();
    RenderDirtyRects();
}

void BM_TexturedTriangleFill(benchmark::State& state) {
    MapWorld& w = GetWorld();
    BuildColorTables();
    std::vector<std::uint8_t> texture(128 * 128 * 2, 0x35);
    std::vector<std::uint16_t> pixels(800 * 600);
    const SpanTarget target({800, 600, 800, std::span<std::uint16_t>(pixels)});
    const TriangleVertex a{0, 0, 1, 3}, b{799, 0, 2, 9}, c{0, 599, 4, 14};
    const std::size_t filled = 800 * 600 / 2;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            DrawTexturedTriangle(target, {texture, 1}, a, b, c, {0, 0, 800, 600});
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] { CopyPixels(w.target, w.source, filled); });
    Report(state, times, "copy_same_pixels_us");
    state.counters["pixels"] = static_cast<double>(filled);
}

}  // namespace

BENCHMARK(BM_RefreshAfterOneCellStep);
BENCHMARK(BM_RefreshAfterTeleport);
BENCHMARK(BM_FullRepaintAllStretched800x600);
BENCHMARK(BM_FullRepaintDenseScene800x600);
// Longer runs: a short one of this small piece of work moves with the load on the machine.
BENCHMARK(BM_OneMobileStepDenseScene)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(2.0);
BENCHMARK(BM_TexturedTriangleFill);
BENCHMARK_MAIN();

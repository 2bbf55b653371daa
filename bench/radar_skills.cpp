// Benchmarks: a radar render of a 128 x 128 view over the sample world with 2,000 objects around
// the player; a burst of 200 renders asked for in one frame (made once before it is drawn); the
// skills window's list of 49 skills in 12 open groups redrawn. Each against a plain copy of the
// same image in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/RadarGump.h"
#include "shared/base/gumps/SkillGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/SkillData.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/objects.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/WorldScene.h"
#include "support/harness/HeadlessSession.h"

namespace {

// The world the three benchmarks share. The constructor starts the resource and drawing managers
// first, then fills a world and builds the two windows from it. Members are destroyed in reverse
// order, so the radar gump goes before the install folder and the session it was built on.
struct RadarWorld {
    velmor::harness::HeadlessSession session{{800, 600}};
    datagen::TempInstall install{"bench-radar"};
    CPlayerMobile* player = nullptr;
    std::unique_ptr<CRadarGump> radar;
    CSkillGump* skills = nullptr;
    std::vector<std::uint16_t> source, target;

    RadarWorld() {
        // The sample files are written and their folder named before FileManager starts, as the
        // managers after it work from that install.
        datagen::WriteSampleInstall(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::startup();
        CDHDCache::Init();
        SkipDrawHandler::startup();
        GraphicManager::startup();
        HueManager::startup();
        FontManager::startup();
        ClearDrawMap();
        DrawManager::startup();
        MapManager::startup();
        CObjectManager::startup();
        CGumpManager::startup();
        CGumpManager::CreateDrawDC(800, 600);
        const std::int32_t x = datagen::world::SceneX(20), y = datagen::world::kSceneY + 20;
        player = new CPlayerMobile(1, 400, 0);
        player->PlaceAt(x, y, 0);
        // The map is centred on the player's own cell, and the objects below are spread 16 cells
        // to each side of it.
        MapManager::SetCenter(x, y, 0, -1);
        // Serials are distinct, so these are 2,000 separate objects. The grid has 33 x 33 = 1,089
        // cells; i = 1089 gives column 0 and row 33 % 33 = 0, so the last 911 objects land on
        // cells already taken, at another height (9 against 0 for that one).
        for (std::uint32_t i = 0; i < 2000; ++i)
            CObjectManager::HandleMove(
                {0x40001000 + i, static_cast<std::uint16_t>(0x0EED + i % 40), 0, 1,
                 static_cast<std::int16_t>(x - 16 + static_cast<std::int32_t>(i % 33)),
                 static_cast<std::int16_t>(y - 16 + static_cast<std::int32_t>(i / 33 % 33)),
                 static_cast<std::int8_t>(i % 20), 0, 0, 0});
        radar = std::make_unique<CRadarGump>(0, 0, 5010);
        // Sized from the radar's own frame, so the baseline copies as many pixels as a render
        // fills.
        source.assign(radar->m_frames[0]->pixels.size(), 0x4210);
        target.assign(source.size(), 0);

        LoadSkillNames();
        SkillGroupTable& groups = SkillGroups();
        groups = DefaultSkillGroups();
        groups.count = 12;
        // Skills are dealt out in turn: 0, 12, 24, 36 and 48 go to group 0. With 49 skills that
        // group holds five and the others four.
        for (std::size_t s = 0; s < groups.groupOf.size(); ++s)
            groups.groupOf[s] = static_cast<std::int32_t>(s % 12);
        skills = CreateGump<CSkillGump>(nullptr, 0, 0);
        // One toggle for each group; a second would undo the first and change how many rows the
        // redraw has to draw.
        for (std::int32_t g = 0; g < 12; ++g) skills->m_list.Toggle(g);
        skills->Resize(CSkillGump::kWidth, 580, 0);
    }
};

// Built on the first call and kept for the whole run. Callers fetch it before timing starts, so
// the setup is not measured, but what one benchmark changes in it stays for the next.
RadarWorld& GetWorld() {
    static RadarWorld world;
    return world;
}

// Times the work in turn with a copy of the given number of pixels, then reports both as
// nanoseconds per pixel, so windows of different sizes can be compared.
template <typename Work>
void CompareWithCopy(benchmark::State& state, std::size_t pixels, Work work) {
    RadarWorld& world = GetWorld();
    // The buffers start at the radar's size and only grow, both together, so the copy never runs
    // past the end of either.
    if (world.source.size() < pixels) {
        world.source.resize(pixels, 0x4210);
        world.target.resize(pixels, 0);
    }
    const AlternateTimes times =
        TimeAlternately(state, work, [&] { CopyPixels(world.target, world.source, pixels); });
    // Pixels over all iterations: 100 iterations of 16,384 pixels make 1,638,400, so 1.6384 ms of
    // work comes out as 1 ns per pixel.
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(pixels);
    const double workNs = times.workSeconds * 1e9 / n, copyNs = times.baselineSeconds * 1e9 / n;
    state.counters["work_ns_per_px"] = workNs;
    state.counters["copy_ns_per_px"] = copyNs;
    state.counters["ratio"] = copyNs > 0 ? workNs / copyNs : 0;
}

void BM_RadarRender(benchmark::State& state) {
    RadarWorld& world = GetWorld();
    CompareWithCopy(state, world.radar->m_frames[0]->pixels.size(), [&] { world.radar->Render(); });
}

// 200 placements in one frame ask 200 times; the frame's update makes one render.
void BM_RadarPlacementBurst(benchmark::State& state) {
    RadarWorld& world = GetWorld();
    ItemWindowWorldServices services;
    CompareWithCopy(state, world.radar->m_frames[0]->pixels.size(), [&] {
        for (int i = 0; i < 200; ++i) services.RedrawRadar();
        // Update stays inside the timed work because the render happens there; without it only the
        // 200 requests would be measured.
        world.radar->Update();
    });
}

void BM_SkillsRedrawList(benchmark::State& state) {
    RadarWorld& world = GetWorld();
    // The baseline size comes from the skills window's own frame, which need not match the
    // radar's.
    CompareWithCopy(state, world.skills->m_frames[0]->pixels.size(), [&] { world.skills->RedrawList(); });
}

BENCHMARK(BM_RadarRender);
BENCHMARK(BM_RadarPlacementBurst);
BENCHMARK(BM_SkillsRedrawList);

}  // namespace

BENCHMARK_MAIN();

// Benchmark: the course map window redrawn for a 2560 x 2048 overview map shown in a 400 x 400
// area, with a course of 49 pins and the insert marker, against a plain copy of the same image
// in the same run. The overview is decoded once when the window opens, so a redraw only draws.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/gumps/CourseGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Multimap.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"
#include "support/harness/HeadlessSession.h"

namespace {

constexpr std::uint32_t kMapWidth = 2560, kMapHeight = 2048;
constexpr std::uint32_t kMapSerial = 0x40000030;

// Land in a wide ring of islands, so that runs of every length occur.
std::vector<bool> Islands() {
    std::vector<bool> land(static_cast<std::size_t>(kMapWidth) * kMapHeight);
    for (std::uint32_t y = 0; y < kMapHeight; ++y)
        for (std::uint32_t x = 0; x < kMapWidth; ++x)
            land[static_cast<std::size_t>(y) * kMapWidth + x] = ((x / 37) ^ (y / 23)) % 3 != 0;
    return land;
}

struct CourseWorld {
    velmor::harness::HeadlessSession session{{800, 600}};
    datagen::TempInstall install{"bench-course"};
    CCourseGump* gump = nullptr;
    std::vector<std::uint16_t> source, target;
    const char* error = nullptr;

    CourseWorld() {
        datagen::WriteSampleInstall(install);
        std::vector<datagen::Item> arts = datagen::SampleGumpArtItems();
        for (const datagen::Item& item : datagen::CourseMapArtItems()) arts.push_back(item);
        datagen::WriteGumpArt(install, arts);
        install.writeFile("multimap.rle", datagen::EncodeMultimap(kMapWidth, kMapHeight, Islands()));
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::startup();
        CDHDCache::Init();
        GraphicManager::startup();
        HueManager::startup();
        FontManager::startup();
        CObjectManager::startup();
        CGumpManager::startup();
        RegisterItemWindows();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(800, 600);
        // The map item lies by the player, as the server sends items only near one.
        auto* player = new CPlayerMobile(1, 400, 0);  // kept for the whole run
        World().centerX = World().centerY = 32;
        player->PlaceAt(32, 32, 0);
        CObjectManager::HandleMove(
            {kMapSerial, static_cast<std::uint16_t>(datagen::sample::kMap), 0, 1, 33, 33, 0, 0, 0, 0});
        auto* map = dynamic_cast<CMapObj*>(CObjectManager::FindObj(kMapSerial));
        if (map == nullptr) {
            error = "the map item was not made";
            return;
        }
        gump = OpenCourseGump(*map, CCourseGump::kFramedMapArt,
                              {0, 0, static_cast<std::int32_t>(kMapWidth) * 2,
                               static_cast<std::int32_t>(kMapHeight) * 2, 400, 400});
        if (gump == nullptr) {
            error = "the course map window did not open";
            return;
        }
        gump->SetEditable(true);
        // 49 pins on a zig-zag over the whole area: room for one more, so the marker shows.
        for (std::uint16_t i = 0; i < 49; ++i)
            map->m_course.push_back({static_cast<std::uint16_t>(CCourseGump::kAreaLeft + 8 * i),
                                     static_cast<std::uint16_t>(CCourseGump::kAreaTop + (i % 2 ? 380 : 20))});
        map->m_pointCount = 49;
        gump->HandleMouseMove(CCourseGump::kAreaLeft + 12, CCourseGump::kAreaTop + 200);
        source.assign(gump->m_frames[0]->pixels.size(), 0x4210);
        target.assign(source.size(), 0);
    }
};

CourseWorld& GetWorld() {
    static CourseWorld world;
    return world;
}

void BM_CourseMapRedraw(benchmark::State& state) {
    CourseWorld& world = GetWorld();
    if (world.error != nullptr) {
        state.SkipWithError(world.error);
        return;
    }
    const std::size_t pixels = world.source.size();
    const AlternateTimes times = TimeAlternately(
        state, [&] { world.gump->Redraw(); }, [&] { CopyPixels(world.target, world.source, pixels); });
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(pixels);
    const double workNs = times.workSeconds * 1e9 / n, copyNs = times.baselineSeconds * 1e9 / n;
    state.counters["work_ns_per_px"] = workNs;
    state.counters["copy_ns_per_px"] = copyNs;
    state.counters["ratio"] = copyNs > 0 ? workNs / copyNs : 0;
    state.counters["marker"] = world.gump->m_markerShown ? 1 : 0;
}

BENCHMARK(BM_CourseMapRedraw);

}  // namespace

BENCHMARK_MAIN();

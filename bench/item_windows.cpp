// Benchmarks of the item windows, each against a plain copy of the same pixels in the same run:
// a container window of 250 items redrawn, the pixel-exact item pick over a pointer sweep of the
// window, and a frame of 20 status and target bars (10 bars of other mobiles, 8 of party
// members and the last target's and the combatant's bars).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/ContainerTables.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/TileData.h"
#include "support/datagen/Art.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/ItemArt.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"

namespace {

// Names the bag for both OpenFullBag and CloseBag. The 250 items take 0x40000100 to 0x400001F9, so
// no item shares this serial.
constexpr std::uint32_t kBag = 0x40000001;
constexpr std::int32_t kBackpack = datagen::sample::kBackpack;

// The pixels are w * h values in row order, which the y * w + x index in Ring relies on.
datagen::Picture Solid(std::int32_t w, std::int32_t h, std::uint16_t colour) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), colour)};
}

// A ring: the middle of an item's art is transparent, so a pick looks at its pixels.
datagen::Picture Ring(std::int32_t w, std::int32_t h, std::uint16_t colour) {
    datagen::Picture p = Solid(w, h, colour);
    // Clears all but a border two pixels wide. The smallest ring, 14 x 12, loses columns 2 to 11
    // of rows 2 to 9: 80 of its 168 pixels.
    for (std::int32_t y = 2; y < h - 2; ++y)
        for (std::int32_t x = 2; x < w - 2; ++x) p.pixels[static_cast<std::size_t>(y * w + x)] = 0;
    return p;
}

// Builds the world the three benchmarks share. The constructor's order matters: the data files are
// written and their folder chosen before the managers start and read them.
struct Install {
    datagen::TempInstall install{"bench-item-windows"};
    ItemWindowWorldServices services;
    ItemWindowGameWindows windows;
    Install() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteTileData(install, datagen::SampleLandTiles(), datagen::SampleStaticTiles());
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        // Eight rings, from 14 x 12 up to 21 x 19, each in its own colour. They match the graphics
        // 2512 to 2519 that OpenFullBag gives its items, with 0x4000 added for the art index.
        for (std::int32_t g = 0; g < 8; ++g)
            art.push_back({0x4000 + 2512 + g, datagen::EncodeRleArt(Ring(14 + g, 12 + g, 0x1234 + g)), 0});
        datagen::WriteArt(install, art);
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        for (datagen::Item& item : datagen::ItemWindowArtItems()) gumps.push_back(std::move(item));
        datagen::WriteGumpArt(install, gumps);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        // Filled from memory with the same sample tiles that were written to the install above.
        ReadTileData(datagen::BuildTileData(datagen::SampleLandTiles(), datagen::SampleStaticTiles()),
                     TileData());
        BuildBodyTypeTable();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        // The hub keeps the addresses of this object's members, so the object has to outlive every
        // use of the hub; the static in GetInstall sees to that.
        ServiceHub().world = &services;
        ServiceHub().gameWindows = &windows;
        // Empty hooks, so picks and redraws send no packet and play no sound.
        TheItemWindowHooks().send = [](const velmor::Result<Packet>&) {};
        TheItemWindowHooks().playSound = [](std::int32_t) {};
        World().centerX = World().centerY = 32;
        World().roofCutZ = World().rawRoofZ = kNoRoofZ;
        CGumpManager::startup();
        RegisterItemWindows();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        // The player holds serial 1 and stands at the world's centre, which is why the mobiles of
        // the bars start at serial 2.
        auto* player = new CPlayerMobile(1, 400, 0);
        player->PlaceAt(32, 32, 0);
    }
};

Install& GetInstall() {
    // Set up once, on the first call, and kept for the whole run. Each benchmark therefore has to
    // remove its own windows and objects before it returns.
    static Install install;
    return install;
}

// The backpack window at (100, 60) holding 250 items spread over its item area.
CContainerGump* OpenFullBag() {
    GetInstall();
    // The bag must exist as an object first, because the window is opened on what FindObj returns
    // for it.
    CObjectManager::HandleMove({kBag, static_cast<std::uint16_t>(kBackpack), 0, 1, 33, 33, 0, 0, 0, 0});
    auto* bag = dynamic_cast<CContainerGump*>(CGumpManager::OpenGump(
        CObjectManager::FindObj(kBag), GetContainerGumpArt(kBackpack), nullptr, true, false));
    if (bag == nullptr) return nullptr;
    bag->m_x = 100;
    bag->m_y = 60;
    const ClipRect area = GetContainerItemArea(GetContainerGumpArt(kBackpack));
    // At least 1 each way, so an empty item area cannot make the remainders below divide by zero.
    const std::int32_t w = std::max(1, area.right - area.left), h = std::max(1, area.bottom - area.top);
    // The places are scattered but the same on every run: item 10 has graphic 2514 and lies at
    // left + 370 % w, top + 530 % h.
    for (std::uint32_t i = 0; i < 250; ++i)
        CObjectManager::HandleContainerAdd({0x40000100 + i, static_cast<std::uint16_t>(2512 + i % 8), 0, 1,
                                            static_cast<std::int16_t>(area.left + (i * 37) % w),
                                            static_cast<std::int16_t>(area.top + (i * 53) % h), kBag, 0});
    return bag;
}

// Closes the windows while the bag still exists, then releases it. Does no harm when there is no
// bag.
void CloseBag() {
    CGumpManager::CloseAllGumps();
    if (CObj* bag = CObjectManager::FindObj(kBag)) bag->Release();
}

void BM_ContainerRedraw250(benchmark::State& state) {
    CContainerGump* bag = OpenFullBag();
    if (bag == nullptr) {
        state.SkipWithError("no container window");
        return;
    }
    // In the window's own coordinates, so its place at (100, 60) plays no part.
    const ClipRect all{0, 0, bag->m_width, bag->m_height};
    CompareWithPixelCopy(state, static_cast<std::size_t>(bag->m_width * bag->m_height),
                         [&] { bag->Redraw(all); });
    CloseBag();
}

// Every fourth pixel of every fourth row of the window: one pick per point.
void BM_ContainerItemAtSweep(benchmark::State& state) {
    CContainerGump* bag = OpenFullBag();
    if (bag == nullptr) {
        state.SkipWithError("no container window");
        return;
    }
    // The points are counted beforehand so that the baseline copies one pixel per pick. A 10 x 6
    // window would give 3 x 2 = 6 points.
    std::size_t points = 0, found = 0;
    for (std::int32_t y = 0; y < bag->m_height; y += 4)
        for (std::int32_t x = 0; x < bag->m_width; x += 4) ++points;
    CompareWithPixelCopy(state, points, [&] {
        for (std::int32_t y = 0; y < bag->m_height; y += 4)
            for (std::int32_t x = 0; x < bag->m_width; x += 4) found += bag->ItemAt(x, y) != nullptr;
        benchmark::DoNotOptimize(found);
    });
    state.counters["picks"] = static_cast<double>(points);
    CloseBag();
}

void BM_FrameOfTwentyBars(benchmark::State& state) {
    Install& install = GetInstall();
    // The library may call this function several times while it settles the iteration count, so
    // each call starts with an empty party.
    Party().Clear();
    std::size_t area = 0;
    for (std::uint32_t i = 0; i < 18; ++i) {
        // Serials 2 to 19. The last round, i = 17, puts mobile 19 on tile (35, 32), makes it party
        // member 7 and places its bar at (155, 256).
        const std::uint32_t serial = 2 + i;
        auto* mobile = new CMobile(serial, 400, 0);
        mobile->PlaceAt(30 + static_cast<std::int32_t>(i % 6), 30 + static_cast<std::int32_t>(i / 6), 0);
        if (i >= 10) Party().SetMember(i - 10, serial);
        auto* bar = dynamic_cast<CStatusGump*>(CGumpManager::OpenGump(mobile, 8, nullptr, false, true));
        if (bar == nullptr) continue;
        bar->m_x = static_cast<std::int32_t>((i % 4) * 155);
        bar->m_y = static_cast<std::int32_t>((i / 4) * 64);
        area += static_cast<std::size_t>(bar->m_width * bar->m_height);
    }
    // These two windows are for mobiles 2 and 3, which already have status bars, and bring the 18
    // bars to 20.
    install.windows.OpenLastTargetGump(2);
    install.windows.OpenCombatantGump(3);
    // The two extra windows enter the baseline as a fixed 40 x 10 pixels each, not by their
    // measured size.
    area += 2 * 40 * 10;
    GraphicManager::SetGamePlayWindowSize(640, 480);
    BackBuffer& buffer = GraphicManager::Buffer();
    std::fill(buffer.pixels.begin(), buffer.pixels.end(), 0x1084);
    // Saving, drawing and putting back each touch the windows' area once.
    CompareWithPixelCopy(state, 3 * area, [&] { CGumpManager::DrawAllGumps({0, 0, 640, 480}, true); });
    // Read before the windows close, while the bars are still there to count.
    state.counters["windows"] = static_cast<double>(StatusGumpCount() + 2);
    CGumpManager::CloseAllGumps();
    // Releases the mobiles made above but not the player, serial 1, which is created only once.
    for (std::uint32_t serial = 2; serial < 20; ++serial)
        if (CObj* o = CObjectManager::FindObj(serial)) o->Release();
    Party().Clear();
}

}  // namespace

BENCHMARK(BM_ContainerRedraw250);
BENCHMARK(BM_ContainerItemAtSweep);
BENCHMARK(BM_FrameOfTwentyBars);
BENCHMARK_MAIN();

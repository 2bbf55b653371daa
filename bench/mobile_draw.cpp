// Benchmarks: a body-400 mobile with eight worn layers on a horse drawn into an 800 x 600 ring
// back buffer, unhued and hued, against a plain copy of the pixels it covers.
#include <benchmark/benchmark.h>

#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/datagen/Animations.h"
#include "support/datagen/Hues.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"

namespace {

// The pitch equals the width, so consecutive rows lie end to end in the ring with no padding
// between them.
constexpr std::int32_t kWidth = 800, kHeight = 600, kPitch = 800;
// This colour also marks a pixel as untouched when the constructor counts what was drawn. A drawn
// pixel of exactly this colour would be left out of the count.
constexpr std::uint16_t kBackground = 0x1084;

struct MobileScene {
    datagen::TempInstall install{"bench-mobile"};
    std::vector<std::uint16_t> ring = std::vector<std::uint16_t>(kPitch * kHeight, kBackground);
    std::vector<std::uint16_t> copySource = std::vector<std::uint16_t>(kPitch * kHeight, 0x4210);
    std::vector<std::uint16_t> copyTarget = std::vector<std::uint16_t>(kPitch * kHeight, 0);
    std::vector<std::uint8_t> hues = datagen::BuildHuesFile();
    CMobile* mobile = nullptr;
    std::size_t pixels = 0;

    MobileScene() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleTileData(install);
        datagen::WriteSampleAnimations(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::startup();
        CDHDCache::Init();
        HueManager::LoadHues(std::span<const std::uint8_t>(hues));
        ClearDrawMap();
        DrawManager::startup();
        World().centerX = World().centerY = 100;
        World().roofCutZ = World().rawRoofZ = kNoRoofZ;
        ScrollDrawMap();
        BuildBodyTypeTable();
        CObjectManager::startup();
        auto* player = new CPlayerMobile(1, 400, 0);
        player->PlaceAt(100, 100, 0);
        using namespace datagen::sampleanim;
        // The mobile gets serial 2, next to the player's 1, and FindObj fetches it back by that
        // serial.
        CObjectManager::HandleMove({2, 400, 0, 1, 101, 101, 0, 4, 0, 0});
        mobile = AsMobile(CObjectManager::FindObj(2));
        mobile->m_atRest = 1;
        // Pairs of graphic and layer. The last entry is the horse, worn on layer 25 like a piece
        // of clothing.
        const std::pair<std::int32_t, std::int32_t> worn[] = {{kShirt, 5},  {kCloak, 20}, {kHelmet, 6},
                                                              {kBoots, 3},  {kSword, 1},  {kTorch, 2},
                                                              {kSkirt, 13}, {kRobe, 22},  {kHorse, 25}};
        std::uint32_t serial = 0x40000100;
        for (const auto& [graphic, layer] : worn) {
            // Each item is first filed as an object of its own at 90, 90 and then moved onto the
            // mobile. Serials run from 0x40000100 to 0x40000108, one for each of the nine entries.
            CObjectManager::HandleMove(
                {serial, static_cast<std::uint16_t>(graphic), 0, 1, 90, 90, 0, 0, 0, 0});
            // The result of FindObj is used unchecked, so the HandleMove before it must have filed
            // this serial.
            CObjectManager::FindObj(serial)->EquipOn(mobile, layer);
            ++serial;
        }
        // The start offset is row 250, column 333 of the ring (200333 of 480000 pixels). Screen
        // rows therefore straddle the buffer's own rows, and the picture does not begin at index
        // 0.
        SetSpanTarget(plat::Surface16{kWidth, kHeight, kPitch, ring}, kPitch * 250 + 333);
        std::int32_t x = 0, y = 0;
        mobile->GetScreenAnchor(x, y);
        // Shifts the view so that the mobile's anchor lands at 400, 300, the middle of the 800 x
        // 600 screen. This has to precede the draw below, whose pixels are counted.
        World().viewX = x - 400;
        World().viewY = y - 300;
        mobile->DrawClip({0, 0, kWidth, kHeight});
        // The count is of covered pixels, not of writes: where a robe hides a shirt, the pixel
        // counts once. It needs the ring to hold nothing but background before the draw.
        for (const std::uint16_t p : ring) pixels += p != kBackground;
    }
};

// Both benchmarks share one scene, built on the first call, so the managers are started once.
MobileScene& Scene() {
    static MobileScene scene;
    return scene;
}

void BM_Mobile(benchmark::State& state, std::uint16_t hue) {
    MobileScene& scene = Scene();
    // The pixel count stays the one taken in the constructor; it is not taken again for this hue.
    scene.mobile->m_hue = hue;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            scene.mobile->DrawClip({0, 0, kWidth, kHeight});
        },
        [&] { CopyPixels(scene.copyTarget, scene.copySource, scene.pixels); });
    // Total pixels over all passes, so both times come out per pixel. With 1000 passes of 10000
    // pixels, 0.02 s of drawing is 0.02 * 1e9 / 1e7 = 2 ns a pixel.
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(scene.pixels);
    const double drawNs = times.workSeconds * 1e9 / n;
    const double copyNs = times.baselineSeconds * 1e9 / n;
    state.counters["pixels"] = static_cast<double>(scene.pixels);
    state.counters["draw_ns_per_px"] = drawNs;
    state.counters["copy_ns_per_px"] = copyNs;
    state.counters["ratio"] = copyNs > 0 ? drawNs / copyNs : 0;
}

BENCHMARK_CAPTURE(BM_Mobile, unhued, 0);
BENCHMARK_CAPTURE(BM_Mobile, hued, 33);

}  // namespace

BENCHMARK_MAIN();

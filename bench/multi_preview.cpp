// Benchmark: ShowAt plus RemovePieces of a 500-piece placement preview, as each frame does,
// against filing and removing the same number of plain static objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MultiPreview.h"
#include "shared/base/world/obj_mem.h"
#include "support/datagen/Install.h"
#include "support/datagen/TileData.h"

namespace {

constexpr std::int32_t kPieces = 500;

// The world and the loaded preview that the timed passes work on. The data files are written and
// the install folder set before FileManager starts, and the managers are up before the piece list
// is loaded.
struct PreviewWorld {
    datagen::TempInstall install{"bench-multi"};
    CMultiPreview preview;
    std::vector<ObjectListRecord> records;

    PreviewWorld() {
        datagen::WriteSampleTileData(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        ClearDrawMap();
        DrawManager::startup();
        World().centerX = World().centerY = 100;
        World().roofCutZ = World().rawRoofZ = kNoRoofZ;
        ScrollDrawMap();
        CObjectManager::startup();
        // Lays the pieces out as a grid of 25 columns and 20 rows, one column graphic to a cell.
        // Piece 137 lies at x = 12, y = 5.
        for (std::int32_t i = 0; i < kPieces; ++i)
            records.push_back({static_cast<std::uint16_t>(datagen::sample::kColumn), 0,
                               static_cast<std::uint16_t>(i % 25), static_cast<std::uint16_t>(i / 25), 0});
        preview.LoadObjectList(kPieces, records, 0, 0, 0);
    }
    // Runs before the members are destroyed, so the install folder still exists while the managers
    // shut down.
    ~PreviewWorld() {
        CObjectManager::shutdown();
        FileManager::shutdown();
    }
};

void BM_PreviewFrame500(benchmark::State& state) {
    static PreviewWorld world;
    std::vector<CObj*> statics;
    // Reserved up front, and clear() keeps the capacity, so the baseline does not time the vector
    // growing.
    statics.reserve(kPieces);
    const AlternateTimes t = TimeAlternately(
        state,
        [&] {
            // Showing and removing are timed as a pair, so no pass starts with the pieces of the
            // one before.
            world.preview.ShowAt(90, 90);
            world.preview.RemovePieces();
        },
        [&] {
            for (const ObjectListRecord& r : world.records) {
                CObj* o = NewStaticObj(r.graphic);
                // The same grid offset by 90, 90, the position given to ShowAt, so both sides fill
                // cells 90 to 114 by 90 to 109.
                o->PlaceAt(90 + r.x, 90 + r.y, 0);
                statics.push_back(o);
            }
            // Releases the newest object first. The pointers must not be used after this, so the
            // vector is cleared at once.
            for (auto it = statics.rbegin(); it != statics.rend(); ++it) (*it)->Release();
            statics.clear();
        });
    const double n = static_cast<double>(state.iterations());
    state.counters["preview_us_per_frame"] = t.workSeconds / n * 1e6;
    state.counters["statics_us"] = t.baselineSeconds / n * 1e6;
    state.counters["ratio"] = t.baselineSeconds > 0 ? t.workSeconds / t.baselineSeconds : 0;
}
BENCHMARK(BM_PreviewFrame500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

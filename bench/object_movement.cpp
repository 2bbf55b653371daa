// Benchmarks: HandleMove of 1000 object records, and UpdateMovement over 1000 objects of which
// 200 are walking mobiles, each against a plain pass over a vector of the same objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/TileData.h"
#include "support/datagen/Install.h"
#include "support/datagen/TileData.h"
#include "support/harness/ScopedManualClock.h"

namespace {

// Together the 1000 objects of the benchmark names. A changed count would also need the "1000"
// counters renamed.
constexpr std::uint32_t kItems = 800, kMobiles = 200;

// The world both benchmarks run on. The clock is the first member, so it is in place before the
// managers start and is restored after they have shut down.
struct ObjectWorld {
    velmor::harness::ScopedManualClock clock;
    datagen::TempInstall install{"bench-objects"};
    // Items come first, then mobiles. The items fill rows of 30 cells from 85, 85, leaf and column
    // graphics in turn; the last one, i = 799, lies at 104, 111.
    std::vector<ObjectMoveRecord> records;

    ObjectWorld() {
        datagen::WriteSampleTileData(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        ClearDrawMap();
        DrawManager::startup();
        World().centerX = World().centerY = 100;
        World().roofCutZ = World().rawRoofZ = kNoRoofZ;
        ScrollDrawMap();
        BuildBodyTypeTable();
        CObjectManager::startup();
        // The player takes serial 1, so the mobiles' serials start at 2. Items start at
        // 0x40000001, well clear of both.
        auto* player = new CPlayerMobile(1, 400, 0);
        player->PlaceAt(100, 100, 0);
        // Items on the cells around the player, mobiles among them.
        for (std::uint32_t i = 0; i < kItems; ++i)
            records.push_back(
                {0x40000001 + i,
                 static_cast<std::uint16_t>(i % 2 ? datagen::sample::kLeaf : datagen::sample::kColumn), 0, 1,
                 static_cast<std::int16_t>(85 + i % 30), static_cast<std::int16_t>(85 + i / 30), 0, 0, 0, 0});
        // Ten rows of 20 mobiles from 88, 88, inside the area of the items. Mobile 45 has serial
        // 47 and stands at 93, 90.
        for (std::uint32_t i = 0; i < kMobiles; ++i)
            records.push_back({2 + i, 400, 0, 1, static_cast<std::int16_t>(88 + i % 20),
                               static_cast<std::int16_t>(88 + i / 20), 0, 2, 0, 0});
    }
    // Runs before the members go, so the clock and the install folder outlast the shutdown.
    ~ObjectWorld() {
        CObjectManager::shutdown();
        FileManager::shutdown();
    }
};

// Built on first use and shared, so a second benchmark finds the objects where the first left
// them.
ObjectWorld& TheWorld() {
    static ObjectWorld world;
    return world;
}

// The baseline: one pass over the same objects, reading and writing a field of each.
void PlainPass(std::vector<CObj*>& objects) {
    for (CObj* o : objects) {
        // The sum is an int and the cast brings it back to 8 bits, so 255 goes on to 0. The write
        // goes to the real objects, not to copies.
        o->m_direction = static_cast<std::uint8_t>(o->m_direction + 1);
        benchmark::DoNotOptimize(o->m_x);
    }
    benchmark::ClobberMemory();
}

// Walks the world's linked list once, before the timing, so the baseline does not pay for
// following links. The vector does not own the objects: its pointers hold just as long as none of
// them is deleted.
std::vector<CObj*> AllObjects() {
    std::vector<CObj*> objects;
    for (CItem* o = WorldLists().objects.Front(); o != nullptr; o = o->m_objectLinks.next)
        objects.push_back(o);
    return objects;
}

void BM_HandleMove1000(benchmark::State& state) {
    ObjectWorld& world = TheWorld();
    // This untimed pass creates the objects, so the timed passes move existing ones.
    for (const auto& r : world.records) CObjectManager::HandleMove(r);
    auto objects = AllObjects();
    std::int16_t shift = 0;
    const AlternateTimes t = TimeAlternately(
        state,
        [&] {
            // Flips between 1 and 0, so every record names a new cell in each pass: an item at x =
            // 85 goes to 86, then back to 85, and does not drift away.
            shift = static_cast<std::int16_t>(shift ^ 1);
            // Taken by value, because the shift must not build up in the stored records.
            for (ObjectMoveRecord r : world.records) {
                r.x = static_cast<std::int16_t>(r.x + shift);
                CObjectManager::HandleMove(r);
            }
        },
        [&] { PlainPass(objects); });
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_1000_records"] = t.workSeconds / n * 1e6;
    state.counters["plain_pass_us"] = t.baselineSeconds / n * 1e6;
    state.counters["ratio"] = t.baselineSeconds > 0 ? t.workSeconds / t.baselineSeconds : 0;
}
BENCHMARK(BM_HandleMove1000)->Unit(benchmark::kMicrosecond);

void BM_UpdateMovement1000(benchmark::State& state) {
    ObjectWorld& world = TheWorld();
    // Files the records again at their unshifted cells, which also undoes moves left over from an
    // earlier run.
    for (const auto& r : world.records) CObjectManager::HandleMove(r);
    auto objects = AllObjects();
    std::int16_t step = 0;
    const AlternateTimes t = TimeAlternately(
        state,
        [&] {
            // Every mobile keeps a step queued, so all 200 walk each tick.
            step = static_cast<std::int16_t>(step ^ 1);
            // The mobiles are looked up by serial in every pass, so the 200 lookups are part of
            // the time reported.
            for (std::uint32_t i = 0; i < kMobiles; ++i) {
                CMobile* m = AsMobile(CObjectManager::FindObj(2 + i));
                // A mobile that still has a step waiting gets no second one, so its queue does not
                // grow from pass to pass.
                if (m != nullptr && m->m_queuedSteps == 0)
                    m->m_steps[static_cast<std::size_t>(m->m_queuedSteps++)] = {
                        // The target is counted from where the mobile is now, one cell east or
                        // west by turns, so a mobile at x = 88 walks to 89 and back instead of
                        // leaving the area.
                        static_cast<std::int16_t>(m->m_x + (step ? 1 : -1)), m->m_y, 0, 400, 2, 0};
            }
            // Runs after the queueing, so the steps added above are there to be taken in the same
            // pass.
            CObjectManager::UpdateMovement();
        },
        [&] { PlainPass(objects); });
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_step"] = t.workSeconds / n * 1e6;
    state.counters["plain_pass_us"] = t.baselineSeconds / n * 1e6;
    state.counters["ratio"] = t.baselineSeconds > 0 ? t.workSeconds / t.baselineSeconds : 0;
}
BENCHMARK(BM_UpdateMovement1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Fuzz target: object-record scripts made from random bytes (moves, container contents,
// equipment, status flags, deletes, world steps, tile-data edits, resets) applied to a world
// with the sample's tile data and a player; every world list must stay sound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/InstallConfig.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/TileData.h"
#include "support/datagen/Install.h"
#include "support/datagen/TileData.h"
#include "support/harness/ObjectScript.h"

namespace {
struct World0 {
    datagen::TempInstall install{"fuzz-objects"};
    World0() {
        datagen::WriteSampleTileData(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        BuildBodyTypeTable();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World0 world;
    static bool edited = false;
    // Edits rewrite the scratch file: every input starts from the sample's.
    if (edited) datagen::WriteSampleTileData(world.install);
    CObjectManager::shutdown();
    ReadTileData(datagen::BuildTileData(datagen::SampleLandTiles(), datagen::SampleStaticTiles()),
                 TileData());
    World().centerX = World().centerY = 32;
    World().roofCutZ = World().rawRoofZ = kNoRoofZ;
    auto* player = new CPlayerMobile(1, 400, 0);
    player->PlaceAt(32, 32, 0);
    const auto steps = velmor::harness::ObjectScriptFromBytes(std::span<const std::uint8_t>(data, size));
    edited = false;
    for (const auto& step : steps) edited = edited || step.op == velmor::harness::ObjectOp::TileDataEdit;
    velmor::harness::ApplyObjectScript(steps);
    const auto faults = velmor::harness::CheckObjectLists();
    if (!faults.empty()) {
        std::fprintf(stderr, "object lists: %s\n", faults.front().c_str());
        std::abort();
    }
    CObjectManager::shutdown();
    return 0;
}

// Fuzz target: a random map block with a random statics item, loaded through the map manager's
// statics window and land refresh around a placed player, then the world cleared.
//
// Input: 196 bytes of map block 0 (short input: the map file ends early), then the statics item
// of block 0.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/objects.h"
#include "support/datagen/Map.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"
#include "support/datagen/WorldScene.h"

namespace {
struct Folder {
    datagen::TempInstall install{"fuzz-map"};
    Folder() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleWorld(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CObjectManager::startup();
        FileManager::shutdown();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    const std::span<const std::uint8_t> input(data, size);
    const std::size_t blockBytes = std::min<std::size_t>(size, 196);
    std::vector<std::uint8_t> map(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(blockBytes));
    if (map.empty()) map.push_back(0);  // a file of 0 bytes cannot be mapped
    folder.install.writeFile("map0.mul", map);
    datagen::WriteStaticsItems(
        folder.install, 2,
        {{0,
          std::vector<std::uint8_t>(input.begin() + static_cast<std::ptrdiff_t>(blockBytes), input.end())}});

    FileManager::startup();
    CDHDCache::SetSettings({true, 0, false});
    CDHDCache::startup();
    CDHDCache::Init();
    ClearDrawMap();
    MapManager::startup();
    {
        CPlayerMobile player(1, 400, 0);
        player.PlaceAt(3, 3, 0);
        MapManager::SetCenter(3, 3, 0, -1);
        MapManager::MoveCenter(1, 1, 0);
        IsLineClear(0, 0, 0, 7, 7, 10, 0x40);
        ClearWorld();
    }
    MapManager::shutdown();
    DrawManager::shutdown();
    CDHDCache::shutdown();
    FileManager::shutdown();
    return 0;
}

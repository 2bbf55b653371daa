// Fixture of the map tests: the object fixture's client with the generated world (map,
// statics, textures, art and tile data) in the data-file cache and the map manager started;
// helpers to put the player on a cell, centre the view on it and draw a frame.
#pragma once

#include <set>
#include <tuple>

#include "ObjectFixture.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/CLandTile.h"
#include "shared/base/world/LandDraw.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/Season.h"
#include "support/datagen/Map.h"
#include "support/datagen/WorldScene.h"
#include "support/harness/PixelProbe.h"

// The world services of the object tests, also recording what the map manager asks.
class MapRecordingServices : public RecordingWorldServices {
public:
    void DeleteAllEffects() override { ++effectDeletions; }
    void ResetWalkState() override { ++walkResets; }
    void ClearLightLevels() override { ++lightClears; }
    void SendMapBlockReport(std::uint32_t block, std::span<const std::uint8_t> bytes) override {
        reports.push_back({block, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
    struct Report {
        std::uint32_t block;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Report> reports;
    int effectDeletions = 0, walkResets = 0, lightClears = 0;
};

class MapFixture : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        ServiceHub().world = &mapServices;
        // A frame is drawn and presented only while there is a connection.
        Connections::CurrentConnection() = std::make_shared<CClientSock>();
        datagen::WriteMap(m_install, datagen::SceneMap());
        datagen::WriteTextures(m_install, datagen::SceneTextures());
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        for (auto& item : datagen::SceneArtItems()) art.push_back(item);
        datagen::WriteArt(m_install, art);
        RestartCache();
        SetSeason(kClearedWorldSeason);
        MapManager::startup();
    }
    void TearDown() override {
        ReleaseLand();
        delete m_player;  // never released by the object manager: the player is ours
        m_player = nullptr;
        MapManager::shutdown();
        Connections::CurrentConnection().reset();
        EXPECT_EQ(LandTileObjectPool().Live(), 0);
        EXPECT_EQ(StretchedLandTileObjectPool().Live(), 0);
        ObjectFixture::TearDown();
    }
    void WriteTileData() override {
        auto land = datagen::SampleLandTiles();
        for (const auto& r : datagen::SceneLandTiles()) land.push_back(r);
        auto statics = datagen::SampleStaticTiles();
        for (const auto& r : datagen::SceneStaticTiles()) statics.push_back(r);
        for (const auto& r : extraStatics) statics.push_back(r);
        datagen::WriteTileData(m_install, land, statics);
    }

    // The cache maps its files when it starts: after rewriting one, start it again.
    void RestartCache() {
        CDHDCache::shutdown();
        ReopenFiles();
        CDHDCache::startup();
        CDHDCache::Init();
        SkipDrawHandler::startup();
    }
    // A small map of its own in place of the scene.
    void WriteWorld(const datagen::MapDescription& map) {
        ReleaseLand();
        datagen::WriteMap(m_install, map);
        RestartCache();
    }

    // Every land tile leaves the draw list for its pool.
    static void ReleaseLand() {
        std::vector<CDrawItem*> land;
        for (std::int32_t y = 0; y < kDrawMapSize; ++y)
            for (std::int32_t x = 0; x < kDrawMapSize; ++x)
                for (CDrawItem* item = DrawMapThingie::table[y][x]; item != nullptr; item = item->nextDraw)
                    if (item->IsLand()) land.push_back(item);
        for (CDrawItem* item : land) item->Release();
    }

    // The player at (x, y, z) and the map centred there, the view offset as the walk code sets
    // it.
    CPlayerMobile& PlacePlayer(std::int32_t x, std::int32_t y, std::int32_t z = 0) {
        if (m_player == nullptr) m_player = new CPlayerMobile(1, 400, 0);
        if (m_player->IsPlaced()) m_player->RemoveFromWorld();
        m_player->PlaceAt(x, y, z);
        MapManager::SetCenter(x, y, z, -1);
        CenterView();
        return *m_player;
    }
    static void CenterView() {
        const MapState& s = MapManager::State();
        World().viewX = (s.centerX + s.mapWidth - s.centerY) * 22 - GraphicManager::GetGamePlayCenterX() + 1;
        World().viewY =
            (s.centerX + s.centerY) * 22 - 4 * s.centerZ - GraphicManager::GetGamePlayCenterY() + 23;
    }
    std::vector<std::uint16_t> DrawFrame() {
        ForceDirtyFullScreen();
        GraphicManager::DrawFrame();
        return velmor::harness::packedPixels(m_session.display().lastFrame());
    }

    static std::int32_t LiveLand() {
        return LandTileObjectPool().Live() + StretchedLandTileObjectPool().Live();
    }
    // The land item filed for cell (x, y), or null.
    static CDrawItem* LandAt(std::int32_t x, std::int32_t y) {
        for (CDrawItem* item = DrawMapCell(x, y); item != nullptr; item = item->nextDraw)
            if (item->IsLand() && item->m_x == x && item->m_y == y) return item;
        return nullptr;
    }
    // (x, y, graphic) of every placed static; a doubled one shows as a count above one.
    static std::multiset<std::tuple<int, int, int>> PlacedStatics() {
        std::multiset<std::tuple<int, int, int>> statics;
        for (CObj* o = WorldLists().placed.Front(); o != nullptr; o = o->m_placedLinks.next)
            if (!o->IsDynamic()) statics.insert({o->m_x, o->m_y, o->m_graphic});
        return statics;
    }

    MapRecordingServices mapServices;
    std::vector<datagen::StaticTileRecord> extraStatics;
    CPlayerMobile* m_player = nullptr;
};

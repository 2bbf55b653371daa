// A sound and music player over a small install: the headless mixer at a chosen rate, the
// data-file cache, a world the test moves, and a headless main window for the end notices.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/AudioOut.h"
#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "platform/MidiPlayer.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessWindow.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/media/MediaWorldService.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/IndexedFiles.h"
#include "support/datagen/Install.h"
#include "support/datagen/Midi.h"
#include "support/datagen/RemapFiles.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/Sound.h"
#include "support/harness/ScopedManualClock.h"
#include "support/harness/TempDir.h"

// A world the test moves: the player's existence, place and war mode.
class FakeMediaWorld final : public MediaWorldService {
public:
    bool PlayerExists() override { return exists; }
    TilePoint PlayerPosition() override { return position; }
    bool PlayerInWarMode() override { return war; }
    std::int32_t GetTileDistance(TilePoint a, TilePoint b) override { return plain.GetTileDistance(a, b); }

    bool exists = false;
    TilePoint position{};
    bool war = false;

private:
    NullMediaWorldService plain;
};

class MediaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_runtime = std::make_unique<velmor::harness::ScopedEnv>("XDG_RUNTIME_DIR", m_lockDir.path());
        ASSERT_TRUE(plat::startup(true, nullptr));
        plat::clearRecordedBoxes();
        ResetConfig();
        ClearExitingFlag();
        ServiceHub().mediaWorld = &world;
        datagen::WriteSampleDataFiles(install);
        datagen::WriteEmptyDefs(install);
        SeedRandom(1);
    }

    void TearDown() override {
        SoundManager::shutdown();
        MusicManager::shutdown();
        plat::audioOut().close();
        window.reset();
        DefManager::shutdown();
        CDHDCache::shutdown();
        FileManager::shutdown();
        ClearServiceHub();
        ResetConfig();
        plat::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
    }

    // Starts the files, the cache and the mixer (at `rate`, driven by render()).
    void StartFiles(std::uint32_t rate = datagen::kSoundRate, bool maxInstall = true,
                    std::int32_t cacheSize = 0) {
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({maxInstall, cacheSize, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        DefManager::startup();
        plat::AudioOptions options;
        options.rate = rate;
        ASSERT_TRUE(plat::audioOut().open(options));
    }

    // The sound player on the given items (the sample's when none), sound on at full volume.
    void StartSound(std::vector<datagen::Item> items = {}, std::uint32_t rate = datagen::kSoundRate) {
        if (items.empty())
            for (std::int32_t id : datagen::SampleSoundIds()) items.push_back(datagen::SoundItem(id));
        datagen::WriteSounds(install, items);
        StartFiles(rate);
        SoundManager::CSoundManager();
        SoundManager::InitDirectSound(nullptr);
        ASSERT_TRUE(SoundManager::HasPrimaryBuffer());
    }

    std::vector<std::int16_t> Render(std::size_t frames) { return plat::audioOut().render(frames); }

    plat::HeadlessWindow& OpenWindow() {
        window = plat::createWindow("Velmor Online", {640, 480}, nullptr);
        return *plat::headlessMainWindow();
    }
    // Takes the pending events of the main window and counts those of `type`.
    int TakeEvents(plat::EventType type) {
        int count = 0;
        plat::Event event;
        while (window && window->pollEvent(event))
            if (event.type == type) ++count;
        return count;
    }

    datagen::TempInstall install{"media"};
    FakeMediaWorld world;
    velmor::harness::ScopedManualClock clock{100000};
    std::unique_ptr<plat::Window> window;

private:
    velmor::harness::TempDir m_lockDir;
    std::unique_ptr<velmor::harness::ScopedEnv> m_runtime;
};

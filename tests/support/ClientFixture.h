// A fresh client in the test process: a sample install, a private lock folder, the headless
// platform with a manual clock, and every piece of state of the application back at its start.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessWindow.h"
#include "shared/base/app/CApp.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/app/StateReset.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/SecretStore.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"
#include "support/datagen/Config.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/harness/TempDir.h"

// Gives each test a client that starts from nothing and leaves nothing behind. SetUp puts the
// surroundings in place first, namely the lock folder, the install, the platform, the clock and
// the secret store, and only then resets the application's state and starts the file manager. A
// test then calls StartApp and OpenWindow as far as it needs them. TearDown undoes all of it
// whether or not they were called, and detaches the fixture's own clock and secret store before
// those members are destroyed.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_runtime = std::make_unique<velmor::harness::ScopedEnv>("XDG_RUNTIME_DIR", m_lockDir.path());
        datagen::WriteSampleInstall(install);
        // The install is written and named before the platform and the file manager start.
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        ASSERT_TRUE(plat::startup(true, nullptr));
        plat::installClock(&clock);
        plat::clearRecordedBoxes();
        plat::clearRecordedUrls();
        InstallSecretStore(&secrets);
        ResetAllState();
        FileManager::startup();
    }

    void TearDown() override {
        // The main window's state was built on the window object, so it goes before that object
        // does.
        DestroyMainWindowState();
        window.reset();
        CApp::shutdown();
        FileManager::shutdown();
        // A second reset, so that what the test changed does not carry over to the next one in the
        // same process.
        ResetAllState();
        InstallSecretStore(nullptr);
        plat::installClock(nullptr);
        plat::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
    }

    // Starts the application object (reads the install's configuration).
    void StartApp() {
        CApp::startup();
        // A failure here returns from this helper only; the calling test carries on unless it
        // checks for it.
        ASSERT_TRUE(CApp::state().started);
    }

    // A headless window made the main window, as start-up does.
    plat::HeadlessWindow& OpenWindow() {
        window = plat::createWindow(kProductTitle, {640, 480}, nullptr);
        EXPECT_NE(window, nullptr);
        CreateMainWindow(*window);
        return *plat::headlessMainWindow();
    }

    datagen::TempInstall install{"app"};
    plat::ManualClock clock{100000};
    MemorySecretStore secrets;
    std::unique_ptr<plat::Window> window;

private:
    // Declared before m_runtime and so destroyed after it: the environment variable stops naming
    // the folder before the folder goes.
    velmor::harness::TempDir m_lockDir;
    std::unique_ptr<velmor::harness::ScopedEnv> m_runtime;
};

inline plat::Event MakeEvent(plat::EventType type) {
    plat::Event event;
    event.type = type;
    return event;
}

// Fields not given here keep the defaults of plat::Event.
inline plat::Event KeyDown(std::uint32_t key, std::uint8_t modifiers = plat::ModNone, bool repeat = false) {
    plat::Event event = MakeEvent(plat::EventType::KeyDown);
    event.virtualKey = key;
    event.modifiers = modifiers;
    event.repeat = repeat;
    return event;
}

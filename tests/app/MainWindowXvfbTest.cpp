// The main window on a real X server: it opens at 640 by 480 with the product title and
// switches to full screen and back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/ClientFixture.h"

// Only where the SDL backend is built: without it there is no window to open on the X server.
#ifdef VELMOR_TESTS_ON_XVFB
#include "ResidentLibraries.h"
#include "XvfbServer.h"

namespace {

class MainWindowOnXvfb : public ClientFixture {
protected:
    void SetUp() override {
        if (!velmor::test::XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
        ClientFixture::SetUp();
        StartApp();
        Config().mouseThread = false;
        std::string why;
        ASSERT_TRUE(m_server.start(&why)) << why;
        m_headless.emplace("VELMOR_HEADLESS", std::nullopt);
        m_driver.emplace("SDL_VIDEODRIVER", "x11");
        plat::shutdown();
        ASSERT_TRUE(plat::startup(false, &why)) << why;
        ASSERT_EQ(plat::backend(), plat::Backend::Sdl);
    }
    void TearDown() override {
        velmor::test::keepLoadedLibrariesResident();
        ClientFixture::TearDown();
        m_server.stop();
    }

    velmor::test::XvfbServer m_server;
    std::optional<velmor::harness::ScopedEnv> m_headless, m_driver;
};

TEST_F(MainWindowOnXvfb, OpensAt640x480WithItsTitleAndSwitchesToFullScreenAndBack) {
    std::string why;
    window = plat::createWindow(kProductTitle, {640, 480}, &why);
    ASSERT_NE(window, nullptr) << why;
    CreateMainWindow(*window);
    EXPECT_EQ(window->title(), "Velmor Online");
    EXPECT_EQ(window->clientSize().width, 640);
    EXPECT_EQ(window->clientSize().height, 480);
    plat::Event toggle = MakeEvent(plat::EventType::Command);
    toggle.command = Command::ToggleFullScreen;
    MainWindowProc(toggle);
    EXPECT_TRUE(window->display().mode().fullScreen);
    EXPECT_TRUE(Config().fullScreen);
    MainWindowProc(toggle);
    EXPECT_FALSE(window->display().mode().fullScreen);
    EXPECT_EQ(window->clientSize().width, 640);
    EXPECT_EQ(window->clientSize().height, 480);
}

}  // namespace
#endif

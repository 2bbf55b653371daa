// A generated scene drawn through the whole frame chain: the draw list, the render driver and
// presenting; left as a PNG, and under Xvfb read back from the SDL window as the same picture.
#include <cstdlib>

#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "support/DisplayFixture.h"
#include "support/SceneItems.h"
#include "support/harness/PixelProbe.h"
#include "support/harness/Png.h"

#ifdef VELMOR_TESTS_ON_XVFB
#include "XvfbWindow.h"
#endif

namespace {

class SceneFrame : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        MakeBuffer(640, 480);
        Connections::CurrentConnection() = std::make_shared<CClientSock>();
        m_scene = scene::Build(40, 40, 9, 2);
    }
    void TearDown() override {
        m_scene.items.clear();
        Connections::CurrentConnection().reset();
        DisplayFixture::TearDown();
    }
    // Draws the scene with the ring moved off 0, as play leaves it after walking.
    std::vector<std::uint16_t> DrawScene() {
        DirtyFullScreen();
        GraphicManager::DrawFrame();
        ScrollBackBuffer(-22, -11);
        ScrollBackBuffer(-44, 0);
        World().viewX += 66;
        World().viewY += 11;
        GraphicManager::DrawFrame();
        return velmor::harness::packedPixels(m_session.display().lastFrame());
    }

    scene::Scene m_scene;
};

TEST_F(SceneFrame, IsDrawnPresentedAndLeftAsPng) {
    const std::vector<std::uint16_t> scrolled = DrawScene();
    const plat::Surface16 frame = m_session.display().lastFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    ASSERT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("display_scene"), frame));

    // Land covers the middle of the window, and the statics stand on it.
    EXPECT_EQ(velmor::harness::countPixels(frame, 0, {200, 150, 240, 180}), 0u);
    EXPECT_NE(GraphicManager::Buffer().ringOffset, 0u);

    // Drawn afresh at ring offset 0 the picture is the same: scrolling and strips lose nothing.
    GraphicManager::Buffer().ringOffset = 0;
    DirtyFullScreen();
    GraphicManager::DrawFrame();
    EXPECT_EQ(velmor::harness::packedPixels(m_session.display().lastFrame()), scrolled);

    // Picking: the centre of a land tile hits land or a static on it.
    CDrawItem* hit = GetDrawItemAtScreenLoc(320, 240, false);
    ASSERT_NE(hit, nullptr);
}

#ifdef VELMOR_TESTS_ON_XVFB
TEST_F(SceneFrame, TheSdlWindowShowsTheSamePictureAndEveryRingOffset) {
    using velmor::test::XvfbServer;
    if (!XvfbServer::available())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb): the scene is not read back from an SDL window";
    const std::vector<std::uint16_t> headless = DrawScene();
    const velmor::harness::RgbImage expected = velmor::harness::toRgbImage(m_session.display().lastFrame());
    std::vector<velmor::test::Rgb8> wanted;
    for (const auto& p : expected.pixels) wanted.push_back({p.r, p.g, p.b});

    velmor::test::XvfbWindow screen;
    std::string why;
    ASSERT_TRUE(screen.open(640, 480, &why)) << why;
    plat::sdl::SdlWindow* window = screen.window();
    DisplayWindow().window = window;
    const std::vector<velmor::test::Rgb8> shown = screen.showUntil(
        [] {
            DirtyFullScreen();
            GraphicManager::DrawFrame();
        },
        wanted, &why);
    // Presenting at every ring offset fills the window exactly once on the screen too.
    std::vector<std::string> offsetFaults;
    BackBuffer& buffer = GraphicManager::Buffer();
    for (std::size_t i = 0; i < buffer.pixels.size(); ++i)
        buffer.pixels[i] = static_cast<std::uint16_t>((i * 7919) & 0x7FFF);
    const std::uint32_t total = 640 * 480;
    for (std::uint32_t d : {0u, 640u + 3u, 44u, total - 1}) {
        GraphicManager::Buffer().ringOffset = d;
        // Twice, as the SDL window tests do, so the X server has caught up with the window.
        PresentBackBuffer();
        SDL_PumpEvents();
        PresentBackBuffer();
        const std::vector<velmor::test::Rgb8> got =
            velmor::test::screenshotWindow(window->sdlWindow(), 640, 480, &why);
        if (got.size() != total) {
            offsetFaults.push_back("no screenshot at offset " + std::to_string(d) + ": " + why);
            continue;
        }
        for (std::uint32_t i = 0; i < total; ++i) {
            const velmor::harness::Rgb want = velmor::harness::toRgb(buffer.pixels[(i + d) % total]);
            if (got[i].r != want.r || got[i].g != want.g || got[i].b != want.b) {
                offsetFaults.push_back("offset " + std::to_string(d) + ": window pixel " +
                                       std::to_string(i % 640) + "," + std::to_string(i / 640) + " differs");
                break;
            }
        }
    }
    DisplayWindow().window = nullptr;
    screen.close();

    ASSERT_EQ(shown.size(), expected.pixels.size()) << why;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& want = expected.pixels[i];
        if (shown[i].r != want.r || shown[i].g != want.g || shown[i].b != want.b) {
            if (wrong++ < 5)
                ADD_FAILURE() << "pixel " << i % 640 << "," << i / 640 << ": got " << int(shown[i].r) << ","
                              << int(shown[i].g) << "," << int(shown[i].b) << " want " << int(want.r) << ","
                              << int(want.g) << "," << int(want.b);
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_FALSE(headless.empty());
    for (const std::string& fault : offsetFaults) ADD_FAILURE() << fault;
}
#endif

}  // namespace

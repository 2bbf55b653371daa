// The main loop: the frame gate with its catch-up rule, the waits between deadlines, the
// event pump with accelerators, and the quit message.
#include "shared/base/app/MainLoop.h"

#include "app/ServiceFakes.h"
#include "shared/base/app/CApp.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/gumps/LoginScreens.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/WorldFrame.h"
#include "support/ClientFixture.h"

namespace {

class MainLoopTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        StartApp();
        Config().mouseThread = false;
        OpenWindow();
        fakes.Install();
    }
    ServiceFakes fakes;
    // Ticks as the loop asked for them: true for an undrawn one.
    std::vector<bool> ticks;
    MainLoop CountingLoop() {
        return MainLoop(*window, [this](bool skip) { ticks.push_back(skip); });
    }
};

TEST_F(MainLoopTest, FrameGateCatchesUpAtMostOnce) {
    struct Case {
        std::uint32_t late;
        bool frameSkipping;
        std::vector<bool> ticks;
        std::int64_t referenceMoves;  // -1: becomes now
    };
    const Case cases[] = {
        {40, false, {}, 0},        {50, false, {false}, 50},
        {70, false, {false}, 50},  // the next tick follows 30 ms later
        {99, true, {false}, 50},   {100, false, {false}, -1},
        {130, false, {false}, -1}, {130, true, {true, false}, -1},
    };
    for (const Case& c : cases) {
        ticks.clear();
        Config().frameSkipping = c.frameSkipping;
        MainLoop loop = CountingLoop();
        const std::uint32_t start = plat::tickMs();
        loop.SetReference(start);
        clock.advance(c.late);
        loop.FrameGate();
        EXPECT_EQ(ticks, c.ticks) << c.late << " ms late";
        const std::uint32_t expected = c.referenceMoves < 0 ? plat::tickMs() : start + c.referenceMoves;
        EXPECT_EQ(loop.Reference(), expected) << c.late << " ms late";
    }
}

TEST_F(MainLoopTest, WaitsToTheNextDeadlineInsteadOfSpinning) {
    MainLoop loop = CountingLoop();
    const std::uint32_t start = plat::tickMs();
    loop.SetReference(start);
    int passes = 0;
    while (ticks.size() < 20) {
        ASSERT_TRUE(loop.RunPass());
        loop.Wait();
        ASSERT_LT(++passes, 100);
    }
    // One wait per interval: the manual clock moves only when the loop waits, and every
    // wait ends exactly at the next deadline.
    EXPECT_EQ(passes, 21);
    EXPECT_EQ(plat::tickMs() - start, 21u * 50);
}

TEST_F(MainLoopTest, ThousandFramesGiveExactlyTheGatedSteps) {
    struct Counts {
        int ticks = 0, fast = 0, world = 0, drawn = 0, keepAlives = 0;
    };
    struct Case {
        int frames;
        bool inWorld;
        Counts want;
    };
    // 50 ms frames: the fast step every tick, the world step and the drawing every second
    // tick, a keep-alive once more than 60 s passed in the world.
    const Case cases[] = {{1000, false, {1000, 1000, 500, 500, 0}},
                          {1000, true, {1000, 1000, 500, 500, 0}},
                          {2500, true, {2500, 2500, 1250, 1250, 2}}};
    for (const Case& c : cases) {
        CApp::ResetTickTimes(plat::tickMs());
        LoginState().inWorld = c.inWorld;
        fakes.journal.Clear();
        Counts got;
        CountDrawnFrames(got.drawn);
        MainLoop loop(*window, [&](bool skip) {
            ++got.ticks;
            CApp::Update(skip);
        });
        loop.SetReference(plat::tickMs());
        while (got.ticks < c.frames) {
            ASSERT_TRUE(loop.RunPass());
            loop.Wait();
        }
        got.fast = fakes.journal.Count("mouse update");
        got.world = fakes.journal.Count("walk path step");
        got.keepAlives = fakes.journal.Count("keep-alive");
        EXPECT_EQ(got.ticks, c.want.ticks);
        EXPECT_EQ(got.fast, c.want.fast);
        EXPECT_EQ(got.world, c.want.world);
        EXPECT_EQ(got.drawn, c.want.drawn);
        EXPECT_EQ(got.keepAlives, c.want.keepAlives) << c.frames << " frames, in world " << c.inWorld;
    }
}

// The main menu with no input and no connection: the loop sleeps from one frame deadline to
// the next, so ten seconds of the clock cost a wake-up a frame and no timer thread runs.
TEST_F(MainLoopTest, IdleMainMenuWakesOnlyForItsFrames) {
    ShowNewMainMenu();
    MainLoop loop(*window);
    const std::uint32_t start = plat::tickMs();
    loop.SetReference(start);
    for (int pass = 0; plat::tickMs() - start < 10000; ++pass) {
        ASSERT_TRUE(loop.RunPass());
        loop.Wait();
        ASSERT_LT(pass, 2000) << "the loop does not wait for its deadline";
    }
    EXPECT_LE(loop.WakeUps(), 10u * 25);
    EXPECT_GE(loop.WakeUps(), 10u * 20 - 1) << "fewer wake-ups than frames: frames were skipped";
    EXPECT_FALSE(CursorTimerRunning());
}

// The frame gate of the client: an idle main menu is drawn for a second after its last change
// and then left alone; an event, a change of a gump's looks or a gump that animates brings
// the frames back.
TEST_F(MainLoopTest, FrameGateSkipsOnlyUnchangedFrames) {
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    InstallWorldFrame();
    ShowNewMainMenu();
    CApp::state().skipUnchangedFrames = true;
    MainLoop loop(*window);
    loop.SetReference(plat::tickMs());
    const auto framesOver = [&](std::uint32_t ms) {
        const std::uint32_t presented = GraphicManager::PresentedFrames();
        const std::uint32_t until = plat::tickMs() + ms;
        for (int pass = 0; static_cast<std::int32_t>(plat::tickMs() - until) < 0; ++pass) {
            EXPECT_TRUE(loop.RunPass());
            loop.Wait();
            if (pass > 1000) break;
        }
        return GraphicManager::PresentedFrames() - presented;
    };
    // A world step draws every 100 ms: ten frames a second while anything may change.
    const std::uint32_t settling = framesOver(10000);
    EXPECT_GE(settling, 9u) << "the first second after the menu came is drawn";
    EXPECT_LE(settling, 12u) << "an unchanged menu is drawn again and again";
    EXPECT_EQ(framesOver(5000), 0u);

    plat::headlessMainWindow()->injectEvent(MakeEvent(plat::EventType::Expose));
    EXPECT_GE(framesOver(2000), 9u) << "an event";
    EXPECT_EQ(framesOver(2000), 0u);

    // A change no event told of: a gump moved, a picture of another size.
    CAcctLoginGump* login = LoginScreens().accountLogin;
    ASSERT_NE(login, nullptr);
    login->m_savePassword->m_x += 1;
    EXPECT_GE(framesOver(2000), 9u) << "a gump moved";
    login->m_savePassword->m_visible = 0;
    EXPECT_GE(framesOver(2000), 9u) << "a gump hidden";
    EXPECT_EQ(framesOver(2000), 0u);

    // The next button blinks once both entries hold text: every frame is drawn.
    login->m_next->m_artBlink = login->m_next->m_artHover;
    EXPECT_GE(framesOver(5000), 49u) << "a blinking button";
    login->m_next->m_artBlink = 0;
    EXPECT_GE(framesOver(2000), 9u);
    EXPECT_EQ(framesOver(2000), 0u);

    // A class made from a still one animates until it says otherwise.
    struct Ticker : CButtonGump {
        using CButtonGump::CButtonGump;
    };
    CGump* ticker = CreateGump<Ticker>(login, 0, 0, 0, ButtonKind::Push, 0, nullptr, 0, 0);
    EXPECT_GE(framesOver(5000), 49u) << "an animating gump";
    DeleteGump(ticker);
    EXPECT_GE(framesOver(2000), 9u);
    EXPECT_EQ(framesOver(2000), 0u);
    EXPECT_GT(CApp::state().skippedFrames, 0u);
}

TEST_F(MainLoopTest, QuitEventEndsTheLoopThroughTheDestroyPath) {
    int served = 0;
    plat::headlessMainWindow()->injectEvent(MakeEvent(plat::EventType::MouseMove));
    plat::headlessMainWindow()->injectEvent(MakeEvent(plat::EventType::Quit));
    MainLoop loop(
        *window, [this](bool skip) { ticks.push_back(skip); }, [&] { ++served; });
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(fakes.journal.Count("save desktop"), 1);
    EXPECT_EQ(served, 2) << "the translation link is serviced after each event";
    EXPECT_TRUE(GetLoginLink().quitting);
}

TEST_F(MainLoopTest, AcceleratorCommandComesBeforeItsKey) {
    plat::headlessMainWindow()->injectEvent(KeyDown(plat::vk::Return, plat::ModAlt));
    MainLoop loop = CountingLoop();
    ASSERT_TRUE(loop.RunPass());
    // The full-screen switch makes the drawing surface at the mode's size before the key goes on.
    EXPECT_EQ(fakes.journal.Entries(),
              (std::vector<std::string>{"draw surface 640x480", "macro key 13", "line key 0xD"}));
    EXPECT_TRUE(Config().fullScreen);
}

TEST_F(MainLoopTest, ConnectionRecordsAreClosedOnRequestAndPolledInOrder) {
    auto first = std::make_shared<CClientSock>();
    auto second = std::make_shared<CClientSock>();
    Connections::Append(first).closeRequested = true;
    Connections::Append(second);
    MainLoop loop = CountingLoop();
    GetLoginLink().quitting = true;  // a poll of a closed socket then reports no loss
    ASSERT_TRUE(loop.RunPass());
    EXPECT_EQ(Connections::DispatchRecord(), nullptr) << "cleared after the walk";
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(Connections::List().size(), 2u);
}

}  // namespace

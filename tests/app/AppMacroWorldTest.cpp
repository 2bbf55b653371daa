// The macro actions in the running client: the game state gates them, targeting ends with a
// reply, and the toggles flip their settings.
#include <gtest/gtest.h>

#include "shared/base/app/AppMacroWorld.h"
#include "shared/base/app/CApp.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/resources/ConfigSettings.h"
#include "support/ClientFixture.h"

namespace {

class AppMacroWorldTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        StartApp();
        InstallAppMacroWorld();
    }
    void TearDown() override {
        SetMacroWorld(nullptr);
        GetLoginLink().inGame = false;
        ClientFixture::TearDown();
    }
    static Macro MacroOf(MacroKind kind) {
        Macro macro;
        macro.actions.push_back(MacroAction{kind, 0, {}});
        return macro;
    }
    MacroRunner runner;
};

TEST_F(AppMacroWorldTest, LastTargetWaitsForTheCursorAndPutsItAway) {
    GetLoginLink().inGame = true;
    EXPECT_EQ(runner.ExecuteMacroAction(MacroOf(MacroKind::LastTarget), 0), 0);
    EnterTargetingMode();
    EXPECT_EQ(runner.ExecuteMacroAction(MacroOf(MacroKind::LastTarget), 0), 1);
    EXPECT_FALSE(CApp::state().targeting);
    GetLoginLink().inGame = false;
    EnterTargetingMode();
    EXPECT_EQ(runner.ExecuteMacroAction(MacroOf(MacroKind::LastTarget), 0), 1) << "outside the game: done";
    EXPECT_TRUE(CApp::state().targeting);
    LeaveTargetingMode();
}

TEST_F(AppMacroWorldTest, TheTogglesFlipTheirSettings) {
    const bool run = Config().alwaysRun, circle = Config().useCircleTrans;
    runner.ExecuteMacroAction(MacroOf(MacroKind::AlwaysRun), 0);
    runner.ExecuteMacroAction(MacroOf(MacroKind::CircleTrans), 0);
    EXPECT_EQ(Config().alwaysRun, !run);
    EXPECT_EQ(Config().useCircleTrans, !circle);
}

}  // namespace

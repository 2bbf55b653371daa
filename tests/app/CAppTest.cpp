// The application object: start-up from the install, the frame tick's gates, the game clock,
// the speech budget, the keep-alive, paths, the map mask, character data and typed keys.
#include "shared/base/app/CApp.h"

#include "app/ServiceFakes.h"
#include "shared/base/chat/Speech.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/world/FightingStyle.h"
#include "support/ClientFixture.h"

namespace {

// Runs the application against a manual clock and a journal of fakes, so that timing and side
// effects can be checked exactly. A test usually calls StartApp, sets fields in Config(),
// LoginState() or CApp::state(), then advances the clock and calls CApp::Update, or calls a
// handler directly. The fakes write a line of text into one shared journal, and the tests compare
// those lines with the expected ones. The journal keeps growing until it is cleared, so its counts
// are running totals within a test.
class CAppTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        fakes.Install();
    }
    // Must be called before the ticks whose frames matter: drawn starts at 0, so a test that
    // expects 0 would prove nothing without it.
    void CountDrawn() { CountDrawnFrames(drawn); }
    // The steps seen so far: the fast step updates the mouse, the world step walks the path.
    int Fast() const { return fakes.journal.Count("mouse update"); }
    // "walk path step" appears once in each world step, so its count is the number of world steps.
    int World() const { return fakes.journal.Count("walk path step"); }
    int KeepAlives() const { return fakes.journal.Count("keep-alive"); }
    int Barks() const { return fakes.journal.Count("barks"); }

    ServiceFakes fakes;
    int drawn = 0;
};

TEST_F(CAppTest, StartupReadsTheInstallAndShutdownLeavesNothing) {
    install.writeText("qz.cfg", "PlayerName=Ayla\r\nAcctID=acct\r\nFrameSkipping=on\r\nClientLogin=3\r\n");
    // Differs in every field from the style expected after start-up, so the check below can only
    // pass if start-up replaces it.
    TheFightingStyle() = FightingStyle{1, 50, 60};  // a style left by an earlier run
    StartApp();
    EXPECT_EQ(Config().playerName, "Ayla");
    EXPECT_EQ(Config().accountName, "acct");
    EXPECT_TRUE(Config().frameSkipping);
    ASSERT_EQ(LoginState().loginServers.size(), 1u);  // from the sample "login.cfg"
    EXPECT_EQ(LoginState().loginServers[0].address, 0x7F000001u);
    EXPECT_EQ(LoginState().loginServers[0].port, 2593);
    EXPECT_EQ(TheFightingStyle(), (FightingStyle{4, 0, 0}));
    CApp::shutdown();
    // The second call must be harmless: shutdown may be repeated once the application has ended.
    CApp::shutdown();
    EXPECT_FALSE(CApp::state().started);
    EXPECT_EQ(Config().playerName, "QZ Player");
    EXPECT_TRUE(LoginState().loginServers.empty());
}

TEST_F(CAppTest, MissingInstallFolderShowsTheBoxAndKeepsDefaults) {
    // The command line, the environment variable and the configuration folder are all emptied
    // here, so none of them can supply an install folder from the machine that runs the test.
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
    velmor::harness::ScopedEnv noInstall("VELMOR_INSTALL", std::nullopt);
    velmor::harness::ScopedEnv noConfig("XDG_CONFIG_HOME", install.path("nowhere"));
    CApp::startup();
    EXPECT_FALSE(CApp::state().started);
    ASSERT_EQ(plat::recordedBoxes().size(), 1u);
    EXPECT_EQ(plat::recordedBoxes()[0].caption, "ERROR");
    EXPECT_EQ(Config().playerName, "QZ Player");
}

TEST_F(CAppTest, FastStepRunsAfterMoreThan32MsAndWorldStepAfter76) {
    StartApp();
    CountDrawn();
    struct Step {
        std::uint32_t advance;
        // Running totals since the start, not the steps taken in this row.
        int fast, world;
    };
    // From the start: 32 is not enough, 33 is; 40 later the fast step runs again but the world
    // step (76 since the last) does not until 76 have passed.
    const Step steps[] = {{32, 0, 0}, {1, 1, 0}, {40, 2, 0}, {3, 2, 1}, {40, 3, 1}, {36, 4, 2}};
    // The total time goes 32, 33, 73, 76, 116, 152 ms. At 76 only the world step runs, as the fast
    // step ran 3 ms before, so neither gate depends on the other. At 152 both run: 36 ms since the
    // fast step at 116, and exactly 76 since the world step at 76, which shows that the world
    // limit is inclusive.
    for (const Step& step : steps) {
        clock.advance(step.advance);
        CApp::Update(false);
        EXPECT_EQ(Fast(), step.fast) << "after +" << step.advance;
        EXPECT_EQ(World(), step.world) << "after +" << step.advance;
    }
    // One frame for each world step and none for a fast step: four fast steps and two world steps
    // give two frames.
    EXPECT_EQ(drawn, World());
}

TEST_F(CAppTest, UndrawnTickRunsTheWorldButDrawsNothing) {
    StartApp();
    CountDrawn();
    clock.advance(100);
    // Passing true leaves out the drawing but still uses up the world step's interval, so the next
    // call does not make up for the missing frame.
    CApp::Update(true);
    CApp::Update(false);  // at once: less than 76 ms since the world step
    EXPECT_EQ(World(), 1);
    EXPECT_EQ(drawn, 0);
}

TEST_F(CAppTest, WorldStepRunsItsManagersInOrder) {
    StartApp();
    // 100 ms is past both limits, so a single Update runs the fast step and the world step.
    clock.advance(100);
    CApp::Update(false);
    // Compares the whole journal, so an added, missing or moved call fails the test.
    EXPECT_EQ(fakes.journal.Entries(),
              (std::vector<std::string>{"mouse update", "gump update", "walk path step", "walking",
                                        "movement", "weather", "macro step"}));
}

TEST_F(CAppTest, GameClockWrapsFrom2359ToMidnight) {
    StartApp();
    CApp::state().hour = 23;
    CApp::state().minute = 59;
    // Twenty seconds of real time make one game minute, so the loop takes 23:59 to 00:00 and
    // leaves tickSecond at 0.
    for (int second = 0; second < 20; ++second) {
        clock.advance(1000);
        CApp::Update(false);
    }
    EXPECT_EQ(CApp::state().hour, 0);
    EXPECT_EQ(CApp::state().minute, 0);
    EXPECT_EQ(CApp::state().tickSecond, 0);
    EXPECT_EQ(Barks(), 20);  // once per clock second
}

TEST_F(CAppTest, SpeechBudgetDecaysBySpamLimitAndStopsAtZero) {
    StartApp();
    struct Case {
        std::int32_t budget, spamLimit;
        std::uint32_t ms;
        std::int32_t after;
    };
    // A limit of 30 takes off 30 per second, so 500 ms costs 15: 100 falls to 85, while 10 would
    // reach -5 and is held at 0. A limit of 0 takes nothing off, and a budget that is already
    // negative is raised to 0.
    const Case cases[] = {{10, 30, 500, 0}, {100, 30, 500, 85}, {100, 0, 500, 100}, {-5, 30, 100, 0}};
    for (const Case& c : cases) {
        Config().spamLimit = c.spamLimit;
        // Starts the elapsed time afresh, so that each case is charged for its own ms and not for
        // time left from the case before.
        CApp::ResetTickTimes(plat::tickMs());
        SpeechCostCounter = c.budget;
        clock.advance(c.ms);
        CApp::Update(false);
        EXPECT_EQ(SpeechCostCounter, c.after) << c.budget << " after " << c.ms << " ms";
    }
}

TEST_F(CAppTest, KeepAliveOnlyInTheWorldAndAfterMoreThan60Seconds) {
    StartApp();
    // Moves in steps of 100 ms with an Update after each, as a frame loop would; one large jump
    // would give the keep-alive only one chance to be sent.
    auto runFor = [&](std::uint32_t ms) {
        for (std::uint32_t t = 0; t < ms; t += 100) {
            clock.advance(100);
            CApp::Update(false);
        }
    };
    runFor(300000);
    EXPECT_EQ(KeepAlives(), 0) << "never outside the world";
    LoginState().inWorld = true;
    // The five minutes outside the world do not count towards the interval, and exactly 60 seconds
    // is still not enough.
    runFor(60000);
    EXPECT_EQ(KeepAlives(), 0);
    // Ten more updates give a single keep-alive, so sending it starts a new interval.
    runFor(1000);
    EXPECT_EQ(KeepAlives(), 1) << "61 seconds after entering the world";
    LoginState().inWorld = false;
    // With inWorld off, only the game mode of the current connection can let the next keep-alive
    // through.
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    Connections::CurrentConnection()->SetGameMode(true);
    runFor(61000);
    EXPECT_EQ(KeepAlives(), 2) << "the game connection's mode counts too";
}

TEST_F(CAppTest, PathsJoinTheFolderWithOneSeparator) {
    StartApp();
    EXPECT_EQ(CApp::get_HDpath("art.mul"), install.folder() + "art.mul");
    // FileManager is restarted so that it takes up the new command-line folder.
    FileManager::shutdown();
    plat::setCommandLineInstall(install.root().string(), std::nullopt);  // no trailing '/'
    FileManager::startup();
    EXPECT_EQ(CApp::get_HDpath("art.mul"), install.folder() + "art.mul");
}

TEST_F(CAppTest, MissingCdFolderIsFatalWhenACdFileIsAsked) {
    StartApp();
    // The call runs in a child process, so its exit with code 1 does not end the test run.
    EXPECT_EXIT(CApp::get_CDpath("art.mul"), testing::ExitedWithCode(1), "");
}

TEST_F(CAppTest, MapMaskFollowsBitZeroForMapOne) {
    struct Case {
        std::vector<int> files;
        std::uint32_t mask;
    };
    // Map i sets bit i, except that bit 1 copies bit 0 and the file of map 1 is ignored: maps 0
    // and 2 give 1 + 2 + 4 = 7, map 0 alone gives 3, and map 1 alone gives 0.
    const Case cases[] = {{{0, 2}, 7}, {{0}, 3}, {{2}, 4}, {{1}, 0}};
    for (const Case& c : cases) {
        // Removes the files of the previous case and of the sample install, so that only this
        // case's files are present at the restart below.
        for (int i = 0; i < 4; ++i) install.removeFile("map" + std::to_string(i) + ".mul");
        for (int i : c.files) install.writeText("map" + std::to_string(i) + ".mul", "x");
        CApp::shutdown();
        StartApp();
        EXPECT_EQ(CApp::GetMapFilesMask(), c.mask);
        EXPECT_EQ(LoginState().mapFilesPresent, c.mask);  // what play and create requests carry
    }
}

TEST_F(CAppTest, CharDataLoadsSavesAndSurvivesShortFiles) {
    StartApp();
    // Missing: the slots keep their defaults and the current hues stay.
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().charSpeechHues[0], kDefaultSpeechHue);
    EXPECT_EQ(CApp::state().charEmoteHues[4], kDefaultEmoteHue);
    EXPECT_EQ(CApp::state().speechHue, 995);
    // Whole: slot 2's hues become the current ones.
    std::vector<std::uint8_t> bytes;
    // Ten 16-bit values, low byte first: five speech hues, then five emote hues. Slot 2 therefore
    // has speech hue 3 and emote hue 13.
    for (std::uint16_t v : {1, 2, 3, 4, 5, 11, 12, 13, 14, 15})
        bytes.insert(bytes.end(), {std::uint8_t(v), 0});
    install.writeFile("chardata.mul", bytes);
    LoginState().characterSlot = 2;
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().speechHue, 3);
    EXPECT_EQ(CApp::state().emoteHue, 13);
    // Short: what is there is taken, the rest keeps its default.
    install.writeFile("chardata.mul", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 7));
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().charSpeechHues[2], 3);
    // Seven bytes hold three whole values and half of a fourth, which is dropped. The load before
    // left 4 in this slot, so loading must also put the defaults back before it reads.
    EXPECT_EQ(CApp::state().charSpeechHues[3], kDefaultSpeechHue);
    // Saving writes the 20 bytes back in the file's order.
    CApp::state().charEmoteHues[4] = 0x1234;
    CApp::SaveCharData();
    const std::vector<std::uint8_t> saved = install.readFile("chardata.mul");
    ASSERT_EQ(saved.size(), kCharDataSize);
    // The emote hue of slot 4 is the last value, at byte 5 * 2 + 4 * 2 = 18, with its low byte
    // first.
    EXPECT_EQ(saved[18], 0x34);
    EXPECT_EQ(saved[19], 0x12);
}

TEST_F(CAppTest, TypedKeysWalkAnswerPromptsCancelTargetsOrGoToTheSpeechLine) {
    StartApp();
    // Negative codes are walking keys and never reach the speech line: -1 gives "walk 7" and -8
    // gives "walk 3".
    HandleTypedKey(-1);
    HandleTypedKey(-8);
    HandleTypedKey('a');
    CApp::state().targeting = true;
    HandleTypedKey(27);
    fakes.inputLine.promptPending = true;
    HandleTypedKey(27);  // the prompt wins over targeting
    fakes.inputLine.promptPending = false;
    CApp::state().targeting = false;
    HandleTypedKey(27);  // like Tab: nothing without a focus gump
    // Six keys and six entries, though not one each: Escape while targeting adds two, and the last
    // Escape adds none.
    EXPECT_EQ(fakes.journal.Entries(),
              (std::vector<std::string>{"walk 7", "walk 3", "line char 97", "target cancel",
                                        "leave targeting", "prompt response 0 ''"}));
    fakes.journal.Clear();
    fakes.gumps.focusGump = true;
    HandleTypedKey(27);
    HandleTypedKey('a');
    EXPECT_EQ(fakes.journal.Entries(), (std::vector<std::string>{"focus key 0x9", "focus key 0x61"}))
        << "Escape goes on as Tab to the focus gump, and so does every other character";
}

TEST_F(CAppTest, TargetedCommandsSendWhatTheTargetAllows) {
    StartApp();
    TargetChoice location;
    location.location = true;
    location.x = 1, location.y = 2, location.z = -3;
    TargetChoice mobile;
    // A mobile is an object too, while the item below sets only object, so a command that wants a
    // mobile has to test the mobile flag.
    mobile.object = mobile.mobile = true;
    mobile.serial = 99;
    TargetChoice item;
    item.object = true;
    item.serial = 5;
    struct Case {
        const char* word;
        int kind;
        std::int32_t value;
        TargetChoice target;
        std::vector<std::string> sent;
    };
    // Kind 0 sends at once, kind 1 needs a location and kind 2 a mobile. A value other than 0 is
    // sent in place of the word and changes the text type from 0x27 to 0x2F. A target of the wrong
    // sort sends nothing.
    const Case cases[] = {
        {"where", 0, 0, {}, {"text 0x27 'where'"}},
        {"where", 0, 12, {}, {"text 0x2F '12'"}},
        {"tele", 1, 0, location, {"text 0x27 'tele 1 2 -3'"}},
        {"tele", 1, 7, location, {"text 0x2F '7 1 2 -3'"}},
        {"kill", 2, 0, mobile, {"text 0x27 'kill 99'"}},
        {"kill", 2, 4, mobile, {"text 0x2F '4 99'"}},
        {"kill", 2, 0, item, {}},
        {"tele", 1, 0, {}, {}},
    };
    for (const Case& c : cases) {
        fakes.journal.Clear();
        SendTargetedCommand(c.word, c.kind, c.value);
        if (c.kind != 0) {
            EXPECT_TRUE(CApp::state().targeting);
            EXPECT_EQ(fakes.journal.Entries(), (std::vector<std::string>{"target cursor 39", "cursor 19"}))
                << "the target cursor is asked for, then the targeting cursor kind";
            CompleteTargetedCommand(c.target);
        }
        EXPECT_EQ(fakes.journal.With("text "), c.sent) << c.word << " kind " << c.kind;
        // Holds for kind 0 and for refused targets as well, so every path ends with targeting left
        // and no command pending.
        EXPECT_EQ(fakes.journal.With("cursor ").back(), "cursor 17") << "leaving targeting gives the pointer";
        EXPECT_EQ(fakes.journal.Entries().back(), "cancel preview");
        EXPECT_FALSE(CApp::state().targeting);
        EXPECT_FALSE(TargetedCommandPending());
    }
    // A kind outside 0 to 2 must not start targeting.
    SendTargetedCommand("x", 3, 0);
    EXPECT_FALSE(CApp::state().targeting);
}

TEST_F(CAppTest, AnEntryPickingAMobileRaisesTheTargetCursorWithItsOwnRoutine) {
    StartApp();
    EntryTargetHooks& hooks = EntryTargeting();
    // Start-up fills these hooks; the check stops the test before an empty one could be called.
    ASSERT_TRUE(hooks.targeting && hooks.start && hooks.end);
    EXPECT_FALSE(hooks.targeting());
    fakes.journal.Clear();
    hooks.start(PickMobileForEntry);
    EXPECT_TRUE(hooks.targeting());
    EXPECT_EQ(InstalledTargetResponse(), &PickMobileForEntry);
    EXPECT_EQ(fakes.journal.With("cursor ").back(), "cursor 19");
    hooks.end();
    EXPECT_FALSE(CApp::state().targeting);
    EXPECT_EQ(fakes.journal.With("cursor ").back(), "cursor 17");
    ResetTargetHandlerData();
    CApp::shutdown();
    // Shutdown empties the hooks, so an entry cannot call into an application that has ended.
    EXPECT_FALSE(EntryTargeting().start);
}

TEST_F(CAppTest, WarModeRequestEchoesTheServerBytesAndTheAnswerClearsThePending) {
    StartApp();
    fakes.objects.ghost = true;
    RequestWarMode(-1);
    EXPECT_EQ(fakes.journal.Entries(),
              (std::vector<std::string>{"death status", "war 1 4 0 0", "links", "clear marked item"}));
    // The request is only remembered here; playerWarFlag follows the server's answer. A value of
    // -1 means that no request is pending.
    EXPECT_EQ(CApp::state().pendingWarMode, 1);
    SetWarMode(false);
    EXPECT_EQ(CApp::state().pendingWarMode, 1) << "another answer keeps the request pending";
    SetWarMode(true);
    EXPECT_EQ(CApp::state().pendingWarMode, -1);
    EXPECT_TRUE(CApp::state().playerWarFlag);
    // Both answers are applied and both redraw the gumps, whether or not they match the request;
    // matching matters only for clearing it.
    EXPECT_EQ(fakes.journal.With("player war"), (std::vector<std::string>{"player war 0", "player war 1"}));
    EXPECT_EQ(fakes.journal.Count("redraw war mode gumps"), 2);
}

TEST_F(CAppTest, SpeechLineIsRedrawnOnlyWithTheFrameCounter) {
    StartApp();
    ASSERT_TRUE(GraphicManagerHooks().redrawInputWindow);
    // This call must leave no trace, as the frame counter is still off; the single entry expected
    // below comes from the second call.
    GraphicManagerHooks().redrawInputWindow();
    Config().frameCounter = true;
    GraphicManagerHooks().redrawInputWindow();
    EXPECT_EQ(fakes.journal.Entries(), (std::vector<std::string>{"redraw line 995 3"}));
}

}  // namespace

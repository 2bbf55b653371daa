// The macro actions in the running client: the game state gates them, targeting ends with a
// reply, and the toggles flip their settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "shared/base/app/AppMacroWorld.h"
#include "shared/base/app/CApp.h"
#include "shared/base/chat/MessagesGump.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/chat/SpeechLists.h"
#include "shared/base/gumps/PartyGump.h"
#include "shared/base/gumps/SkillGump.h"
#include "shared/base/gumps/SpellbookGump.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/OptionsGump.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/objects.h"
#include "support/ClientFixture.h"

namespace {

// These tests drive macro actions through a MacroRunner or call the installed macro world
// directly, then read the outcome from the client's global state: targeting flag, settings, open
// gumps, world objects and speech lists. Setup must start the app before installing the macro
// world, and teardown removes that world before the base fixture is taken down. Because the state
// is global, several tests clear what they set, such as hooks, released objects, last-used values
// and lists, so that it does not leak into the next test.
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
    // Builds a macro whose single action sits at index 0, with a zero parameter and an empty last
    // field, which suits kinds that need no argument.
    static Macro MacroOf(MacroKind kind) {
        Macro macro;
        macro.actions.push_back(MacroAction{kind, 0, {}});
        return macro;
    }
    MacroRunner runner;
};

// The return value tells the states apart: 0 means the action is still waiting because no target
// cursor is up, 1 means it is finished. Outside the game it also returns 1 but leaves targeting
// on, so the test has to leave targeting mode itself.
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

TEST_F(AppMacroWorldTest, LastSpellIsTheSpellLastCastFromABookOrAnIcon) {
    AppMacroWorld world;
    EXPECT_EQ(world.LastSpell(), 0) << "the first spell until one is cast";
    // LastSpellCast() hands out a reference to shared state, so a fresh AppMacroWorld sees 41 at
    // once, and the 0 has to be put back at the end.
    LastSpellCast() = 41;
    EXPECT_EQ(world.LastSpell(), 41);
    LastSpellCast() = 0;
}

TEST_F(AppMacroWorldTest, TheTogglesFlipTheirSettings) {
    // The values are read first and compared inverted, so the test holds whatever the defaults
    // are.
    const bool run = Config().alwaysRun, circle = Config().useCircleTrans;
    runner.ExecuteMacroAction(MacroOf(MacroKind::AlwaysRun), 0);
    runner.ExecuteMacroAction(MacroOf(MacroKind::CircleTrans), 0);
    EXPECT_EQ(Config().alwaysRun, !run);
    EXPECT_EQ(Config().useCircleTrans, !circle);
}

TEST_F(AppMacroWorldTest, TheDesktopRestoreAndTheActionsAskTheWorldObjects) {
    InstallDesktopHooks();
    // This refers to the installed hooks themselves, so the same reference is asked before the
    // objects exist, while they exist and after their release.
    const DesktopWorldHooks& hooks = DesktopHooks();
    ASSERT_TRUE(hooks.insidePlayer && hooks.backpack && hooks.playerIsGhost);
    EXPECT_FALSE(hooks.insidePlayer(0x40000001)) << "no player, no object";
    EXPECT_EQ(hooks.backpack(), 0u);
    EXPECT_FALSE(hooks.playerIsGhost());

    auto* player = new CPlayerMobile(1, 402, 0);
    CItem* pack = CObjectManager::NewItemOfClass(0x40000001, 0x0E75, 0);
    // Layer 21 is what makes this item the backpack: the hook and the macro world both find serial
    // 0x40000001 through it.
    pack->EquipOn(player, 21);
    // This item exists but is never equipped, so it separates "exists" from "inside the player":
    // ObjectExists is true for 0x40000002 while insidePlayer is false. Serial 0x40000099 covers an
    // object that was never created.
    CItem* loose = CObjectManager::NewItemOfClass(0x40000002, 0x0EED, 0);
    EXPECT_TRUE(hooks.insidePlayer(0x40000001));
    EXPECT_FALSE(hooks.insidePlayer(0x40000002));
    EXPECT_FALSE(hooks.insidePlayer(0x40000099));
    EXPECT_EQ(hooks.backpack(), 0x40000001u);
    EXPECT_TRUE(hooks.playerIsGhost());

    MacroWorld& world = MacroWorldInUse();
    EXPECT_EQ(world.Backpack(), 0x40000001u);
    EXPECT_EQ(world.ItemOnLayer(21), 0x40000001u);
    EXPECT_EQ(world.ItemOnLayer(200), 0u) << "a layer past the table";
    EXPECT_TRUE(world.ObjectExists(0x40000002));
    ASSERT_TRUE(world.Player().has_value());
    EXPECT_EQ(world.Player()->serial, 1u);
    EXPECT_EQ(world.Mobiles(), (std::vector<std::uint32_t>{1}));
    (void)loose;
    // The hooks stay installed after the objects are gone and must then answer as they did with no
    // player. The test's player, pack and loose pointers must not be used from here on.
    CObjectManager::ReleaseAll();
    EXPECT_FALSE(hooks.insidePlayer(0x40000001));
    DesktopHooks() = {};
}

TEST_F(AppMacroWorldTest, ASpellbookWindowIsSavedWithItsPageAndReopensAtIt) {
    InstallDesktopHooks();
    auto* player = new CPlayerMobile(1, 402, 0);
    CItem* book = CObjectManager::NewItemOfClass(0x40000003, 3834, 0);
    book->EquipOn(player, 1);  // in the hand
    auto* window = CreateGump<CSpellbookGump>(nullptr, 150, 120, book);
    window->NextSpread();
    window->NextSpread();
    // Minimizing comes before the position is read, so x and y are those of the minimized window,
    // which is what the saved record is compared with.
    window->Minimize();
    const std::int32_t x = window->m_x, y = window->m_y;

    const DesktopFile file = CollectDesktop();
    // The record is searched for by type, so the test does not depend on how many other windows
    // are saved or in what order.
    const auto saved = std::find_if(file.records.begin(), file.records.end(),
                                    [](const DesktopRecord& rec) { return rec.type == DesktopType::Spellbook; });
    ASSERT_NE(saved, file.records.end());
    EXPECT_EQ(saved->serial, 0x40000003u);
    EXPECT_EQ((std::vector<std::int32_t>{saved->x, saved->y, saved->minimised, saved->page}),
              (std::vector<std::int32_t>{x, y, 1, 5}));

    DeleteGump(window);
    TheDesktopRestore().Load(file.records, false, 0, false, 0);
    // The window opens at -1, -1, so matching x and y afterwards can only come from
    // PlaceRestoredGump applying the record loaded for this serial. The expected 1 and 5 are the
    // minimized flag and the spread reached by two NextSpread calls.
    auto* reopened = CreateGump<CSpellbookGump>(nullptr, -1, -1, book);
    ASSERT_TRUE(PlaceRestoredGump(0x40000003, reopened));
    EXPECT_EQ((std::vector<std::int32_t>{reopened->m_x, reopened->m_y, reopened->m_minimized, reopened->Spread()}),
              (std::vector<std::int32_t>{x, y, 1, 5}));
    DeleteGump(reopened);
    // Loading an empty list replaces the records loaded above, so no later window is placed from
    // them.
    TheDesktopRestore().Load({}, false, 0, false, 0);
    CObjectManager::ReleaseAll();
    DesktopHooks() = {};
}

TEST_F(AppMacroWorldTest, ThePartyWindowsOpenAsThePaperdollsIconAndTheMacrosAskThem) {
    ResetParty();
    MacroWorldInUse().OpenWindow(MacroWindow::PartyChat);
    EXPECT_EQ(CGumpManager::partyChatGump, nullptr) << "outside a party";
    MacroWorldInUse().OpenWindow(MacroWindow::PartyManifest);
    ASSERT_NE(CGumpManager::partyGump, nullptr);
    EXPECT_TRUE(CGumpManager::partyGump->IsPartyGump());
    DeleteGump(CGumpManager::partyGump);
}

TEST_F(AppMacroWorldTest, MinimizeMaximizeAndCloseReachTheWindowAndASecondMinimizeKeepsItsPlace) {
    GetLoginLink().inGame = true;
    ResetParty();
    MacroWorldInUse().OpenWindow(MacroWindow::PartyManifest);
    CGump* manifest = CGumpManager::partyGump;
    ASSERT_NE(manifest, nullptr);
    const std::int32_t x = manifest->m_x, y = manifest->m_y;
    // Each call also checks for a result of 1, so an action with nothing to do, such as closing a
    // window already closed, still counts as finished and does not hold up the macro.
    const auto run = [this](MacroKind kind) {
        Macro macro;
        macro.actions.push_back(MacroAction{kind, static_cast<std::int32_t>(MacroWindow::PartyManifest), {}});
        EXPECT_EQ(runner.ExecuteMacroAction(macro, 0), 1);
    };
    run(MacroKind::Minimize);
    // If the second Minimize stored the minimized position as the place to return to, the Maximize
    // below would miss x and y.
    run(MacroKind::Minimize);
    EXPECT_EQ(manifest->m_minimized, 1);
    run(MacroKind::Maximize);
    EXPECT_EQ(manifest->m_minimized, 0);
    EXPECT_EQ(manifest->m_x, x);
    EXPECT_EQ(manifest->m_y, y);
    run(MacroKind::Maximize);
    EXPECT_EQ(manifest->m_x, x) << "a window already shown stays";
    run(MacroKind::Close);
    EXPECT_EQ(CGumpManager::partyGump, nullptr);
    run(MacroKind::Close);  // nothing left to close

    LastSkillUsed() = 7;
    EXPECT_EQ(MacroWorldInUse().LastSkill(), 7);
    LastSkillUsed() = 0;
}

TEST_F(AppMacroWorldTest, TheMailWindowIsTheMessagesWindowAsThePaperdollsMailbagOpensIt) {
    MacroWorldInUse().OpenWindow(MacroWindow::Mail);
    MessagesGump* window = CurrentMessagesWindow();
    ASSERT_NE(window, nullptr);
    window->Minimize();
    MacroWorldInUse().OpenWindow(MacroWindow::Mail);
    EXPECT_EQ(CurrentMessagesWindow(), window) << "one messages window";
    EXPECT_FALSE(window->m_minimized) << "opened again, it is restored";
    DeleteGump(window);
    EXPECT_EQ(CurrentMessagesWindow(), nullptr);
}

TEST_F(AppMacroWorldTest, QuitGameAsksOnceAndNoLeavesTheGameRunning) {
    GetLoginLink().inGame = true;
    runner.ExecuteMacroAction(MacroOf(MacroKind::QuitGame), 0);
    auto* box = dynamic_cast<CYesNoGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    runner.ExecuteMacroAction(MacroOf(MacroKind::QuitGame), 0);
    EXPECT_EQ(CGumpManager::modalGump, box) << "no second box while one is up";
    // m_second is the answer that declines. It takes the box down, so box must not be used after
    // this call.
    box->m_second(*box);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

TEST_F(AppMacroWorldTest, TheFiltersPageEditsTheSpeechIgnoreList) {
    InstallOptionsFilterLists();
    SpeechIgnoreList.entries = {{"Alice", 5}};
    EXPECT_EQ(FilterLists().ignored(), (std::vector<IgnoredSpeaker>{{"Alice", 5}}));
    // 25 entries go in and the list ends at kMaxEntries, so an overlong list is limited on saving
    // rather than refused.
    std::vector<IgnoredSpeaker> many(25, IgnoredSpeaker{"x", 1});
    FilterLists().saveIgnored(many);
    EXPECT_EQ(SpeechIgnoreList.entries.size(), SpeechIgnoreListType::kMaxEntries);

    // Both lists go to their files, and the words come back as they were stored.
    const auto readBack = [&](const char* name) {
        // Binary mode keeps the bytes exactly as stored, and a file that cannot be opened gives an
        // empty vector for the reader to judge.
        std::ifstream in(install.path(name), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    FilterLists().saveIgnored({{"Mallory", 7}, {"Trent", 8}});
    const auto ignored = ReadIgnoreFile(readBack("ignore.lst"));
    ASSERT_TRUE(ignored);
    ASSERT_EQ(ignored->entries.size(), 2u);
    EXPECT_EQ(ignored->entries[1].name, "Trent");
    EXPECT_EQ(ignored->entries[1].serial, 8u);
    // With 85 words the last five are dropped and 80 remain. The first word carries a non-ASCII
    // letter, so the trip through the list also checks that its characters survive.
    std::vector<std::u16string> words(85, u"w");
    words[0] = u"dr\u00E4t";
    FilterLists().saveObsceneWords(words);
    EXPECT_EQ(ObsceneWordList.count, SpeechProfanityListType::kMaxWords) << "past 80 words nothing is added";
    const auto stored = ReadObsceneWordFile(readBack("qzbscene.lst"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count, SpeechProfanityListType::kMaxWords);
    const std::vector<std::u16string> shown = FilterLists().obsceneWords();
    ASSERT_EQ(shown.size(), 80u);
    EXPECT_EQ(shown[0], u"dr\u00E4t");
    SpeechIgnoreList.entries.clear();
    ObsceneWordList = {};
    FilterLists() = {};
}

}  // namespace

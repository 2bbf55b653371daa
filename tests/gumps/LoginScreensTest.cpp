// The login screens by behaviour: remembering the password, the account login's focus and
// buttons, the shard list, the shard map's default server, the character selection's rows,
// play and delete.
#include <gtest/gtest.h>

#include "LoginScreensFixture.h"
#include "platform/Process.h"
#include "shared/base/gumps/Credits.h"
#include "shared/base/resources/SecretStore.h"
#include "shared/base/ui/GumpArt.h"
#include "support/testshard/ShardListServer.h"

namespace {
// Builds one list entry for the server tests; full and zone feed the two sorts, and fields not set
// here keep the values ServerListEntry constructs them with.
ServerListEntry Server(std::uint16_t id, const char* name, std::uint8_t full = 0, std::int8_t zone = 0) {
    ServerListEntry entry;
    entry.id = id;
    // A null pointer must not be assigned as text, so it leaves the name as constructed.
    if (name != nullptr) entry.name = name;
    entry.fullPercent = full;
    entry.timeZone = zone;
    return entry;
}
}  // namespace

// Adds nothing to the fixture; it gives these tests their suite name. GoogleTest constructs a new
// fixture object for each test.
class LoginScreens_ : public LoginScreensFixture {};

// Saving is on when the setting and an available secret store come together; either one missing
// makes the checkbox read-only, changes the label's hue and leaves the password empty.
TEST_F(LoginScreens_, RememberingFollowsTheSettingAndTheStore) {
    struct Case {
        const char* name;
        bool remember;
        bool storeAvailable;
        bool savingOn;
    };
    const Case cases[] = {{"remembering on", true, true, true},
                          {"remembering off", false, true, false},
                          {"no secret store", true, false, false}};
    // Read once before the loop, so that each case starts from the same text and not from the file
    // the case before it rewrote.
    const std::string original = QzCfg();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store lives for one pass of the loop and is installed by pointer, so the fixture's
        // own store has to be put back before the pass ends.
        MemorySecretStore store(c.storeAvailable);
        InstallSecretStore(&store);
        {
            // The inner block closes the stream, which puts the text on disk before the main menu
            // is shown. Binary mode keeps the \r\n pairs as written.
            std::ofstream out(install.path("qz.cfg"), std::ios::binary | std::ios::trunc);
            out << original << "RememberAcctPW=yes\r\nNumPassTries=3\r\n";
        }
        Config().rememberAcctPW = c.remember;
        GetLoginLink().accountPassword = "Pw-remembered";
        ShowNewMainMenu();
        CAcctLoginGump* login = LoginScreens().accountLogin;
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->m_savePassword->m_readOnly, !c.savingOn);
        EXPECT_EQ(login->m_saveLabel->m_hue, c.savingOn ? 902 : 995);
        EXPECT_EQ(login->m_password->m_text, c.savingOn ? "Pw-remembered" : "");
        EXPECT_TRUE(login->m_password->m_masked);
        const std::string cfg = QzCfg();
        // Holds in all three cases: even with saving on, the password must not appear in the plain
        // config text.
        EXPECT_FALSE(Holds(cfg, "Pw-remembered"));
        // The first two keys were seeded above, so their absence shows that they were removed from
        // the file, not merely left unwritten.
        if (!c.savingOn) {
            EXPECT_FALSE(Holds(cfg, "RememberAcctPW"));
            EXPECT_FALSE(Holds(cfg, "NumPassTries"));
            EXPECT_FALSE(Holds(cfg, "AcctPassword"));
        }
        DeleteGump(LoginScreens().mainMenu);
        InstallSecretStore(&secrets);
    }
}

// Covers three ways to move between the two entries: the Tab key handled by the entry, the login's
// own HandleTab, and a click passed up from the child. The highlight has to move with the focus,
// so that one entry at a time shows it.
TEST_F(LoginScreens_, TabAndClicksMoveTheActiveEntry) {
    ShowNewMainMenu();
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    EXPECT_EQ(CGumpManager::focusGump, login.m_password);
    EXPECT_TRUE(login.m_password->m_highlighted);
    login.m_password->HandleKey(9);  // Tab
    EXPECT_EQ(CGumpManager::focusGump, login.m_account);
    EXPECT_TRUE(login.m_account->m_highlighted);
    EXPECT_FALSE(login.m_password->m_highlighted);
    // With two entries Tab wraps: password to account above, and account back to password here.
    login.HandleTab();
    EXPECT_EQ(CGumpManager::focusGump, login.m_password);
    EXPECT_FALSE(login.m_account->m_highlighted);
    login.HandleChildClick(login.m_account);
    EXPECT_TRUE(login.m_account->m_highlighted);
    EXPECT_FALSE(login.m_password->m_highlighted);
}

// The blink state is worked out in Update, so each change of text needs an Update before it can be
// checked.
TEST_F(LoginScreens_, NextBlinksOnlyWhileBothEntriesHoldText) {
    ShowNewMainMenu();
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    login.m_account->m_text = "tester";
    // Cleared by hand because showing the login can fill this entry with a remembered password.
    login.m_password->m_text.clear();
    login.Update();
    EXPECT_EQ(login.m_next->m_artBlink, 0);
    login.m_password->m_text = "x";
    login.Update();
    EXPECT_EQ(login.m_next->m_artBlink, 5541);
    EXPECT_EQ(login.m_next->m_blinkInterval, 12);
    EXPECT_EQ(login.m_next->m_blinkLength, 6);
}

// Buttons are looked up by their art number, and a null result means that the window has no such
// button.
TEST_F(LoginScreens_, SideButtons) {
    ShowNewMainMenu();
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    CMainMenuGump& menu = *LoginScreens().mainMenu;
    EXPECT_NE(ButtonOf(login, 5510), nullptr);  // the intro on the account login only
    EXPECT_EQ(ButtonOf(menu, 5510), nullptr);
    CButtonGump* account = ButtonOf(login, 5516);
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->m_disabled);
    // A disabled button must swallow the press, so no address may be recorded.
    Press(*account);
    EXPECT_TRUE(plat::recordedUrls().empty());
    Press(*ButtonOf(login, 5519));
    // Comparing the whole list, not just its last entry, also shows that the disabled button added
    // nothing late.
    EXPECT_EQ(plat::recordedUrls(), std::vector<std::string>{kHomePageUrl});
}

// A failed connect hides the login window behind a message box without losing it, and the typed
// account name is already taken over into the login link by then.
TEST_F(LoginScreens_, NoLoginServerShowsTheFailureOverTheHiddenWindow) {
    Connections::shutdown();
    client.reset();
    // With the connections shut down and no login server listed, Enter has nothing to connect to
    // and takes the failure path.
    LoginState().loginServers.clear();
    ShowNewMainMenu();
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    login.m_account->m_text = "tester";
    login.m_password->m_text = "Pw-typed";
    login.HandleEnter();
    EXPECT_EQ(BoxText(), "Couldn't connect to Velmor Online.  Please try again in a few moments.");
    EXPECT_EQ(login.m_visible, 0);
    EXPECT_EQ(GetLoginLink().accountName, "tester");
    EXPECT_FALSE(Holds(QzCfg(), "Pw-typed"));
    // Closing the box shows the window again.
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::modalGump);
    // The cast gives null when the modal gump is of another type, so the test stops here before
    // the box is dereferenced.
    ASSERT_NE(box, nullptr);
    CloseWaitingGump(*box);
    // Read through LoginScreens again, so the check is on whichever account login is current after
    // the box has closed.
    EXPECT_EQ(LoginScreens().accountLogin->m_visible, 1);
}

// Escape has to leave exactly one complete main menu, whatever becomes of the old one.
TEST_F(LoginScreens_, EscapeMakesANewMainMenu) {
    ShowNewMainMenu();
    CMainMenuGump* old = LoginScreens().mainMenu;
    LoginScreens().accountLogin->HandleEscape();
    ASSERT_NE(LoginScreens().mainMenu, nullptr);
    EXPECT_NE(LoginScreens().accountLogin, nullptr);
    // The new menu may be allocated at the old one's address, so equal pointers prove nothing by
    // themselves. The check fails only if the address is the same and the menu has no children.
    EXPECT_FALSE(LoginScreens().mainMenu == old && LoginScreens().mainMenu->m_firstChild == nullptr);
    std::int32_t menus = 0;
    // Walks the top-level list and leaves out the account login; a count of 2 would mean that the
    // old menu was still linked.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        menus += g->IsAcctLoginGump() ? 0 : 1;
    EXPECT_EQ(menus, 1);
}

// ---- The shard list ----------------------------------------------------------------------------

TEST_F(LoginScreens_, AShardListOfThirtyShowsTheRowsThatFitAndScrollsWithinItsRows) {
    ShowNewMainMenu();
    std::vector<ServerRow> rows;
    for (std::uint16_t id = 1; id <= 30; ++id) rows.push_back({id, "Shard " + std::to_string(id), 0});
    LoginWindows().ShowShardMap(rows);
    CScrollChoiceGump& list = *LoginScreens().shardMap->m_shardList;
    EXPECT_EQ(list.m_count, 30);
    EXPECT_EQ(list.m_listArea.top, 10);
    // The bottom is inclusive: y 249 still hits a row, while y 250 gives -1.
    EXPECT_EQ(list.m_listArea.bottom, 249);
    EXPECT_EQ(list.RowAt(80, 10), 0);
    EXPECT_GE(list.RowAt(80, 249), 1);
    EXPECT_EQ(list.RowAt(80, 250), -1);
    EXPECT_EQ(list.RowAt(73, 20), -1);  // left of the rows
    EXPECT_GE(list.RowHeight(), 1);

    list.ScrollUp();
    EXPECT_EQ(list.m_firstRow, 0);
    list.ScrollDown();
    EXPECT_EQ(list.m_firstRow, 1);
    // RowAt counts from the first visible row, so with m_firstRow at 1 the top line of the area is
    // row 1 instead of row 0.
    EXPECT_EQ(list.RowAt(80, 10), 1);
    // 29 is the last index of 30 rows. Scrolling may go on until the last row stands at the top,
    // but not past it.
    list.m_firstRow = 29;
    list.ScrollDown();
    EXPECT_EQ(list.m_firstRow, 29);
    // The first argument is a target row, not a step: from row 29 a step of -5 would give 24, but
    // the result below is 0. Targets are clamped to 0..29, so 1000 gives 29.
    list.HandleScroll(1000, 10, nullptr);
    EXPECT_EQ(list.m_firstRow, 29);
    list.HandleScroll(-5, 10, nullptr);
    EXPECT_EQ(list.m_firstRow, 0);
}

// Of 120 rows the last 20 are dropped without an error, and each text of 100 characters is cut to
// 79.
TEST_F(LoginScreens_, AddChoiceCutsLongTextsAndStopsAtAHundred) {
    ShowNewMainMenu();
    LoginWindows().ShowShardMap({});
    CScrollChoiceGump& list = *LoginScreens().shardMap->m_shardList;
    for (int i = 0; i < 120; ++i) list.AddChoice(i, std::string(100, 'x'), 0);
    EXPECT_EQ(list.m_count, 100);
    EXPECT_EQ(list.m_texts[0].size(), 79u);
    // Nothing is checked after this; drawing just has to get through a list at its limit.
    list.RedrawList();
}

TEST_F(LoginScreens_, SortsComeOutCBAAndTheirMarksStayByTheirServer) {
    ShowNewMainMenu();
    // The arguments are id, name, fullPercent and time zone. A and B tie at 3 percent, and Held
    // has the lowest percentage but the highest zone.
    Servers({Server(1, "A", 3, 2), Server(2, "B", 3, 1), Server(3, "C", 1, 3), Server(4, "Held", 0, 50)});
    // The distances are set by hand to the zone numbers, so the order is known beforehand: B 1, A
    // 2, C 3, Held 50.
    for (ServerListEntry& entry : LoginState().servers)
        entry.timeZoneDistance = static_cast<std::uint8_t>(entry.timeZone);
    LoginWindows().ShowShardMap({});
    CScrollChoiceGump& list = *LoginScreens().shardMap->m_shardList;
    // Sort 1 goes by fullPercent: C with 1 comes first, then the tied B and A with B ahead. Held
    // stays last although its 0 is the lowest value.
    list.SortServers(1);
    ASSERT_EQ(list.m_count, 4);
    EXPECT_EQ((std::vector<std::string>{list.m_texts[0], list.m_texts[1], list.m_texts[2], list.m_texts[3]}),
              (std::vector<std::string>{"C", "B", "A", "Held"}));
    // A mark stores the server's id, not its row: C stands in row 0, but the mark is 3.
    EXPECT_EQ(list.m_sortMarks[1], 3);
    // Sort 0 goes by time zone distance, so B with 1 leads. It sets its own mark to B's id, 2, and
    // leaves the mark of the other sort alone.
    list.SortServers(0);
    EXPECT_EQ(list.m_texts[0], "B");
    EXPECT_EQ(list.m_texts[3], "Held");
    EXPECT_EQ(list.m_sortMarks[1], 3);  // the 2361 mark still stands by server C
    EXPECT_EQ(list.m_sortMarks[0], 2);
}

// A row is picked by the tick that finds the button down, not by the press itself, so a press and
// release between two ticks go unnoticed.
TEST_F(LoginScreens_, APressReleasedBeforeTheTickPicksNothing) {
    ShowNewMainMenu();
    Servers({Server(9, "Nine")});
    LoginWindows().ShowShardMap({{9, "Nine", 0}});
    CScrollChoiceGump& list = *LoginScreens().shardMap->m_shardList;
    list.HandleLButtonDown(80, 12);
    list.HandleLButtonUp(80, 12);
    list.HandleMouseTick();
    // The second tick shows that the pick is not merely delayed.
    list.HandleMouseTick();
    EXPECT_NE(LoginScreens().shardMap, nullptr);
    EXPECT_TRUE(SentIds().empty());

    // Held over the first tick: the row is picked, the map closes, "Connecting... " shows.
    list.HandleLButtonDown(80, 12);
    // The list belongs to the map that this tick closes, so the reference to it must not be used
    // from here on.
    list.HandleMouseTick();
    EXPECT_EQ(LoginScreens().shardMap, nullptr);
    EXPECT_EQ(SentIds(), std::vector<std::uint8_t>{0xA0});
    EXPECT_EQ(BoxText(), "Connecting... ");
    // Picking a shard also names the current connection's record after it.
    EXPECT_EQ(record->name, "Nine");
    EXPECT_TRUE(Holds(QzCfg(), "LastServerID=9"));
}

// ---- The shard map -----------------------------------------------------------------------------

TEST_F(LoginScreens_, TheMapsDefaultIsTheLastServerElseTheFirst) {
    // last is the id stored in the config, and expected is the id the map should offer.
    struct Case {
        std::int32_t last;
        std::int32_t expected;
        const char* name;
    };
    // 7 is among the servers and is kept; 5 is not, so the first server, 3, takes its place.
    for (const Case& c : {Case{7, 7, "Seven"}, Case{5, 3, "Three"}}) {
        SCOPED_TRACE(c.last);
        Config().lastServerID = c.last;
        Servers({Server(3, "Three"), Server(7, "Seven"), Server(9, "Nine")});
        ShowNewMainMenu();
        LoginWindows().ShowShardMap({{3, "Three", 0}, {7, "Seven", 0}, {9, "Nine", 0}});
        CShardMapGump& map = *LoginScreens().shardMap;
        EXPECT_EQ(map.m_defaultServerId, c.expected);
        EXPECT_EQ(map.m_defaultServerName, c.name);
        map.HandleKey(27);  // Escape does nothing
        ASSERT_NE(LoginScreens().shardMap, nullptr);
        // Enter picks the default server and closes the map, so map refers to a deleted window
        // afterwards.
        map.HandleKey(13);
        EXPECT_EQ(LoginScreens().shardMap, nullptr);
        EXPECT_EQ(LoginState().shardName, c.name);
        EXPECT_TRUE(Holds(QzCfg(), "LastServerID=" + std::to_string(c.expected)));
        // The bytes are read from the end, so anything sent earlier does not matter: the packet's
        // last three bytes start with 0xA0 and finish with the low byte of the server id.
        const std::vector<std::uint8_t> sent = Sent();
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[sent.size() - 3], 0xA0);
        EXPECT_EQ(sent[sent.size() - 1], c.expected);
        // The pick leaves a status box up; it is removed so that the next case starts without one.
        LoginWindows().DeleteStatusBox();
    }
}

TEST_F(LoginScreens_, BackFromTheMapClosesTheConnectionAndShowsTheMainMenu) {
    ShowNewMainMenu();
    // Set by hand, so that finding it false afterwards shows that leaving the map cleared it.
    LoginState().reconnectEnabled = true;
    LoginWindows().ShowShardMap({{3, "Three", 0}});
    // The account login is hidden while the map is up, not deleted.
    EXPECT_EQ(LoginScreens().accountLogin->m_visible, 0);
    LeaveShardMap();
    EXPECT_EQ(LoginScreens().shardMap, nullptr);
    ASSERT_NE(LoginScreens().mainMenu, nullptr);
    EXPECT_EQ(LoginScreens().accountLogin->m_visible, 1);
    EXPECT_FALSE(LoginState().reconnectEnabled);
    EXPECT_TRUE(SentIds().empty());
}

// ---- The character selection -------------------------------------------------------------------

TEST_F(LoginScreens_, RowsAreCompactedWithTheirSlots) {
    LoginWindows().CreateCharacterSelection();
    LoginWindows().AddCharacter("Zero", false, 0);
    LoginWindows().AddCharacter("", false, 1);  // an empty name is no character
    LoginWindows().AddCharacter("Two", false, 2);
    LoginWindows().AddCharacter("Four", false, 4);
    LoginWindows().ShowCharacterSelection();
    CLoginGump& selection = *LoginScreens().selection;
    // Four calls but three rows, because the empty name was skipped.
    EXPECT_EQ(selection.m_count, 3);
    EXPECT_EQ(selection.m_rows[1]->m_text, "Two");
    // Maps each row to the character's slot on the server: row 1 holds slot 2 and row 2 holds slot
    // 4. Rows without a character have -1.
    EXPECT_EQ(selection.m_slots, (std::array<std::int32_t, 5>{0, 2, 4, -1, -1}));
    EXPECT_EQ(selection.m_rows[2]->m_tooltip, 100022);

    selection.RemoveCharacter(7);  // unknown: nothing
    EXPECT_EQ(selection.m_count, 3);
    // The argument is a slot, not a row. Slot 2 sits in row 1, so Four moves up from row 2 to row
    // 1 and takes its slot 4 along.
    selection.RemoveCharacter(2);
    EXPECT_EQ(selection.m_count, 2);
    EXPECT_EQ(selection.m_rows[1]->m_text, "Four");
    EXPECT_EQ(selection.m_rows[2]->m_text, "");
    EXPECT_EQ(selection.m_slots, (std::array<std::int32_t, 5>{0, 4, -1, -1, -1}));
}

// Row and slot differ on purpose: Two is in row 1 but slot 2. The config has to store the row, and
// the packet has to carry the slot.
TEST_F(LoginScreens_, PlayingSavesTheRowAndSendsTheSlot) {
    LoginState().characterSlot = 9;  // out of range: clamped
    LoginWindows().CreateCharacterSelection();
    // There are five rows, so 4 is the highest index that the saved 9 can be clamped to.
    EXPECT_EQ(LoginScreens().selection->m_selected, 4);
    for (auto [name, slot] : {std::pair{"Zero", 0}, {"Two", 2}, {"Four", 4}})
        LoginWindows().AddCharacter(name, false, slot);
    LoginWindows().ShowCharacterSelection();
    CLoginGump& selection = *LoginScreens().selection;
    selection.HandleChildClick(selection.m_rows[1]);
    EXPECT_EQ(selection.m_selected, 1);
    EXPECT_TRUE(selection.m_rows[1]->m_highlighted);
    EXPECT_FALSE(selection.m_rows[4]->m_highlighted);
    selection.HandleEnter();
    EXPECT_TRUE(Holds(QzCfg(), "DefaultChar=1"));
    EXPECT_TRUE(Holds(QzCfg(), "PlayerName=Two"));
    // The slot field starts at 1 + 4 + 30 + 30 = 65. It is sent with the high byte first, so its
    // low byte is at 68.
    const std::vector<std::uint8_t> sent = Sent();
    ASSERT_EQ(SentIds(), std::vector<std::uint8_t>{0x5D});
    // 0x5D: id, 0xEDEDEDED, name[30], block[30], slot u32, address u32.
    EXPECT_EQ(sent[65 + 3], 2);
    EXPECT_EQ(BoxText(), "Entering Essarund...");
    EXPECT_EQ(selection.m_visible, 0);
}

TEST_F(LoginScreens_, EmptyRowsAndAFullListRefuse) {
    LoginWindows().CreateCharacterSelection();
    LoginWindows().ShowCharacterSelection();
    PlaySelectedCharacter();
    EXPECT_EQ(BoxText(), "No character to login with.");
    EXPECT_TRUE(SentIds().empty());
    // Each box is closed before the next step, so that BoxText reads the new message and not the
    // old one.
    CloseWaitingGump(*dynamic_cast<CWaitingGump*>(CGumpManager::modalGump));
    ConfirmDeleteCharacter();
    EXPECT_EQ(BoxText(), "No character to delete.");
    CloseWaitingGump(*dynamic_cast<CWaitingGump*>(CGumpManager::modalGump));

    int created = 0;
    // Stands in for the real character creation and counts how often it is started.
    GetLoginScreenHooks().startCharacterCreation = [&] { ++created; };
    for (int slot = 0; slot < 5; ++slot) LoginWindows().AddCharacter("C" + std::to_string(slot), false, slot);
    StartNewCharacterFromSelection();
    EXPECT_EQ(BoxText(), "You already have 5 characters.");
    EXPECT_EQ(created, 0);
    CloseWaitingGump(*dynamic_cast<CWaitingGump*>(CGumpManager::modalGump));
    // Removing slot 3 leaves four characters; C4 moves up to row 3, and row 4 becomes the empty
    // one clicked below.
    LoginWindows().RemoveCharacter(3);
    CLoginGump& selection = *LoginScreens().selection;
    selection.HandleChildTarget(selection.m_rows[4]);  // a double click on the empty row
    // The earlier refusal left the count at 0, so this 1 comes from the double click alone.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(selection.m_visible, 0);
}

TEST_F(LoginScreens_, APasswordedCharacterAsksAndTheTypedPasswordIsNotSent) {
    // Both the login state and the flag given to AddCharacter mark this character as having a
    // password.
    LoginState().characterSlots[0].hasPassword = true;
    LoginWindows().CreateCharacterSelection();
    LoginWindows().AddCharacter("Locked", true, 0);
    LoginWindows().ShowCharacterSelection();
    // With a password set, playing opens the confirmation box first; nothing is sent until that
    // box is accepted.
    PlaySelectedCharacter();
    CConfirmCharGump* box = LoginScreens().confirmation;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->m_debugName), "PlayChar gump");
    EXPECT_EQ(CGumpManager::focusGump, box->m_password);
    EXPECT_TRUE(SentIds().empty());
    box->m_password->m_text = "Pw-char";
    // Accepting deletes the box, so box must not be used afterwards; the check below goes through
    // LoginScreens instead.
    box->HandleEnter();
    EXPECT_EQ(LoginScreens().confirmation, nullptr);
    const std::vector<std::uint8_t> sent = Sent();
    ASSERT_EQ(SentIds(), std::vector<std::uint8_t>{0x5D});
    EXPECT_EQ(std::search(sent.begin(), sent.end(), std::begin("Pw-char"), std::end("Pw-char") - 1),
              sent.end());
    EXPECT_FALSE(Holds(QzCfg(), "Pw-char"));
}

TEST_F(LoginScreens_, DeletingAsksThenSendsTheSlotWithAZeroPassword) {
    LoginWindows().CreateCharacterSelection();
    LoginWindows().AddCharacter("Zero", false, 0);
    LoginWindows().AddCharacter("Three", false, 3);
    LoginWindows().ShowCharacterSelection();
    // Despite its name this takes a row: row 1 holds Three, and the packet at the end carries that
    // character's slot, 3.
    LoginWindows().SetSelectedSlot(1);
    ConfirmDeleteCharacter();
    CConfirmCharGump* box = LoginScreens().confirmation;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->m_debugName), "DeleteChar gump");
    EXPECT_TRUE(box->HitTest(-400, 900));  // takes every point of the screen
    // Escape closes it and shows the selection again.
    box->HandleEscape();
    EXPECT_EQ(LoginScreens().selection->m_visible, 1);
    EXPECT_TRUE(SentIds().empty());

    // The escaped box is gone, so the question is asked again, this time to be accepted.
    ConfirmDeleteCharacter();
    LoginScreens().confirmation->HandleEnter();
    const std::vector<std::uint8_t> sent = Sent();
    ASSERT_EQ(SentIds(), std::vector<std::uint8_t>{0x83});
    // Bytes 1 to 30 are the password field, all zero. The slot follows in bytes 31 to 34 with the
    // high byte first, so its low byte is at 34.
    EXPECT_TRUE(std::all_of(sent.begin() + 1, sent.begin() + 31, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(sent[34], 3);
    EXPECT_EQ(BoxText(), "Deleting character... ");
}

TEST_F(LoginScreens_, LeavingTheSelectionSaysGoodbyeAndShowsTheMainMenu) {
    LoginWindows().CreateCharacterSelection();
    LoginWindows().ShowCharacterSelection();
    // Set by hand, so that the false below shows that leaving the selection resets it.
    LoginState().relayed = true;
    LoginScreens().selection->HandleEscape();
    EXPECT_EQ(LoginScreens().selection, nullptr);
    EXPECT_NE(LoginScreens().mainMenu, nullptr);
    EXPECT_FALSE(LoginState().relayed);
}

// The main menu puts a full screen back at its 640 x 480 before the drawing context is made
// again, then sizes the window.
TEST_F(LoginScreens_, TheMainMenuReentersFullScreenBeforeSizingTheWindow) {
    std::vector<std::string> calls;
    // The hooks are shared, and the lambdas below hold a reference to the local calls. The copy is
    // put back at the end so that none of them outlives it.
    LoginScreenHooks saved = GetLoginScreenHooks();
    GetLoginScreenHooks().reenterFullScreen = [&] { calls.push_back("full screen"); };
    GetLoginScreenHooks().sizeWindowForLogin = [&] { calls.push_back("window size"); };
    ShowNewMainMenu();
    EXPECT_EQ(calls, (std::vector<std::string>{"full screen", "window size"}));
    EXPECT_EQ(GraphicManager::GetGamePlayWidth(), 640);
    EXPECT_FALSE(Config().allowWindowResize);
    GetLoginScreenHooks() = saved;
}

// Blank lines and lines starting with # name nothing, and trailing spaces and \r are cut off.
TEST(ShardNames, TheFourLineFileNamesTwoShards) {
    EXPECT_EQ(ReadShardNames("Velmor Test\n\n# a comment\nSecond Shard  \r\n"),
              (std::vector<std::string>{"Velmor Test", "Second Shard"}));
    // The first line has just control bytes and spaces, so it yields no name. In the second the
    // two-byte UTF-8 letter stays, while the stray 0xFF is dropped.
    EXPECT_EQ(ReadShardNames("\x01\x02  \n\xC3\xA9tal\xFF\n"), (std::vector<std::string>{"\xC3\xA9tal"}));
    EXPECT_TRUE(ReadShardNames("").empty());
}

TEST_F(LoginScreens_, TheListedShardsEachGetAConnection) {
    EXPECT_EQ(ConnectToListedShards(), 0);  // no "servers.txt"
    install.writeText("servers.txt", "Velmor Test\n\n# a comment\nSecond Shard  \n");
    LoginServerEntry closed;
    // The loopback address, 127.0.0.1.
    closed.address = 0x7F000001;
    closed.port = 1;  // nothing listens: each connect fails at once
    LoginState().loginServers = {closed};
    // The list may already hold connections, so the test measures growth instead of an absolute
    // size.
    const std::size_t before = Connections::List().size();
    // Counts the listed names, not the successful connects: both get a record although nothing
    // answers.
    EXPECT_EQ(ConnectToListedShards(), 2);
    ASSERT_EQ(Connections::List().size(), before + 2);
    EXPECT_EQ(Connections::List().back()->name, "Second Shard");
}

TEST(ShardNames, TheListServersReplyIsItsBodyAfterStatus200) {
    EXPECT_EQ(ReadShardListReply("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOne\nTwo\n").value(),
              "One\nTwo\n");
    // A status line without a reason phrase is accepted, and an empty body is a success with empty
    // text, not an error.
    EXPECT_EQ(ReadShardListReply("HTTP/1.1 200\r\n\r\n").value(), "");
    // In order: another status, a number that merely begins with 200, no status line, headers
    // without the closing blank line, and nothing at all.
    for (const char* refused : {"HTTP/1.0 404 Not Found\r\n\r\nOne\n", "HTTP/1.0 2000 OK\r\n\r\nOne",
                                "One\nTwo\n", "HTTP/1.0 200 OK\r\nX: y\r\n", ""})
        EXPECT_FALSE(ReadShardListReply(refused).ok()) << refused;
}

// Without "servers.txt" the list comes from the shard-list server, when its address is set:
// HTTP/1.0 with a Host header and the account name; at most 32 names, each one usable.
TEST_F(LoginScreens_, TheShardListIsFetchedWhenNoFileNamesTheShards) {
    LoginServerEntry closed;
    closed.address = 0x7F000001;
    closed.port = 1;  // nothing listens: each connect fails at once
    LoginState().loginServers = {closed};
    // The space and the & have to be escaped in the query, as %20 and %26; a bare & would start a
    // new parameter.
    GetLoginLink().accountName = "te st&";
    EXPECT_EQ(ConnectToListedShards(), 0);  // no file and no address: nothing is fetched

    // The comment line and the name with a path in it must not count towards the limit of 32.
    std::string body = "Velmor Test\n# a comment\n../escape\nSecond Shard\r\n";
    for (int i = 0; i < 40; ++i) body += "Shard " + std::to_string(i) + "\n";
    // The Content-Length of 9 is far shorter than the body. All the names still have to be read,
    // so the header must not cut the text.
    testshard::ShardListServer server("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n" + body);
    ASSERT_TRUE(server.ready());
    Config().shardListAddress = "http://127.0.0.1:" + std::to_string(server.port()) + "/shards";
    const std::size_t before = Connections::List().size();
    // Velmor Test and Second Shard take two places, and Shard 0 to Shard 29 fill the other 30.
    EXPECT_EQ(ConnectToListedShards(), 32);
    EXPECT_EQ(server.Request(), "GET /shards?acctname=te%20st%26 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(Connections::List().size(), before + 32);
    // New records are appended in the order of the reply, so the first one added stands at the old
    // size.
    EXPECT_EQ((*std::next(Connections::List().begin(), static_cast<std::ptrdiff_t>(before)))->name, "Velmor Test");
    EXPECT_EQ(Connections::List().back()->name, "Shard 29");
    for (const auto& record : Connections::List()) EXPECT_NE(record->name, "../escape");
    Config().shardListAddress.clear();
}

TEST_F(LoginScreens_, ARefusedShardListJoinsNothing) {
    // The body holds a usable name, so joining nothing is due to the 404 status and not to an
    // empty list.
    testshard::ShardListServer server("HTTP/1.0 404 Not Found\r\n\r\nVelmor Test\n");
    ASSERT_TRUE(server.ready());
    Config().shardListAddress = "127.0.0.1:" + std::to_string(server.port()) + "/shards";
    const std::size_t before = Connections::List().size();
    EXPECT_EQ(ConnectToListedShards(), 0);
    EXPECT_EQ(Connections::List().size(), before);
    // A refused reply must not leave its text behind in the temporary file either.
    EXPECT_TRUE(install.readFile("servers.tmp").empty());
    Config().shardListAddress = "127.0.0.1:99999/shards";  // a port past 65535 fetches nothing
    EXPECT_EQ(ConnectToListedShards(), 0);
    Config().shardListAddress.clear();
}

// Screens that go from their own button or row, through the mouse manager as the player's
// clicks reach them: nothing touches them once they are gone.
TEST_F(LoginScreens_, ScreensGoneFromTheirOwnButtonsThroughTheMouse) {
    ShowNewMainMenu();
    Servers({Server(3, "Three")});
    LoginWindows().ShowShardMap({{3, "Three", 0}});
    // The back button at (586, 445).
    MouseManager::SetMousePosition(590, 450);
    // The point is 4 pixels right of and 5 below the button's corner, so it falls inside the
    // button.
    MouseManager::OnLButtonDown(590, 450);
    MouseManager::OnLButtonUp(590, 450);
    MouseManager::Update();
    EXPECT_EQ(LoginScreens().shardMap, nullptr);
    ASSERT_NE(LoginScreens().mainMenu, nullptr);

    // A row of the list, held over a tick of the mouse manager.
    LoginWindows().ShowShardMap({{3, "Three", 0}});
    // (80, 12) is the point within the list used in the earlier tests; 150 and 90 move it to
    // screen coordinates.
    MouseManager::SetMousePosition(150 + 80, 90 + 12);
    MouseManager::OnLButtonDown(150 + 80, 90 + 12);
    // The button stays down over both updates, since a release before the tick would pick nothing.
    MouseManager::Update();
    MouseManager::Update();
    MouseManager::OnLButtonUp(150 + 80, 90 + 12);
    EXPECT_EQ(LoginScreens().shardMap, nullptr);
    // Exactly one packet: neither the second update nor the late release may pick the row again.
    EXPECT_EQ(SentIds(), std::vector<std::uint8_t>{0xA0});
}

TEST_F(LoginScreens_, ACharacterRefusalShowsOverTheSelectionAndClosingShowsItAgain) {
    LoginWindows().CreateCharacterSelection();
    LoginWindows().AddCharacter("Zero", false, 0);
    LoginWindows().ShowCharacterSelection();
    // Feeds a server packet as received: id 0x85 with reason 1, which selects the message below.
    Feed({0x85, 0x01});
    EXPECT_EQ(BoxText(), "That character does not exist.");
    // The selection is hidden under the box, not deleted, so its rows are still there when the box
    // closes.
    EXPECT_EQ(LoginScreens().selection->m_visible, 0);
    CloseWaitingGump(*dynamic_cast<CWaitingGump*>(CGumpManager::modalGump));
    EXPECT_EQ(LoginScreens().selection->m_visible, 1);
}

TEST_F(LoginScreens_, ReplayingTheIntroDropsTheConnectionAndItsRecordAndMakesOneMainMenu) {
    ShowNewMainMenu();
    // This shared pointer keeps the old socket alive after its connection is dropped, so its send
    // buffer can still be read below.
    std::shared_ptr<CClientSock> old = client;
    LoginState().relayed = true;
    ReplayIntro(LoginScreens().accountLogin);
    EXPECT_EQ(Connections::Find(old.get()), nullptr);
    EXPECT_NE(Connections::CurrentConnection(), old);
    // The goodbye is the one packet in the buffer: id 0x01 followed by four 0xFF bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(old->SendBuffer().begin(), old->SendBuffer().end()),
              (std::vector<std::uint8_t>{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(LoginState().relayed);
    std::int32_t top = 0;
    // Counts every top-level gump. With a total of 1 there is no second main menu, and no leftover
    // box or intro screen.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) ++top;
    EXPECT_EQ(top, 1);
    ASSERT_NE(LoginScreens().mainMenu, nullptr);
    EXPECT_NE(LoginScreens().accountLogin, nullptr);
}

TEST_F(LoginScreens_, TheCreditsRunUntilAKeyAndLeaveTheMainMenuPicture) {
    // Three polls without input, then the event that ends the credits.
    std::vector<int> events = {0, 0, 0, 2};
    std::vector<std::int32_t> played;
    int stops = 0, frames = 0;
    CreditsHooks& hooks = GetCreditsHooks();
    hooks.nextEvent = [&] {
        // Once the script is used up, further polls report no input.
        if (events.empty()) return 0;
        const int e = events.front();
        events.erase(events.begin());
        return e;
    };
    hooks.playSong = [&](std::int32_t song) { played.push_back(song); };
    hooks.stopMusic = [&] { ++stops; };
    hooks.present = [&] { ++frames; };
    CreditsScreen screen;
    EXPECT_TRUE(screen.Run());
    // The hooks hold references to this test's locals, so they are reset before those go out of
    // scope.
    GetCreditsHooks() = CreditsHooks{};
    EXPECT_TRUE(screen.m_done);
    EXPECT_EQ(played, std::vector<std::int32_t>{1});  // the sample's first song
    EXPECT_EQ(stops, 2);
    EXPECT_GE(frames, 1);
    // Four events allow at most four frames, so the run was ended by the key and not by the
    // credits reaching their end.
    EXPECT_LT(frames, 5);
    ASSERT_EQ(screen.m_lines.size(), 4u);
    EXPECT_EQ(screen.m_lines[1].font, 1);
    // Reads the back buffer through its ring offset, so that the coordinates match those of the
    // picture.
    const SpanTarget back(GraphicManager::Buffer().Surface(), GraphicManager::Buffer().ringOffset);
    EXPECT_EQ(back.PixelAt(320, 240), GetGumpArtPixel(5500, 320, 240));
    EXPECT_EQ(back.PixelAt(1, 1), GetGumpArtPixel(5500, 1, 1));
    // Rules out a match between two blank pixels, which would pass the comparisons above with
    // nothing drawn.
    EXPECT_NE(back.PixelAt(1, 1), 0);
}

// All the login screens are put up together first, which shows that closing does not depend on
// which one is current.
TEST_F(LoginScreens_, EnteringTheWorldClosesEveryLoginScreenQuietly) {
    ShowNewMainMenu();
    LoginWindows().ShowShardMap({{3, "Three", 0}});
    LoginWindows().CreateCharacterSelection();
    LoginWindows().ShowCharacterSelection();
    LoginWindows().CloseLoginScreens();
    // An empty top-level list also means that closing left no message box behind.
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
    // The stored pointers have to be cleared along with the windows, or later code would reach
    // deleted gumps through them.
    EXPECT_EQ(LoginScreens().mainMenu, nullptr);
    EXPECT_EQ(LoginScreens().selection, nullptr);
    EXPECT_EQ(LoginScreens().shardMap, nullptr);
}

// The desktop records of the player's windows: the paperdoll, status, skills and chat windows
// and the containers by depth saved, then restored at the same places; hostile records safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "resources/LogCapture.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpFactory.h"
#include "ui/GumpFixture.h"

namespace {

// The kind decides which one of the Is...Gump questions a KindWindow answers with true.
enum class Kind { Paperdoll, Status, Skills, Chat, Container, Spellbook, SpellIcon };

// A test window that answers as one of the windows the desktop tells apart, showing `shown`.
class KindWindow final : public TestWindow {
public:
    KindWindow(Kind kind, std::uint32_t shown, std::int32_t x, std::int32_t y, std::int32_t w = 60,
               std::int32_t h = 40)
        : TestWindow(x, y, w, h, 0x1234), kind(kind), shown(shown) {}
    bool IsPaperdollGump() const override { return kind == Kind::Paperdoll; }
    bool IsStatusGump() const override { return kind == Kind::Status; }
    bool IsSkillGump() const override { return kind == Kind::Skills; }
    bool IsChatGump() const override { return kind == Kind::Chat; }
    bool IsContainerGump() const override { return kind == Kind::Container; }
    bool IsSpellbookGump() const override { return kind == Kind::Spellbook; }
    bool IsSpellIconGump() const override { return kind == Kind::SpellIcon; }
    bool IsClosable() const override { return true; }
    // Takes the size as given and leaves out the third argument, so a restore that resizes a
    // window can be read back from m_width and m_height.
    void Resize(std::int32_t w, std::int32_t h, std::int32_t) override {
        m_width = w;
        m_height = h;
    }
    Kind kind;
    // The serial of the object shown, or 0 for none. SpellIconsComeBackOncePerSpell keeps a spell
    // number here instead.
    std::uint32_t shown;
    std::int32_t page = 0;  // of a spellbook
};

constexpr std::uint32_t kPlayer = 0x00001000, kBackpack = 0x40000001, kPouch = 0x40000002, kBook = 0x40000003,
                        kDeepBox = 0x40000009;

// Replaces the desktop's world hooks with small lambdas that answer from m_depth and the
// KindWindow fields, so no game world is needed to save or restore.
class DesktopWindowsTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        Connections::Append(nullptr).playerSerial = kPlayer;
        LoginState().characterSlot = 1;
        DesktopWorldHooks& hooks = DesktopHooks();
        // The pointer form of dynamic_cast gives null for a window of another class, which then
        // counts as showing nothing (0). The two book page hooks cast to a reference and would
        // throw std::bad_cast there.
        hooks.shownObject = [](const CGump& gump) -> std::uint32_t {
            const auto* window = dynamic_cast<const KindWindow*>(&gump);
            return window ? window->shown : 0;
        };
        hooks.bookPage = [](const CGump& gump) { return dynamic_cast<const KindWindow&>(gump).page; };
        hooks.showBookPage = [](CGump& gump, std::int32_t page) { dynamic_cast<KindWindow&>(gump).page = page; };
        // A serial missing from m_depth has depth 0, which means it is not carried by the player.
        // The backpack answers 1 and the pouch 2.
        hooks.depthInPlayer = [this](std::uint32_t serial) {
            const auto found = m_depth.find(serial);
            return found == m_depth.end() ? 0 : found->second;
        };
        hooks.insidePlayer = [this](std::uint32_t serial) { return m_depth.count(serial) != 0; };
        // Makes the window at 0, 0, so any other position seen later was set by the restore. The
        // form asked for is kept for the test to check.
        hooks.openPlayerStatus = [this](bool barForm) -> CGump* {
            m_statusBarForm = barForm;
            return CreateGump<KindWindow>(nullptr, Kind::Status, kPlayer, 0, 0);
        };
        // Only counts the request. No window appears, just as none would before the server
        // answers, so the tests open the skills window themselves.
        hooks.requestSkillWindow = [this] { ++m_skillRequests; };
    }
    // The hooks, the chat place and the restore queue outlive a test, and several hooks capture
    // this fixture. They are reset here so that the next test neither calls into a destroyed
    // object nor inherits saved places.
    void TearDown() override {
        DesktopHooks() = {};
        SavedChatPlace() = DesktopRecord{DesktopType::Chat, -1};
        // Loading an empty record list drops whatever the test left waiting in the queue.
        TheDesktopRestore().Load({}, false, 0, false, 0);
        Connections::shutdown();
        GumpFixture::TearDown();
    }
    KindWindow* Open(Kind kind, std::uint32_t shown, std::int32_t x, std::int32_t y, std::int32_t w = 60,
                     std::int32_t h = 40) {
        return CreateGump<KindWindow>(nullptr, kind, shown, x, y, w, h);
    }

    // Depth of each object below the player. No entry has depth 3, and that gap is what keeps
    // kDeepBox at depth 4 out of the saved file.
    std::map<std::uint32_t, std::int32_t> m_depth{{kBackpack, 1}, {kBook, 1}, {kPouch, 2}, {kDeepBox, 4}};
    bool m_statusBarForm = false;
    int m_skillRequests = 0;
};

// Keeps the order of the records, because the tests compare the order as well as the contents.
// Spellbooks are included since they share the restore queue with the containers.
std::vector<std::uint32_t> SerialsOf(const DesktopFile& file) {
    std::vector<std::uint32_t> serials;
    for (const DesktopRecord& rec : file.records)
        if (rec.type == DesktopType::Container || rec.type == DesktopType::Spellbook)
            serials.push_back(rec.serial);
    return serials;
}

// Gives the first record of the type, or null. The pointer goes into the file's own vector, so it
// is valid only while that file lives unchanged.
const DesktopRecord* Find(const DesktopFile& file, DesktopType type) {
    for (const DesktopRecord& rec : file.records)
        if (rec.type == type) return &rec;
    return nullptr;
}

TEST_F(DesktopWindowsTest, SavedWindowsRestoreAtTheirPlacesContainersParentFirst) {
    Open(Kind::Paperdoll, kPlayer, 10, 20);
    Open(Kind::Paperdoll, 0x2000, 400, 0);  // another mobile's: not saved
    // The minimised state goes out as minimised = 1 and comes back as the bar form passed to
    // openPlayerStatus.
    Open(Kind::Status, kPlayer, 300, 10)->m_minimized = 1;
    // A size other than the default 60 by 40, so that the check after the restore proves the size
    // came from the record.
    Open(Kind::Skills, 0, 50, 60, 200, 300);
    Open(Kind::Chat, 0, 5, 400, 300, 70);
    Open(Kind::Container, kPouch, 200, 200);
    Open(Kind::Container, kBackpack, 100, 100);
    Open(Kind::Spellbook, kBook, 150, 150)->page = 3;
    // Its parent at depth 3 has no window: the pass stops before it.
    Open(Kind::Container, kDeepBox, 250, 250);

    ASSERT_TRUE(SaveDesktopFile());
    const velmor::Result<DesktopFile> saved = ReadDesktopFile(m_install.readFile("desktop.qz2"));
    ASSERT_TRUE(saved.ok());
    const DesktopFile& file = saved.value();
    EXPECT_EQ(file.player, kPlayer);
    // Collects the records whose order is checked: the types from HelpText onwards in the enum,
    // plus containers and spellbooks. Paperdoll, status and skills records are left out.
    std::vector<DesktopType> tail;
    for (const DesktopRecord& rec : file.records)
        if (rec.type >= DesktopType::HelpText || rec.type == DesktopType::Container ||
            rec.type == DesktopType::Spellbook)
            tail.push_back(rec.type);
    EXPECT_EQ(tail, (std::vector<DesktopType>{DesktopType::Chat, DesktopType::Window, DesktopType::Spellbook,
                                              DesktopType::Container, DesktopType::Container,
                                              DesktopType::HelpText}));
    // The pass for depth 1 yields the book and the backpack, the pass for depth 2 the pouch. Depth
    // 3 yields nothing, so kDeepBox is not reached.
    EXPECT_EQ(SerialsOf(file), (std::vector<std::uint32_t>{kBook, kBackpack, kPouch}));
    int paperdolls = 0;
    // The comparison adds 1 for each match. The total stays 1 because the paperdoll of 0x2000 is
    // not the player's.
    for (const DesktopRecord& rec : file.records) paperdolls += rec.type == DesktopType::Paperdoll;
    EXPECT_EQ(paperdolls, 1);
    const DesktopRecord* chat = Find(file, DesktopType::Chat);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ((std::vector<std::int32_t>{chat->x, chat->y, chat->width, chat->height, chat->open}),
              (std::vector<std::int32_t>{5, 400, 300, 70, 1}));
    EXPECT_EQ(Find(file, DesktopType::Spellbook)->page, 3);
    EXPECT_EQ(Find(file, DesktopType::Status)->minimised, 1);

    // With the windows closed and the chat place reset, whatever the checks below find can only
    // have come from the file.
    CGumpManager::CloseAllGumps();
    SavedChatPlace() = DesktopRecord{DesktopType::Chat, -1};
    ASSERT_EQ(CGumpManager::firstGump, nullptr);
    RestoreDesktopFile();

    // The status window is made at once in its bar form; the others wait for the server.
    ASSERT_NE(CGumpManager::firstGump, nullptr);
    EXPECT_TRUE(CGumpManager::firstGump->IsStatusGump());
    EXPECT_EQ(CGumpManager::firstGump->m_x, 300);
    EXPECT_TRUE(m_statusBarForm);
    EXPECT_EQ(m_skillRequests, 1);
    EXPECT_EQ(SavedChatPlace().x, 5);
    EXPECT_EQ(SavedChatPlace().open, 1);
    // The containers wait in the order of the file, and their places are handed out as their
    // windows open.
    EXPECT_EQ(TheDesktopRestore().queue(), (std::deque<std::uint32_t>{kBook, kBackpack, kPouch}));

    // Opened at 0, 0 as if the server had just answered, then moved to the saved 10, 20.
    KindWindow* paperdoll = Open(Kind::Paperdoll, kPlayer, 0, 0);
    EXPECT_TRUE(PlaceRestoredWindow(DesktopType::Paperdoll, paperdoll));
    EXPECT_EQ((std::pair{paperdoll->m_x, paperdoll->m_y}), (std::pair{10, 20}));
    EXPECT_FALSE(PlaceRestoredWindow(DesktopType::Paperdoll, paperdoll)) << "the saved place is taken once";
    KindWindow* skills = Open(Kind::Skills, 0, 0, 0);
    EXPECT_TRUE(PlaceRestoredWindow(DesktopType::Skills, skills));
    EXPECT_EQ((std::vector<std::int32_t>{skills->m_x, skills->m_y, skills->m_width, skills->m_height}),
              (std::vector<std::int32_t>{50, 60, 200, 300}));
    // The backpack opens first although the book heads the queue, so a place is found by serial
    // and not by its turn.
    for (auto [serial, x] : {std::pair{kBackpack, 100}, {kBook, 150}, {kPouch, 200}}) {
        KindWindow* window = Open(serial == kBook ? Kind::Spellbook : Kind::Container, serial, 0, 0);
        EXPECT_TRUE(PlaceRestoredGump(serial, window));
        EXPECT_EQ(window->m_x, x);
        EXPECT_EQ(window->page, serial == kBook ? 3 : 0) << "the spellbook reopens at its saved page";
    }
    EXPECT_TRUE(TheDesktopRestore().finished());
}

TEST_F(DesktopWindowsTest, SpellIconsAreSavedWithTheirSpellAndMadeAgainAtTheirPlaces) {
    // An icon shows the art 2240 + its spell.
    GumpFactoryTable().spellOfIcon = [](const CGump& icon) { return icon.m_artId - 2240; };
    // Spell 0 shows art 2240 and spell 63 art 2303. Spell 0 also proves that a zero value is not
    // taken for a missing spell.
    for (const auto& [spell, x] : {std::pair{0, 30}, {63, 90}})
        Open(Kind::SpellIcon, 0, x, 70)->m_artId = 2240 + spell;
    ASSERT_TRUE(SaveDesktopFile());
    const velmor::Result<DesktopFile> saved = ReadDesktopFile(m_install.readFile("desktop.qz2"));
    ASSERT_TRUE(saved.ok());
    std::vector<std::pair<std::int32_t, std::int32_t>> icons;
    for (const DesktopRecord& rec : saved.value().records)
        if (rec.type == DesktopType::SpellIcon) icons.emplace_back(rec.value, rec.x);
    // Sorted by spell, as the order of the icons in the file does not matter to this test.
    std::sort(icons.begin(), icons.end());
    EXPECT_EQ(icons, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 30}, {63, 90}}));

    CGumpManager::CloseAllGumps();
    std::vector<std::int32_t> made;
    // The factory puts each icon 1000 pixels off in both directions. The final places match the
    // saved ones only if the restore moves the icon after it is made.
    GumpFactoryTable().spellIcon = [&made](std::int32_t x, std::int32_t y, std::int32_t spell) {
        made.push_back(spell);
        auto icon = std::make_unique<KindWindow>(Kind::SpellIcon, 0, x + 1000, y + 1000);
        icon->m_artId = 2240 + spell;
        return std::unique_ptr<CGump>(std::move(icon));
    };
    RestoreDesktopFile();
    // The table outlives the test and this lambda refers to the local `made`, so the entry is
    // emptied before that vector goes away.
    GumpFactoryTable().spellIcon = nullptr;
    GumpFactoryTable().spellOfIcon = nullptr;
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::int32_t>{0, 63}));
    std::vector<std::pair<std::int32_t, std::int32_t>> placed;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsSpellIconGump()) placed.emplace_back(g->m_artId - 2240, g->m_x);
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, icons);
}

TEST_F(DesktopWindowsTest, AGhostAsksForNoPaperdollAndAHostileContainerSerialFindsNoWindowEntry) {
    DesktopRestore restore;
    DesktopRecord paperdoll{DesktopType::Paperdoll, 7, 8};
    DesktopRecord skills{DesktopType::Skills, 9, 9};
    DesktopRecord zero{DesktopType::Container, 1, 2};  // serial 0
    // With the fourth argument true, the ghost's case, the paperdoll record is held back while the
    // skills record can still be taken.
    restore.Load({paperdoll, skills, zero}, false, 0, true, 0);
    EXPECT_FALSE(restore.TakeSavedWindow(DesktopType::Paperdoll).has_value());
    EXPECT_TRUE(restore.TakeSavedWindow(DesktopType::Skills).has_value());

    restore.Load({paperdoll, zero}, false, 0, false, 0);
    // The paperdoll record comes first and has no serial set either, so the type check below shows
    // that the search for serial 0 looks at container records and passes over the paperdoll.
    const DesktopRecord* placed = restore.PlaceRestoredGump(0);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->type, DesktopType::Container);

    // A depth that never ends the pass is bounded by the number of windows.
    m_depth.clear();
    // Every serial now claims depth 1, whatever it is, so the depths alone no longer describe a
    // proper nesting.
    DesktopHooks().depthInPlayer = [](std::uint32_t) { return 1; };
    // Sixty different serials, 0x40001000 to 0x4000103B, which must give sixty records.
    for (int i = 0; i < 60; ++i) Open(Kind::Container, 0x40001000u + static_cast<std::uint32_t>(i), i, i);
    EXPECT_EQ(SerialsOf(CollectDesktop()).size(), 60u);

    // A paperdoll record cut short restores what came before it.
    m_install.writeFile("desktop.qz2",
                        std::vector<std::uint8_t>{0x00, 0x10, 0x00, 0x00, 0x04, 1,    0, 0,    0, 2, 0,
                                                  0,    0,    0,    0x10, 0,    0x20, 0, 0x00, 5, 0});
    CGumpManager::CloseAllGumps();
    // Has to exist before the restore runs, or the log line would be missed.
    LogCapture log;
    RestoreDesktopFile();
    EXPECT_EQ(log.count("cut short"), 1);
    // The skills window is still asked for, while the incomplete paperdoll record leaves no place
    // behind.
    EXPECT_EQ(m_skillRequests, 1);
    EXPECT_FALSE(TheDesktopRestore().TakeSavedWindow(DesktopType::Paperdoll).has_value());
}

TEST_F(DesktopWindowsTest, TheSavedMainWindowIsPlacedOutsideFullScreenAndTheDefaultDesktopLeavesIt) {
    std::vector<DesktopRecord> placed;
    int left = 0;
    DesktopHooks().placeMainWindow = [&placed](const DesktopRecord& rec) { placed.push_back(rec); };
    DesktopHooks().leaveFullScreen = [&left] { ++left; };
    // An old main-window record, then a maximised one.
    m_install.writeFile(
        "desktop.qz2",
        std::vector<std::uint8_t>{0x00, 0x10, 0x00, 0x00,                                              //
                                  0x0B, 1,    0,    0,    0,    2, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0,  //
                                  0x80, 2,    0,    0,    0xE0, 1, 0, 0,                               //
                                  0x10, 0,    0,    0,    0,    0, 0, 0, 0, 50, 0, 0, 0, 60, 0, 0, 0,  //
                                  0x20, 3,    0,    0,    0x58, 2, 0, 0, 1});
    // Both kinds of main-window record reach placeMainWindow, in the order of the file.
    EXPECT_TRUE(RestoreDesktopFile());
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ((std::vector<std::int32_t>{placed[0].x, placed[0].y, placed[0].width, placed[0].height}),
              (std::vector<std::int32_t>{30, 40, 640, 480}));
    EXPECT_EQ(placed[1].width, 800);
    EXPECT_EQ(left, 0);

    placed.clear();
    // The file is still read and the result is still true, but the main-window records no longer
    // reach the hook.
    Config().fullScreen = true;
    EXPECT_TRUE(RestoreDesktopFile());
    EXPECT_TRUE(placed.empty()) << "full screen keeps its place";
    // While desktop.qz2 could be read, leaveFullScreen was not called. With it gone the restore
    // turns to desktop.nwb, and that calls it once.
    m_install.removeFile("desktop.qz2");
    m_install.writeFile("desktop.nwb", std::vector<std::uint8_t>{0x00, 0x10, 0x00, 0x00});
    RestoreDesktopFile();
    EXPECT_EQ(left, 1);
    Config().fullScreen = false;
}

TEST_F(DesktopWindowsTest, SpellIconsComeBackOncePerSpell) {
    // The icon's spell is what it shows.
    GumpFactories& table = GumpFactoryTable();
    table.spellOfIcon = [](const CGump& icon) {
        return static_cast<std::int32_t>(dynamic_cast<const KindWindow&>(icon).shown);
    };
    // Walks the open windows and gives null when one already shows the spell, so the restore has
    // to cope with a factory that makes nothing. The static_cast relies on every icon in this test
    // being a KindWindow.
    table.spellIcon = [](std::int32_t x, std::int32_t y, std::int32_t spell) -> std::unique_ptr<CGump> {
        for (CGump* g = CGumpManager::firstGump; g; g = g->m_next)
            if (g->IsSpellIconGump() && static_cast<const KindWindow*>(g)->shown == std::uint32_t(spell))
                return nullptr;
        return std::make_unique<KindWindow>(Kind::SpellIcon, static_cast<std::uint32_t>(spell), x, y, 40, 40);
    };
    Open(Kind::SpellIcon, 5, 100, 120);
    Open(Kind::SpellIcon, 63, 7000, 8);  // held on the screen when it comes back
    ASSERT_TRUE(SaveDesktopFile());
    const velmor::Result<DesktopFile> saved = ReadDesktopFile(m_install.readFile("desktop.qz2"));
    ASSERT_TRUE(saved.ok());
    std::vector<std::pair<std::int32_t, std::int32_t>> icons;
    for (const DesktopRecord& rec : saved.value().records)
        if (rec.type == DesktopType::SpellIcon) icons.emplace_back(rec.value, rec.x);
    // The file keeps x = 7000 as it was; the place is corrected on restore and not on saving. The
    // icon opened last comes first.
    EXPECT_EQ(icons, (std::vector<std::pair<std::int32_t, std::int32_t>>{{63, 7000}, {5, 100}}));

    // The same spell twice (a hostile file) gives one icon.
    DesktopFile file = saved.value();
    // push_back may be given an element of its own vector: the standard library makes the copy
    // correctly even when the storage grows.
    file.records.push_back(file.records.front());
    m_install.writeFile("desktop.qz2", WriteDesktopFile(file));
    CGumpManager::CloseAllGumps();
    RestoreDesktopFile();
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> restored;
    int count = 0;
    for (CGump* g = CGumpManager::firstGump; g; g = g->m_next)
        if (g->IsSpellIconGump()) {
            // Counted apart from the map, because the map is keyed by spell and would hide a
            // second icon of the same one.
            ++count;
            restored[static_cast<KindWindow*>(g)->shown] = {g->m_x, g->m_y};
        }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(restored[5], (std::pair{100, 120}));
    // Held at the right edge by the icon's width of 40: in a window 640 wide, x = 7000 would
    // become 600.
    EXPECT_EQ(restored[63].first, CGumpManager::WindowWidth() - 40);
    table.spellIcon = nullptr;
    table.spellOfIcon = nullptr;
}

TEST_F(DesktopWindowsTest, TheGameViewOffsetComesBackInsideTheWindowAndNotInFullScreen) {
    // Builds the bytes of a desktop file whose one record is a 640 by 480 window with the given
    // view offset.
    const auto window = [](std::int32_t viewX, std::int32_t viewY) {
        DesktopFile file;
        file.player = kPlayer;
        DesktopRecord rec{DesktopType::Window, 0, 0, 640, 480};
        rec.viewX = viewX;
        rec.viewY = viewY;
        file.records.push_back(rec);
        return WriteDesktopFile(file);
    };
    DisplayWindowState& display = DisplayWindow();
    struct Case {
        std::int32_t viewX, viewY;
        bool fullScreen;
        std::int32_t x, y;
    };
    // An offset inside the window is kept. Otherwise -5 becomes 0 and 99999 becomes the last row,
    // 479 for a client height of 480. The full-screen case runs last, so its 0, 0 shows that the
    // offset left by the case before is cleared, not merely ignored.
    for (const Case& c : {Case{12, 34, false, 12, 34}, Case{-5, 99999, false, 0, display.clientHeight - 1},
                          Case{12, 34, true, 0, 0}}) {
        SCOPED_TRACE(c.viewX);
        // Set before the restore, which depends on it when it applies the offset.
        Config().fullScreen = c.fullScreen;
        m_install.writeFile("desktop.qz2", window(c.viewX, c.viewY));
        RestoreDesktopFile();
        EXPECT_EQ((std::pair{display.viewX, display.viewY}), (std::pair{c.x, c.y}));
    }
    // The configuration and the display state are shared by all tests, so both go back to windowed
    // mode with no offset.
    Config().fullScreen = false;
    display.viewX = display.viewY = 0;
}

}  // namespace

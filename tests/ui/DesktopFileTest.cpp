// Desktop files: the records read and written in their field orders, hostile files read as far
// as they are whole and clamped, and the restore queue asking for one container per 3 seconds.
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/LogCapture.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "ui/GumpFixture.h"

namespace {

// Turns pairs of hex digits into bytes. Any other character is skipped, lower-case letters
// included, so spaces may group the digits freely. `high` holds the first digit of a pair, with -1
// for none; an odd last digit is dropped.
std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

// Numbers are stored with the low byte first: BC0A0000 is player 0xABC and 78563440 is serial
// 0x40345678. Each record starts with a type byte. The paperdoll and the container follow it with
// x and y, while the window has two other numbers before its x, y, width and height.
const char* kFixture =
    "BC0A0000"
    "00 0A000000 14000000 00"
    "03 64000000 32000000 78563440 00"
    "10 00000000 00000000 64000000 32000000 80020000 E0010000 00";

TEST(DesktopFile, TheFixtureReadsToItsRecords) {
    const velmor::Result<DesktopFile> file = ReadDesktopFile(Hex(kFixture));
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value().player, 0xABCu);
    ASSERT_EQ(file.value().records.size(), 3u);
    const DesktopRecord& paperdoll = file.value().records[0];
    EXPECT_EQ(paperdoll.type, DesktopType::Paperdoll);
    EXPECT_EQ(paperdoll.x, 10);
    EXPECT_EQ(paperdoll.y, 20);
    const DesktopRecord& container = file.value().records[1];
    EXPECT_EQ(container.serial, 0x40345678u);
    EXPECT_EQ(container.x, 100);
    const DesktopRecord& window = file.value().records[2];
    EXPECT_EQ(window.type, DesktopType::Window);
    EXPECT_EQ(window.x, 100);
    EXPECT_EQ(window.y, 50);
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    // Writing the records back must give the same bytes, so no field is lost or moved.
    EXPECT_EQ(WriteDesktopFile(file.value()), Hex(kFixture));
}

// The types differ in length and field order, so one file with six of them shows that each record
// ends exactly where the next begins.
TEST(DesktopFile, EveryTypeWritesItsFieldsInItsOrderAndReadsBack) {
    DesktopFile file;
    file.player = 0x1234;
    DesktopRecord spellbook{DesktopType::Spellbook, 1, 2};
    spellbook.minimised = 1;
    spellbook.page = 3;
    spellbook.serial = 0x40000001;
    // The negative x has to survive the round trip as a signed number.
    DesktopRecord chat{DesktopType::Chat, -5, 6, 300, 200};
    chat.chatA = 7;
    chat.chatB = 8;
    chat.open = 1;
    DesktopRecord journal{DesktopType::Text, 3, 4, 200, 300};
    DesktopRecord icon{DesktopType::SpellIcon, 9, 9};
    icon.value = 17;
    DesktopRecord browser{DesktopType::Browser, 0, 0, 640, 480};
    browser.minimised = 1;
    file.records = {spellbook, chat, journal, icon, browser, DesktopRecord{DesktopType::HelpText, 11, 12}};
    const std::vector<std::uint8_t> bytes = WriteDesktopFile(file);
    // Skips the 4 bytes of the player number and takes the 15 of the spellbook: type, x, y, the
    // minimised flag, page and serial.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 19),
              Hex("05 01000000 02000000 01 03 01000040"));
    // The header, then one term for each record in the order of the list. The text record takes 14
    // bytes: type 1, x and y 8, one byte more, and 2 each for width and height.
    EXPECT_EQ(bytes.size(), 4u + 15 + 33 + 14 + 10 + 25 + 9);
    EXPECT_EQ(ReadDesktopFile(bytes).value(), file);
}

TEST(DesktopFile, HostileFilesKeepWhatIsWholeClampedWithALogLine) {
    struct Case {
        std::string hex;
        std::size_t records;
        const char* log;
    };
    // In the first case the paperdoll is whole and the container breaks off, so one record
    // remains. The second has the largest width and height that two bytes can hold. In the third,
    // spell 255 is logged and one of the two records is kept. The last has 2 bytes where the
    // player number needs 4, so the whole file is refused.
    const Case cases[] = {
        {"BC0A0000 00 0A000000 14000000 00 03 64000000 3200", 1, "cut short"},
        {"BC0A0000 02 00000000 00000000 00 FFFF FFFF", 1, ""},
        {"BC0A0000 08 00000000 00000000 FF 09 01000000 02000000", 1, "spell 255"},
        {"BC0A0000 11 FF 2A", 0, ""},
        {"BC0A", 0, "header"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count never includes lines from the case before.
        LogCapture log;
        const velmor::Result<DesktopFile> file = ReadDesktopFile(Hex(c.hex));
        // The word "header" is a mark for this loop and not a text looked for in the log.
        if (std::string_view(c.log) == "header") {
            EXPECT_FALSE(file.ok());
            continue;
        }
        ASSERT_TRUE(file.ok()) << c.hex;
        EXPECT_EQ(file.value().records.size(), c.records) << c.hex;
        // An empty text means that the log is not checked, not that it must be empty.
        if (*c.log) {
            EXPECT_EQ(log.count(c.log), 1) << c.hex;
        }
    }
    const DesktopRecord journal = ReadDesktopFile(Hex(cases[1].hex)).value().records[0];
    EXPECT_EQ(journal.width, kDesktopMaxSize);
    EXPECT_EQ(journal.height, kDesktopMaxSize);

    // The size is held between 1 and the screen's, and the place is brought onto the screen. The
    // height of -3 becomes 1, and y ends at 1080 - 1 = 1079.
    DesktopRecord window{DesktopType::Window, -4000, 90000, 0x7FFFFFFF, -3};
    ClampWindowRecord(window, 1920, 1080);
    EXPECT_EQ(window.width, 1920);
    EXPECT_EQ(window.height, 1);
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 1079);

    // Up to 50 pixels of a window must stay in view, or all of it if it is smaller. A width of 200
    // lets x go down to 50 - 200 = -150; a height of 30 lets y go up to 480 - 30 = 450.
    std::int32_t x = -1000, y = 5000;
    ClampPlace(x, y, 200, 30, 640, 480);
    EXPECT_EQ(x, -150);
    EXPECT_EQ(y, 450);
}

// Stands in for the game: the test sets `inGame` and `inside`, and `requested` keeps each serial
// asked for, in order and with repeats.
struct ScriptedWorld : DesktopRestore::World {
    bool inGame = true;
    std::vector<std::uint32_t> inside;
    std::vector<std::uint32_t> requested;
    bool InGame() override { return inGame; }
    bool InsidePlayer(std::uint32_t serial) override {
        return std::find(inside.begin(), inside.end(), serial) != inside.end();
    }
    void RequestOpen(std::uint32_t serial) override { requested.push_back(serial); }
};

DesktopRecord ContainerAt(std::uint32_t serial) {
    DesktopRecord rec{DesktopType::Container, 10, 20};
    rec.serial = serial;
    return rec;
}

// Load takes the records, whether they are the default desktop, the backpack's serial, whether the
// player is a ghost, and the time in seconds.
TEST(DesktopRestore, ContainersAreAskedParentFirstOnePerThreeSeconds) {
    DesktopRestore restore;
    restore.Load({ContainerAt(1), ContainerAt(2)}, false, 0x99, false, 100);
    EXPECT_FALSE(restore.finished());
    ScriptedWorld world;
    world.inside = {1, 2};
    // The wait runs from the load at 100, so container 1 is asked for at 103 and again at 106.
    // Container 2 is not asked for while 1 is at the head of the queue.
    for (std::int64_t now = 100; now <= 106; ++now) restore.UpdateRestoreQueue(world, now);
    EXPECT_EQ(world.requested, (std::vector<std::uint32_t>{1, 1})) << "asked again until it opens";
    ASSERT_NE(restore.PlaceRestoredGump(1), nullptr);
    EXPECT_EQ(restore.PlaceRestoredGump(1), nullptr) << "no longer waited for";
    // Placing 1 left container 2 in the queue. With nothing inside the player any more, the next
    // turn, at 106 + 3 = 109, drops it without a request, so the count stays at 2.
    world.inside = {};
    restore.UpdateRestoreQueue(world, 108);
    EXPECT_FALSE(restore.finished()) << "not three seconds yet";
    restore.UpdateRestoreQueue(world, 109);
    EXPECT_TRUE(restore.finished()) << "a container that left the player is dropped";
    EXPECT_EQ(world.requested.size(), 2u);
}

TEST(DesktopRestore, TheTableHoldsFiftyTheDefaultDesktopMapsToTheBackpackAndGhostsAskNothing) {
    std::vector<DesktopRecord> sixty;
    for (std::uint32_t i = 0; i < 60; ++i) sixty.push_back(ContainerAt(0x40000000 + i));
    DesktopRestore restore;
    LogCapture log;
    // Ten records are over the limit, yet the log line must come once and not once for each of
    // them.
    restore.Load(sixty, false, 0, false, 0);
    EXPECT_EQ(restore.table().size(), 50u);
    EXPECT_EQ(restore.queue().size(), 50u);
    EXPECT_EQ(log.count("more than 50"), 1);

    // Serials in the default desktop belong to another character, so both containers become the
    // backpack 0x777. The table keeps two records, but the queue holds the serial once.
    restore.Load({ContainerAt(5), ContainerAt(6)}, true, 0x777, false, 0);
    EXPECT_EQ(restore.queue(), (std::deque<std::uint32_t>{0x777}));
    EXPECT_EQ(restore.table()[1].serial, 0x777u);

    // The fourth argument marks a ghost, for whom no container is queued.
    restore.Load({ContainerAt(5)}, false, 0, true, 0);
    EXPECT_TRUE(restore.queue().empty());
    EXPECT_TRUE(restore.finished());

    restore.Load({ContainerAt(5)}, false, 0, false, 0);
    ScriptedWorld outside;
    outside.inGame = false;
    // Time 3 is the first moment a request is due after a load at 0. Being out of the game then
    // ends the restore instead of delaying it.
    restore.UpdateRestoreQueue(outside, 3);
    EXPECT_TRUE(restore.finished());
}

}  // namespace

namespace {

class DesktopSaveTest : public GumpFixture {};

TEST_F(DesktopSaveTest, SavingGivesTheWindowsRecordsInTheWrittenOrderAndAFailedWriteKeepsTheOldFile) {
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    ASSERT_NE(journal, nullptr);
    journal->m_x = 30;
    journal->m_y = 40;
    DisplayWindow().viewX = 5;
    // The file number is the slot plus one, so slot 1 writes desktop.qz2.
    LoginState().characterSlot = 1;
    // Static, so that the lambda can count without a capture. It is set to 0 again because a
    // static keeps its value when the test is repeated in one run.
    static int written = 0;  // the hook that empties the messenger's stores after a write
    written = 0;
    DesktopHooks().afterSave = [] { ++written; };
    ASSERT_TRUE(SaveDesktopFile());
    EXPECT_EQ(written, 1);
    const std::vector<std::uint8_t> saved = m_install.readFile("desktop.qz2");
    const velmor::Result<DesktopFile> file = ReadDesktopFile(saved);
    ASSERT_TRUE(file.ok());
    std::vector<DesktopType> types;
    for (const DesktopRecord& rec : file.value().records) types.push_back(rec.type);
    // The test opens only the journal; the other three records are written as well, and the
    // journal's comes first.
    EXPECT_EQ(types, (std::vector<DesktopType>{DesktopType::Text, DesktopType::Chat, DesktopType::Window,
                                               DesktopType::HelpText}));
    // Player 0, as there is no connection record, then type 2 and x = 0x1E = 30.
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin(), saved.begin() + 9), Hex("00000000 02 1E000000"));
    EXPECT_EQ(file.value().records[2].viewX, 5);

    // Moved so that a write which did go through would change the bytes compared below.
    journal->m_x = 99;
    // No temporary file can be made beside it: the save fails and the old file stays.
    std::filesystem::create_directory(m_install.path("desktop.qz2.tmp"));
    LogCapture log;
    EXPECT_FALSE(SaveDesktopFile());
    EXPECT_EQ(m_install.readFile("desktop.qz2"), saved);
    std::filesystem::remove(m_install.path("desktop.qz2.tmp"));
    EXPECT_GE(log.count("the old desktop is kept", LogCapture::Kind::Error), 1);

    LoginState().characterSlot = 7;
    EXPECT_FALSE(SaveDesktopFile()) << "no file for a slot outside 0..4";
    // A valid slot again, so that being out of the game is the only reason left for the refusal.
    LoginState().characterSlot = 0;
    GetLoginLink().inGame = false;
    EXPECT_FALSE(SaveDesktopFile()) << "only in the world";
    // One save succeeded and one failed in writing. The two refused calls never reached the write
    // and must not run the hook.
    EXPECT_EQ(written, 2) << "after each write tried, failed or not";
    DesktopHooks().afterSave = nullptr;
}

}  // namespace

namespace {

class DesktopRestoreFileTest : public GumpFixture {
protected:
    // The hooks and the restore queue are shared by the whole program, so both are emptied to keep
    // one test's containers out of the next.
    void TearDown() override {
        DesktopHooks() = {};
        TheDesktopRestore().ClearRestoreQueue();
        GumpFixture::TearDown();
    }
    void Write(const std::string& name, std::string_view hex) { m_install.writeFile(name, Hex(hex)); }
};

// Player 0 (no connection record), a journal at (30, 40) and a container.
constexpr const char* kSlotFile =
    "00000000"
    "02 1E000000 28000000 00 C800 2C01"
    "03 64000000 32000000 78563440 00";

TEST_F(DesktopRestoreFileTest, TheSlotFileRestoresItsWindowsAndQueuesItsContainers) {
    Write("desktop.qz1", kSlotFile);
    // Every container counts as carried by the player, so the one in the file is kept in the
    // queue.
    DesktopHooks().insidePlayer = [](std::uint32_t) { return true; };
    // False because the file has no main window record that was maximised.
    EXPECT_FALSE(RestoreDesktopFile());
    CGump* journal = CGumpManager::firstGump;
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(journal->IsTextGump());
    EXPECT_EQ(journal->m_x, 30);
    EXPECT_EQ(journal->m_y, 40);
    EXPECT_EQ(TheDesktopRestore().queue(), (std::deque<std::uint32_t>{0x40345678}));
    EXPECT_FALSE(TheDesktopRestore().finished());
    // Any gump will do here: the restore finds the place by the serial it is given and moves the
    // gump to it. That was the only container waited for, so the queue is then finished.
    CGump* opened = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    EXPECT_TRUE(PlaceRestoredGump(0x40345678, opened));
    EXPECT_EQ(opened->m_x, 100);
    EXPECT_TRUE(TheDesktopRestore().finished());
}

TEST_F(DesktopRestoreFileTest, AnotherCharactersFileIsIgnoredButTheDefaultDesktopIsTaken) {
    // The file names player 0xABC while the current player is 0, so nothing in it may be used.
    Write("desktop.qz1", "BC0A0000 02 1E000000 28000000 00 C800 2C01");
    LogCapture log;
    EXPECT_FALSE(RestoreDesktopFile());
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
    EXPECT_EQ(log.count("another character"), 1);

    // The default desktop is read only when the slot has no file of its own. It names 0xABC too,
    // but there the number is not held against it.
    m_install.removeFile("desktop.qz1");
    Write("desktop.nwb",
          "BC0A0000 03 F0FFFFFF 00700000 05000000 00 10 0000000000000000000000000000000080020000E001000001");
    // The container in the file has serial 5; the queue must hold the backpack's serial instead.
    DesktopHooks().backpack = [] { return 0x40000099u; };
    EXPECT_TRUE(RestoreDesktopFile()) << "the saved main window was maximised";
    EXPECT_EQ(TheDesktopRestore().queue(), (std::deque<std::uint32_t>{0x40000099}));
    EXPECT_TRUE(Config().newbieDesktop);
}

TEST_F(DesktopRestoreFileTest, ARestoredWindowIsHeldOnTheScreenAndATruncatedFileKeepsWhatIsWhole) {
    // Both coordinates are 0xFFFFF000, which is -4096, far off the screen. The file then ends
    // inside a second record, which must not cost the journal before it.
    Write("desktop.qz1", "00000000 02 00F0FFFF 00F0FFFF 00 C800 2C01 06 0000");
    LogCapture log;
    RestoreDesktopFile();
    CGump* journal = CGumpManager::firstGump;
    ASSERT_NE(journal, nullptr);
    // Worked out from the gump's real size: at a width of 200 it would be 50 - 200 = -150, and a
    // gump narrower than 50 would end at 0.
    EXPECT_EQ(journal->m_x, std::min(50, journal->m_width) - journal->m_width);
    EXPECT_EQ(journal->m_y, std::min(50, journal->m_height) - journal->m_height);
    EXPECT_EQ(log.count("cut short"), 1);
}

}  // namespace

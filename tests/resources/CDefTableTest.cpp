// Remap tables: the line syntax, lookups, remaps, and the nine files of the manager.
#include "shared/base/resources/CDefTable.h"

#include <gtest/gtest.h>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/Install.h"
#include "support/datagen/RemapFiles.h"

namespace {

// Drives the remap tables from single lines up to the manager. The parser is checked alone against
// a list of lines, then whole tables are built from text and queried with a fixed seed, so the
// pick from a list can be predicted. The manager tests write real def files into a temporary
// install and start the file manager before the def manager, which looks the files up there. Each
// of them ends with the same teardown, whether or not the tables were loaded.
struct LineCase {
    const char* line;
    bool accepted;
    std::uint16_t id;
    std::vector<std::uint16_t> list;
    std::int32_t hue;
};

TEST(CDefTable, ParsesLinesAsTheSyntaxSays) {
    // The minus sign is dropped inside a list but kept for the hue, so {-5} gives 5 while a hue of
    // -1 stays -1. Ids wrap to 16 bits: 70000 - 65536 = 4464, and -1 becomes 0xFFFF. A trailing
    // comma is accepted, but two numbers without a comma between them are not.
    const LineCase cases[] = {
        {"", false, 0, {}, 0},
        {"   \t  \r\n", false, 0, {}, 0},
        {"# a comment", false, 0, {}, 0},
        {"  # indented comment", false, 0, {}, 0},
        {"100 {200} 0", true, 100, {200}, 0},
        {"100 {200, 201} 5", true, 100, {200, 201}, 5},
        {"100 {200,} 5", true, 100, {200}, 5},
        {"100 {200 201} 5", false, 0, {}, 0},
        {"100 {-5} 0", true, 100, {5}, 0},
        {"100 {5} -1", true, 100, {5}, -1},
        {"100 {200} 5 # note", true, 100, {200}, 5},
        {"100 {200} 5 x", false, 0, {}, 0},
        {"100 {200} 5\r\n", true, 100, {200}, 5},
        {"100 {} 7", true, 100, {}, 7},
        {"100 {40000} 0", true, 100, {40000}, 0},
        {"-1 {1} 0", true, 0xFFFF, {1}, 0},
        {"70000 {1} 0", true, static_cast<std::uint16_t>(70000), {1}, 0},  // the low 16 bits
        {"100 200 5", false, 0, {}, 0},                                    // no list
        {"100 {200}", false, 0, {}, 0},                                    // no hue
        {"100 {200", false, 0, {}, 0},                                     // list never closed
        {"x {1} 2", false, 0, {}, 0},                                      // no id
    };
    for (const LineCase& c : cases) {
        std::uint16_t id = 0;
        std::vector<std::uint16_t> list;
        std::int32_t hue = 0;
        // ParseLine returns 0 for an entry and 1 for everything else, so blank lines and comments
        // give the same result as malformed ones. The outputs are compared only after success.
        const int result = CDefTable::ParseLine(c.line, id, list, hue);
        EXPECT_EQ(result, c.accepted ? 0 : 1) << c.line;
        if (c.accepted && result == 0) {
            EXPECT_EQ(id, c.id) << c.line;
            EXPECT_EQ(list, c.list) << c.line;
            EXPECT_EQ(hue, c.hue) << c.line;
        }
    }
}

// Seeding with 0 makes the first generator value 2531011 >> 16 = 38. The position is then 38 mod
// the list length: 0 of two, 2 of three, 3 of five, 0 of one.
TEST(CDefTable, RemapTakesPosition38ModCountForSeedZero) {
    const CDefTable table = CDefTable::FromText(
        "100 {200, 201} 5\n101 {200, 201, 202} 5\n102 {1, 2, 3, 4, 5} 0\n103 {9} 0\n104 {} 3\n");
    EXPECT_EQ(table.Remap(100, 0), 200u);
    EXPECT_EQ(table.Remap(101, 0), 202u);
    EXPECT_EQ(table.Remap(102, 0), 4u);
    EXPECT_EQ(table.Remap(103, 0), 9u);
    EXPECT_EQ(table.Remap(104, 0), 104u);  // an empty list keeps the id
    // The low 16 bits, 0x2345, match no entry, and the id comes back whole rather than cut to 16
    // bits.
    EXPECT_EQ(table.Remap(0x12345, 0), 0x12345u);
    // The remap leaves the shared generator seeded: its next value follows 38 from seed 0.
    EXPECT_EQ(table.Remap(100, 0), 200u);
    // The unsigned product wraps at 32 bits as the generator's state does, which gives 7719. This
    // check must directly follow a Remap with seed 0, since another draw in between would move the
    // sequence on.
    EXPECT_EQ(RandomInt(0x8000), static_cast<int>(((2531011u * 214013u + 2531011u) >> 16) & 0x7FFF));
    EXPECT_EQ(table.Remap(100 + 0x10000, 0), 200u);  // entries are found by the low 16 bits
    ASSERT_NE(table.Find(100), nullptr);
    EXPECT_EQ(table.Find(100)->hue, 5);
    EXPECT_EQ(table.Find(104)->hue, 3);
    EXPECT_EQ(table.Find(105), nullptr);
}

TEST(CDefTable, FirstLineForAnIdWins) {
    // The unparsable third line adds no entry, and the later lines for 100 replace neither the
    // list nor the hue, so one entry remains.
    const CDefTable table = CDefTable::FromText("100 {200} 1\n100 {300} 2\nbad line\n100 {400} 3\n");
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.Remap(100, 0), 200u);
    EXPECT_EQ(table.Find(100)->hue, 1);
}

TEST(CDefTable, LongLineIsReadInPiecesOf254) {
    // 254 characters: a comment padded with blanks; the last 46 form a line of their own.
    std::string line = "#" + std::string(253, ' ');
    // The text is 254 + 46 = 300 characters with a single newline at the end. Were it read whole,
    // the leading # would turn all of it into a comment and id 7 would not exist.
    std::string tail = "7 {8} 9";
    tail += std::string(46 - tail.size(), ' ');
    const CDefTable table = CDefTable::FromText(line + tail + "\n");
    ASSERT_NE(table.Find(7), nullptr);
    EXPECT_EQ(table.Remap(7, 0), 8u);
}

class DefManagerTest : public ::testing::Test {
protected:
    void SetUp() override { plat::setCommandLineInstall(hd.folder(), std::nullopt); }
    // Runs while the temporary folder still exists, because hd is a member and is destroyed after
    // TearDown. The install override goes last, once both managers are down.
    void TearDown() override {
        DefManager::shutdown();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
    }
    datagen::TempInstall hd{"defs"};
};

TEST_F(DefManagerTest, LoadsTheNineTablesAndEmptiesThemAtShutdown) {
    datagen::WriteSampleDefs(hd);
    // Two candidates with seed 0 give position 38 mod 2 = 0, hence the 401 expected below.
    datagen::WriteDef(hd, "corpse.def", "400 {401, 402} 12\n");
    EXPECT_EQ(DefManager::GetTable(DefManager::kCorpseDef), nullptr);
    FileManager::startup();
    ASSERT_TRUE(DefManager::startup());
    for (std::size_t slot = 0; slot < DefManager::kSlotCount; ++slot)
        EXPECT_NE(DefManager::GetTable(static_cast<DefManager::Slot>(slot)), nullptr);
    EXPECT_EQ(DefManager::GetTable(DefManager::kCorpseDef)->Remap(400, 0), 401u);
    EXPECT_EQ(DefManager::GetTable(DefManager::kCorpseDef)->Find(400)->hue, 12);
    DefManager::shutdown();
    // A second shutdown must be harmless, and the fixture's teardown adds a third.
    DefManager::shutdown();
    EXPECT_EQ(DefManager::GetTable(DefManager::kSoundDef), nullptr);
}

TEST_F(DefManagerTest, FindsAFileWhoseNameDiffersInCase) {
    datagen::WriteSampleDefs(hd);
    // The lower-case sample has to go first, otherwise it could satisfy the lookup and the test
    // would prove nothing about case.
    hd.removeFile("body.def");
    datagen::WriteDef(hd, "Body.DEF", "5 {6} 0\n");
    FileManager::startup();
    ASSERT_TRUE(DefManager::startup());
    EXPECT_EQ(DefManager::GetTable(DefManager::kBodyDef)->Remap(5, 0), 6u);
}

TEST_F(DefManagerTest, MissingFileNamesItAndExitsWithOne) {
    datagen::WriteSampleDefs(hd);
    hd.removeFile("anim3.def");
    FileManager::startup();
    // The exit happens in a child process, so the test program itself survives and still runs its
    // teardown. The .* in the pattern stands for the temporary folder's path.
    EXPECT_EXIT(DefManager::startup(), ::testing::ExitedWithCode(1), "cannot open remap file '.*anim3.def'");
}

}  // namespace

// The skill tables: names from the skill data files, the group file and its safe saves, and
// the journal report of skill changes.
#include "shared/base/resources/SkillData.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/InstallConfig.h"
#include "resources/LogCapture.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/Skills.h"

namespace {

namespace fs = std::filesystem;
using datagen::SampleSkill;

// Tests three parts of the skill data: names read from the indexed skill files, the group table
// with its byte format and saves, and the journal lines for skill changes. The tables, the group
// table, the change sums and the login names are shared by the whole process, so the fixtures put
// them back after each test. Name tests run the full path from files on disk through the file
// manager and the cache into the tables. Group format tests work on bytes alone, while the save
// tests need an install folder and a logged-in character's names.
class SkillNamesTest : public ::testing::Test {
protected:
    // Undoes Load in reverse: the cache goes before the file manager, and the install path is
    // cleared last. The temporary folder is a member, so it outlives this call and its files are
    // still there during the shutdowns.
    void TearDown() override {
        CDHDCache::shutdown();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
        ResetSkillTables();
    }
    // The order matters. All files are on disk before the managers start, and the skill files are
    // written last so that nothing in the sample set can replace them. The install path must be
    // set before the file manager starts, and the names are loaded only once the cache has been
    // initialised.
    void Load(const std::vector<datagen::Item>& items) {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteIndexed(install, "skills.idx", "skills.mul", items);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 1, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        LoadSkillNames();
    }
    datagen::TempInstall install{"skills"};
};

// sortedIndex maps a place in the sorted list to an index into names. Byte order puts "Zither" (Z
// is 0x5A) before "bake" (b is 0x62), so place 0 holds index 1. Places from count on stay 0, which
// is also a real index, so readers must stop at count.
TEST_F(SkillNamesTest, TwoSkillsSortInByteOrder) {
    Load({{0, datagen::EncodeSkillItem({1, "bake"}), 0}, {1, datagen::EncodeSkillItem({2, "Zither"}), 0}});
    const SkillTables& t = Skills();
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.names[0], "bake");
    EXPECT_EQ(t.useFlags[1], 2);
    EXPECT_EQ(t.sortedIndex[0], 1);  // "Zither" before "bake": upper case comes first
    EXPECT_EQ(t.sortedIndex[1], 0);
    EXPECT_EQ(t.sortedIndex[2], 0);
}

// Names are packed in the order found: items 0, 3 and 48 become entries 0, 1 and 2, so an entry's
// index need not equal its item number. Item 49 lies past the last one read. Sorted, the order is
// "Alpha", "Beta" and the run of x, hence 2, 0, 1.
TEST_F(SkillNamesTest, AbsentAndEmptyItemsLeaveNoGapAndLongNamesAreCut) {
    // Built by hand as a flag byte and 300 characters with no terminator, so the reader has to
    // stop at its own limit of 79.
    std::vector<std::uint8_t> longItem{1};
    longItem.insert(longItem.end(), 300, 'x');
    Load({{0, datagen::EncodeSkillItem({0, "Beta"}), 0},
          {1, {}, 0},  // length 0: absent
          {3, longItem, 0},
          {48, datagen::EncodeSkillItem({1, "Alpha"}), 0},
          {49, datagen::EncodeSkillItem({1, "Never read"}), 0}});
    const SkillTables& t = Skills();
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.names[0], "Beta");
    EXPECT_EQ(t.names[1], std::string(79, 'x'));
    EXPECT_EQ(t.names[2], "Alpha");
    EXPECT_EQ(t.names[3], "");
    EXPECT_EQ((std::vector<int>{t.sortedIndex[0], t.sortedIndex[1], t.sortedIndex[2]}),
              (std::vector<int>{2, 0, 1}));
}

TEST_F(SkillNamesTest, TheSampleSkillsAreAllNamed) {
    std::vector<datagen::Item> items;
    const auto skills = datagen::SampleSkills();
    for (std::size_t i = 0; i < skills.size(); ++i)
        items.push_back({static_cast<std::int32_t>(i), datagen::EncodeSkillItem(skills[i]), 0});
    Load(items);
    EXPECT_EQ(Skills().count, 49);
    EXPECT_EQ(Skills().names[47], "Zither");
    EXPECT_EQ(Skills().names[Skills().sortedIndex[0]], "Alchemy");
    EXPECT_EQ(Skills().names[Skills().sortedIndex[48]], "bake");
}

// A group file holds 50 group numbers, one more than the 49 skills in the sample set.
std::vector<std::int32_t> Groups(std::int32_t value) {
    return std::vector<std::int32_t>(50, value);
}

// The count takes 4 bytes and the 50 group numbers 200, which makes 204. Every group after the
// first adds a 17-byte name, so two groups need 221. The first group's name is not stored; reading
// supplies "Miscellaneous". A group number of -1, for a skill in no group, must survive the round
// trip.
TEST(SkillGroupFile, OneGroupIs204BytesAndTwoAre221) {
    SkillGroupTable one;
    one.groupOf[3] = -1;
    const auto bytes = WriteSkillGroups(one);
    EXPECT_EQ(bytes.size(), 204u);
    auto read = ReadSkillGroups(bytes);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), one);
    EXPECT_EQ(read.value().groupOf[3], -1);

    std::vector<std::int32_t> groupOf = Groups(0);
    groupOf[7] = 1;
    const auto two = datagen::EncodeSkillGroups(2, {"Crafts"}, groupOf);
    EXPECT_EQ(two.size(), 221u);
    auto table = ReadSkillGroups(two);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table.value().count, 2);
    EXPECT_EQ(table.value().names[0], "Miscellaneous");
    EXPECT_EQ(table.value().names[1], "Crafts");
    EXPECT_EQ(table.value().groupOf[7], 1);
    EXPECT_EQ(WriteSkillGroups(table.value()), two);
}

TEST(SkillGroupFile, HostileFilesAreRejectedOrCut) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    // Even with 12 groups the highest index is 11, so 12 points past the names. At the other end
    // -1 is the lowest value allowed and -2 is refused.
    std::vector<std::int32_t> twelve = Groups(0);
    twelve[5] = 12;
    std::vector<std::int32_t> belowNone = Groups(0);
    belowNone[5] = -2;
    auto shortFile = datagen::EncodeSkillGroups(2, {"Crafts"}, Groups(0));
    // Leaves 220 of the 221 bytes that two groups need.
    shortFile.pop_back();
    const std::vector<Case> cases = {
        {"N = 0", datagen::EncodeSkillGroups(0, {}, Groups(0)), false},
        {"N = 13", datagen::EncodeSkillGroups(13, std::vector<std::string>(12, "G"), Groups(0)), false},
        {"N = -1", datagen::EncodeSkillGroups(-1, {}, Groups(0)), false},
        {"short", shortFile, false},
        {"empty", {}, false},
        {"value 12", datagen::EncodeSkillGroups(12, std::vector<std::string>(11, "G"), twelve), false},
        {"value -2", datagen::EncodeSkillGroups(2, {"G"}, belowNone), false},
        {"longer",
         [] {
             // Bytes after the expected end are ignored, so one extra does not spoil the file. All
             // skills at -1 is a valid table as well.
             auto b = datagen::EncodeSkillGroups(1, {}, Groups(-1));
             b.push_back(9);
             return b;
         }(),
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSkillGroups(c.bytes).ok(), c.accepted) << c.what;

    // Seventeen characters fill the whole name field and leave no room for a terminator. The
    // reader keeps 16 and does not run on into the group numbers behind it.
    const auto unterminated = datagen::EncodeSkillGroups(2, {std::string(17, 'N')}, Groups(1));
    auto cut = ReadSkillGroups(unterminated);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.value().names[1], std::string(16, 'N'));
}

// Runs saves and loads against a temporary install for one fixed character. Account, shard and
// player name together form the folder path, so all three are set before each test and cleared
// after it.
class SkillGroupSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        Config().accountName = "acct";
        LoginState().shardName = "Shard One";
        Config().playerName = "Ayla";
        SkillGroups() = DefaultSkillGroups();
    }
    void TearDown() override {
        Config().accountName.clear();
        LoginState().shardName.clear();
        Config().playerName.clear();
        SkillGroups() = DefaultSkillGroups();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
    }
    // Built from fixed names and not from Config(), so it still points at Ayla's file after a test
    // changes the player name. The file and its folder need not exist.
    fs::path CharacterFile() {
        return install.root() / "Desktop" / "acct" / "Shard One" / "Ayla" / "skillgrp.mul";
    }
    datagen::TempInstall install{"skillgroups"};
};

// The character's folder decides where a save goes, not the file: once the folder exists, the next
// save creates the file in it. Loading looks for the character's own file first and turns to the
// shared one when there is none.
TEST_F(SkillGroupSaveTest, TheSharedFileUntilTheCharacterHasAFolderThenItsOwn) {
    SkillGroups().count = 2;
    SkillGroups().names[1] = "Crafts";
    ASSERT_TRUE(SaveSkillGroups());
    EXPECT_TRUE(fs::exists(install.root() / "skillgrp.mul"));
    fs::create_directories(CharacterFile().parent_path());
    SkillGroups().names[1] = "Mine";
    ASSERT_TRUE(SaveSkillGroups());
    EXPECT_EQ(fs::file_size(CharacterFile()), 221u);

    // Memory is reset first, so that "Mine" can only come from the file.
    SkillGroups() = DefaultSkillGroups();
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups().names[1], "Mine");
    // Another character without a file of its own reads the shared one.
    Config().playerName = "Bren";
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups().names[1], "Crafts");
    // A name that cannot be a folder falls back to the shared file as well.
    Config().accountName = "..";
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups().names[1], "Crafts");
}

// A save that fails at the rename must leave the old bytes on disk and the new groups in memory,
// so that nothing the player changed is lost and a later save can try again.
TEST_F(SkillGroupSaveTest, AFailedRenameLeavesTheOldFileWhole) {
    fs::create_directories(CharacterFile().parent_path());
    SkillGroups().count = 2;
    SkillGroups().names[1] = "Old";
    ASSERT_TRUE(SaveSkillGroups());
    const auto before = ReadSettingsFile(CharacterFile().string());
    SkillGroups().names[1] = "New";
    LogCapture log;
    // Asked for only now, after the first save has gone through; earlier it would have hit the
    // save that creates the old file.
    FailNextSettingsRenameForTest();
    EXPECT_FALSE(SaveSkillGroups());
    EXPECT_EQ(ReadSettingsFile(CharacterFile().string()), before);
    EXPECT_EQ(log.count("SaveSkillGroups: cannot save 'skillgrp.mul'", LogCapture::Kind::Error), 1);
    EXPECT_EQ(SkillGroups().names[1], "New");
}

// Creating the folder in the temporary file's place also creates the character's folder above it.
// The save therefore chooses the character's file and fails there, without turning to the shared
// one.
TEST_F(SkillGroupSaveTest, AnUnwritableFolderLogsAndKeepsTheGroups) {
    // A folder where the temporary file must go: no file can be made there, whoever runs.
    fs::create_directories(CharacterFile().string() + ".tmp");
    SkillGroups().count = 3;
    LogCapture log;
    EXPECT_FALSE(SaveSkillGroups());
    EXPECT_FALSE(fs::exists(CharacterFile()));
    EXPECT_GE(log.count("skillgrp.mul", LogCapture::Kind::Error), 1);
    EXPECT_EQ(SkillGroups().count, 3);
}

TEST_F(SkillGroupSaveTest, AFileThatDoesNotReadGivesTheDefaultsAndAWarning) {
    fs::create_directories(CharacterFile().parent_path());
    const auto bad = datagen::EncodeSkillGroups(13, std::vector<std::string>(12, "G"), Groups(0));
    ASSERT_EQ(
        WriteSettingsFile(CharacterFile().string(), {reinterpret_cast<const char*>(bad.data()), bad.size()}),
        WriteOutcome::Replaced);
    // A count unlike the default shows that a failed load replaces what was in memory and does not
    // merely leave it alone.
    SkillGroups().count = 4;
    LogCapture log;
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups(), DefaultSkillGroups());
    EXPECT_EQ(log.count("LoadSkillGroups", LogCapture::Kind::Warning), 1);
}

// Works on skill 4 alone, with values in tenths of a percent, so 501 reads as 50.1%. The change
// sums are kept apart from the skill tables and have to be cleared separately.
class SkillReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSkillTables();
        SkillChangeSums().fill(0);
        Skills().names[4] = "Camping";
    }
    void TearDown() override {
        ResetSkillTables();
        SkillChangeSums().fill(0);
    }
    // The report compares the new value with the stored one, so it must run before the value is
    // stored. The other way round, every change would come out as zero.
    std::string Change(std::uint16_t value, std::int32_t diff) {
        std::string line = SkillChangeReport(4, value, diff);
        Skills().values[4] = value;
        return line;
    }
};

// The first tenth brings the sum to 1, below the diff of 2, and nothing is said. The second
// reaches 2, so a line is written and the sum returns to 0. The line names only the latest step,
// 0.1%, and not the 0.2% gathered since the last report.
TEST_F(SkillReportTest, TwoRisesOfATenthWithADiffOfTwo) {
    Skills().values[4] = 500;
    EXPECT_EQ(Change(501, 2), "");
    EXPECT_EQ(SkillChangeSums()[4], 1);
    EXPECT_EQ(Change(502, 2), "Your skill in Camping has increased by 0.1%.  It is now 50.2%.");
    EXPECT_EQ(SkillChangeSums()[4], 0);
}

// A fall makes the sum negative, so it stays below even a diff of 1. The rise back to 500 only
// makes up for the fall, and the next one, to 501, is the first to be reported.
TEST_F(SkillReportTest, AFallIsNeverReportedAtOneAndDelaysTheNextRises) {
    Skills().values[4] = 500;
    EXPECT_EQ(Change(499, 1), "");
    EXPECT_EQ(SkillChangeSums()[4], -1);
    EXPECT_EQ(Change(500, 1), "");
    EXPECT_EQ(Change(501, 1), "Your skill in Camping has increased by 0.1%.  It is now 50.1%.");
    EXPECT_EQ(Change(501, 1), "");  // no change, nothing at all
}

TEST_F(SkillReportTest, OppositeSignsLandATenthNearerZeroAndLargeChangesSaturate) {
    // A sum of 5 and a fall of 3 would leave 2, but opposite signs take one more off, so the sum
    // ends at 1.
    SkillChangeSums()[4] = 5;
    Skills().values[4] = 100;
    EXPECT_EQ(Change(97, 10), "");
    EXPECT_EQ(SkillChangeSums()[4], 1);
    SkillChangeSums()[4] = 0;
    EXPECT_EQ(Change(297, 10), "Your skill in Camping has increased by 20.0%.  It is now 29.7%.");
    // A fall of 1000 tenths is far beyond what the sum can hold, so it stops at -128.
    Skills().values[4] = 1000;
    EXPECT_EQ(Change(0, 1), "");
    EXPECT_EQ(SkillChangeSums()[4], -128);
    // A decrease is shown when the sum still stands at the limit.
    SkillChangeSums()[4] = 5;
    Skills().values[4] = 100;
    // The sum again ends at 1, which now reaches the diff of 1, so a line is written. The wording
    // follows the direction of this change and not the sign of the sum.
    EXPECT_EQ(Change(97, 1), "Your skill in Camping has decreased by 0.3%.  It is now 9.7%.");
}

}  // namespace

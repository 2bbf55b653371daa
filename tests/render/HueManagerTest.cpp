// Hues: loading "hues.mul" with its repairs, the notoriety hues, the closest-hue search, the
// colour texts, the hue-word rules and the fixed colour tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/render/hue.h"
#include "support/datagen/Hues.h"
#include "support/datagen/IndexedFiles.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {

// Every test here works on process-wide state: the hue table, the notoriety hues and the log. The
// fixture therefore shuts the hue manager down before and after each test, and gathers each log
// line in m_log so that a test can check both what was reported and what was not.
class HueManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test in the same process may have left in the table, since not
        // every test begins by loading hues.
        HueManager::shutdown();
        // Started first, so that the log's own start-up lines stay out of the capture.
        QZReport::start();
        m_observer =
            QZReport::addObserver([this](const QZReport::Line& line) { m_log.push_back(line.text); });
    }
    void TearDown() override {
        // The observer's lambda holds this fixture's address, so it has to go before the fixture
        // does. Removing it ahead of the shutdown also keeps later lines out of m_log.
        QZReport::removeObserver(m_observer);
        HueManager::shutdown();
    }
    void Load(const std::vector<std::uint8_t>& file) {
        HueManager::LoadHues(std::span<const std::uint8_t>(file));
    }

    int m_observer = 0;
    std::vector<std::string> m_log;
};

TEST_F(HueManagerTest, LoadsEveryEntryInFileOrder) {
    Load(datagen::BuildHuesFile());
    // Hue numbers count from 1 and table entries from 0, so number 3000 is entry 2999. Numbers 8
    // and 9 lie on either side of the border between the first two groups of eight.
    for (std::int32_t number : {1, 2, 8, 9, 1500, 3000}) {
        const datagen::HueRow expected = datagen::GeneratedHue(number);
        const HueEntry& entry = g_hueTable[static_cast<std::size_t>(number - 1)];
        for (std::size_t i = 0; i < 32; ++i) ASSERT_EQ(entry.colors[i], expected.colors[i]) << number;
        EXPECT_EQ(entry.tableStart, expected.tableStart);
        EXPECT_EQ(entry.tableEnd, expected.tableEnd);
        EXPECT_EQ(std::string(entry.name.data()), expected.name);
    }
    EXPECT_TRUE(m_log.empty());
}

// The client's start: "hues.mul" found through the file manager in the install folder.
TEST_F(HueManagerTest, StartupReadsHuesFromTheInstall) {
    datagen::TempInstall install("hues");
    plat::setCommandLineInstall(install.folder(), std::nullopt);
    FileManager::startup();
    HueManager::startup();  // no "hues.mul" yet
    // Without a file every colour is 1, the darkest blue, rather than 0, which would be
    // transparent.
    EXPECT_EQ(g_hueTable[2999].colors[31], 1);
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                            [](const std::string& line) {
                                return line.find("cannot open file ''") != std::string::npos;
                            }),
              1);

    FileManager::shutdown();
    FileManager::startup();
    datagen::WriteSampleHues(install);
    // Drops the missing-file line of the first start, which would otherwise fail the none_of check
    // below.
    m_log.clear();
    HueManager::startup();
    EXPECT_EQ(g_hueTable[2999].colors[31], datagen::GeneratedHue(3000).colors[31]);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "HueManager::startup: begin.\n"), 1);
    EXPECT_TRUE(std::none_of(m_log.begin(), m_log.end(), [](const std::string& line) {
        return line.find("cannot open") != std::string::npos;
    }));
    FileManager::shutdown();
    // The install setting outlives the test, while the temporary folder does not.
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
}

// "verdata.mul" replaces whole groups of the table after the hues were loaded.
TEST_F(HueManagerTest, VerdataPatchesReplaceGroupsOfEntries) {
    datagen::TempInstall install("hue-patch");
    datagen::WriteSampleDataFiles(install);
    datagen::WriteSampleHues(install);
    // The name is longer than the entry keeps: its first 19 characters, "a name longer than " with
    // the closing space, are what the table must hold.
    datagen::HueRow patched = datagen::HueRamp(0, 31, 0, "a name longer than nineteen");
    patched.colors[3] = 0;
    // Group 4 (hue numbers 33..40) replaced by `patched`; the payload starts with 4 spare bytes.
    std::vector<std::uint8_t> group = datagen::BuildHuesFile(5, {{33, patched}, {40, patched}});
    // BuildHuesFile(5) makes groups 0 to 4; dropping the first four leaves just group 4 as the
    // patch's payload.
    group.erase(group.begin(), group.begin() + 4 * static_cast<std::ptrdiff_t>(kHueGroupBytes));
    // Entries 32 to 39 form group 4 (4 * 8 = 32). The table's 3000 entries make 375 groups,
    // numbered 0 to 374, so block 375 is the first one past the end.
    const datagen::Patch patches[] = {{kVerdataHues, 4, group, 0},
                                      {kVerdataHues, 375, group, 0}};  // past the table: skipped
    datagen::WriteVerdata(install, patches);
    plat::setCommandLineInstall(install.folder(), std::nullopt);
    FileManager::startup();
    // The hues must be loaded before LoadVersionFile runs, because a load fills the whole table
    // and would overwrite patched groups.
    HueManager::startup();
    CDHDCache::SetSettings({true, 0, true});
    CDHDCache::startup();
    CDHDCache::Init();
    LoadVersionFile();
    EXPECT_EQ(g_hueTable[32].colors[31], patched.colors[31]);
    // The 0 put into colour 3 comes out as 1, so patched entries get the same repair as loaded
    // ones.
    EXPECT_EQ(g_hueTable[32].colors[3], 1);
    EXPECT_EQ(std::string(g_hueTable[32].name.data()), "a name longer than ");
    EXPECT_EQ(g_hueTable[39].colors[31], patched.colors[31]);
    EXPECT_EQ(g_hueTable[33].colors[31], datagen::GeneratedHue(34).colors[31]);
    // Entry 40 is the first of group 5 and shows that the patch stops at its group's end.
    EXPECT_EQ(g_hueTable[40].colors[31], datagen::GeneratedHue(41).colors[31]);
    CDHDCache::shutdown();
    FileManager::shutdown();
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
}

TEST_F(HueManagerTest, RepairsColoursSoNoHuedPixelIsTransparent) {
    datagen::HueRow zeroed;  // table start and end 0, every colour 0
    datagen::HueRow marked = datagen::HueRamp(31, 0, 0, "marked");
    marked.colors[5] = 0;
    marked.colors[6] = 0x8001;  // bit 15 is no 5-5-5 colour
    Load(datagen::BuildHuesFile(375, {{1, zeroed}, {2, marked}}));
    EXPECT_EQ(g_hueTable[0].colors[0], 1);
    EXPECT_EQ(g_hueTable[0].colors[31], 1);
    EXPECT_EQ(g_hueTable[1].colors[5], 1);
    EXPECT_EQ(g_hueTable[1].colors[6], 1);
    // A valid colour passes through unchanged: full red is 31 << 10 = 0x7C00.
    EXPECT_EQ(g_hueTable[1].colors[31], 0x7C00);
}

TEST_F(HueManagerTest, ShortOrMissingFileLeavesNearlyBlackHues) {
    Load(datagen::BuildHuesFile(1));  // one group: entries 0..7
    EXPECT_EQ(g_hueTable[7].colors[31], datagen::GeneratedHue(8).colors[31]);
    EXPECT_EQ(g_hueTable[8].colors[31], 1);
    EXPECT_EQ(g_hueTable[2999].colors[0], 1);
    std::vector<std::uint8_t> cut = datagen::BuildHuesFile(2);
    // Two groups hold entries 0 to 15, so losing 10 bytes touches entry 15 alone. It falls back to
    // 1 while entry 14 still loads, and a short file is not logged.
    cut.resize(cut.size() - 10);  // the last entry is cut short
    Load(cut);
    EXPECT_EQ(g_hueTable[14].colors[31], datagen::GeneratedHue(15).colors[31]);
    EXPECT_EQ(g_hueTable[15].colors[31], 1);
    EXPECT_TRUE(m_log.empty());

    // Absent data, unlike a short file, is reported, once. It also resets the entries that the
    // load just before had filled.
    HueManager::LoadHues(std::nullopt);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(
        m_log[0].find("Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be "
                      "correct."),
        std::string::npos);
    for (const auto& entry : g_hueTable)
        for (auto color : entry.colors) ASSERT_EQ(color, 1);
}

TEST_F(HueManagerTest, HueEntryAccessBoundsEveryIndex) {
    Load(datagen::BuildHuesFile());
    EXPECT_EQ(&HueEntryAt(0), &g_hueTable[0]);
    EXPECT_EQ(&HueEntryAt(2999), &g_hueTable[2999]);
    // An index outside 0 to 2999 gives entry 0 instead of failing; 16383 is the largest value a
    // 14-bit hue number can hold.
    for (std::int64_t index : {-1LL, 3000LL, 16383LL, 1LL << 40})
        EXPECT_EQ(&HueEntryAt(index), &g_hueTable[0]);
    // The colour index wraps at 32: 63 reads colour 31 and 32 reads colour 0.
    EXPECT_EQ(HueColor(2999, 63), g_hueTable[2999].colors[31]);
    EXPECT_EQ(HueColor(5, 32), g_hueTable[5].colors[0]);
}

TEST_F(HueManagerTest, ColourTextsBecomeFifteenBitColoursOrHues) {
    // Colours go from eight bits a channel to five. Decimal 992 is 0x0003E0, whose green 3 drops
    // to 0 and blue 0xE0 becomes 0x1C. Short hex text is filled with zeros on the right: "#FFF"
    // reads as FFF000, giving red 31, green 30 and blue 0, or 0x7FC0. Negative numbers stay as
    // they are, to name a hue directly. The last number is too big for 32 bits and must saturate
    // to white; its low 24 bits alone, 0x76E7FF, would give another colour.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {{"#FF0000", 0x7C00},
                                                                     {"#00ff00", 0x03E0},
                                                                     {"#0000FF", 0x001F},
                                                                     {"16777215", 0x7FFF},
                                                                     {"#zz0000", 0},
                                                                     {"-42", -42},
                                                                     {"#FFF", 0x7FC0},
                                                                     {"#", 0},
                                                                     {"", 0},
                                                                     {"992", 0x1C},
                                                                     {"abc", 0},
                                                                     {"99999999999", 0x7FFF}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseColorString(text), expected) << "'" << text << "'";
}

TEST_F(HueManagerTest, ClosestHueTakesTheEarliestOfEquallyNearEntries) {
    datagen::HueRow teal = datagen::HueRamp(0, 20, 20, "teal");
    // Hue 1 matches exactly but is never a candidate; hues 5 and 9 tie and 5 wins.
    Load(datagen::BuildHuesFile(375, {{1, teal}, {5, teal}, {9, teal}}));
    EXPECT_EQ(FindClosestHue(teal.tableEnd), 5);
    HueManager::LoadHues(std::nullopt);  // every table start and end is 0: nothing qualifies
    // 0 can stand for "none" because hue numbers start at 1.
    EXPECT_EQ(FindClosestHue(0x7FFF), 0);
}

TEST_F(HueManagerTest, PendingHighlightColoursBecomeNotorietyHues) {
    datagen::HueRow teal = datagen::HueRamp(0, 20, 20, "teal");
    // A negative pending value names a hue number, so -42 gives hue 42 without a search. A
    // positive one is a colour, matched to the closest hue in the table. Both must be set before
    // Load, which applies them and then clears them to 0.
    Config().pendingHighlightColors[1] = -42;
    Config().pendingHighlightColors[6] = teal.tableEnd;
    Load(datagen::BuildHuesFile(375, {{77, teal}}));
    EXPECT_EQ(NotorietyHue(1), 42);
    EXPECT_EQ(NotorietyHue(6), 77);
    EXPECT_EQ(NotorietyHue(2), 63);  // untouched start value
    EXPECT_EQ(Config().pendingHighlightColors[1], 0);
    EXPECT_EQ(Config().pendingHighlightColors[6], 0);
    // Indexes outside the notoriety table give hue 0.
    EXPECT_EQ(NotorietyHue(7), 0);
    EXPECT_EQ(NotorietyHue(-1), 0);
    HueManager::shutdown();
    // Shutdown puts the start values back, so the 42 set above is gone.
    EXPECT_EQ(NotorietyHue(1), 89);
}

TEST_F(HueManagerTest, HueWordsHuePartlyHueAndDarken) {
    Load(datagen::BuildHuesFile());
    const std::uint16_t grey = 0x4210, red = 0x7C00, below = 0x1234;  // grey level 16
    const auto& hue9 = g_hueTable[8].colors;
    EXPECT_EQ(ApplyHueWord(0, grey, below), grey);
    EXPECT_EQ(ApplyHueWord(kHueDarkenFlag | kHuePartialFlag, red, below), red);  // number 0: as it is
    // The pixel's level picks the hue's colour: 0x4210 has 16 in each channel and takes colour 16,
    // while full red takes colour 31. With the partial flag, only pixels with three equal channels
    // are hued.
    EXPECT_EQ(ApplyHueWord(9, grey, below), hue9[16]);
    EXPECT_EQ(ApplyHueWord(9, red, below), hue9[31]);
    EXPECT_EQ(ApplyHueWord(9 | kHuePartialFlag, grey, below), hue9[16]);
    EXPECT_EQ(ApplyHueWord(9 | kHuePartialFlag, red, below), red);
    // When darkening, the art's pixel is not shown: its grey level sets how much the pixel below
    // loses, 23 minus the level. Level 16 takes 7 steps, and levels of 23 and up take none.
    EXPECT_EQ(ApplyHueWord(9 | kHueDarkenFlag, grey, below), DarkenPixel(below, 23 - 16));
    EXPECT_EQ(ApplyHueWord(9 | kHueDarkenFlag, 0x7FFF, below), below);  // white leaves it
    EXPECT_EQ(ApplyHueWord(9 | kHueDarkenFlag, 0x0000, 0x7FFF), DarkenPixel(0x7FFF, 23));
    // 31 * 9 / 32 is 8 in whole numbers, and multiplying by 0x421 repeats that level in all three
    // channels, giving 0x2108.
    EXPECT_EQ(DarkenPixel(0x7FFF, 23), (31 * 9 / 32) * 0x421);  // black scales by 9/32
    EXPECT_EQ(ApplyHueWord(9 | kHueDarkenFlag | kHuePartialFlag, grey, below), DarkenPixel(below, 7));
    EXPECT_EQ(ApplyHueWord(9 | kHueDarkenFlag | kHuePartialFlag, red, below), red);
    // Hue numbers beyond the table read entry 0; 3000 is the last entry.
    EXPECT_EQ(ApplyHueWord(3000, grey, below), g_hueTable[2999].colors[16]);
    EXPECT_EQ(ApplyHueWord(3001, grey, below), g_hueTable[0].colors[16]);
    // All 14 number bits are set, and so is the pixel's bit 15, which must not count: the level is
    // 31, not 63.
    EXPECT_EQ(ApplyHueWord(0x3FFF, 0xFFFF, below), g_hueTable[0].colors[31]);
}

TEST_F(HueManagerTest, FixedTablesHoldTheirDefinedValues) {
    EXPECT_EQ(g_greyLevels[0x7FFF], 31);
    EXPECT_EQ(g_greyLevels[0], 0);
    // The grey level is the mean of the three channels, rounded down: 31 / 3 = 10 for pure red.
    EXPECT_EQ(g_greyLevels[0x7C00], 10);
    EXPECT_EQ(g_greyLevels[0xFFFF], 31);
    EXPECT_EQ(g_channelScale[0][31], 31);
    EXPECT_EQ(g_channelScale[31][31], 0);
    // The first index is the amount taken off, the second the channel's level: 31 at 16 steps is
    // about half, 15.
    EXPECT_EQ(g_channelScale[16][31], 15);
    for (std::size_t j = 0; j < 32; ++j)
        for (std::size_t i = 0; i < 32; ++i) {
            ASSERT_EQ(g_channelScaleBlue[j][i], g_channelScale[j][i]);
            // The green and red tables hold the same results already shifted into place, so a
            // pixel can be put together from three lookups without further shifts.
            ASSERT_EQ(g_channelScaleGreen[j][i], std::uint32_t{g_channelScale[j][i]} << 5);
            ASSERT_EQ(g_channelScaleRed[j][i], std::uint32_t{g_channelScale[j][i]} << 10);
            ASSERT_EQ(g_blendTables[0][j][i], 0);
        }
}

}  // namespace

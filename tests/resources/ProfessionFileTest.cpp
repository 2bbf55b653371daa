// "prof.txt", the "professn" and "citytext" lookups and the slider arithmetic of the
// new-character screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "shared/base/resources/ProfessionFile.h"
#include "support/datagen/NewCharacter.h"

namespace {

// Exercises the profession text parser, the two lookups that pick texts out of string lists, and
// the slider sums, all as plain calls with no managers running. Parser tests hand a string's bytes
// to Read and inspect the records, whose parent links are indexes into the same vector. Lookup and
// slider tests run tables of cases, with an empty optional standing for no text. The sample and
// malformed inputs shared between tests come from datagen, and the rest are written in place.
std::vector<ProfessionRecord> Read(const std::string& text) {
    return ReadProfessionFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Returns the first record of that name, or null. The pointer leads into the caller's vector, so
// it holds only while that vector lives unchanged.
const ProfessionRecord* Named(const std::vector<ProfessionRecord>& records, const std::string& name) {
    for (const ProfessionRecord& record : records)
        if (record.name == name) return &record;
    return nullptr;
}

// A parent is the index of the record whose Children list names this one, and -1 means none.
// Warrior stands at index 0 and lists Knight, so Knight's parent is 0.
TEST(ProfessionFile, SampleReadsEveryKeyAndLinksParents) {
    const auto records = Read(datagen::SampleProfessionText());
    ASSERT_EQ(records.size(), 6u);
    const ProfessionRecord& warrior = records[0];
    EXPECT_EQ(warrior.trueName, "warrior");
    EXPECT_TRUE(warrior.isCategory);
    EXPECT_TRUE(warrior.isTopLevel);
    EXPECT_EQ(warrior.iconArt, 5545);
    EXPECT_EQ(warrior.children, (std::vector<std::string>{"Knight", "Archer"}));
    EXPECT_EQ(warrior.parent, -1);
    const ProfessionRecord* knight = Named(records, "Knight");
    ASSERT_NE(knight, nullptr);
    EXPECT_FALSE(knight->isCategory);
    EXPECT_FALSE(knight->isTopLevel);
    EXPECT_EQ(knight->description, 2);
    EXPECT_EQ(knight->strength, 50);
    EXPECT_EQ(knight->dexterity, 5);
    EXPECT_EQ(knight->intelligence, 10);
    // Skills are pairs of id and value in file order; 40 is Swordsmanship in the name table.
    EXPECT_EQ(knight->skills, (std::vector<ProfessionSkill>{{40, 30}, {27, 30}, {17, 40}}));
    EXPECT_EQ(knight->parent, 0);
    EXPECT_EQ(Named(records, "Tailor")->parent, 1);
}

// Only "Begin" and "End" spelled exactly so open and close a record, which is why the lower-case
// pair in the middle does not produce a second one. An unknown stat such as "luck" is passed over
// and leaves the others as they were. "skill magery 40" becomes id 25 with value 40.
TEST(ProfessionFile, KeysAndValuesIgnoreCaseButBeginAndEndDoNot) {
    const auto records = Read(
        "Begin\nNAME a\ntype category\ntoplevel TRUE\nstat str 20\nSTAT luck 99\nskill magery 40\n"
        "begin\nend\nName b\nEnd\nName after\n");
    ASSERT_EQ(records.size(), 1u);
    // "begin"/"end" in lower case are plain keys; a key after End still reaches the record.
    EXPECT_EQ(records[0].name, "after");
    EXPECT_TRUE(records[0].isCategory);
    EXPECT_TRUE(records[0].isTopLevel);
    EXPECT_EQ(records[0].strength, 20);
    EXPECT_EQ(records[0].skills, (std::vector<ProfessionSkill>{{25, 40}}));
}

// Checks bounds that must hold whatever the input, not exact results. Code using the records may
// index with parent once it has ruled out -1. A skill id has only its upper bound checked here,
// because an unknown skill name gives -1.
TEST(ProfessionFile, MalformedTextsGiveSafeRecords) {
    for (const datagen::HostileText& hostile : datagen::HostileProfessionTexts()) {
        SCOPED_TRACE(hostile.what);
        const auto records = Read(hostile.text);
        for (const ProfessionRecord& record : records) {
            EXPECT_LE(record.name.size(), kProfessionNameMax);
            EXPECT_LE(record.trueName.size(), kProfessionNameMax);
            EXPECT_GE(record.parent, -1);
            EXPECT_LT(record.parent, static_cast<std::int32_t>(records.size()));
            for (const ProfessionSkill& skill : record.skills) EXPECT_LT(skill.id, kProfessionSkillNames);
        }
    }
}

TEST(ProfessionFile, AHugeDescriptionNumberLeavesRoomForTheTextAfterIt) {
    const auto records = Read("Begin\n\tName\tWarrior\n\tDesc\t99999999999999\nEnd\n");
    ASSERT_EQ(records.size(), 1u);
    // The number is held one below the largest 32-bit value, so adding one to it still cannot
    // overflow.
    EXPECT_EQ(records[0].description, std::numeric_limits<std::int32_t>::max() - 1);
}

TEST(ProfessionFile, MalformedCases) {
    struct Case {
        const char* what;
        std::size_t count;
        std::string firstName;
    };
    const auto hostile = datagen::HostileProfessionTexts();
    // The names must match those in the datagen list exactly, because each case finds its text by
    // name and not by position. A name that is not found stops the test at the ASSERT_NE before
    // the iterator is used.
    const Case cases[] = {
        {"a stray End", 1, "A"},
        {"keys before Begin", 1, "A"},
        {"a Begin without End", 1, "A"},
        {"a 200-character name", 1, std::string(kProfessionNameMax, 'N')},
        {"Children naming a missing record", 2, "A"},
        {"End inside a TrueName", 1, "A"},
        {"254-character lines", 1, std::string(kProfessionNameMax, 'L')},
        {"CR-only line ends", 6, "Warrior"},
        {"no final line end", 6, "Warrior"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = std::find_if(hostile.begin(), hostile.end(),
                                        [&](const datagen::HostileText& h) { return h.what == c.what; });
        ASSERT_NE(found, hostile.end());
        const auto records = Read(found->text);
        ASSERT_EQ(records.size(), c.count);
        EXPECT_EQ(records[0].name, c.firstName);
    }
}

// "End" is found inside "Endless", so the line closes the record and its TrueName is never stored.
// The real End line further down does not add the record a second time, so the count stays at one.
TEST(ProfessionFile, EndInsideATrueNameEndsTheRecordBeforeItsKeysAfter) {
    const auto records = Read("Begin\nName A\nTrueName \"The Endless\"\nDesc 4\nEnd\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].trueName, "");
    // The line with "End" listed the record; Desc still reaches it.
    EXPECT_EQ(records[0].description, 4);
}

// With quotes, the text between them is taken and whatever follows is dropped. Without quotes, the
// spaces before the value are skipped and the rest of the line is kept, inner spaces included.
TEST(ProfessionFile, TrueNameTakesTheQuotedTextElseTheRest) {
    EXPECT_EQ(Read("Begin\nTrueName \"Sir Knight\" junk\nEnd\n")[0].trueName, "Sir Knight");
    EXPECT_EQ(Read("Begin\nTrueName   Plain text\nEnd\n")[0].trueName, "Plain text");
}

// An unknown skill keeps its place and its value but gets id -1, so later skills do not move up.
// Places beyond the list are filled with {0, 0}. Id 0 is also Alchemy, so the id alone does not
// mark an unused place.
TEST(ProfessionFile, FirstThreeSkillsCountMissingOnesAsNone) {
    const auto records = Read("Begin\nName A\nSkill Juggling 50\nSkill Magery 20\nEnd\n");
    const auto skills = FirstThreeSkills(records[0]);
    EXPECT_EQ(skills[0], (ProfessionSkill{-1, 50}));
    EXPECT_EQ(skills[1], (ProfessionSkill{25, 20}));
    EXPECT_EQ(skills[2], (ProfessionSkill{0, 0}));
}

// A names B before B's record has been read, so links cannot depend on the order of the records.
// Both parents are valid indexes, yet following them upwards never reaches -1, so a walk up the
// parents needs a stop of its own.
TEST(ProfessionFile, ParentCycleLinksEachToTheOther) {
    const auto records = Read("Begin\nName A\nChildren B\nEnd\nBegin\nName B\nChildren A\nEnd\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].parent, 1);
    EXPECT_EQ(records[1].parent, 0);
}

// The whole name must match, whatever its case: "Alchem" is not accepted for "Alchemy". The 49
// names take ids 0 to 48, and an unknown or empty name gives -1.
TEST(ProfessionFile, SkillIdFromName) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Alchemy", 0}, {"alchemy", 0},     {"ITEMID", 3}, {"Swordsmanship", 40}, {"Stealth", 47},
        {"Disarm", 48}, {"Necromancy", -1}, {"", -1},      {"Alchem", -1},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(SkillIdFromName(name), id) << name;
    EXPECT_EQ(ProfessionSkillNames().size(), 49u);
}

// Labels run up to the first empty entry, at index m; the introduction follows at m + 1 and the
// long text for label n at m + 2 + n. In shortTexts m is 2, so -1 reads entry 3, "Intro", and 0
// joins "L0" with entry 4, "T0". Label 1 would need entry 5, which is past the end, so there is no
// text at all, not even the label.
TEST(ProfessionText, DescriptionIndexing) {
    const auto sample = datagen::SampleProfessionEntries();
    // With no empty entry m becomes the count, 3, so both the introduction and the long texts fall
    // past the end.
    const std::vector<std::u16string> noneEmpty{u"L0", u"L1", u"L2"};
    const std::vector<std::u16string> shortTexts{u"L0", u"L1", u"", u"Intro", u"T0"};
    struct Case {
        const char* what;
        const std::vector<std::u16string>* entries;
        std::int32_t n;
        std::optional<std::u16string> text;
    };
    const Case cases[] = {
        {"introduction", &sample, -1, u"Choose a profession."},
        {"advanced", &sample, 0, u"Advanced\nAbout Advanced"},
        {"a record", &sample, 3, u"Knight\nAbout Knight"},
        {"beyond the labels", &sample, 7, std::nullopt},
        {"far out", &sample, 1000000, std::nullopt},
        {"negative", &sample, -2, std::nullopt},
        {"none empty: m is the count", &noneEmpty, -1, std::nullopt},
        {"none empty: no long text", &noneEmpty, 0, std::nullopt},
        {"long text missing", &shortTexts, 1, std::nullopt},
        {"long text present", &shortTexts, 0, u"L0\nT0"},
        {"short introduction", &shortTexts, -1, u"Intro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProfessionDescriptionText(*c.entries, c.n), c.text);
    }
    EXPECT_EQ(ProfessionDescriptionText({}, -1), std::nullopt);
}

// Everything up to the first ".END" is an introduction and is skipped; slot 0 is the block after
// it. The marker matches in any case, and the entries of a block are joined with an empty line
// between them. In runsOut the only block ends at the last entry, so slot 1 finds nothing. A last
// block without a marker still counts.
TEST(ProfessionText, CityText) {
    const auto sample = datagen::SampleCityEntries();
    const std::vector<std::u16string> runsOut{u"intro", u".END", u"c0", u".end"};
    const std::vector<std::u16string> unended{u"intro", u".End", u"c0 a", u"c0 b"};
    struct Case {
        const char* what;
        const std::vector<std::u16string>* entries;
        std::int32_t slot;
        std::optional<std::u16string> text;
    };
    const Case cases[] = {
        {"slot 2", &sample, 2, u"c2 p1\n\nc2 p2"},
        {"slot 0", &sample, 0, u"c0 p1\n\nc0 p2"},
        {"slot 8", &sample, 8, u"c8 p1\n\nc8 p2"},
        {"slot 9: blocks run out", &sample, 9, std::nullopt},
        {"negative", &sample, -1, std::nullopt},
        {"one block only", &runsOut, 1, std::nullopt},
        {"last block without .END", &unended, 0, u"c0 a\n\nc0 b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StartingCityText(*c.entries, c.slot), c.text);
    }
}

// The slider at `changed` keeps its value, and the other two take up the difference until the
// total is right again: 65 for stats, 100 for skills. {30, 11, 10} adds up to 51, so the missing
// 14 are shared as 7 and 7, giving 18 and 17. A slider already at its minimum gives nothing, so in
// {10, 30, 45} the whole excess of 20 comes off the last one.
TEST(Sliders, Rebalance) {
    struct Case {
        const char* what;
        std::array<std::int32_t, 3> values;
        std::size_t changed;
        SliderLimits limits;
        std::array<std::int32_t, 3> result;
    };
    const Case cases[] = {
        {"strength 44 to 30", {30, 11, 10}, 0, kStatSliders, {30, 18, 17}},
        {"strength 10 to 45: intelligence held at 10", {45, 28, 27}, 0, kStatSliders, {45, 10, 10}},
        {"skill dragged to 50 from 50/50/0", {50, 50, 50}, 2, kSkillSliders, {25, 25, 50}},
        {"no difference", {20, 20, 25}, 1, kStatSliders, {20, 20, 25}},
        {"a slider at its minimum stays", {10, 30, 45}, 1, kStatSliders, {10, 30, 25}},
        {"strength 44 to 10", {10, 11, 10}, 0, kStatSliders, {10, 28, 27}},
        {"the minimum takes nothing more", {10, 45, 20}, 2, kStatSliders, {10, 35, 20}},
        {"raising one: the other at its maximum", {10, 45, 40}, 2, kStatSliders, {10, 15, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto values = c.values;
        Rebalance(values, c.changed, c.limits);
        EXPECT_EQ(values, c.result);
    }
}

// The thumb's place is the value's share of the maximum over 96 steps, rounded down: 10 of 45
// gives 21. Reading back spreads the same 96 steps from minimum to maximum, so 21 gives 10 + 21 *
// 35 / 96, which is 17. A stat therefore does not always come back as the value it was placed
// with.
TEST(Sliders, ThumbPlaces) {
    const std::array<std::int32_t, 4> cases[] = {
        // value, maximum, thumb x, value read back at that x (minimum 10 for stats, 0 for skills)
        {10, 45, 21, 17}, {45, 45, 96, 45}, {0, 50, 0, 0}, {50, 50, 96, 50}, {25, 50, 48, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SliderThumbX(c[0], c[1]), c[2]) << c[0];
        EXPECT_EQ(SliderValueAt(c[2], c[1] == 45 ? 10 : 0, c[1]), c[3]) << c[0];
    }
    // Places beyond either end of the track are held to the minimum and the maximum.
    EXPECT_EQ(SliderValueAt(-5, 10, 45), 10);
    EXPECT_EQ(SliderValueAt(500, 10, 45), 45);
    // A maximum of zero must give place 0 and not be divided by.
    EXPECT_EQ(SliderThumbX(10, 0), 0);
}

}  // namespace

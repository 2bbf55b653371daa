// Seasons: the land tables and the static rules.
#include <gtest/gtest.h>

#include "shared/base/world/Season.h"

namespace {

// Sets a season, looks up a tile and compares it with the expected one, row by row. The season is
// global state that the lookups read without being passed it, so each row sets it first and
// TearDown puts kClearedWorldSeason back. Rows whose tile equals the expected one prove that it is
// left alone.
struct SeasonCase {
    std::int32_t season, tile, expected;
};

class SeasonTables : public ::testing::Test {
protected:
    void TearDown() override { SetSeason(kClearedWorldSeason); }
};

TEST_F(SeasonTables, LandTilesChangeOnlyInSeasonThree) {
    // Tiles 809 and 810 mark the end of a changed run: 804 and 809 both move up by 109, 810 stays.
    // Numbers outside the table, 0x4000 and -1, come back unchanged.
    const SeasonCase cases[] = {
        {3, 196, 282},  {0, 196, 196},       {1, 196, 196},       {2, 196, 196}, {4, 196, 196},
        {3, 1540, 285}, {3, 206, 1472},      {3, 804, 913},       {3, 809, 918}, {3, 810, 810},
        {3, 0, 0},      {3, 0x3FFF, 0x3FFF}, {3, 0x4000, 0x4000}, {3, -1, -1},
    };
    for (const SeasonCase& c : cases) {
        SetSeason(c.season);
        EXPECT_EQ(SeasonLandTile(c.tile), c.expected) << "season " << c.season << " tile " << c.tile;
    }
}

TEST_F(SeasonTables, StaticsFollowTheRulesOfSeasonsZeroTwoAndFour) {
    // Tile 3248 is tried in all five seasons, and 1234 has no rule in the three seasons that
    // change statics.
    const SeasonCase cases[] = {
        {4, 3248, 7086}, {2, 3248, 6946}, {0, 3248, 3149}, {1, 3248, 3248}, {3, 3248, 3248},
        {2, 3278, 3279}, {2, 3303, 3304}, {2, 3212, 3270}, {4, 3233, 7086}, {4, 3260, 7053},
        {4, 7038, 7732}, {0, 3348, 3371}, {0, 1234, 1234}, {2, 1234, 1234}, {4, 1234, 1234},
    };
    for (const SeasonCase& c : cases) {
        SetSeason(c.season);
        EXPECT_EQ(SeasonStaticTile(c.tile), c.expected) << "season " << c.season << " tile " << c.tile;
    }
}

}  // namespace

// Seasons: the land tables, built on first use, and the fixed static rules.
#include "shared/base/world/Season.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// Replaces land and static tile numbers by those of the current season. SetSeason stores the
// number, and both lookups read it on each call, so a change shows from the next lookup on. Land
// goes through tables indexed by tile, statics through fixed rules for seasons 0, 2 and 4. A tile
// or season without a rule gives the tile back unchanged.
std::int32_t g_season = kClearedWorldSeason;

constexpr std::int32_t kLandTiles = 0x4000;
// Covers seasons 0 to 3. Season 4 has static rules but no land table, so SeasonLandTile returns
// its tiles as they are.
constexpr std::int32_t kLandTableSeasons = 4;

using LandTable = std::vector<std::uint16_t>;

// Only season 3 changes land (its ground turns to snow); the others keep every tile.
std::array<LandTable, kLandTableSeasons> BuildLandTables() {
    std::array<LandTable, kLandTableSeasons> tables;
    // Every table starts by mapping each tile to itself, so the rules below need to name only the
    // exceptions.
    for (LandTable& table : tables) {
        table.resize(kLandTiles);
        for (std::int32_t i = 0; i < kLandTiles; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
    }
    LandTable& snow = tables[3];
    // Sends every listed tile to the same replacement: 196 and 1521 both become 282. The index is
    // not checked, so listed tiles must be below 0x4000.
    auto set = [&](std::initializer_list<std::int32_t> from, std::int32_t to) {
        for (std::int32_t tile : from) snow[static_cast<std::size_t>(tile)] = static_cast<std::uint16_t>(to);
    };
    set({196, 248, 1521, 1529}, 282);
    set({197, 249, 1522, 1530, 1533, 1536}, 283);
    set({198, 250, 1523, 1531, 1534, 1537, 1539}, 284);
    set({199, 251, 1524, 1532, 1535, 1538, 1540}, 285);
    set({206}, 1472);
    // Maps a run onto a run with the order kept: 804 to 809 become 913 to 918, so 806 gives 915.
    for (std::int32_t i = 0; i < 6; ++i)
        snow[static_cast<std::size_t>(804 + i)] = static_cast<std::uint16_t>(913 + i);
    return tables;
}

// The first call builds all four tables, 65536 entries together; later calls return the same ones.
const std::array<LandTable, kLandTableSeasons>& LandTables() {
    static const std::array<LandTable, kLandTableSeasons> tables = BuildLandTables();
    return tables;
}

bool In(std::int32_t tile, std::initializer_list<std::int32_t> list) {
    for (std::int32_t t : list)
        if (t == tile) return true;
    return false;
}
// Both ends belong to the range.
bool Between(std::int32_t tile, std::int32_t first, std::int32_t last) {
    return tile >= first && tile <= last;
}

// Expects the original tile, not one already replaced. 3239 becomes 3204 here, and passing that on
// to the season 2 rules would give 6946 where 3239 itself gives 3144.
std::int32_t Season0Static(std::int32_t t) {
    switch (t) {
        case 3239:
            return 3204;
        case 3244:
            return 3142;
        case 3245:
            return 3144;
        case 3246:
        case 3253:
            return 3146;
        case 3247:
            return 3150;
        case 3248:
            return 3149;
        case 3254:
        case 3341:
        case 3348:
            return 3371;
        case 3340:
            return 3369;
        case 3342:
            return 3262;
        case 3343:
            return 3263;
        case 3344:
            return 3264;
        case 3345:
            return 3207;
        case 3346:
            return 3128;
        case 3347:
            return 3375;
        default:
            return t;
    }
}

std::int32_t Season2Static(std::int32_t t) {
    if (In(t, {3204, 3248})) return 6946;
    if (Between(t, 3211, 3214)) return 3270;
    if (In(t, {3230, 3305})) return 3391;
    // Each of these turns into the next tile number, 3278 into 3279. None of the results is itself
    // in the list, so a second pass would not move them further.
    if (In(t, {3278, 3281, 3284, 3291, 3294, 3297, 3300, 3303})) return t + 1;
    switch (t) {
        case 3239:
            return 3144;
        case 3244:
            return 6943;
        case 3245:
            return 6944;
        case 3246:
            return 6945;
        case 3247:
            return 3341;
        case 3253:
            return 3344;
        case 3254:
            return 3371;
        case 3271:
            return 3150;
        case 3306:
            return 3392;
        case 3477:
            return 3479;
        case 3481:
            return 3483;
        default:
            return t;
    }
}

// The groups and the single cases do not overlap, so their order has no effect now. A tile added
// to two of them would take the first match: the lists are tried from the top and the switch last.
std::int32_t Season4Static(std::int32_t t) {
    if (In(t, {3127, 3128, 3143, 3146, 3147, 3149, 3212, 3213, 3219, 3220,
               3224, 3255, 3269, 3344, 3346, 3347, 3352, 3353, 3373, 3375}) ||
        Between(t, 3231, 3236) || Between(t, 3248, 3252) || Between(t, 3340, 3342))
        return 7086;
    if (In(t, {3141, 3144, 3150, 3205, 3239, 3246, 3247, 3253, 3349, 3369})) return 7068;
    if (In(t, {3142, 3145, 3254})) return 7069;
    if (In(t, {3204, 3211})) return 7044;
    if (In(t, {3214, 3225, 3244, 3350}) || Between(t, 3257, 3262)) return 7053;
    if (In(t, {3345, 3348, 3351})) return 4651;
    switch (t) {
        case 3148:
            return 6934;
        case 3230:
            return 4482;
        case 3245:
            return 6881;
        case 3256:
            return 7402;
        case 3271:
            return 6925;
        case 3305:
            return 3799;
        case 3306:
            return 3391;
        case 3343:
            return 6940;
        case 3371:
            return 6933;
        case 7038:
            return 7732;
        default:
            return t;
    }
}

}  // namespace

std::int32_t CurrentSeason() {
    return g_season;
}

// Takes any number; one without rules simply makes both lookups return their input.
void SetSeason(std::int32_t season) {
    g_season = season;
}

std::int32_t SeasonLandTile(std::int32_t tile) {
    // Guards the two unchecked indexes below. In season 3, tile 197 gives 283, while tile 0x4000
    // is past the table and comes back as it is.
    if (tile < 0 || tile >= kLandTiles || g_season < 0 || g_season >= kLandTableSeasons) return tile;
    return LandTables()[static_cast<std::size_t>(g_season)][static_cast<std::size_t>(tile)];
}

// Seasons 1 and 3 fall to the default, so the snow of season 3 changes land but leaves statics
// alone. Tile 3254 becomes 3371 in seasons 0 and 2, and 7069 in season 4.
std::int32_t SeasonStaticTile(std::int32_t tile) {
    switch (g_season) {
        case 0:
            return Season0Static(tile);
        case 2:
            return Season2Static(tile);
        case 4:
            return Season4Static(tile);
        default:
            return tile;
    }
}

// The container window tables.
#include "shared/base/gumps/ContainerTables.h"

#include <array>

namespace {

// Three constant arrays answer what a container window looks and sounds like. An item graphic is
// first turned into a window art, and that art number is then the key for both the item area and
// the sounds. Each lookup scans its array from the front and returns the first match, or a fixed
// fallback when no row fits, so no lookup reports an error. Nothing here changes at run time, so
// the calls need no order.
struct GraphicRange {
    std::int32_t first, last, art;
};

// Both ends of a range are inclusive and no two ranges overlap, so the order of rows does not
// affect the result. Graphic 2605 lies in 2604 to 2607 and gives art 81, while 2609 gives art 72.
constexpr std::array kGumpArts = {
    GraphicRange{2448, 2448, 65},   GraphicRange{2476, 2476, 65},   GraphicRange{2481, 2481, 65},
    GraphicRange{2472, 2472, 75},   GraphicRange{3712, 3712, 75},   GraphicRange{2473, 2473, 68},
    GraphicRange{3644, 3647, 68},   GraphicRange{3710, 3710, 68},   GraphicRange{2474, 2474, 67},
    GraphicRange{3709, 3709, 67},   GraphicRange{2475, 2475, 74},   GraphicRange{3708, 3708, 74},
    GraphicRange{2480, 2480, 60},   GraphicRange{2482, 2482, 60},   GraphicRange{3701, 3701, 60},
    GraphicRange{3705, 3705, 60},   GraphicRange{2604, 2607, 81},   GraphicRange{2612, 2615, 81},
    GraphicRange{2620, 2635, 81},   GraphicRange{2608, 2611, 72},   GraphicRange{2616, 2619, 72},
    GraphicRange{2636, 2637, 78},   GraphicRange{2640, 2641, 78},   GraphicRange{2638, 2639, 79},
    GraphicRange{2642, 2643, 79},   GraphicRange{2711, 2718, 77},   GraphicRange{3612, 3612, 2350},
    GraphicRange{4013, 4013, 2350}, GraphicRange{3648, 3649, 66},   GraphicRange{3650, 3651, 73},
    GraphicRange{3702, 3702, 61},   GraphicRange{3703, 3704, 62},   GraphicRange{3707, 3707, 62},
    GraphicRange{3711, 3711, 62},   GraphicRange{3715, 3715, 62},   GraphicRange{4011, 4011, 62},
    GraphicRange{4014, 4014, 62},   GraphicRange{4104, 4104, 62},   GraphicRange{5453, 5453, 62},
    GraphicRange{6464, 6464, 62},   GraphicRange{6870, 6871, 62},   GraphicRange{3706, 3706, 63},
    GraphicRange{4006, 4006, 2330}, GraphicRange{7774, 7774, 82},   GraphicRange{11000, 11000, 71},
    GraphicRange{15973, 15973, 76}, GraphicRange{16019, 16019, 76}, GraphicRange{16046, 16046, 76},
    GraphicRange{16057, 16057, 76},
};

struct AreaRow {
    std::int32_t art;
    ClipRect area;
};

// Every art that kGumpArts can yield has a row here, and so has the fallback art 9. A new art
// there needs a row here too, or its items get the general 200 by 200 area.
constexpr std::array kAreas = {
    AreaRow{7, {30, 30, 270, 170}},   AreaRow{9, {20, 85, 124, 196}},   AreaRow{60, {44, 65, 186, 159}},
    AreaRow{61, {29, 34, 137, 128}},  AreaRow{62, {33, 36, 142, 148}},  AreaRow{63, {19, 47, 182, 123}},
    AreaRow{64, {16, 38, 152, 125}},  AreaRow{65, {35, 38, 145, 116}},  AreaRow{66, {18, 105, 162, 178}},
    AreaRow{73, {18, 105, 162, 178}}, AreaRow{74, {18, 105, 162, 178}}, AreaRow{67, {16, 51, 184, 124}},
    AreaRow{75, {16, 51, 184, 124}},  AreaRow{68, {20, 10, 170, 100}},  AreaRow{71, {16, 10, 148, 138}},
    AreaRow{72, {16, 10, 154, 94}},   AreaRow{81, {16, 10, 154, 94}},   AreaRow{76, {46, 74, 196, 184}},
    AreaRow{77, {76, 12, 140, 68}},   AreaRow{78, {24, 96, 196, 152}},  AreaRow{79, {24, 96, 196, 152}},
    AreaRow{82, {0, 0, 110, 62}},     AreaRow{2330, {0, 0, 282, 230}},  AreaRow{2350, {0, 0, 282, 210}},
};

struct SoundRow {
    std::int32_t art;
    ContainerSounds sounds;
};

// Each pair is open sound, then close sound: art 62 opens with 47 and closes with 46. Arts 9, 71,
// 82, 2330 and 2350 have no row and stay silent.
constexpr std::array kSounds = {
    SoundRow{60, {72, 88}}, SoundRow{61, {72, 88}}, SoundRow{63, {79, 88}}, SoundRow{65, {79, 88}},
    SoundRow{62, {47, 46}}, SoundRow{72, {47, 46}}, SoundRow{77, {47, 46}}, SoundRow{81, {47, 46}},
    SoundRow{66, {45, 44}}, SoundRow{67, {45, 44}}, SoundRow{68, {45, 44}}, SoundRow{73, {45, 44}},
    SoundRow{74, {45, 44}}, SoundRow{75, {45, 44}}, SoundRow{76, {45, 44}}, SoundRow{78, {45, 44}},
    SoundRow{79, {45, 44}},
};

}  // namespace

std::int32_t GetContainerGumpArt(std::int32_t graphic) {
    for (const GraphicRange& row : kGumpArts)
        if (graphic >= row.first && graphic <= row.last) return row.art;
    return 9;
}

ClipRect GetContainerItemArea(std::int32_t art) {
    for (const AreaRow& row : kAreas)
        if (row.art == art) return row.area;
    return {0, 0, 200, 200};
}

// Tells a listed area from the fallback, which the rectangle returned by GetContainerItemArea
// alone does not show.
bool HasContainerItemArea(std::int32_t art) {
    for (const AreaRow& row : kAreas)
        if (row.art == art) return true;
    return false;
}

ContainerSounds GetContainerSounds(std::int32_t art) {
    for (const SoundRow& row : kSounds)
        if (row.art == art) return row.sounds;
    return {};
}

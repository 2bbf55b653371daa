#include "Animations.h"

#include "Anim.h"
#include "IndexedFiles.h"

namespace datagen {

namespace {

using namespace sampleanim;

constexpr std::int32_t kPeople = 35000, kPeopleStride = 175;
constexpr std::int32_t kMonsters = 0, kMonsterStride = 110;
constexpr std::int32_t kAnimals = 22000, kAnimalStride = 65;

// Frame pixels over rows top..bottom and columns left..right from the anchor; index(row, column).
template <class Fn>
AnimFrameSpec Frame(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, Fn index) {
    AnimFrameSpec f;
    f.centreX = static_cast<std::int16_t>(-left);
    f.centreY = static_cast<std::int16_t>(-bottom);
    f.width = static_cast<std::int16_t>(right - left);
    f.height = static_cast<std::int16_t>(bottom - top);
    for (std::int32_t y = top; y < bottom; ++y) {
        AnimRunSpec run{left, y, {}};
        for (std::int32_t x = left; x < right; ++x) run.pixels.push_back(index(y, x));
        f.runs.push_back(std::move(run));
    }
    return f;
}

std::array<std::uint16_t, 256> SamplePalette() {
    auto p = GreyRampPalette();
    // Strong colours for worn animations (not grey, so partial hues leave them).
    constexpr std::uint16_t kColours[] = {0x7C00,          0x03E0, 0x001F, 0x7FE0, 0x7C1F, 0x03FF,
                                          0x4210 | 0x7C00, 0x3DE0, 0x0210, 0x5000, 0x0140, 0x000A};
    for (std::size_t i = 0; i < std::size(kColours); ++i) p[kFirstLayerColour + i] = kColours[i];
    return p;
}

// A body: a grey ramp from dark feet to light head, a bar at the top as wide as the facing column
// + 1 (so the facing shows) and an arrow-like notch on the right.
AnimFrameSpec BodyFrame(std::int32_t column) {
    return Frame(-8, -44, 8, 0, [&](std::int32_t y, std::int32_t x) -> std::uint8_t {
        if (y < -40 && x < -8 + 3 * (column + 1)) return 250;
        if (y > -30 && y < -24 && x >= 5) return 10;
        return static_cast<std::uint8_t>(40 + (-y) * 3);
    });
}

// A worn animation: a band of its own colour at its height on the body.
AnimFrameSpec WornFrame(std::uint8_t colour, std::int32_t top, std::int32_t bottom, std::int32_t left = -9,
                        std::int32_t right = 9) {
    return Frame(left, top, right, bottom, [&](std::int32_t, std::int32_t) { return colour; });
}

// People's walking and running, in peace and war, on foot and mounted.
constexpr std::int32_t kMovingActions[] = {0, 1, 2, 3, 15, 23, 24};

struct Worn {
    std::int32_t animation;
    std::int32_t top, bottom, left, right;
};

void AddGroup(std::vector<Item>& items, std::int32_t number, std::vector<AnimFrameSpec> frames) {
    AnimGroupSpec g;
    g.palette = SamplePalette();
    g.frames = std::move(frames);
    items.push_back({number, EncodeAnimGroup(g), 0});
}

// A group whose frame `at` is `frame` and whose earlier frames are missing.
std::vector<AnimFrameSpec> OnlyFrame(std::size_t at, AnimFrameSpec frame) {
    std::vector<AnimFrameSpec> frames(at + 1);
    for (std::size_t i = 0; i < at; ++i) frames[i].missing = true;
    frames[at] = std::move(frame);
    return frames;
}

}  // namespace

std::vector<StaticTileRecord> SampleEquipmentTiles() {
    // {tile, flags, weight, layer, value, animation, hue, light, height, name}
    return {
        {kShirt, 0x40000 | 0x4000, 1, 5, 0, 420, 0, 0, 0, "shirt"},
        {kCloak, 0x4000, 1, 20, 0, 421, 0, 0, 0, "cloak"},
        {kHelmet, 0x4000, 1, 6, 0, 422, 0, 0, 0, "helmet"},
        {kBoots, 0x4000, 1, 3, 0, 423, 0, 0, 0, "boots"},
        {kSword, 0x4000, 1, 1, 0, 611, 0, 0, 0, "sword"},
        {kTorch, 0x800000 | 0x4000, 1, 2, 0, 577, 0, 1, 0, "torch"},
        {kSkirt, 0x4000, 1, 13, 0, 538, 0, 0, 0, "skirt"},
        {kRobe, 0x4000, 1, 22, 0, 430, 0, 0, 0, "robe"},
        {kHorse, 0x4000, 1, 25, 0, 410, 0, 0, 0, "horse"},
    };
}

void WriteSampleAnimations(const Install& install) {
    std::vector<Item> items;
    const Worn worn[] = {{420, -34, -20, -9, 9}, {421, -36, -6, -10, 10}, {422, -46, -38, -6, 6},
                         {423, -6, 0, -8, 8},    {611, -30, -10, 8, 14},  {577, -30, -16, -14, -8},
                         {538, -20, -8, -9, 9},  {986, -20, -4, -10, 10}, {430, -38, -2, -10, 10}};
    for (const std::int32_t body : {400, 401}) {
        const std::int32_t base = kPeople + (body - 400) * kPeopleStride;
        for (std::int32_t column = 0; column < 5; ++column) {
            AddGroup(items, base + column + 5 * 4, {BodyFrame(column)});   // at rest
            AddGroup(items, base + column + 5 * 25, {BodyFrame(column)});  // mounted at rest
            // On the move, so that a person walking stays in the picture: one frame a group.
            for (const std::int32_t action : kMovingActions)
                AddGroup(items, base + column + 5 * action, {BodyFrame(column)});
            AddGroup(items, base + column + 5 * 21,
                     OnlyFrame(5, Frame(-20, -10, 20, 0,
                                        [](auto y, auto) { return static_cast<std::uint8_t>(60 - y * 4); })));
        }
    }
    for (std::size_t i = 0; i < std::size(worn); ++i) {
        const Worn& w = worn[i];
        const auto colour = static_cast<std::uint8_t>(kFirstLayerColour + i);
        const std::int32_t base = kPeople + (w.animation - 400) * kPeopleStride;
        for (std::int32_t column = 0; column < 5; ++column) {
            for (const std::int32_t action : {4, 25})
                AddGroup(items, base + column + 5 * action,
                         {WornFrame(colour, w.top, w.bottom, w.left, w.right)});
            for (const std::int32_t action : kMovingActions)
                AddGroup(items, base + column + 5 * action,
                         {WornFrame(colour, w.top, w.bottom, w.left, w.right)});
            AddGroup(items, base + column + 5 * 21, OnlyFrame(5, WornFrame(colour, -8, -2, -18, 18)));
        }
    }
    // The mount: a long brown body under the rider.
    const std::int32_t horse = kPeople + (410 - 400) * kPeopleStride;
    for (std::int32_t column = 0; column < 5; ++column)
        for (const std::int32_t action : {25, 23, 24})  // at rest, walking, running
            AddGroup(items, horse + column + 5 * action, {Frame(-24, -24, 24, 0, [](auto y, auto) {
                         return static_cast<std::uint8_t>(y < -20 ? 207 : 30);
                     })});
    for (std::int32_t column = 0; column < 5; ++column) {
        // A monster at rest (action 1), its corpse (action 2, frame 3).
        AddGroup(items, kMonsters + kMonster * kMonsterStride + column + 5 * 1,
                 {Frame(-12, -20, 12, 0, [](auto y, auto) { return static_cast<std::uint8_t>(100 - y); })});
        AddGroup(items, kMonsters + kMonster * kMonsterStride + column + 5 * 2,
                 OnlyFrame(3, Frame(-14, -6, 14, 0, [](auto, auto) { return std::uint8_t{90}; })));
        // A tall body whose picture reaches 100 rows below its foot: it is filed in bands.
        AddGroup(
            items, kMonsters + kTallBody * kMonsterStride + column + 5 * 1,
            {Frame(-10, -30, 10, 100, [](auto y, auto) { return static_cast<std::uint8_t>(60 + y / 2); })});
        // An animal at rest (action 2).
        AddGroup(items, kAnimals + (kAnimal - 200) * kAnimalStride + column + 5 * 2,
                 {Frame(-16, -12, 16, 0, [](auto, auto) { return std::uint8_t{120}; })});
    }
    WriteIndexed(install, kFileAnimIdx, items);

    // Walk and run ticks per body: 4 and 2, the animal 6 and 3.
    std::vector<std::uint8_t> info;
    for (std::int32_t body = 0; body < 1000; ++body) {
        info.push_back(body == kAnimal ? 6 : 4);
        info.push_back(body == kAnimal ? 3 : 2);
    }
    install.writeFile("animinfo.mul", info);
}

}  // namespace datagen

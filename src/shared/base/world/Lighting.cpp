// Lighting: the light shapes, the light levels and the two lighting passes.
#include "shared/base/world/Lighting.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <filesystem>
#include <memory>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CMMF.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/CircleTrans.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Darkens a window rectangle to the current light level and lets the light sources in view lower
// that darkness around them. A pass gathers the sources that are shown and not blocked, then works
// block by block: fill a buffer with the ambient darkness, subtract the overlapping light shapes,
// and hand the result to a span operation that scales the target's pixels. The coloured pass keeps
// three darkness values per pixel, the plain pass one. Shapes, levels and hooks live in one shared
// state, so startup must load the shapes before a pass can find lights.
constexpr std::int32_t kBlockWidth = 64;
constexpr std::int32_t kBlockHeight = 48;
// DirtyCarriedLights walks this many layers, so a mobile's m_layers must hold at least 26 slots.
constexpr std::size_t kWornLightSlots = 26;

// The brightening tables by shape value.
constexpr std::array<std::uint8_t, 32> kT1 = {0,  1,  2,  4,  6,  8,  11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                                              31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
// The tables differ in how early a light starts to show: at shape value 16, kT1 gives 31, kT2
// gives 5, kT3 gives 1 and kT4 still gives 0.
constexpr std::array<std::uint8_t, 32> kT2 = {0, 0, 0, 0, 0, 0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                              5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr std::array<std::uint8_t, 32> kT3 = {0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                              1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
constexpr std::array<std::uint8_t, 32> kT4 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Both ends belong to the range, so a single graphic has first equal to last.
struct GraphicRange {
    std::int32_t first, last;
    LightKernel kernel;
};
// KernelForGraphic takes the first range that matches, so order would matter if a new range
// overlapped an old one.
constexpr GraphicRange kKernelRanges[] = {
    {7885, 7890, LightKernel::Green},      {14612, 14633, LightKernel::Green},
    {15874, 15883, LightKernel::Green},    {3948, 3948, LightKernel::BlueWhite},
    {8148, 8148, LightKernel::BlueWhite},  {3676, 3690, LightKernel::Violet},
    {14662, 14692, LightKernel::Violet},   {14695, 14714, LightKernel::Violet},
    {4012, 4012, LightKernel::Fire},       {2555, 2580, LightKernel::Fire},
    {3553, 3562, LightKernel::SoftFire},   {4846, 4941, LightKernel::SoftFire},
    {12394, 12955, LightKernel::SoftFire}, {13371, 13420, LightKernel::SoftFire},
    {13639, 13644, LightKernel::SoftFire}, {14732, 14751, LightKernel::SoftFire},
    {15911, 15930, LightKernel::SoftFire}, {3633, 3635, LightKernel::Red},
    {6587, 6587, LightKernel::Red},        {7979, 7979, LightKernel::Red},
    {4017, 4017, LightKernel::Yellow},     {6522, 6569, LightKernel::Yellow},
    {6571, 6582, LightKernel::Yellow},     {5703, 5703, LightKernel::PaleYellow},
    {6217, 6224, LightKernel::PaleYellow}, {6227, 6234, LightKernel::PaleYellow},
    {3629, 3632, LightKernel::DimWhite},
};

// Owns the shapes that PlacedLight points into. The shapes hold copies of the file's values, so
// they do not depend on the two mappings staying open. One bit per light type in reported keeps a
// missing shape from being reported on every frame.
struct LightState {
    LightShapes shapes;
    std::bitset<kLightTypeCount> reported;
    std::unique_ptr<CMMF> index, data;
    LightLevels levels;
    LightingHooks hooks;
};
// Built on first use, so callers need no set-up before they read or set a level.
LightState& State() {
    static LightState state;
    return state;
}

// Stops at 0, because a wrapped unsigned result would turn a bright spot into deep darkness.
std::uint8_t Sub(std::uint8_t darkness, std::uint8_t light) {
    return darkness > light ? static_cast<std::uint8_t>(darkness - light) : 0;
}

// Darkness travels to the span operations as the "source" pixels: red, green and blue
// darkness in the three 5-bit fields of a word, or one darkness 0..31 (32 and above: unlit).
std::uint16_t Darken555(std::uint16_t pixel, std::uint32_t dr, std::uint32_t dg, std::uint32_t db) {
    // The three table results are joined without shifts, so their entries must already sit in the
    // bit position of their channel. The darkness values index the tables directly and must be
    // 0..31.
    return static_cast<std::uint16_t>(g_channelScaleRed[dr][(pixel >> 10) & 31] |
                                      g_channelScaleGreen[dg][(pixel >> 5) & 31] |
                                      g_channelScaleBlue[db][pixel & 31]);
}
std::uint16_t Darken565(std::uint16_t pixel, std::uint32_t dr, std::uint32_t dg, std::uint32_t db) {
    // One table serves all three channels here, so the results are shifted into place. Green is
    // read from its upper five bits, and its lowest bit (bit 5) comes out clear.
    return static_cast<std::uint16_t>(std::uint32_t{g_channelScale[dr][(pixel >> 11) & 31]} << 11 |
                                      std::uint32_t{g_channelScale[dg][(pixel >> 6) & 31]} << 6 |
                                      g_channelScale[db][pixel & 31]);
}
// Only the target pixel has the 555 layout by choice of format; the darkness word uses 5-5-5
// fields in the 565 form as well, matching what LightRectColored packs.
void DarkenColored555(std::span<std::uint16_t> d, std::span<const std::uint16_t> s) {
    const std::size_t n = std::min(d.size(), s.size());
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Darken555(d[i], (s[i] >> 10) & 31, (s[i] >> 5) & 31, s[i] & 31);
}
void DarkenColored565(std::span<std::uint16_t> d, std::span<const std::uint16_t> s) {
    const std::size_t n = std::min(d.size(), s.size());
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Darken565(d[i], (s[i] >> 10) & 31, (s[i] >> 5) & 31, s[i] & 31);
}
// One darkness serves all three channels. Values of 32 and above are skipped, which also keeps
// them from indexing past the scale tables.
void DarkenPlain555(std::span<std::uint16_t> d, std::span<const std::uint16_t> s) {
    const std::size_t n = std::min(d.size(), s.size());
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] < 32) d[i] = Darken555(d[i], s[i], s[i], s[i]);
}
void DarkenPlain565(std::span<std::uint16_t> d, std::span<const std::uint16_t> s) {
    const std::size_t n = std::min(d.size(), s.size());
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] < 32) d[i] = Darken565(d[i], s[i], s[i], s[i]);
}

// The part of a light's shape inside a block, in window pixels.
bool Overlap(const PlacedLight& light, const ClipRect& block, ClipRect& out) {
    if (light.shape == nullptr || light.shape->values.empty()) return false;
    const ClipRect shape{light.left, light.top, light.left + light.shape->width,
                         light.top + light.shape->height};
    // A shape that only touches the block's edge gives an empty rectangle and counts as no
    // overlap.
    out = IntersectRect(shape, block);
    return out.right > out.left && out.bottom > out.top;
}

// Visits the blocks of r: bands of 48 rows from the top, blocks of 64 columns from the left.
template <typename Visit>
void ForEachBlock(const ClipRect& r, Visit&& visit) {
    // A rectangle 100 wide and 50 high gives blocks of 64 and 36 columns in bands of 48 and 2
    // rows. An empty rectangle gives no visit.
    for (std::int32_t top = r.top; top < r.bottom; top += kBlockHeight)
        for (std::int32_t left = r.left; left < r.right; left += kBlockWidth)
            visit(ClipRect{left, top, std::min(left + kBlockWidth, r.right),
                           std::min(top + kBlockHeight, r.bottom)});
}

// The encoded rows are packed at the block's own width, not at 64, so a narrow block at the right
// edge must be filled with the same stride. Callers pass blocks already cut to the target's
// bounds.
void WriteBlock(const SpanTarget& target, const ClipRect& block, std::span<const std::uint16_t> encoded,
                SpanOp op) {
    const auto width = static_cast<std::size_t>(block.right - block.left);
    for (std::int32_t y = block.top; y < block.bottom; ++y)
        target.Apply(op, block.left, y,
                     encoded.subspan(static_cast<std::size_t>(y - block.top) * width, width));
}

// The window rectangle that a light type's shape covers around (x, y).
bool ShapeRect(std::int32_t type, std::int32_t x, std::int32_t y, PlacedLight& light) {
    // A false result leaves light as it was. On success the kernel is still the caller's to set.
    // The halves are rounded down: a shape 5 wide around x = 100 starts at column 98.
    const LightShape* shape = thelightthingie::Shape(type);
    if (shape == nullptr) return false;
    light.shape = shape;
    light.left = x - shape->width / 2;
    light.top = y - shape->height / 2;
    return true;
}

}  // namespace

// Graphics outside the ranges fall back to White, which lowers the three channels equally.
LightKernel KernelForGraphic(std::int32_t graphic) {
    for (const GraphicRange& range : kKernelRanges)
        if (graphic >= range.first && graphic <= range.last) return range.kernel;
    return LightKernel::White;
}

// Turns one shape value into the amounts taken off the red, green and blue darkness. The level is
// capped at 31 first because it indexes 32-entry tables. Fire at level 10, for example, gives red
// 23, green 11 and blue 0, so the spot keeps its blue darkness and looks orange.
ChannelLight KernelLight(LightKernel kernel, std::uint8_t level) {
    const std::uint8_t L = std::min<std::uint8_t>(level, 31);
    switch (kernel) {
        case LightKernel::Green:
            return {0, kT3[L], 0};
        case LightKernel::BlueWhite:
            return {static_cast<std::uint8_t>(L / 2), static_cast<std::uint8_t>(L / 2), L};
        case LightKernel::Violet:
            return {kT4[L], 0, kT3[L]};
        case LightKernel::Fire:
            return {kT1[L], static_cast<std::uint8_t>(kT1[L] / 2), 0};
        case LightKernel::SoftFire:
            return {kT3[L], static_cast<std::uint8_t>(kT3[L] / 2), 0};
        case LightKernel::Red:
            return {L, 0, 0};
        case LightKernel::Yellow:
            return {kT3[L], kT3[L], 0};
        case LightKernel::PaleYellow:
            return {kT2[L], kT2[L], 0};
        case LightKernel::DimWhite:
            return {kT2[L], kT2[L], kT2[L]};
        case LightKernel::White:
            break;
    }
    return {L, L, L};
}

// Ghosts see without darkness, whatever the levels are. Otherwise the personal level is taken off
// the global one and the result is kept in 0..31, the range the scale tables take.
std::int32_t AmbientDarkness(std::int32_t globalLevel, std::int32_t personalLevel, bool darkNights,
                             bool ghost) {
    if (ghost) return 0;
    // Widened to 64 bits so that neither the difference nor the product below can overflow.
    const std::int64_t l = std::int64_t{globalLevel} - personalLevel;
    // With global 20 and personal 14 the difference is 6, 6 * 3 = 18 exceeds 16, and the darkness
    // becomes 24. With personal 15 it is 5, 5 * 2 = 10 does not, and the darkness stays 5.
    if (darkNights && globalLevel > 12 && l * (l / 2) > 16) return 24;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(l, 0, 31));
}

// Cuts the rectangle to the target, then builds each block's darkness in a stack buffer before
// touching any pixel. Lights therefore add up on the darkness, and a pixel is scaled once however
// many lights reach it.
void LightRectColored(const SpanTarget& target, const ClipRect& r, std::int32_t darkness,
                      std::span<const PlacedLight> lights, bool use565) {
    const auto ambient = static_cast<std::uint8_t>(std::clamp(darkness, 0, 31));
    std::array<std::uint8_t, kBlockWidth * kBlockHeight * 3> buffer;
    std::array<std::uint16_t, kBlockWidth * kBlockHeight> encoded;
    ForEachBlock(IntersectRect(r, target.Bounds()), [&](const ClipRect& block) {
        const std::int32_t width = block.right - block.left;
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(block.bottom - block.top);
        // The buffer is reused from block to block, so its used part must be reset before lights
        // are subtracted.
        std::fill_n(buffer.begin(), 3 * count, ambient);
        // At ambient darkness 0, only blocks that a light overlaps go on to be written.
        bool lit = ambient != 0;
        for (const PlacedLight& light : lights) {
            ClipRect part;
            if (!Overlap(light, block, part)) continue;
            lit = true;
            for (std::int32_t y = part.top; y < part.bottom; ++y) {
                for (std::int32_t x = part.left; x < part.right; ++x) {
                    const ChannelLight amount =
                        KernelLight(light.kernel, light.shape->At(x - light.left, y - light.top));
                    std::uint8_t* cell = &buffer[3 * (static_cast<std::size_t>(y - block.top) *
                                                          static_cast<std::size_t>(width) +
                                                      static_cast<std::size_t>(x - block.left))];
                    // Subtraction that stops at 0 gives the same result in any order, so the order
                    // of the lights does not matter.
                    cell[0] = Sub(cell[0], amount.red);
                    cell[1] = Sub(cell[1], amount.green);
                    cell[2] = Sub(cell[2], amount.blue);
                }
            }
        }
        if (!lit) return;  // darkness 0 everywhere leaves every pixel as it is
        // Each value is at most 31 and fits its 5-bit field. Ambient 20 under a Red light of 12
        // leaves 8, 20, 20, packed as 8 << 10 | 20 << 5 | 20 = 8852.
        for (std::size_t i = 0; i < count; ++i)
            encoded[i] =
                static_cast<std::uint16_t>(buffer[3 * i] << 10 | buffer[3 * i + 1] << 5 | buffer[3 * i + 2]);
        WriteBlock(target, block, std::span<const std::uint16_t>(encoded.data(), count),
                   use565 ? DarkenColored565 : DarkenColored555);
    });
}

// The single-channel counterpart of LightRectColored: a light's kernel is ignored and its raw
// shape values are subtracted.
void LightRectPlain(const SpanTarget& target, const ClipRect& r, std::int32_t darkness,
                    std::span<const PlacedLight> lights, bool use565) {
    const auto ambient = static_cast<std::uint8_t>(std::clamp(darkness, 0, 31));
    std::array<std::uint16_t, kBlockWidth * kBlockHeight> buffer;
    ForEachBlock(IntersectRect(r, target.Bounds()), [&](const ClipRect& block) {
        const std::int32_t width = block.right - block.left;
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(block.bottom - block.top);
        std::fill_n(buffer.begin(), count, ambient);
        if (ambient == 0) return;  // lights only lower the darkness
        for (const PlacedLight& light : lights) {
            ClipRect part;
            if (!Overlap(light, block, part)) continue;
            for (std::int32_t y = part.top; y < part.bottom; ++y) {
                for (std::int32_t x = part.left; x < part.right; ++x) {
                    const std::uint16_t L = light.shape->At(x - light.left, y - light.top);
                    std::uint16_t& d =
                        buffer[static_cast<std::size_t>(y - block.top) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x - block.left)];
                    // The comparison comes first because d is unsigned. From ambient 20, a light
                    // of 12 leaves 8 and a second one of 10 leaves 0.
                    d = d < L ? 0 : std::min<std::uint16_t>(static_cast<std::uint16_t>(d - L), 31);
                }
            }
        }
        WriteBlock(target, block, std::span<const std::uint16_t>(buffer.data(), count),
                   use565 ? DarkenPlain565 : DarkenPlain555);
    });
}

LightLevels& TheLightLevels() {
    return State().levels;
}
// Replaces the level, while the personal level below is a running sum.
void SetGlobalLightLevel(std::int32_t level) {
    State().levels.global = level;
}
// Takes a change, so an effect that ends must pass the negative of what it added.
void AddPersonalLightLevel(std::int32_t delta) {
    State().levels.personal += delta;
}
void ClearLightLevels() {
    State().levels = {};
}

// Worked out anew on each call from the levels, the configuration and the player, so a change in
// any of them shows in the next pass. Without a player, the viewer counts as no ghost.
std::int32_t CurrentDarkness() {
    const CPlayerMobile* player = ThePlayer();
    const bool ghost = player != nullptr && player->IsGhost();
    return AmbientDarkness(State().levels.global, State().levels.personal, Config().darkNights, ghost);
}

LightingHooks& TheLightingHooks() {
    return State().hooks;
}

// A dynamic item inside a parent shines from where the parent stands, so position, culling and
// blocking are tested on the parent. Only one step is taken: the parent's own parent is not looked
// at.
const CObj* LightHolderOf(const CObj& source) {
    const CObj* parent = source.Parent();
    return source.IsDynamic() && parent != nullptr ? parent : &source;
}

// A dynamic item held by a parent takes its light type from the tile data of its graphic; in other
// cases m_direction carries the type. The result is not range-checked here, so callers test it
// against kLightTypeCount.
std::int32_t LightTypeOf(const CObj& source) {
    const CObj* parent = source.Parent();
    if (source.IsDynamic() && parent != nullptr && parent != &source)
        return StaticTileAt(source.m_graphic).light;
    return source.m_direction;
}

// Gives the window point on which a shape is centred, with 22 pixels per isometric step and 4
// pixels per unit of height.
void LightCenter(const CObj& holder, std::int32_t& x, std::int32_t& y) {
    const DrawWorld& world = World();
    if (!holder.IsMobile()) {
        x = holder.m_isoColumn * 22 - world.viewX;
        // With the view at 0, 0, an object at column 10, row 12 and height 5 gets x = 220 and y =
        // 264 - 20 + 21 = 265.
        y = holder.m_isoRow * 22 - holder.m_z * 4 + 21 - world.viewY;
        return;
    }
    const auto& mobile = static_cast<const CMobile&>(holder);
    std::int32_t stepX = mobile.m_stepOffsetX, stepY = mobile.m_stepOffsetY, sign = -1;
    // Other mobiles have their own step offset subtracted. For the player the offset comes from
    // the view's hook and is added; without a hook it is 0.
    if (mobile.IsPlayer()) {
        stepX = stepY = 0;
        sign = 1;
        if (State().hooks.viewStepOffset) State().hooks.viewStepOffset(stepX, stepY);
    }
    // Adding mapWidth keeps the column from going negative where m_y is greater than m_x. The
    // height is the drawn one, so the light follows the figure as it is shown.
    x = (mobile.m_x - mobile.m_y + world.mapWidth) * 22 + 1 - world.viewX + sign * stepX;
    y = (mobile.m_x + mobile.m_y) * 22 - mobile.m_drawnZ * 4 - 2 - world.viewY + sign * stepY;
}

// Looks for a cover over the light in the cell one step further along both axes. A single match is
// enough.
bool IsLightBlocked(const CObj& holder) {
    const std::int32_t x = holder.m_x + 1, y = holder.m_y + 1;
    for (const CDrawItem* item = DrawMapCell(x, y); item != nullptr; item = item->nextDraw) {
        if (item->m_x != x || item->m_y != y) continue;
        // An item has to be more than 4 above the holder: over a holder at height 0, one at 4 is
        // passed over and one at 5 can block. Mobiles, their components and culled items do not
        // block.
        if (item->m_z <= holder.m_z + 4 || item->IsMobile() || item->IsBigMobComponent() || item->IsCulled())
            continue;
        // Land blocks at once; other items block only when they lack the Impassable flag.
        if (item->IsLand() || (item->GetTileFlags() & TileFlag::Impassable) == 0) return true;
    }
    return false;
}

// Walks the world's light list and keeps the sources that can be drawn now. The results point into
// the shared shapes, so they must be used before UseShapes replaces those.
std::vector<PlacedLight> GatherLights(bool colored) {
    std::vector<PlacedLight> placed;
    for (const CObj* source = WorldLists().lights.Front(); source != nullptr;
         source = source->m_lightLinks.next) {
        const CObj* holder = LightHolderOf(*source);
        // Both tests use the holder, so a carried light goes out together with its carrier.
        if (holder->IsCulled() || holder->m_linked == 0) continue;
        std::int32_t type = LightTypeOf(*source);
        if (type >= kLightTypeCount || type < 0) continue;
        if (IsLightBlocked(*holder)) continue;
        const std::int32_t graphic = source->m_graphic;
        // These always take the shape of light type 2 in colour, keeping their own kernel.
        if (colored && ((graphic >= 15874 && graphic <= 15883) || (graphic >= 14612 && graphic <= 14633)))
            type = 2;
        std::int32_t x = 0, y = 0;
        LightCenter(*holder, x, y);
        PlacedLight light;
        // A type without a usable shape is left out here, so the drawing loops get no light with a
        // null shape from this list.
        if (!ShapeRect(type, x, y, light)) continue;
        light.kernel = KernelForGraphic(graphic);
        placed.push_back(light);
    }
    return placed;
}

// Lights are gathered anew for each rectangle, so nothing from an earlier frame is reused. Asking
// for colour also switches on the shape replacement in GatherLights.
void LightPassColored(const ClipRect& r) {
    LightRectColored(GetSpanTarget(), r, CurrentDarkness(), GatherLights(true), Config().use565);
}

void LightPass(const ClipRect& r) {
    LightRectPlain(GetSpanTarget(), r, CurrentDarkness(), GatherLights(false), Config().use565);
}

// Marks the area a source's shape covers at its holder's present position. The area left behind by
// a move is marked only if this is called before the position changes.
void DirtyLightArea(const CObj& source) {
    const std::int32_t type = LightTypeOf(source);
    if (type < 0 || type >= kLightTypeCount) return;
    std::int32_t x = 0, y = 0;
    LightCenter(*LightHolderOf(source), x, y);
    PlacedLight light;
    if (!ShapeRect(type, x, y, light)) return;
    DirtyRect(
        ClipRect{light.left, light.top, light.left + light.shape->width, light.top + light.shape->height});
}

// Repaints around the lights a mobile wears. Empty layers and worn items outside the light list
// are skipped.
void DirtyCarriedLights(CMobile& mobile) {
    if (mobile.m_linked == 0) return;
    for (std::size_t slot = 0; slot < kWornLightSlots; ++slot) {
        const CObj* worn = mobile.m_layers[slot];
        if (worn != nullptr && worn->m_inLightList != 0) DirtyLightArea(*worn);
    }
    // The player's transparency circle is repainted along with the lights, even when the player
    // carries none.
    if (CircleTransOn() && mobile.IsPlayer()) DirtyRect(CCircleTrans::Instance().Bounds());
}

// Returns null for a type out of range, without a shape or with an empty one, so callers need a
// single test. The pointer belongs to the shared state.
const LightShape* thelightthingie::Shape(std::int32_t type) {
    if (type < 0 || type >= kLightTypeCount) return nullptr;
    LightState& state = State();
    const auto slot = static_cast<std::size_t>(type);
    const std::optional<LightShape>& shape = state.shapes.shapes[slot];
    // A zero-sized shape is valid data and yields null without a warning.
    if (shape) return shape->values.empty() ? nullptr : &*shape;
    if (!state.reported[slot]) {
        state.reported[slot] = true;
        QZReport::warning("thelightthingie: no light: %s.\n", state.shapes.problems[slot].c_str());
    }
    return nullptr;
}

// Pointers obtained from Shape earlier must not be used after this. The report bits are cleared so
// that problems in the new set are reported again.
void thelightthingie::UseShapes(LightShapes shapes) {
    State().shapes = std::move(shapes);
    State().reported.reset();
}

namespace {

// Maps a light file; a missing or empty one stays unmapped, which means no lights.
std::unique_ptr<CMMF> MapLightFile(const char* name) {
    const std::string path = FileManager::findInFolder(FileManager::getHDPath(), name);
    std::error_code error;
    // On failure file_size returns a huge value rather than 0, so the error code needs its own
    // test, and it has to come after the call that sets it.
    if (path.empty() || std::filesystem::file_size(path, error) == 0 || error) {
        QZReport::warning("thelightthingie::startup: '%s' is missing or empty: no lights.\n", name);
        return nullptr;
    }
    auto file = std::make_unique<CMMF>(path);
    if (file->Open() == nullptr) return nullptr;
    return file;
}

}  // namespace

void thelightthingie::startup() {
    QZReport::print("thelightthingie::startup:\n");
    LightState& state = State();
    state.index = MapLightFile("lightidx.mul");
    state.data = MapLightFile("light.mul");
    // A file that could not be mapped becomes an empty span. With an empty index every type ends
    // up with a stored reason instead of a shape, and the passes still apply the ambient darkness.
    const std::span<const std::uint8_t> index =
        state.index ? state.index->data() : std::span<const std::uint8_t>{};
    const std::span<const std::uint8_t> data =
        state.data ? state.data->data() : std::span<const std::uint8_t>{};
    UseShapes(ReadLightShapes(index, data));
    // The hooks are set last, once the shapes the passes look up are in place.
    RenderDriverHooks().lightPassColored = LightPassColored;
    RenderDriverHooks().lightPass = LightPass;
}

void thelightthingie::shutdown() {
    LightState& state = State();
    QZReport::print("thelightthingie::shutdown:\n");
    // The mappings can go before the shapes because the shapes own their values. Clearing the
    // hooks then detaches both passes from the render driver.
    state.index.reset();
    state.data.reset();
    UseShapes({});
    RenderDriverHooks().lightPassColored = nullptr;
    RenderDriverHooks().lightPass = nullptr;
}

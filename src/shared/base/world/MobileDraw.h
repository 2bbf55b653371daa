// Drawing of corpses and mobiles: which worn layers are drawn in which order, the mount bodies,
// the hues that mark mobiles, and the frame placement that bounds, drawing and picking share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "shared/base/render/SpanTarget.h"
#include "shared/base/world/AnimGroup.h"

class CObj;
class CMobile;

constexpr std::uint16_t kSelectedHue = 53;
constexpr std::uint16_t kMarkedSelectedHue = 368;
constexpr std::uint16_t kMarkedHue = 8;
constexpr std::uint16_t kRobeGraphic = 0x204E;
constexpr std::int32_t kMountLayer = 25;

// The 25 layers in drawing order for a direction (only its low three bits count); entry 0 is
// the mount layer.
const std::array<std::int32_t, 25>& LayerOrder(std::int32_t direction);
// The mount body of the graphic on layer 25, and back.
std::int32_t MountBody(std::int32_t graphic);
std::int32_t MountGraphic(std::int32_t body);
bool IsNoShadowBody(std::int32_t body);

// 0 for no mobile; else the notoriety hue of its notoriety, 0 outside 0..6.
std::int32_t GetNotorietyHue(const CMobile* mobile);
// True when a worn object on `layer` is hidden by another worn object.
bool IsLayerCovered(std::int32_t layer, const std::array<CObj*, 30>& layers);
// True for objects a robe (graphic 0x204E on layer 22) hides: tile-data layer 11 or 16.
bool IsRobeHiddenLayerItem(const CObj& object);
// The tile-data animation number of an object's display graphic.
std::int32_t ObjectAnimation(const CObj& object);
// The animation the mount on layer 25 is drawn with.
std::int32_t MountAnimation(const CObj& mount);

// A frame placed at an anchor: its box and whether the group had it.
struct PlacedFrame {
    bool found = false;
    bool mirrored = false;
    std::uint32_t frameCount = 0;
    ClipRect box{};  // world-screen pixels, right and bottom exclusive
    std::int32_t height = 0, centreY = 0, width = 0;
};
// The box of frame `choice` anchored at (x, foot) in `direction`.
PlacedFrame PlaceFrame(const AnimChoice& choice, std::int32_t direction, std::int32_t x, std::int32_t foot);
// Draws frame `choice` (and its shadow first when asked); false when the group lacks it.
bool DrawFrame(const AnimChoice& choice, std::int32_t direction, std::uint16_t hue, std::int32_t x,
               std::int32_t foot, const ClipRect& clip, bool shadow);
// True when the frame covers world-screen point (px, py).
bool FrameHit(const AnimChoice& choice, std::int32_t direction, std::int32_t x, std::int32_t foot,
              std::int32_t px, std::int32_t py);

// The frame of a mobile's body or of an animation it wears, as bounds and drawing choose it.
AnimChoice MobileFrame(const CMobile& mobile, std::int32_t body);
// The worn object of a layer, or for a dying mobile without one the object its corpse keeps on
// that layer.
CObj* WornOrCorpseLayer(const CMobile& mobile, std::int32_t layer, bool fromCorpse);

// Lighting: the light shapes of the light files, the light levels, and the two passes that
// darken a freshly painted rectangle of the world view, brightened around every light source.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "shared/base/render/SpanTarget.h"
#include "shared/base/world/LightFiles.h"

class CObj;
class CDrawItem;
class CMobile;

// The colour a light source gives in the coloured pass, chosen by its graphic.
enum class LightKernel : std::uint8_t {
    Green,
    BlueWhite,
    Violet,
    Fire,
    SoftFire,
    Red,
    Yellow,
    PaleYellow,
    DimWhite,
    White
};
LightKernel KernelForGraphic(std::int32_t graphic);

// How much a kernel lowers the red, green and blue darkness at shape value `level` (0..31).
struct ChannelLight {
    std::uint8_t red = 0, green = 0, blue = 0;
};
ChannelLight KernelLight(LightKernel kernel, std::uint8_t level);

// The darkness units 0..31 (0 bright) of the whole view before any light source.
std::int32_t AmbientDarkness(std::int32_t globalLevel, std::int32_t personalLevel, bool darkNights,
                             bool ghost);

// A light source as a pass uses it: its shape's top-left corner in window pixels.
struct PlacedLight {
    std::int32_t left = 0, top = 0;
    const LightShape* shape = nullptr;
    LightKernel kernel = LightKernel::White;
};

// The passes over one window rectangle of `target`, cut into 64 x 48 blocks; `use565` reads and
// writes pixels in the 5-6-5 layout.
void LightRectColored(const SpanTarget& target, const ClipRect& r, std::int32_t darkness,
                      std::span<const PlacedLight> lights, bool use565);
void LightRectPlain(const SpanTarget& target, const ClipRect& r, std::int32_t darkness,
                    std::span<const PlacedLight> lights, bool use565);

// The light levels, in darkness units: the server's global level and the sum of the personal
// lights the object code adds.
struct LightLevels {
    std::int32_t global = 0;
    std::int32_t personal = 0;
};
LightLevels& TheLightLevels();
void SetGlobalLightLevel(std::int32_t level);
void AddPersonalLightLevel(std::int32_t delta);
void ClearLightLevels();
// The darkness of the view now, from the levels, "DarkNights" and the player.
std::int32_t CurrentDarkness();

// What lighting asks of walking: the view's step offsets while the player steps.
struct LightingHooks {
    std::function<void(std::int32_t& x, std::int32_t& y)> viewStepOffset;
};
LightingHooks& TheLightingHooks();

// The light sources' part of the world: the light type, the holder it lights from, where it
// lies and whether it is blocked.
std::int32_t LightTypeOf(const CObj& source);
const CObj* LightHolderOf(const CObj& source);
void LightCenter(const CObj& holder, std::int32_t& x, std::int32_t& y);
bool IsLightBlocked(const CObj& holder);
// The light sources that may light the view now, placed in window pixels; the coloured pass
// gives a few graphics the shape of type 2.
std::vector<PlacedLight> GatherLights(bool colored);

// The render driver's passes over the current span target.
void LightPassColored(const ClipRect& r);
void LightPass(const ClipRect& r);

void DirtyLightArea(const CObj& source);
void DirtyCarriedLights(CMobile& mobile);

class thelightthingie {
public:
    // Maps both light files and reads their shapes; a missing or empty file means no lights.
    // Installs the passes in the render driver.
    static void startup();
    static void shutdown();
    // The shape of a light type, or null (a bad type is reported once).
    static const LightShape* Shape(std::int32_t type);
    // Replaces the shapes (start-up, and tests that build their own).
    static void UseShapes(LightShapes shapes);
};

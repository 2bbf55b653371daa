// The world side of graphical effects: the draw item an effect files in the world draw list,
// the drawing of effect art with hue, render mode and rotation, the 256-step angle tables, and
// the hooks through which the world reaches the effects (which live with the gumps).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "shared/base/render/ArtItem.h"
#include "shared/base/world/CDrawItem.h"

class CMobile;

// 16.16 fixed-point sine and cosine of i x 2 pi / 256, truncated toward zero.
const std::array<std::int32_t, 256>& SineTable();
const std::array<std::int32_t, 256>& CosineTable();
// Truncation of radians x 128 / 3.14152, kept to 8 bits.
std::uint8_t RadiansToAngle(float radians);

// The bounding box of the rectangle's four corners rotated by `angle` about its centre.
ClipRect RotateBounds(std::uint8_t angle, const ClipRect& r);

// How an effect's static art is drawn: hue 0 none, else the colour table entry of that number
// (entries outside the table read entry 0); render mode as the span operations take it.
struct EffectLook {
    std::int32_t graphic = 0;
    std::uint8_t angle = 0;
    std::uint32_t hue = 0;
    std::uint32_t renderMode = 0;
    bool gumpArt = false;
    std::int32_t x = 0, y = 0;  // window position: the bottom centre of the picture
};

// The colour-table entry an effect's hue names.
std::int32_t EffectHueIndex(std::uint32_t hue);

// The rotated drawers: each destination pixel of the rotated box inside `clip` is mapped back
// into the art; opaque source pixels are written plain, blended, hued (grey level) or hued
// (green level) and blended. `box` is the unrotated placement of the art.
void DrawRotatedArt(const ArtItem& art, std::uint8_t angle, const ClipRect& box, const ClipRect& clip,
                    std::uint32_t hue, std::uint32_t renderMode);

// An effect's static art placed with its top-left corner at r's top-left, rotated or not, hued
// or not and blended or not; the art of `graphic` is art id graphic + 0x4000.
void DrawEffectArt(std::int32_t graphic, std::uint8_t angle, const ClipRect& r, const ClipRect& clip,
                   std::uint32_t hue, std::uint32_t renderMode);

// What an effect's draw item asks of its effect.
class EffectOwner {
public:
    virtual ~EffectOwner() = default;
    virtual EffectLook Look() const = 0;
    // Gump art (lightning) is the effect's to measure and draw, at window point (x, y).
    virtual bool GumpArtSize(std::int32_t& width, std::int32_t& height) const = 0;
    virtual void DrawGumpArt(const ClipRect& clip, std::int32_t x, std::int32_t y) const = 0;
    // The draw item goes: the effect forgets it.
    virtual void DrawItemGone() = 0;

    // The next effect playing on the same mobile: the chain starts at the mobile's
    // attached effects.
    EffectOwner* m_nextOnObject = nullptr;
};

// The attached effects of a mobile: how far their art widens the mobile's box (each effect
// wider or taller than the box moves both sides out by half the excess), and their drawing,
// each centred on the centre of the mobile's bounds (window pixels).
ClipRect WidenForAttachedEffects(const EffectOwner* first, ClipRect box);
void DrawAttachedEffects(const EffectOwner* first, const ClipRect& bounds, const ClipRect& clip);

class CEffectDrawItem final : public CDrawItem {
public:
    explicit CEffectDrawItem(EffectOwner* owner);
    ~CEffectDrawItem() override;

    void DrawClip(const ClipRect& clip) override;
    void CalcBounds() override;
    bool IsEffect() const override { return true; }
    bool IsDynamic() const override { return true; }
    std::uint32_t GetTileFlags() const override { return 4; }
    // Takes the exact map position as the cell and files the item there.
    void Refile();

    EffectOwner* m_owner;
    double m_mapX = 0, m_mapY = 0, m_mapZ = 0;
    double m_stepX = 0, m_stepY = 0, m_stepZ = 0;
};

// The world's calls into the effects, installed by the gump layer at start-up; empty hooks do
// nothing.
struct EffectHooks {
    std::function<void(std::int32_t dx, std::int32_t dy)> shiftEffects;      // the view scrolled
    std::function<void(std::int32_t dx, std::int32_t dy)> shiftEffectCells;  // the map centre's seam shift
    std::function<void()> deleteAllEffects;
    std::function<void(CMobile& mobile)> deleteEffectsOf;
};
EffectHooks& TheEffectHooks();

void ShiftEffects(std::int32_t dx, std::int32_t dy);

// Graphical effects: construction, the per-frame update and the factories.
#include "shared/base/ui/MissileGump.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/Sequence.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/animedit.h"
#include "shared/base/world/objects.h"

namespace {

// Builds, advances and ends graphical effects: flights between points or objects, standing
// effects, effects on an object and lightning. An Init method sets the graphic, the position and
// the lifetime, and AddTo then opens the gump; Update moves, animates and finally deletes it, and
// the destructor detaches it from its draw item, its object and the sequence that waits for it.
// Calls given as an EffectCall are written to a sequence while one records, and PlayEffectRecord
// turns such a record back into a call and builds it. InstallEffects hooks up the shifting,
// deleting and replaying functions.
constexpr std::uint16_t kLightningFirst = 20000;
constexpr std::uint16_t kLightningLast = 20009;
constexpr std::uint16_t kArrivalExplosion = 14027;
constexpr std::uint16_t kEndExplosion = 14001;
constexpr std::int32_t kHighestTile = 0x3FFF;

// A packed position holds x in the low 16 bits and y in the high 16: 0x00640032 is x 50, y 100.
std::int32_t CellX(std::uint32_t position) {
    return static_cast<std::int32_t>(position & 0xFFFF);
}
std::int32_t CellY(std::uint32_t position) {
    return static_cast<std::int32_t>(position >> 16);
}

// The centre of an object's bounds, in window pixels.
void ObjectCentre(const CObj& object, std::int32_t& x, std::int32_t& y) {
    x = object.m_left + (object.m_right - object.m_left) / 2 - World().viewX;
    y = object.m_top + (object.m_bottom - object.m_top) / 2 - World().viewY;
}

// The angle of a path, turned so that art pointing up faces along it; 0 for no path.
std::uint8_t PathAngle(double stepX, double stepY) {
    // Without this test atan2(0, 0) would give 0 and the turn below would still be applied, so an
    // effect that does not move would be drawn turned.
    if (stepX == 0 && stepY == 0) return 0;
    return static_cast<std::uint8_t>(RadiansToAngle(static_cast<float>(std::atan2(stepY, stepX))) - 128);
}

}  // namespace

void CellWindowPoint(std::int32_t x, std::int32_t y, std::int32_t z, bool lightning, std::int32_t& wx,
                     std::int32_t& wy) {
    // One cell along x goes 22 pixels right and 22 down, one along y 22 left and 22 down, and each
    // unit of z lifts by 4. With the view at 0, 0 and a map width of 100, cell (10, 4) at z 5
    // gives wx = 106 * 22 = 2332 and wy = 308 - 20 + 43 = 331, or 288 for lightning.
    wx = (x - y + World().mapWidth) * 22 - World().viewX;
    wy = (x + y) * 22 - 4 * z - World().viewY + (lightning ? 0 : 43);
}

std::int32_t FrameDelayForSpeed(std::int32_t speed) {
    // The result is the number of updates each frame stays: speed 7 gives 4, and speed 10 or more
    // gives 1, since a delay below one update makes no sense to the counter in Update.
    return std::max<std::int32_t>(11 - speed, 1);
}

std::int32_t HomingSpeed(std::int32_t speedArgument) {
    // Pixels a homing flight covers per update: 5 gives 16, and an argument of 0 still gives 6, so
    // the flight keeps moving.
    return (speedArgument + 3) * 2;
}

CMissileGump::CMissileGump() {
    m_debugName = "missile gump";
}

CMissileGump::~CMissileGump() {
    if (m_drawItem != nullptr) {
        // The back pointer is cleared before the Release, so that an item which outlives it does
        // not point at a deleted effect.
        m_drawItem->m_owner = nullptr;
        m_drawItem->Release();
        m_drawItem = nullptr;
    }
    // Only InitOnObject puts an effect in a mobile's chain, and it marks the effect stationary. A
    // homing flight has a target object as well but was never linked, so it must skip this.
    if (m_stationary && m_targetObject != nullptr) {
        if (CMobile* mobile = AsMobile(m_targetObject)) {
            // The walk goes over the links rather than the effects, so the head of the chain and a
            // later member are unhooked by the same assignment.
            for (EffectOwner** link = &mobile->m_attachedEffects; *link != nullptr;
                 link = &(*link)->m_nextOnObject) {
                if (*link == this) {
                    *link = m_nextOnObject;
                    break;
                }
            }
        }
        // The object was drawn with this effect on it, so it is put in the draw list again, but
        // only while it is still linked.
        if (m_targetObject->m_linked) m_targetObject->AddToDrawList();
    }
    // The sequence may have gone meanwhile (the world's end deletes every sequence).
    if (m_sequence != nullptr && IsLiveSequence(m_sequence)) m_sequence->PlayNext();
}

EffectLook CMissileGump::Look() const {
    return {m_currentGraphic, m_angle, m_hue, m_renderMode, m_gumpArt, m_currentX, m_currentY};
}

bool CMissileGump::GumpArtSize(std::int32_t& width, std::int32_t& height) const {
    return ::GetGumpArtSize(m_currentGraphic, width, height);
}

void CMissileGump::DrawGumpArt(const ClipRect& clip, std::int32_t x, std::int32_t y) const {
    const SpanTarget& target = GetSpanTarget();
    if (!target.IsValid()) return;
    std::int32_t w = 0, h = 0;
    if (!::GetGumpArtSize(m_currentGraphic, w, h) || w <= 0 || h <= 0) return;
    // Through a picture of the art's size, so that the ring back buffer is written by the target.
    std::vector<std::uint16_t> picture(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    ::DrawGumpArt(SpanCopy, m_currentGraphic, 0, 0, picture, w, h);
    // Clipping to the art's own rectangle keeps row - y and visible.left - x from going negative,
    // as both index into the picture. With a left bound of 0, art placed at x = -5 is read from
    // its column 5.
    const ClipRect visible = IntersectRect(IntersectRect(clip, {x, y, x + w, y + h}), target.Bounds());
    for (std::int32_t row = visible.top; row < visible.bottom; ++row)
        target.Apply(SpanCopyNonZero, visible.left, row,
                     std::span<const std::uint16_t>(picture).subspan(
                         static_cast<std::size_t>(row - y) * static_cast<std::size_t>(w) +
                             static_cast<std::size_t>(visible.left - x),
                         static_cast<std::size_t>(visible.right - visible.left)));
}

// Sets the graphic fields in one of two ways, and NextFrame tells them apart by m_animated. For
// animated art m_firstGraphic is the base, m_lastGraphic the index of the current frame and
// m_currentGraphic the base plus that frame's offset. For other art m_firstGraphic to
// m_lastGraphic is a range of graphics played one after the other.
void CMissileGump::SetUpGraphic(std::uint16_t graphic, bool movingFixed) {
    // Graphics past the tile range have no animated art and no tile data; their art id stays
    // graphic + 0x4000.
    const bool inRange = graphic <= kHighestTile;
    // The row stays null past 0x3FFF, and the tile lookup below is skipped by the same test, so
    // neither table is indexed beyond the tile range.
    const AnimDataRow* row = inRange ? &animCrap::Row(graphic) : nullptr;
    if (row != nullptr && row->frameCount != 0) {
        m_animated = true;
        m_frameDelay = std::max<std::int32_t>(row->interval, 1);
        m_frameCounter = 0;
        m_firstGraphic = graphic;
        m_lastGraphic = 0;  // the frame index
        m_currentGraphic = static_cast<std::uint16_t>(graphic + row->offsets[0]);
        return;
    }
    m_firstGraphic = m_currentGraphic = graphic;
    const std::int32_t frames = inRange ? StaticTileAt(graphic).quality : 0;
    // Graphic 100 with a quality of 4 plays 100 to 103. A moving effect with a fixed direction
    // gets a range of one graphic, so NextFrame comes back to the same picture each time.
    m_lastGraphic = movingFixed ? graphic : static_cast<std::uint16_t>(graphic + frames - 1);
}

void CMissileGump::StartDrawItemAt(std::int32_t x, std::int32_t y, std::int32_t z) {
    m_drawItem = new CEffectDrawItem(this);
    m_drawItem->m_mapX = x;
    m_drawItem->m_mapY = y;
    m_drawItem->m_mapZ = z;
    // Refile comes after the coordinates are set; Update keeps the same order when it moves the
    // item.
    m_drawItem->Refile();
}

void CMissileGump::InitMovingLocToLoc(std::uint32_t source, std::int16_t sourceZ, std::uint32_t target,
                                      std::int16_t targetZ, std::uint16_t graphic, std::uint8_t speed,
                                      bool fixedDirection, bool explode, std::uint32_t hue,
                                      std::uint32_t renderMode) {
    // The hue, the mode and the graphic are set first because SetUpGraphic also writes
    // m_frameDelay, which is replaced further down.
    m_hue = hue;
    m_renderMode = renderMode;
    SetUpGraphic(graphic, fixedDirection);
    m_explode = explode;
    m_turns = !fixedDirection;
    m_targetCellX = static_cast<std::int16_t>(CellX(target));
    m_targetCellY = static_cast<std::int16_t>(CellY(target));
    m_targetZ = targetZ;
    std::int32_t sx = 0, sy = 0;
    CellWindowPoint(CellX(source), CellY(source), sourceZ, false, sx, sy);
    CellWindowPoint(m_targetCellX, m_targetCellY, targetZ, false, m_endX, m_endY);
    m_exactX = m_currentX = sx;
    m_exactY = m_currentY = sy;
    const double dx = m_endX - sx, dy = m_endY - sy;
    // The number of steps is the distance in whole pixels divided by the pixels per update. A way
    // of 300 across and 400 down is 500 long; at speed 5 a step is 20 pixels, so n is 25 and each
    // step is 12 across and 16 down.
    const std::int32_t n =
        static_cast<std::int32_t>(std::floor(std::sqrt(dx * dx + dy * dy))) / (2 * std::int32_t{speed} + 10);
    // One more than the steps: with n = 25 the effect reaches its end point in update 25 and is
    // deleted in update 26.
    m_updatesLeft = n + 1;
    // Replaces the delay SetUpGraphic took from the animation row, so the picture changes at the
    // first update. For animated art NextFrame then puts the row's interval back.
    m_frameDelay = 1;
    StartDrawItemAt(CellX(source), CellY(source), sourceZ);
    // No steps: the effect ends at its first update without moving.
    if (n != 0) {
        m_stepX = dx / n;
        m_stepY = dy / n;
        // The draw item moves in cells, not pixels, and takes the same n steps, so it arrives on
        // the map together with the picture: 10 cells in 25 steps are 0.4 per update.
        m_drawItem->m_stepX = static_cast<double>(m_targetCellX - CellX(source)) / n;
        m_drawItem->m_stepY = static_cast<double>(m_targetCellY - CellY(source)) / n;
        m_drawItem->m_stepZ = static_cast<double>(targetZ - sourceZ) / n;
    }
    m_angle = fixedDirection ? 0 : PathAngle(m_stepX, m_stepY);
}

// The end point, step and map steps toward the target object, from the current position.
void CMissileGump::AimAtTarget() {
    CObj& target = *m_targetObject;
    // Update compares these with the object's position and aims again only when one of them
    // differs.
    m_seenTargetX = target.m_x;
    m_seenTargetY = target.m_y;
    m_seenTargetZ = target.m_z;
    m_targetCellX = target.m_x;
    m_targetCellY = target.m_y;
    m_targetZ = target.m_z;
    ObjectCentre(target, m_endX, m_endY);
    const double dx = m_endX - m_exactX, dy = m_endY - m_exactY;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The direction is scaled to m_speed pixels: 30 across and 40 down is 50 long, so at speed 16
    // the step is 9.6 and 12.8. A flight already on its end point has length 0 and gets no step,
    // which avoids the division by zero.
    m_stepX = length > 0 ? dx / length * m_speed : 0;
    m_stepY = length > 0 ? dy / length * m_speed : 0;
    if (m_drawItem != nullptr) {
        const double columns = m_endX - m_exactX;
        // The share of the remaining way that one step covers, here 9.6 / 30 = 0.32. The map
        // position closes its own distance by that same share, so it keeps pace with the picture.
        const double scale = columns != 0 ? m_stepX / columns : 0;
        m_drawItem->m_stepX = (target.m_x - m_drawItem->m_mapX) * scale;
        m_drawItem->m_stepY = (target.m_y - m_drawItem->m_mapY) * scale;
        m_drawItem->m_stepZ = (target.m_z - m_drawItem->m_mapZ) * scale;
    }
    if (m_turns) m_angle = PathAngle(m_stepX, m_stepY);
}

void CMissileGump::InitMovingLocToObj(std::uint32_t source, std::int16_t sourceZ, CObj& target,
                                      std::uint16_t graphic, std::uint8_t speed, bool fixedDirection,
                                      bool explode, std::uint32_t hue, std::uint32_t renderMode) {
    m_hue = hue;
    m_renderMode = renderMode;
    SetUpGraphic(graphic, fixedDirection);
    m_explode = explode;
    m_turns = !fixedDirection;
    m_speed = HomingSpeed(speed);
    std::int32_t sx = 0, sy = 0;
    CellWindowPoint(CellX(source), CellY(source), sourceZ, false, sx, sy);
    m_exactX = m_currentX = sx;
    m_exactY = m_currentY = sy;
    // Homing flights are not counted down; they end when they come within kArrivalBox of the end
    // point, however often the target moves.
    m_updatesLeft = 0;
    m_frameDelay = 1;
    m_targetObject = &target;
    // The draw item, m_speed and m_targetObject must all be set before AimAtTarget, which reads
    // them and leaves out the map steps when there is no draw item.
    StartDrawItemAt(CellX(source), CellY(source), sourceZ);
    AimAtTarget();
}

void CMissileGump::InitMovingObjToLoc(CObj& source, std::uint32_t target, std::int16_t targetZ,
                                      std::uint16_t graphic, std::uint8_t speed, bool fixedDirection,
                                      bool explode, std::uint32_t hue, std::uint32_t renderMode) {
    // The source's cell is packed as y << 16 | x. The x goes through 16 bits first, so that the
    // sign bits of a negative value cannot spill into y.
    InitMovingLocToLoc(static_cast<std::uint32_t>(source.m_y) << 16 | static_cast<std::uint16_t>(source.m_x),
                       source.m_z, target, targetZ, graphic, speed, fixedDirection, explode, hue, renderMode);
    // The flight starts at the source's picture, not its cell's point.
    std::int32_t sx = 0, sy = 0;
    ObjectCentre(source, sx, sy);
    m_exactX = m_currentX = sx;
    m_exactY = m_currentY = sy;
}

void CMissileGump::InitMovingObjToObj(CObj& source, CObj& target, std::uint16_t graphic, std::uint8_t speed,
                                      bool fixedDirection, bool explode, std::uint32_t hue,
                                      std::uint32_t renderMode) {
    InitMovingLocToObj(static_cast<std::uint32_t>(source.m_y) << 16 | static_cast<std::uint16_t>(source.m_x),
                       source.m_z, target, graphic, speed, fixedDirection, explode, hue, renderMode);
    std::int32_t sx = 0, sy = 0;
    ObjectCentre(source, sx, sy);
    m_exactX = m_currentX = sx;
    m_exactY = m_currentY = sy;
    // The first aim, made inside InitMovingLocToObj, started from the cell's point. The start has
    // moved since, so direction, step and angle are worked out again from the picture's centre.
    AimAtTarget();
}

void CMissileGump::InitStationary(std::uint32_t position, std::int16_t z, std::uint16_t graphic,
                                  std::uint8_t speed, std::uint8_t duration, bool startBackward,
                                  bool backAndForth, std::uint32_t hue, std::uint32_t renderMode) {
    m_hue = hue;
    m_renderMode = renderMode;
    SetUpGraphic(graphic, false);
    m_stationary = true;
    // A standing effect counts updates, not frames: a duration of 9 means it is deleted in its
    // ninth update.
    m_updatesLeft = duration;
    // Animated art keeps the interval of its animation row, so the speed argument has no effect on
    // it.
    if (!m_animated) m_frameDelay = FrameDelayForSpeed(speed);
    m_backward = startBackward;
    m_backAndForth = backAndForth;
    m_targetCellX = static_cast<std::int16_t>(CellX(position));
    m_targetCellY = static_cast<std::int16_t>(CellY(position));
    m_targetZ = z;
    CellWindowPoint(CellX(position), CellY(position), z, false, m_currentX, m_currentY);
    // The exact position is needed even though nothing moves, because Update copies it over
    // m_currentX and m_currentY each time.
    m_exactX = m_endX = m_currentX;
    m_exactY = m_endY = m_currentY;
    StartDrawItemAt(CellX(position), CellY(position), z);
}

void CMissileGump::InitOnObject(CObj& object, std::uint16_t graphic, std::uint8_t speed,
                                std::uint8_t duration, bool startBackward, bool backAndForth,
                                std::uint32_t hue, std::uint32_t renderMode) {
    m_hue = hue;
    m_renderMode = renderMode;
    SetUpGraphic(graphic, false);
    m_stationary = true;
    // No draw item is made here. The object stands in for it: Update keeps the effect alive
    // through this pointer and asks for a redraw through the object.
    m_targetObject = &object;
    // A mobile draws the effects playing on it: the effect joins the end of its chain.
    if (CMobile* mobile = AsMobile(&object)) {
        EffectOwner** link = &mobile->m_attachedEffects;
        while (*link != nullptr) link = &(*link)->m_nextOnObject;
        *link = this;
        // A mobile already in the draw list is added again now that an effect hangs on it; one
        // that is not linked is left alone.
        if (mobile->m_linked) mobile->AddToDrawList();
    }
    m_updatesLeft = duration;
    if (!m_animated) m_frameDelay = FrameDelayForSpeed(speed);
    m_backward = startBackward;
    m_backAndForth = backAndForth;
}

void CMissileGump::InitLightning(std::uint32_t position, std::int16_t z) {
    // Lightning is gump art, not a tile, so the range is set by hand instead of through
    // SetUpGraphic, and NextFrame picks pictures at random.
    m_gumpArt = true;
    m_stationary = true;
    m_firstGraphic = kLightningFirst;
    m_lastGraphic = kLightningLast;
    // The argument is 10, the number of pictures from 20000 to 20009.
    m_currentGraphic =
        static_cast<std::uint16_t>(kLightningFirst + RandomInt(kLightningLast - kLightningFirst + 1));
    // With a frame delay of 1 each update picks a picture, and the sixth update deletes the
    // effect.
    m_updatesLeft = 6;
    m_frameDelay = 1;
    CellWindowPoint(CellX(position), CellY(position), z, true, m_currentX, m_currentY);
    m_exactX = m_endX = m_currentX;
    m_exactY = m_endY = m_currentY;
    StartDrawItemAt(CellX(position), CellY(position), z);
}

void CMissileGump::NextFrame() {
    if (m_animated) {
        const AnimDataRow& row = animCrap::Row(m_firstGraphic);
        // The clamp keeps the modulo below from dividing by zero and the frame index from passing
        // 63.
        const std::int32_t count = std::clamp<std::int32_t>(row.frameCount, 1, 64);
        // For animated art this field is the frame index, not a graphic: with 4 frames it runs 0,
        // 1, 2, 3, 0.
        m_lastGraphic = static_cast<std::uint16_t>((m_lastGraphic + 1) % count);
        m_frameDelay = std::max<std::int32_t>(row.interval, 1);
        m_currentGraphic = static_cast<std::uint16_t>(m_firstGraphic + row.offsets[m_lastGraphic]);
        return;
    }
    if (m_gumpArt) {
        m_currentGraphic =
            static_cast<std::uint16_t>(m_firstGraphic + RandomInt(m_lastGraphic - m_firstGraphic + 1));
        return;
    }
    // A signed 32-bit value, so that a step back from graphic 0 gives -1 and is seen as below the
    // range instead of wrapping.
    std::int32_t next = m_currentGraphic + (m_backward ? -1 : 1);
    if (next > m_lastGraphic) {
        // At an end the effect either turns round or starts over. Over 100 to 103, going back and
        // forth shows 100, 101, 102, 103, 102, 101, 100, 101; otherwise 103 is followed by 100.
        if (m_backAndForth) {
            m_backward = true;
            // The turn steps off the end graphic at once, so it is not shown twice; the limit
            // keeps a range of one graphic inside itself.
            next = std::max<std::int32_t>(m_lastGraphic - 1, m_firstGraphic);
        } else {
            next = m_firstGraphic;
        }
    } else if (next < m_firstGraphic) {
        if (m_backAndForth) {
            m_backward = false;
            next = std::min<std::int32_t>(m_firstGraphic + 1, m_lastGraphic);
        } else {
            // Playing backward from the first graphic continues at the last, so a range of 100 to
            // 103 started backward shows 100, 103, 102.
            next = m_lastGraphic;
        }
    }
    m_currentGraphic = static_cast<std::uint16_t>(next);
}

void CMissileGump::Update() {
    // 1. An effect on an object ends with its object.
    if (m_drawItem == nullptr && (!m_stationary || m_targetObject == nullptr)) {
        // Each DeleteGump(this) in this method is followed by a return, because no member may be
        // used after it.
        DeleteGump(this);
        return;
    }
    // 2. Homing on an object.
    if (!m_stationary && m_targetObject != nullptr) {
        CObj& target = *m_targetObject;
        // The step is kept while the target stands still and worked out again as soon as its x, y
        // or z changes.
        if (target.m_x != m_seenTargetX || target.m_y != m_seenTargetY || target.m_z != m_seenTargetZ)
            AimAtTarget();
        // Arrival is tested before the move, on the position of the last update, and both axes
        // must lie within the box, its edge included.
        if (std::abs(m_currentX - m_endX) <= kArrivalBox && std::abs(m_currentY - m_endY) <= kArrivalBox) {
            // The blast takes its cell, hue and mode from this effect, so it is made before the
            // effect is deleted. It is a standing effect (type 2) one unit above the target.
            if (m_explode) {
                EffectCall blast{2,
                                 nullptr,
                                 nullptr,
                                 kArrivalExplosion,
                                 static_cast<std::uint32_t>(m_targetCellY) << 16 |
                                     static_cast<std::uint16_t>(m_targetCellX),
                                 static_cast<std::int16_t>(m_targetZ + 1)};
                blast.speed = 10;
                blast.duration = 9;
                blast.hue = m_hue;
                blast.renderMode = m_renderMode;
                // This goes through the common factory, so while a sequence records the blast
                // becomes a record and is not shown.
                CreateHuedGraphicalEffect(blast);
            }
            DeleteGump(this);
            return;
        }
        // A step never passes the end point: it stops on it and arrives at the next update.
        const double restX = m_endX - m_exactX, restY = m_endY - m_exactY;
        // Squared lengths give the same answer as lengths without a root. With a step of 9.6 and
        // 12.8 (256) and a rest of 6 and 8 (100), the flight lands on the end point; stepping on
        // could carry it past the box and back again.
        if (restX * restX + restY * restY <= m_stepX * m_stepX + m_stepY * m_stepY) {
            m_exactX = m_endX;
            m_exactY = m_endY;
        } else {
            m_exactX += m_stepX;
            m_exactY += m_stepY;
        }
    } else if (!m_stationary) {
        // 3. Flying a fixed number of steps.
        m_exactX += m_stepX;
        m_exactY += m_stepY;
        // The last update also adds a step, but the effect is deleted before that position is
        // copied to m_currentX and m_currentY.
        if (--m_updatesLeft <= 0) {
            if (m_explode) {
                EffectCall blast{2,
                                 nullptr,
                                 nullptr,
                                 kEndExplosion,
                                 static_cast<std::uint32_t>(m_targetCellY) << 16 |
                                     static_cast<std::uint16_t>(m_targetCellX),
                                 m_targetZ};
                blast.speed = 10;
                blast.duration = 13;
                blast.hue = m_hue;
                blast.renderMode = m_renderMode;
                CreateHuedGraphicalEffect(blast);
            }
            DeleteGump(this);
            return;
        }
    }
    // The fractions stay in the exact position. Were only whole pixels kept, a step of 0.4 would
    // be cut to 0 at every update and the effect would never move.
    m_currentX = static_cast<std::int32_t>(m_exactX);
    m_currentY = static_cast<std::int32_t>(m_exactY);

    // 4. Frames.
    const std::uint16_t before = m_currentGraphic;
    // The counter is raised before the test, so a delay of 1 changes the picture at every update
    // and a delay of 4 at every fourth.
    if (++m_frameCounter >= m_frameDelay) {
        m_frameCounter = 0;
        NextFrame();
    }
    // 5. Spin.
    if (m_spin) m_angle = static_cast<std::uint8_t>(m_angle + 20);
    // 6. Standing effects live their duration.
    if (m_stationary) {
        if (--m_updatesLeft <= 0) {
            DeleteGump(this);
            return;
        }
        // A standing effect does not move, so a redraw is asked for only when its picture changed:
        // through its own draw item, or through the object it plays on.
        if (m_currentGraphic != before) {
            if (m_drawItem != nullptr) {
                m_drawItem->Refile();
            } else if (m_targetObject != nullptr && m_targetObject->m_linked) {
                m_targetObject->AddToDrawList();
            }
        }
        return;
    }
    // 7. The draw item follows on the map.
    if (m_drawItem != nullptr) {
        // These are fractions of a cell per update, added after the pixel position so that both
        // describe the same moment when the item is filed again.
        m_drawItem->m_mapX += m_drawItem->m_stepX;
        m_drawItem->m_mapY += m_drawItem->m_stepY;
        m_drawItem->m_mapZ += m_drawItem->m_stepZ;
        m_drawItem->Refile();
    }
}

namespace {

std::uint32_t SerialOf(const CObj* object) {
    return object != nullptr ? object->Serial() : 0;
}

// While a sequence records, the call becomes its record (objects by serial) and nothing is
// made. A lightning or on-object call without its object is stored too: it is skipped when
// played, as a record whose object went.
bool RecordEffect(const EffectCall& call, bool hued) {
    // True means the call was taken, so MakeEffect makes nothing; false means it should go on and
    // build the effect.
    SequenceRecording& recording = TheSequenceRecording();
    if (!recording.recording || recording.sequence == nullptr) return false;
    velmor::ByteWriter w;
    std::int32_t type = 0;
    // Call types 2, 3, 1 and 0 become record types 0, 1, 2 and 3 to 6. The fields must be written
    // in the order and widths ReadEffectRecord reads them, since the record carries no field
    // names.
    switch (call.type) {
        case 2:
            type = 0;
            w.u32le(call.sourcePosition);
            w.u16le(static_cast<std::uint16_t>(call.sourceZ));
            w.u16le(call.graphic);
            w.u8(call.speed);
            w.u8(call.duration);
            w.u8(call.startBackward);
            w.u8(call.backAndForth);
            break;
        case 3:
            type = 1;
            w.u32le(SerialOf(call.source));
            w.u16le(call.graphic);
            w.u8(call.speed);
            w.u8(call.duration);
            w.u8(call.startBackward);
            w.u8(call.backAndForth);
            break;
        case 1:
            type = 2;
            w.u32le(SerialOf(call.source));
            break;
        case 0:
            // A target object adds 1 and a source object adds 2: cell to cell is 3, cell to object
            // 4, object to cell 5 and object to object 6. The reader tells from this whether a
            // serial or a position follows.
            type = 3 + (call.target != nullptr ? 1 : 0) + (call.source != nullptr ? 2 : 0);
            w.u16le(call.graphic);
            if (call.source != nullptr) {
                w.u32le(SerialOf(call.source));
            } else {
                w.u32le(call.sourcePosition);
                w.u16le(static_cast<std::uint16_t>(call.sourceZ));
            }
            if (call.target != nullptr) {
                w.u32le(SerialOf(call.target));
            } else {
                w.u32le(call.targetPosition);
                w.u16le(static_cast<std::uint16_t>(call.targetZ));
            }
            w.u8(call.speed);
            w.u8(call.fixedDirection);
            w.u8(call.explode);
            break;
        default:
            return false;  // no such effect: nothing to record or make
    }
    if (hued) {
        // Hued records are the same types moved up by 9, with hue and mode at the end: a hued
        // flight from object to object is 6 + 9 = 15.
        type += 9;
        w.u32le(call.hue);
        w.u32le(call.renderMode);
    }
    recording.sequence->AddRecord(type, w.span());
    return true;
}

// The effect of a call, set up but not opened; null when it makes nothing.
std::unique_ptr<CMissileGump> BuildEffect(const EffectCall& call) {
    auto effect = std::make_unique<CMissileGump>();
    switch (call.type) {
        case 0:
            if (call.source != nullptr && call.target != nullptr)
                effect->InitMovingObjToObj(*call.source, *call.target, call.graphic, call.speed,
                                           call.fixedDirection != 0, call.explode != 0, call.hue,
                                           call.renderMode);
            else if (call.source != nullptr)
                effect->InitMovingObjToLoc(*call.source, call.targetPosition, call.targetZ, call.graphic,
                                           call.speed, call.fixedDirection != 0, call.explode != 0, call.hue,
                                           call.renderMode);
            else if (call.target != nullptr)
                effect->InitMovingLocToObj(call.sourcePosition, call.sourceZ, *call.target, call.graphic,
                                           call.speed, call.fixedDirection != 0, call.explode != 0, call.hue,
                                           call.renderMode);
            else
                effect->InitMovingLocToLoc(call.sourcePosition, call.sourceZ, call.targetPosition,
                                           call.targetZ, call.graphic, call.speed, call.fixedDirection != 0,
                                           call.explode != 0, call.hue, call.renderMode);
            break;
        case 1:
            // Lightning needs its object for the position only and keeps no pointer to it.
            // Returning here drops the effect before anything was attached to it.
            if (call.source == nullptr) return {};
            effect->InitLightning(static_cast<std::uint32_t>(call.source->m_y) << 16 |
                                      static_cast<std::uint16_t>(call.source->m_x),
                                  call.source->m_z);
            break;
        case 2:
            effect->InitStationary(call.sourcePosition, call.sourceZ, call.graphic, call.speed, call.duration,
                                   call.startBackward != 0, call.backAndForth != 0, call.hue,
                                   call.renderMode);
            break;
        case 3:
            if (call.source == nullptr) return {};
            effect->InitOnObject(*call.source, call.graphic, call.speed, call.duration,
                                 call.startBackward != 0, call.backAndForth != 0, call.hue, call.renderMode);
            break;
        default:
            return {};
    }
    // InitLightning takes no hue or mode, so they are set here; the other Init methods receive
    // them as arguments.
    if (call.type == 1) {
        effect->m_hue = call.hue;
        effect->m_renderMode = call.renderMode;
    }
    return effect;
}

CMissileGump* MakeEffect(const EffectCall& call, bool hued) {
    // Recording comes first, before an effect exists. A null result can therefore mean that the
    // call was recorded, not only that nothing could be built.
    if (RecordEffect(call, hued)) return nullptr;
    std::unique_ptr<CMissileGump> effect = BuildEffect(call);
    if (effect == nullptr) return nullptr;
    CMissileGump* raw = effect.release();
    // From here the effect is no longer held by the unique_ptr; it lives as an opened gump until
    // DeleteGump ends it.
    raw->AddTo(nullptr);
    return raw;
}

// An object a record names; null when it has left the world.
velmor::Result<CObj*> RecordObject(velmor::ByteReader& r, bool& gone) {
    CObj* object = CObjectManager::FindObj(TRY(r.readU32LE()));
    // A missing object is not a read error. The flag is set and reading goes on, so a record that
    // is also cut short is still reported as bad.
    if (object == nullptr) gone = true;
    return object;
}

// The factory call a record stands for (the reverse of RecordEffect).
velmor::Status ReadEffectRecord(std::int32_t type, std::span<const std::uint8_t> data, EffectCall& call,
                                bool& gone) {
    velmor::ByteReader r(data);
    // Takes off the 9 of a hued record. Types 7 and 8, and those above 15, match no case and end
    // in the error.
    const std::int32_t kind = type >= 9 ? type - 9 : type;
    switch (kind) {
        case 0:
            call.type = 2;
            call.sourcePosition = TRY(r.readU32LE());
            call.sourceZ = TRY(r.readI16LE());
            call.graphic = TRY(r.readU16LE());
            call.speed = TRY(r.readU8());
            call.duration = TRY(r.readU8());
            call.startBackward = TRY(r.readU8());
            call.backAndForth = TRY(r.readU8());
            break;
        case 1:
            call.type = 3;
            call.source = TRY(RecordObject(r, gone));
            call.graphic = TRY(r.readU16LE());
            call.speed = TRY(r.readU8());
            call.duration = TRY(r.readU8());
            call.startBackward = TRY(r.readU8());
            call.backAndForth = TRY(r.readU8());
            break;
        case 2:
            call.type = 1;
            call.source = TRY(RecordObject(r, gone));
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            call.type = 0;
            call.graphic = TRY(r.readU16LE());
            // Kinds 5 and 6 carry a source object, kinds 4 and 6 a target object, which undoes the
            // sum in RecordEffect.
            if (kind >= 5) {
                call.source = TRY(RecordObject(r, gone));
            } else {
                call.sourcePosition = TRY(r.readU32LE());
                call.sourceZ = TRY(r.readI16LE());
            }
            if (kind == 4 || kind == 6) {
                call.target = TRY(RecordObject(r, gone));
            } else {
                call.targetPosition = TRY(r.readU32LE());
                call.targetZ = TRY(r.readI16LE());
            }
            call.speed = TRY(r.readU8());
            call.fixedDirection = TRY(r.readU8());
            call.explode = TRY(r.readU8());
            break;
        default:
            return velmor::MakeError("not an effect record");
    }
    // The hue and mode follow the fields of each kind, so they are read last; a plain record
    // leaves them as the call had them.
    if (type >= 9) {
        call.hue = TRY(r.readU32LE());
        call.renderMode = TRY(r.readU32LE());
    }
    return {};
}

}  // namespace

CMissileGump* CreateHuedGraphicalEffect(const EffectCall& call) {
    return MakeEffect(call, true);
}

// The call is taken by value, so clearing the hue and mode does not change the caller's copy. A
// plain record has no room for them, so clearing them also makes the shown effect match its
// replay.
CMissileGump* CreateGraphicalEffect(EffectCall call) {
    call.hue = 0;
    call.renderMode = 0;
    return MakeEffect(call, false);
}

CMissileGump* PlayEffectRecord(CSequence& sequence, std::int32_t type, std::span<const std::uint8_t> data) {
    EffectCall call;
    bool gone = false;
    // A failed read may leave the call half filled, so it is dropped here before any of it is
    // used.
    if (const velmor::Status read = ReadEffectRecord(type, data, call, gone); !read.ok()) {
        QZReport::warning("PlayEffectRecord: record of type %d skipped: %s\n", static_cast<int>(type),
                          read.error().message.c_str());
        return nullptr;
    }
    // The replay builds the effect itself: a sequence recording meanwhile does not take it.
    if (gone) return nullptr;
    std::unique_ptr<CMissileGump> effect = BuildEffect(call);
    if (effect == nullptr) return nullptr;
    // This link lets the destructor call PlayNext when the effect ends, which is how the sequence
    // moves on. It is set before the effect is opened.
    effect->m_sequence = &sequence;
    CMissileGump* raw = effect.release();
    raw->AddTo(nullptr);
    return raw;
}

namespace {

CMissileGump* Open(std::unique_ptr<CMissileGump> effect) {
    CMissileGump* raw = effect.release();
    raw->AddTo(nullptr);
    return raw;
}

}  // namespace

// This factory and the ones below build the effect directly, without RecordEffect, so a recording
// sequence does not take them and the effect is shown at once. Hue and mode stay at the defaults
// of the Init methods.
CMissileGump* CreateMovingEffectLocToLoc(std::uint16_t graphic, std::uint32_t source, std::int16_t sourceZ,
                                         std::uint32_t target, std::int16_t targetZ, std::uint8_t speed,
                                         bool fixedDirection, bool explode) {
    auto effect = std::make_unique<CMissileGump>();
    effect->InitMovingLocToLoc(source, sourceZ, target, targetZ, graphic, speed, fixedDirection, explode);
    return Open(std::move(effect));
}

CMissileGump* CreateMovingEffectLocToObj(std::uint16_t graphic, std::uint32_t source, std::int16_t sourceZ,
                                         CObj& target, std::uint8_t speed, bool fixedDirection,
                                         bool explode) {
    auto effect = std::make_unique<CMissileGump>();
    effect->InitMovingLocToObj(source, sourceZ, target, graphic, speed, fixedDirection, explode);
    return Open(std::move(effect));
}

CMissileGump* CreateMovingEffectObjToLoc(std::uint16_t graphic, CObj& source, std::uint32_t target,
                                         std::int16_t targetZ, std::uint8_t speed, bool fixedDirection,
                                         bool explode) {
    auto effect = std::make_unique<CMissileGump>();
    effect->InitMovingObjToLoc(source, target, targetZ, graphic, speed, fixedDirection, explode);
    return Open(std::move(effect));
}

CMissileGump* CreateMovingEffectObjToObj(std::uint16_t graphic, CObj& source, CObj& target,
                                         std::uint8_t speed, bool fixedDirection, bool explode) {
    auto effect = std::make_unique<CMissileGump>();
    effect->InitMovingObjToObj(source, target, graphic, speed, fixedDirection, explode);
    return Open(std::move(effect));
}

// Works from a cell alone, whereas lightning through an EffectCall needs a source object.
CMissileGump* CreateLightningAt(std::uint32_t position, std::int16_t z) {
    auto effect = std::make_unique<CMissileGump>();
    effect->InitLightning(position, z);
    return Open(std::move(effect));
}

namespace {

template <typename Visit>
void ForEachEffect(Visit&& visit) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr;) {
        // The next gump is read before the visit, because the visit may delete the one it is
        // given. It must not delete the next one, which this pointer already names.
        CGump* next = g->m_next;
        if (g->IsMissileGump()) visit(static_cast<CMissileGump&>(*g));
        g = next;
    }
}

}  // namespace

// Moves the window points of each effect by a distance in pixels. Current, end and exact positions
// must move together: Update rebuilds the current one from the exact one and measures the rest of
// the way to the end. The steps are differences and stay as they are.
void ShiftMissileGumps(std::int32_t dx, std::int32_t dy) {
    ForEachEffect([&](CMissileGump& e) {
        e.m_currentX += dx;
        e.m_currentY += dy;
        e.m_endX += dx;
        e.m_endY += dy;
        e.m_exactX += dx;
        e.m_exactY += dy;
    });
}

// The counterpart for map cells: it moves the target cell, where a later blast is placed, and the
// draw item. The last seen target position is left alone, so a homing flight whose target got new
// coordinates aims again at its next update.
void ShiftEffectCells(std::int32_t dx, std::int32_t dy) {
    ForEachEffect([&](CMissileGump& e) {
        e.m_targetCellX = static_cast<std::int16_t>(e.m_targetCellX + dx);
        e.m_targetCellY = static_cast<std::int16_t>(e.m_targetCellY + dy);
        // Effects on an object have no draw item, so for them the target cell is all there is to
        // move.
        if (e.m_drawItem == nullptr) return;
        e.m_drawItem->m_mapX += dx;
        e.m_drawItem->m_mapY += dy;
    });
}

void DeleteAllEffects() {
    ForEachEffect([](CMissileGump& e) { DeleteGump(&e); });
}

void DeleteEffectsOf(const CObj& object) {
    ForEachEffect([&](CMissileGump& e) {
        // Both homing flights toward the object and effects playing on it match, as both keep a
        // plain pointer that must not outlive it. A flight that merely started at the object keeps
        // no pointer and goes on.
        if (e.m_targetObject == &object) DeleteGump(&e);
    });
}

void InstallEffects() {
    EffectHooks& hooks = TheEffectHooks();
    hooks.shiftEffects = ShiftMissileGumps;
    hooks.shiftEffectCells = ShiftEffectCells;
    hooks.deleteAllEffects = DeleteAllEffects;
    // The hook passes a CMobile, while DeleteEffectsOf takes any CObj, so a small function stands
    // between them.
    hooks.deleteEffectsOf = [](CMobile& mobile) { DeleteEffectsOf(mobile); };
    TheSequenceHooks().playEffect = [](CSequence& sequence, std::int32_t type,
                                       std::span<const std::uint8_t> data) {
        // False tells the caller that no effect was opened, so none will call PlayNext for this
        // record.
        return PlayEffectRecord(sequence, type, data) != nullptr;
    };
}

// Clears each hook InstallEffects sets, so the two lists must be kept in step when a hook is
// added. Effects already open are not deleted here.
void RemoveEffects() {
    EffectHooks& hooks = TheEffectHooks();
    hooks.shiftEffects = nullptr;
    hooks.shiftEffectCells = nullptr;
    hooks.deleteAllEffects = nullptr;
    hooks.deleteEffectsOf = nullptr;
    TheSequenceHooks().playEffect = nullptr;
}

// Drawing of corpses and mobiles: bounds with the cell offset and shadow room, the body, its
// mount and its clothes in the order of the facing, the hues that mark mobiles, and the pieces
// that large bodies are filed in.
#include "shared/base/world/MobileDraw.h"

#include <algorithm>
#include <memory>

#include "shared/base/render/hue.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/world/AnimFrame.h"
#include "shared/base/world/CBigMobComponent.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/EffectDraw.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/Seated.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Places, draws and picks corpses and mobiles from cached animation groups. CalcBounds stores the
// box, the foot line and the cell offset in world pixels; drawing and filing use them later, so
// they must be up to date by then. Bodies from 1000 up have no picture, and those from 400 to 999
// also show worn items. Large bodies are cut at the foot line and the rest is filed as pieces in
// further cells. Seated mobiles take a path of their own for bounds, drawing and picking.
constexpr std::uint32_t kDyingSerialBit = 0x80000000;
// Tile flag of a worn item that makes the drawing code add kPartialHueBit to its hue.
constexpr std::uint32_t kPartialHueFlag = 0x40000;
constexpr std::uint16_t kPartialHueBit = 0x8000;

// Layers are painted from first to last, so later ones cover earlier ones. The tables differ only
// in where 20 and 2 stand: 20 is last here but second in kOrderBack, and 2 is last in kOrderSide.
// DrawMobile starts at index 1, so it never paints the first entry from here.
constexpr std::array<std::int32_t, 25> kOrderFront{25, 5,  4,  3,  24, 13, 8,  9, 14, 15, 19, 7, 23,
                                                   17, 22, 12, 10, 11, 16, 18, 6, 1,  2,  21, 20};
constexpr std::array<std::int32_t, 25> kOrderSide{25, 5,  4,  3,  24, 13, 8,  9, 14, 15, 19, 7, 23,
                                                  17, 22, 12, 10, 11, 16, 18, 6, 1,  21, 20, 2};
constexpr std::array<std::int32_t, 25> kOrderBack{25, 20, 5,  4,  3,  24, 13, 8,  9, 14, 15, 19, 7,
                                                  23, 17, 22, 12, 10, 11, 16, 18, 6, 1,  2,  21};

std::uint16_t BodyHue(std::uint16_t hue, std::int32_t body, DefManager::Slot slot) {
    // The object's own hue wins; only hue 0 asks the table, and without an entry it stays 0.
    if (hue != 0) return hue;
    const CDefTable* table = DefManager::GetTable(slot);
    const CDefEntry* entry = table != nullptr ? table->Find(static_cast<std::uint32_t>(body)) : nullptr;
    return entry != nullptr ? static_cast<std::uint16_t>(entry->hue) : hue;
}

bool PlayerIsGhost() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->IsGhost();
}

bool Hidden(const CItem& item) {
    return (item.m_statusFlags & StatusFlag::Hidden) != 0;
}

CObj* ContentWithSerial(const CContainerObj& container, std::uint32_t serial) {
    // Serial 0 marks an empty equipment slot and must not match an object.
    if (serial == 0) return nullptr;
    std::int32_t guard = 0;
    // Searches only the direct contents. The guard ends the walk after 100000 objects, even if the
    // links were to form a ring.
    for (CObj* o = container.m_contents; o != nullptr && guard < 100000; o = o->m_placedLinks.next, ++guard)
        if (o->Serial() == serial) return o;
    return nullptr;
}

void Widen(ClipRect& box, const ClipRect& more) {
    box.left = std::min(box.left, more.left);
    box.top = std::min(box.top, more.top);
    box.right = std::max(box.right, more.right);
    box.bottom = std::max(box.bottom, more.bottom);
}

std::int32_t CellOffsetOf(const ClipRect& box, std::int32_t anchorX) {
    // Counts how many cells of 44 pixels the picture reaches to the right, measured from 22 pixels
    // left of the anchor. A right edge 22 pixels past the anchor gives 44 and offset 0; 70 pixels
    // give 92 and offset 2.
    const std::int32_t reach = box.right - anchorX + 22;
    return reach > 44 ? reach / 44 : 0;
}

bool InAnimRange(std::int32_t animation) {
    return animation >= 400 && animation <= 999;
}

// The hue a mobile other than the player is marked with, or 0.
std::uint16_t OverrideHue(const CMobile& m) {
    WorldServices& side = WorldSide();
    const CPlayerMobile* player = ThePlayer();
    std::uint16_t hue = 0;
    const bool pointed = side.PointedAtObject() == &m;
    // The first matching case decides, so a pointed-at or fought mobile shows its notoriety even
    // when hidden or marked. Serial 0 is kept out of the comparisons, as it would match a service
    // that answers 0.
    if ((pointed && (side.TargetingActive() || (player != nullptr && player->m_warMode))) ||
        (m.m_serial != 0 &&
         (side.CombatantSerial() == m.m_serial || side.SelectedStatusBarSerial() == m.m_serial)))
        hue = static_cast<std::uint16_t>(GetNotorietyHue(&m));
    else if (Hidden(m))
        hue = static_cast<std::uint16_t>(kGreyHue);
    else if (side.IsMarkedSerial(m.m_serial))
        hue = kMarkedHue;
    // Comes last and replaces whatever was chosen above, notoriety included; a marked mobile gets
    // a hue of its own for the combination.
    if (m.m_serial != 0 && side.HelpQueueSerial() == m.m_serial)
        hue = hue == kMarkedHue ? kMarkedSelectedHue : kSelectedHue;
    return hue;
}

// The box of the whole picture: body, worn layers (with the mount's stride); `store` keeps the
// group's frame count, band start and cell offset in `store`; `shadowRoom` widens the box for
// the shadow.
ClipRect MobileBox(const CMobile& m, bool shadowRoom, CMobile* store) {
    std::int32_t ax = 0, ay = 0;
    m.GetScreenAnchor(ax, ay);
    // A row is 22 pixels down and a unit of height 4 pixels up: row 10 at height 5 gives 220 - 20
    // + 20 = 220.
    const std::int32_t footLine = m.m_isoRow * 22 - 4 * m.m_drawnZ + 20;
    if (store != nullptr) {
        store->m_bandStart = footLine;
        // Reset before the early returns, so that a body without a picture does not keep an old
        // offset.
        store->m_cellOffset = 0;
    }
    const ClipRect point{ax, ay, ax, ay};
    if (m.m_graphic >= 1000) return point;
    const bool ghost = m.IsGhost();
    // A ghost is pictured with the body two below its graphic, for example 400 for 402.
    const std::int32_t body = ghost ? m.m_graphic - 2 : m.m_graphic;
    const PlacedFrame frame = PlaceFrame(MobileFrame(m, body), m.m_direction, ax, ay);
    // PlaceFrame reports the count even when the wanted frame is out of range, so the action is
    // corrected to the group's real length before the method gives up.
    if (store != nullptr && frame.frameCount != 0)
        store->m_action.frameCount = static_cast<std::int16_t>(frame.frameCount);
    if (!frame.found) return point;
    ClipRect box = frame.box;
    // Taken from the body alone, before shadow, clothes and mount widen the box.
    if (store != nullptr) store->m_cellOffset = CellOffsetOf(box, ax);
    const bool player = m.IsPlayer();
    // The shadow falls to the right by half the height above the foot: height 60 with centreY 4
    // adds 32 pixels. The condition matches bodyShadow in DrawMobile and must stay in step with
    // it.
    if (shadowRoom && !IsNoShadowBody(m.m_graphic) && !(player && (Hidden(m) || ghost)))
        box.right += (frame.height + std::max<std::int32_t>(frame.centreY, 0)) / 2;
    if (m.m_graphic < 400) return box;
    for (std::int32_t layer = 1; layer <= 25; ++layer) {
        // Covered layers are left out only for the player; for others they still count, so the box
        // can be larger than what DrawMobile paints.
        if (layer == 21 || (player && IsLayerCovered(layer, m.m_layers))) continue;
        const CObj* worn = WornOrCorpseLayer(m, layer, !player);
        if (worn == nullptr) continue;
        const std::int32_t animation = layer == kMountLayer ? MountAnimation(*worn) : ObjectAnimation(*worn);
        if (!InAnimRange(animation)) continue;
        const PlacedFrame piece = PlaceFrame(MobileFrame(m, animation), m.m_direction, ax, ay);
        if (!piece.found) continue;
        ClipRect more = piece.box;
        // A mount counts one and a half times its width from its left edge: 80 pixels wide reaches
        // 120.
        if (layer == kMountLayer) more.right = more.left + piece.width + piece.width / 2;
        Widen(box, more);
    }
    return box;
}

// False when drawing ended early (no body frame): nothing more is drawn then.
bool DrawMobile(CMobile& m, const ClipRect& clipIn) {
    const bool player = m.IsPlayer();
    // The result false also keeps DrawClip from drawing the attached effects.
    if (m.m_graphic >= 1000 || !m.m_inWorld) return false;
    const bool ghostViewer = !player && PlayerIsGhost();
    const bool hidden = Hidden(m);
    std::uint16_t bodyHue = BodyHue(m.m_hue, m.m_graphic, DefManager::kBodyDef);
    std::uint16_t override = 0;
    if (player) {
        if (hidden) override = static_cast<std::uint16_t>(kGreyHue);
    } else {
        override = OverrideHue(m);
    }
    std::int32_t ax = 0, ay = 0;
    m.GetScreenAnchor(ax, ay);
    ClipRect clip = clipIn;
    // Below the foot line a large body is drawn by the pieces from FileBigBodyPieces, and the cut
    // is lifted while such a piece is drawing. Without it the lower part would be painted from
    // this cell as well.
    if (m.m_graphic < 400 && !DrawingBigMobPiece())
        clip.bottom = std::min(clip.bottom, m.m_bandStart - World().viewY);
    const bool ghost = m.IsGhost();
    const std::int32_t body = ghost ? m.m_graphic - 2 : m.m_graphic;
    const AnimChoice bodyFrame = MobileFrame(m, body);
    if (!PlaceFrame(bodyFrame, m.m_direction, ax, ay).found) return false;
    // A marking hue beats the body's own, and for a player who is a ghost every other mobile turns
    // grey whatever its marking.
    std::uint16_t h = override != 0 ? override : bodyHue;
    if (ghostViewer) h = static_cast<std::uint16_t>(kGreyHue);
    const bool bodyShadow = !IsNoShadowBody(m.m_graphic) && !(player && (hidden || ghost));
    const CObj* mount = m.m_layers[kMountLayer];
    if (mount != nullptr) {
        // DrawFrame paints the picture along with the shadow. The body is therefore painted once
        // for its shadow, then covered by the mount, and painted again on top with its hue.
        if (bodyShadow) DrawFrame(bodyFrame, m.m_direction, 0, ax, ay, clip, true);
        const std::int32_t mountBody = MountBody(mount->m_graphic);
        std::uint16_t mountHue = BodyHue(mount->m_hue, mountBody, DefManager::kBodyDef);
        if (ghostViewer) mountHue = static_cast<std::uint16_t>(kGreyHue);
        if (player && hidden) mountHue = static_cast<std::uint16_t>(kGreyHue);
        const std::int32_t animation = MountAnimation(*mount);
        if (InAnimRange(animation)) {
            const AnimChoice mountFrame = MobileFrame(m, animation);
            DrawFrame(mountFrame, m.m_direction, mountHue, ax, ay, clip, true);
        }
        DrawFrame(MobileFrame(m, m.m_graphic), m.m_direction, h, ax, ay, clip, false);
    } else {
        // The first call is there for the shadow; its picture in hue 0 is painted over by the
        // second.
        if (bodyShadow) DrawFrame(bodyFrame, m.m_direction, 0, ax, ay, clip, true);
        DrawFrame(bodyFrame, m.m_direction, h, ax, ay, clip, false);
    }
    if (m.m_graphic < 400) return true;
    const CObj* robeLayer = m.m_layers[22];
    const bool robe = robeLayer != nullptr && robeLayer->m_graphic == kRobeGraphic;
    const auto& order = LayerOrder(m.m_direction);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::int32_t layer = order[i];
        if (layer == 21 || layer == kMountLayer) continue;
        // For mobiles other than the player, clothes that already lie in the corpse are still
        // found during the death action.
        const CObj* worn = WornOrCorpseLayer(m, layer, !player);
        if (worn == nullptr || IsLayerCovered(layer, m.m_layers)) continue;
        // Under a robe, items are also left out by the layer their tile names, whatever slot they
        // are worn in.
        if (robe && IsRobeHiddenLayerItem(*worn)) continue;
        std::int32_t animation = ObjectAnimation(*worn);
        if (!InAnimRange(animation)) continue;
        // One animation has a substitute for body 401. The range test is already past, and 986
        // would meet it too.
        if (animation == 538 && body == 401) animation = 986;
        std::uint16_t hue = 0;
        if (player) {
            hue = hidden ? static_cast<std::uint16_t>(kGreyHue) : worn->m_drawHue;
        } else {
            hue = override != 0 ? override : worn->m_drawHue;
            if (ghostViewer) hue = static_cast<std::uint16_t>(kGreyHue);
        }
        // Grey is left without the bit, so a hidden or ghostly item is given the plain grey hue
        // even if its tile has the flag.
        if (hue != kGreyHue && (worn->GetTileFlags() & kPartialHueFlag)) hue |= kPartialHueBit;
        DrawFrame(MobileFrame(m, animation), m.m_direction, hue, ax, ay, clip, false);
    }
    return true;
}

}  // namespace

// ---- tables --------------------------------------------------------------------------------

const std::array<std::int32_t, 25>& LayerOrder(std::int32_t direction) {
    // Only the low three bits count, so the 0x80 that ResolveCorpseLink may put in a corpse's
    // facing does no harm: 0x83 is read as 3 and gives the back order.
    switch (direction & 7) {
        case 3:
            return kOrderBack;
        case 1:
        case 2:
        case 4:
        case 5:
            return kOrderSide;
        default:
            return kOrderFront;
    }
}

std::int32_t MountBody(std::int32_t graphic) {
    static constexpr std::int32_t kMounts[][2] = {
        {16032, 226}, {16033, 228}, {16034, 204}, {16035, 210}, {16036, 218}, {16037, 219}, {16038, 220},
        {16039, 116}, {16040, 117}, {16041, 114}, {16042, 115}, {16043, 170}, {16044, 171}, {16045, 132},
        {16047, 120}, {16048, 121}, {16049, 119}, {16050, 118}, {16051, 144}, {16052, 122}};
    for (const auto& m : kMounts)
        if (m[0] == graphic) return m[1];
    // Any graphic not listed, 16031 among them, stands for body 200.
    return 200;
}

// Leads back from a body to a mount graphic for seven bodies only; any other gives 16031. It is
// not the full inverse of MountBody: 16039 gives body 116, which comes back as 16031.
std::int32_t MountGraphic(std::int32_t body) {
    static constexpr std::int32_t kGraphics[][2] = {{204, 16034}, {210, 16035}, {218, 16036}, {219, 16037},
                                                    {220, 16038}, {226, 16032}, {228, 16033}};
    for (const auto& g : kGraphics)
        if (g[0] == body) return g[1];
    return 16031;
}

bool IsNoShadowBody(std::int32_t body) {
    return body == 21 || body == 52 || body == 95 || body == 150 || body == 151 || body == 221;
}

std::int32_t GetNotorietyHue(const CMobile* mobile) {
    if (mobile == nullptr) return 0;
    const std::int32_t n = mobile->GetNotoriety();
    // A notoriety outside 0 to 6 gives 0, which OverrideHue takes as no marking.
    return n >= 0 && n <= 6 ? NotorietyHue(n) : 0;
}

// Layers 3 and 4 are covered by anything in layer 24, and 13 and 19 by anything in 22, but 11 only
// when the item in 22 is the robe. Drawing and picking both ask here, so that a covered item is
// neither painted nor hit.
bool IsLayerCovered(std::int32_t layer, const std::array<CObj*, 30>& layers) {
    switch (layer) {
        case 3:
        case 4:
            return layers[24] != nullptr;
        case 11:
            return layers[22] != nullptr && layers[22]->m_graphic == kRobeGraphic;
        case 13:
        case 19:
            return layers[22] != nullptr;
        default:
            return false;
    }
}

bool IsRobeHiddenLayerItem(const CObj& object) {
    // The quality of a wearable tile is its layer number.
    const std::uint8_t layer = StaticTileAt(object.m_graphic).quality;
    return layer == 11 || layer == 16;
}

std::int32_t ObjectAnimation(const CObj& object) {
    return StaticTileAt(object.m_displayGraphic).animation;
}

std::int32_t MountAnimation(const CObj& mount) {
    const std::int32_t body = MountBody(mount.m_graphic);
    // A body with a table entry takes a detour: graphic 16034 is body 204, and if the table turned
    // that into 210 the animation would be that of graphic 16035. Without an entry the mount's own
    // tile decides.
    if (const CDefTable* table = DefManager::GetTable(DefManager::kBodyDef); table && table->Find(body))
        return StaticTileAt(MountGraphic(static_cast<std::int32_t>(table->Remap(body, 0) & 0xFFFF)))
            .animation;
    return StaticTileAt(mount.m_graphic).animation;
}

// ---- frames --------------------------------------------------------------------------------

PlacedFrame PlaceFrame(const AnimChoice& choice, std::int32_t direction, std::int32_t x, std::int32_t foot) {
    PlacedFrame p;
    const AnimGroupView group = AnimGroupView::FromCache(choice.group);
    if (group.empty()) return p;
    // Filled in before the frame is checked, because MobileBox uses the count even when found
    // stays false.
    p.frameCount = group.FrameCount();
    if (choice.frame < 0 || static_cast<std::uint32_t>(choice.frame) >= p.frameCount) return p;
    const AnimFrame frame = group.Frame(choice.frame);
    if (frame.empty()) return p;
    p.found = true;
    p.mirrored = FacingMirrored(direction);
    p.width = frame.width;
    p.height = frame.height;
    p.centreY = frame.centreY;
    // A mirrored frame measures its centre from the other edge: with x 100, width 40 and centreX
    // 15 the left edge is 85, or 75 when mirrored.
    p.box.left = x - (p.mirrored ? frame.width - frame.centreX : frame.centreX);
    p.box.right = p.box.left + frame.width;
    p.box.top = foot - frame.centreY - frame.height;
    // The box always reaches at least to the foot, and a negative centreY takes it lower: foot
    // 200, height 50 and centreY -6 give top 156 and bottom 206.
    p.box.bottom = frame.centreY >= 0 ? foot : foot - frame.centreY;
    return p;
}

bool DrawFrame(const AnimChoice& choice, std::int32_t direction, std::uint16_t hue, std::int32_t x,
               std::int32_t foot, const ClipRect& clip, bool shadow) {
    const AnimGroupView group = AnimGroupView::FromCache(choice.group);
    if (group.empty() || choice.frame < 0 || static_cast<std::uint32_t>(choice.frame) >= group.FrameCount())
        return false;
    const AnimFrame frame = group.Frame(choice.frame);
    if (frame.empty()) return false;
    const bool mirrored = FacingMirrored(direction);
    // The shadow goes first so that the picture covers it; it comes in addition to the picture,
    // not in its place.
    if (shadow) DrawAnimShadow(mirrored, x, foot, clip, frame.runs);
    DrawAnimFrame(mirrored, hue, x, foot, clip, group.Palette(), frame.runs);
    return true;
}

bool FrameHit(const AnimChoice& choice, std::int32_t direction, std::int32_t x, std::int32_t foot,
              std::int32_t px, std::int32_t py) {
    const AnimGroupView group = AnimGroupView::FromCache(choice.group);
    if (group.empty() || choice.frame < 0 || static_cast<std::uint32_t>(choice.frame) >= group.FrameCount())
        return false;
    const AnimFrame frame = group.Frame(choice.frame);
    // The hit is decided by the frame's runs and not by its box.
    return !frame.empty() && AnimFrameHitTest(px, py, FacingMirrored(direction), x, foot, frame.runs);
}

AnimChoice MobileFrame(const CMobile& m, std::int32_t body) {
    // Body, mount and clothes all pass through here with the same direction, counter and action,
    // which keeps them in step. Each repeat of an action moves on to the next action number.
    return GetAnimGroup(body, m.m_direction, m.m_frameCounter, m.GetActionFrame(), m.m_action.frameCount,
                        m.m_action.action + m.m_action.repeatCounter, m.m_running != 0, &m);
}

CObj* WornOrCorpseLayer(const CMobile& m, std::int32_t layer, bool fromCorpse) {
    if (layer < 0 || layer >= kLayerCount) return nullptr;
    if (CObj* worn = m.m_layers[static_cast<std::size_t>(layer)]) return worn;
    // Only a dying mobile may borrow from its corpse, and only up to layer 25. The link is found
    // by the serial with the dying bit, so this stops working once the link is resolved.
    if (!fromCorpse || !(m.m_serial & kDyingSerialBit) || layer > 25) return nullptr;
    const CCorpse* corpse = FindCorpseOfMobile(m.m_serial);
    return corpse != nullptr
               ? ContentWithSerial(*corpse, corpse->m_equipment[static_cast<std::size_t>(layer)])
               : nullptr;
}

// ---- corpses -------------------------------------------------------------------------------

void CCorpse::CalcBounds() {
    // A corpse keeps the body it shows in its amount.
    const std::int32_t body = m_amount;
    // A column is 22 pixels wide: column 10 has its anchor at 221.
    const std::int32_t anchorX = m_isoColumn * 22 + 1;
    const std::int32_t footLine = m_isoRow * 22 - 4 * m_z + 20;
    m_bandStart = footLine;
    m_cellOffset = 0;
    // The box shrinks to a point at the foot first, so the early returns leave it empty and not at
    // its former size.
    m_left = m_right = anchorX;
    m_top = m_bottom = footLine;
    if (body >= 1000) return;
    const PlacedFrame frame =
        PlaceFrame(GetCorpseAnimGroup(body, m_direction), m_direction, anchorX, footLine);
    if (!frame.found) return;
    ClipRect box = frame.box;
    m_cellOffset = CellOffsetOf(box, anchorX);
    if (body >= 400) {
        // Layer 25 is left out, since DrawClip does not paint it on a corpse either.
        for (std::int32_t layer = 0; layer <= 24; ++layer) {
            if (layer == 21) continue;
            const CObj* worn = ContentWithSerial(*this, m_equipment[static_cast<std::size_t>(layer)]);
            if (worn == nullptr) continue;
            const std::int32_t animation = StaticTileAt(worn->m_graphic).animation;
            if (!InAnimRange(animation)) continue;
            const PlacedFrame piece =
                PlaceFrame(GetCorpseAnimGroup(animation, m_direction), m_direction, anchorX, footLine);
            if (piece.found) Widen(box, piece.box);
        }
    }
    m_left = box.left, m_top = box.top, m_right = box.right, m_bottom = box.bottom;
}

void CCorpse::DrawClip(const ClipRect& clipIn) {
    const std::int32_t body = m_amount;
    // While the death action runs the dying mobile is on show, so the corpse stays unseen until
    // the link is resolved. The 0 means that no mobile is asked for.
    if (body >= 1000 || ::IsPendingCorpseLink(m_serial, 0)) return;
    std::uint16_t hue = BodyHue(m_hue, body, DefManager::kCorpseDef);
    if (Hidden(*this) || PlayerIsGhost()) hue = static_cast<std::uint16_t>(kGreyHue);
    ClipRect clip = clipIn;
    // Corpses of any body are cut at the foot line, as FileBigBodyPieces files pieces for all of
    // them.
    if (!DrawingBigMobPiece()) clip.bottom = std::min(clip.bottom, m_bandStart - World().viewY);
    const std::int32_t anchorX = m_isoColumn * 22 + 1;
    // Without a body frame the clothes are not drawn either.
    if (!DrawFrame(GetCorpseAnimGroup(body, m_direction), m_direction, hue, anchorX, m_bandStart, clip,
                   false))
        return;
    if (body < 400) return;
    for (const std::int32_t layer : LayerOrder(m_direction)) {
        if (layer == 21 || layer == 25) continue;
        const CObj* worn = ContentWithSerial(*this, m_equipment[static_cast<std::size_t>(layer)]);
        if (worn == nullptr) continue;
        const std::int32_t animation = ObjectAnimation(*worn);
        if (!InAnimRange(animation)) continue;
        std::uint16_t wornHue = worn->m_drawHue;
        // A ghost sees the clothes in plain grey, without the partial bit.
        if (PlayerIsGhost())
            wornHue = static_cast<std::uint16_t>(kGreyHue);
        else if (worn->GetTileFlags() & kPartialHueFlag)
            wornHue |= kPartialHueBit;
        DrawFrame(GetCorpseAnimGroup(animation, m_direction), m_direction, wornHue, anchorX, m_bandStart,
                  clip, false);
    }
}

// ---- mobiles -------------------------------------------------------------------------------

void CMobile::CalcBounds() {
    ClipRect box{};
    if (IsSeated(*this)) {
        box = SeatedBounds(*this);
        // The same foot line as in MobileBox, which is not called for a seated mobile.
        m_bandStart = m_isoRow * 22 - 4 * m_drawnZ + 20;
        m_cellOffset = 0;
    } else {
        box = MobileBox(*this, true, this);
        const ClipRect widened = WidenForAttachedEffects(m_attachedEffects, box);
        // Records how far effects push the box out to the left and top: a left edge moved from 100
        // to 90 gives a margin of 10.
        m_effectMarginX = box.left - widened.left;
        m_effectMarginY = box.top - widened.top;
        box = widened;
    }
    m_left = box.left, m_top = box.top, m_right = box.right, m_bottom = box.bottom;
}

void CPlayerMobile::CalcBounds() {
    CMobile::CalcBounds();
}

ClipRect CMobile::CalcAnimBounds() const {
    if (IsSeated(*this)) return SeatedBounds(*this);
    // Leaves out the shadow room and passes no mobile to store into, so asking for these bounds
    // changes neither the foot line nor the frame count.
    return WidenForAttachedEffects(m_attachedEffects, MobileBox(*this, false, nullptr));
}

void CMobile::DrawClip(const ClipRect& clip) {
    if (IsSeated(*this))
        DrawSeated(*this, clip);
    else if (DrawMobile(*this, clip) && m_attachedEffects != nullptr) {
        // The stored box is in world pixels while the clip is relative to the view, so the view's
        // origin is taken off. The box includes the margins added in CalcBounds.
        const ClipRect bounds{m_left - World().viewX, m_top - World().viewY, m_right - World().viewX,
                              m_bottom - World().viewY};
        DrawAttachedEffects(m_attachedEffects, bounds, clip);
    }
}

void CPlayerMobile::DrawClip(const ClipRect& clip) {
    CMobile::DrawClip(clip);
}

// ---- filing of large bodies ----------------------------------------------------------------

void CContainerObj::FileBigBodyPieces(std::int32_t cellX, std::int32_t cellY) {
    // Must agree with the cut at the foot line in the two DrawClip paths: corpses always, mobiles
    // only below 400. A body that is cut but not filed here would lose its lower part.
    const bool big = IsCorpse() || (IsMobile() && m_graphic < 400);
    if (!big) return;
    for (std::int32_t g = 1;; ++g) {
        // Each band is 44 pixels high and belongs one cell further on both axes. A foot line of
        // 200 with the bottom at 270 gives 200 to 244 at +1 and 244 to 270 at +2; the next would
        // start at 288 and ends the loop.
        const std::int32_t bandTop = m_bandStart + 44 * (g - 1);
        if (bandTop >= m_bottom) break;
        // The piece links itself into this body's list, which owns it from here on.
        auto piece = std::make_unique<CBigMobComponent>(static_cast<std::int16_t>(cellX + g),
                                                        static_cast<std::int16_t>(cellY + g), bandTop,
                                                        std::min(m_bottom, bandTop + 44), this);
        piece.release()->AddToDrawList();
    }
}

// ---- picking -------------------------------------------------------------------------------

bool CCorpse::PickedAt(std::int32_t vx, std::int32_t vy) const {
    const std::int32_t body = m_amount;
    if (body >= 1000) return false;
    // Only the body is tested, so a point on clothes that reach beyond it does not pick the
    // corpse.
    return FrameHit(GetCorpseAnimGroup(body, m_direction), m_direction, m_isoColumn * 22 + 1, m_bandStart, vx,
                    vy);
}

bool CMobile::PickedAt(std::int32_t vx, std::int32_t vy) const {
    if (m_graphic >= 1000) return false;
    // The seated test works in view pixels, whereas the frames below are compared in world pixels.
    if (IsSeated(*this)) return HitTestSeated(*this, vx - World().viewX, vy - World().viewY);
    std::int32_t ax = 0, ay = 0;
    GetScreenAnchor(ax, ay);
    const std::int32_t body = IsGhost() ? m_graphic - 2 : m_graphic;
    if (FrameHit(MobileFrame(*this, body), m_direction, ax, ay, vx, vy)) return true;
    if (m_graphic < 400) return false;
    for (const std::int32_t layer : LayerOrder(m_direction)) {
        // Looks only at what the mobile itself wears; items found through the corpse during a
        // death action are drawn but not picked.
        const CObj* worn = layer == 21 ? nullptr : m_layers[static_cast<std::size_t>(layer)];
        if (worn == nullptr || IsLayerCovered(layer, m_layers)) continue;
        const std::int32_t animation = layer == kMountLayer ? MountAnimation(*worn) : ObjectAnimation(*worn);
        if (InAnimRange(animation) && FrameHit(MobileFrame(*this, animation), m_direction, ax, ay, vx, vy))
            return true;
    }
    return false;
}

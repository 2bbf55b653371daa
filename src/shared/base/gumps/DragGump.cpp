// The dragged item's window and the drop.
#include "shared/base/gumps/DragGump.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/ContainerTables.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Graphics 13700 to 13729 are drawn from gump art instead of item art; subtracting the offset
// turns 13700 into art 2331 and 13729 into art 2360.
constexpr std::int32_t kGumpArtItemsFirst = 13700, kGumpArtItemsLast = 13729;
constexpr std::int32_t kGumpArtItemOffset = 11369;
constexpr std::int32_t kFleshArt = 24871;
constexpr std::uint32_t kPartialHue = 0x40000;
constexpr std::uint32_t kWearable = 0x400000;
constexpr std::uint32_t kStackable = 0x800, kSurface = 0x200, kImpassable = 0x40;
constexpr std::int32_t kDropReach = 3;   // cells from the player, in x and in y
constexpr std::int32_t kEyeHeight = 12;  // the line of a ground drop starts at the player's eyes

// The land height at a cell for an item put down there: the mean of two opposite corners.
std::int32_t LandMeanZ(std::int32_t x, std::int32_t y) {
    const std::array<std::int8_t, 4> corners = MapManager::GetCornerZ(x, y);
    // The bytes widen to int before the sum, so it cannot overflow, and the division rounds toward
    // zero: corners -3 and 0 give -1.
    return (corners[1] + corners[3]) / 2;
}

// Set only by the item drag's constructor and cleared by the destructor. The art drag leaves it
// alone, so CurrentDragGump does not report a mailbag drag.
CDragGump* g_current = nullptr;

// Needs m_width and m_height set first. A negative size becomes 0 here, because the cast to 16
// bits would turn it into a huge one. The gump owns the returned block.
PixelBlock& NewFrame(CGump& gump) {
    gump.m_pitch = gump.m_width;
    gump.m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(gump.m_width, 0)),
                                                    static_cast<std::uint16_t>(std::max(gump.m_height, 0)));
    return *gump.m_frames[0];
}

}  // namespace

CDragGump* CurrentDragGump() {
    return g_current;
}

// Builds the picture once, in frame 0. Size, frame and drawing come in that order, and Start runs
// last because it centres the window by the finished size.
CDragGump::CDragGump(const DraggedItem& item) : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "drag gump";
    const std::int32_t g = item.displayGraphic;
    if (g >= kGumpArtItemsFirst && g <= kGumpArtItemsLast) {
        const std::int32_t art = g - kGumpArtItemOffset;
        GetGumpArtSize(art, m_width, m_height);
        PixelBlock& frame = NewFrame(*this);
        DrawGumpArt(SpanCopy, art, 0, 0, frame.Pixels(), m_width, m_height);
    } else {
        std::int32_t id = g;
        if (IsCoinGraphic(g)) {
            // Coins show their amount by the graphic: 1 keeps g, 2 to 5 use g + 1, and 6 or more
            // use g + 2.
            id = g + (item.amount <= 1 ? 0 : item.amount <= 5 ? 1 : 2);
        } else if (Config().censorFlesh && IsFleshTile(g)) {
            id = kFleshArt;
        }
        // Two or more of a stackable item are drawn as two overlapping copies. Coins are left out,
        // since their graphic already tells the amount.
        const bool doubled = !IsCoinGraphic(g) && item.amount >= 2 &&
                             (StaticTileFlags(g + item.increment) & StaticFlag::Stackable) != 0;
        ArtItem art = GetArtItem(kItemArtBase + static_cast<std::uint32_t>(id));
        // A graphic without art falls back to the first item art, so the size below is read from a
        // real picture.
        if (art.IsNull()) art = GetArtItem(kItemArtBase);
        // The second copy is drawn at (5, 5), so the frame grows by 5 both ways: art of 30 by 20
        // needs 35 by 25.
        m_width = art.Width() + (doubled ? 5 : 0);
        m_height = art.Height() + (doubled ? 5 : 0);
        PixelBlock& frame = NewFrame(*this);
        SpanOp op = SpanCopyNonZero;
        const std::int32_t savedHue = HueIndex();
        // The blood censor wins over the item's own hue. Hues count from 1 with 0 for none, so
        // drawHue 1 selects index 0.
        if (Config().censorBlood && IsBloodTile(g)) {
            op = SpanCensorBlood;
        } else if (item.drawHue != 0) {
            SetHueIndex(item.drawHue - 1);
            op = (StaticTileFlags(g) & kPartialHue) != 0 ? SpanPartialHueNonZero : SpanHue;
        }
        if (m_width > 0 && m_height > 0) {
            // The span target and the hue index are drawing state shared with other code. Both are
            // put back after the picture is made, or later drawing would land in this frame or
            // take this hue.
            const SpanTarget saved = GetSpanTarget();
            SetSpanTarget(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
            DrawArt(op, art, 0, 0);
            if (doubled) DrawArt(op, art, 5, 5);
            SetSpanTarget(saved);
        }
        SetHueIndex(savedHue);
    }
    g_current = this;
    Start();
}

CDragGump::CDragGump(std::int32_t art) : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "generic drag gump";
    m_mailbag = true;
    GetGumpArtSize(art, m_width, m_height);
    PixelBlock& frame = NewFrame(*this);
    DrawGumpArt(SpanCopy, art, 0, 0, frame.Pixels(), m_width, m_height);
    Start();
}

// Shared end of both constructors. The picture's size must be known by now, because the window is
// centred on the pointer: a width of 44 with the mouse at 300 gives m_x = 278.
void CDragGump::Start() {
    m_ref = RegisterItemWindow(*this);
    MouseManager::SetCapture(this);
    std::int32_t mx = 0, my = 0;
    MouseManager::GetMousePos(mx, my);
    m_x = mx - m_width / 2;
    m_y = my - m_height / 2;
    MouseManager::SetCursorForTarget(0);
}

// The highlight goes first, so no paperdoll keeps showing an item that is no longer carried.
// g_current is cleared only if it still names this window, as a newer drag may have replaced it.
CDragGump::~CDragGump() {
    SetWearTarget(nullptr, -1);
    if (g_current == this) g_current = nullptr;
    MouseManager::ReleaseCaptureOf(this);
    ForgetItemWindow(m_ref);
}

// Looks the number up again at each call. The cast gives null both for a number with no window and
// for a window that is not a paperdoll.
CPaperdollGump* CDragGump::WearTarget() const {
    return dynamic_cast<CPaperdollGump*>(ItemWindowOf(m_wearTarget));
}

// Keeps at most one paperdoll highlighted: the former one gets layer -1 and a redraw before the
// new one is recorded. A null paperdoll just clears the highlight, and 0 then stands for no
// target.
void CDragGump::SetWearTarget(CPaperdollGump* paperdoll, std::int32_t layer) {
    CPaperdollGump* before = WearTarget();
    if (before != nullptr && before != paperdoll) {
        before->m_wearLayer = -1;
        before->RequestRedraw();
    }
    m_wearTarget = paperdoll != nullptr ? paperdoll->Ref() : 0;
    if (paperdoll != nullptr) {
        paperdoll->m_wearLayer = layer;
        paperdoll->RequestRedraw();
    }
}

// The screen point is taken before Move, since x and y count from the window's old position. Move
// shifts by the pointer's distance from the picture's centre: width 40 and x = 25 shift it 5 to
// the right.
void CDragGump::Motion(std::int32_t x, std::int32_t y) {
    std::int32_t sx = x, sy = y;
    GumpToScreenCoords(sx, sy);
    Move(x - m_width / 2, y - m_height / 2, true);
    CGump* under = CGumpManager::GetGumpAt(sx, sy, this, false);
    if (m_rightHeld && under != nullptr && under->IsMapGump()) {
        // Walking by the right button goes on under the carried item.
        std::int32_t mx = sx, my = sy;
        under->ScreenToGumpCoords(mx, my);
        under->HandleMouseDrag(mx, my);
    }
    if (m_mailbag) return;
    auto* paperdoll = dynamic_cast<CPaperdollGump*>(under);
    if (paperdoll == nullptr) {
        SetWearTarget(nullptr, -1);
        return;
    }
    // The paperdoll is already highlighted, so further movement over it causes no more redraws.
    if (paperdoll == WearTarget()) return;
    const DraggedItem& d = CObjectManager::Dragged();
    const StaticTileData& tile = StaticTileAt(d.graphic);
    const CMobile* mobile = paperdoll->Mobile();
    const std::int32_t layer = tile.quality;
    // The range test must stay ahead of the m_layers read, which uses layer as its index. An
    // occupied layer does not become a wear target.
    if ((tile.flags & kWearable) != 0 && mobile != nullptr && layer > 0 && layer < kLayerCount &&
        mobile->m_layers[static_cast<std::size_t>(layer)] == nullptr)
        SetWearTarget(paperdoll, layer);
}

// Tries a worn container under the pointer first, then wearing the item, then refuses. A wearable
// item let go over such a container therefore goes inside it, even while the paperdoll is
// highlighted.
void CDragGump::DropOnPaperdoll(CPaperdollGump& paperdoll, std::int32_t x, std::int32_t y) {
    const DraggedItem& d = CObjectManager::Dragged();
    const CMobile* mobile = paperdoll.Mobile();
    paperdoll.ScreenToGumpCoords(x, y);
    const std::int32_t layer = paperdoll.GetLayerAt(x, y, true);
    if (mobile != nullptr && layer >= 0) {
        const CObj* item = mobile->m_layers[static_cast<std::size_t>(layer)];
        if (item != nullptr && item->IsContainer()) {
            SendItemPacket(BuildDropItemPacket(d.serial, 0xFFFF, 0xFFFF, 0, item->Serial()));
            return End();
        }
    }
    // Motion makes a paperdoll the wear target only after checking the wearable flag, the layer
    // range and the empty slot, so those tests are not repeated here.
    if (&paperdoll == WearTarget() && mobile != nullptr) {
        const std::uint8_t wearLayer = StaticTileAt(d.graphic).quality;
        SetWearTarget(nullptr, -1);
        SendItemPacket(BuildWearItemPacket(d.serial, wearLayer, mobile->Serial()));
        return End();
    }
    Refuse();
}

// The cases go from specific to general: a mobile, a container, a matching stack, then land or a
// surface, which hand over to DropOnGround. An object that fits none of them refuses the item.
void CDragGump::DropOnWorld(std::int32_t x, std::int32_t y) {
    const DraggedItem& d = CObjectManager::Dragged();
    CObj* object = WorldObjectAt(x, y);
    if (object == nullptr) return DropOnGround(x, y);
    // Reach is tested here for objects only; DropOnGround measures the distance itself.
    if (!object->IsInReach()) return Refuse();
    if (object->IsMobile()) {
        SendItemPacket(BuildDropItemPacket(d.serial, 0xFFFF, 0xFFFF, 0, object->Serial()));
        MouseManager::ReleaseCaptureOf(this);
        return End();
    }
    if (object->IsContainer()) {
        const ClipRect area = GetContainerItemArea(GetContainerGumpArt(object->m_graphic));
        // The container's item area must be at least as large as the picture in both directions:
        // an area 40 wide refuses a picture 44 wide.
        if (area.right - area.left < m_width || area.bottom - area.top < m_height) return Refuse();
        SendItemPacket(BuildDropItemPacket(d.serial, 0xFFFF, 0xFFFF, 0, object->Serial()));
        return End();
    }
    // Stacks join only when both have an amount, both are stackable, and graphic and hue match.
    // The packet then carries the stack's own position and serial.
    const bool sameStack = object->m_amount != 0 &&
                           (StaticTileFlags(object->DrawnGraphic()) & kStackable) != 0 && d.amount != 0 &&
                           (d.tileFlags & kStackable) != 0 && object->m_graphic == d.graphic &&
                           object->m_hue == d.hue;
    if (sameStack) {
        SendItemPacket(BuildDropItemPacket(d.serial, static_cast<std::uint16_t>(object->m_x),
                                           static_cast<std::uint16_t>(object->m_y),
                                           static_cast<std::int8_t>(object->m_z), object->Serial()));
        return End();
    }
    if (object->IsLand() || (StaticTileFlags(object->DrawnGraphic()) & kSurface) != 0)
        return DropOnGround(x, y);
    Refuse();
}

// The picture's size shifts the probed point: a 44 by 44 picture probes (x, y) itself, a 60 by 80
// one probes (x + 8, y + 18).
void CDragGump::DropOnGround(std::int32_t x, std::int32_t y) {
    const DraggedItem& d = CObjectManager::Dragged();
    // The spot under the picture's centre, half a tile up.
    CDrawItem* spot = WorldDrawItemAt(x + m_width / 2 - 22, y + m_height / 2 - 22, false);
    // With nothing drawn there the release is ignored without a sound, and the item stays on the
    // pointer.
    if (spot == nullptr) return;
    const std::int32_t cellX = spot->m_x, cellY = spot->m_y;
    const CPlayerMobile* player = ThePlayer();
    // Each axis is measured by itself, so a cell 3 away in both x and y is in reach, while one 4
    // away in x alone is not.
    if (player == nullptr || !CanDropAt(cellX, cellY) || std::abs(cellX - player->m_x) > kDropReach ||
        std::abs(cellY - player->m_y) > kDropReach ||
        !IsLineClear(player->m_x, player->m_y, player->m_z + kEyeHeight, cellX, cellY, 0, kImpassable))
        return Refuse();
    std::int32_t z = 0;
    // Walks down the drawing chain from the picked item to the first thing that can carry the
    // drop. Surface is tested before impassable, so an object with both flags still takes it: z 10
    // with height 6 gives 16. Items with neither flag are passed over, and z stays 0 if the chain
    // runs out.
    for (const CDrawItem* below = spot; below != nullptr; below = below->prevDraw) {
        if (below->IsLand()) {
            z = LandMeanZ(cellX, cellY);
            break;
        }
        const std::uint32_t flags = StaticTileFlags(below->DrawnGraphic());
        if ((flags & kSurface) != 0) {
            z = below->m_z + StaticTileAt(below->DrawnGraphic()).height;
            break;
        }
        if ((flags & kImpassable) != 0) return Refuse();
    }
    // The packet holds z as a signed byte, so a height of 130 is sent as 127. 0xFFFFFFFF fills the
    // place where the other drops name a target object.
    SendItemPacket(BuildDropItemPacket(d.serial, static_cast<std::uint16_t>(cellX),
                                       static_cast<std::uint16_t>(cellY),
                                       static_cast<std::int8_t>(std::clamp(z, -128, 127)), 0xFFFFFFFF));
    End();
}

void CDragGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    // Takes the capture again at each move, in case it went elsewhere since Start.
    MouseManager::SetCapture(this);
    Motion(x, y);
}

void CDragGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    Motion(x, y);
}

// Changes x and y in place. On null they are left in screen coordinates, so callers use them only
// with a returned view. This window is passed to the lookup so that it does not find itself.
CGump* CDragGump::WorldViewAt(std::int32_t& x, std::int32_t& y) {
    GumpToScreenCoords(x, y);
    CGump* under = CGumpManager::GetGumpAt(x, y, this, false);
    if (under == nullptr || !under->IsMapGump()) return nullptr;
    under->ScreenToGumpCoords(x, y);
    return under;
}

void CDragGump::HandleRButtonDown(std::int32_t x, std::int32_t y) {
    // Set even when no view is under the pointer, so Motion can start walking once the item is
    // carried over one.
    m_rightHeld = true;
    if (CGump* view = WorldViewAt(x, y)) {
        // The view gets the pointer's position before the button event that depends on it.
        view->HandleMouseMove(x, y);
        view->HandleRButtonDown(x, y);
    }
}

void CDragGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    m_rightHeld = false;
    if (CGump* view = WorldViewAt(x, y)) {
        view->HandleMouseMove(x, y);
        view->HandleRButtonUp(x, y);
    }
}

void CDragGump::HandleMouseTick() {
    const std::uint32_t update = MouseManager::UpdateCount();
    // m_ticked is needed because m_tickedUpdate starts at 0, which could also be the current
    // count; without it the first tick could be lost.
    if (m_ticked && m_tickedUpdate == update) return;
    m_ticked = true;
    m_tickedUpdate = update;
    // Where the picture lets the pointer through, the view had its tick as the gump under it.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsMapGump()) {
            if (g != CGumpManager::mouseonGump) g->HandleMouseTick();
            return;
        }
}

// Leaves the window open, so the player can try another spot.
void CDragGump::Refuse() {
    PlayItemSound(kRefuseDropSound);
}

// Call it last: the callers return straight after it and touch no member once the window is
// deleted.
void CDragGump::End() {
    DeleteGump(this);
}

void CDragGump::DropMailbag(CGump* target, std::int32_t x, std::int32_t y) {
    // Only a mobile on the world view takes the greeting card; the drag ends either way.
    if (Config().enableMessenger && target != nullptr && target->IsDropTarget() && target->IsMapGump()) {
        // The view's own lookup is used when one is installed. Both lookups get screen
        // coordinates, as HandleLButtonUp does not convert the point for this path.
        const MapGumpHooks& view = TheMapGumpHooks();
        CObj* object = view.objectAt ? view.objectAt(x, y) : CObjectManager::GetObjAtScreenLoc(x, y);
        if (object != nullptr && AsMobile(object) != nullptr)
            SendItemPacket(BuildMessengerIdPacket(object->Serial()));
    }
    End();
}

// The mailbag is handled before the target is tested, so its drag ends even over nothing. An item
// released where nothing accepts drops stays on the pointer without a sound.
void CDragGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    GumpToScreenCoords(x, y);
    CGump* target = CGumpManager::GetGumpAt(x, y, this, true);
    if (m_mailbag) return DropMailbag(target, x, y);
    if (target == nullptr || !target->IsDropTarget()) return;
    if (target->IsMapGump()) {
        target->ScreenToGumpCoords(x, y);
        return DropOnWorld(x, y);
    }
    if (auto* paperdoll = dynamic_cast<CPaperdollGump*>(target)) return DropOnPaperdoll(*paperdoll, x, y);
    if (target->IsContainerGump()) {
        auto* window = dynamic_cast<CContainerGump*>(target);
        const CContainerObj* box = window != nullptr ? window->Container() : nullptr;
        // A window that is no item container, has no container object or is out of reach refuses
        // before DropItem is tried.
        if (box == nullptr || !box->IsInReach()) return Refuse();
        std::int32_t gx = x, gy = y;
        window->ScreenToGumpCoords(gx, gy);
        if (!window->DropItem(gx, gy)) return Refuse();
        return End();
    }
    Refuse();
}

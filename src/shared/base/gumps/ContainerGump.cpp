// The container window.
#include "shared/base/gumps/ContainerGump.h"

#include <algorithm>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/gumps/ContainerTables.h"
#include "shared/base/gumps/DragGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

constexpr std::int32_t kBoardPieceOffset = 11369;
// Drawn in place of flesh when that setting is on. Only Redraw swaps it in; ItemAt and ItemRect
// keep using the item's own art.
constexpr std::int32_t kFleshArt = 24871;
constexpr std::uint16_t kHoverHue = 53;
// In pixels on either axis, and it must be exceeded: a move of 4 is still a click, a move of 5
// lifts.
constexpr std::int32_t kLiftDistance = 4;
constexpr std::int32_t kBankLayer = 29;
constexpr std::int32_t kMinimisableArt = 60, kMinimisedArt = 80;
constexpr std::int32_t kTargetCursor = 19;

bool TargetCursorUp() {
    // The hook may be unset, which counts as no target cursor.
    const StatusGumpHooks& hooks = TheStatusGumpHooks();
    return hooks.targeting && hooks.targeting();
}
constexpr std::uint32_t kWearable = 0x400000;
constexpr std::uint32_t kPartialHue = 0x40000;

// Hair and beard lie in corpses but are never drawn or clicked there.
bool IsHairOrBeard(const CObj& item) {
    // Graphics from 0x4000 up are turned away before the static tile table is asked.
    if (item.m_displayGraphic >= 0x4000) return false;
    const StaticTileData& tile = StaticTileAt(item.m_displayGraphic);
    return (tile.flags & kWearable) != 0 && (tile.quality == 11 || tile.quality == 16);
}

CObj* FirstItem(const CContainerObj& container) {
    return container.m_contents;
}

// The list runs from the topmost item to the lowest. Redraw starts from this end so that the head
// is painted last, and ItemAt starts from the head so that the item on top is hit first.
CObj* LastItem(const CContainerObj& container) {
    CObj* last = container.m_contents;
    while (last != nullptr && last->m_placedLinks.next != nullptr) last = last->m_placedLinks.next;
    return last;
}

// Hue counts as well as graphic, so two piles of one kind in different hues do not merge. Both
// sides must be stackable and have an amount.
bool IsStackOfSameKind(const CObj& target, const DraggedItem& dragged) {
    const bool targetStacks =
        (StaticTileFlags(target.m_graphic + target.m_increment) & StaticFlag::Stackable) != 0;
    const bool draggedStacks = (dragged.tileFlags & StaticFlag::Stackable) != 0;
    return target.m_amount != 0 && targetStacks && dragged.amount != 0 && draggedStacks &&
           target.m_graphic == dragged.graphic && target.m_hue == dragged.hue;
}

bool PlayerIsGhost() {
    // Without a player object the answer is no.
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->IsGhost();
}

}  // namespace

// The order matters: art, extra rows and serial must be set before Redraw, which finds the
// container by its serial and the picture by its art. The window is registered before the
// container is given its reference. A frame count below 1 is raised so that frame 0 exists.
CContainerGump::CContainerGump(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* container,
                               std::int32_t frameCount, std::int32_t width, std::int32_t height,
                               std::int32_t art)
    : CGump(x, y, parent, container, std::max(frameCount, 1), width, height) {
    m_debugName = "container gump";
    m_artId = art;
    // This art gets 20 free rows above its picture. A picture of 200 rows makes a frame of 220,
    // with the art drawn from row 20 and items placed in the coordinates of the whole frame.
    m_extraRows = art == 2330 ? 20 : 0;
    if (!HasContainerItemArea(art))
        QZReport::warning("CContainerGump: window art %d has no item area; items lie in 0, 0 - 200, 200.\n",
                          art);
    m_height = height + m_extraRows;
    m_pitch = m_width;
    CContainerObj* box = AsContainer(AsObject(container));
    if (box != nullptr) m_serial = box->Serial();
    m_ref = RegisterItemWindow(*this);
    if (box != nullptr) box->m_containerGump = m_ref;
    if (m_width > 0 && m_height > 0)
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                                   static_cast<std::uint16_t>(m_height));
    Redraw({0, 0, m_width - 1, m_height - 1});
    if (art == kMinimisableArt) AddMinimisedForm();
    const CPlayerMobile* player = ThePlayer();
    // Remembers the window of the player's bank box, so that CloseBankBoxGump can find it and the
    // destructor knows to release the object too.
    if (box != nullptr && player != nullptr && player->m_layers[kBankLayer] == box) bankBox = m_ref;
    // A negative sound number means that this art has no sound.
    if (const ContainerSounds sounds = GetContainerSounds(art); sounds.open >= 0) PlayItemSound(sounds.open);
}

// Without the small picture's art the window gets neither a second frame nor the button, so it
// cannot be minimised from here.
void CContainerGump::AddMinimisedForm() {
    std::int32_t w = 0, h = 0;
    if (!GetGumpArtSize(kMinimisedArt, w, h) || w <= 0 || h <= 0) return;
    if (m_frames.size() < 2) m_frames.resize(2);
    m_minimizedWidth = w;
    m_minimizedHeight = h;
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    DrawGumpArt(SpanCopy, kMinimisedArt, 0, 0, m_frames[1]->Pixels(), w, h);
    // The button works through its own parent pointer, and does nothing when that is null or
    // already minimised.
    CreateGump<CButtonGump>(this, 103, 161, 123, 180, 0, ButtonKind::Push, 0, [](CButtonGump& button) {
        if (button.m_parent != nullptr && button.m_parent->m_minimized == 0) button.m_parent->Minimize();
    });
}

// Falls back to the full window when there is no minimised picture, and gives null only when there
// are no frames to choose from. HitTest uses it, so clicks match the picture that is drawn.
const PixelBlock* CContainerGump::ShownFrame() const {
    if (m_minimized != 0 && m_frames.size() > 1 && m_frames[1]) return m_frames[1].get();
    return m_frames.empty() ? nullptr : m_frames[0].get();
}

void CContainerGump::Draw(const ClipRect& clip) {
    if (m_minimized != 0 && m_frames.size() > 1 && m_frames[1]) {
        // The minimised picture alone: the window's spots are not there to press.
        if (m_visible) BlitItemWindowFrame(*this, *m_frames[1], clip);
        return;
    }
    CGump::Draw(clip);
}

// The contents are let go while the container can still be found, and redraws are held back so
// that the window is not repainted for each item. A corpse keeps its contents.
CContainerGump::~CContainerGump() {
    CContainerObj* box = Container();
    if (box != nullptr && !box->IsCorpse()) {
        suppressRedraw = true;
        box->ReleaseContents();
        suppressRedraw = false;
    }
    // Cleared only if it still names this window, so that a newer window of the same container is
    // not forgotten.
    if (box != nullptr && box->m_containerGump == m_ref) box->m_containerGump = 0;
    if (bankBox == m_ref && m_ref != 0) {
        bankBox = 0;
        if (box != nullptr) {
            // The object goes with its window; the base must not reach it afterwards.
            m_object = nullptr;
            box->Release();
        }
    }
    ForgetItemWindow(m_ref);
    if (const ContainerSounds sounds = GetContainerSounds(m_artId); sounds.close >= 0)
        PlayItemSound(sounds.close);
}

// Looks the container up by serial each time instead of keeping a pointer, so an object already
// removed gives null. Callers must test for that.
CContainerObj* CContainerGump::Container() const {
    return m_serial != 0 ? AsContainer(CObjectManager::FindObj(m_serial)) : nullptr;
}

ClipRect CContainerGump::ItemRect(const CObj& item) const {
    std::int32_t w = 0, h = 0;
    // Board pieces are drawn from window art, other items from item art, so their sizes come from
    // different tables.
    if (IsBoard()) {
        GetGumpArtSize(item.m_displayGraphic - kBoardPieceOffset, w, h);
    } else {
        const ArtItem art = item.GetArt();
        w = art.Width();
        h = art.Height();
        // A doubled pile has a second copy 5 pixels right and down: art of 44 by 30 covers 49 by
        // 35.
        if (item.IsDrawnDoubled()) {
            w += 5;
            h += 5;
        }
    }
    return {item.m_x, item.m_y, item.m_x + w, item.m_y + h};
}

// Repaints part of frame 0 from scratch: clear, window art, then the items from the lowest to the
// topmost. A missing container leaves the bare window.
void CContainerGump::Redraw(ClipRect r) {
    if (suppressRedraw || m_frames.empty() || !m_frames[0]) return;
    PixelBlock& frame = *m_frames[0];
    r = ClipGumpRect(r, {0, 0, m_width, m_height});
    // A window with extra rows is repainted whole, whatever part was asked for.
    if (m_extraRows != 0) r = {0, 0, m_width, m_height};
    if (r.right <= r.left || r.bottom <= r.top) return;
    // The art is copied without its zero pixels, so the old contents of those places would remain
    // if they were not cleared first.
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_pitch + r.left,
                    r.right - r.left, std::uint16_t{0});
    DrawGumpArtClipped(SpanCopyNonZero, m_artId, r, 0, m_extraRows, frame.Pixels(), m_width, m_height);
    const CContainerObj* box = Container();
    if (box == nullptr) return;
    // The span target and hue index are shared drawing state. Both are saved here and put back at
    // the end, so there must be no return in between.
    const SpanTarget saved = GetSpanTarget();
    SetSpanTarget(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    const std::int32_t savedHue = HueIndex();
    for (CObj* item = LastItem(*box); item != nullptr; item = item->m_placedLinks.prev) {
        if (IsHairOrBeard(*item)) continue;
        SpanOp op = SpanCopyNonZero;
        // The first match wins: the item under the mouse shows the hover hue even if it is blood
        // to be censored or has a hue of its own.
        if (item->Serial() == m_hoverItem) {
            SetHueIndex(kHoverHue);
            op = SpanHue;
        } else if (Config().censorBlood && item->IsBlood()) {
            op = SpanCensorBlood;
        } else if (item->m_drawHue != 0) {
            // Item hues count from 1 and the index from 0, so hue 5 uses index 4. From 60001 up,
            // index 1 is used.
            SetHueIndex(item->m_drawHue < 60001 ? item->m_drawHue - 1 : 1);
            op = (item->GetTileFlags() & kPartialHue) != 0 ? SpanPartialHueNonZero : SpanHue;
        }
        if (IsBoard()) {
            DrawGumpArtClipped(op, item->m_displayGraphic - kBoardPieceOffset, r, item->m_x, item->m_y,
                               frame.Pixels(), m_width, m_height);
            continue;
        }
        const ArtItem art =
            Config().censorFlesh && item->IsFlesh() ? GetArtItem(kItemArtBase + kFleshArt) : item->GetArt();
        DrawArtClipped(op, art, r, item->m_x, item->m_y);
        if (item->IsDrawnDoubled()) DrawArtClipped(op, art, r, item->m_x + 5, item->m_y + 5);
    }
    SetHueIndex(savedHue);
    SetSpanTarget(saved);
}

// Tests pixels, not rectangles: a zero pixel in the upper item lets the point through to the one
// below. The same items are skipped as in Redraw, so what is not drawn cannot be clicked.
CObj* CContainerGump::ItemAt(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
    CContainerObj* box = Container();
    if (box == nullptr) return nullptr;
    for (CObj* item = FirstItem(*box); item != nullptr; item = item->m_placedLinks.next) {
        if (IsHairOrBeard(*item)) continue;
        if (IsBoard()) {
            if (GetGumpArtPixel(item->m_displayGraphic - kBoardPieceOffset, x - item->m_x, y - item->m_y) !=
                0)
                return item;
            continue;
        }
        const ArtItem art = item->GetArt();
        if (GetArtPixel(art, x - item->m_x, y - item->m_y) != 0) return item;
        // The second copy of a doubled pile is tested with the same 5-pixel shift it is drawn
        // with.
        if (item->IsDrawnDoubled() && GetArtPixel(art, x - item->m_x - 5, y - item->m_y - 5) != 0)
            return item;
    }
    return nullptr;
}

// Keeps an item strictly inside the item area and stores the new place in the item itself.
void CContainerGump::ClampItemPosition(CObj& item) {
    const ClipRect area = GetContainerItemArea(m_artId);
    const ClipRect rect = ItemRect(item);
    const std::int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    std::int32_t x = item.m_x, y = item.m_y;
    // A place off the window altogether is the server's mistake, not a drop near an edge.
    const bool offWindow = x + w <= 0 || y + h <= 0 || x >= m_width || y >= m_height;
    // With a left edge of 44 and a right edge of 186, an item 30 wide at x 40 moves to 45, and one
    // at 170 moves to 155. The right edge is checked last, so it wins when the item is wider than
    // the area.
    if (area.left >= x) x = area.left + 1;
    if (x + w >= area.right) x = area.right - 1 - w;
    if (area.top >= y) y = area.top + 1;
    if (y + h >= area.bottom) y = area.bottom - 1 - h;
    if (offWindow)
        QZReport::warning(
            "CContainerGump::ClampItemPosition: item 0x%08X at %d, %d lies off its window; placed at "
            "%d, %d.\n",
            item.Serial(), item.m_x, item.m_y, x, y);
    // Stored only after the warning, which reports the old place beside the new one.
    item.m_x = static_cast<std::int16_t>(x);
    item.m_y = static_cast<std::int16_t>(y);
    if (!suppressRedraw) Redraw({x, y, x + w, y + h});
}

// True means that a drop packet was sent, false that the drop is refused. The item under the point
// is tried first, as a container and then as a pile; anything else there is ignored and the drop
// goes into this window.
bool CContainerGump::DropItem(std::int32_t x, std::int32_t y) {
    FrontGump().BringToFront(false);
    CGump* drag = CurrentDragGump();
    // Raised after the window, so that the dragged picture stays above it.
    if (drag != nullptr) drag->BringToFront(false);
    if (m_foreignSide) return false;
    const CContainerObj* box = Container();
    if (box == nullptr) return false;
    const std::int32_t w = drag != nullptr ? drag->m_width : 0, h = drag != nullptr ? drag->m_height : 0;
    const DraggedItem& dragged = CObjectManager::Dragged();
    // The dragged item may still be listed here, and it must not become its own target.
    if (CObj* target = ItemAt(x, y); target != nullptr && target->Serial() != dragged.serial) {
        if (target->IsContainer()) {
            const ClipRect inner = GetContainerItemArea(GetContainerGumpArt(target->m_graphic));
            // A container whose item area is smaller than the dragged picture refuses it, and the
            // item is not dropped beside it instead.
            if (inner.right - inner.left < w || inner.bottom - inner.top < h) return false;
            SendItemPacket(BuildDropItemPacket(dragged.serial, 0xFFFF, 0xFFFF, 0, target->Serial()));
            return true;
        }
        if (IsStackOfSameKind(*target, dragged)) {
            // A pile is named as the destination by its own serial, together with the place where
            // it lies.
            SendItemPacket(BuildDropItemPacket(dragged.serial, static_cast<std::uint16_t>(target->m_x),
                                               static_cast<std::uint16_t>(target->m_y),
                                               static_cast<std::int8_t>(target->m_z), target->Serial()));
            return true;
        }
    }
    const ClipRect area = GetContainerItemArea(m_artId);
    std::int32_t dropX = x - w / 2, dropY = y - h / 2;
    // The picture is centred on the point and then kept in the area. With edges 44 and 186 and a
    // width of 40, a drop at x 180 gives 160, cut to 146. If the picture is too wide, the left
    // edge wins.
    dropX = std::max(std::min(dropX, area.right - w), area.left);
    dropY = std::max(std::min(dropY, area.bottom - h), area.top);
    SendItemPacket(BuildDropItemPacket(dragged.serial, static_cast<std::uint16_t>(dropX),
                                       static_cast<std::uint16_t>(dropY), 0, box->Serial()));
    return true;
}

bool CContainerGump::HitTest(std::int32_t x, std::int32_t y) {
    return FramePixelSet(ShownFrame(), x, y);
}

// A second lift during a drag is ignored, and a ghost lifts nothing.
void CContainerGump::Lift(CObj& item) {
    if (CurrentDragGump() != nullptr || PlayerIsGhost()) return;
    CObjectManager::GetObject(&item, 0);
}

void CContainerGump::SingleClick(std::uint32_t serial) {
    // The serial may be older than the click, so an object that has gone by now is passed over.
    if (serial == 0 || CObjectManager::FindObj(serial) == nullptr) return;
    // With a target cursor up the item answers it, and nothing else happens.
    if (TargetCursorUp()) {
        if (TheStatusGumpHooks().targetMobile) TheStatusGumpHooks().targetMobile(serial);
        return;
    }
    SendItemPacket(BuildSingleClickPacket(serial));
}

// m_clickState is 0 at rest, 1 after a first press and 2 after a second one in time. The tick
// handler puts 1 back to 0 when the double-click time is over, so a late press starts again at 1.
// The release acts on 2.
void CContainerGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    FrontGump().BringToFront(false);
    m_leftDown = true;
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        // Only the first press sets the time, since the double-click wait is counted from it.
        m_pressTime = plat::tickMs();
    }
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    CObj* item = m_minimized ? nullptr : ItemAt(x, y);
    // The pressed item is remembered by serial, since it may vanish before the drag, tick or
    // release that uses it. Zero means that an empty spot was pressed, and dragging then moves the
    // window.
    m_hoverItem = item != nullptr ? item->Serial() : 0;
}

void CContainerGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    CObj* item = m_hoverItem != 0 ? CObjectManager::FindObj(m_hoverItem) : nullptr;
    if (item != nullptr && m_leftDown && m_clickState != 0) {
        if (std::abs(x - m_dragAnchorX) > kLiftDistance || std::abs(y - m_dragAnchorY) > kLiftDistance) {
            m_dragStarted = true;
            m_clickState = 0;
            // Items on the foreign side cannot be lifted. Forgetting the item while the button
            // stays down turns the rest of the drag into a move of the window, and m_dragStarted
            // keeps the release from counting as a click.
            if (m_foreignSide) {
                m_hoverItem = 0;
                return;
            }
            Lift(*item);
            m_leftDown = false;
            m_dragStarted = false;
            m_clickState = 0;
        }
        // Short of the lift distance nothing moves, neither item nor window, so a slightly shaky
        // click stays a click.
        return;
    }
    if (item == nullptr && m_leftDown) FrontGump().Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

// Decides a lone press once a second one can no longer come: with the button still down the item
// is lifted, with the button up it counts as a single click.
void CContainerGump::HandleMouseTick() {
    if (m_clickState != 1 || plat::tickMs() - m_pressTime <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    CObj* item = m_hoverItem != 0 ? CObjectManager::FindObj(m_hoverItem) : nullptr;
    // Leaves m_leftDown set, so an empty spot held longer than the double-click time still drags
    // the window.
    if (item == nullptr) return;
    if (m_leftDown) {
        if (!m_foreignSide) Lift(*item);
        m_leftDown = false;
        return;
    }
    SingleClick(item->Serial());
}

void CContainerGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_leftDown = false;
    // The end of a drag is tested first, so that it is not taken for a click. State 1 has no
    // branch here: the tick handler must wait to see whether a second press follows.
    if (m_dragStarted) {
        m_dragStarted = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        if (TargetCursorUp()) {
            // A double click means nothing to a target cursor.
        } else if (m_minimized) {
            Restore();
        } else if (!PlayerIsGhost()) {
            if (CObj* item = m_hoverItem != 0 ? CObjectManager::FindObj(m_hoverItem) : nullptr)
                CObjectManager::UseObj(item);
        }
    } else if (m_clickState == 0 && m_hoverItem != 0) {
        SingleClick(m_hoverItem);
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CContainerGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    // A window inside another passes the click to its parent, going through screen coordinates
    // because each gump has its own origin. Only the outermost one closes.
    if (m_parent != nullptr) {
        GumpToScreenCoords(x, y);
        m_parent->ScreenToGumpCoords(x, y);
        m_parent->HandleRButtonUp(x, y);
        return;
    }
    m_closing = true;
    MouseManager::ReleaseCaptureOf(this);
    // Must stay last: the window may no longer exist after this call.
    DeleteGump(this);
}

void CContainerGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    if (!m_minimized && TargetCursorUp()) {
        MouseManager::SetCursorKind(kTargetCursor);
    } else {
        MouseManager::SetCursorForTarget(0);
    }
    if (m_minimized) return;
    CObj* item = ItemAt(x, y);
    const std::uint32_t now = item != nullptr ? item->Serial() : 0;
    if (now == m_hoverItem) return;
    CObj* before = m_hoverItem != 0 ? CObjectManager::FindObj(m_hoverItem) : nullptr;
    // Set before the two redraws, because Redraw picks the hover hue by this serial: the old item
    // loses it and the new one gains it.
    m_hoverItem = now;
    if (before != nullptr) Redraw(ItemRect(*before));
    if (item != nullptr) Redraw(ItemRect(*item));
}

void CContainerGump::HandleMouseMoveAway() {
    CObj* before = m_hoverItem != 0 ? CObjectManager::FindObj(m_hoverItem) : nullptr;
    // Cleared before the redraw, or the item would be painted in the hover hue again.
    m_hoverItem = 0;
    if (before != nullptr) Redraw(ItemRect(*before));
}

// Only window art 9 is animated. After each random wait it switches between pictures 69 and 70,
// painted straight into frame 0 without a Redraw.
void CContainerGump::Update() {
    if (m_artId != 9 || m_frames.empty() || !m_frames[0]) return;
    if (++m_animCounter < animInterval) return;
    animInterval = RandomInt(20) + 5;
    m_animCounter = 0;
    m_animFrame ^= 1;
    DrawGumpArt(SpanCopyNonZero, 69 + m_animFrame, 45, 30, m_frames[0]->Pixels(), m_width, m_height);
}

// Does nothing when no bank window is open. The window's destructor clears the reference and
// releases the bank object.
void CloseBankBoxGump() {
    if (CGump* box = ItemWindowOf(CContainerGump::bankBox)) DeleteGump(box);
}

void CloseOutOfReachContainerGumps() {
    // Gathered first: closing a bag releases its contents, which can touch other windows.
    std::vector<GumpRef> closing;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        if (!g->IsContainerGump()) continue;
        auto& window = static_cast<CContainerGump&>(*g);
        const CContainerObj* box = window.Container();
        // A window whose container no longer exists is closed like one out of reach.
        if (box == nullptr || !box->IsInReach()) closing.push_back(window.Ref());
    }
    // Each reference is looked up again, since closing one window may already have closed another
    // on the list.
    for (const GumpRef ref : closing)
        if (CGump* g = ItemWindowOf(ref)) DeleteGump(g);
}

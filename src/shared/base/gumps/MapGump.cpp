/*
 * Turns mouse input over the world view into game actions: clicks, double clicks, drags,
 * right-button walking, pathfinding and hover highlights. Presses only record state; a release, a
 * move or the tick decides what the gesture was, so a single click normally waits until the
 * double-click time has passed. Objects are remembered by serial and looked up again when needed,
 * since they may vanish between press and action. Outcomes go out as packets, to the object
 * manager, or through hooks that can replace the lookups and carry the targeting. One view exists
 * at a time, held in a file-level pointer that its destructor clears.
 */
#include "shared/base/gumps/MapGump.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/GameAreaEdgeGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MobileDraw.h"
#include "shared/base/world/MultiPreview.h"
#include "shared/base/world/PathManager.h"
#include "shared/base/world/Walking.h"
#include "shared/base/world/objects.h"

namespace {
MapGumpHooks g_hooks;
CMapGump* g_mapGump = nullptr;

// Pixels the pointer may stray from the press on either axis and still count as a click: pressed
// at x 100, 104 is a click and 105 starts a drag.
constexpr std::int32_t kDragSlop = 4;
// HandleMouseMove sets this cursor while a target is up, and HandleLButtonUp reads it back to act
// on the release at once.
constexpr std::int32_t kTargetCursorKind = 19;

// An installed hook takes the place of the built-in lookup; DrawItemAt follows the same pattern.
CObj* ObjectAt(std::int32_t x, std::int32_t y) {
    return g_hooks.objectAt ? g_hooks.objectAt(x, y) : CObjectManager::GetObjAtScreenLoc(x, y);
}

CDrawItem* DrawItemAt(std::int32_t x, std::int32_t y, bool skipLand) {
    return g_hooks.drawItemAt ? g_hooks.drawItemAt(x, y, skipLand) : GetDrawItemAtScreenLoc(x, y, skipLand);
}

// Without a hook no modifier counts as held, so clicks take their plain meaning.
std::uint8_t Modifiers() {
    return g_hooks.modifiers ? g_hooks.modifiers() : 0;
}

// Requires the pick hook as well, so a true answer lets SingleClick call targetPick without
// testing it again.
bool TargetUp() {
    return g_hooks.targetUp && g_hooks.targetPick && g_hooks.targetUp();
}

// With no current connection the packet is dropped silently, and callers get no sign of it.
void Send(const velmor::Result<Packet>& packet) {
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}

// Zero stands for no object, which is also the empty value of the highlight and press serials.
std::uint32_t SerialOf(const CObj* object) {
    return object ? object->Serial() : 0;
}

// The notoriety hue for which DoubleClick asks before attacking, if the notorietyQuery setting is
// on.
constexpr std::int32_t kQueryHue = 89;
// A target cursor whose flags equal this value goes straight to the pick, with no question about
// the mobile.
constexpr std::uint8_t kNoCriminalCheck = 0;

// Each question box holds the serial it asks about in its own callbacks: a later box of the
// same kind asks about its own.
void ConfirmAttack(std::uint32_t serial) {
    CreateGump<CYesNoGump>(
        nullptr, NotorietyValidByte() != 0 ? "This may flag you criminal!" : "This will lower notoriety !",
        [serial](CYesNoGump& box) {
            Send(BuildAttackRequestPacket(serial));
            DeleteGump(&box);
        },
        CloseGumpCallback, 0);
}

// The corpses of one cell that lie at exactly the same place are used together: a stack of
// bodies opens as one.
void UseCorpseStack(const CObj& corpse) {
    // Serials are gathered before anything is used, because using an object may change the list
    // being walked. Each one is then looked up again, so a corpse that went in the meantime is
    // skipped.
    std::vector<std::uint32_t> serials;
    for (CItem* item = WorldLists().objects.Front(); item != nullptr; item = item->m_objectLinks.next) {
        if (item->IsCorpse() && item->m_x == corpse.m_x && item->m_y == corpse.m_y && item->m_z == corpse.m_z)
            serials.push_back(item->Serial());
    }
    for (const std::uint32_t serial : serials) {
        if (CObj* object = CObjectManager::FindObj(serial)) CObjectManager::UseObj(object);
    }
}

constexpr std::uint8_t kVisListCommand = 0x6B;
constexpr std::int16_t kBarkFont = 3;

void Bark(CObj& speaker, const char* text) {
    BarkText bark;
    bark.text = text;
    bark.hue = 0;
    bark.font = kBarkFont;
    speaker.AddBark(bark, false);
}

// Alt and a click on a mobile: following it, or on oneself, no longer following anyone.
void Follow(CMobile& mobile) {
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return;
    // Clicking oneself clears following and ends path walking whether or not anyone was followed;
    // only the words differ.
    if (mobile.IsPlayer()) {
        Bark(*player, player->m_following ? "Stopped following." : "Not following.");
        player->m_following = 0;
        StopPathWalking();
        return;
    }
    Bark(mobile, "Now following.");
    player->m_following = 1;
    player->m_followedSerial = mobile.Serial();
    // The offset is player minus mobile, so a player at x 100 who starts following a mobile at x
    // 97 stores 3.
    player->m_followOffsetX = player->m_x - mobile.m_x;
    player->m_followOffsetY = player->m_y - mobile.m_y;
}

// A highlight that changed marks the old and the new object for drawing again.
void ChangeHighlight(std::uint32_t& held, CObj* now) {
    const std::uint32_t serial = SerialOf(now);
    // Without this early exit each mouse move over the same object would mark it for drawing
    // again.
    if (serial == held) return;
    if (CObj* old = CObjectManager::FindObj(held)) DirtyDrawItem(old);
    held = serial;
    if (now) DirtyDrawItem(now);
}
}  // namespace

MapGumpHooks& TheMapGumpHooks() {
    return g_hooks;
}

// Gives callers outside this file the same lookup the view's own clicks use, hook included.
CObj* WorldObjectAt(std::int32_t x, std::int32_t y) {
    return ObjectAt(x, y);
}

CDrawItem* WorldDrawItemAt(std::int32_t x, std::int32_t y, bool skipLand) {
    return DrawItemAt(x, y, skipLand);
}

CMapGump* TheMapGump() {
    return g_mapGump;
}

// Calling this again while a view exists does nothing. The new view starts hidden, so something
// else must make it visible.
void CreateWorldViewGump() {
    if (g_mapGump) return;
    g_mapGump = CreateGump<CMapGump>(nullptr);
    g_mapGump->m_visible = 0;
}

CMapGump::CMapGump() : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    QZReport::message("CMapGump::CMapGump(): begin.\n");
    m_debugName = "map gump";
    // The edge strips exist only when window resizing is allowed at construction; the destructor
    // asks for their removal in either case.
    if (Config().allowWindowResize) CreateGameAreaEdgeGumps();
}

CMapGump::~CMapGump() {
    QZReport::message("CMapGump::~CMapGump()\n");
    m_onMobile = m_onObj = 0;
    // The strips frame this view and go with it.
    DeleteGameAreaEdgeGumps();
    if (g_mapGump == this) g_mapGump = nullptr;
}

// The bounds are half open: with a play width of 800, x 799 hits and x 800 does not.
bool CMapGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < GraphicManager::GetGamePlayWidth() &&
           y < GraphicManager::GetGamePlayHeight();
}

// Looked up afresh at each call, so callers must expect null when nothing is highlighted or the
// object has gone.
CObj* CMapGump::OnObj() const {
    return CObjectManager::FindObj(m_onObj);
}

CObj* CMapGump::OnMobile() const {
    return CObjectManager::FindObj(m_onMobile);
}

void CMapGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    CGumpManager::KillFocus();
    // A press that ends a pending placement preview does only that.
    if (CMultiPreview* preview = TheMultiPreview(); preview && preview->Cancel()) return;
    m_leftDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    // State 1 means one press is waiting for a possible second, 2 that the second has come, 0 that
    // none is pending. The second press keeps the first one's serial, so a mobile that walks on
    // between the two clicks still gets the double click.
    if (m_leftClickState == 1) {
        m_leftClickState = 2;
        return;
    }
    m_leftClickState = 1;
    m_leftPressTime = plat::tickMs();
    CObj* under = ObjectAt(x, y);
    // Land and statics leave zero here, and the release then looks at what lies under the pointer.
    m_pressSerial = under && under->IsDynamic() ? under->Serial() : 0;
}

void CMapGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_leftDown = false;
    if (m_dragging) {
        m_dragging = false;
        m_leftClickState = 0;
    } else if (m_leftClickState == 2) {
        m_leftClickState = 0;
        CObj* object = m_pressSerial != 0 ? CObjectManager::FindObj(m_pressSerial) : nullptr;
        if (!object) object = ObjectAt(x, y);
        DoubleClick(object);
        m_pressSerial = 0;
    } else if ((!m_dragTried && m_leftClickState == 0) ||
               MouseManager::GetCursorKind() == kTargetCursorKind || TargetUp()) {
        m_leftClickState = 0;
        SingleClick(x, y);
    }
    m_dragTried = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CMapGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // Moving too far ends the right click's chance of becoming a double click, but walking goes on
    // while the button is down.
    if (m_rightDown && m_rightClickState != 0 &&
        (std::abs(x - m_rightPressX) > kDragSlop || std::abs(y - m_rightPressY) > kDragSlop))
        m_rightClickState = 0;
    if (m_leftDown && m_leftClickState != 0 &&
        (std::abs(x - m_dragAnchorX) > kDragSlop || std::abs(y - m_dragAnchorY) > kDragSlop)) {
        m_dragging = true;
        m_leftClickState = 0;
        // The drag starts from the press point, not the current one, so it takes the object that
        // was pressed even if the pointer has already left it.
        BeginDrag(m_dragAnchorX, m_dragAnchorY);
    }
    m_mouseX = x;
    m_mouseY = y;
}

void CMapGump::HandleMouseTick() {
    const std::uint32_t now = plat::tickMs();
    // The pending flag gives a press released before this tick its step too, and holding the
    // button walks again on each tick.
    if (m_rightDown || m_rightWalkPending) {
        m_rightWalkPending = false;
        WalkFromMouse(MouseManager::GetMouseDirection(true), -1);
    }
    if (m_rightClickState == 1 && now - m_rightPressTime > MouseManager::GetDoubleClickTime())
        m_rightClickState = 0;
    // The double-click time has run out. If the button is up this was a single click, made at the
    // press point; if it is still held, the long press becomes a drag without any movement.
    if (m_leftClickState == 1 && now - m_leftPressTime > MouseManager::GetDoubleClickTime()) {
        m_leftClickState = 0;
        m_pressSerial = 0;
        if (!m_leftDown) {
            SingleClick(m_dragAnchorX, m_dragAnchorY);
        } else {
            m_dragging = true;
            BeginDrag(m_dragAnchorX, m_dragAnchorY);
        }
    }
}

void CMapGump::HandleRButtonDown(std::int32_t x, std::int32_t y) {
    m_rightDown = true;
    if (m_rightClickState != 0) {
        m_rightClickState = 2;
    } else {
        m_rightClickState = 1;
        m_rightPressTime = plat::tickMs();
    }
    m_rightPressX = x;
    m_rightPressY = y;
    m_rightWalkPending = true;
}

void CMapGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    m_rightDown = false;
    if (m_rightClickState == 2) {
        m_rightClickState = 0;
        // The second right click, on its release, asks for a path to the spot instead of a step.
        PathfindToPoint(x, y);
    } else if (m_rightWalkPending && m_rightClickState == 0 && WalkingIdle()) {
        // A click shorter than a frame still makes its one step; outside the play area none.
        m_rightWalkPending = false;
        const std::int32_t direction = MouseManager::GetMouseDirection(false);
        if (direction != -1) WalkFromMouse(direction, -1);
    }
    // A carried item keeps the capture until it is dropped.
    CGump* capture = MouseManager::Capture();
    if (capture == nullptr || !capture->IsDragGump()) MouseManager::ReleaseCaptureOf(this);
}

void CMapGump::PathfindToPoint(std::int32_t x, std::int32_t y) {
    // Refused while a path is already being walked or a step is still under way, so a new goal
    // never replaces a running one.
    if (!Config().allowPathfind || TheWalkState().pathWalking || !WalkingIdle()) return;
    // Land is not skipped here, so bare ground can be the goal.
    CDrawItem* goal = DrawItemAt(x, y, false);
    if (goal == nullptr) return;
    CPlayerMobile* player = ThePlayer();
    switch (PathfindToCell(goal->m_x, goal->m_y, goal->m_z)) {
        case PathToCell::Busy:
            return;
        case PathToCell::NoPath:
            if (player) Bark(*player, "Can't get there");
            return;
        case PathToCell::Walking:
            if (player) Bark(*player, "Pathfinding!");
            return;
    }
}

void CMapGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    const bool targeting = TargetUp();
    MouseManager::SetCursorKind(targeting ? kTargetCursorKind : 0);
    m_mouseX = x;
    m_mouseY = y;
    CObj* under = ObjectAt(x, y);
    const CPlayerMobile* player = ThePlayer();
    if ((player && player->m_warMode != 0) || targeting) {
        // The player's own mobile is never highlighted as a possible victim or target.
        CObj* mobile = under && under->IsMobile() && !under->IsPlayer() ? under : nullptr;
        ChangeHighlight(m_onMobile, mobile);
    }
    ChangeHighlight(m_onObj, under && under->IsDynamic() && under->IsMovable() ? under : nullptr);
}

void CMapGump::HandleMouseMoveAway() {
    ChangeHighlight(m_onMobile, nullptr);
    ChangeHighlight(m_onObj, nullptr);
}

void CMapGump::SingleClick(std::int32_t x, std::int32_t y) {
    if (TargetUp()) {
        // Land can be picked only when the pending target is of type 1; for other types the lookup
        // skips it.
        CDrawItem* pick = DrawItemAt(x, y, PendingTarget().type != 1);
        const std::uint8_t kind = PendingTarget().cursorFlags;
        if (Config().notorietyQuery && pick && pick->IsMobile() && kind != kNoCriminalCheck) {
            auto& mobile = static_cast<CMobile&>(*pick);
            // Kinds 1 and 2 each ask the mobile their own question; other nonzero kinds pass
            // without one.
            const bool allowed = kind == 1   ? mobile.AllowsTargetKind1()
                                 : kind == 2 ? mobile.AllowsTargetKind2()
                                             : true;
            if (!allowed) {
                // The target cursor is left before the question opens, and the answer later picks
                // or cancels through the hooks. The highlight is zeroed directly, not through
                // ChangeHighlight, so the mobile has to be marked for drawing here.
                if (g_hooks.leaveTarget) g_hooks.leaveTarget();
                if (g_mapGump) g_mapGump->m_onMobile = 0;
                DirtyDrawItem(&mobile);
                ConfirmCriminalTarget(mobile.Serial());
                return;
            }
        }
        // The pick may be null when nothing lies under the pointer, so the hook must cope with
        // that.
        g_hooks.targetPick(pick);
        if (pick) DirtyDrawItem(pick);
        return;
    }
    CObj* object = ObjectAt(x, y);
    if (!object) return;
    const std::uint8_t keys = Modifiers();
    // Alt is tested before Shift, so Alt and Shift together follow. Alt with Ctrl falls through to
    // the later cases.
    if ((keys & plat::ModAlt) != 0 && (keys & plat::ModCtrl) == 0) {
        if (object->IsMobile()) Follow(*static_cast<CMobile*>(object));
        return;
    }
    if ((keys & plat::ModShift) != 0) {
        if (object->IsMobile()) {
            char text[64];
            std::snprintf(text, sizeof text, "vislist %u", static_cast<unsigned>(object->Serial()));
            Send(BuildTextCommandPacket(kVisListCommand, text));
        }
        return;
    }
    // Statics have their name shown locally; only dynamic objects are asked about by packet.
    if (!object->IsDynamic()) {
        CObjectManager::ShowStaticName(object);
        return;
    }
    Send(BuildSingleClickPacket(object->Serial()));
}

void CMapGump::DoubleClick(CObj* object) {
    if (!object || !object->IsDynamic() || TargetUp()) return;
    const CPlayerMobile* player = ThePlayer();
    const bool war = player && player->m_warMode != 0;
    // Outside war mode a double click on any mobile is a use request. In war mode only the
    // player's own mobile still gets one, and others go on to the attack below.
    if (object->IsMobile() && (object->IsPlayer() || !war)) {
        // The paperdoll bit is added to the serial only for the player on foot; when mounted the
        // plain serial is sent.
        const bool ownPaperdoll = object->IsPlayer() && !static_cast<const CMobile*>(object)->IsMounted();
        Send(BuildDoubleClickPacket(object->Serial() | (ownPaperdoll ? kPaperdollRequest : 0)));
        return;
    }
    if (!object->IsMobile()) {
        if (object->IsCorpse()) {
            UseCorpseStack(*object);
        } else {
            CObjectManager::UseObj(object);
        }
        return;
    }
    if (Config().notorietyQuery && GetNotorietyHue(static_cast<const CMobile*>(object)) == kQueryHue) {
        ConfirmAttack(object->Serial());
    } else {
        Send(BuildAttackRequestPacket(object->Serial()));
    }
}

void CMapGump::BeginDrag(std::int32_t x, std::int32_t y) {
    m_dragTried = true;
    CObj* object = ObjectAt(x, y);
    const bool member = object && object->IsMobile() && Party().IsMember(object->Serial());
    const CPlayerMobile* player = ThePlayer();
    // A ghost can pull only the status bars of party members; any other drag ends here, and
    // m_dragTried still keeps its release from becoming a click.
    if (player && player->IsGhost() && !member) {
        m_dragging = false;
        m_leftClickState = 0;
        return;
    }
    if (object && object->IsMobile()) {
        PullStatusBar(static_cast<CMobile&>(*object), x, y);
        return;
    }
    // An item is lifted only when none is already being dragged. For anything that cannot be
    // lifted m_dragging stays set, so the release just ends the gesture.
    if (object && CObjectManager::DragGump() == 0 && object->IsMovable()) {
        CObjectManager::GetObject(object, 0);
        m_dragging = false;
        m_leftClickState = 0;
    }
}

void CMapGump::PullStatusBar(CMobile& mobile, std::int32_t x, std::int32_t y) {
    CGump* found = CGumpManager::FindGumpForObject(&mobile, false, false, CGumpManager::firstGump, true);
    auto* bar = dynamic_cast<CStatusGump*>(found);
    if (found == nullptr) {
        bar = CreateGump<CStatusGump>(nullptr, &mobile, true);
    } else if (bar == nullptr) {
        // The mobile's gump is of another kind, so there is no bar to pull and none is made.
        return;
    }
    const std::int32_t width = bar->m_minimized ? bar->m_minimizedWidth : bar->m_width;
    const std::int32_t height = bar->m_minimized ? bar->m_minimizedHeight : bar->m_height;
    // The bar comes away under the pointer, held at its middle, and follows it from here.
    std::int32_t sx = x, sy = y;
    GumpToScreenCoords(sx, sy);
    // With a 100 by 40 bar and the pointer at screen (300, 200), the bar goes to (250, 180) with
    // its anchor at (50, 20).
    bar->m_x = sx - width / 2;
    bar->m_y = sy - height / 2;
    bar->m_dragAnchorX = width / 2;
    bar->m_dragAnchorY = height / 2;
    // The bar is put into the state of a drag already begun and given the capture, so the button
    // still held down moves it. The view then drops its own drag and click state, or the next tick
    // could act on the same press.
    bar->m_leftDown = true;
    bar->m_dragStarted = true;
    MouseManager::SetCapture(bar);
    Send(BuildStatusRequestPacket(StatusRequestType::Status, mobile.Serial()));
    m_dragging = false;
    m_leftClickState = 0;
}

void ConfirmCriminalTarget(std::uint32_t serial) {
    CreateGump<CYesNoGump>(
        nullptr, "This may flag you criminal!",
        [serial](CYesNoGump& box) {
            // The target may have gone while the question stood: the server then hears the cancel.
            CObj* target = CObjectManager::FindObj(serial);
            if (target && g_hooks.targetPick) {
                g_hooks.targetPick(target);
            } else if (g_hooks.targetCancel) {
                g_hooks.targetCancel();
            }
            DeleteGump(&box);
        },
        [](CYesNoGump& box) {
            // Refusing must also cancel, because the target cursor was already left when the
            // question opened.
            if (g_hooks.targetCancel) g_hooks.targetCancel();
            DeleteGump(&box);
        },
        0);
}

void CloseGumpCallback(CYesNoGump& box) {
    DeleteGump(&box);
}

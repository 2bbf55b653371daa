// MouseManager: the mouse point, capture, button routing, the per-frame update and the
// cursor-kind requests.
#include "shared/base/ui/MouseManager.h"

#include <mutex>

#include "platform/Window.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/CGumpManager.h"

namespace {

constexpr std::int32_t kPointer = 17, kBusy = 20, kDirection = 0;

struct MouseState {
    // The picture position; the mouse point is this plus the hot spot (none without pictures).
    std::int32_t pictureX = 0, pictureY = 0;
    std::int32_t hotX = 0, hotY = 0;
    std::int32_t requestedKind = 0;
    bool cursorDirty = true;
    std::int32_t busyCount = 0;
    CGump* capture = nullptr;
    std::int32_t cursorWidth = 0, cursorHeight = 0;
};

MouseState g_mouse;
// The position lock: the cursor timer reads the point on its own thread.
std::mutex g_positionLock;

bool InGame() {
    return GetLoginLink().inGame;
}

void StorePoint(std::int32_t x, std::int32_t y) {
    std::lock_guard lock(g_positionLock);
    g_mouse.pictureX = x - g_mouse.hotX;
    g_mouse.pictureY = y - g_mouse.hotY;
}

// Checks the capture before use; a bad one is logged with `where` and cleared.
bool CaptureValid(const char* where) {
    if (VELMOR_GUMP_VALID(g_mouse.capture)) return true;
    QZReport::error(
        "MouseManager::%s: either pointer 'pCapture' is not valid, or the data it points to is not valid. "
        "setting 'pCapture = 0'.\n",
        where);
    g_mouse.capture = nullptr;
    return false;
}

bool IsHelpPart(const CGump* gump) {
    return CGumpManager::helpTextGump != nullptr && gump->m_parent == CGumpManager::helpTextGump;
}

// The gump a right press picks: with a modal box only the box; otherwise the first visible
// top-level gump that is hit and is not a bark (item-property barks count).
CGump* RightClickGump(std::int32_t x, std::int32_t y) {
    if (CGump* modal = CGumpManager::modalGump) {
        std::int32_t mx = x, my = y;
        modal->ScreenToGumpCoords(mx, my);
        return modal->HitTest(mx, my) ? modal->GetGumpAt(mx, my, nullptr) : nullptr;
    }
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) break;
        if (!g->m_visible) continue;
        if (g->IsBarkGump() && !g->IsItemPropGump()) continue;
        std::int32_t gx = x, gy = y;
        g->ScreenToGumpCoords(gx, gy);
        if (g->HitTest(gx, gy)) return g->GetGumpAt(gx, gy, nullptr);
    }
    return nullptr;
}

}  // namespace

void MouseManager::startup() {
    QZReport::message("MouseManager::startup: begin.\n");
    // Busy count, capture and a kind requested before start-up all go back to 0.
    g_mouse = MouseState{};
}

void MouseManager::shutdown() {
    g_mouse = MouseState{};
}

void MouseManager::SetCapture(CGump* gump) {
    g_mouse.capture = gump;
    if (gump != nullptr && !VELMOR_GUMP_VALID(gump)) {
        QZReport::error(
            "MouseManager::SetCapture: either pointer 'pCapture' is not valid, or the data it points to is "
            "not "
            "valid. setting 'pCapture = 0'.\n");
        g_mouse.capture = nullptr;
    }
}

void MouseManager::ReleaseCaptureOf(CGump* gump) {
    if (g_mouse.capture == gump) g_mouse.capture = nullptr;
}

CGump* MouseManager::Capture() {
    return g_mouse.capture;
}

std::int32_t MouseManager::GetCursorKind() {
    return g_mouse.requestedKind;
}

bool MouseManager::IsCursorDirty() {
    return g_mouse.cursorDirty;
}

void MouseManager::ClearCursorDirty() {
    g_mouse.cursorDirty = false;
}

void MouseManager::SetCursorKind(std::int32_t kind) {
    if (!InGame()) kind = kPointer;
    if (kind == kBusy && g_mouse.busyCount <= 0) ++g_mouse.busyCount;
    if (g_mouse.busyCount > 0) kind = kBusy;
    if (kind != g_mouse.requestedKind) {
        g_mouse.requestedKind = kind;
        g_mouse.cursorDirty = true;
    }
}

void MouseManager::BeginBusy() {
    ++g_mouse.busyCount;
}

void MouseManager::EndBusy() {
    if (g_mouse.busyCount > 0) --g_mouse.busyCount;
}

std::int32_t MouseManager::BusyCount() {
    return g_mouse.busyCount;
}

void MouseManager::SetCursorForTarget(std::int32_t targetKind) {
    const bool direction = (targetKind >= 1 && targetKind <= 8) || (targetKind >= 31 && targetKind <= 38);
    SetCursorKind(direction ? kDirection : kPointer);
}

void MouseManager::GetMousePos(std::int32_t& x, std::int32_t& y) {
    std::lock_guard lock(g_positionLock);
    x = g_mouse.pictureX + g_mouse.hotX;
    y = g_mouse.pictureY + g_mouse.hotY;
}

void MouseManager::SetMousePosition(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
}

void MouseManager::GetCursorSize(std::int32_t& width, std::int32_t& height) {
    width = g_mouse.cursorWidth;
    height = g_mouse.cursorHeight;
}

void MouseManager::SetCursorSize(std::int32_t width, std::int32_t height) {
    g_mouse.cursorWidth = width;
    g_mouse.cursorHeight = height;
}

void MouseManager::TrackSystemCursor() {
    plat::Window* window = DisplayWindow().window != nullptr ? DisplayWindow().window : plat::mainWindow();
    if (window == nullptr) return;
    const plat::Point where = window->cursorInClient();
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    if (where.x != x || where.y != y) SetMousePosition(where.x, where.y);
}

void MouseManager::OnLButtonDown(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    if (g_mouse.capture == nullptr) {
        g_mouse.capture = CGumpManager::GetGumpAt(x, y, nullptr, true);
        if (g_mouse.capture == nullptr) return;
    }
    if (!CaptureValid("OnLButtonDown")) return;
    g_mouse.capture->ScreenToGumpCoords(x, y);
    g_mouse.capture->HandleLButtonDown(x, y);
}

void MouseManager::OnLButtonUp(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    if (g_mouse.capture == nullptr || !CaptureValid("OnLButtonUp")) return;
    CGump* capture = g_mouse.capture;
    if (IsHelpPart(capture)) {
        capture->HandleLButtonUp(x, y);
        g_mouse.capture = nullptr;
        return;
    }
    capture->ScreenToGumpCoords(x, y);
    capture->HandleLButtonUp(x, y);
}

void MouseManager::OnRButtonDown(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    if (g_mouse.capture == nullptr) {
        g_mouse.capture = RightClickGump(x, y);
        if (g_mouse.capture == nullptr) return;
    }
    if (!CaptureValid("OnRButtonDown")) return;
    g_mouse.capture->ScreenToGumpCoords(x, y);
    g_mouse.capture->HandleRButtonDown(x, y);
}

void MouseManager::OnRButtonUp(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    if (g_mouse.capture != nullptr) {
        if (IsHelpPart(g_mouse.capture)) {
            g_mouse.capture = nullptr;
        } else if (CaptureValid("OnRButtonUp")) {
            std::int32_t gx = x, gy = y;
            g_mouse.capture->ScreenToGumpCoords(gx, gy);
            g_mouse.capture->HandleRButtonUp(gx, gy);
        }
    }
    if (CGump* help = CGumpManager::helpTextGump) {
        const ClipRect r = help->ScreenRect();
        if (x > r.left && x < r.right && y > r.top && y < r.bottom) {
            CGumpManager::helpTextGump = nullptr;
            DeleteGump(help);
        }
    }
}

void MouseManager::Update() {
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    // 2. The capture follows the mouse every frame (drag to move, thumbs).
    if (g_mouse.capture != nullptr && CaptureValid("Update")) {
        std::int32_t cx = x, cy = y;
        g_mouse.capture->ScreenToGumpCoords(cx, cy);
        g_mouse.capture->HandleMouseDrag(cx, cy);
    }
    // 3-5. The gump under the mouse; the highlighted object of another gump loses its mark.
    CGump* under = CGumpManager::GetGumpAt(x, y, nullptr, false);
    if (CGumpManager::Hooks().clearHighlightedObject) CGumpManager::Hooks().clearHighlightedObject(under);
    if (under != nullptr && !VELMOR_GUMP_VALID(under)) {
        QZReport::error(
            "MouseManager::Update: either pointer 'pGump' is not valid, or the data it points to is not "
            "valid. "
            "setting 'pGump = 0'.\n");
        under = nullptr;
    }
    // 6. The gump the mouse left.
    if (CGump* old = CGumpManager::mouseonGump; old != nullptr && old != under) {
        if (VELMOR_GUMP_VALID(old)) {
            old->HandleMouseMoveAway();
        } else {
            QZReport::error(
                "MouseManager::Update: either pointer 'CGumpManager::mouseonGump' is not valid, or the data "
                "it "
                "points to is not valid. setting 'CGumpManager::mouseonGump = 0'.\n");
            CGumpManager::mouseonGump = nullptr;
        }
    }
    // 7. The gump under the mouse gets the move and a tick every frame, moved or not. A gump
    // that goes away in its handler clears the mouse-over pointer, so the tick is not sent.
    CGumpManager::mouseonGump = under;
    if (under != nullptr) {
        std::int32_t gx = x, gy = y;
        under->ScreenToGumpCoords(gx, gy);
        under->HandleMouseMove(gx, gy);
        if (CGumpManager::mouseonGump == under) under->HandleMouseTick();
    }
    // 8. And the capture gets its tick, even when it is the gump under the mouse.
    if (g_mouse.capture != nullptr && CaptureValid("Update")) g_mouse.capture->HandleMouseTick();
}

// The gump and mouse services on the real managers.
#include "shared/base/ui/GumpManagerService.h"

#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/MouseManager.h"

void CGumpManagerService::Update() {
    CGumpManager::Update();
}

void CGumpManagerService::SetWorldViewVisible(bool visible) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        // The strips around the play area go and come with it.
        if (!g->IsMapGump() && !g->IsGameAreaEdge()) continue;
        // Gumps of other kinds were skipped above and keep their own visibility.
        g->m_visible = visible ? 1 : 0;
    }
}

void CGumpManagerService::CreateDrawDC(std::int32_t width, std::int32_t height) {
    CGumpManager::CreateDrawDC(width, height);
}

void CGumpManagerService::OpenGump(GumpKind kind) {
    // The enumerator crosses as a plain number, so GumpKind's values must agree with the kind
    // numbers the manager uses.
    CGumpManager::OpenGump(nullptr, static_cast<std::int32_t>(kind), nullptr, false, false);
}

void CGumpManagerService::ShowModalMessage(const char* text) {
    CGumpManager::ShowModalMessage(text, nullptr, false, false, false);
}

bool CGumpManagerService::HasFocusGump() {
    return CGumpManager::focusGump != nullptr;
}

// True means that a valid focus gump was handed the key, not that it made use of it. Without such
// a gump nothing is called and the answer is false.
bool CGumpManagerService::FocusGumpHandleKey(std::uint32_t code) {
    CGump* focus = CGumpManager::focusGump;
    if (focus == nullptr || !VELMOR_GUMP_VALID(focus)) return false;
    focus->HandleKey(static_cast<std::int32_t>(code));
    return true;
}

void CGumpManagerService::CloseGenericGumps(std::uint32_t gumpId, std::uint32_t button) {
    // The casts keep all 32 bits, so an id of 0xFFFFFFFF arrives as -1.
    CGumpManager::CloseGenericGumps(static_cast<std::int32_t>(gumpId), static_cast<std::int32_t>(button));
}

void CGumpManagerService::CloseModalBox() {
    CGump* box = CGumpManager::modalGump;
    if (box != nullptr && VELMOR_GUMP_VALID(box)) DeleteGump(box);
}

void CGumpManagerService::RedrawWarModeGumps() {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        // A gump that fails the check ends the walk, since its m_next cannot be relied on to reach
        // the next one.
        if (!VELMOR_GUMP_VALID(g)) break;
        // Both hooks are optional and an unset one is passed over. The loop reads g->m_next after
        // they run, so a hook must not delete the gump it is given.
        if (g->IsStatusGump() && CGumpManager::Hooks().redrawStatus) CGumpManager::Hooks().redrawStatus(*g);
        if (g->IsPaperdollGump() && CGumpManager::Hooks().redrawWarButton)
            CGumpManager::Hooks().redrawWarButton(*g);
    }
}

void MouseManagerService::Update() {
    MouseManager::Update();
}
void MouseManagerService::OnLButtonDown(std::int32_t x, std::int32_t y) {
    MouseManager::OnLButtonDown(x, y);
}
void MouseManagerService::OnRButtonDown(std::int32_t x, std::int32_t y) {
    MouseManager::OnRButtonDown(x, y);
}
void MouseManagerService::OnLButtonUp(std::int32_t x, std::int32_t y) {
    MouseManager::OnLButtonUp(x, y);
}
void MouseManagerService::OnRButtonUp(std::int32_t x, std::int32_t y) {
    MouseManager::OnRButtonUp(x, y);
}
void MouseManagerService::SetCursorKind(CursorKind kind) {
    MouseManager::SetCursorKind(static_cast<std::int32_t>(kind));
}
void MouseManagerService::SetCursorForTarget(TargetKind kind) {
    MouseManager::SetCursorForTarget(static_cast<std::int32_t>(kind));
}

// One slot shared by the whole program, created empty on the first call. It is returned by
// reference, so callers install a taker by assigning to it, and a second assignment replaces the
// first.
std::function<void(std::uint32_t key)>& NextKeyTaker() {
    static std::function<void(std::uint32_t)> taker;
    return taker;
}

// Gives the key to the waiting taker, which serves for one key only. The other two arguments are
// ignored, and false tells the caller that nobody was waiting.
bool CGumpManagerService::PassKeyToKeyReceiver(std::uint32_t key, std::uint8_t, bool) {
    std::function<void(std::uint32_t)>& taker = NextKeyTaker();
    if (!taker) return false;
    // The taker leaves the slot before it runs, so it may install a successor for the following
    // key; clearing the slot after the call would wipe that out. The explicit nullptr is needed
    // because a moved-from std::function is not guaranteed to be empty.
    const std::function<void(std::uint32_t)> take = std::move(taker);
    taker = nullptr;
    take(key);
    return true;
}

void CGumpManagerService::SaveDesktop() {
    SaveDesktopFile();
}

bool CGumpManagerService::DesktopRestored() {
    return TheDesktopRestore().finished();
}

void CGumpManagerService::UpdateRestoreQueue() {
    UpdateDesktopRestoreQueue();
}

bool CGumpManagerService::RestoreDesktop() {
    // The result goes back unchanged; whether the restore has finished is a separate question,
    // answered by DesktopRestored.
    return RestoreDesktopFile();
}

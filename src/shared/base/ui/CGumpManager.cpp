// CGumpManager: lookups, focus, the per-frame update, the drawing pass, tooltips, opening by
// kind and the close-all walks.
#include "shared/base/ui/CGumpManager.h"

#include <algorithm>
#include <cstring>

#include "LanguageSection.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "shared/base/foundation/GodClient.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/BarkGump.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/Minimize.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/MobileActions.h"

namespace {

// One set of callbacks for the whole manager, filled through Hooks() and emptied again by
// shutdown. An empty hook is a normal state: Call skips it, and the direct uses test it first.
GumpManagerHooks g_hooks;

constexpr std::size_t kInitialSaveBuffer = 640 * 480;

// Runs a callback only when one has been set, so callers need no test of their own. A result would
// be dropped, which is why holderOf and isCorpse are called directly instead.
template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

void CallLoseFocus(LoseFocusKind kind, CGump& gump) {
    Call(g_hooks.loseFocus[static_cast<std::size_t>(kind)], gump);
}

// Deletes the top-level gumps that `close` picks, front to back. The close cursor holds the
// next gump while one is deleted, so destructors that delete further gumps move it on instead
// of leaving the walk on a freed gump.
template <typename Pick>
void CloseWalk(const char* where, Pick&& close) {
    // The cursor is shared with UpdateBarks and CloseGenericGumps, and a deletion inside one walk
    // can start another. Each walk therefore puts back the value it found, or the outer walk would
    // end early on the inner one's final null.
    CGump* const saved = CGumpManager::closeCursor;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = CGumpManager::closeCursor) {
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "%s: either pointer 'pGump' is not valid, or the data it points to is not valid. breaking "
                "out of "
                "loop.\n",
                where);
            break;
        }
        // The next gump has to be noted before the pick runs, because after DeleteGump the link in
        // g can no longer be read. The loop then goes on from the cursor and not from a local
        // copy, which a destructor could not move on.
        CGumpManager::closeCursor = g->m_next;
        if (close(*g)) DeleteGump(g);
    }
    CGumpManager::closeCursor = saved;
}

// Takes a kind query as a member pointer; the queries are virtual, so the call still reaches the
// gump's own override. Children are not searched, and a broken gump ends the search as if nothing
// had been found.
CGump* FirstTopLevel(bool (CGump::*kind)() const) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) return nullptr;
        if ((g->*kind)()) return g;
    }
    return nullptr;
}

// An open window asked for again: in front, restored, on the screen.
CGump* Reopen(CGump* gump) {
    // Clamping comes last because restoring can change the place and size that have to fit on the
    // screen.
    gump->BringToFront(false);
    if (gump->m_minimized) gump->Restore();
    gump->ClampToScreen();
    return gump;
}

// Hands a freshly made gump over to the tree: the unique_ptr gives up ownership and AddTo links
// the gump under its parent, or at the top level for null. The returned pointer is only a view,
// and a factory that made nothing gives null.
CGump* Attach(std::unique_ptr<CGump> gump, CGump* parent) {
    if (!gump) return nullptr;
    CGump* raw = gump.release();
    raw->AddTo(parent);
    return raw;
}

std::int64_t BufferTotal() {
    const BackBuffer& buffer = GraphicManager::Buffer();
    return std::int64_t{buffer.pitch} * buffer.height;
}

// Turns one row of window coordinates into a span of a ring-shaped buffer. With pitch 640, base
// 1000, y 2, left 10 and right 20 the span starts at 1000 + 1280 + 10 = 2290 and holds 10 pixels.
// Anything that does not fit gives an empty span, never a shortened one, so callers must test for
// empty before they write.
std::span<std::uint16_t> PassRowOf(std::vector<std::uint16_t>& pixels, std::int64_t base, std::int32_t y,
                                   std::int32_t left, std::int32_t right) {
    const BackBuffer& buffer = GraphicManager::Buffer();
    if (right <= left || y < 0 || y >= buffer.height || left < 0 || right > buffer.pitch) return {};
    const std::int64_t at = base + std::int64_t{y} * buffer.pitch + left;
    const std::int64_t end = at + (right - left);
    // The base is negative for pieces behind the wrap, so the start is checked as well as the end.
    // The vector's own size is checked too, because the save buffer is sized apart from the
    // pixels.
    if (at < 0 || end > BufferTotal() || end > static_cast<std::int64_t>(pixels.size())) return {};
    return std::span(pixels).subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(right - left));
}

struct TooltipRule {
    // The lowest tooltip number the rule applies to; `base` is what is taken off the number to get
    // the index in the section.
    std::int32_t from;
    const char* section;
    std::int32_t base;
};
// The sections follow the gump art numbers, since a gump's default tooltip is its art id.
constexpr TooltipRule kTooltipRules[] = {
    {5400, "gt_5400", 5400}, {5000, "gt_5000", 5000}, {4000, "gt_4000", 4000},
    {2400, "gt_2400", 2400}, {2310, "gt_2310", 2310}, {2000, "gt_2000", 2000},
    {1010, "gt_1010", 1010}, {0, "gt_0000", 0},       {100000, "tooltips", 100000},
};

}  // namespace

GumpManagerHooks& CGumpManager::Hooks() {
    return g_hooks;
}

// Puts all shared state back to its starting values without deleting anything, so gumps of an
// earlier run must have gone through shutdown first. The save buffer only grows here: a larger one
// keeps its size.
void CGumpManager::startup() {
    QZReport::message("CGumpManager::startup(): begin.\n");
    BackBuffer& buffer = GraphicManager::Buffer();
    if (buffer.saveBuffer.size() < kInitialSaveBuffer) buffer.saveBuffer.resize(kInitialSaveBuffer);
    cascadeX = cascadeY = 16;
    firstGump = lastGump = focusGump = mouseonGump = modalGump = toolTipGump = hoveredGump = nullptr;
    helpTextGump = optionsGump = radarGump = partyChatGump = partyGump = fightingGump = updateCursor =
        closeCursor = nullptr;
    hoverStartTick = 0;
    deletingChildren = false;
    saveList.clear();
    saveList.reserve(256);
    saveListOverflowed = false;
    presentRect = {};
    passBase = 0;
    Call(g_hooks.loadSkillGroups);
}

void CGumpManager::shutdown() {
    QZReport::message("CGumpManager::shutdown(): begin.\n");
    // The loop ends only because DeleteGump unlinks the gump and so moves firstGump on. A gump
    // that fails its check stops the loop, as it could neither be deleted nor passed over.
    while (firstGump != nullptr) {
        if (!VELMOR_GUMP_VALID(firstGump)) break;
        DeleteGump(firstGump);
    }
    if (toolTipGump != nullptr) DeleteGump(toolTipGump);
    firstGump = lastGump = focusGump = mouseonGump = modalGump = toolTipGump = hoveredGump = nullptr;
    helpTextGump = optionsGump = radarGump = partyChatGump = partyGump = fightingGump = updateCursor =
        closeCursor = nullptr;
    saveList.clear();
    saveList.shrink_to_fit();
    saveListOverflowed = false;
    // Swapping with an empty vector gives the memory back at once; clear() would keep the
    // capacity.
    std::vector<std::uint16_t>().swap(GraphicManager::Buffer().saveBuffer);
    ClearMinimizedSlots();
    ForgetDamagedGumpArt();
    // Hooks and factories are emptied after the gumps are gone, so that code run by their deletion
    // still finds the callbacks it uses.
    g_hooks = GumpManagerHooks{};
    GumpFactoryTable() = GumpFactories{};
}

void CGumpManager::CreateDrawDC(std::int32_t width, std::int32_t height) {
    GraphicManager::CreateDrawDC(width, height);
}

// While a back buffer exists its pitch counts as the window's width, so layout and drawing agree
// on one size. The client area is used only before there is a buffer.
std::int32_t CGumpManager::WindowWidth() {
    const BackBuffer& buffer = GraphicManager::Buffer();
    return buffer.Exists() ? buffer.pitch : DisplayWindow().clientWidth;
}

std::int32_t CGumpManager::WindowHeight() {
    const BackBuffer& buffer = GraphicManager::Buffer();
    return buffer.Exists() ? buffer.height : DisplayWindow().clientHeight;
}

// Decides whether a bark stops a click that may otherwise pass through barks. Item-property popups
// always do; other barks do only when their speaker is a mobile or, by the isCorpse hook, a
// corpse. A bark with no speaker lets the click through, and without the hook only mobiles count.
bool IsBarkSolid(CGump& gump) {
    if (gump.IsItemPropGump()) return true;
    const BarkGumpBase* bark = AsBark(&gump);
    if (bark == nullptr || bark->m_speaker == nullptr) return false;
    return bark->m_speaker->IsMobile() || (g_hooks.isCorpse && g_hooks.isCorpse(*bark->m_speaker));
}

CGump* CGumpManager::GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded, bool clickThroughBarks) {
    // A modal gump takes the whole window: a point outside it gives null instead of the gump
    // below, so nothing else can be hit while it is up.
    if (modalGump != nullptr) {
        std::int32_t mx = x, my = y;
        modalGump->ScreenToGumpCoords(mx, my);
        return modalGump->HitTest(mx, my) ? modalGump->GetGumpAt(mx, my, excluded) : nullptr;
    }
    // The list runs from front to back, so the first gump hit is the one the user sees. The point
    // is copied for each gump because ScreenToGumpCoords changes its arguments in place.
    for (CGump* g = firstGump; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "CGumpManager::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is "
                "not "
                "valid. breaking out of loop.\n");
            return nullptr;
        }
        if (g == excluded || !g->m_visible) continue;
        std::int32_t gx = x, gy = y;
        g->ScreenToGumpCoords(gx, gy);
        if (!g->HitTest(gx, gy)) continue;
        if (!clickThroughBarks || !g->IsBarkGump() || IsBarkSolid(*g)) return g->GetGumpAt(gx, gy, excluded);
    }
    return nullptr;
}

// Searches depth first through `first`, its siblings and their children for a gump showing the
// object. Course and stack gumps match whatever the flags say; the other kinds depend on the flags
// and on the object being a container or a mobile. Status gumps are looked for only at the
// outermost level, as the recursion passes false for them.
CGump* CGumpManager::FindGumpForObject(CDrawItem* object, bool paperdoll, bool shop, CGump* first,
                                       bool status) {
    if (object == nullptr) return nullptr;
    // With no flag set, a container matches its container gump, while a mobile matches a gump that
    // is none of paperdoll, shop or status, since those three have to be asked for by name.
    const bool anyKind = !paperdoll && !shop && !status;
    for (CGump* g = first; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) return nullptr;
        if (g->m_object == object) {
            if (g->IsCourseGump() || g->IsStackGump()) return g;
            if (object->IsContainer() && anyKind && g->IsContainerGump()) return g;
            if (object->IsMobile()) {
                if (paperdoll && g->IsPaperdollGump()) return g;
                if (shop && g->IsShopGump()) return g;
                if (status && g->IsStatusGump()) return g;
                if (anyKind && !g->IsPaperdollGump() && !g->IsShopGump() && !g->IsStatusGump()) return g;
            }
        }
        if (CGump* inside = FindGumpForObject(object, paperdoll, shop, g->m_firstChild, false)) return inside;
    }
    return nullptr;
}

// Finds the open top-level window the item sits in: the paperdoll when its holder is a mobile, the
// container gump when the holder is a container. Any other holder gives null, as does a holder
// whose window is not open.
CGump* CGumpManager::FindHolderGump(CDrawItem* item) {
    if (item == nullptr || !g_hooks.holderOf) return nullptr;
    CDrawItem* holder = g_hooks.holderOf(*item);
    if (holder == nullptr) return nullptr;
    const bool mobile = holder->IsMobile();
    if (!mobile && !holder->IsContainer()) return nullptr;
    for (CGump* g = firstGump; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) return nullptr;
        if (g->m_object != holder) continue;
        if (mobile ? g->IsPaperdollGump() : g->IsContainerGump()) return g;
    }
    return nullptr;
}

void CGumpManager::SetFocus(CGump* gump) {
    if (gump == focusGump) return;
    // The old gump loses focus while the new one is not yet set, so its lose-focus routine never
    // sees the new owner. Passing null simply drops the focus, and passing the gump that already
    // has it does nothing.
    KillFocus();
    focusGump = gump;
    Call(g_hooks.redrawInputLine);
}

void CGumpManager::KillFocus() {
    if (focusGump == nullptr) return;
    CGump* gump = focusGump;
    // Cleared before the routines below run, so that one of them calling SetFocus or KillFocus
    // cannot start this gump's lose-focus a second time.
    focusGump = nullptr;
    // Children of a gump being destroyed are going too: their lose-focus routines would work
    // on a window that is half gone.
    if (deletingChildren) return;
    // The first matching kind wins, so the order matters: a gump that AsControlGump accepts gets
    // OnLoseFocus and never reaches the later tests, even if it answers one of them too.
    if (gump->IsGenericGump()) {
        CallLoseFocus(LoseFocusKind::Generic, *gump);
    } else if (CControlGump* control = AsControlGump(gump)) {
        control->OnLoseFocus();
    } else if (gump->IsProfileGump()) {
        CallLoseFocus(LoseFocusKind::Profile, *gump);
    } else if (gump->IsEscalateGump()) {
        CallLoseFocus(LoseFocusKind::Escalate, *gump);
    } else if (gump->IsStackGump()) {
        CallLoseFocus(LoseFocusKind::Stack, *gump);
    } else if (gump->IsInputControlGump() || gump->IsUnicodeInputControlGump()) {
        // The focused frame art gives way to the plain one.
        if (gump->m_artId == 2444) gump->m_artId = 2443;
        CallLoseFocus(
            gump->IsInputControlGump() ? LoseFocusKind::InputControl : LoseFocusKind::UnicodeInputControl,
            *gump);
    } else if (gump->IsBookGump()) {
        CallLoseFocus(LoseFocusKind::Book, *gump);
    } else if (gump->IsBBMsgGump()) {
        CallLoseFocus(LoseFocusKind::BBMsg, *gump);
    } else if (gump->IsSkillGump()) {
        CallLoseFocus(LoseFocusKind::Skill, *gump);
    } else if (gump->IsEditListGump()) {
        CallLoseFocus(LoseFocusKind::EditList, *gump);
    } else if (gump->IsUnicodeEditListGump()) {
        CallLoseFocus(LoseFocusKind::UnicodeEditList, *gump);
    }
    if (GetLoginLink().inGame) Call(g_hooks.redrawInputLine);
}

void CGumpManager::Update() {
    // Barks whose time is up go first, so the walk below does not update them once more.
    UpdateBarks();
    if (radarGump != nullptr && VELMOR_GUMP_VALID(radarGump)) {
        radarGump->Update();
        // Tested again because the radar may have been closed by its own Update.
        if (radarGump != nullptr) Call(g_hooks.blinkPlayerDot, *radarGump);
    }
    CGump* const saved = updateCursor;
    for (CGump* g = firstGump; g != nullptr; g = updateCursor) {
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "CGumpManager::Update: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. breaking out of loop.\n");
            break;
        }
        // Set before Update runs, because a gump may delete itself or its neighbour there; the
        // destructor then moves the cursor on and the walk continues from a live gump.
        updateCursor = g->m_next;
        g->Update();
    }
    updateCursor = saved;
}

void CGumpManager::UpdateBarks() {
    const std::uint32_t now = plat::tickMs();
    CGump* const saved = closeCursor;
    for (CGump* g = firstGump; g != nullptr; g = closeCursor) {
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "CGumpManager::UpdateBarks: either pointer 'pGump' is not valid, or the data it points to is "
                "not "
                "valid. breaking out of loop.\n");
            break;
        }
        closeCursor = g->m_next;
        const BarkGumpBase* bark = AsBark(g);
        // Item-property popups without a time limit stay until something else closes them; every
        // other bark expires.
        if (bark == nullptr || (g->IsItemPropGump() && !bark->m_timed)) continue;
        // Unsigned 32-bit arithmetic: the difference stays right across the tick's wrap.
        if (bark->m_duration < now - bark->m_startTick) DeleteGump(g);
    }
    closeCursor = saved;
}

void CGumpManager::RepositionBarks() {
    for (CGump* g = firstGump; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) break;
        BarkGumpBase* bark = AsBark(g);
        // Only the earliest bark of a chain is taken up, so each stack is handled once. All its
        // barks get their new place before the stack is arranged, and a chain without a speaker is
        // not arranged at all.
        if (bark == nullptr || bark->m_earlierBark != nullptr) continue;
        for (BarkGumpBase* b = bark; b != nullptr; b = b->m_laterBark) b->Replace();
        if (bark->m_speaker != nullptr) bark->ArrangeStack();
    }
}

// BackRow and SaveRow use the same passBase, so a window row has the same offset in both buffers.
// They are meaningful only inside a drawing pass, as DrawAllGumps sets passBase anew for each
// piece.
std::span<std::uint16_t> CGumpManager::BackRow(std::int32_t y, std::int32_t left, std::int32_t right) {
    return PassRowOf(GraphicManager::Buffer().pixels, passBase, y, left, right);
}

std::span<std::uint16_t> CGumpManager::SaveRow(std::int32_t y, std::int32_t left, std::int32_t right) {
    return PassRowOf(GraphicManager::Buffer().saveBuffer, passBase, y, left, right);
}

void CGumpManager::RecordSave(const ClipRect& rect) {
    if (saveList.size() >= kSaveListLimit) {
        // These pixels are never put back; only a full redraw of the world repairs them.
        saveListOverflowed = true;
        return;
    }
    // The base is stored with the rectangle because playback comes after all pieces are drawn,
    // when passBase holds only the value of the last one.
    saveList.push_back({rect, passBase});
}

// Draws the rectangle into a buffer used as a ring, cutting it where the ring wraps so that every
// piece can be addressed with a single base. Only the last piece carries `final`, so presenting
// and putting back the saved pixels happen once, after all pieces are drawn. An empty rectangle
// draws nothing but still does this final step.
void CGumpManager::DrawAllGumps(ClipRect r, bool final) {
    BackBuffer& buffer = GraphicManager::Buffer();
    const std::int32_t W = buffer.pitch, H = buffer.height;
    r = IntersectRect(r, {0, 0, W, H});
    if (buffer.Exists() && r.top < r.bottom && r.left < r.right) {
        const std::int64_t total = std::int64_t{W} * H;
        // The buffer index of the window's top-left pixel. For a 640 by 480 buffer, ring offset
        // 1000 and a view at (0, 10), this is 1000 - 6400 = -5400. The remainder keeps the sign in
        // C++, so the line below adds 307200 and gets 301800.
        std::int64_t ring = (std::int64_t{buffer.ringOffset} - std::int64_t{W} * DisplayWindow().viewY -
                             DisplayWindow().viewX) %
                            total;
        if (ring < 0) ring += total;
        const std::int64_t start = std::int64_t{r.top} * W + r.left;
        const std::int64_t end = std::int64_t{r.bottom - 1} * W + (r.right - 1);
        // The first window pixel, counted row by row, that lies at the start of the buffer again.
        // With ring 1000 and 307200 pixels it is 306200, which is column 280 of row 478.
        const std::int64_t wrap = total - ring;
        if (start < wrap && end >= wrap) {
            const auto column = static_cast<std::int32_t>(wrap % W);
            const auto row = static_cast<std::int32_t>(wrap / W);
            // The wrap falls inside a row of the rectangle, so four pieces are needed. For the
            // full 640 by 480 window and a wrap at column 280, row 478, these are columns 0-279 of
            // rows 0-478, columns 280-639 of rows 0-477, columns 280-639 of rows 478-479, and
            // columns 0-279 of row 479. The first two lie before the wrap and the last two behind
            // it. Some can be empty when the wrap touches an edge.
            if (r.left < column && column < r.right) {
                DrawAllGumps({r.left, r.top, column, row + 1}, false);
                DrawAllGumps({column, r.top, r.right, row}, false);
                DrawAllGumps({column, row, r.right, r.bottom}, false);
                DrawAllGumps({r.left, row + 1, column, r.bottom}, final);
            } else {
                // Here no row of the rectangle is cut, so two pieces do. With the wrap at column
                // 280, row 478, a rectangle starting at column 300 has row 478 wholly behind the
                // wrap and splits above it; one ending at column 200 has that row wholly before
                // the wrap and splits below it.
                const std::int32_t split = column <= r.left ? row : row + 1;
                DrawAllGumps({r.left, r.top, r.right, split}, false);
                DrawAllGumps({r.left, split, r.right, r.bottom}, final);
            }
            return;
        }
        // Behind the wrap the base goes negative: with ring 1000 and total 307200 it is -306200,
        // so window pixel 306200 lands on buffer index 0.
        passBase = start >= wrap ? ring - total : ring;
        DrawPiece(r, final);
    }
    if (final) {
        // The order is fixed: the frame must be shown while the gumps are still in the buffer, and
        // only then may the pixels beneath them be put back.
        PresentFrame(r);
        PlayBackSaves();
    }
}

void CGumpManager::DrawPiece(const ClipRect& r, bool) {
    // The tooltip is made before the walks so that it is saved and drawn like any other top-level
    // gump, and it is deleted again at the end of the piece. It therefore lives for one piece
    // only, while hoveredGump and hoverStartTick carry the hover from frame to frame.
    if (Config().useToolTips) ShowToolTip(GraphicManager::Buffer().pitch, GraphicManager::Buffer().height);
    // Both walks go from back to front. All backgrounds are saved before the first gump is drawn;
    // in a single walk, a gump in front would save pixels of the gump behind it, and playback
    // would leave those in the world picture.
    for (CGump* g = lastGump; g != nullptr; g = g->m_prev) {
        // A gump that fails its check is not ours to delete: its memory may already be gone.
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points to "
                "is not "
                "valid. breaking out of pre-draw loop.\n");
            break;
        }
        g->SaveBackground(r);
    }
    for (CGump* g = lastGump; g != nullptr; g = g->m_prev) {
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points to "
                "is not "
                "valid. breaking out of draw loop.\n");
            break;
        }
        g->Draw(r);
    }
    if (toolTipGump != nullptr) DeleteGump(toolTipGump);
}

namespace {
// The gump whose tooltip the point would show: the one under it, but never the tutorial's.
CGump* TooltipGumpAt(std::int32_t x, std::int32_t y) {
    CGump* g = CGumpManager::GetGumpAt(x, y, nullptr, false);
    return g == nullptr || std::strcmp(g->m_debugName, "tutorial gump") == 0 ? nullptr : g;
}
}  // namespace

void CGumpManager::ShowToolTip(std::int32_t W, std::int32_t H) {
    std::int32_t x = 0, y = 0, cursorWidth = 0, cursorHeight = 0;
    MouseManager::GetMousePos(x, y);
    MouseManager::GetCursorSize(cursorWidth, cursorHeight);
    CGump* g = TooltipGumpAt(x, y);
    if (g == nullptr) return;
    const std::int32_t n = g->GetTooltip(x, y);
    const std::uint32_t now = plat::tickMs();
    // A newly hovered gump only starts the clock; the tooltip itself can come up in a later pass
    // at the earliest.
    if (g != hoveredGump) {
        hoveredGump = g;
        hoverStartTick = now;
        return;
    }
    // A negative delay is raised to 0, since as an unsigned number it would become huge and the
    // tooltip would never be due. With a delay of 500 the tooltip comes up from 501 milliseconds
    // on.
    if (n == -1 || now - hoverStartTick <= static_cast<std::uint32_t>(std::max(Config().toolTipPreDelay, 0)))
        return;
    const char16_t* text = GetTooltipText(n);
    if (text == nullptr || text[0] == 0 || !GumpFactoryTable().toolTip) return;
    CGump* tip = Attach(GumpFactoryTable().toolTip(text), nullptr);
    if (tip == nullptr) return;
    toolTipGump = tip;
    // The tooltip flips to the left of and above the pointer past the window's middle.
    const std::int32_t tx =
        x <= W / 2 ? (cursorWidth < kToolTipFlipCursorLimit ? x + cursorWidth : x) : x - tip->m_width;
    const std::int32_t ty = y > H / 2 ? y - tip->m_height : y;
    if (tx < W && ty < H) {
        tip->m_x = tx;
        tip->m_y = ty;
    } else {
        DeleteGump(tip);
    }
}

void CGumpManager::PlayBackSaves() {
    BackBuffer& buffer = GraphicManager::Buffer();
    // Last save first, so where rectangles overlap the earliest saved pixels are written last and
    // win. Each row is found with the base stored in its entry.
    for (auto it = saveList.rbegin(); it != saveList.rend(); ++it) {
        for (std::int32_t y = it->rect.top; y < it->rect.bottom; ++y) {
            const std::span<std::uint16_t> from =
                PassRowOf(buffer.saveBuffer, it->base, y, it->rect.left, it->rect.right);
            const std::span<std::uint16_t> to =
                PassRowOf(buffer.pixels, it->base, y, it->rect.left, it->rect.right);
            // A row that does not fit either buffer comes back empty and is left out; equal
            // lengths keep the copy within the target.
            if (!from.empty() && from.size() == to.size()) std::copy(from.begin(), from.end(), to.begin());
        }
    }
    saveList.clear();
    if (saveListOverflowed) {
        saveListOverflowed = false;
        ForceDirtyFullScreen();
    }
}

void CGumpManager::PresentFrame(const ClipRect& r) {
    if (!GraphicManager::Buffer().Exists()) return;
    // Clipped to the window and kept in presentRect, which must be set before PresentBackBuffer is
    // called.
    presentRect = IntersectRect(r, {0, 0, WindowWidth(), WindowHeight()});
    UpdateAnimations();  // mobile actions step once per presented frame
    for (CGump* g = firstGump; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) break;
        if (g->IsStatusGump()) Call(g_hooks.redrawStatus, *g);
    }
    PresentBackBuffer();
}

namespace {

// One value mixed into the print (a multiply and two shifts, as in splitmix64): cheap, and
// any field that changes moves the print.
void Fold(std::uint64_t& print, std::uint64_t value) {
    // The old print goes into each step, so the order of the values counts as well as the values
    // themselves.
    std::uint64_t z = (print ^ value) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    print = z ^ (z >> 31);
}

// Only the address is mixed in: a change to what lies behind an unchanged pointer does not move
// the print.
void FoldPointer(std::uint64_t& print, const void* p) {
    Fold(print, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)));
}

// Front to back through `first` and its children; false when the walk met a broken gump.
bool FoldTree(std::uint64_t& print, const CGump* first) {
    for (const CGump* g = first; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) return false;
        FoldPointer(print, g);
        // These are the fields whose change alone calls for a new frame. Each goes in as 32
        // unsigned bits, so an art id of -1 is folded as 4294967295.
        for (const std::int32_t field :
             {g->m_x, g->m_y, g->m_width, g->m_height, g->m_pitch, g->m_currentFrame, g->m_frameCount,
              g->m_artId, g->m_visible, g->m_minimized, std::int32_t{g->m_page}})
            Fold(print, static_cast<std::uint32_t>(field));
        // A replaced frame or a reallocated pixel block shows up here, but painting into the same
        // block does not. A gump that does so has to be covered by Animates.
        for (const auto& frame : g->m_frames) {
            FoldPointer(print, frame.get());
            if (frame) FoldPointer(print, frame->pixels.data());
        }
        if (!FoldTree(print, g->m_firstChild)) return false;
        Fold(print, 0xC1u);  // the end of the children: a gump moved between parents differs
    }
    return true;
}

bool AnyAnimates(const CGump* first) {
    for (const CGump* g = first; g != nullptr; g = g->m_next) {
        // A broken gump counts as animating, so in doubt the frame is drawn and not skipped.
        if (!VELMOR_GUMP_VALID(g)) return true;
        if (g->Animates() || AnyAnimates(g->m_firstChild)) return true;
    }
    return false;
}

}  // namespace

// Boils down what the next frame would look like to one number, so that two frames can be compared
// without drawing. It takes in the gump tree, the focus and hover pointers, the mouse and cursor,
// the view position and the buffer. Looks that change without touching these are left to
// FrameMustDraw.
std::uint64_t CGumpManager::LooksPrint() {
    std::uint64_t print = 0xCBF29CE484222325ull;
    // A broken tree is never taken for an unchanged one.
    if (!FoldTree(print, firstGump)) Fold(print, plat::tickMs());
    for (const CGump* g :
         {focusGump, mouseonGump, modalGump, toolTipGump, hoveredGump, helpTextGump, MouseManager::Capture()})
        FoldPointer(print, g);
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    for (const std::int32_t value :
         {x, y, MouseManager::GetCursorKind(), MouseManager::CurrentEntry(),
          std::int32_t{MouseManager::CursorEnabled()}, std::int32_t{MouseManager::UsesSystemCursor()},
          DisplayWindow().viewX, DisplayWindow().viewY})
        Fold(print, static_cast<std::uint32_t>(value));
    const BackBuffer& buffer = GraphicManager::Buffer();
    FoldPointer(print, buffer.pixels.data());
    Fold(print, static_cast<std::uint32_t>(buffer.pitch));
    Fold(print, static_cast<std::uint32_t>(buffer.height));
    Fold(print, buffer.ringOffset);
    return print;
}

bool CGumpManager::FrameMustDraw() {
    if (AnyAnimates(firstGump)) return true;
    if (!Config().useToolTips) return false;
    // The drawing pass starts the hover and brings the tooltip up once it is due.
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    CGump* g = TooltipGumpAt(x, y);
    if (g == nullptr) return false;
    // A new hover needs a drawn frame, because only ShowToolTip starts its clock.
    if (g != hoveredGump) return true;
    const char16_t* text = GetTooltipText(g->GetTooltip(x, y));
    // As the tooltip is made and deleted within each drawn piece, frames must go on being drawn
    // while a gump with text is hovered, both to reach the end of the delay and to keep the
    // tooltip on show.
    return text != nullptr && text[0] != 0;
}

const char16_t* CGumpManager::GetTooltipText(std::int32_t n) {
    if (n < 0) return nullptr;
    const char* code = LanguageManager::getUserLanguageCodeString();
    // Rules are tried in table order and the first that has a string wins; a missing section or
    // too high an index moves on to the next. Number 5007 is entry 7 of gt_5000 or, failing that,
    // entry 1007 of gt_4000. The last rule stands behind the one for 0, so 100003 reaches entry 3
    // of "tooltips" only when no earlier section has a string for it.
    for (const TooltipRule& rule : kTooltipRules) {
        if (n < rule.from) continue;
        LanguageSection* section =
            LanguageManager::loadSection(rule.section, code, rule.section, false, false, false);
        const std::int32_t index = n - rule.base;
        if (section == nullptr || !section->isLoaded() || index >= section->getStringCount()) continue;
        const std::u16string* text = section->getStr(index, true);
        // The text still belongs to the section, so the pointer holds only as long as that string
        // does.
        if (text != nullptr) return text->c_str();
    }
    return nullptr;
}

// Looks for an open window first and brings it back where it can; otherwise a factory makes a new
// one, which is attached to the tree at the end. Null means nothing new was opened, for instance
// because the factory for the kind is not set.
CGump* CGumpManager::OpenGump(CDrawItem* object, std::int32_t kind, CGump* parent, bool isContainer,
                              bool wantStatus) {
    GumpFactories& make = GumpFactoryTable();
    if (object != nullptr) {
        if (CGump* open = FindGumpForObject(object, kind == 10, kind == 48, firstGump, wantStatus))
            return Reopen(open);
    }
    if (kind == 5000 && optionsGump != nullptr) return Reopen(optionsGump);
    if (kind == 5010 || kind == 5011) {
        if (radarGump != nullptr) {
            // Asking again while the radar is open toggles it to its second form.
            DeleteGump(radarGump);
            radarGump = nullptr;
            kind = 5011;
        }
    }
    if (kind == 7) {
        if (CGump* journal = FirstTopLevel(&CGump::IsTextGump)) return Reopen(journal);
    }
    // A shop already open for this object was returned above, so what is closed here are other
    // shops: only one is to stand at the top level at a time.
    if (kind == 48) CloseWalk("CGumpManager::OpenGump", [](CGump& g) { return g.IsShopGump(); });

    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kind, w, h);
    const std::int32_t W = WindowWidth(), H = WindowHeight();
    std::unique_ptr<CGump> gump;
    switch (kind) {
        case 7:
            if (make.journal) gump = make.journal(0, 0);
            break;
        case 8:
            if (make.status)
                gump = make.status(object, (object != nullptr && object->IsPlayer()) || IsGodClient());
            break;
        case 10:
            if (make.paperdoll) gump = make.paperdoll(W - w, 0, parent, object, w, h);
            break;
        case 48:
            if (object == nullptr) {
                QZReport::warning(
                    "CGumpManager::OpenGump, case '48': Prevented client crash by not calling 'NEW "
                    "CShopGump(150, 5, pObj);' when pObj==NULL. Return value will also be NULL.\n");
                return nullptr;
            }
            if (make.shop) gump = make.shop(150, 5, object);
            break;
        case 49: {
            std::int32_t mx = 0, my = 0;
            MouseManager::GetMousePos(mx, my);
            if (make.stack) gump = make.stack(mx - 50, my - 37, object);
            break;
        }
        case 5000: {
            std::int32_t sw = 0, sh = 0;
            if (!GetGumpArtSize(5000, sw, sh) || !GetGumpArtSize(5001, sw, sh)) {
                plat::messageBox("Missing ClientCfg GUMP art!", "Error", plat::BoxButtons::Ok,
                                 plat::BoxIcon::Error);
                return nullptr;
            }
            // An options window can be in the list although optionsGump is null. It is then moved
            // onto the screen and null is returned, so no second one is made.
            bool stray = false;
            for (CGump* g = firstGump; g != nullptr; g = g->m_next)
                if (g->IsOptionsGump()) {
                    g->ClampToScreen();
                    stray = true;
                }
            if (stray) return nullptr;
            if (make.options) gump = make.options();
            // Noted before the gump is handed over; Attach moves the ownership but the address
            // stays the same.
            if (gump) optionsGump = gump.get();
            break;
        }
        case 5010:
        case 5011:
            if (make.radar) gump = make.radar(0, 0, kind);
            if (gump) radarGump = gump.get();
            break;
        default:
            if (!isContainer) {
                gump = std::make_unique<CGump>(W - w, 0, parent, object, 1, w, h);
            } else if (make.container) {
                std::int32_t x = W - w - 10, y = 10;
                if (Config().offsetGumps) {
                    x = cascadeX;
                    y = cascadeY;
                    // Each container opens 16 pixels right of and below the last, and each axis
                    // starts again at 16 on its own. In a window 640 wide with a gump 200 wide,
                    // 400 is followed by 416, as 400 + 216 = 616 is below 624; after 416 comes 16,
                    // as 632 is not.
                    cascadeX = cascadeX + w + 16 >= W - 16 ? 16 : cascadeX + 16;
                    cascadeY += 16;
                    if (cascadeY + h >= H - 16) cascadeY = 16;
                }
                gump = make.container(x, y, parent, object, w, h, kind);
            }
            break;
    }
    if (!gump) return nullptr;
    CGump* attached = Attach(std::move(gump), parent);
    // The player's paperdoll, asked for by the desktop restore, opens at its saved place.
    if (kind == 10 && attached && !parent && object && object->IsPlayer())
        PlaceRestoredWindow(DesktopType::Paperdoll, attached);
    return attached;
}

CGump* CGumpManager::ShowModalMessage(const char* text, CGump* owner, bool large, bool backToMainMenu,
                                      bool wide) {
    std::unique_ptr<CGump> made =
        GumpFactoryTable().waiting
            ? GumpFactoryTable().waiting(text, owner, large, backToMainMenu, wide)
            : std::make_unique<CWaitingGump>(0, 0, text, owner, false, large, backToMainMenu, wide);
    CGump* box = Attach(std::move(made), nullptr);
    // From here on GetGumpAt sends every point to this box. An earlier modal box stays in the tree
    // but is no longer the modal one.
    if (box != nullptr) modalGump = box;
    return box;
}

CGump* CGumpManager::ShowPointerGump(std::int32_t worldX, std::int32_t worldY, bool show) {
    GumpFactories& make = GumpFactoryTable();
    // A pointer gump that exists is used again: it is aimed only when shown, and hiding keeps it
    // for the next call. With none in the list one is made even for show == false, and starts
    // hidden.
    if (CGump* pointer = FirstTopLevel(&CGump::IsPointerGump)) {
        if (show) {
            Call(make.aimPointer, *pointer, worldX, worldY);
            pointer->m_visible = 1;
        } else {
            pointer->m_visible = 0;
        }
        return pointer;
    }
    if (!make.pointer) return nullptr;
    CGump* pointer = Attach(make.pointer(worldX, worldY), nullptr);
    if (pointer != nullptr) pointer->m_visible = show ? 1 : 0;
    return pointer;
}

void CGumpManager::CloseAllGumps() {
    CloseWalk("CGumpManager::CloseAllGumps", [](CGump& g) { return g.IsClosable(); });
}

void CGumpManager::CloseAllButPartyChat() {
    // Compared by address, so with no party chat open this closes the same gumps as CloseAllGumps.
    CloseWalk("CGumpManager::CloseAllButPartyChat",
              [](CGump& g) { return g.IsClosable() && &g != partyChatGump; });
}

void CGumpManager::CloseAllButWorldView() {
    // IsClosable is not asked here: everything goes except the map, the input line, the edges of
    // the game area and the pointer.
    CloseWalk("CGumpManager::CloseAllButWorldView", [](CGump& g) {
        return !g.IsMapGump() && !g.IsInputGump() && !g.IsGameAreaEdge() && !g.IsPointerGump();
    });
    ForceDirtyFullScreen();
}

void CGumpManager::CloseGenericGumps(std::int32_t gumpId, std::int32_t button) {
    CGump* const saved = closeCursor;
    for (CGump* g = firstGump; g != nullptr; g = closeCursor) {
        if (!VELMOR_GUMP_VALID(g)) break;
        // The next gump is noted first because the hook may delete this one. The hook gets every
        // generic gump along with gumpId; no comparison with the id is made here.
        closeCursor = g->m_next;
        if (g->IsGenericGump()) Call(g_hooks.closeGenericWithReply, *g, gumpId, button);
    }
    closeCursor = saved;
}

// CGump and CControlGump: construction, links, hit testing, drawing, moving and destruction.
#include "shared/base/ui/CGump.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "shared/base/foundation/MemoryManager.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/BarkGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/Minimize.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/MouseService.h"
#include "shared/base/world/CDrawItem.h"

namespace {

// The pixels of a gump, along each axis, that a clamped Move keeps inside the window; a smaller
// gump is kept in whole.
constexpr std::int32_t kMoveKeepVisible = 50;

// The top-level barks that hang on `gump`, front to back.
std::vector<CGump*> BarksAttachedTo(const CGump* gump) {
    // Collected into a separate list because BringToFront relinks the barks, which would upset a
    // walk over the live links.
    std::vector<CGump*> barks;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        // The next link of an invalid gump cannot be followed, so the walk ends with the barks
        // found so far.
        if (!VELMOR_GUMP_VALID(g)) break;
        if (BarkGumpBase* bark = AsBark(g); bark != nullptr && bark->m_attachedTo == gump) barks.push_back(g);
    }
    return barks;
}

// The gump's m_parent picks the list, the parent's children or the top level, so it must still
// name the list the gump is in. It is left unchanged, while both neighbour links end up null.
void Unlink(CGump& gump) {
    CGump*& first = gump.m_parent != nullptr ? gump.m_parent->m_firstChild : CGumpManager::firstGump;
    CGump*& last = gump.m_parent != nullptr ? gump.m_parent->m_lastChild : CGumpManager::lastGump;
    if (first == &gump) first = gump.m_next;
    if (last == &gump) last = gump.m_prev;
    if (gump.m_prev != nullptr) gump.m_prev->m_next = gump.m_next;
    if (gump.m_next != nullptr) gump.m_next->m_prev = gump.m_prev;
    gump.m_prev = gump.m_next = nullptr;
}

// Overwrites the neighbour links without looking at them, so the gump must be out of any list. The
// head of a list is its front; the tail changes only when the list was empty.
void LinkFirst(CGump& gump, CGump* parent) {
    gump.m_parent = parent;
    CGump*& first = parent != nullptr ? parent->m_firstChild : CGumpManager::firstGump;
    CGump*& last = parent != nullptr ? parent->m_lastChild : CGumpManager::lastGump;
    gump.m_prev = nullptr;
    gump.m_next = first;
    if (first != nullptr) first->m_prev = &gump;
    first = &gump;
    if (last == nullptr) last = &gump;
}

}  // namespace

// The destructor resets m_validationCode to 0, which is also the code passed along for a null
// pointer.
bool IsValidGump(const CGump* gump, const char* file, int line) {
    return MemoryManager::validateRawPointer(gump, gump != nullptr ? gump->m_validationCode : 0, file, line);
}

void DeleteGump(CGump* gump) {
    // The tree owns its gumps through raw links; this is the one place they end.
    std::unique_ptr<CGump> owned(gump);
}

// The gump is gone on return, so the caller must not use the reference again.
void DeleteGumpOnRightClick(CGump& gump) {
    DeleteGump(&gump);
}

CGump::CGump() = default;

bool CGump::Animates() const {
    // A plain gump shows its frame and its children, nothing else.
    return AnimatesUnlessExactly<CGump>(*this);
}

// The parent argument is ignored; AddTo makes the link. The pitch is the width raised to a
// multiple of 8, so 50 gives 56 and 48 stays 48, and frame pixels must be indexed by pitch, not by
// width.
CGump::CGump(std::int32_t x, std::int32_t y, CGump* /*parent*/, CDrawItem* object, std::int32_t frameCount,
             std::int32_t width, std::int32_t height)
    : m_frameCount(std::max(frameCount, 0)),
      m_pitch((std::max(width, 0) + 7) / 8 * 8),
      m_width(width),
      m_height(height),
      m_x(x),
      m_y(y),
      m_object(object),
      m_keptX(x),
      m_keptY(y),
      m_minimizedX(x),
      m_minimizedY(y) {
    // The slots start out null. CurrentFrame answers null until a derived class fills them, and
    // its callers test for that.
    m_frames.resize(static_cast<std::size_t>(m_frameCount));
    if (object != nullptr && object->IsPlayer()) m_artId = 0;
}

// The order matters: the walk cursors take m_next, which Unlink clears in step 7, and the children
// go while this gump still stands in its own list.
CGump::~CGump() {
    // 1. The grid place, only while this gump still holds it.
    if (m_gridX != 0 || m_gridY != 0) ReleaseMinimizedSlotOf(m_gridX, m_gridY, this);
    // 2. The running walks step past this gump.
    if (CGumpManager::updateCursor == this) CGumpManager::updateCursor = m_next;
    if (CGumpManager::closeCursor == this) CGumpManager::closeCursor = m_next;
    // 3 to 5.
    ForgetEverywhere();
    // 6. The children, front to back; their lose-focus routines are not called.
    const bool wasDeleting = CGumpManager::deletingChildren;
    CGump* const savedClose = CGumpManager::closeCursor;
    // The former value is put back afterwards, so when a child deletes children of its own, the
    // flag stays set for the outer loop.
    CGumpManager::deletingChildren = true;
    // The loop moves on because each child's destructor unlinks it and so advances m_firstChild.
    // An invalid child would stay at the head forever, hence the break.
    while (m_firstChild != nullptr) {
        if (!VELMOR_GUMP_VALID(m_firstChild)) {
            QZReport::error(
                "CGump::~CGump: either pointer 'pGump' is not valid, or the data it points to is not valid. "
                "breaking out of loop.\n");
            break;
        }
        DeleteGump(m_firstChild);
    }
    CGumpManager::deletingChildren = wasDeleting;
    CGumpManager::closeCursor = savedClose;
    // 7. Out of the list.
    if (m_parent != nullptr || CGumpManager::firstGump == this || m_prev != nullptr || m_next != nullptr)
        Unlink(*this);
    // 8. The frames, and the marker.
    m_frames.clear();
    m_validationCode = 0;
}

// Runs inside the destructor, when the derived parts are already destroyed: virtual calls on this
// gump now reach the CGump versions. Each holder is compared first, so pointers to other gumps
// stay.
void CGump::ForgetEverywhere() {
    // 3. Capture, mouse-over and focus.
    MouseManager::ReleaseCaptureOf(this);
    if (CGumpManager::mouseonGump == this) CGumpManager::mouseonGump = nullptr;
    if (CGumpManager::focusGump == this) CGumpManager::KillFocus();
    // Singletons and the tooltip's hover never keep a pointer to a gump that is gone.
    for (CGump** kept : {&CGumpManager::hoveredGump, &CGumpManager::modalGump, &CGumpManager::toolTipGump,
                         &CGumpManager::helpTextGump, &CGumpManager::optionsGump, &CGumpManager::radarGump,
                         &CGumpManager::partyChatGump})
        if (*kept == this) *kept = nullptr;
    // 4. Message boxes owned by this gump, or that would give the focus back to it.
    ForgetGumpInMessageBoxes(*this);
    // The hooks are optional, so each is tested before it is called.
    if (CGumpManager::Hooks().forgetMessageBoxOwner) CGumpManager::Hooks().forgetMessageBoxOwner(*this);
    if (CGumpManager::Hooks().forgetResizeTarget) CGumpManager::Hooks().forgetResizeTarget(*this);
    // 5. The object's links to this gump.
    if (m_object != nullptr && CGumpManager::Hooks().forgetObjectGump)
        CGumpManager::Hooks().forgetObjectGump(*m_object, *this);
}

// Puts the gump at the front of the parent's children, or of the top-level list for a null parent.
// It does not unlink first, so the gump must not be in a list yet, and the second argument has no
// effect.
void CGump::AddTo(CGump* parent, std::int32_t) {
    LinkFirst(*this, parent);
}

// Null has two causes here: an index outside the slots, or a slot that was never filled.
PixelBlock* CGump::CurrentFrame() const {
    if (m_currentFrame < 0 || static_cast<std::size_t>(m_currentFrame) >= m_frames.size()) return nullptr;
    return m_frames[static_cast<std::size_t>(m_currentFrame)].get();
}

ClipRect CGump::ScreenRect() const {
    std::int32_t x = 0, y = 0;
    GumpToScreenCoords(x, y);
    // Right and bottom lie just outside the gump: x 100 with width 50 gives 100 to 150.
    return {x, y, x + m_width, y + m_height};
}

namespace {
// The base answers no to every kind but these two: colour 0 is see-through, and the close-all
// operations close it.
constexpr bool BaseKindAnswer(std::string_view kind) {
    // Compared with the spelled names of the queries: renaming one of these two without changing
    // its string here would silently turn its base answer into no.
    return kind == "IsTransparent" || kind == "IsClosable";
}
}  // namespace

// Each name in the kind list becomes one member function whose answer is settled at compile time,
// so a new kind needs only its entry in the list and starts out as no.
#define VELMOR_GUMP_KIND_DEFINE(name)                          \
    bool CGump::name() const {                                 \
        static constexpr bool kAnswer = BaseKindAnswer(#name); \
        return kAnswer;                                        \
    }
VELMOR_GUMP_KIND_QUERIES(VELMOR_GUMP_KIND_DEFINE)
#undef VELMOR_GUMP_KIND_DEFINE

bool CGump::HitTest(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0) return false;
    // A negative art id means the gump is tested against its own size and frame bitmap; otherwise
    // the size and pixels of the art decide, whatever m_width says.
    if (m_artId < 0) {
        if (x >= m_width || y >= m_height) return false;
        if (!IsTransparent()) return true;
        const PixelBlock* frame = CurrentFrame();
        if (frame == nullptr) return false;
        // Rows are m_pitch apart: with width 50 and pitch 56, the point (3, 2) is pixel 2 * 56 + 3
        // = 115.
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_pitch) + x;
        return at < frame->pixels.size() && frame->pixels[at] != 0;
    }
    std::int32_t w = 0, h = 0;
    if (!GetGumpArtSize(m_artId, w, h) || x >= w || y >= h) return false;
    return GetGumpArtPixel(m_artId, x, y) != 0;
}

CGump* CGump::GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded) {
    // Children are searched only under a point that hits this gump, so a child part that sticks
    // out, or lies over a see-through pixel, is not found.
    if (!HitTest(x, y)) return nullptr;
    std::int32_t sx = x, sy = y;
    // Goes through screen coordinates because a child may count as in the game view when its
    // parent does not, and then has the view offset added as well.
    GumpToScreenCoords(sx, sy);
    // From front to back, so the first child hit is the one drawn on top.
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (!VELMOR_GUMP_VALID(child)) {
            QZReport::error(
                "CGump::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. "
                "returning FALSE.\n");
            return nullptr;
        }
        if (!child->m_visible) continue;
        // A button takes part only in the state it is meant for: one with value 1 is found while
        // the gump is minimised, one with 0 while it is not.
        if (child->IsButtonGump() && child->ButtonActiveWhenMinimised() != m_minimized) continue;
        // Page 0 belongs to all pages; any other page must be the one now open.
        if (child->m_page != 0 && child->m_page != m_page) continue;
        std::int32_t cx = sx, cy = sy;
        child->ScreenToGumpCoords(cx, cy);
        // The excluded gump is skipped at this level only, as null is passed further down. A child
        // that was hit answers with itself or one of its own children.
        if (child != excluded && child->HitTest(cx, cy)) return child->GetGumpAt(cx, cy, nullptr);
    }
    return this;
}

void CGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    BlitFrame(clip, IsTransparent() ? SpanCopyNonZero : SpanCopy);
    // From back to front, so the first child ends up on top, matching the order in which GetGumpAt
    // searches.
    for (CGump* child = m_lastChild; child != nullptr; child = child->m_prev) {
        if (!VELMOR_GUMP_VALID(child)) {
            QZReport::error(
                "CGump::Draw: either pointer 'pGump' is not valid, or the data it points to is not valid. "
                "breaking out of loop.\n");
            break;
        }
        child->Draw(clip);
    }
}

void CGump::BlitFrame(const ClipRect& clip, SpanOp op) {
    const ClipRect mine = ScreenRect();
    // ClipGumpRect gives a true overlap only for rectangles that meet, so this test has to come
    // first.
    if (!(mine.left < clip.right && clip.left < mine.right && mine.top < clip.bottom &&
          clip.top < mine.bottom))
        return;
    const PixelBlock* frame = CurrentFrame();
    if (frame == nullptr) return;
    const ClipRect r = ClipGumpRect(clip, mine);
    const auto count = static_cast<std::size_t>(std::max(r.right - r.left, 0));
    for (std::int32_t y = r.top; y < r.bottom && count > 0; ++y) {
        // Measured from the unclipped corner: a gump at (100, 50) with pitch 56, clipped to start
        // at (110, 52), begins at 2 * 56 + 10 = 122.
        const std::size_t from = static_cast<std::size_t>(y - mine.top) * static_cast<std::size_t>(m_pitch) +
                                 static_cast<std::size_t>(r.left - mine.left);
        // A frame smaller than the gump's stated size ends the drawing instead of being read past
        // its end.
        if (from + count > frame->pixels.size()) break;
        std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
        if (out.size() == count) op(out, std::span(frame->pixels).subspan(from, count));
    }
}

void CGump::SaveBackground(const ClipRect& clip) {
    if (!m_visible) return;
    // Limited to the window before the clip is applied, so that the recorded rectangle lies within
    // the window.
    const ClipRect mine =
        IntersectRect(ScreenRect(), {0, 0, CGumpManager::WindowWidth(), CGumpManager::WindowHeight()});
    if (!(mine.left < clip.right && clip.left < mine.right && mine.top < clip.bottom &&
          clip.top < mine.bottom))
        return;
    const ClipRect r = ClipGumpRect(clip, mine);
    m_backgroundSaved = 1;
    CGumpManager::RecordSave(r);
    // Copies what the back rows hold at this moment, so it belongs before the gump is drawn; later
    // the rows would contain the gump itself.
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const std::span<std::uint16_t> from = CGumpManager::BackRow(y, r.left, r.right);
        const std::span<std::uint16_t> to = CGumpManager::SaveRow(y, r.left, r.right);
        if (!from.empty() && from.size() == to.size()) std::copy(from.begin(), from.end(), to.begin());
    }
}

void CGump::HandleMouseMove(std::int32_t, std::int32_t) {
    MouseManager::SetCursorForTarget(0);
}

void CGump::HandleMouseMoveAway() {
    MouseManager::SetCursorKind(0);
}

std::int32_t CGump::GetTooltip(std::int32_t, std::int32_t) {
    // Without a tooltip number of its own, a gump answers with its art id.
    return m_tooltip != kNoTooltip ? m_tooltip : m_artId;
}

// Adds to the values passed in: start from 0, 0 for the gump's corner, or from a point inside it.
void CGump::GumpToScreenCoords(std::int32_t& x, std::int32_t& y) const {
    bool inGameView = false;
    for (const CGump* g = this; g != nullptr; g = g->m_parent) {
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "CGump::GumpToScreenCoords: either pointer 'pGump' is not valid, or the data it points to is "
                "not valid. breaking out of loop.\n");
            break;
        }
        x += g->m_x;
        y += g->m_y;
        inGameView = inGameView || g->IsInGameView();
    }
    // Added once, however many gumps on the way up are in the game view.
    if (inGameView) {
        x += DisplayWindow().viewX;
        y += DisplayWindow().viewY;
    }
}

// The exact reverse of GumpToScreenCoords; a change to one must be made in the other, or hit
// testing and drawing drift apart.
void CGump::ScreenToGumpCoords(std::int32_t& x, std::int32_t& y) const {
    bool inGameView = false;
    for (const CGump* g = this; g != nullptr; g = g->m_parent) {
        if (!VELMOR_GUMP_VALID(g)) {
            QZReport::error(
                "CGump::ScreenToGumpCoords: either pointer 'pGump' is not valid, or the data it points to is "
                "not valid. breaking out of loop.\n");
            break;
        }
        x -= g->m_x;
        y -= g->m_y;
        inGameView = inGameView || g->IsInGameView();
    }
    if (inGameView) {
        x -= DisplayWindow().viewX;
        y -= DisplayWindow().viewY;
    }
}

void CGump::Move(std::int32_t dx, std::int32_t dy, bool clamp) {
    const std::int32_t width = m_minimized ? m_minimizedWidth : m_width;
    const std::int32_t height = m_minimized ? m_minimizedHeight : m_height;
    const std::int32_t oldX = m_x, oldY = m_y;
    m_x += dx;
    m_y += dy;
    if (clamp) {
        // In a window 640 wide, a gump 200 wide may stand from x -150 to 590, so 50 pixels stay in
        // view; one 30 wide keeps all 30 and stands from 0 to 610.
        const std::int32_t keepX = std::min(kMoveKeepVisible, width);
        const std::int32_t keepY = std::min(kMoveKeepVisible, height);
        const std::int32_t W = CGumpManager::WindowWidth(), H = CGumpManager::WindowHeight();
        if (m_x > W - keepX) m_x = W - keepX;
        if (m_x < keepX - width) m_x = keepX - width;
        if (m_y > H - keepY) m_y = H - keepY;
        if (m_y < keepY - height) m_y = keepY - height;
    }
    // Measured after the clamp, so the barks follow the way really gone and keep their distance
    // from the gump.
    const std::int32_t movedX = m_x - oldX, movedY = m_y - oldY;
    if (movedX == 0 && movedY == 0) return;
    for (CGump* bark : BarksAttachedTo(this)) {
        // Written directly instead of through Move, so a bark is not clamped on its own.
        bark->m_x += movedX;
        bark->m_y += movedY;
    }
}

void CGump::BringToFront(bool keepFocus) {
    if (IsCharCreationGump()) return;
    CGump* focus = CGumpManager::focusGump;
    // The focus survives only when asked for or when a direct child of this gump has it; it is
    // dropped even if this gump has it itself.
    if (!keepFocus && focus != nullptr && focus->m_parent != this) CGumpManager::KillFocus();
    // A gump already in front is not relinked, and its barks are not raised either.
    if (m_prev != nullptr) {
        CGump* parent = m_parent;
        Unlink(*this);
        LinkFirst(*this, parent);
        // The barks are raised after the gump and so end up in front of it. A bark raises no barks
        // in turn, which ends the recursion after one step.
        if (!IsBarkGump()) {
            std::vector<CGump*> barks = BarksAttachedTo(this);
            // From the back of the list towards the front, so that their order stays.
            for (auto it = barks.rbegin(); it != barks.rend(); ++it) (*it)->BringToFront(false);
        }
    }
    if (IsShopGump() && CGumpManager::Hooks().raiseShopPartner) CGumpManager::Hooks().raiseShopPartner(*this);
}

void CGump::ClampToScreen() {
    std::int32_t width = 0, height = 0;
    if (IsOptionsGump()) {
        // The options window is its two side pieces and a 555-pixel body, 480 high.
        std::int32_t w203 = 0, w202 = 0, h = 0;
        GetGumpArtSize(203, w203, h);
        GetGumpArtSize(202, w202, h);
        width = w203 + w202 + 555;
        height = 480;
    } else if (IsPartyGump()) {
        // These windows use fixed sizes instead of their art, so a change to their layout has to
        // be repeated here.
        width = 500;
        height = 400;
    } else if (IsHueGump()) {
        width = 290;
        height = 170;
    } else if (IsChatGump()) {
        width = 300;
        height = 200;
    } else {
        GetGumpArtSize(m_artId, width, height);
    }
    const std::int32_t W = CGumpManager::WindowWidth(), H = CGumpManager::WindowHeight();
    // In a window 640 wide, a gump 200 wide at x 500 moves to 440.
    if (m_x < 0)
        m_x = 0;
    else if (m_x + width > W)
        m_x = W - width;
    if (m_y < 0)
        m_y = 0;
    else if (m_y + height > H)
        m_y = H - height;
}

void CGump::PlaceBesideGameArea() {
    const std::int32_t PW = GraphicManager::GetGamePlayWidth(), PH = GraphicManager::GetGamePlayHeight();
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(m_artId, w, h);
    // Compares how far the gump's centre is from the bottom and right edges of the game area and
    // leaves by the nearer one. With an area of 640 by 480, a 200 by 100 gump at (400, 300) has
    // 130 to the bottom and 140 to the right, so it goes to y 485. A tie goes to the right.
    if (PH - h / 2 - m_y < PW - w / 2 - m_x)
        m_y = PH + 5;
    else
        m_x = PW + 5;
    // Where the window has no room beyond the game area, this pulls the gump back over it.
    ClampToScreen();
}

void CGump::ForwardButtonPress() {
    // The value is the one that CButtonGump::Fire last stored here for a child with m_reportsValue
    // set.
    HandleButtonPress(m_buttonValue);
}

void CGump::Minimize() {
    // (0, 0) stands for no grid place, in the fields as in the answer of the search. A gump that
    // has a place from earlier does not look for another.
    if (m_gridX == 0 && m_gridY == 0 && Config().autoArrangeMinimized) {
        std::int32_t x = 0, y = 0;
        FindFreeMinimizedSlot(x, y, this);
        if (x != 0 || y != 0) {
            m_gridX = m_minimizedX = x;
            m_gridY = m_minimizedY = y;
        }
    }
    // The full-size place is kept for Restore. A second call while minimised would overwrite it
    // with the minimised place, so call this only on a gump at full size.
    m_keptX = m_x;
    m_keptY = m_y;
    m_minimized = 1;
    m_x = m_minimizedX;
    m_y = m_minimizedY;
}

void CGump::Restore() {
    // Taken from the present position, so a minimised gump that was dragged goes back to where it
    // was left.
    m_minimizedX = m_x;
    m_minimizedY = m_y;
    m_minimized = 0;
    m_x = m_keptX;
    m_y = m_keptY;
    // The place goes back to the grid, but the gump keeps it in its fields: its next minimise
    // returns there without taking a place again.
    if (m_gridX != 0 || m_gridY != 0) ReleaseMinimizedSlotOf(m_gridX, m_gridY, this);
}

// Each edge is a's where it falls within b, else b's own. For a 0 to 100 and b 60 to 150 that
// gives 60 to 100. Rectangles that do not meet give b back whole (a 0 to 50 gives 60 to 150), not
// an empty result, so callers test for overlap first.
ClipRect ClipGumpRect(const ClipRect& a, const ClipRect& b) {
    ClipRect r;
    r.left = (b.left <= a.left && a.left < b.right) ? a.left : b.left;
    r.right = (b.left < a.right && a.right <= b.right) ? a.right : b.right;
    r.top = (b.top <= a.top && a.top < b.bottom) ? a.top : b.top;
    r.bottom = (b.top < a.bottom && a.bottom <= b.bottom) ? a.bottom : b.bottom;
    return r;
}

void CopyPixelRows(std::int32_t rows, std::int32_t pixelsPerRow, std::span<std::uint16_t> dest,
                   std::span<const std::uint16_t> source, std::int32_t destStep, std::int32_t sourceStep) {
    // Negative steps are refused because the casts below would turn them into huge offsets.
    if (rows <= 0 || pixelsPerRow <= 0 || destStep < 0 || sourceStep < 0) return;
    const auto count = static_cast<std::size_t>(pixelsPerRow);
    for (std::int32_t row = 0; row < rows; ++row) {
        const std::size_t to = static_cast<std::size_t>(row) * static_cast<std::size_t>(destStep);
        const std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(sourceStep);
        // The first row that does not fit either span ends the copy; the rows before it stay
        // copied.
        if (to + count > dest.size() || from + count > source.size()) return;
        SpanCopyNonZero(dest.subspan(to, count), source.subspan(from, count));
    }
}

CControlGump* AsControlGump(CGump* gump) {
    // Only classes of the control family answer these kinds, and all of them derive from
    // CControlGump.
    if (gump == nullptr || !(gump->IsControlGump() || gump->IsGMChatPart())) return nullptr;
    return static_cast<CControlGump*>(gump);
}

// Passes the code upwards with this control as the sender, so each parent sees its direct child
// and not the control where it began. It ends at the first parent outside the control family, or
// at none.
void CControlGump::Notify(std::int32_t code, CGump*) {
    if (CControlGump* parent = AsControlGump(m_parent)) parent->Notify(code, this);
}

namespace {
// The point of `part` in its parent's coordinates.
void ToParent(const CGump& part, std::int32_t& x, std::int32_t& y) {
    // Through the screen and back, so that a game-view offset counted for both cancels out. The
    // part must have a parent; the callers check that.
    part.GumpToScreenCoords(x, y);
    part.m_parent->ScreenToGumpCoords(x, y);
}
}  // namespace

void CControlGump::ForwardLButtonDown(std::int32_t x, std::int32_t y) {
    if (m_parent == nullptr) return;
    ToParent(*this, x, y);
    // The coordinates are this function's own copies, and nothing of the control is touched after
    // the parent's handler.
    m_parent->HandleLButtonDown(x, y);
}

void CControlGump::ForwardLButtonUp(std::int32_t x, std::int32_t y) {
    if (m_parent == nullptr) return;
    ToParent(*this, x, y);
    m_parent->HandleLButtonUp(x, y);
}

void CControlGump::ForwardRButtonUp(std::int32_t x, std::int32_t y) {
    if (m_parent == nullptr) return;
    ToParent(*this, x, y);
    m_parent->HandleRButtonUp(x, y);
}

// CWaitingGump, CYesNoGump and the closing of a message box.
#include "shared/base/ui/ModalBoxes.h"

#include <algorithm>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/MouseManager.h"

namespace {

constexpr std::int32_t kBoxFrameArt = 2600;
constexpr std::int32_t kBoxButtonArt = 1150;
constexpr std::int32_t kYesNoArt = 2070;
constexpr std::uint16_t kBoxHue = 902;
constexpr std::int32_t kPointerKind = 17;
constexpr std::int32_t kEnter = 13;

// Every CWaitingGump adds itself here in Build and takes itself out in its destructor, so
// ForgetGumpInMessageBoxes can reach the open boxes. The pointers don't own the boxes.
std::vector<CWaitingGump*>& LiveBoxes() {
    static std::vector<CWaitingGump*> boxes;
    return boxes;
}

// Both callbacks are used by CloseWaitingGump, which tests each one first, so either may stay
// empty.
ModalBoxHooks g_hooks;

struct BoxLayout {
    std::int32_t width, height, textWidth, font;
    ClipRect clip;
};

// The box grows with the frame art, but the text area is fixed at 44, 44 and the clip's far edges
// are that corner plus the text size: 44 + 268 = 312 and 44 + 124 = 168 for the large box, 44 +
// 115 = 159 and 44 + 33 = 77 for the small one.
BoxLayout LayoutOf(bool large) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kBoxFrameArt, w, h);
    if (large) return {2 * w + 268, 2 * h + 124, 268, 2, {44, 44, 312, 168}};
    return {2 * w + 115, 2 * h + 33, 115, 1, {44, 44, 159, 77}};
}

// A block's sides are 16 bits wide, so the sizes are clamped before the cast: a width of 65537
// would otherwise wrap to 1. Negative sizes become 0, and code that draws into the block tests for
// that.
std::unique_ptr<PixelBlock> Block(std::int32_t width, std::int32_t height) {
    return std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF)),
                                        static_cast<std::uint16_t>(std::clamp(height, 0, 0xFFFF)));
}

// Frame 0 at the gump's window place, then the children clipped to it.
void DrawBoxAndChildren(CGump& box, const ClipRect& clip) {
    if (!box.m_visible) return;
    const PixelBlock* frame = box.CurrentFrame();
    if (frame == nullptr) return;
    // The blit returns the part of the frame that really lies inside the clip. Children are drawn
    // against that part, so a box that is fully clipped away skips them.
    const ClipRect overlap =
        BlitBlockToBackBuffer(*frame, box.m_pitch, box.ScreenRect(), clip, SpanCopyNonZero);
    if (overlap.right <= overlap.left || overlap.bottom <= overlap.top) return;
    // The walk starts at the last child and follows m_prev, so the first child is drawn last and
    // ends up on top.
    for (CGump* child = box.m_lastChild; child != nullptr; child = child->m_prev) {
        // An invalid child ends the walk instead of being skipped, because its m_prev can't be
        // relied on either.
        if (!VELMOR_GUMP_VALID(child)) break;
        child->Draw(overlap);
    }
}

// Takes coordinates relative to the gump. The right and bottom edges are outside: a width of 200
// accepts x from 0 to 199.
bool InsideFrame(const CGump& gump, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < gump.m_width && y < gump.m_height;
}

}  // namespace

ModalBoxHooks& ModalBoxes() {
    return g_hooks;
}

CWaitingGump::CWaitingGump(std::int32_t x, std::int32_t y, const char* text, CGump* owner,
                           bool alternateButton, bool large, bool backToMainMenu, bool wide)
    : CGump(x, y, nullptr, nullptr, 2, 0, 0), m_large(large), m_backToMainMenu(backToMainMenu), m_wide(wide) {
    std::string narrow = text != nullptr ? text : "";
    // The loop reads unsigned chars so that high bytes don't sign-extend: 0xE9 becomes 0x00E9, not
    // 0xFFE9. The text is cut to its limit before Build, which renders it at once.
    if (wide) {
        // A narrow text asked to be drawn wide: its bytes widen as they are.
        for (unsigned char c : narrow) m_wideText.push_back(static_cast<char16_t>(c));
        if (m_wideText.size() > kWaitingWideUnits) m_wideText.resize(kWaitingWideUnits);
    } else {
        m_text = narrow.substr(0, kWaitingTextBytes);
    }
    Build(owner, alternateButton);
}

CWaitingGump::CWaitingGump(std::int32_t x, std::int32_t y, std::u16string text, CGump* owner,
                           bool alternateButton, bool large, bool backToMainMenu)
    : CGump(x, y, nullptr, nullptr, 2, 0, 0),
      m_large(large),
      m_backToMainMenu(backToMainMenu),
      m_wide(true),
      m_wideText(std::move(text)) {
    if (m_wideText.size() > kWaitingWideUnits) m_wideText.resize(kWaitingWideUnits);
    Build(owner, alternateButton);
}

// The shared second half of both constructors. The text and the m_large and m_wide flags must be
// set before it runs, since it measures the box and draws the text.
void CWaitingGump::Build(CGump* owner, bool alternateButton) {
    m_debugName = "waiting gump";
    m_artId = kBoxFrameArt;
    LiveBoxes().push_back(this);
    // 1. The owner, and the keyboard focus taken over.
    m_owner = owner;
    // Read before SetFocus replaces it; the destructor hands the focus back to this gump.
    m_previousFocus = CGumpManager::focusGump;
    CGumpManager::SetFocus(this);
    // 2.-3. Size and place: centred in the play area (game-view coordinates) in the game.
    const BoxLayout layout = LayoutOf(m_large);
    m_width = layout.width;
    m_height = layout.height;
    m_pitch = m_width;
    // Outside the game the centre is that of a 640 x 480 screen. The position computed here
    // replaces the x and y passed to the constructor: a box 200 wide lands at 320 - 100 = 220.
    const bool inGame = GetLoginLink().inGame;
    const std::int32_t cx = inGame ? GraphicManager::GetGamePlayCenterX() : 320;
    const std::int32_t cy = inGame ? GraphicManager::GetGamePlayCenterY() : 240;
    m_x = m_keptX = cx - m_width / 2;
    m_y = m_keptY = cy - m_height / 2;
    // 4. Frame 1 the framed background; frame 0 it with the text.
    m_frames[1] = Block(m_width, m_height);
    DrawGumpArtFrame(kBoxFrameArt, *m_frames[1], false);
    RenderText();
    // 5. The button that closes the box.
    std::int32_t bw = 0, bh = 0;
    GetGumpArtSize(kBoxButtonArt, bw, bh);
    const std::int32_t normal = alternateButton ? 1150 : 1153;
    const std::int32_t pressed = alternateButton ? 1152 : 1155;
    const std::int32_t hover = alternateButton ? 1151 : 1154;
    // Centred across, with its top two button heights above the bottom edge. The handler finds the
    // box through the button's parent, so it needs no captured pointer.
    m_button = CreateGump<CButtonGump>(
        this, (m_width - bw) / 2, m_height - 2 * bh, 0, ButtonKind::Push, 0,
        [](CButtonGump& button) {
            if (auto* box = dynamic_cast<CWaitingGump*>(button.m_parent)) CloseWaitingGump(*box);
        },
        normal, pressed);
    m_button->m_artHover = hover;
    // Only a large box with the alternate button shows the busy cursor. The flag makes the
    // destructor call EndBusy exactly when BeginBusy was called here.
    if (m_large && alternateButton) {
        MouseManager::BeginBusy();
        m_holdsBusyCursor = true;
        MouseManager::SetCursorKind(kPointerKind);
    }
}

// Starts from a fresh copy of the textless frame 1, so drawing again replaces the old text instead
// of painting over it.
void CWaitingGump::RenderText() {
    m_frames[0] = std::make_unique<PixelBlock>(*m_frames[1]);
    PixelBlock& frame = *m_frames[0];
    if (frame.width == 0 || frame.height == 0) return;
    const BoxLayout layout = LayoutOf(m_large);
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // The layout's clip is fixed while the block's size follows the art, so the intersection keeps
    // the text from being written outside the pixels.
    const ClipRect clip = IntersectRect(layout.clip, target.Bounds());
    if (!m_wide) {
        FontManager::DrawstringBuf(44, 44, layout.font, kBoxHue, m_text.c_str(), layout.textWidth, target,
                                   clip, 0, 0, false);
        return;
    }
    // The Unicode settings are the shared drawer's: saved and given back.
    const std::int32_t font = UnicodeGetFont();
    const std::int32_t space = UnicodeGetSpaceWidth();
    const bool antiAlias = UnicodeGetAntiAlias();
    UnicodeSetFont(0);
    UnicodeSetSpaceWidth(6);
    UnicodeSetAntiAlias(false);
    UnicodeDrawStringWrap(target, layout.textWidth, m_wideText.c_str(), 44, 44, kBoxHue, clip, false);
    UnicodeSetFont(font);
    UnicodeSetSpaceWidth(space);
    UnicodeSetAntiAlias(antiAlias);
}

CWaitingGump::~CWaitingGump() {
    auto& boxes = LiveBoxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
    if (m_holdsBusyCursor) {
        MouseManager::EndBusy();
        MouseManager::SetCursorKind(kPointerKind);
    }
    // Cleared only if this box still holds the slot, so another modal gump is left in place.
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    if (m_clearsConnectionLost) GetLoginLink().connectionLostBoxShown = false;
    // The focus goes back to the gump that had it when the box opened (which redraws its
    // caret), else a focus the box still holds is let go.
    if (CGumpManager::focusGump == this) CGumpManager::focusGump = nullptr;
    // The saved pointer may have been cleared by ForgetGumpInMessageBoxes while the box was open;
    // then the input line is redrawn instead, if that hook is set.
    if (m_previousFocus != nullptr && VELMOR_GUMP_VALID(m_previousFocus)) {
        CGumpManager::SetFocus(m_previousFocus);
        if (CGumpManager::Hooks().redraw) CGumpManager::Hooks().redraw(*m_previousFocus);
    } else if (CGumpManager::Hooks().redrawInputLine) {
        CGumpManager::Hooks().redrawInputLine();
    }
    m_button = nullptr;
}

// A large box claims every point, even outside its frame. A small one claims only its non-zero
// pixels, the same ones the blit copies, so clicks pass through its see-through parts. With a
// pitch of 200, point (5, 2) reads pixel 405.
bool CWaitingGump::HitTest(std::int32_t x, std::int32_t y) {
    if (m_large) return true;
    const PixelBlock* frame = CurrentFrame();
    if (frame == nullptr || !InsideFrame(*this, x, y)) return false;
    return frame->pixels[static_cast<std::size_t>(y) * m_pitch + x] != 0;
}

void CWaitingGump::Draw(const ClipRect& clip) {
    DrawBoxAndChildren(*this, clip);
}

void CWaitingGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // The modal box stays where it is in the stack; other boxes come to the front.
    if (CGumpManager::modalGump != this) BringToFront(false);
    m_dragging = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CWaitingGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    DragEnd(m_dragging);
}

// Large boxes stay where they were centred; only small ones follow the mouse.
void CWaitingGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_large) DragMove(*this, m_dragging, x, y);
}

// Enter does the same as the button. The box is deleted during the call, so no member may be used
// after it.
void CWaitingGump::HandleKey(std::int32_t code) {
    if (code == kEnter) CloseWaitingGump(*this);
}

// The owner is restored while the box still exists; deleting the box then gives back the focus,
// and the return to the main menu comes last.
void CloseWaitingGump(CWaitingGump& box) {
    if (box.m_owner != nullptr && g_hooks.restoreOwner) g_hooks.restoreOwner(*box.m_owner);
    // Copied out because the box is gone after DeleteGump.
    const bool backToMenu = box.m_backToMainMenu;
    DeleteGump(&box);
    if (backToMenu && g_hooks.returnToMainMenu) g_hooks.returnToMainMenu();
}

// To be called when a gump goes away. Otherwise a box still open would pass a dead owner to
// restoreOwner on closing, or try to give the focus to a dead gump.
void ForgetGumpInMessageBoxes(const CGump& gump) {
    for (CWaitingGump* box : LiveBoxes()) {
        if (box->m_owner == &gump) box->m_owner = nullptr;
        if (box->m_previousFocus == &gump) box->m_previousFocus = nullptr;
    }
}

void InstallModalBoxes() {
    GetLoginLink().showConnectionLost = [](const char* text) {
        CGump* box = CGumpManager::ShowModalMessage(text, nullptr, false, true, false);
        // The flag makes this box's destructor reset connectionLostBoxShown. If no CWaitingGump
        // came back, the cast gives null and nothing is marked.
        if (auto* waiting = dynamic_cast<CWaitingGump*>(box)) waiting->m_clearsConnectionLost = true;
    };
}

// Neither button closes the box by itself: a callback that wants it gone must delete it. The box
// makes itself the modal gump but, unlike CWaitingGump, leaves the keyboard focus alone.
CYesNoGump::CYesNoGump(const char* question, Callback first, Callback second, std::int32_t data)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0),
      m_data(data),
      m_first(std::move(first)),
      m_second(std::move(second)) {
    m_debugName = "YesNo gump";
    m_artId = kYesNoArt;
    CGumpManager::modalGump = this;
    GetGumpArtSize(kYesNoArt, m_width, m_height);
    m_pitch = m_width;
    // Centred in the whole window, not in the play area as a waiting box is during the game.
    m_x = m_keptX = CGumpManager::WindowWidth() / 2 - m_width / 2;
    m_y = m_keptY = CGumpManager::WindowHeight() / 2 - m_height / 2;
    m_frames[0] = Block(m_width, m_height);
    PixelBlock& frame = *m_frames[0];
    if (frame.width > 0 && frame.height > 0) {
        DrawGumpArt(SpanCopyNonZero, kYesNoArt, 0, 0, frame.Pixels(), frame.width, frame.height);
        const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
        FontManager::DrawstringBuf(33, 30, 1, kBoxHue, question != nullptr ? question : "", 115, target,
                                   IntersectRect({33, 30, 148, 63}, target.Bounds()), 0, 0, false);
    }
    // Builds the click handler for either button from a pointer to the callback member, so the
    // callback is looked up at the click, not when the button is made.
    auto run = [](Callback CYesNoGump::*which) {
        return [which](CButtonGump& button) {
            auto* box = dynamic_cast<CYesNoGump*>(button.m_parent);
            if (box == nullptr) return;
            // The callback may delete the box: it is called from a copy.
            Callback callback = box->*which;
            // An empty callback makes the click do nothing, and the box stays open.
            if (callback) callback(*box);
        };
    };
    // The first callback belongs to the right-hand button at x 100, the second to the left-hand
    // one at x 37.
    CButtonGump* yes =
        CreateGump<CButtonGump>(this, 100, 75, 0, ButtonKind::Push, 0, run(&CYesNoGump::m_first), 2074, 2075);
    yes->m_artHover = 2076;
    CButtonGump* no =
        CreateGump<CButtonGump>(this, 37, 75, 0, ButtonKind::Push, 0, run(&CYesNoGump::m_second), 2071, 2072);
    no->m_artHover = 2073;
}

CYesNoGump::~CYesNoGump() {
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
}

// The whole rectangle takes the mouse, see-through pixels included, unlike a small waiting box.
bool CYesNoGump::HitTest(std::int32_t x, std::int32_t y) {
    return InsideFrame(*this, x, y);
}

void CYesNoGump::Draw(const ClipRect& clip) {
    DrawBoxAndChildren(*this, clip);
}

void CYesNoGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    DragStart(*this, m_dragging, x, y);
}

void CYesNoGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    DragEnd(m_dragging);
}

// A right click only releases the mouse capture; the box stays open and neither callback runs.
void CYesNoGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CYesNoGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    DragMove(*this, m_dragging, x, y);
}

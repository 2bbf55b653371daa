/*
 * Runs a scrolling text form that sends what was typed, together with a call code, to the server.
 * Input changes the text, the caret or the scroll offset and then calls Redraw, which paints the
 * whole form into frame 0 and works out the scroll limit again. The thumb reports through
 * HandleScroll, while the two buttons go through the parent and arrive at HandleButtonPress by id.
 * Focus is shared with the gump manager: a hook calls OnLoseFocus, and a completed click calls
 * TakeFocus. The drawing font is global state, so code that needs the form's font sets it and puts
 * the former one back.
 */
#include "shared/base/gumps/EscalateGump.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/gumps/ScrollWindow.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::int32_t kScrollArt = 2080;
constexpr std::int32_t kThumbArt = 31;
constexpr std::int32_t kGripArt = 2094, kGripHoverArt = 2095;
constexpr std::int32_t kSeparatorLeft = 92, kSeparatorMiddle = 93, kSeparatorRight = 94;
constexpr std::int32_t kFont = 1;
constexpr std::int32_t kButtonY = 240;
// A redraw that moves the view starts again; two passes settle it, the rest is a guard.
constexpr int kRedrawPasses = 4;

constexpr std::int32_t kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;
// These values lie in Unicode's private use area, so they do not collide with ordinary typed
// characters in HandleKey's switch.
constexpr std::int32_t kEnd = 0xE023, kHome = 0xE024, kLeft = 0xE025, kUp = 0xE026, kRight = 0xE027,
                       kDown = 0xE028, kDelete = 0xE02E;

constexpr char kPrompt[] = "Enter call escalation text to be passed to the GQ menu.";

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

// Measures in the font that is current, so Redraw selects kFont before calling it. The width is
// kept at 1 or more because a narrow form makes the callers' subtraction negative.
std::int32_t WrappedHeight(const std::u16string& text, std::int32_t width) {
    std::int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfoWrap(text.c_str(), std::max(width, 1), w, h, third);
    return h;
}

// The hook slot is shared by all these forms and filled once. The handler captures no form and
// works on the gump it is given, so it stays usable after the first form has closed.
void InstallLoseFocus() {
    auto& loseFocus = CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::Escalate)];
    if (!loseFocus)
        loseFocus = [](CGump& gump) {
            if (auto* form = dynamic_cast<CEscalateGump*>(&gump)) form->OnLoseFocus();
        };
}

// Both buttons share one press handler; the id stored in m_value is what tells them apart when the
// form gets the press.
CButtonGump* AddButton(CGump& form, std::int32_t x, std::int32_t y, std::int32_t id, std::int32_t up,
                       std::int32_t down, std::int32_t over) {
    auto* button = CreateGump<CButtonGump>(
        &form, x, y, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) b.m_parent->ForwardButtonPress();
        },
        up, down);
    button->m_artHover = over;
    button->m_value = id;
    button->m_reportsValue = true;
    return button;
}

// The rule between the prompt and the text: its two ends and the middle piece repeated.
void DrawSeparator(PixelBlock& frame, std::int32_t width, std::int32_t y, const ClipRect& rows) {
    // Clipping to the text rows keeps the rule off the scroll's top and bottom when it is
    // scrolled.
    const ClipRect clip{40, rows.top, width, rows.bottom};
    const std::int32_t rightX = width - 45 - ArtWidth(kSeparatorRight);
    DrawGumpArtClipped(SpanCopyNonZero, kSeparatorLeft, clip, 40, y, frame.Pixels(), frame.width,
                       frame.height);
    const std::int32_t step = ArtWidth(kSeparatorMiddle);
    // The middle pieces are cut at rightX, so the last one does not run under the right end. With
    // width 300 and a right piece 10 wide, rightX is 245. The step test below matters because art
    // of width 0 would make the loop endless.
    const ClipRect middle{clip.left, clip.top, std::min(clip.right, rightX), clip.bottom};
    if (step > 0)
        for (std::int32_t x = 40 + ArtWidth(kSeparatorLeft); x < rightX; x += step)
            DrawGumpArtClipped(SpanCopyNonZero, kSeparatorMiddle, middle, x, y, frame.Pixels(), frame.width,
                               frame.height);
    DrawGumpArtClipped(SpanCopyNonZero, kSeparatorRight, clip, rightX, y, frame.Pixels(), frame.width,
                       frame.height);
}
}  // namespace

CEscalateGump::CEscalateGump(std::int32_t code, std::uint32_t owner)
    : CGump(kEscalateX, kEscalateY, nullptr, nullptr, 1, 0, 0), m_code(code), m_owner(owner) {
    m_debugName = "escalate gump";
    InstallLoseFocus();
    for (const char c : kPrompt) {
        // The array includes its terminating zero, which must not become part of the prompt.
        if (c == '\0') break;
        m_prompt.push_back(static_cast<unsigned char>(c));
    }
    const std::int32_t width = std::max(ArtWidth(kScrollArt), 1);
    const std::int32_t gripHeight = ArtHeight(kGripArt);
    // The same formula as in Redraw: with a grip 10 high, the track ends at 300 - 10 - 56 = 234.
    // It is set before the thumb is created because the thumb takes it as an argument.
    m_trackEnd = kEscalateHeight - gripHeight - 56;
    m_thumb = CreateGump<CThumbGump>(this, 256, 72, true, m_trackEnd, 0, kThumbArt);
    AddButton(*this, 65, kButtonY, kEscalateSendId, 2074, 2075, 2076);
    AddButton(*this, 190, kButtonY, kEscalateCancelId, 2071, 2072, 2073);
    auto* grip = CreateGump<CButtonGump>(
        this, 137, kEscalateHeight - gripHeight - 3, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) OpenScrollResizeGump(*b.m_parent);
        },
        kGripArt, kGripArt);
    grip->m_artHover = kGripHoverArt;
    m_width = width;
    m_height = kEscalateHeight;
    // The frame must exist before Resize, whose Redraw returns at once without one.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width),
                                               static_cast<std::uint16_t>(kEscalateHeight));
    Resize(width, kEscalateHeight, 0);
}

CEscalateGump::~CEscalateGump() = default;

// State 2 makes the next press only reset the state, so its release does not take the focus; the
// click after that one does.
void CEscalateGump::OnLoseFocus() {
    if (!m_hasFocus) return;
    m_hasFocus = false;
    m_clickState = 2;
    Redraw();
}

// Lays out and paints everything from the current state. A pass that finds the scroll offset wrong
// corrects it and starts again from a cleared frame, so no pixels of the old offset remain.
void CEscalateGump::Redraw() {
    PixelBlock* frame = m_frames.empty() ? nullptr : m_frames[0].get();
    if (frame == nullptr) return;
    const std::int32_t previousFont = UnicodeGetFont();
    UnicodeSetFont(kFont);
    const std::int32_t w = m_width, h = m_height;
    const ClipRect rows{0, 60, w, h - 70};
    const SpanTarget target(plat::Surface16{frame->width, frame->height, frame->width, frame->Pixels()});
    m_caretX = m_caretY = -1;
    for (int pass = 0; pass < kRedrawPasses; ++pass) {
        std::fill(frame->pixels.begin(), frame->pixels.end(), std::uint16_t{0});
        DrawTiledScroll(kScrollArt, *frame, 0, {0, 0, w, h});
        m_trackEnd = h - ArtHeight(kGripArt) - 56;
        const std::int32_t promptHeight = WrappedHeight(m_prompt, w - 160);
        UnicodeDrawStringWrap(target, std::max(w - 160, 1), m_prompt.c_str(), 90, 61 - m_scroll,
                              kEscalateColour, {90, rows.top, w - 70, rows.bottom}, false);
        DrawSeparator(*frame, w, 35 + promptHeight - m_scroll, rows);
        // The parts hang below each other by the prompt's height: with a prompt 30 high and no
        // scroll, the rule is at 65 and the entry at 115. A scroll of 20 moves them to 45 and 95.
        const std::int32_t entryTop = 85 + promptHeight - m_scroll;
        std::int32_t contentEnd = entryTop;
        bool again = false;
        if (!m_text.empty()) {
            const ClipRect textClip{40, rows.top, w - 50, rows.bottom};
            const std::int32_t textHeight = WrappedHeight(m_text, w - 90);
            UnicodeDrawStringWrap(target, std::max(w - 90, 1), m_text.c_str(), 40, entryTop, kEscalateColour,
                                  textClip, false);
            // The caret is drawn only with focus and some text; otherwise m_caretX and m_caretY
            // stay -1.
            if (m_hasFocus) {
                std::int32_t cx = 0, cy = 0;
                UnicodeCaretPos(m_caret, m_text.c_str(), std::max(w - 90, 1), cx, cy);
                UnicodeDrawString(target, u"_", 40 + cx, entryTop + cy, kEscalateColour, textClip);
                m_caretX = 40 + cx;
                m_caretY = entryTop + cy;
                // Pixels of text below the visible rows. With h = 300, entryTop 200 and text 50
                // high, over is 20; the next pass starts the text at 180 and it ends exactly at
                // 230. The last pass does not scroll, as nothing would be drawn after it.
                const std::int32_t over = entryTop + textHeight - (h - 70);
                if (over > 0 && m_typed && m_caret == static_cast<std::int32_t>(m_text.size()) &&
                    pass + 1 < kRedrawPasses) {
                    // The view follows the typing.
                    if (m_thumb != nullptr) m_thumb->SetPosition(m_trackEnd, m_trackEnd);
                    m_scroll += over;
                    // Remembered so that TakeFocus and the End key can return to where typing left
                    // the view.
                    m_keptScroll = m_scroll;
                    again = true;
                }
            }
            contentEnd = entryTop + textHeight;
        }
        if (again) continue;
        // Adding m_scroll back gives the content's unscrolled end. With h = 300, an end at 230 and
        // scroll 20, the limit is 250 - 200 = 50.
        m_maxScroll = std::max(contentEnd + m_scroll - (h - 100), 0);
        // Deleting text or enlarging the form can leave the offset past the new limit, so it is
        // pulled back and drawn again.
        if (m_scroll > m_maxScroll && pass + 1 < kRedrawPasses) {
            m_scroll = m_maxScroll;
            continue;
        }
        break;
    }
    // Only the redraw that follows an insertion tracks the text's end; otherwise scrolling up
    // would jump straight back down.
    m_typed = false;
    UnicodeSetFont(previousFont);
}

void CEscalateGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    m_currentFrame = 0;
    CGump::Draw(clip);
}

bool CEscalateGump::HitTest(std::int32_t x, std::int32_t y) {
    // The whole rectangle counts as hit, including pixels the scroll art leaves clear.
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CEscalateGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_pressX = x;
    m_pressY = y;
    m_pressed = true;
    BringToFront(false);
    // m_clickState carries the press to the release: 1 lets the release take the focus, 0 and 2 do
    // not. The unsigned subtraction stays right when the tick counter wraps: now 5 and a stored
    // 0xFFFFFFFB give 10.
    const std::uint32_t now = plat::tickMs();
    if (m_clickState == 2) {
        m_clickState = 0;
        m_clickTick = 0;
    } else if (m_clickState == 1 && now - m_clickTick <= MouseManager::GetDoubleClickTime()) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTick = now;
    }
}

void CEscalateGump::TakeFocus() {
    // The old focus is dropped first and m_hasFocus set last, so a focus-loss call for this same
    // form cannot undo it.
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    m_hasFocus = true;
    if (m_thumb != nullptr) m_thumb->SetPosition(m_trackEnd, m_trackEnd);
    m_scroll = m_keptScroll;
    m_caret = static_cast<std::int32_t>(m_text.size());
    Redraw();
}

void CEscalateGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    if (m_clickState == 1) {
        m_clickState = 0;
        if (!m_hasFocus) TakeFocus();
    }
    MouseManager::SetCapture(nullptr);
}

void CEscalateGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CEscalateGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // Moves by the pointer's distance from the pressed point, which keeps that point under the
    // pointer: pressed at x = 50 and now at 57, the form moves 7 to the right.
    if (m_pressed) Move(x - m_pressX, y - m_pressY, true);
}

void CEscalateGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    // Guards the division below. The product is made in 64 bits so a large limit cannot overflow
    // it; a limit of 120 at position 50 of 200 gives 30.
    if (range < 1) return;
    const auto scroll = static_cast<std::int32_t>(std::int64_t{m_maxScroll} * position / range);
    if (scroll == m_scroll) return;
    m_scroll = scroll;
    Redraw();
}

void CEscalateGump::Resize(std::int32_t, std::int32_t height, std::int32_t) {
    // Only the height changes; the scroll art fixes the width.
    const std::int32_t trackEnd = m_trackEnd;
    ResizeScrollWindow(*this, m_width, height);
    // Equal position and range put the thumb at the end of its track. Redraw then works out
    // m_trackEnd for the new height.
    if (m_thumb != nullptr) m_thumb->SetPosition(trackEnd, trackEnd);
    Redraw();
}

void CEscalateGump::Insert(char16_t c) {
    if (m_text.size() >= kEscalateTextMax) return;  // the 256th is refused quietly
    // m_caret is a public field, so it is brought into range before it serves as the insert
    // position.
    m_caret = std::clamp(m_caret, 0, static_cast<std::int32_t>(m_text.size()));
    m_text.insert(static_cast<std::size_t>(m_caret), 1, c);
    ++m_caret;
    m_typed = true;
    Redraw();
}

// Editing keys are finished inside the switch; other keys fall through to be tested as characters.
void CEscalateGump::HandleKey(std::int32_t key) {
    const auto length = static_cast<std::int32_t>(m_text.size());
    m_caret = std::clamp(m_caret, 0, length);
    switch (key) {
        case kBackspace:
            if (m_caret > 0) {
                // Backspace is a step left followed by a delete: "abc" with the caret at 2 goes to
                // 1, loses the b and becomes "ac".
                --m_caret;
                HandleKey(kDelete);
            }
            return;
        case kTab:
            return;
        case kEnter:
            // The line break is stored as character 13 and skips the glyph test that typed
            // characters must pass.
            Insert(static_cast<char16_t>(kEnter));
            return;
        case kEscape:
            // Gives up the focus only; the form stays open with its text.
            CGumpManager::KillFocus();
            return;
        case kEnd:
        case kDown:
            // Down acts like End, and Up like Home, so neither moves by a line. With the caret
            // already there, the view is left as it is.
            if (m_caret == length) return;
            if (m_thumb != nullptr) m_thumb->SetPosition(m_trackEnd, m_trackEnd);
            m_scroll = m_keptScroll;
            m_caret = length;
            Redraw();
            return;
        case kHome:
        case kUp:
            if (m_caret == 0) return;
            if (m_thumb != nullptr) m_thumb->SetPosition(0, m_trackEnd);
            m_scroll = 0;
            m_caret = 0;
            Redraw();
            return;
        case kLeft:
            m_caret = std::max(m_caret - 1, 0);
            Redraw();
            return;
        case kRight:
            m_caret = std::min(m_caret + 1, length);
            Redraw();
            return;
        case kDelete:
            if (m_caret < length) {
                m_text.erase(static_cast<std::size_t>(m_caret), 1);
                Redraw();
            }
            return;
        default:
            break;
    }
    // Rejects values that would be cut short or become a zero character in the cast to 16 bits.
    if (key <= 0 || key > 0xFFFF) return;
    const auto c = static_cast<char16_t>(key);
    const std::int32_t previousFont = UnicodeGetFont();
    // Whether a glyph exists depends on the selected font, so the test needs the font Redraw draws
    // with.
    UnicodeSetFont(kFont);
    const bool drawable = UnicodeHasGlyph(c);
    UnicodeSetFont(previousFont);
    if (drawable) Insert(c);
}

void CEscalateGump::HandleButtonPress(std::int32_t id) {
    if (id == kEscalateSendId) {
        // The form closes whether or not there is a connection. It is deleted last, because the
        // packet and the queue box lookup still read its members.
        if (const std::shared_ptr<CClientSock>& socket = Connections::CurrentConnection())
            socket->Send(BuildEscalateCallPacket(m_code, m_text));
        if (HTMLBox* box = FindQueueBox(m_owner)) DeleteGump(box);
        DeleteGump(this);
    } else if (id == kEscalateCancelId) {
        DeleteGump(this);
    }
}

// CInputControlGump.
#include "shared/base/ui/InputControl.h"

#include <algorithm>
#include <cctype>

#include "platform/Clock.h"
#include "platform/Window.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/objects.h"

namespace {
// Runs an editable entry for text or a decimal number and paints it into a bitmap it owns. A key
// or click changes the value, text, caret or scroll, then Redraw repaints from that state, and the
// parent is told of a change last. Keyboard focus is not stored here but read from
// CGumpManager::focusGump. Mouse presses are timed through m_clickState, which tells a double
// click from a long press. A single file-wide pointer remembers which entry waits for a mobile to
// be picked, and the destructor clears it.
constexpr std::int32_t kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;
// These codes lie above 0xE000, far outside the 8-bit characters, so one range test in TextKey
// keeps unhandled ones out of the text.
constexpr std::int32_t kDelete = 0xE02E, kEnd = 0xE023, kHome = 0xE024, kLeft = 0xE025, kRight = 0xE027;

// With no window to ask, 500 ms is the limit.
std::uint32_t DoubleClickTime() {
    const plat::Window* window = DisplayWindow().window;
    return window != nullptr ? window->doubleClickTimeMs() : 500;
}

// A failed measurement gives 0, so callers treat the text as taking no room.
std::int32_t TextWidth(std::int32_t font, const std::string& text) {
    std::int32_t w = 0, h = 0, b = 0;
    return FontManager::CalcInfo(font, text.c_str(), w, h, b) ? w : 0;
}

// Any member may be empty, and calling an empty std::function throws, so each is tested before it
// is called.
EntryTargetHooks g_targetHooks;
// Not owned. StartPick sets it and a finished pick leaves it set.
CInputControlGump* g_pendingPick = nullptr;
}  // namespace

EntryTargetHooks& EntryTargeting() {
    return g_targetHooks;
}

CInputControlGump* PendingPickEntry() {
    return g_pendingPick;
}

void PickMobileForEntry(CDrawItem* picked) {
    // A null pick or one that is no mobile becomes a null object here, so both end in the same
    // message below.
    CObj* object = picked != nullptr && picked->IsMobile() ? AsObject(picked) : nullptr;
    if (object != nullptr && g_pendingPick != nullptr) {
        CInputControlGump& entry = *g_pendingPick;
        // Copied to a local because the name request is sent after the parent was told, when the
        // entry may be gone.
        const std::uint32_t serial = object->Serial();
        entry.m_value = static_cast<std::int32_t>(serial);
        entry.m_text = "(mobile)";
        entry.Redraw();
        // The parent may delete the entry when told: nothing of it is used after.
        if (CGump* parent = entry.m_parent) parent->HandleChildChange(&entry);
        if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection())
            main->Send(BuildNameRequestPacket(serial));
    } else {
        ShowSystemMessage(0, 3, "Not a mobile.");
    }
    // The clean-up uses globals only, so it still works when the parent has deleted the entry.
    if (g_targetHooks.end) g_targetHooks.end();
    PendingTarget().cursorFlags = 0;
}

// The size is clamped to 16 bits because the bitmap takes 16-bit dimensions. DrawContent tests
// m_noBackground before m_barBackground, so barFlag brings no art by itself.
CInputControlGump::CInputControlGump(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t width,
                                     std::int32_t height, std::uint8_t mode, std::int32_t maxLength,
                                     std::uint16_t font, std::uint16_t hue, bool editable, bool centred,
                                     bool barFlag)
    : CGump(x, y, nullptr, nullptr, 1, std::clamp(width, 0, 0xFFFF), std::clamp(height, 0, 0xFFFF)),
      m_editable(editable),
      m_centred(centred),
      m_barBackground(barFlag),
      m_noBackground(true),
      m_font(font),
      m_hue(hue) {
    m_artId = 0;
    Setup(mode, maxLength);
}

// The size comes from the art, so the base starts at 0 x 0 and the body fills it in before Setup
// allocates the bitmap. Art of 100 x 20 gives an entry of 100 x 21; a widthOverride of 150 makes
// that 150 x 21.
CInputControlGump::CInputControlGump(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t art,
                                     std::int32_t artDisabled, std::uint8_t mode, std::int32_t maxLength,
                                     std::uint16_t font, std::uint16_t hue, bool editable, bool centred,
                                     std::int32_t widthOverride)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0),
      m_editable(editable),
      m_centred(centred),
      m_artDisabled(artDisabled),
      m_font(font),
      m_hue(hue) {
    m_artId = art;
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    m_height = std::clamp(h + 1, 0, 0xFFFF);
    m_width = std::clamp(w, 0, 0xFFFF);
    if (widthOverride != 0) {
        m_width = std::clamp(widthOverride, 0, 0xFFFF);
        m_barBackground = true;
    }
    Setup(mode, maxLength);
}

void CInputControlGump::Setup(std::uint8_t mode, std::int32_t maxLength) {
    m_debugName = "InputControl gump";
    // An entry that loses the keyboard focus draws itself without its caret.
    auto& loseFocus = CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::InputControl)];
    // The first entry built installs the hook for all of them. Redraw is virtual, so a framed
    // entry repaints with its frame.
    if (!loseFocus)
        loseFocus = [](CGump& gump) {
            if (auto* entry = dynamic_cast<CInputControlGump*>(&gump)) entry->Redraw();
        };
    // Set before the limit is worked out, since IsNumberMode reads it.
    m_mode = mode;
    // The text has room for kInputTextMax characters; a number entry keeps its largest value.
    m_maxLength = IsNumberMode() ? std::max(maxLength, 0) : std::clamp(maxLength, 0, kInputTextMax);
    // A number entry starts by showing "0", so its caret stands after one digit.
    m_caret = mode == 1 ? 1 : 0;
    m_pitch = m_width;
    // The bitmap must exist before Redraw, which dereferences m_frames[0].
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    Redraw();
}

// Both globals are plain pointers. Left set, a later pick would write into a destroyed entry.
CInputControlGump::~CInputControlGump() {
    if (g_pendingPick == this) g_pendingPick = nullptr;
    if (CGumpManager::focusGump == this) CGumpManager::focusGump = nullptr;
}

bool CInputControlGump::HasFocus() const {
    return CGumpManager::focusGump == this;
}

std::string CInputControlGump::ShownText() const {
    return IsNumberMode() ? std::to_string(m_value) : m_text;
}

void CInputControlGump::Draw(const ClipRect& clip) {
    DrawFrameBitmap(*this, clip);
}

bool CInputControlGump::HitTest(std::int32_t x, std::int32_t y) {
    return FrameBitmapHitTest(*this, x, y);
}

void CInputControlGump::Redraw() {
    DrawContent(m_hue, true);
}

// With background false nothing is erased first: the caller must already have painted the bitmap,
// or the new text lands on the old.
void CInputControlGump::DrawContent(std::uint16_t hue, bool background) {
    PixelBlock& frame = *m_frames[0];
    // An entry with no width or height has no pixels to draw into.
    if (frame.pixels.empty()) return;
    if (background) {
        // The first matching state wins: highlighted, hovered, empty, then disabled. The first
        // three count only when they have an art of their own, while a disabled entry takes
        // m_artDisabled even if it is 0. A hovered, disabled entry with text and m_artHover 0
        // therefore shows m_artDisabled.
        std::int32_t art = m_artId;
        if (m_highlighted && m_artHighlighted != 0)
            art = m_artHighlighted;
        else if (m_hovered && m_artHover != 0)
            art = m_artHover;
        else if (m_text.empty() && m_artEmpty != 0)
            art = m_artEmpty;
        else if (m_disabled)
            art = m_artDisabled;
        // With no art to cover it, the previous text has to be wiped to 0 here.
        if (m_noBackground)
            std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
        else if (m_barBackground)
            DrawGumpArtBar(art, frame);
        else
            DrawGumpArt(SpanCopyNonZero, art, 0, 0, frame.Pixels(), frame.width, frame.height);
    }
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    const ClipRect clip{m_marginX, m_marginY, m_width - m_marginX, m_height - m_marginY};
    // A fixed sample is measured instead of the text, so the line keeps its height whatever
    // letters are typed.
    std::int32_t aw = 0, ah = 0, depth = 0;
    FontManager::CalcInfo(m_font, "Aq", aw, ah, depth);
    const std::int32_t lineY = m_marginY + depth;
    const std::string shown = ShownText();
    // The text can be replaced from outside without m_scroll being reset, as the list box does.
    // Unclamped, substr would throw for a start beyond the end.
    const std::int32_t scroll = std::clamp(m_scroll, 0, static_cast<std::int32_t>(shown.size()));
    const std::string fromScroll = shown.substr(static_cast<std::size_t>(scroll));
    const bool focus = HasFocus();
    const auto plain = [&] {
        FontManager::DrawString(m_marginX, lineY, m_font, hue, fromScroll.c_str(), target, clip);
    };
    // One star for each character keeps caret positions the same as in the real text.
    const auto stars = [&] {
        const std::string s(fromScroll.size(), '*');
        FontManager::DrawString(m_marginX, lineY, m_font, hue, s.c_str(), target, clip);
    };
    const auto wrapped = [&] {
        FontManager::DrawstringBuf(m_marginX, m_marginY, m_font, hue, fromScroll.c_str(),
                                   m_width - 2 * m_marginX, target, clip, 0, 0, false);
    };
    bool caret = false;
    if (IsNumberMode()) {
        if (focus) {
            plain();
            caret = true;
        } else if (m_centred) {
            FontManager::DrawString((m_width - TextWidth(m_font, shown)) / 2, lineY, m_font, hue,
                                    fromScroll.c_str(), target, clip);
        } else {
            plain();
        }
    } else if (focus) {
        // Masking is tested before wrapping, so a masked multi-line entry shows a single row of
        // stars. The caret code below repeats this choice and must change with it.
        if (m_masked)
            stars();
        else if (m_multiLine)
            wrapped();
        else
            plain();
        caret = true;
    } else if (m_masked) {
        stars();
    } else if (m_centred) {
        // Without focus the whole text is used and m_scroll is ignored. It is centred only if it
        // fits with both margins: in an entry 100 wide with margins of 3, a text of 93 pixels is
        // centred and one of 94 goes to the ellipsis call.
        const std::int32_t width = TextWidth(m_font, m_text);
        if (width + 2 * m_marginX < m_width)
            FontManager::DrawString((m_width - width) / 2, lineY, m_font, hue, m_text.c_str(), target, clip);
        else
            FontManager::DrawStringBufEllips(m_marginX, lineY, m_font, hue, m_text.c_str(), target, clip);
        // An enabled centred entry also gets a small picture near its right edge, placed according
        // to the background art. With art 2445, width 120 and margin 3 it starts at x 106.
        if (!m_disabled) {
            if (m_artId == 2445)
                DrawGumpArt(SpanCopyNonZero, 2437, m_width - m_marginX - 11, m_marginY + 2, frame.Pixels(),
                            frame.width, frame.height);
            else if (m_artId == 2446)
                DrawGumpArt(SpanCopyNonZero, 2437, m_width - m_marginX - 15, m_marginY + 2, frame.Pixels(),
                            frame.width, frame.height);
            else
                DrawGumpArt(SpanCopyNonZero, 5009, m_width - m_marginX - 9, 1, frame.Pixels(), frame.width,
                            frame.height);
        }
    } else if (m_multiLine) {
        wrapped();
    } else {
        plain();
    }
    if (!caret) return;
    // The caret counts from the start of the text, the drawing from the scroll: caret 12 with
    // scroll 8 is measured over 4 characters.
    const std::int32_t count = std::clamp(m_caret - scroll, 0, static_cast<std::int32_t>(fromScroll.size()));
    std::int32_t cx = 0, cy = 0;
    // The caret has to follow the width of the stars on screen, not that of the letters they hide.
    const std::string measured =
        m_masked && !IsNumberMode() ? std::string(fromScroll.size(), '*') : fromScroll;
    if (m_multiLine && !IsNumberMode() && !m_masked)
        FontManager::GetStringWrapEndXY(m_font, count, measured.c_str(), m_width - 2 * m_marginX, cx, cy);
    else
        cx = FontManager::GetStringWidthN(m_font, count, measured.c_str());
    FontManager::DrawString(m_marginX + cx, lineY + cy + 2, m_font, kCaretHue, "_", target, clip);
}

// Handles focus, caret placement and click counting in one press. The parent hears of the click
// before the entry changes, whether or not the entry can be edited.
void CInputControlGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    if (m_parent != nullptr) {
        m_parent->BringToFront(false);
        m_parent->HandleChildClick(this);
    }
    if (m_editable && !m_disabled) {
        // Focus has to move before the Redraw below, which draws a caret only when HasFocus is
        // true.
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        const std::string shown = ShownText();
        const std::int32_t scroll = std::clamp(m_scroll, 0, static_cast<std::int32_t>(shown.size()));
        // The click is measured over the visible part only, then the scroll is added back: scroll
        // 8 and 3 fitting characters put the caret at 11.
        const std::string from = shown.substr(static_cast<std::size_t>(scroll));
        // Digits are added and removed only at the end of a number, so the click position does not
        // matter.
        if (IsNumberMode())
            m_caret = static_cast<std::int32_t>(shown.size());
        else if (m_masked)
            m_caret =
                scroll + FontManager::GetFitLength(m_font, std::string(from.size(), '*').c_str(), x - 1);
        else if (m_multiLine)
            m_caret = scroll + FontManager::GetWrapFitLength(m_font, from.c_str(), m_width - 6, x - 1, y);
        else
            m_caret = scroll + FontManager::GetFitLength(m_font, from.c_str(), x - 1);
        Redraw();
    } else if (m_mode == 2 && !m_disabled && m_parent != nullptr) {
        // A drop-down entry reaches this only when it is not editable; an editable one takes the
        // focus instead.
        m_parent->HandleDropDown(this);
    }
    m_held = true;
    // State 0 is no click, 1 a first press being timed, 2 a second press in time. The time is not
    // checked here, because HandleMouseTick drops state 1 when it expires. With a limit of 500 ms,
    // presses at 1000 and 1300 reach state 2, and the release acts on it.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTime = plat::tickMs();
    }
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CInputControlGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_held = false;
    // The release that ends a long press only resets the state, so it can't count towards a double
    // click.
    if (m_longPress) {
        m_longPress = false;
        m_clickState = 0;
        MouseManager::SetCapture(nullptr);
        return;
    }
    MouseManager::SetCapture(nullptr);
    // State 1 is left alone by a release, so that the next press can turn it into 2.
    if (m_clickState == 2) {
        m_clickState = 0;
        // No pick starts while a target cursor is already up, but the parent is told of the double
        // click in either case.
        if (m_pickMobileOnDoubleClick && !(g_targetHooks.targeting && g_targetHooks.targeting())) StartPick();
        if (m_parent != nullptr) m_parent->HandleChildTarget(this);
    }
}

void CInputControlGump::StartPick() {
    ShowSystemMessage(0, 3, "Select a player.");
    // Set before the hook runs, so the callback finds the entry however soon it is called. A newer
    // pick replaces an older one.
    g_pendingPick = this;
    if (g_targetHooks.start) g_targetHooks.start(PickMobileForEntry);
}

// The entry has no use for a right click and passes it on with the coordinates unchanged.
void CInputControlGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    MouseManager::SetCapture(nullptr);
    if (m_parent != nullptr) m_parent->HandleRButtonUp(x, y);
}

void CInputControlGump::HandleMouseMove(std::int32_t, std::int32_t) {
    MouseManager::SetCursorForTarget(0);
    // Moves after the first one stop here, so hovering costs one repaint at most, and none without
    // a hover art.
    if (m_hovered) return;
    m_hovered = true;
    if (m_artHover != 0) Redraw();
}

void CInputControlGump::HandleMouseMoveAway() {
    if (!m_hovered) return;
    m_hovered = false;
    if (m_artHover != 0) Redraw();
}

void CInputControlGump::HandleMouseTick() {
    // Past the limit the first press no longer counts. If the button is still down it becomes a
    // long press: with a limit of 500 ms that happens on the first tick after more than 500 ms.
    if (m_clickState == 1 && plat::tickMs() - m_clickTime > DoubleClickTime()) {
        m_clickState = 0;
        if (m_held) m_longPress = true;
    }
}

void CInputControlGump::NotifyChange() {
    if (m_parent != nullptr) m_parent->HandleChildChange(this);
}

// Steps back 8 characters rather than one, so some text stays visible before the caret. Scroll 20
// with the caret at 19 becomes 12. One step is enough because Left and Backspace move the caret by
// one.
void CInputControlGump::ScrollBack() {
    if (m_caret < m_scroll) m_scroll = std::max(m_scroll - 8, 0);
}

// Scrolls forward just far enough to show the caret. It adds up the width of the characters
// between the last one that fits and the caret, then drops characters from the front until that
// width is freed. With 6-pixel letters and room for 10, a caret at 11 is 6 pixels over, so the
// scroll grows by 1.
void CInputControlGump::ScrollToCaret() {
    if (m_noScroll) return;
    const std::string shown = ShownText();
    m_scroll = std::clamp(m_scroll, 0, static_cast<std::int32_t>(shown.size()));
    const std::string from = shown.substr(static_cast<std::size_t>(m_scroll));
    const std::int32_t fit = FontManager::GetFitLength(m_font, from.c_str(), m_width - 12);
    if (m_caret < m_scroll + fit) return;
    const std::int32_t upTo = std::min(m_caret - m_scroll, static_cast<std::int32_t>(from.size()));
    std::int32_t over = 0;
    for (std::int32_t i = fit; i < upTo; ++i)
        over +=
            FontManager::GetCharWidth(m_font, static_cast<std::uint8_t>(from[static_cast<std::size_t>(i)]));
    // Stops at the last character, which keeps the index below valid and leaves something visible.
    // For an empty text it is 0 and the loop does not run.
    const std::int32_t last = std::max(static_cast<std::int32_t>(shown.size()) - 1, 0);
    while (over > 0 && m_scroll < last) {
        over -= FontManager::GetCharWidth(
            m_font, static_cast<std::uint8_t>(shown[static_cast<std::size_t>(m_scroll)]));
        ++m_scroll;
    }
}

// Decides on one typed character before it is inserted. When both filters are set, both must pass,
// and a m_maxLength of 0 refuses everything.
bool CInputControlGump::AcceptsChar(std::int32_t c) const {
    // The range is tested first because std::isalnum is defined only for unsigned char values and
    // EOF.
    if (c < 0 || c > 255 || !FontManager::IsValidChar(m_font, c)) return false;
    const unsigned char u = static_cast<unsigned char>(c);
    // The filters demand ASCII, so a locale in which accented letters are alphanumeric can't let
    // them through.
    const bool ascii = c < 128;
    if (m_nameCharsOnly && !(ascii && (std::isalnum(u) || c == ' ' || c == '-' || c == '.' || c == '\'')))
        return false;
    if (m_alphanumericOnly && !(ascii && std::isalnum(u))) return false;
    return static_cast<std::int32_t>(m_text.size()) < m_maxLength;
}

bool CInputControlGump::Overflows() const {
    // The extra "_" reserves room for the caret, which is drawn with the same character.
    const std::string probe = m_text + "_";
    if (m_multiLine) {
        std::int32_t widest = 0, total = 0, base = 0;
        return FontManager::CalcInfoWrap(m_font, probe.c_str(), m_width - 6, widest, total, base, 0) &&
               total >= m_height;
    }
    // A single line that may scroll never overflows; its length is limited by m_maxLength alone.
    if (m_noScroll) return TextWidth(m_font, probe) >= m_width - 6;
    return false;
}

// Tab, Enter and Escape go to the parent in every mode and never reach the text. A disabled entry
// drops them too.
void CInputControlGump::HandleKey(std::int32_t key) {
    if (m_disabled) return;
    switch (key) {
        case kTab:
            if (m_parent != nullptr) m_parent->HandleTab();
            return;
        case kEnter:
            if (m_parent != nullptr) m_parent->HandleEnter();
            return;
        case kEscape:
            if (m_parent != nullptr) m_parent->HandleEscape();
            return;
        default:
            break;
    }
    if (IsNumberMode())
        NumberKey(key);
    else
        TextKey(key);
}

void CInputControlGump::NumberKey(std::int32_t key) {
    switch (key) {
        case kBackspace:
        case kDelete:
            // Both keys remove the last digit, so 1234 becomes 123. The caret stays at 1 or more,
            // since a value of 0 still shows one digit.
            if (m_value != 0) {
                m_value /= 10;
                if (m_caret > 1) --m_caret;
            }
            Redraw();
            NotifyChange();
            return;
        case kEnd:
            if (m_mode != 1) return;
            m_caret = static_cast<std::int32_t>(ShownText().size());
            ScrollToCaret();
            Redraw();
            return;
        default:
            break;
    }
    // Modes above 2 also count as number entries, but they take no digits: their value can only be
    // shortened.
    if (m_mode != 1 || key < '0' || key > '9') return;
    // With a largest value of 255 and 25 entered, digit 5 gives (255 - 5) / 10 = 25 and is taken,
    // while digit 6 gives 24 and is refused.
    const std::int32_t digit = key - '0';
    // Refused before the multiplication could pass the largest value.
    if (m_value > (m_maxLength - digit) / 10) return;
    m_value = m_value * 10 + digit;
    ++m_caret;
    // Typing 5 over a value of 0 replaces the "0" instead of lengthening it, so the caret would
    // otherwise stand at 2 behind a single digit.
    m_caret = std::min(m_caret, static_cast<std::int32_t>(ShownText().size()));
    ScrollToCaret();
    Redraw();
    NotifyChange();
}

void CInputControlGump::TextKey(std::int32_t key) {
    const auto length = static_cast<std::int32_t>(m_text.size());
    // The text may have been replaced by a shorter one since the last key, and erase and insert
    // throw for a position beyond the end.
    m_caret = std::clamp(m_caret, 0, length);
    switch (key) {
        case kBackspace:
            if (!m_text.empty() && m_caret > 0) {
                m_text.erase(static_cast<std::size_t>(m_caret - 1), 1);
                --m_caret;
                ScrollBack();
            }
            Redraw();
            NotifyChange();
            return;
        case kDelete:
            if (m_caret < length) m_text.erase(static_cast<std::size_t>(m_caret), 1);
            Redraw();
            NotifyChange();
            return;
        case kEnd:
            if (m_caret == length) return;
            m_caret = length;
            ScrollToCaret();
            Redraw();
            return;
        case kHome:
            // Home, Left and Right work only in plain text mode; End works in the drop-down mode
            // as well.
            if (m_mode != 0 || m_caret == 0) return;
            m_caret = 0;
            m_scroll = 0;
            Redraw();
            return;
        case kLeft:
            if (m_mode != 0) return;
            if (m_caret > 0) --m_caret;
            ScrollBack();
            Redraw();
            return;
        case kRight:
            if (m_mode != 0) return;
            if (m_caret < length) ++m_caret;
            ScrollToCaret();
            Redraw();
            return;
        default:
            break;
    }
    // AcceptsChar compares the length before the insert, so the text can reach m_maxLength but not
    // pass it.
    if (key >= 0xE000 || key < 32 || !AcceptsChar(key)) return;
    m_text.insert(static_cast<std::size_t>(m_caret), 1, static_cast<char>(key));
    ++m_caret;
    ScrollToCaret();
    // Whether the text fits is known only once the character is in, so it is inserted first and
    // taken out again if needed. The Backspace call repaints and notifies the parent itself;
    // returning at once avoids a second notice and any use of an entry the parent may have
    // deleted.
    if (Overflows()) {
        TextKey(kBackspace);
        return;
    }
    Redraw();
    NotifyChange();
}

CFramedInputControlGump::CFramedInputControlGump(std::int32_t x, std::int32_t y, std::int32_t ignored,
                                                 std::int32_t width, std::int32_t height, std::uint8_t mode,
                                                 std::int32_t maxLength, std::uint16_t font,
                                                 std::uint16_t hue, bool editable, bool centred, bool barFlag)
    : CInputControlGump(x, y, ignored, width, height, mode, maxLength, font, hue, editable, centred,
                        barFlag) {
    // While the base constructor runs, a virtual call reaches only the base Redraw, so the frame
    // is first painted here.
    Redraw();
}

// A hue of 0 means not set and falls through to the next choice.
std::uint16_t CFramedInputControlGump::TextHue() const {
    if (m_highlighted && m_highlightHue != 0) return m_highlightHue;
    if (m_hovered && m_hoverHue != 0) return m_hoverHue;
    return m_hue;
}

// Paints from back to front: frame, then text and caret without their own background, then the
// icon over both. An icon 16 wide in an entry 120 wide starts at x 101.
void CFramedInputControlGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    if (frame.pixels.empty()) return;
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArtFrame(3000, frame, true);
    DrawContent(TextHue(), false);
    if (m_iconArt < 0) return;
    std::int32_t w = 0, h = 0;
    if (GetGumpArtSize(m_iconArt, w, h))
        DrawGumpArt(SpanCopyNonZero, m_iconArt, m_width - w - 3, 2, frame.Pixels(), frame.width,
                    frame.height);
}

void CFramedInputControlGump::HandleMouseMove(std::int32_t, std::int32_t) {
    MouseManager::SetCursorForTarget(0);
    if (m_hovered) return;
    m_hovered = true;
    // The hover hue changes the text even when there is no hover art, so either one calls for a
    // repaint.
    if (m_artHover != 0 || m_hoverHue != 0) Redraw();
}

void CFramedInputControlGump::HandleMouseMoveAway() {
    if (!m_hovered) return;
    m_hovered = false;
    if (m_artHover != 0 || m_hoverHue != 0) Redraw();
}

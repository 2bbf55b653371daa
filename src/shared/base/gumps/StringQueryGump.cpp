/*
 * Puts up a modal prompt with an optional entry field and sends back what was typed. The
 * constructor sizes the window from its art, paints both texts into the frame, and picks the field
 * and buttons from the style and flags. Buttons, Enter and Escape lead to OnOK or OnCancel, which
 * share Answer: it reads the field, sends the reply and deletes the gump. Cancelling by button or
 * Escape depends on the same flag bit.
 */
#include "shared/base/gumps/StringQueryGump.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::uint16_t kTextHue = 902;
constexpr std::int32_t kTextFont = 2, kEntryFont = 1;
constexpr std::int32_t kEntryArt = 1141, kEntryHoverArt = 1142, kEntryHighlightArt = 1143;
constexpr std::int32_t kButtonsY = 190;
constexpr std::int32_t kOkUp = 1147, kOkDown = 1148, kOkHover = 1149;
constexpr std::int32_t kCancelUp = 1144, kCancelDown = 1145, kCancelHover = 1146;

CButtonGump* Button(CGump* parent, std::int32_t x, std::int32_t up, std::int32_t down, std::int32_t hover,
                    CButtonGump::Callback callback) {
    auto* button =
        CreateGump<CButtonGump>(parent, x, kButtonsY, 0, ButtonKind::Push, 0, std::move(callback), up, down);
    // The hover art is set after creation, as the creating call takes only the up and down
    // pictures.
    button->m_artHover = hover;
    return button;
}
}  // namespace

CStringQueryGump::CStringQueryGump(std::uint32_t serial, std::uint16_t id, std::string_view prompt,
                                   std::uint8_t flags, std::uint8_t style, std::uint32_t limit,
                                   std::string_view description)
    : CGump(kStringQueryX, kStringQueryY, nullptr, nullptr, 1, 0, 0),
      m_serial(serial),
      m_id(id),
      m_style(style),
      m_flags(flags) {
    m_debugName = "Stringquery gump";
    GetGumpArtSize(kStringQueryArt, m_width, m_height);
    // At least one pixel each way, so the frame is never built with an empty size.
    m_width = std::max(m_width, 1);
    m_height = std::max(m_height, 1);
    m_pitch = m_width;
    m_frames[0] =
        std::make_unique<PixelBlock>(GumpArtBlock(kStringQueryArt, m_width, m_height, SpanCopyNonZero));
    PixelBlock& frame = *m_frames[0];
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // The views may lack a terminator or hold a NUL inside, so each is copied up to its first NUL
    // before c_str() is used.
    const std::string promptText(prompt.substr(0, prompt.find('\0')));
    const std::string descriptionText(description.substr(0, description.find('\0')));
    // The prompt wraps within 60 pixels of either side; the description below is drawn without a
    // wrap width.
    FontManager::DrawstringBuf(60, 50, kTextFont, kTextHue, promptText.c_str(), m_width - 120, target,
                               target.Bounds(), 0, 0, false);
    FontManager::DrawString(60, 125, kTextFont, kTextHue, descriptionText.c_str(), target, target.Bounds());

    // Style 1 gives a text field (mode 0) and style 2 a number field (mode 1). With another style
    // m_entry stays null, which the later code has to check.
    if (style == 1 || style == 2) {
        const std::uint8_t mode = style == 1 ? 0 : 1;
        // The entry holds at most 183 characters of text; a number is an int.
        const std::int64_t most = mode == 0 ? kInputTextMax : std::numeric_limits<std::int32_t>::max();
        // Compared in 64 bits because the limit is unsigned: 4000000000 would turn negative as an
        // int32, but here becomes 2147483647 for a number. A text limit of 500 comes down to
        // kInputTextMax.
        const auto maxLength = static_cast<std::int32_t>(std::min<std::int64_t>(limit, most));
        m_entry = CreateGump<CInputControlGump>(this, 60, 130, 0, kEntryArt, kEntryArt, mode, maxLength,
                                                kEntryFont, kTextHue, true, false, 0);
        m_entry->m_artHover = kEntryHoverArt;
        m_entry->m_artHighlighted = kEntryHighlightArt;
        m_entry->m_marginX = 12;
        m_entry->m_marginY = 5;
    }
    // With the flag there are two buttons side by side; without it a single OK button stands
    // between those two positions.
    if ((flags & kStringQueryCancellable) != 0) {
        Button(this, 117, kOkUp, kOkDown, kOkHover, [this](CButtonGump&) { OnOK(); });
        Button(this, 204, kCancelUp, kCancelDown, kCancelHover, [this](CButtonGump&) { OnCancel(); });
    } else {
        Button(this, 161, kOkUp, kOkDown, kOkHover, [this](CButtonGump&) { OnOK(); });
    }
    CGumpManager::modalGump = this;
    if (m_entry != nullptr) {
        CGumpManager::SetFocus(m_entry);
        m_entry->Redraw();
    }
}

std::string CStringQueryGump::AnswerText() const {
    if (m_entry == nullptr) return {};
    // A number is sent as decimal text made from the field's value, so 42 goes out as "42".
    return m_entry->IsNumberMode() ? std::to_string(m_entry->m_value) : m_entry->m_text;
}

// The field's text goes along on cancel too, with ok as 0. The gump is deleted last, since
// AnswerText still reads the child field.
void CStringQueryGump::Answer(std::uint8_t ok) {
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection())
        main->Send(BuildStringQueryResponsePacket(m_serial, m_id, ok, AnswerText()));
    DeleteGump(this);
}

void CStringQueryGump::OnOK() {
    Answer(1);
}

void CStringQueryGump::OnCancel() {
    Answer(0);
}

void CStringQueryGump::HandleEscape() {
    // Without the flag Escape does nothing, and the window stays until it is confirmed.
    if ((m_flags & kStringQueryCancellable) != 0) OnCancel();
}

bool CStringQueryGump::HitTest(std::int32_t x, std::int32_t y) {
    // The whole rectangle takes the mouse, whatever pixel lies there. The far edges are outside:
    // for a width of 300, x = 299 hits and x = 300 does not.
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CStringQueryGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    BringToFront(false);
    m_mouseDown = true;
}

void CStringQueryGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_mouseDown = false;
    MouseManager::SetCapture(nullptr);
}

void CStringQueryGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    // Only lets go of the mouse; unlike in the picker menu, a right click sends no answer and
    // leaves the window open.
    MouseManager::SetCapture(nullptr);
}

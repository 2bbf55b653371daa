// The amount chooser.
#include "shared/base/gumps/StackGump.h"

#include <algorithm>

#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {

// Lets the player choose how many of a stack to lift, with one number behind two inputs. A slider
// move comes in through HandleScroll, which sets the amount and rewrites the text; a key comes in
// through HandleKey, which edits the text and leaves AmountChanged to derive the amount and move
// the thumb. Both paths end in Redraw, which repaints the frame. OK or Enter leads to OnStackOkay,
// which closes the window first and then lifts from the stack found by its serial.
constexpr std::int32_t kFont = 1;
constexpr std::uint16_t kTextHue = 902;
constexpr std::size_t kTextLength = 7;  // what the shown amount holds

std::int32_t ArtWidth() {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kStackArt, w, h);
    // Rounds the width up to a multiple of 8: 93 becomes 96 and 96 stays 96.
    return (w + 7) / 8 * 8;
}
std::int32_t ArtHeight() {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kStackArt, w, h);
    return h;
}

}  // namespace

CStackGump::CStackGump(std::int32_t x, std::int32_t y, CDrawItem* stack)
    : CGump(x, y, nullptr, stack, 1, ArtWidth(), ArtHeight()) {
    m_debugName = "stack gump";
    m_artId = kStackArt;
    m_pitch = m_width;
    if (const CObj* item = AsObject(stack)) {
        m_serial = item->Serial();
        // The amount starts at the maximum, so OK without any input lifts the whole stack.
        m_amount = m_maxAmount = item->m_amount;
    }
    m_amountText = std::to_string(m_amount);
    if (m_width > 0 && m_height > 0)
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                                   static_cast<std::uint16_t>(m_height));
    // Focus is taken before the first Redraw, which draws the underscore cursor only for the
    // focused gump.
    CGumpManager::SetFocus(this);
    Redraw();
    m_slider = CreateGump<CThumbGump>(this, 28, 16, false, 136, 0, 2117);
    m_slider->SetPosition(m_amount, m_maxAmount);
    CreateGump<CButtonGump>(
        this, 102, 37, 0, ButtonKind::Push, 0,
        [](CButtonGump& button) {
            if (auto* chooser = dynamic_cast<CStackGump*>(button.m_parent)) chooser->OnStackOkay();
        },
        2141, 2142);
}

CStackGump::~CStackGump() = default;

void CStackGump::Redraw() {
    if (m_frames.empty() || !m_frames[0]) return;
    PixelBlock& frame = *m_frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopy, kStackArt, 0, 0, frame.Pixels(), m_width, m_height);
    std::int32_t w = 0, h = 0, baseline = 0;
    FontManager::CalcInfo(kFont, "Aq", w, h, baseline);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    FontManager::DrawString(29, baseline + 42, kFont, kTextHue, m_amountText.c_str(), target,
                            target.Bounds());
    if (CGumpManager::focusGump == this) {
        const std::int32_t textWidth =
            m_amountText.empty()
                ? 0
                : FontManager::GetStringWidthN(kFont, static_cast<std::int32_t>(m_amountText.size()),
                                               m_amountText.c_str());
        // Text starts at 29 and the cursor at 30 plus its width, so a 20 pixel text has its cursor
        // at 50.
        FontManager::DrawString(30 + textWidth, baseline + 42, kFont, kTextHue, "_", target, target.Bounds());
    }
}

void CStackGump::OnStackOkay() {
    // Serial and amount are copied because DeleteGump ends this gump's life; no member may be read
    // after it.
    const std::uint32_t serial = m_serial;
    const std::int32_t amount = m_amount;
    MouseManager::ReleaseCaptureOf(this);
    DeleteGump(this);
    CObj* stack = serial != 0 ? CObjectManager::FindObj(serial) : nullptr;
    // An amount of 0, as left by erased text, closes the window without lifting anything.
    if (stack != nullptr && stack->IsDynamic() && amount != 0)
        CObjectManager::GetObject(stack, static_cast<std::uint16_t>(amount));
}

void CStackGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_dragging = true;
    BringToFront(false);
    CGumpManager::SetFocus(this);
    Redraw();
}

void CStackGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CStackGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    DeleteGump(this);
}

void CStackGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (m_dragging) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CStackGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    // The slider's formula as it stands; an empty range is only a guard.
    if (range <= 0) return;
    // The 64-bit product cannot overflow, and the division rounds down: position 50 of 100 with a
    // maximum of 7 gives 3.
    m_amount = static_cast<std::int32_t>(std::int64_t{position} * m_maxAmount / range);
    m_amountText = std::to_string(m_amount);
    Redraw();
}

void CStackGump::AmountChanged() {
    // HandleKey lets in digits only and at most seven of them, so the conversion cannot fail;
    // erased text counts as 0.
    m_amount = m_amountText.empty() ? 0 : std::stoi(m_amountText);
    Redraw();
    if (m_slider != nullptr) m_slider->SetPosition(m_amount, m_maxAmount);
}

void CStackGump::HandleKey(std::int32_t key) {
    if (key == 13) {
        OnStackOkay();
        return;
    }
    const bool digit = key >= '0' && key <= '9';
    if (key != 8 && !digit) return;
    // The first key replaces the shown amount instead of extending it: with 50 shown, a 2 gives 2,
    // not 502. The flag is not reset, so later digits append even to an amount set by the slider.
    if (!m_typing) {
        m_typing = true;
        m_amountText.clear();
    }
    if (key == 8) {
        if (!m_amountText.empty()) m_amountText.pop_back();
    } else if (!(key == '0' && m_amountText.empty()) && m_amountText.size() < kTextLength) {
        m_amountText.push_back(static_cast<char>(key));
        // The digit is tried and taken back if the result is too large: with a maximum of 60, a 5
        // after 6 would make 65, so the text stays 6.
        if (std::stoi(m_amountText) > m_maxAmount) m_amountText.pop_back();
    }
    AmountChanged();
}

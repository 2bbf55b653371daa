// The bark gumps: construction, placement over the speaker, the stack of a speaker's chain,
// rendering and the way a bark leaves its chain.
#include "shared/base/gumps/BarkGumps.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/PixelBlock.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/TextOutline.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"

namespace {

constexpr std::int32_t kSystemWrap = 320, kSpeakerWrap = 200;
// Turns the pixel height into the line count that can lengthen a bark's time: 30 pixels count as
// two lines.
constexpr std::int32_t kLineHeight = 15;
constexpr std::int32_t kBarkBottomGap = 45, kWideBarkBottomGap = 48;
constexpr std::uint32_t kTicksPerModifier = 40;
constexpr std::uint16_t kHoverHue = 53;

// Set while ArrangeStack prunes a chain: the pruned bark does not re-arrange what is left.
bool g_pruning = false;

// Gives the text to put before the next bark and uses up the pending kind and name, so they apply
// to one bark only. It must run once for each bark; a second call would find the kind reset to
// System and return nothing.
std::string TakePrefix(bool& youSee) {
    std::string prefix;
    // Read before the reset below; PlaceAnchor later depends on this flag.
    youSee = TextManager::NextBarkKind() == BarkKind::YouSee;
    switch (TextManager::NextBarkKind()) {
        case BarkKind::Speaker:
            prefix = TextManager::SpeakerName() + ": ";
            break;
        case BarkKind::YouSee:
            prefix = "You see: ";
            break;
        default:
            break;
    }
    TextManager::NextBarkKind() = BarkKind::System;
    TextManager::SpeakerName().clear();
    return prefix;
}

// The step through unsigned char keeps bytes above 127 in range: 0xE9 becomes U+00E9, where a
// signed char would give 0xFFE9.
std::u16string Widen(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

CBarkGump* AsOwnBark(CGump* g) {
    return dynamic_cast<CBarkGump*>(AsBark(g));
}

// The newest bark of the chain the speaker (null: system lines) heads.
CBarkGump* NewestOf(const CObj* speaker) {
    // The newest bark is the one with no later bark. Only gumps already in the list are found, so
    // a bark under construction does not find itself.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        CBarkGump* bark = AsOwnBark(g);
        if (bark != nullptr && bark->m_laterBark == nullptr && bark->m_speaker == speaker) return bark;
    }
    return nullptr;
}

// The static_cast relies on chains being made of CBarkGump objects only, which holds because Link
// is what joins them.
CBarkGump* OldestOf(CBarkGump* bark) {
    while (bark->m_earlierBark != nullptr) bark = static_cast<CBarkGump*>(bark->m_earlierBark);
    return bark;
}

}  // namespace

// Sets the fields and stops there. Measuring and drawing are left to the calling constructor,
// because a Render call made while the base is being built would not reach
// CUnicodeBarkGump::Render.
CBarkGump::CBarkGump(Deferred, CObj* speaker, std::uint16_t hue, std::uint16_t font, CGump* attached,
                     bool keep)
    : BarkGumpBase(0, 0, nullptr, nullptr, 1, 0, 0),
      m_hue(hue),
      m_font(font),
      m_speakerObj(speaker),
      m_persistent(keep) {
    m_debugName = "bark gump";
    m_speaker = speaker;
    m_attachedTo = attached;
}

// The order matters: the prefix sets m_youSee, which PlaceAnchor reads; PlaceAnchor sets the wrap
// width used for measuring; and Link must come before Finish, which lifts the earlier barks.
CBarkGump::CBarkGump(CObj* speaker, const std::string& text, std::uint16_t hue, std::uint16_t font,
                     CGump* attached, bool keep)
    : CBarkGump(Deferred{}, speaker, hue, font, attached, keep) {
    m_text = text;
    m_display = TakePrefix(m_youSee) + text;
    // The text is recorded even if the bark finds no place to show; OpenBarkGump suppresses this
    // when no journal entry is wanted.
    TextManager::AddText(m_display.c_str(), hue);
    m_language = "enu";
    // An item in a closed container shows nothing: the bark joins no chain.
    if (!PlaceAnchor(kBarkBottomGap)) return;
    Link();
    std::int32_t width = 0, height = 0, baseline = 0;
    // An empty text is measured as a space, which gives it the height of a line where the empty
    // string might give none.
    const char* measured = m_display.empty() ? " " : m_display.c_str();
    if (!FontManager::CalcInfoWrap(font, measured, m_wrap, width, height, baseline, 0)) width = height = 0;
    Finish(width, height, kBarkBottomGap);
}

CUnicodeBarkGump::CUnicodeBarkGump(CObj* speaker, const std::u16string& text, std::uint16_t hue,
                                   std::uint16_t font, const char* language, CGump* attached)
    : CBarkGump(Deferred{}, speaker, hue, font, attached, false) {
    m_debugName = "unicode bark gump";
    m_wideText = text;
    m_wideDisplay = Widen(TakePrefix(m_youSee)) + text;
    TextManager::AddTextUnicode(m_wideDisplay.c_str(), hue);
    // A missing or empty language counts as "enu", and longer codes are cut to three characters.
    m_language = language != nullptr && language[0] != '\0' ? std::string(language).substr(0, 3) : "enu";
    // An item in a closed container shows nothing: the bark joins no chain.
    if (!PlaceAnchor(kWideBarkBottomGap)) return;
    Link();
    // The current Unicode font is shared state, so the former one is put back once the text is
    // measured.
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(font);
    std::int32_t width = 0, height = 0, third = 0;
    UnicodeCalcInfoWrap(m_wideDisplay.empty() ? u" " : m_wideDisplay.c_str(), m_wrap, width, height, third);
    UnicodeSetFont(oldFont);
    Finish(width, height, kWideBarkBottomGap);
}

// Joins the two neighbours, drops the references to this bark and stacks the rest again. Pruning,
// a speaker that is going away and system lines skip the stacking.
CBarkGump::~CBarkGump() {
    CBarkGump* older = static_cast<CBarkGump*>(m_earlierBark);
    CBarkGump* newer = static_cast<CBarkGump*>(m_laterBark);
    // Leave the chain now, so that what is left can be stacked again.
    if (older != nullptr) older->m_laterBark = newer;
    // Both links are mended before ArrangeStack runs, or it would walk over this dying bark.
    if (newer != nullptr) newer->m_earlierBark = older;
    m_earlierBark = m_laterBark = nullptr;
    // m_ref is still 0 for a bark that was never published, so there is nothing to forget.
    if (m_ref != 0) ForgetItemWindow(m_ref);
    // While the owner is going, it is not called back.
    if (m_speakerObj != nullptr && m_ref != 0 && !BarkOwnerGoing()) m_speakerObj->ForgetBark(m_ref);
    if (g_pruning || BarkOwnerGoing() || m_speakerObj == nullptr) return;
    // Either neighbour will do, since the loop and ArrangeStack find the ends of the chain
    // themselves.
    CBarkGump* rest = newer != nullptr ? newer : older;
    if (rest == nullptr) return;
    for (CBarkGump* b = OldestOf(rest); b != nullptr; b = static_cast<CBarkGump*>(b->m_laterBark))
        b->Replace();
    rest->ArrangeStack();
}

void CBarkGump::Link() {
    if (CBarkGump* newest = NewestOf(m_speakerObj)) {
        newest->m_laterBark = this;
        m_earlierBark = newest;
    }
}

bool CBarkGump::InContainer() const {
    return m_speakerObj != nullptr && m_speakerObj->IsDynamic() && m_speakerObj->Parent() != nullptr;
}

bool CBarkGump::IsInGameView() const {
    return !InContainer();
}

// A bark over an item in a container stands in the window, any other in the play area.
std::int32_t CBarkGump::AreaWidth() const {
    return InContainer() ? CGumpManager::WindowWidth() : GraphicManager::GetGamePlayWidth();
}

std::int32_t CBarkGump::AreaHeight() const {
    return InContainer() ? CGumpManager::WindowHeight() : GraphicManager::GetGamePlayHeight();
}

// Finds the point the text stands on and the width it wraps at. It fails only for an item whose
// container has no open window; the constructors then stop before the bark is linked or drawn.
bool CBarkGump::PlaceAnchor(std::int32_t bottomGap) {
    if (m_speakerObj == nullptr) {
        m_wrap = kSystemWrap;
        m_anchorX = 0;
        // System lines stand at the left, above the bottom of the smaller area: a play area of 480
        // in a window of 600 with a gap of 45 gives 435.
        m_anchorY = std::min(GraphicManager::GetGamePlayHeight(), CGumpManager::WindowHeight()) - bottomGap;
        return true;
    }
    m_wrap = kSpeakerWrap;
    if (m_speakerObj->IsDynamic() && m_speakerObj->Parent() != nullptr) {
        // Over an item in a container only while the container's window is open.
        const GumpRef window = WorldSide().FindGumpForObject(*m_speakerObj->Parent());
        CGump* gump = ItemWindowOf(window);
        if (gump == nullptr) {
            m_placed = false;
            return false;
        }
        // The container window's drag anchor is relative to that window, so its position is added
        // to get a point on the screen.
        m_anchorX = gump->m_x + gump->m_dragAnchorX;
        m_anchorY = gump->m_y + gump->m_dragAnchorY;
        return true;
    }
    // A clicked static's name stands where it was clicked.
    if (m_youSee && !m_speakerObj->IsMobile() && !m_speakerObj->IsCorpse()) {
        if (const CMapGump* view = TheMapGump()) {
            m_anchorX = view->m_dragAnchorX;
            m_anchorY = view->m_dragAnchorY;
            return true;
        }
    }
    SpeakerAnchor(m_anchorX, m_anchorY);
    return true;
}

void CBarkGump::SpeakerAnchor(std::int32_t& x, std::int32_t& y) const {
    const DrawWorld& world = World();
    // Centres on the speaker in view coordinates: left 100, right 144 and viewX 50 give 122 - 50 =
    // 72.
    x = (m_speakerObj->m_left + m_speakerObj->m_right) / 2 - world.viewX;
    y = m_speakerObj->m_top + 4 - world.viewY;
    // A mobile's rectangle grows upwards for what it wears or carries above its head; the text
    // stays over the mobile itself.
    if (m_speakerObj->IsMobile()) y += static_cast<const CMobile*>(m_speakerObj)->m_effectMarginY;
}

// Derives the shown position from the wanted one, which stays unchanged. In an area 800 wide, a
// bark of 100 can reach x = 699. The inner max keeps the upper bound from going below 0, as
// std::clamp needs ordered bounds.
void CBarkGump::ClampToArea() {
    m_x = std::clamp(m_wantedX, 0, std::max(0, AreaWidth() - 1 - m_width));
    m_y = std::clamp(m_wantedTop, 0, std::max(0, AreaHeight() - 1 - m_height));
}

void CBarkGump::ClearFrame() {
    m_pitch = m_width;
    m_frames.resize(1);
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(m_width, 0)),
                                               static_cast<std::uint16_t>(std::max(m_height, 0)));
    // Zero pixels are the transparent ones for SpanCopyNonZero, so a cleared frame shows nothing.
    std::fill(m_frames[0]->pixels.begin(), m_frames[0]->pixels.end(), std::uint16_t{0});
}

// Fixes size and position, draws the text, lifts the chain and starts the clock. PlaceAnchor and
// Link must have run before.
void CBarkGump::Finish(std::int32_t width, std::int32_t height, std::int32_t) {
    m_width = std::clamp(width, 0, kLargestOverheadText);
    m_height = std::clamp(height, 0, kLargestOverheadText);
    // A font under 15 pixels still makes a bark of one line, never one that is already gone.
    m_lines = std::max(m_height / kLineHeight, 1);
    // Centred over a speaker, left-aligned for system lines: anchor 300 and width 80 give 260.
    // Vertically the bark ends at the anchor and grows upwards.
    m_wantedX = m_speakerObj != nullptr ? m_anchorX - m_width / 2 : m_anchorX;
    m_wantedTop = m_anchorY - m_height;
    ClampToArea();
    Render(m_hue);
    for (auto* b = static_cast<CBarkGump*>(m_earlierBark); b != nullptr;
         b = static_cast<CBarkGump*>(b->m_earlierBark)) {
        // Each earlier bark goes up by the height of the new one. The wanted top is not clamped
        // and may become negative, which is how ArrangeStack sees that the pile has reached the
        // upper edge.
        b->m_wantedTop -= m_height;
        b->m_y = std::clamp(b->m_wantedTop, 0, std::max(0, AreaHeight() - b->m_height));
    }
    ArrangeStack();
    m_startTick = plat::tickMs();
    // A modifier of 100 gives 4000 ticks, and two lines with scaling give 8000. A negative setting
    // counts as 0, where the unsigned cast would otherwise make it huge.
    m_duration = static_cast<std::uint32_t>(std::max(Config().barkTimeModifier, 0)) * kTicksPerModifier;
    if (Config().scaleBarkTimes) m_duration *= static_cast<std::uint32_t>(m_lines);
}

// Draws the text again from an empty frame, so the hover hue can replace the normal one without
// traces of it.
void CBarkGump::Render(std::uint16_t hue) {
    ClearFrame();
    if (m_width <= 0 || m_height <= 0) return;
    SpanTarget target(plat::Surface16{m_width, m_height, m_width, m_frames[0]->Pixels()});
    FontManager::DrawstringBuf(0, 0, m_font, hue, m_display.c_str(), m_wrap, target, target.Bounds(), 0, 0,
                               false);
}

std::u16string CUnicodeBarkGump::SourceText() const {
    return m_wideText;
}

// Sets the bark's own font for the drawing and restores the former one at the end; a return added
// in between would leave the wrong font for other text.
void CUnicodeBarkGump::Render(std::uint16_t hue) {
    ClearFrame();
    if (m_width <= 0 || m_height <= 0) return;
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(m_font);
    SpanTarget target(plat::Surface16{m_width, m_height, m_width, m_frames[0]->Pixels()});
    const std::uint16_t colour = HueColor(static_cast<std::int64_t>(hue) - 1, 30);
    UnicodeDrawStringWrap(target, m_width, m_wideDisplay.c_str(), 0, 0, colour, target.Bounds(), false);
    // The outline follows the text, since it is made from the pixels already in the frame.
    AddTextOutline(m_frames[0]->pixels, m_width, m_height, 1);
    UnicodeSetFont(oldFont);
}

// Moves the bark by as much as its speaker's anchor has moved, so its place in the stack is kept:
// an anchor 22 pixels further right moves the wanted x by 22. Barks over the player, items in
// containers and system lines stay put.
void CBarkGump::Replace() {
    if (m_speakerObj == nullptr || m_speakerObj->IsPlayer()) return;
    if (InContainer()) return;
    std::int32_t x = 0, y = 0;
    SpeakerAnchor(x, y);
    m_wantedX += x - m_anchorX;
    m_wantedTop += y - m_anchorY;
    m_anchorX = x;
    m_anchorY = y;
    ClampToArea();
}

// Makes the chain fit the height of the area. It first deletes the oldest barks while the sum is
// too large, then lays out the rest edge to edge if they pass the top or bottom. Only m_y changes;
// the wanted tops remain for the next run.
void CBarkGump::ArrangeStack() {
    CBarkGump* oldest = OldestOf(this);
    std::int32_t sum = 0;
    for (CBarkGump* b = oldest; b != nullptr; b = static_cast<CBarkGump*>(b->m_laterBark)) sum += b->m_height;
    const std::int32_t limit = AreaHeight() - 1;
    // With an area of 400 the limit is 399: thirty barks of 15 make 450, and removing the four
    // oldest leaves 390. The bark this is called on is not removed, even if it is too tall alone.
    while (sum > limit && oldest != this) {
        // Read before the delete, as the link is gone afterwards.
        CBarkGump* next = static_cast<CBarkGump*>(oldest->m_laterBark);
        sum -= oldest->m_height;
        const bool was = g_pruning;
        // Tells the destructor not to call ArrangeStack, which would otherwise work on the same
        // chain from inside this loop. The former value is put back, so nested use keeps the flag
        // set.
        g_pruning = true;
        DeleteGump(oldest);
        g_pruning = was;
        oldest = next;
    }
    CBarkGump* newest = this;
    while (newest->m_laterBark != nullptr) newest = static_cast<CBarkGump*>(newest->m_laterBark);
    // The oldest bark goes to the top edge and the later ones follow below it.
    if (oldest->m_wantedTop < 0) {
        oldest->m_y = 0;
        for (CBarkGump* b = oldest; b->m_laterBark != nullptr; b = static_cast<CBarkGump*>(b->m_laterBark)) {
            auto* n = static_cast<CBarkGump*>(b->m_laterBark);
            n->m_y = b->m_y + b->m_height;
        }
    } else if (newest->m_wantedTop + newest->m_height > limit + 1) {
        // The reverse case: the newest bark ends at the bottom edge and the earlier ones are
        // stacked upwards. With limit 399 and height 15 it starts at 385.
        newest->m_y = limit - newest->m_height + 1;
        for (CBarkGump* b = newest; b->m_earlierBark != nullptr;
             b = static_cast<CBarkGump*>(b->m_earlierBark)) {
            auto* o = static_cast<CBarkGump*>(b->m_earlierBark);
            o->m_y = b->m_y - o->m_height;
        }
    }
}

void CBarkGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    // Older text under a newer bark shows through it.
    BlitFrame(clip, IsCovered(*this) ? SpanBlendHalf : SpanCopyNonZero);
}

// Looks only at gumps earlier in the list, which are those in front. Touching edges do not count:
// a bark ending at x = 100 and one starting there do not overlap.
bool IsCovered(const CGump& bark) {
    const ClipRect mine = bark.ScreenRect();
    for (const CGump* g = bark.m_prev; g != nullptr; g = g->m_prev) {
        if (!g->IsBarkGump() || !g->m_visible) continue;
        const ClipRect r = g->ScreenRect();
        if (r.left < mine.right && mine.left < r.right && r.top < mine.bottom && mine.top < r.bottom)
            return true;
    }
    return false;
}

bool CBarkGump::SpeakerClickable() const {
    return m_speakerObj != nullptr && (m_speakerObj->IsMobile() || m_speakerObj->IsCorpse());
}

// m_clickState is 0 at rest, 1 after a first press and 2 after a second press in time. The press
// time is kept for HandleMouseTick, which decides when waiting for the second press is over.
void CBarkGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_leftDown = true;
    if (m_clickState == 1) {
        m_clickState = 2;
        return;
    }
    m_clickState = 1;
    m_pressTime = plat::tickMs();
}

void CBarkGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_leftDown = false;
    // A press that outlasted the double-click time is neither a single nor a double click, so the
    // state is cleared before it is tested.
    if (m_heldTooLong) {
        m_heldTooLong = false;
        m_clickState = 0;
    }
    if (m_clickState == 2) {
        m_clickState = 0;
        if (SpeakerClickable()) CMapGump::DoubleClick(m_speakerObj);
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CBarkGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    DeleteGumpOnRightClick(*this);
}

void CBarkGump::HandleMouseMove(std::int32_t, std::int32_t) {
    if (m_prev != nullptr) BringToFront(true);
    // m_hot limits the new drawing to the first move over the bark; later moves would render the
    // same picture again.
    if (!m_hot && IsBarkSolid(*this) && !IsItemPropGump()) {
        m_hot = true;
        Render(kHoverHue);
    }
}

void CBarkGump::HandleMouseMoveAway() {
    if (m_hot && IsBarkSolid(*this)) Render(m_hue);
    m_hot = false;
}

// A single click is known only once the double-click time has passed without a second press. If
// the button is still down by then, the press is marked as held and no click follows.
void CBarkGump::HandleMouseTick() {
    if (m_clickState != 1 || plat::tickMs() - m_pressTime <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    if (m_leftDown) {
        m_heldTooLong = true;
    } else {
        SingleClick();
    }
}

// Gives the text without its prefix, so a speaker's name or "You see: " is not sent for
// translation.
std::u16string CBarkGump::SourceText() const {
    return Widen(m_text);
}

// A pending target cursor picks the speaker; apart from that, the click can ask for a translation
// of the text.
void CBarkGump::SingleClick() {
    MapGumpHooks& target = TheMapGumpHooks();
    if (SpeakerClickable() && target.targetUp && target.targetPick && target.targetUp()) {
        const std::uint8_t kind = PendingTarget().cursorFlags;
        // For cursor kinds 1 and 2 the mobile itself says whether it may be targeted. If not, the
        // cursor is left and a confirmation opens in place of the pick.
        if (Config().notorietyQuery && m_speakerObj->IsMobile() && (kind == 1 || kind == 2)) {
            const auto* mobile = static_cast<const CMobile*>(m_speakerObj);
            const bool allowed = kind == 1 ? mobile->AllowsTargetKind1() : mobile->AllowsTargetKind2();
            if (!allowed) {
                if (target.leaveTarget) target.leaveTarget();
                ConfirmCriminalTarget(m_speakerObj->Serial());
                return;
            }
        }
        target.targetPick(m_speakerObj);
    }
    if (Config().translationServerAutomatic) return;
    SpeechTranslationHooks& link = SpeechTranslation();
    // The tests run from left to right, so the hooks are known to be set before one is called, and
    // a refused language ends the request.
    if (!link.setSourceLanguage || !link.request || !link.setSourceLanguage(m_language)) return;
    const std::uint32_t serial =
        m_speakerObj != nullptr && m_speakerObj->IsDynamic() ? m_speakerObj->Serial() : 0;
    link.request(SourceText(), serial);
}

namespace {
// An unplaced bark is destroyed on return and the caller gets 0. Otherwise the pointer is
// released, since the gump list holds the bark from then on and DeleteGump ends it.
GumpRef Publish(std::unique_ptr<CBarkGump> bark) {
    if (!bark->IsPlaced()) return 0;  // deleted at once: nothing shows
    CBarkGump* raw = bark.release();
    raw->AddTo(nullptr);
    raw->m_ref = RegisterItemWindow(*raw);
    return raw->m_ref;
}
}  // namespace

// The constructor writes the journal entry, so suppression has to surround the construction. The
// former state is restored, which keeps a suppression set by the caller.
GumpRef OpenBarkGump(CObj* speaker, const BarkText& bark, bool keep, bool journal) {
    bool& suppress = TextManager::Suppress();
    const bool was = suppress;
    if (!journal) suppress = true;
    auto gump = std::make_unique<CBarkGump>(speaker, bark.text, static_cast<std::uint16_t>(bark.hue),
                                            static_cast<std::uint16_t>(bark.font), nullptr, keep);
    suppress = was;
    return Publish(std::move(gump));
}

GumpRef OpenUnicodeBarkGump(CObj* speaker, std::u16string_view text, std::int16_t hue, std::int16_t font,
                            std::string_view language) {
    // Copied because a string_view need not end in NUL, while the constructor expects a C string.
    const std::string code(language);
    return Publish(
        std::make_unique<CUnicodeBarkGump>(speaker, std::u16string(text), static_cast<std::uint16_t>(hue),
                                           static_cast<std::uint16_t>(font), code.c_str(), nullptr));
}

// Moves every bark of the speaker first and stacks once at the end, so the layout works with final
// positions.
void PlaceBarksOver(CObj& speaker) {
    CBarkGump* newest = NewestOf(&speaker);
    if (newest == nullptr) return;
    for (CBarkGump* b = OldestOf(newest); b != nullptr; b = static_cast<CBarkGump*>(b->m_laterBark))
        b->Replace();
    newest->ArrangeStack();
}

void RegisterBarkGumps() {
    GumpFactoryTable().systemBark = [](const char* text, std::int32_t hue,
                                       std::int32_t font) -> std::unique_ptr<CGump> {
        // Hands over a bark that is neither in the gump list nor registered; the receiver owns it.
        // A null text becomes an empty one.
        return std::make_unique<CBarkGump>(nullptr, text != nullptr ? text : "",
                                           static_cast<std::uint16_t>(hue), static_cast<std::uint16_t>(font),
                                           nullptr, false);
    };
}

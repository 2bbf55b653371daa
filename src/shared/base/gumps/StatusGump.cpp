// The status windows and bars: slots, frames, bars, docking and clicks.
#include "shared/base/gumps/StatusGump.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/login/NameValidation.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"

namespace {

// Shows a mobile's attributes as a full window or as a small bar, and lets bars dock into groups
// that move, rise and close together. Updates enter through the ItemWindowGameWindows methods,
// which find gumps by serial, store the values in m_status and call Redraw. Redraw paints base
// pictures and an overlay into frames, and Draw only copies these to the back buffer. Pressing,
// dragging and releasing share the click state: a drag picks a snap candidate and the release
// docks to it. The constructor enters each gump in the shared list, and the destructor must undo
// every such link.
constexpr std::int32_t kWindowArt = 2050, kPlayerBarArt = 2051, kOtherBarArt = 2052, kWarBarArt = 2055;
constexpr std::int32_t kEmptyArt = 2053, kFillArt = 2054, kPoisonArt = 2056, kYellowArt = 2057;
constexpr std::int32_t kPartyEmptyArt = 40, kPartyFillArt = 41;
constexpr std::uint8_t kPoisoned = 0x04, kYellow = 0x08;
constexpr std::int32_t kDoubleClickTime = 500;

// Holds the living gumps in creation order without owning them: the constructor appends and the
// destructor erases.
std::vector<CStatusGump*>& AllBars() {
    static std::vector<CStatusGump*> bars;
    return bars;
}
// A fixed number of places caps the bars of mobiles that are neither the player nor in the party.
// The pointers do not own; a closing gump nulls its own place.
std::array<CStatusGump*, CStatusGump::kSlots> g_otherSlots{};
CStatusGump* g_hovered = nullptr;  // cleared by the gump's destructor
constexpr std::uint16_t kTextHue = 902, kSelfHue = 1153;
constexpr std::size_t kRenameLength = 29;
std::array<CStatusGump*, CStatusGump::kSlots> g_partySlots{};

std::int32_t ArtSize(std::int32_t art, bool width) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return width ? w : h;
}

std::uint32_t Now() {
    return TheStatusGumpHooks().now ? TheStatusGumpHooks().now() : plat::tickMs();
}
bool Targeting() {
    return TheStatusGumpHooks().targeting && TheStatusGumpHooks().targeting();
}

std::unique_ptr<PixelBlock> Block(std::int32_t w, std::int32_t h) {
    return std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(w, 0)),
                                        static_cast<std::uint16_t>(std::max(h, 0)));
}

void Clear(PixelBlock* block) {
    if (block != nullptr) std::fill(block->pixels.begin(), block->pixels.end(), std::uint16_t{0});
}

// The hue index is shared drawing state, so it is set for this one picture and then put back;
// otherwise the tint would carry over to later drawing. Hue 0 means a plain copy.
void DrawArt(std::int32_t art, std::int32_t hue, std::int32_t x, std::int32_t y, PixelBlock& into,
             const ClipRect& clip) {
    const std::int32_t saved = HueIndex();
    SetHueIndex(hue);
    DrawGumpArtClipped(hue != 0 ? SpanHue : SpanCopy, art, clip, x, y, into.Pixels(), into.width,
                       into.height);
    SetHueIndex(saved);
}

// Copies a block onto the back buffer at (left, top), colour 0 left out.
void Blit(const PixelBlock& block, std::int32_t left, std::int32_t top, const ClipRect& clip) {
    const ClipRect r = ClipGumpRect(clip, {left, top, left + block.width, top + block.height});
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        if (r.right <= r.left) break;
        std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
        // Finds the first visible pixel of the row inside the block: a block at left -10, clipped
        // at 0, starts reading at column 10.
        const std::size_t from =
            static_cast<std::size_t>(y - top) * block.width + static_cast<std::size_t>(r.left - left);
        // The loop ends at the shorter of the output row and the pixels left in the block, so
        // neither is overrun.
        for (std::size_t i = 0; i < out.size() && from + i < block.pixels.size(); ++i)
            if (block.pixels[from + i] != 0) out[i] = block.pixels[from + i];
    }
}

void SendCloseNotice(std::uint32_t serial) {
    PacketWriter w(PacketId::Extended);
    w.u16be(static_cast<std::uint16_t>(ExtendedCommand::CloseStatus));
    w.u32be(serial);
    SendItemPacket(w.finish());
}

}  // namespace

StatusGumpHooks& TheStatusGumpHooks() {
    static StatusGumpHooks hooks;
    return hooks;
}

CStatusGump::CStatusGump(CDrawItem* mobile, bool smallForm)
    : CGump(0, 0, nullptr, mobile, 3, 0, 0), m_createdSmall(smallForm) {
    m_debugName = "status gump";
    // The serial must be set before IsPartyBar is asked below, since a serial of 0 is never a
    // party member.
    if (const CObj* object = AsObject(mobile)) m_serial = object->Serial();
    const bool player = mobile != nullptr && mobile->IsPlayer();
    const bool party = IsPartyBar();
    if (!player && !party) {
        auto free = std::find(g_otherSlots.begin(), g_otherSlots.end(), nullptr);
        if (free == g_otherSlots.end()) {
            // With all places taken, the bar in the last place is closed and the new one moves in.
            // While the others stay open, each further bar therefore replaces the one opened just
            // before it.
            DeleteGump(g_otherSlots.back());
            g_otherSlots.back() = nullptr;
            free = g_otherSlots.end() - 1;
            ShowSystemMessage(
                0, 3, "You have too many non-party status bars open, reusing old status bar for new one.");
        }
        *free = this;
    } else if (party && !player) {
        // A party bar that finds no free place still opens; it is then known only through the
        // shared list.
        if (auto free = std::find(g_partySlots.begin(), g_partySlots.end(), nullptr);
            free != g_partySlots.end())
            *free = this;
    }
    AllBars().push_back(this);
    m_redrawPending = true;

    // The width is rounded up to a multiple of 8 and doubles as the row pitch, so the frames below
    // must be made with this same width.
    m_width = (ArtSize(kWindowArt, true) + 7) / 8 * 8;
    m_height = ArtSize(kWindowArt, false);
    m_pitch = m_width;
    const std::int32_t barArt = player ? kPlayerBarArt : kOtherBarArt;
    m_barWidth = m_minimizedWidth = ArtSize(barArt, true);
    m_barHeight = m_minimizedHeight = ArtSize(barArt, false);

    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    // Centres a bar-sized area on the pointer; the steps below then push it into the window. With
    // a window 800 wide and a bar of 150, x ends at 648 at most. The outer maximum with 0 wins if
    // the window is smaller than the gump.
    x = std::max(x - m_barWidth / 2, 0);
    y = std::max(y - m_barHeight / 2, 0);
    const std::int32_t W = CGumpManager::WindowWidth(), H = CGumpManager::WindowHeight();
    if (smallForm) {
        x = std::max(std::min(x, W - 2 - m_barWidth), 0);
        y = std::max(std::min(y, H - 2 - m_barHeight), 0);
        m_x = m_minimizedX = m_keptX = x;
        m_y = m_minimizedY = m_keptY = y;
        m_minimized = 1;
    } else {
        m_x = m_keptX = std::max(std::min(x, W - m_width), 0);
        m_y = m_keptY = std::max(std::min(y, H - m_height), 0);
    }
    // Frame 0 is the base of the full window, frame 1 the base of the bar, and frame 2 an overlay
    // copied on top of either. The overlay has the full size so that it fits both forms.
    m_frames[0] = Block(m_width, m_height);
    m_frames[1] = Block(m_barWidth, m_barHeight);
    m_frames[2] = Block(m_width, m_height);
    // The frames must exist by now, because adding the buttons ends in a Redraw that paints into
    // them.
    AddPartyButtons();
    // The full window's minimise spot; the bar form has none.
    CreateGump<CButtonGump>(this, 240, 112, 263, 136, 0, ButtonKind::Push, 0, [](CButtonGump& button) {
        auto* status = dynamic_cast<CStatusGump*>(button.m_parent);
        if (status == nullptr || status->IsBarForm()) return;
        status->Minimize();
        Clear(status->m_frames[2].get());
        status->Redraw();
    });
    Redraw();
}

CStatusGump::~CStatusGump() {
    if (g_hovered == this) g_hovered = nullptr;
    // The close notice is held back while a target gump for the same serial is still open.
    if (FindTargetGump(m_serial) == nullptr) SendCloseNotice(m_serial);
    for (CStatusGump*& slot : g_otherSlots)
        if (slot == this) slot = nullptr;
    for (CStatusGump*& slot : g_partySlots)
        if (slot == this) slot = nullptr;
    // Leaving the group clears the neighbours' pointers and picks a new group head if needed, so
    // no docked bar keeps a link to this one.
    LeaveGroup();
    std::erase(AllBars(), this);
    // A bar being dragged may have this one as its snap candidate; without the reset its release
    // would dock to a destroyed gump.
    for (CStatusGump* bar : AllBars())
        if (bar->m_snapCandidate == this) bar->m_snapCandidate = nullptr;
}

// The mobile is looked up by serial on each call instead of being kept, so one that has left the
// world gives null. Callers must expect that.
CMobile* CStatusGump::Mobile() const {
    return m_serial != 0 ? AsMobile(CObjectManager::FindObj(m_serial)) : nullptr;
}

// Membership is asked afresh each time, so an open bar changes its look with the next Redraw after
// its mobile joins or leaves the party.
bool CStatusGump::IsPartyBar() const {
    return m_serial != 0 && Party().IsMember(m_serial);
}

std::int32_t CStatusGump::BarFill(std::int32_t value, std::int32_t maximum) {
    // A maximum of 0, or one below the value, shows a full bar and avoids the division by zero.
    // Otherwise the length is in proportion, rounded down: 25 of 100 fills a quarter, and a
    // negative value fills nothing.
    if (maximum <= 0 || maximum < value) return kBarLength;
    return static_cast<std::int32_t>(std::int64_t{kBarLength} * std::max(value, 0) / maximum);
}

void CStatusGump::AddPartyButtons() {
    // Repeated calls are harmless: the first button doubles as the mark that both exist. The
    // method serves the constructor as well as a bar whose mobile joins the party later.
    if (!IsPartyBar() || m_partyButtons[0] != nullptr) return;
    struct Row {
        std::int32_t y, art, id;
    };
    for (const Row row : {Row{20, 2360, 0}, Row{33, 2361, 1}}) {
        auto* button = CreateGump<CButtonGump>(
            this, 16, row.y, 0, ButtonKind::Push, 0,
            [id = row.id](CButtonGump& pressed) {
                // The id is the button's index in m_partyButtons and also what HandleButtonPress
                // uses to choose the command.
                if (pressed.m_parent != nullptr) pressed.m_parent->HandleButtonPress(id);
            },
            row.art, 2362, 1);
        m_partyButtons[static_cast<std::size_t>(row.id)] = button;
    }
    Redraw();
}

void CStatusGump::DrawBars(PixelBlock& overlay) {
    const CMobile* mobile = Mobile();
    const std::uint8_t flags = mobile != nullptr ? mobile->m_statusFlags : 0;
    const bool player = m_object != nullptr && m_object->IsPlayer();
    // The player's own bar takes the party layout as soon as the party has a member.
    const bool party = IsPartyBar() || (player && Party().count > 0);
    auto bar = [&](std::int32_t row, std::int32_t empty, std::int32_t fill, std::int32_t hue,
                   std::int32_t value, std::int32_t maximum) {
        const ClipRect all{0, 0, overlay.width, overlay.height};
        // The empty bar is drawn whole and the filled one over it at the same spot, clipped to the
        // fill length, so the picture is cut off and not squeezed.
        DrawArt(empty, 0, kBarX, row, overlay, all);
        DrawArt(fill, hue, kBarX, row, overlay,
                {kBarX, row, kBarX + BarFill(value, maximum), row + kBarHeight});
    };
    const StatusRecord& s = m_status;
    if (party) {
        // Poison wins when both flags are set: flags of 0x0C give hue 368, not 53. The party
        // layout tints one fill picture, while the other layouts pick a different picture in the
        // same order.
        const std::int32_t hitsHue = (flags & kPoisoned) ? 368 : (flags & kYellow) ? 53 : 0;
        bar(20, kPartyEmptyArt, kPartyFillArt, hitsHue, s.hitPoints, s.maxHitPoints);
        bar(33, kPartyEmptyArt, kPartyFillArt, 1153, s.mana, s.maxMana);
        bar(46, kPartyEmptyArt, kPartyFillArt, 16, s.stamina, s.maxStamina);
        return;
    }
    const std::int32_t hitsArt = (flags & kPoisoned) ? kPoisonArt : (flags & kYellow) ? kYellowArt : kFillArt;
    if (player) {
        bar(12, kEmptyArt, hitsArt, 0, s.hitPoints, s.maxHitPoints);
        bar(25, kEmptyArt, kFillArt, 0, s.mana, s.maxMana);
        bar(38, kEmptyArt, kFillArt, 0, s.stamina, s.maxStamina);
    } else {
        // For another mobile outside the party only hit points are shown, in the lowest of the
        // three rows.
        bar(38, kEmptyArt, hitsArt, 0, s.hitPoints, s.maxHitPoints);
    }
}

void CStatusGump::Redraw() {
    m_redrawPending = true;
    CMobile* mobile = Mobile();
    // Without a mobile the frames keep their last pictures, so a bar stays readable after its
    // mobile is gone.
    if (mobile == nullptr) return;
    // A party button leaves a request to target this mobile once the cursor comes up. It lapses
    // after kAutoTargetLifetime, so a late cursor is not used up by an old press.
    if (m_autoTarget && Now() - m_autoTargetSince > kAutoTargetLifetime) m_autoTarget = false;
    if (m_autoTarget && Targeting() && TheStatusGumpHooks().targetMobile) {
        // The flag drops before the call, so a Redraw set off by the targeting cannot target a
        // second time.
        m_autoTarget = false;
        TheStatusGumpHooks().targetMobile(m_serial);
    }
    PixelBlock& window = *m_frames[0];
    Clear(&window);
    DrawArt(kWindowArt, 0, 0, 0, window, {0, 0, window.width, window.height});
    // A party bar gets no picture here, since DrawTexts clears that frame and writes only text
    // into it.
    if (!IsPartyBar()) {
        PixelBlock& barFrame = *m_frames[1];
        Clear(&barFrame);
        const ClipRect all{0, 0, barFrame.width, barFrame.height};
        if (mobile->IsPlayer()) {
            DrawArt(mobile->m_warMode != 0 ? kWarBarArt : kPlayerBarArt, 0, 0, 0, barFrame, all);
        } else {
            const std::int32_t notoriety = mobile->GetNotoriety();
            const std::int32_t hue = NotorietyHue(notoriety);
            // Notorieties 3 and 4 show the untinted picture even when they have a hue of their
            // own.
            DrawArt(kOtherBarArt, (hue == 0 || notoriety == 3 || notoriety == 4) ? 0 : hue, 0, 0, barFrame,
                    all);
        }
    }
    // Until a name has arrived only the base pictures are painted and the overlay is left alone.
    // An open name field lifts this, because the name in the record may be empty then.
    if (m_status.name.empty() && m_renameField == nullptr) return;
    Clear(m_frames[2].get());
    if (IsBarForm()) DrawBars(*m_frames[2]);
    DrawTexts();
}

void CStatusGump::DrawTexts() {
    std::int32_t w = 0, h = 0, b = 0;
    FontManager::CalcInfo(1, "Aq", w, h, b);
    const CMobile* mobile = Mobile();
    const bool player = mobile != nullptr && mobile->IsPlayer();
    const StatusRecord& s = m_status;
    // The drawn name is left out while the entry field holds it.
    const std::string name = m_renameField != nullptr ? std::string() : s.name;
    auto text = [](PixelBlock& into, std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
                   const std::string& line, std::int32_t clipWidth) {
        if (line.empty()) return;
        const SpanTarget target(plat::Surface16{into.width, into.height, into.width, into.Pixels()});
        // The clip cuts a long line at clipWidth, which keeps names on the bar within 138 pixels,
        // and never reaches past the block.
        const ClipRect clip{0, 0, std::min<std::int32_t>(clipWidth, into.width), into.height};
        FontManager::DrawString(x, y, font, hue, line.c_str(), target, clip);
    };
    PixelBlock& window = *m_frames[0];
    const std::int32_t full = window.width;
    auto pair = [](std::uint32_t a, std::uint32_t m) { return std::to_string(a) + "/" + std::to_string(m); };
    text(window, 86, b + 43, 1, kTextHue, name, full);
    text(window, 86, b + 98, 1, kTextHue, s.status != 0 ? "F" : "M", full);
    text(window, 86, b + 62, 1, kTextHue, std::to_string(s.strength), full);
    text(window, 86, b + 74, 1, kTextHue, std::to_string(s.dexterity), full);
    text(window, 86, b + 86, 1, kTextHue, std::to_string(s.intelligence), full);
    text(window, 173, b + 62, 1, kTextHue, pair(s.hitPoints, s.maxHitPoints), full);
    text(window, 173, b + 74, 1, kTextHue, pair(s.mana, s.maxMana), full);
    text(window, 173, b + 86, 1, kTextHue, pair(s.stamina, s.maxStamina), full);
    text(window, 173, b + 98, 1, kTextHue, std::to_string(s.money), full);
    text(window, 86, b + 110, 1, kTextHue, std::to_string(s.valueA), full);
    text(window, 173, b + 110, 1, kTextHue, std::to_string(s.valueB), full);
    PixelBlock& bar = *m_frames[1];
    if (IsPartyBar() || (player && Party().count > 0)) {
        // This wipes the picture Redraw has just painted for the player's bar, so it must run
        // after that step. What remains is the name line, with the bars coming from the overlay.
        Clear(&bar);
        if (player) {
            text(bar, 16, b + 4, 3, kSelfHue, "[* SELF *]", 138);
        } else {
            const std::int32_t hue = mobile != nullptr ? NotorietyHue(mobile->GetNotoriety()) : 0;
            text(bar, 16, b + 4, 3, static_cast<std::uint16_t>(hue), name, 138);
        }
    } else if (!player) {
        text(bar, 16, b + 14, 1, kTextHue, name, 138);
    }
}

void CStatusGump::EnableRename() {
    // A second status record while the field is open must not overwrite what has been typed so
    // far.
    if (m_renameField != nullptr) return;
    m_renameField = CreateGump<CInputControlGump>(this, 13, 12, 0, std::max(m_barWidth - 32, 0), 16,
                                                  std::uint8_t{0}, static_cast<std::int32_t>(kRenameLength),
                                                  std::uint16_t{1}, std::uint16_t{14}, true, false, false);
    m_renameField->m_text = m_status.name.substr(0, kRenameLength);
    m_renameField->m_caret = static_cast<std::int32_t>(m_renameField->m_text.size());
    m_renameField->Redraw();
    // Runs after m_renameField is set, so the drawn name disappears from beneath the field.
    Redraw();
}

void CStatusGump::HandleEnter() {
    if (m_renameField == nullptr) return;
    const std::string name = m_renameField->m_text;
    if (IsUnacceptableName(name.c_str())) {
        CGumpManager::ShowModalMessage("Unacceptable name.", nullptr, false, false, false);
    } else {
        // The new name is only sent; m_status keeps the old one until a status record brings
        // another.
        SendItemPacket(BuildRenamePacket(m_serial, name));
    }
    // Focus is given up in both cases, after a refused name as well as after a sent one.
    CGumpManager::KillFocus();
}

void CStatusGump::HandleMouseMove(std::int32_t, std::int32_t) {
    if (Targeting()) {
        MouseManager::SetCursorKind(19);
    } else {
        MouseManager::SetCursorForTarget(0);
    }
    // The mobile is marked for redrawing only when the pointer comes from another bar, not on
    // every move across this one.
    if (g_hovered != this) {
        g_hovered = this;
        if (const CMobile* mobile = Mobile()) DirtyDrawItem(mobile);
    }
}

void CStatusGump::TargetMobile() {
    const StatusGumpHooks& hooks = TheStatusGumpHooks();
    if (!hooks.targetMobile) return;
    // A mobile the cursor's kind does not allow is asked about first.
    if (const CMobile* mobile = Mobile(); mobile != nullptr && Config().notorietyQuery) {
        const std::uint8_t kind = PendingTarget().cursorFlags;
        // Only cursor kinds 1 and 2 have a check of their own; any other kind goes through without
        // a question.
        const bool allowed = kind == 1   ? mobile->AllowsTargetKind1()
                             : kind == 2 ? mobile->AllowsTargetKind2()
                                         : true;
        if (!allowed) {
            // As on the world view: the cursor goes while the question stands.
            if (TheMapGumpHooks().leaveTarget) TheMapGumpHooks().leaveTarget();
            ConfirmCriminalTarget(m_serial);
            return;
        }
    }
    hooks.targetMobile(m_serial);
}

std::uint32_t HoveredStatusSerial() {
    return g_hovered != nullptr ? g_hovered->m_serial : 0;
}

void CStatusGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    const PixelBlock* base = m_frames[IsBarForm() ? 1 : 0].get();
    if (base != nullptr) Blit(*base, m_x, m_y, clip);
    if (m_frames[2]) Blit(*m_frames[2], m_x, m_y, clip);
    // Children are drawn from last to first, so the first child ends up on top.
    for (CGump* child = m_lastChild; child != nullptr; child = child->m_prev) child->Draw(clip);
}

bool CStatusGump::HitTest(std::int32_t x, std::int32_t y) {
    const std::int32_t w = IsBarForm() ? m_barWidth : m_width, h = IsBarForm() ? m_barHeight : m_height;
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    // A party bar's frame holds little but text, so the pixel test below would miss most of it;
    // its whole rectangle counts as a hit.
    if (IsBarForm() && IsPartyBar()) return true;
    const PixelBlock* frame = m_frames[IsBarForm() ? 1 : 0].get();
    const std::size_t at =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    // Colour 0 is transparent, so a click there misses the gump. The index takes w as the row
    // length, which holds because each frame was made with the width of its form.
    return frame != nullptr && at < frame->pixels.size() && frame->pixels[at] != 0;
}

// Returns a copy, and a bar outside any group counts as a group of one, so callers can loop
// without a special case. Only the head keeps the member list.
std::vector<CStatusGump*> CStatusGump::Group() {
    if (m_groupHead == nullptr) return {this};
    return m_groupHead->m_members;
}

void CStatusGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_leftDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    MouseManager::SetCapture(this);
    if (Targeting()) TargetMobile();
    for (CStatusGump* bar : Group()) bar->BringToFront(false);
    // A second press before the first has timed out raises the state to 2. The double click itself
    // happens on release, so a drag in between can still cancel it.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTime = Now();
    }
}

void CStatusGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    const std::int32_t dx = x - m_dragAnchorX, dy = y - m_dragAnchorY;
    // Small jitter is not a drag: an offset of 4 still counts as a click, while 5 starts the drag
    // and drops the pending click.
    if ((std::abs(dx) > 4 || std::abs(dy) > 4) && m_clickState != 0) {
        m_dragStarted = true;
        m_clickState = 0;
    }
    if (!m_leftDown || !m_dragStarted) return;
    const std::int32_t oldX = m_x, oldY = m_y;
    Move(dx, dy, true);
    if (m_groupHead != nullptr) {
        // The others follow by the distance this bar really moved, measured after Move, so the
        // group keeps its shape. A docked bar returns here and looks for no new neighbour.
        for (CStatusGump* bar : Group())
            if (bar != this) bar->Move(m_x - oldX, m_y - oldY, false);
        return;
    }
    if (!IsBarForm()) return;
    // The candidate is sought afresh on every drag step, so pulling the bar away again undoes the
    // snap before the release. The first match in gump order wins.
    m_snapCandidate = nullptr;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        auto* other = dynamic_cast<CStatusGump*>(g);
        if (other == nullptr || other == this || !other->IsBarForm()) continue;
        const std::uint8_t side = SnapTest(*other);
        if (side == 0) continue;
        m_snapCandidate = other;
        m_snapSide = side;
        // Places the bar flush against the other: side 1 is right of it, 2 left, 4 below and 8
        // above. With the other at x 100 and a bar width of 150, side 1 gives x 250.
        std::int32_t tx = other->m_x, ty = other->m_y;
        if (side == 1) tx += other->m_barWidth;
        if (side == 2) tx -= m_barWidth;
        if (side == 4) ty += other->m_barHeight;
        if (side == 8) ty -= m_barHeight;
        m_x = tx;
        m_y = ty;
        break;
    }
}

std::uint8_t CStatusGump::SnapTest(const CStatusGump& other) const {
    const std::int32_t dx = m_x - other.m_x, dy = m_y - other.m_y;
    // The bars must overlap by their top left corners' distance before any side is considered.
    if (std::abs(dx) >= m_barWidth || std::abs(dy) >= m_barHeight) return 0;
    // The larger offset picks the axis: dx -80 with dy 10 means the left side, 2, if the bars
    // overlap. Equal offsets count as vertical. A side that already has a neighbour gives 0, so no
    // link is overwritten.
    if (std::abs(dy) < std::abs(dx)) {
        if (dx < 0) return other.m_leftBar == nullptr ? 2 : 0;
        return other.m_rightBar == nullptr ? 1 : 0;
    }
    if (dy < 0) return other.m_topBar == nullptr ? 8 : 0;
    return other.m_bottomBar == nullptr ? 4 : 0;
}

void CStatusGump::Dock() {
    CStatusGump* c = m_snapCandidate;
    m_snapCandidate = nullptr;
    if (c == nullptr) return;
    // Only the neighbour pairs that exist are linked.
    auto link = [](CStatusGump* a, CStatusGump* CStatusGump::*aSide, CStatusGump* b,
                   CStatusGump* CStatusGump::*bSide) {
        // Links are made in both directions, because LeaveGroup clears the neighbour's pointer
        // through this bar's own.
        if (a == nullptr || b == nullptr) return;
        a->*aSide = b;
        b->*bSide = a;
    };
    using G = CStatusGump;
    switch (m_snapSide) {
        case 1:
            link(c, &G::m_rightBar, this, &G::m_leftBar);
            // Docking can also close a corner: the bar to the right of c's upper neighbour lies
            // directly above this one, so those two are linked as well. The other sides do the
            // same with their own corners.
            if (c->m_topBar != nullptr) link(c->m_topBar->m_rightBar, &G::m_bottomBar, this, &G::m_topBar);
            if (c->m_bottomBar != nullptr)
                link(c->m_bottomBar->m_rightBar, &G::m_topBar, this, &G::m_bottomBar);
            break;
        case 2:
            link(c, &G::m_leftBar, this, &G::m_rightBar);
            if (c->m_topBar != nullptr) link(c->m_topBar->m_leftBar, &G::m_bottomBar, this, &G::m_topBar);
            if (c->m_bottomBar != nullptr)
                link(c->m_bottomBar->m_leftBar, &G::m_topBar, this, &G::m_bottomBar);
            break;
        case 4:
            link(c, &G::m_bottomBar, this, &G::m_topBar);
            if (c->m_leftBar != nullptr) link(c->m_leftBar->m_bottomBar, &G::m_rightBar, this, &G::m_leftBar);
            if (c->m_rightBar != nullptr)
                link(c->m_rightBar->m_bottomBar, &G::m_leftBar, this, &G::m_rightBar);
            break;
        case 8:
            link(c, &G::m_topBar, this, &G::m_bottomBar);
            if (c->m_leftBar != nullptr) link(c->m_leftBar->m_topBar, &G::m_rightBar, this, &G::m_leftBar);
            if (c->m_rightBar != nullptr) link(c->m_rightBar->m_topBar, &G::m_leftBar, this, &G::m_rightBar);
            break;
        default:
            return;
    }
    // A bar without a group becomes the head of a new one, with itself as first member, before
    // this bar is added.
    if (c->m_groupHead == nullptr) {
        c->m_groupHead = c;
        c->m_members = {c};
    }
    m_groupHead = c->m_groupHead;
    m_groupHead->m_members.push_back(this);
}

void CStatusGump::LeaveGroup() {
    if (m_groupHead != nullptr) {
        // Works on a copy, since the list belongs to the head, which may be this very bar.
        std::vector<CStatusGump*> rest = m_groupHead->m_members;
        std::erase(rest, this);
        for (CStatusGump* bar : rest) bar->m_groupHead = nullptr;
        // Two or more remaining bars stay one group under the first of them: if A leaves A, B, C,
        // then B heads B and C. This holds even if A stood between them. A single remaining bar is
        // free again.
        if (rest.size() >= 2) {
            for (CStatusGump* bar : rest) bar->m_groupHead = rest.front();
            rest.front()->m_members = rest;
        } else if (!rest.empty()) {
            rest.front()->m_members.clear();
        }
        m_groupHead = nullptr;
        m_members.clear();
    }
    if (m_leftBar != nullptr) m_leftBar->m_rightBar = nullptr;
    if (m_rightBar != nullptr) m_rightBar->m_leftBar = nullptr;
    if (m_topBar != nullptr) m_topBar->m_bottomBar = nullptr;
    if (m_bottomBar != nullptr) m_bottomBar->m_topBar = nullptr;
    m_leftBar = m_rightBar = m_topBar = m_bottomBar = nullptr;
}

void CStatusGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    // Releasing with Alt held takes the bar out of its group; the others keep their places.
    if (TheStatusGumpHooks().altDown && TheStatusGumpHooks().altDown()) LeaveGroup();
    if (m_snapCandidate != nullptr) Dock();
    MouseManager::ReleaseCaptureOf(this);
    m_leftDown = false;
    // Must come before the double click test, so that a press that turned into a drag or a long
    // hold does not count as one.
    if (m_dragStarted) {
        m_dragStarted = false;
        m_clickState = 0;
    }
    if (m_clickState == 2) {
        m_clickState = 0;
        DoubleClick();
    }
}

void CStatusGump::DoubleClick() {
    if (IsBarForm()) {
        if (m_object != nullptr && m_object->IsPlayer()) {
            Restore();
            // The overlay still holds the attribute bars, and Draw copies it in both forms, so
            // they would show on top of the full window.
            Clear(m_frames[2].get());
            // Docking is for the bar form only, so a restored window gives up its neighbours.
            LeaveGroup();
        } else {
            // For another mobile the double click is passed on to the server as one on the mobile
            // itself.
            SendItemPacket(BuildDoubleClickPacket(m_serial));
        }
        return;
    }
    LeaveGroup();
}

void CStatusGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // Each destructor leaves the group, so the members are taken from a copy.
    const std::vector<CStatusGump*> group = Group();
    for (CStatusGump* bar : group) DeleteGump(bar);
}

void CStatusGump::HandleMouseTick() {
    // The difference is unsigned, so it stays right when the millisecond counter wraps.
    if (m_clickState == 1 && Now() - m_pressTime > static_cast<std::uint32_t>(kDoubleClickTime))
        m_clickState = 0;
    // A button still held at a tick counts as a drag, so after that the bar follows even moves of
    // 4 pixels or less.
    if (m_leftDown) m_dragStarted = true;
}

void CStatusGump::HandleButtonPress(std::int32_t id) {
    // The buttons outlive the party membership; a press after the mobile has left only drops a
    // waiting request.
    if (!IsPartyBar()) {
        m_autoTarget = false;
        return;
    }
    if (id != 0 && id != 1) return;
    SendItemPacket(BuildTextCommandPacket(0x56, id == 0 ? "29" : "11"));
    // The command does not target by itself: Redraw picks up this request once a target cursor is
    // up.
    m_autoTarget = true;
    m_autoTargetSince = Now();
}

// Once the cursor is gone every waiting request is dropped, or the next cursor, raised for
// something else, would hit the mobile at once.
void CStatusGump::TargetCursorEnded() {
    for (CStatusGump* bar : AllBars()) bar->m_autoTarget = false;
}

CStatusGump* FindStatusGump(std::uint32_t serial) {
    for (CStatusGump* bar : AllBars())
        if (bar->m_serial == serial) return bar;
    return nullptr;
}

std::size_t StatusGumpCount() {
    return AllBars().size();
}

void RegisterStatusGumps() {
    GumpFactoryTable().status = [](CDrawItem* object, bool full) -> std::unique_ptr<CGump> {
        // The factory asks for the full form while the constructor takes the small one, hence the
        // negation.
        return std::make_unique<CStatusGump>(object, !full);
    };
    CGumpManager::Hooks().redrawStatus = [](CGump& gump) {
        if (auto* status = dynamic_cast<CStatusGump*>(&gump)) status->Redraw();
    };
}

void ItemWindowGameWindows::SetFeatureFlags(std::uint16_t flags) {
    NullGameWindowService::SetFeatureFlags(flags);
    ::SetFeatureFlags(flags);
}

void ItemWindowGameWindows::AddPartyButtons(std::uint32_t serial) {
    if (CStatusGump* bar = FindStatusGump(serial)) bar->AddPartyButtons();
}

bool ItemWindowGameWindows::HasStatusBar(std::uint32_t serial) {
    return FindStatusGump(serial) != nullptr;
}

void ItemWindowGameWindows::CloseStatusBar(std::uint32_t serial) {
    if (CStatusGump* bar = FindStatusGump(serial)) DeleteGump(bar);
}

void ItemWindowGameWindows::RedrawStatusBars(std::uint32_t serial) {
    // A copy: nothing in a redraw closes a bar today, but the list must not move under the walk.
    const std::vector<CStatusGump*> bars = AllBars();
    for (CStatusGump* bar : bars)
        if (bar->m_serial == serial) bar->Redraw();
}

void ItemWindowGameWindows::UpdateStatusBarAttributes(std::uint32_t serial, const MobileAttributes& a) {
    CStatusGump* bar = FindStatusGump(serial);
    if (bar == nullptr) return;
    // The record holds 16-bit values, so outliers are clamped instead of wrapping: 70000 becomes
    // 65535 and -5 becomes 0.
    auto u16 = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
    // Each pair is overwritten only if the message carried it, so a hits update leaves mana and
    // stamina as they were.
    if (a.hitsGiven) {
        bar->m_status.hitPoints = u16(a.hits);
        bar->m_status.maxHitPoints = u16(a.maxHits);
    }
    if (a.manaGiven) {
        bar->m_status.mana = u16(a.mana);
        bar->m_status.maxMana = u16(a.maxMana);
    }
    if (a.staminaGiven) {
        bar->m_status.stamina = u16(a.stamina);
        bar->m_status.maxStamina = u16(a.maxStamina);
    }
    bar->Redraw();
}

void ItemWindowGameWindows::UpdateStatusWindows(std::uint32_t serial, const StatusRecord& record,
                                                bool rename) {
    const std::vector<CStatusGump*> bars = AllBars();
    for (CStatusGump* bar : bars)
        if (bar->m_serial == serial) {
            bar->m_status = record;
            // The name lives in a 30-byte field.
            if (bar->m_status.name.size() > 30) bar->m_status.name.resize(30);
            // Comes after the record is stored, because the field starts with the name in
            // m_status. A bar form has no room for renaming and is skipped.
            if (rename && !bar->IsBarForm()) bar->EnableRename();
            bar->Redraw();
        }
}

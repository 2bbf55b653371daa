// The party manifest.
#include "shared/base/gumps/PartyGump.h"

#include <algorithm>
#include <cstdio>

#include "shared/base/gumps/FightingGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/PartyChatGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CParty.h"

namespace {
// Shows the party table as a window of ten numbered slots and turns its buttons into party packets
// or a prepared speech line. The picture is kept in two pixel blocks, the frame with slots and
// captions and an overlay with the loot caption, and Draw refreshes whichever no longer matches
// the party table or the check box. Each button carries an id that HandleButtonPress decodes. Kick
// and add buttons exist only for a leader and are made or deleted when leadership changes. The end
// of the file connects the party to the speech line and the gump factory through hooks.
constexpr std::int32_t kFrameArt = 2600, kSlotArt = 1141;
constexpr std::int32_t kTellArt = 4029, kTellPressed = 4031, kTellHover = 4030;
constexpr std::int32_t kKickArt = 4017, kKickPressed = 4019, kKickHover = 4018;
constexpr std::int32_t kLeaveArt = 4014, kLeavePressed = 4016, kLeaveHover = 4015;
constexpr std::int32_t kAddArt = 4008, kAddPressed = 4010, kAddHover = 4009;
constexpr std::int32_t kLootOff = 4002, kLootOn = 4009;
constexpr std::int32_t kOkArt = 249, kOkPressed = 248, kOkHover = 247;
constexpr std::int32_t kCancelArt = 243, kCancelPressed = 241;
constexpr std::uint16_t kTextHue = 902;
constexpr std::int32_t kSlotRow = 25, kFirstRow = 50;
constexpr std::size_t kShownNameLength = 30;
constexpr char kNoOneThere[] = "There is no one in that party slot.";
constexpr char kNotInParty[] = "You are not in a party.";
constexpr char kNotLeader[] = "You are not the party leader. You shouldn't have this button.";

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

void SystemLine(const char* text) {
    ShowSystemMessage(0, 3, text);
}

std::uint32_t PlayerSerial() {
    // Without a record for the current connection the serial is 0.
    const ShardConnection* record = Connections::Find(Connections::CurrentConnection().get());
    return record != nullptr ? record->playerSerial : 0;
}

// The hook may be unset, which counts as no target cursor being up.
bool Targeting() {
    return EntryTargeting().targeting && EntryTargeting().targeting();
}

// The speech line prepared for a party line: `text` in the party mode, drawn again.
void PreparePartyLine(std::u16string_view text) {
    // Without a speech line, the Tell and message buttons have no effect.
    CInputWindow* line = InputWindow();
    if (line == nullptr) return;
    line->SetText(text);
    line->SetSpeechMode(SpeechMode::Party);
    line->Redraw();
}

// Makes a push button that hands its press to the parent and carries the id in m_value, with
// m_reportsValue set. One callback thus serves all the manifest's buttons, and the parent tells
// them apart by id.
CButtonGump* IdButton(CGump* parent, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t art,
                      std::int32_t pressed, std::int32_t hover) {
    CButtonGump* button = CreateGump<CButtonGump>(
        parent, x, y, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) b.m_parent->ForwardButtonPress();
        },
        art, pressed, 0);
    button->m_artHover = hover;
    button->m_value = id;
    button->m_reportsValue = true;
    return button;
}

SpanTarget TargetOf(PixelBlock& block) {
    // The target draws straight into the block's pixels, so the block must outlive it.
    return SpanTarget(plat::Surface16{block.width, block.height, block.width, block.Pixels()});
}

// Text drawn with its top at y (its baseline below by the font's depth).
void DrawText(PixelBlock& block, std::int32_t x, std::int32_t y, std::int32_t font, const std::string& text) {
    std::int32_t w = 0, h = 0, baseline = 0;
    FontManager::CalcInfo(font, text.c_str(), w, h, baseline);
    const SpanTarget target = TargetOf(block);
    FontManager::DrawString(x, y + baseline, font, kTextHue, text.c_str(), target, target.Bounds());
}

std::int32_t TextWidth(std::int32_t font, const std::string& text) {
    std::int32_t w = 0, h = 0, baseline = 0;
    FontManager::CalcInfo(font, text.c_str(), w, h, baseline);
    return w;
}

}  // namespace

// Looks up the current connection's player on each call, so the answer follows a change of
// connection or party table.
bool PlayerInParty() {
    return Party().IsMember(PlayerSerial());
}

// Slots count from 0 but are shown from 1, so slot 0 reads "[1] Name". An empty slot keeps its
// number with nothing after it, and an index past the table gives an empty string.
std::string PartySlotText(std::size_t i) {
    if (i >= CParty::kMaxMembers) return {};
    const std::string& name = Party().slots[i].name;
    char text[64];
    // The name is cut to 30 characters; with "[10] " before it that makes 35, well inside the 64
    // byte buffer.
    std::snprintf(text, sizeof text, "[%zu] %s", i + 1, name.substr(0, kShownNameLength).c_str());
    return text;
}

// The window is centred on the screen, and both pixel blocks take its full size, so they can be
// blitted at the same place. The controls come before the two redraws because the overlay caption
// reads the loot check box.
PartyGump::PartyGump() : CGump(0, 0, nullptr, nullptr, 2, ArtWidth(203) + ArtWidth(202) + 455, kHeight) {
    m_debugName = "PartyGump";
    m_x = (CGumpManager::WindowWidth() - m_width) / 2;
    m_y = (CGumpManager::WindowHeight() - m_height) / 2;
    m_pitch = m_width;
    for (auto& frame : m_frames)
        frame = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                             static_cast<std::uint16_t>(m_height));
    CGumpManager::partyGump = this;

    const CParty& party = Party();
    // Each Tell button's id is kTell plus its slot index, and its row follows the same index: slot
    // 3 sits at y = 50 + 25 * 3 = 125.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(CParty::kMaxMembers); ++i)
        IdButton(this, kTell + i, 35, kFirstRow + kSlotRow * i, kTellArt, kTellPressed, kTellHover);
    CreateKickButtons();
    IdButton(this, kMessage, 70, 310, kTellArt, kTellPressed, kTellHover);
    m_lootToggle = CreateGump<CToggleControlGump>(this, 70, 335, 0, kLootOff, kLootOn, 2, kTextHue, "",
                                                  party.canLoot != 0, 0, 0);
    IdButton(this, kLeave, 70, 360, kLeaveArt, kLeavePressed, kLeaveHover);
    CreateAddMemberButton();
    const std::int32_t okWidth = ArtWidth(kOkArt), cancelWidth = ArtWidth(kCancelArt);
    // OK stands one button width left of where it would be centred.
    IdButton(this, kOk, (kFrameWidth - okWidth) / 2 - okWidth, 430, kOkArt, kOkPressed, kOkHover);
    IdButton(this, kCancel, 425 - 3 * cancelWidth, 430, kCancelArt, kCancelPressed, 0);
    // Remembers the loot setting as it was on opening, so OK can tell whether the player changed
    // it.
    m_lastLootSent = party.canLoot;
    RedrawFrame();
    RedrawOverlay();
}

PartyGump::~PartyGump() {
    if (CGumpManager::partyGump == this) CGumpManager::partyGump = nullptr;
}

bool PartyGump::LootToggleOn() const {
    return m_lootToggle != nullptr && m_lootToggle->m_isOn;
}

// Holds what the frame's picture depends on, the leader flag and the slot names, such as
// "L|Ann|Bob" followed by a bar for each empty slot. Anything new that RedrawFrame draws from the
// party table must be added here, or Draw will not notice its change.
std::string PartyGump::ContentKey() const {
    std::string key(Party().isLeader ? "L" : "M");
    for (const PartySlot& slot : Party().slots) {
        key += '|';
        key += slot.name;
    }
    return key;
}

void PartyGump::RedrawFrame() {
    PixelBlock& frame = *m_frames[0];
    // Wipes the old picture first; otherwise longer names or leader captions from before would
    // show through.
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArtFrameRect(0, 0, kFrameWidth, kHeight, kFrameArt, frame, false);
    const std::int32_t slotWidth = ArtWidth(kSlotArt), slotHeight = ArtHeight(kSlotArt);
    // The slots sit 45 pixels right of centre, which leaves room for the button columns at x = 35
    // and x = 80.
    const std::int32_t slotX = (kFrameWidth - slotWidth) / 2 + 45;
    for (std::size_t i = 0; i < CParty::kMaxMembers; ++i) {
        const std::int32_t y = kFirstRow + kSlotRow * static_cast<std::int32_t>(i);
        DrawGumpArt(SpanCopyNonZero, kSlotArt, slotX, y, frame.Pixels(), frame.width, frame.height);
        const std::string text = PartySlotText(i);
        std::int32_t w = 0, h = 0, baseline = 0;
        FontManager::CalcInfo(2, text.c_str(), w, h, baseline);
        // Centres the text in the slot art: in a slot 200 wide, a text of 80 starts 60 pixels in.
        DrawText(frame, slotX + (slotWidth - w) / 2, y + (slotHeight - h) / 2, 2, text);
    }
    // The buttons below the slots start at x = 70, so this leaves 10 pixels between a button as
    // wide as the add art and its caption.
    const std::int32_t textX = ArtWidth(kAddArt) + 80;
    const std::string title = "Party Manifest";
    DrawText(frame, (kFrameWidth - TextWidth(2, title)) / 2, 20, 2, title);
    DrawText(frame, 40, 30, 1, "Tell");
    DrawText(frame, textX, 307, 2, "Send the party a message");
    if (Party().isLeader) {
        DrawText(frame, textX, 360, 2, "Disband the party");
        DrawText(frame, 80, 30, 1, "Kick");
        DrawText(frame, textX, 385, 2, "Add New Member");
    } else {
        DrawText(frame, textX, 360, 2, "Leave the party");
    }
    // Stored after drawing, so Draw redraws only when the table differs from what is now shown.
    m_drawnKey = ContentKey();
}

// The loot caption has its own block so that a click on the check box repaints one line of text
// and not the whole frame.
void PartyGump::RedrawOverlay() {
    PixelBlock& overlay = *m_frames[1];
    std::fill(overlay.pixels.begin(), overlay.pixels.end(), std::uint16_t{0});
    // Keeps the state the caption was drawn for; Draw compares it with the check box.
    m_overlayLootState = LootToggleOn();
    DrawText(overlay, ArtWidth(kAddArt) + 80, 334, 2,
             m_overlayLootState ? "Party can loot me" : "Party CANNOT loot me");
    m_overlayDrawn = true;
}

// Also callable from outside through ClearPartyOverlay; the caption comes back at the next draw
// because m_overlayDrawn is false.
void PartyGump::ClearOverlay() {
    std::fill(m_frames[1]->pixels.begin(), m_frames[1]->pixels.end(), std::uint16_t{0});
    m_overlayDrawn = false;
}

void PartyGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    // The caption follows the check box; the slots follow the party table.
    if (LootToggleOn() != m_overlayLootState) ClearOverlay();
    if (!m_overlayDrawn) RedrawOverlay();
    // Changes to the table made elsewhere need no call to this window; they are found here on the
    // next visible draw.
    if (ContentKey() != m_drawnKey) RedrawFrame();
    // The frame goes first, since the overlay lies on it. The children follow from last to first,
    // so the first child ends up on top.
    BlitItemWindowFrame(*this, *m_frames[0], clip);
    BlitItemWindowFrame(*this, *m_frames[1], clip);
    for (CGump* child = m_lastChild; child != nullptr; child = child->m_prev) child->Draw(clip);
}

// Safe to repeat: a slot that already has its button is skipped. It reads the party table's leader
// flag, so that flag must be set before the call.
void PartyGump::CreateKickButtons() {
    if (!Party().isLeader) return;
    for (std::size_t i = 0; i < CParty::kMaxMembers; ++i)
        if (m_kickButtons[i] == nullptr)
            m_kickButtons[i] = IdButton(this, kKick + static_cast<std::int32_t>(i), 80,
                                        kFirstRow + kSlotRow * static_cast<std::int32_t>(i), kKickArt,
                                        kKickPressed, kKickHover);
}

void PartyGump::DeleteKickButtons() {
    for (std::size_t i = 0; i < CParty::kMaxMembers; ++i) {
        if (m_kickButtons[i] != nullptr) DeleteGump(m_kickButtons[i]);
        // Set to null so that CreateKickButtons can fill the slot again and no deleted button is
        // reached.
        m_kickButtons[i] = nullptr;
    }
}

void PartyGump::CreateAddMemberButton() {
    // Index 10 of m_kickButtons belongs to the add button. The kick loops run up to kMaxMembers,
    // so a larger table would need this button moved elsewhere.
    if (!Party().isLeader || m_kickButtons[10] != nullptr) return;
    m_kickButtons[10] = IdButton(this, kAdd, 70, 385, kAddArt, kAddPressed, kAddHover);
}

void PartyGump::DeleteAddMemberButton() {
    if (m_kickButtons[10] != nullptr) DeleteGump(m_kickButtons[10]);
    m_kickButtons[10] = nullptr;
}

void PartyGump::HandleButtonPress(std::int32_t id) {
    CParty& party = Party();
    if (id >= kTell && id < kTell + 10) {
        // n counts members from 1, so the 9 must stay one less than kTell: with kTell at 10, id 12
        // gives member 3, found in slots[2].
        const std::int32_t n = id - 9;
        if (party.slots[static_cast<std::size_t>(n - 1)].serial == 0) {
            SystemLine(kNoOneThere);
            return;
        }
        // The rest the player types becomes a private message to member n.
        std::u16string line;
        // For member 3 the line becomes "3 ", with the player's words to follow.
        for (char c : std::to_string(n)) line.push_back(static_cast<char16_t>(c));
        line.push_back(u' ');
        PreparePartyLine(line);
        return;
    }
    if (id >= kKick && id < kKick + 10) {
        // The empty slot is checked first, so it gets its own message whether or not the player
        // leads.
        const std::uint32_t serial = party.slots[static_cast<std::size_t>(id - kKick)].serial;
        if (serial == 0) {
            SystemLine(kNoOneThere);
        } else if (!party.isLeader) {
            SystemLine(kNotLeader);
        } else {
            // The member is taken out of the local table at once, without waiting for a reply, and
            // the frame is redrawn from the shortened list.
            SendPartyRemoveMemberPacket(serial);
            party.RemoveSerial(serial);
            RedrawFrame();
        }
        return;
    }
    switch (id) {
        case kAdd:
            // The server asks the player to pick the new member with a target cursor.
            if (!Targeting()) SendPartyAddMemberPacket(0);
            break;
        case kMessage:
            // The line starts with a space and no member number, unlike the one a Tell button
            // prepares, so it is meant for the whole party.
            if (PlayerInParty())
                PreparePartyLine(u" ");
            else
                SystemLine(kNotInParty);
            break;
        case kLeave:
            // Leaving is a removal of the player's own serial, and a leader's "Disband the party"
            // sends the same packet. The party table is not changed here.
            if (PlayerInParty()) {
                SendPartyRemoveMemberPacket(PlayerSerial());
                RedrawFrame();
            } else {
                SystemLine(kNotInParty);
            }
            break;
        case kCancel:
            // The check box is dropped with the window, so party.canLoot keeps its earlier value;
            // closing with a right click does the same.
            DeleteGump(this);
            break;
        case kOk: {
            // The choice is stored even outside a party, but sent only to a party and only if
            // changed: opened with 1 and switched off, it sends 0. The window is deleted last
            // because its members are used until then.
            const std::uint8_t loot = LootToggleOn() ? 1 : 0;
            party.canLoot = loot;
            if (PlayerInParty() && loot != m_lastLootSent) {
                SendPartyCanLootPacket(loot);
                m_lastLootSent = loot;
            }
            DeleteGump(this);
            break;
        }
        default:
            break;
    }
}

// The press point is kept in the window's own anchor fields, while this struct holds only the
// flag. Both the manifest and the party chat drag through it.
void PartyWindowDrag::Press(CGump& window, std::int32_t x, std::int32_t y) {
    window.BringToFront(false);
    active = true;
    window.m_dragAnchorX = x;
    window.m_dragAnchorY = y;
}

void PartyWindowDrag::Drag(CGump& window, std::int32_t x, std::int32_t y) const {
    // Passes on the distance from the press point: pressed at (10, 5) and dragged to (14, 5), it
    // gives Move (4, 0). Without a press before it, a drag does nothing.
    if (active) window.Move(x - window.m_dragAnchorX, y - window.m_dragAnchorY, true);
}

void PartyWindowDrag::Release() {
    active = false;
    MouseManager::SetCapture(nullptr);
}

void PartyGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_drag.Press(*this, x, y);
}

void PartyGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    m_drag.Drag(*this, x, y);
}

void PartyGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_drag.Release();
}

void PartyGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    // As in the party chat, the capture is released before the window goes.
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

// Null when no manifest is open; the callers here test for that.
PartyGump* OpenManifest() {
    return dynamic_cast<PartyGump*>(CGumpManager::partyGump);
}

// Opens without asking whether the player is in a party, unlike the party chat. An open manifest
// is kept with its check box as the player left it, and brought back within the screen.
PartyGump* OpenPartyGump() {
    if (PartyGump* open = OpenManifest()) {
        open->BringToFront(false);
        open->ClampToScreen();
        return open;
    }
    PartyGump* manifest = CreateGump<PartyGump>(nullptr);
    manifest->m_lastLootSent = Party().canLoot;
    return manifest;
}

// Only the buttons change here; the captions beside them follow at the next draw, when the key's
// first letter differs. With leader true, buttons appear only if the party table's own flag
// agrees.
void ItemWindowGameWindows::SetManifestLeaderButtons(bool leader) {
    PartyGump* manifest = OpenManifest();
    if (manifest == nullptr) return;
    if (leader) {
        manifest->CreateKickButtons();
        manifest->CreateAddMemberButton();
    } else {
        manifest->DeleteKickButtons();
        manifest->DeleteAddMemberButton();
    }
}

void ItemWindowGameWindows::AddPartyChatMessage(const std::u16string& line) {
    // A line that arrives while no party chat is open is not kept here for later.
    if (auto* chat = dynamic_cast<CPartyChatGump*>(CGumpManager::partyChatGump)) chat->AddMessage(line);
}

void ItemWindowWorldServices::ClearPartyOverlay() {
    if (PartyGump* manifest = OpenManifest()) manifest->ClearOverlay();
}

// The hooks read the party table when they are called, so registering once is enough, however the
// party changes afterwards.
void RegisterPartyWindows() {
    GumpFactoryTable().fighting = [](std::int32_t x, std::int32_t y) -> std::unique_ptr<CGump> {
        return std::make_unique<CFightingGump>(x, y);
    };
    InputWindowHooks& hooks = CInputWindow::Hooks();
    hooks.inParty = PlayerInParty;
    hooks.partyMember = [](std::int32_t n) -> std::optional<PartyMemberView> {
        // n is the number typed before a private message, counted from 1, so 1 reads slots[0]. A
        // number out of range and an empty slot both give no member.
        if (n < 1 || n > static_cast<std::int32_t>(CParty::kMaxMembers)) return std::nullopt;
        const PartySlot& slot = Party().slots[static_cast<std::size_t>(n - 1)];
        if (slot.serial == 0) return std::nullopt;
        return PartyMemberView{slot.serial, slot.name};
    };
    hooks.invitationPending = [] { return Party().invitationPending; };
    // Drops only the pending flag; invitingLeader keeps its value.
    hooks.forgetInvitation = [] { Party().invitationPending = false; };
    hooks.invitingLeader = [] { return Party().invitingLeader; };
    hooks.partyCanLoot = [] { return Party().canLoot != 0; };
    // A targeting hook set earlier stays in place.
    if (!hooks.targeting) hooks.targeting = Targeting;
}

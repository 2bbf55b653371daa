// PartyGump: the party manifest. Ten member slots with their tell buttons (and, for the
// leader, kick buttons), the loot permission, and the buttons that message, leave or disband
// the party and add a member. At most one is open (CGumpManager::partyGump).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CToggleControlGump;

// The party windows are dragged by any point of theirs: a press brings the window to the front
// and anchors the drag, the release ends it and the mouse capture.
struct PartyWindowDrag {
    void Press(CGump& window, std::int32_t x, std::int32_t y);
    void Drag(CGump& window, std::int32_t x, std::int32_t y) const;
    void Release();
    bool active = false;
};

class PartyGump final : public CGump {
public:
    // The frame's size; the window is wider by the widths of arts 203 and 202 and 5 more.
    static constexpr std::int32_t kFrameWidth = 450, kHeight = 480;
    // Button ids: tell 10 + i, kick 20 + i, add 50, message 60, leave 70, cancel 98, OK 99.
    static constexpr std::int32_t kTell = 10, kKick = 20, kAdd = 50, kMessage = 60, kLeave = 70, kCancel = 98,
                                  kOk = 99;

    PartyGump();
    ~PartyGump() override;

    bool IsPartyGump() const override { return true; }
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleButtonPress(std::int32_t id) override;

    // The kick buttons and the add-member button exist only while the player leads.
    void CreateKickButtons();
    void DeleteKickButtons();
    void CreateAddMemberButton();
    void DeleteAddMemberButton();
    // The loot caption goes; the next drawing writes it again.
    void ClearOverlay();

    bool LootToggleOn() const;
    CToggleControlGump* LootToggle() const { return m_lootToggle; }
    CButtonGump* KickButton(std::size_t i) const {
        return i < m_kickButtons.size() ? m_kickButtons[i] : nullptr;
    }

    std::uint8_t m_lastLootSent = 1;

private:
    // Frame 0 drawn anew: the nine-piece frame, the slots and the fixed texts.
    void RedrawFrame();
    void RedrawOverlay();
    // What the frames show; they are drawn again only when it changed.
    std::string ContentKey() const;

    // Kick buttons of the ten slots, then the add-member button; children, owned by the tree.
    std::array<CButtonGump*, 11> m_kickButtons{};
    CToggleControlGump* m_lootToggle = nullptr;
    std::string m_drawnKey;
    bool m_overlayDrawn = false;
    bool m_overlayLootState = false;
    PartyWindowDrag m_drag;
};

// Raises the open manifest (releasing the keyboard focus) and keeps it on the screen, else
// opens one centred, its last loot permission sent taken from the party table.
PartyGump* OpenPartyGump();
// The open manifest, if any.
PartyGump* OpenManifest();
// True when the player's serial (the current connection's) is one of the members'.
bool PlayerInParty();
// Slot i as the manifest shows it: "[i + 1] name", the name cut at 30 characters.
std::string PartySlotText(std::size_t i);

// Fills the manifest's and the party chat's parts of the game-window services, the fighting
// window's slot of the factory table and the party questions of the speech line.
void RegisterPartyWindows();

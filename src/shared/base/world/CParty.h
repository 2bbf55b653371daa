// CParty: the player's party as the server last described it. The party packets write it;
// the party manifest, the party chat, the typed party commands and the drawing read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct PartySlot {
    std::uint32_t serial = 0;  // 0: empty
    std::string name;          // at most kMaxNameLength characters
};

class CParty {
public:
    static constexpr std::size_t kMaxMembers = 10;
    // A slot's name lives in 32 bytes and uses at most 30 characters.
    static constexpr std::size_t kMaxNameLength = 30;

    // True when the serial is one of the member serials (0 never is).
    bool IsMember(std::uint32_t serial) const;
    // The slot of a member, or -1.
    int SlotOf(std::uint32_t serial) const;
    // Empties the member table; the flags stay.
    void Clear();
    // Stores a member in slot `slot` (< kMaxMembers) and counts it; the name is cut to fit.
    void SetMember(std::size_t slot, std::uint32_t serial);
    void SetName(std::size_t slot, std::string name);

    std::array<PartySlot, kMaxMembers> slots{};
    std::size_t count = 0;
    // The player leads the party: the manifest shows the kick and add-member buttons.
    bool leader = false;
    // The leader whose invitation waits for "accept" or "decline".
    std::uint32_t invitingLeader = 0;
    bool invitationPending = false;
    // "Party can loot me".
    std::uint8_t canLoot = 0;
};

CParty& Party();
// Back to no party and every flag clear.
void ResetParty();

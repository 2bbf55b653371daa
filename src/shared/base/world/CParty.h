// CParty: the player's party as the server last described it. The party packets write it;
// the party manifest, the party chat, the typed party commands and the drawing read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct PartySlot {
    std::uint32_t serial = 0;  // 0: empty
    std::string name;          // at most CParty::kMaxNameBytes bytes
};

class CParty {
public:
    static constexpr std::size_t kMaxMembers = 10;
    // A slot's name lives in 32 bytes with its terminator; the manifest shows at most 30.
    static constexpr std::size_t kMaxNameBytes = 31;

    // Ten empty slots, no invitation, the player may be looted and may gather a party; an
    // open manifest loses its loot caption.
    CParty();

    // True when the serial is one of the member serials (0 never is).
    bool IsMember(std::uint32_t serial) const;
    // The slot of a member, or -1.
    int SlotOf(std::uint32_t serial) const;
    // Empties the member table (the flags stay); an open manifest loses its loot caption.
    void Clear();
    // Stores a member in slot `slot` (< kMaxMembers) and counts it.
    void SetMember(std::size_t slot, std::uint32_t serial);
    // The name ends at its first zero byte; a longer one is cut to kMaxNameBytes with a log line.
    void SetName(std::size_t slot, std::string_view name);
    // Every slot holding `serial` becomes empty.
    void RemoveSerial(std::uint32_t serial);

    std::array<PartySlot, kMaxMembers> slots{};
    std::size_t count = 0;
    // The player leads the party, or is in none and may invite: the manifest shows the kick and
    // add-member buttons.
    bool isLeader = true;
    // The leader whose invitation waits for "accept" or "decline".
    std::uint32_t invitingLeader = 0;
    bool invitationPending = false;
    // "Party can loot me".
    std::uint8_t canLoot = 1;
};

CParty& Party();
// Back to the start: no party, no invitation, loot allowed, leader.
void ResetParty();

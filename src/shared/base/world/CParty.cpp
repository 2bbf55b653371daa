// CParty: the player's party as the server last described it.
#include "shared/base/world/CParty.h"

bool CParty::IsMember(std::uint32_t serial) const {
    return SlotOf(serial) >= 0;
}

int CParty::SlotOf(std::uint32_t serial) const {
    if (serial == 0) return -1;
    for (std::size_t i = 0; i < kMaxMembers; ++i)
        if (slots[i].serial == serial) return static_cast<int>(i);
    return -1;
}

void CParty::Clear() {
    slots = {};
    count = 0;
}

void CParty::SetMember(std::size_t slot, std::uint32_t serial) {
    if (slot >= kMaxMembers) return;
    slots[slot] = PartySlot{serial, {}};
    if (slot + 1 > count) count = slot + 1;
}

void CParty::SetName(std::size_t slot, std::string name) {
    if (slot >= kMaxMembers) return;
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    slots[slot].name = std::move(name);
}

CParty& Party() {
    static CParty party;
    return party;
}

void ResetParty() {
    Party() = CParty{};
}

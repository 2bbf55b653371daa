// CParty: the player's party as the server last described it.
#include "shared/base/world/CParty.h"

#include <algorithm>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/world/WorldServices.h"

// Keeps a fixed table of member serials and names, with serial 0 marking an empty slot. One
// instance, reached through Party(), holds it all, and construction as well as Clear() also wipes
// the world side's party overlay.
CParty::CParty() {
    WorldSide().ClearPartyOverlay();
}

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
    WorldSide().ClearPartyOverlay();
}

// Storing a serial empties the slot's name, so SetName has to come after this. On an empty table,
// slot 4 gives count 5 although slots 0 to 3 are empty.
void CParty::SetMember(std::size_t slot, std::uint32_t serial) {
    if (slot >= kMaxMembers) return;
    slots[slot] = PartySlot{serial, {}};
    if (slot + 1 > count) count = slot + 1;
}

void CParty::SetName(std::size_t slot, std::string_view name) {
    if (slot >= kMaxMembers) return;
    name = name.substr(0, std::min(name.find('\0'), name.size()));
    if (name.size() > kMaxNameBytes) {
        QZReport::warning("CParty: a member name of %zu bytes is cut to %zu.\n", name.size(), kMaxNameBytes);
        name = name.substr(0, kMaxNameBytes);
    }
    slots[slot].name = std::string(name);
}

// Gaps in the middle stay, so slot numbers hold; only empty slots at the end lower count.
void CParty::RemoveSerial(std::uint32_t serial) {
    if (serial == 0) return;
    for (PartySlot& slot : slots)
        if (slot.serial == serial) slot = PartySlot{};
    while (count > 0 && slots[count - 1].serial == 0) --count;
}

CParty& Party() {
    static CParty party;
    return party;
}

void ResetParty() {
    Party() = CParty{};
}

// Fuzz target: the extended command handler (0xBF) and its party commands through the
// dispatcher. data[0] picks the connection (bit 0: another shard's), whether there is a
// player (bit 1) and which objects are known (bit 2: odd serials); the rest is the packet's
// body from the sub-command on. No access out of bounds, at most ten party members, and
// never more 0x34 requests than members.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shared/base/foundation/Services.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/ObjectService.h"

namespace {
class FuzzObjects final : public ObjectService {
public:
    void ExpireSavedBarks() override {}
    void UpdateMovement() override {}
    std::optional<bool> PlayerWarFlag() override { return std::nullopt; }
    void ApplyPlayerWarFlag(bool) override {}
    bool PlayerIsGhost() override { return false; }
    void FreeObjLinkList() override {}
    bool ObjectExists(std::uint32_t serial) override { return oddKnown && (serial & 1) != 0; }
    bool SetPlayerWalkKey(std::size_t, std::uint32_t) override { return player; }
    bool AddPlayerWalkKey(std::uint32_t) override { return player; }
    bool player = false;
    bool oddKnown = false;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzObjects objects;
    static const bool ready = [] {
        GetNetSettings().localAddress = 0x7F000001;
        RegisterHandlers();
        ServiceHub().objects = &objects;
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 0xFFFF - 2) return 0;
    objects.player = (data[0] & 2) != 0;
    objects.oddKnown = (data[0] & 4) != 0;
    Connections::shutdown();
    ResetParty();
    auto main = std::make_shared<CClientSock>();
    auto other = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = main;
    Connections::Append(main).playerSerial = 1;
    Connections::Append(other);

    // An exact-size packet, so that a read past its end is an access out of bounds.
    const std::size_t length = size + 2;
    std::vector<std::uint8_t> packet{0xBF, static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length)};
    packet.insert(packet.end(), data + 1, data + size);
    ((data[0] & 1) != 0 ? other : main)->DispatchPacket(packet);

    if (Party().count > CParty::kMaxMembers) std::abort();
    if (main->SendLength() > 10 * CParty::kMaxMembers) std::abort();
    return 0;
}

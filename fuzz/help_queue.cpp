// Fuzz target: the staff help queue's packets. data[0] picks the call 0xC3 (even) or the count
// 0xCB (odd); the rest is the body after the id and the length. A call read whole becomes a
// page that must stay within its bound and carry no '<' but its own "<BR>"; the names stay
// within their fields.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "core/ByteReader.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/handlers/HelpQueueHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"

namespace {
void CheckPage(const QueueCall& call) {
    if (call.customerName.size() > kQueueNameMax || call.callShard.size() > kQueueShardMax ||
        call.tag.size() > kQueueTagSize)
        std::abort();
    const std::u16string page = BuildQueuePage(call);
    if (page.size() > kQueuePageMax) std::abort();
    for (std::size_t at = page.find(u'<'); at != std::u16string::npos; at = page.find(u'<', at + 1)) {
        // A cut page may end inside its own last "<BR>".
        const std::u16string_view rest = std::u16string_view(page).substr(at, 4);
        if (std::u16string_view(u"<BR>").substr(0, rest.size()) != rest) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFF0) return 0;
    const std::span<const std::uint8_t> body(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        velmor::ByteReader reader(body);
        if (!reader.skip(4).ok()) return 0;
        const auto callId = reader.readU32BE();
        if (!callId.ok() || *callId == kQueueNoCall) return 0;
        const velmor::Result<QueueCall> call = ReadQueueCall(*callId, reader);
        if (call.ok()) CheckPage(*call);
        return 0;
    }
    static std::shared_ptr<CClientSock> socket = std::make_shared<CClientSock>();
    static ShardConnection record;
    std::shared_ptr<CClientSock> retired;
    PacketContext context{.id = PacketId::GlobalQueueCount,
                          .connection = *socket,
                          .record = record,
                          .mainConnection = socket,
                          .retiredConnection = retired,
                          .login = GetLoginLink()};
    (void)HandleGlobalQueueCountPacket(context, velmor::ByteReader(body));
    return 0;
}

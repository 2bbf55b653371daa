// Fuzz target: a staff-chat byte stream, handed to the connection's receive buffer in chunks
// and split into lines for the protocol. data[0] picks the chunk size and whether a GM chat is
// open; a question is answered with Yes, so a "/i" line opens the chat and later lines reach it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "shared/base/chat/GMChatSession.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/net/CGMSSock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        GMSLink::SetLineHandler(HandleGMSLine);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 0x30000) return 0;
    ResetStaffChatState();
    StaffChatHooks& hooks = GetStaffChatHooks();
    hooks.openGMChat = OpenGMChatSession;
    hooks.askQuestion = [](const char*, std::int32_t, std::int32_t, std::function<void(bool)> answer) {
        answer(true);
    };
    hooks.showNotice = [](const char*, std::int32_t, std::int32_t) {};
    if ((data[0] & 0x80) != 0) OpenGMChatSession(1, u"Ann");
    static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 64, 4096, 65536, 200000};
    const std::size_t chunk = kChunks[data[0] & 7];
    auto sock = std::make_unique<CGMSSock>();
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t taken = sock->InjectReceived(rest.first(std::min(chunk, rest.size())));
        sock->SplitLines();
        if (taken == 0 && sock->ReceiveLength() == CGMSSock::kBufferSize) std::abort();  // a stall
        rest = rest.subspan(taken);
    }
    HandleGMSLineBytes(std::span<const std::uint8_t>(data + 1, size - 1));
    if (GMChatSession* chat = OpenGMChat()) {
        if (chat->name().size() > kMaxGMNameUnits) std::abort();
    }
    ResetStaffChatState();
    return 0;
}

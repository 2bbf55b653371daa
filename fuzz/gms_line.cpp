// Fuzz target: a staff-chat byte stream, handed to the connection's receive buffer in chunks
// and split into lines for the protocol, with the real messenger stores behind "/s", "/b" and
// "/r". data[0] picks the chunk size, whether a GM chat is open and whether the messages
// window is; a question is answered with Yes, so a "/i" line opens the chat and later lines
// reach it. After every line the stores must still be sorted (marked addresses first), within
// their limits and hold only bounded fields.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "shared/base/chat/GMChatSession.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/net/CGMSSock.h"

namespace {

// The units looked at.
std::size_t CheckField(const std::u16string& field) {
    if (field.size() > kMessengerFieldUnits || field.find(u'\0') != std::u16string::npos) std::abort();
    return field.size();
}

// The records and field units looked at.
std::size_t CheckStores() {
    std::size_t visited = 1;
    const std::lock_guard<std::mutex> guard(MessengerLock());
    const auto& messages = MessengerMessagesLocked();
    const auto& addresses = MessengerAddressesLocked();
    if (messages.size() > kMaxMessengerRecords || addresses.size() > kMaxMessengerRecords) std::abort();
    if (!std::is_sorted(messages.begin(), messages.end(),
                        [](const auto& a, const auto& b) { return MessengerMessageBefore(*a, *b); }))
        std::abort();
    if (!std::is_sorted(addresses.begin(), addresses.end(),
                        [](const auto& a, const auto& b) { return MessengerAddressBefore(*a, *b); }))
        std::abort();
    if (!std::is_partitioned(addresses.begin(), addresses.end(),
                             [](const auto& a) { return a->marked != 0; }))
        std::abort();
    for (const auto& slot : messages) {
        const MessengerMessage& m = *slot;
        for (const std::u16string* field :
             {&m.toName, &m.toAddress, &m.fromName, &m.fromAddress, &m.subject, &m.dateText})
            visited += CheckField(*field) + 1;
        if (m.id <= 0 || (m.bodyLoaded != 0) != m.body.has_value()) std::abort();
        if (m.dateText.empty() && m.timeKey != 0) std::abort();  // an unread date has no key
    }
    for (const auto& slot : addresses) {
        const MessengerAddress& a = *slot;
        for (const std::u16string* field : {&a.address, &a.name, &a.note}) visited += CheckField(*field) + 1;
        if (a.marked != (!a.note.empty() && a.note[0] >= 1 && a.note[0] <= 5)) std::abort();
    }
    return visited + 16 * (messages.size() + addresses.size());  // and the sort checks' comparisons
}

// Every line the connection splits off reaches the stores whole, so they hold after each one.
// The checks share a budget of records and units visited, so that many short lines after a
// full store stay fast; the check after the whole input always runs.
std::size_t g_checkBudget = 0;

void HandleLineAndCheck(std::span<const char16_t> line) {
    HandleGMSLine(line);
    if (g_checkBudget == 0) return;
    g_checkBudget -= std::min(g_checkBudget, CheckStores());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        GMSLink::SetLineHandler(HandleLineAndCheck);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 0x30000) return 0;
    ResetStaffChatState();
    ResetMessengerStores();
    g_checkBudget = 200'000;
    StaffChatHooks& hooks = GetStaffChatHooks();
    hooks.openGMChat = OpenGMChatSession;
    hooks.askQuestion = [](const char*, std::int32_t, std::int32_t, std::function<void(bool)> answer) {
        answer(true);
    };
    hooks.showNotice = [](const char*, std::int32_t, std::int32_t) {};
    const bool messagesOpen = (data[0] & 0x40) != 0;
    MessengerStoreHooks& store = GetMessengerStoreHooks();
    store.messagesWindowOpen = [messagesOpen] { return messagesOpen; };
    store.systemLine = [](const char*) {};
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
    CheckStores();
    HandleGMSLineBytes(std::span<const std::uint8_t>(data + 1, size - 1));
    CheckStores();
    if (GMChatSession* chat = OpenGMChat()) {
        if (chat->name().size() > kMaxGMNameUnits) std::abort();
    }
    ResetStaffChatState();
    ResetMessengerStores();
    return 0;
}

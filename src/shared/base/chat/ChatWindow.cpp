// The chat window's registration, openers, colours and the two requests.
#include "shared/base/chat/ChatWindow.h"

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"

namespace {
// Not owned here. The window that registers itself must clear this before it is destroyed, or
// later calls would reach a dead object.
ChatWindow* g_window = nullptr;

// A packet that failed to build is logged and dropped. The connection is held by a shared pointer,
// so it stays alive for the length of the call.
void Send(const velmor::Result<Packet>& packet) {
    if (!packet) {
        QZReport::warning("chat request not sent: %s\n", packet.error().message.c_str());
        return;
    }
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}

std::string Language() {
    const char* code = LanguageManager::getUserLanguageCodeString();
    // Building a std::string from a null pointer is undefined, so a missing code becomes an empty
    // string.
    return code != nullptr ? code : "";
}
}  // namespace

ChatWindow* CurrentChatWindow() {
    return g_window;
}

void SetCurrentChatWindow(ChatWindow* window) {
    g_window = window;
}

ChatWindowHooks& GetChatWindowHooks() {
    static ChatWindowHooks hooks;
    return hooks;
}

// The new window is not stored here; it has to register itself, or the next call would open
// another one.
void OpenChatWindow(std::u16string_view chatName) {
    if (ChatWindow* open = CurrentChatWindow()) {
        // A second window would leave the first one unregistered but alive.
        open->SetChatName(chatName);
        return;
    }
    if (GetChatWindowHooks().openWindow) GetChatWindowHooks().openWindow(chatName);
}

void OpenChatNamePrompt() {
    if (GetChatWindowHooks().openNamePrompt) GetChatWindowHooks().openNamePrompt();
}

std::uint16_t ChatColour(std::int32_t setting) {
    // Keeps the low 15 bits, so 0xFFFF becomes 0x7FFF and anything above is discarded.
    return static_cast<std::uint16_t>(setting & 0x7FFF);
}

// Types 1 and 3 share one pair, type 5 uses the same colour for name and text, and an unknown type
// falls back to the ordinary chat colours.
ChatLineColours ColoursOfLineType(std::int32_t type) {
    const auto& c = Config();
    switch (type) {
        case 1:
        case 3:
            return {ChatColour(c.chatColorOpsText), ChatColour(c.chatColorOpsName)};
        case 2:
            return {ChatColour(c.chatColorMutedText), ChatColour(c.chatColorMutedName)};
        case 4:
            return {ChatColour(c.chatColorSelfText), ChatColour(c.chatColorSelfName)};
        case 5:
            return {ChatColour(c.chatColorSystemMessage), ChatColour(c.chatColorSystemMessage)};
        default:
            return {ChatColour(c.chatColorText), ChatColour(c.chatColorName)};
    }
}

void SendChatText(std::u16string_view text) {
    // Checked before the packet is built, so that without a connection nothing is built and no
    // warning is logged.
    if (!Connections::CurrentConnection()) return;
    Send(BuildChatTextPacket(Language(), text));
}

void SendOpenChat(std::u16string_view name) {
    if (!Connections::CurrentConnection()) return;
    Send(BuildOpenChatPacket(name));
}

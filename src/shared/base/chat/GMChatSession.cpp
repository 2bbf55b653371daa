// The GM chat's conversation and its three commands.
#include "shared/base/chat/GMChatSession.h"

#include "shared/base/chat/MessengerDialogs.h"
#include "shared/base/ui/CGumpManager.h"

namespace {
// The holder of the default GM chat, built on the first call. Null means that none is open, and
// the opening, closing and reset functions below all work on this one pointer.
std::unique_ptr<GMChatSession>& Session() {
    static std::unique_ptr<GMChatSession> session;
    return session;
}

// Each byte becomes one UTF-16 unit of the same value. The step through unsigned char matters
// where char is signed: byte 0xE9 gives 0x00E9, not the sign-extended 0xFFE9.
std::u16string Widen(std::string_view text) {
    std::u16string out;
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

std::u16string Decimal(std::int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}
}  // namespace

GMChatSession::GMChatSession(std::int32_t id, std::u16string_view name, std::array<std::int32_t, 4> place)
    : m_id(id), m_name(name.substr(0, kMaxGMNameUnits)), m_place(place) {
    SetCurrentGMChatWindow(this);
    m_lines.emplace_back(u"Welcome to Velmor Online GM chat!");
    SendGMSCommand(10, IdAndName());
}

GMChatSession::~GMChatSession() {
    // A window that registered after this one keeps its registration.
    if (CurrentGMChatWindow() == this) SetCurrentGMChatWindow(nullptr);
    SendGMSCommand(11, IdAndName());
}

std::u16string GMChatSession::IdAndName() const {
    return Decimal(m_id) + u" " + m_name;
}

void GMChatSession::TypeLine(std::u16string_view text) {
    SendGMSCommand(12, IdAndName() + u" " + std::u16string(text));
}

// The reset destroys this very object, so nothing may use a member after it. A session kept
// anywhere but in the holder is left alone.
void GMChatSession::Close() {
    if (Session().get() == this) Session().reset();
}

GMChatSession* OpenGMChat() {
    return Session().get();
}

void OpenGMChatSession(std::int32_t id, std::u16string_view name) {
    // While a chat is open a second request is dropped: the first id and name stay, and no further
    // command 10 goes out.
    if (Session()) return;
    Session() = std::make_unique<GMChatSession>(id, name, std::array<std::int32_t, 4>{0, 0, 640, 480});
}

void CloseGMChatSession() {
    Session().reset();
}

void ResetStaffChatState() {
    Session().reset();
    ResetStaffChat();
}

void InstallStaffChatWindows() {
    StaffChatHooks& hooks = GetStaffChatHooks();
    hooks.openGMChat = OpenGMChatSession;
    // The messenger's dialogs, top-level: a yes to the question opens the pending GM chat itself
    // (answer 51), so the protocol's own answer is not needed.
    hooks.showNotice = [](const char* text, std::int32_t x, std::int32_t y) {
        ShowMessengerNotice(nullptr, x, y, 150, 100, 0, Widen(text));
    };
    hooks.askQuestion = [](const char* text, std::int32_t x, std::int32_t y, std::function<void(bool)>) {
        AskMessengerQuestion(nullptr, x, y, 150, 100, MessengerAnswer::kGMChat, Widen(text));
    };
}

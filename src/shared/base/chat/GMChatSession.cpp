// The GM chat's conversation and its three commands.
#include "shared/base/chat/GMChatSession.h"

#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ModalBoxes.h"

namespace {
std::unique_ptr<GMChatSession>& Session() {
    static std::unique_ptr<GMChatSession> session;
    return session;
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
    if (CurrentGMChatWindow() == this) SetCurrentGMChatWindow(nullptr);
    SendGMSCommand(11, IdAndName());
}

std::u16string GMChatSession::IdAndName() const {
    return Decimal(m_id) + u" " + m_name;
}

void GMChatSession::TypeLine(std::u16string_view text) {
    SendGMSCommand(12, IdAndName() + u" " + std::u16string(text));
}

void GMChatSession::Close() {
    if (Session().get() == this) Session().reset();
}

GMChatSession* OpenGMChat() {
    return Session().get();
}

void OpenGMChatSession(std::int32_t id, std::u16string_view name) {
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
    hooks.showNotice = [](const char* text, std::int32_t, std::int32_t) {
        CGumpManager::ShowModalMessage(text, nullptr, false, false, false);
    };
    hooks.askQuestion = [](const char* text, std::int32_t, std::int32_t, std::function<void(bool)> answer) {
        CreateGump<CYesNoGump>(
            nullptr, text,
            [answer](CYesNoGump& box) {
                const std::function<void(bool)> keep = answer;  // the box and its copy go first
                DeleteGump(&box);
                keep(true);
            },
            [answer](CYesNoGump& box) {
                const std::function<void(bool)> keep = answer;  // the box and its copy go first
                DeleteGump(&box);
                keep(false);
            },
            0);
    };
}

// UiSendService: the packets that the mouse manager and the typed-text line send (object
// help, prompt answers, the help request, text commands, the party commands), and the thin
// stand-in of the speech code that keeps the last line said. The wire form builds each
// packet here and sends it through the main connection; the packet builders of the network
// layer take these bodies over when they land, and tests may install their own service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class UiSendService {
public:
    virtual ~UiSendService() = default;

    // 0xB6  serial u32 | 0 u8 | language text[3]
    virtual void ObjectHelpRequest(std::uint32_t serial) = 0;
    // 0x9A  length u16 | serial u32 | prompt id u32 | type u32 | text, zero-ended
    virtual void PromptResponse(std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                                std::string_view text) = 0;
    // 0xC2  length u16 | serial u32 | prompt id u32 | type u32 | language text[4] | UTF-16LE text
    virtual void UnicodePromptResponse(std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                                       std::u16string_view text) = 0;
    // 0x9B  type u8 | text[256]
    virtual void HelpRequest() = 0;
    // 0x12  length u16 | type u8 | text, zero-ended
    virtual void TextCommand(std::uint8_t type, std::string_view text) = 0;
    // 0xBF sub-command 6 with a party command byte and its fields.
    virtual void PartyAddMember(std::uint32_t serial) = 0;
    virtual void PartyRemoveMember(std::uint32_t serial) = 0;
    virtual void PartyPrivateMessage(std::uint32_t member, std::u16string_view text) = 0;
    virtual void PartyMessage(std::u16string_view text) = 0;
    virtual void PartyAccept(std::uint32_t leader, bool canLoot) = 0;
    virtual void PartyDecline(std::uint32_t leader) = 0;

    // Speech typed on the line (the speech code sends it through its budget); the wide form
    // with "UnicodeSpeech" on.
    virtual void SayAsciiSpeech(std::string_view text, std::int32_t type) = 0;
    virtual void SayUnicodeSpeech(std::u16string_view text, std::int32_t type) = 0;
};

// The line said last through the stand-in of the speech code.
struct SaidLine {
    std::u16string text;
    bool wide = false;
    std::int32_t type = -1;
    std::uint32_t count = 0;
};

// Builds the packets with the packet writer and sends them on the main connection (nothing
// without one); speech is kept as the said line and handed to the speech code.
class WireUiSendService final : public UiSendService {
public:
    void ObjectHelpRequest(std::uint32_t serial) override;
    void PromptResponse(std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                        std::string_view text) override;
    void UnicodePromptResponse(std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                               std::u16string_view text) override;
    void HelpRequest() override;
    void TextCommand(std::uint8_t type, std::string_view text) override;
    void PartyAddMember(std::uint32_t serial) override;
    void PartyRemoveMember(std::uint32_t serial) override;
    void PartyPrivateMessage(std::uint32_t member, std::u16string_view text) override;
    void PartyMessage(std::u16string_view text) override;
    void PartyAccept(std::uint32_t leader, bool canLoot) override;
    void PartyDecline(std::uint32_t leader) override;
    void SayAsciiSpeech(std::string_view text, std::int32_t type) override;
    void SayUnicodeSpeech(std::u16string_view text, std::int32_t type) override;
};

// The speech code's budgeted entry points, installed at start-up; the wire form's speech goes
// to them (when installed) after keeping the said line.
struct UiSpeechHooks {
    std::function<void(std::string_view text, std::int32_t mode)> sayAscii;
    std::function<void(std::u16string_view text, std::int32_t mode)> sayUnicode;
};
UiSpeechHooks& UiSpeech();

// The service in use: the one installed, else the wire form.
UiSendService& UiSends();
// Installs a service (null: the wire form again).
void SetUiSendService(UiSendService* service);
// What the speech stand-in last kept; cleared by ForgetSaidLine.
const SaidLine& LastSaidLine();
void ForgetSaidLine();

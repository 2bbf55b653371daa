// The wire form of the user interface's packets, and the speech stand-in.
#include "shared/base/ui/UiSends.h"

#include <cstring>
#include <memory>

#include "shared/base/net/PacketWriter.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/LanguageManager.h"

namespace {

// Turns the calls of UiSendService into packets: the wire methods fill a PacketWriter field by
// field, in wire order, and hand the finished result to SendOnMain. Callers reach them through
// UiSends(), which picks the installed service or else the wire form. Speech takes another path:
// it is copied into g_said and then passed to the matching hook of UiSpeech() if one is set, with
// no packet built here. The installed pointer, the said line and the hooks are global, shared by
// all callers.
UiSendService* g_installed = nullptr;
SaidLine g_said;

constexpr std::uint16_t kPartySubCommand = 6;
// These numbers go out as they stand, gaps included, so adding a command must not renumber the
// others.
enum class PartyCommand : std::uint8_t {
    Add = 1,
    Remove = 2,
    Private = 3,
    Message = 4,
    CanLoot = 6,
    Accept = 8,
    Decline = 9,
};

// Without a current connection the packet is dropped and the caller is not told. A failed build is
// not looked at here: the Result goes to Send as it is.
void SendOnMain(const velmor::Result<Packet>& packet) {
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}

// The user's language code, cut or zero-padded to `size` bytes.
void LanguageField(PacketWriter& w, std::size_t size) {
    const char* code = LanguageManager::getUserLanguageCodeString();
    // A null code is written as an empty one, so the field keeps its width and the fields after it
    // stay in place.
    w.text(code != nullptr ? code : "", size);
}

// The length comes from the view, so the text need not be zero-ended itself.
void ZeroEnded(PacketWriter& w, std::string_view text) {
    w.bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    w.u8(0);
}

void WideBigEndian(PacketWriter& w, std::u16string_view text) {
    // High byte first: 'A' goes out as 00 41, and the terminator is two zero bytes.
    for (char16_t unit : text) w.u16be(static_cast<std::uint16_t>(unit));
    w.u16be(0);
}

PacketWriter PartyPacket(PartyCommand command) {
    PacketWriter w(PacketId::Extended);
    w.u16be(kPartySubCommand);
    w.u8(static_cast<std::uint8_t>(command));
    return w;
}

}  // namespace

UiSpeechHooks& UiSpeech() {
    static UiSpeechHooks hooks;
    return hooks;
}

UiSendService& UiSends() {
    static WireUiSendService wire;
    return g_installed != nullptr ? *g_installed : wire;
}

void SetUiSendService(UiSendService* service) {
    // Only the pointer is kept, so the service must outlive its use here or be replaced first.
    g_installed = service;
}

const SaidLine& LastSaidLine() {
    return g_said;
}

void ForgetSaidLine() {
    // Puts the type back to -1 and the count to 0 as well.
    g_said = SaidLine{};
}

void WireUiSendService::ObjectHelpRequest(std::uint32_t serial) {
    PacketWriter w(PacketId::ObjectHelpRequest);
    w.u32be(serial);
    w.u8(0);
    LanguageField(w, 3);
    SendOnMain(w.finish());
}

void WireUiSendService::PromptResponse(std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                                       std::string_view text) {
    PacketWriter w(PacketId::Prompt);
    w.u32be(serial);
    w.u32be(promptId);
    w.u32be(type);
    ZeroEnded(w, text);
    SendOnMain(w.finish());
}

void WireUiSendService::UnicodePromptResponse(std::uint32_t serial, std::uint32_t promptId,
                                              std::uint32_t type, std::u16string_view text) {
    PacketWriter w(PacketId::UnicodePrompt);
    w.u32be(serial);
    w.u32be(promptId);
    w.u32be(type);
    LanguageField(w, 4);
    // The text lies low byte first, as it does in memory, and has no terminator.
    for (char16_t unit : text) {
        // For example 0x20AC goes out as AC 20.
        w.u8(static_cast<std::uint8_t>(unit & 0xFF));
        w.u8(static_cast<std::uint8_t>(unit >> 8));
    }
    SendOnMain(w.finish());
}

void WireUiSendService::HelpRequest() {
    PacketWriter w(PacketId::HelpRequest);
    w.u8(0);
    w.zeros(256);
    SendOnMain(w.finish());
}

void WireUiSendService::TextCommand(std::uint8_t type, std::string_view text) {
    PacketWriter w(PacketId::TextCommand);
    w.u8(type);
    ZeroEnded(w, text);
    SendOnMain(w.finish());
}

void WireUiSendService::PartyAddMember(std::uint32_t serial) {
    PacketWriter w = PartyPacket(PartyCommand::Add);
    w.u32be(serial);
    SendOnMain(w.finish());
}

void WireUiSendService::PartyRemoveMember(std::uint32_t serial) {
    PacketWriter w = PartyPacket(PartyCommand::Remove);
    w.u32be(serial);
    SendOnMain(w.finish());
}

void WireUiSendService::PartyPrivateMessage(std::uint32_t member, std::u16string_view text) {
    PacketWriter w = PartyPacket(PartyCommand::Private);
    w.u32be(member);
    WideBigEndian(w, text);
    SendOnMain(w.finish());
}

void WireUiSendService::PartyMessage(std::u16string_view text) {
    PacketWriter w = PartyPacket(PartyCommand::Message);
    WideBigEndian(w, text);
    SendOnMain(w.finish());
}

// Sends two packets in this order: the acceptance names the leader, and the loot choice after it
// carries only its flag.
void WireUiSendService::PartyAccept(std::uint32_t leader, bool canLoot) {
    PacketWriter w = PartyPacket(PartyCommand::Accept);
    w.u32be(leader);
    SendOnMain(w.finish());
    PacketWriter loot = PartyPacket(PartyCommand::CanLoot);
    loot.u8(canLoot ? 1 : 0);
    SendOnMain(loot.finish());
}

void WireUiSendService::PartyDecline(std::uint32_t leader) {
    PacketWriter w = PartyPacket(PartyCommand::Decline);
    w.u32be(leader);
    SendOnMain(w.finish());
}

void WireUiSendService::SayAsciiSpeech(std::string_view text, std::int32_t type) {
    g_said.text.assign(text.begin(), text.end());
    // Each byte goes through unsigned char so that values from 0x80 up are not sign-extended where
    // char is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < text.size(); ++i)
        g_said.text[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    g_said.wide = false;
    g_said.type = type;
    // Repeats count too, so a reader can tell the same line said twice from a line said once.
    ++g_said.count;
    // Called last, so a hook that reads LastSaidLine() already finds this line.
    if (UiSpeech().sayAscii) UiSpeech().sayAscii(text, type);
}

void WireUiSendService::SayUnicodeSpeech(std::u16string_view text, std::int32_t type) {
    g_said.text.assign(text);
    g_said.wide = true;
    g_said.type = type;
    ++g_said.count;
    if (UiSpeech().sayUnicode) UiSpeech().sayUnicode(text, type);
}

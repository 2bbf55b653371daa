// The conference chat's packets: the numbered messages that drive the chat window and the
// lines of conversation.
#include "shared/base/handlers/ChatHandlers.h"

#include <string>

#include "shared/base/chat/ChatText.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageTranslationServer.h"

namespace {
// Both chat packets carry the language in exactly four bytes: the message handler decodes them and
// the text handler steps over them.
constexpr std::size_t kLanguageField = 4;

// Wide text to a zero unit or the end of the packet, kept to 1023 units; the rest of an
// over-long field is skipped up to its terminator.
std::u16string ReadChatField(velmor::ByteReader& body, const char* what) {
    std::u16string text;
    bool cut = false, ended = false;
    // Two bytes must remain for a unit, so the dereference below always has a value.
    while (body.remaining() >= 2) {
        const std::uint16_t unit = *body.readU16BE();
        if (unit == 0) {
            ended = true;
            break;
        }
        // Units past the limit are still read, which leaves the reader just after the terminator
        // so that the next field starts in the right place. A field of 1030 units keeps 1023 and
        // drops 7.
        if (text.size() < kMaxChatTextUnits)
            text.push_back(static_cast<char16_t>(unit));
        else
            cut = true;
    }
    if (cut) QZReport::warning("chat %s cut to %zu units\n", what, kMaxChatTextUnits);
    if (!ended) QZReport::warning("chat %s without its terminator ends with the packet\n", what);
    // A single byte left over is half a unit; dropping it leaves the reader empty for the next
    // field.
    if (body.remaining() == 1) (void)body.skip(1);
    return text;
}

// Stops at a zero byte or at the end of the field, so "ENU" with a zero gives three letters and a
// code that fills all four bytes needs no terminator.
std::string LanguageOf(std::span<const std::uint8_t> field) {
    std::string code;
    for (std::uint8_t b : field) {
        if (b == 0) break;
        code.push_back(static_cast<char>(b));
    }
    return code;
}

std::uint16_t SystemColour() {
    return ChatColour(Config().chatColorSystemMessage);
}

void ConversationLine(ChatWindow& window, std::int32_t number, std::u16string_view first,
                      std::u16string_view message, const std::string& language) {
    // The first unit holds the line type as a digit and the rest is the name: "2Bob" gives type 2
    // and "Bob". An empty argument keeps type 0 and an empty name.
    std::int32_t type = 0;
    std::u16string_view name;
    if (!first.empty()) {
        type = static_cast<std::int32_t>(first.front()) - u'0';
        name = first.substr(1);
    }
    // The player's own lines get type 4 whatever digit was sent.
    if (name == window.ChatName()) type = 4;
    if (number == 39 && window.IsMinimised() && !window.NewMessageMark()) window.MarkNewMessage();
    // Message numbers are shifted by 20 to pick the text, so 39 is formatted under 59.
    const ChatFormatted line = FormatChatText(number + 20, name, message);
    // The tests run left to right: the source language is set only when automatic translation is
    // on and a language was sent, and the line is offered for translation only if that worked.
    // When TranslateLine returns true the line is not added here; otherwise it goes in
    // untranslated.
    if (Config().translationServerAutomatic && !language.empty() &&
        LanguageTranslationServer::setSourceLanguageCode(language.c_str()) &&
        window.TranslateLine(name, message))
        return;
    window.AddChatLine(line.text, type, line.nameStart, line.nameEnd, language);
}

// The entry's first unit is a mark: 1 or 3 gives the ops colour, 2 the muted one, and anything
// else, an empty entry included, the plain name colour.
std::uint16_t UserColour(std::u16string_view entry) {
    const auto& c = Config();
    const char16_t mark = entry.empty() ? u'\0' : entry.front();
    if (mark == u'1' || mark == u'3') return ChatColour(c.chatColorOpsName);
    if (mark == u'2') return ChatColour(c.chatColorMutedName);
    return ChatColour(c.chatColorName);
}
}  // namespace

// Reads all four fields before acting, so a packet too short for its number or language changes
// nothing. Numbers 1003 and 1005 come before the window lookup because they need no open window;
// the rest are dropped with success when there is none.
velmor::Status HandleChatMessage(velmor::ByteReader body) {
    const std::uint16_t number = TRY(body.readU16BE());
    const std::string language = LanguageOf(TRY(body.readBytes(kLanguageField)));
    const std::u16string first = ReadChatField(body, "argument");
    const std::u16string second = ReadChatField(body, "argument");

    if (number == 1003) {
        OpenChatNamePrompt();
        return {};
    }
    if (number == 1005) {
        OpenChatWindow(first);
        return {};
    }
    ChatWindow* window = CurrentChatWindow();
    if (window == nullptr) return {};
    if ((number >= 1 && number <= 36) || number == 40 || number == 41) {
        window->AddMainLine(FormatChatText(number + 20, first, second).text, SystemColour());
        // Number 3 also takes the user off the list. Its argument is the bare name, with no mark
        // in front to strip.
        if (number == 3) window->RemoveUser(first);
        return {};
    }
    // Drops the leading mark. An empty argument starts at 0, since substr throws on a start past
    // the end. This is a view into first, which must outlive it.
    const std::u16string_view users = std::u16string_view(first).substr(first.empty() ? 0 : 1);
    switch (number) {
        case 37:
        case 38:
        case 39:
            ConversationLine(*window, number, first, second, language);
            return {};
        case 1000:
            // The empty test has to come first, because front() needs at least one unit.
            window->AddConference(first, !second.empty() && second.front() == u'1');
            return {};
        case 1001:
            window->RemoveConference(first);
            return {};
        case 1004:
            window->Close();
            return {};
        case 1006:
            // The colour comes from the whole entry, because the mark is its first unit, while the
            // user is updated under the name without it.
            window->UpdateUser(users, UserColour(first));
            return {};
        case 1007:
            window->RemoveUser(first);
            return {};
        case 1008:
            window->ClearUsers();
            window->SetConferenceHeader(GetChatText(ChatTexts::kConferenceHeader),
                                        ChatColour(Config().chatColorMenuOption));
            return {};
        case 1009:
            window->SetConferenceHeader(first, ChatColour(Config().chatColorMenuOption));
            window->AddMainLine(FormatChatPattern(GetChatText(ChatTexts::kConferenceNamed), first, u"").text,
                                SystemColour());
            return {};
        default:
            window->AddMainLine(u"Error", ChatColour(Config().chatColorText));
            return {};
    }
}

velmor::Status HandleChatText(velmor::ByteReader body) {
    TRY(body.skip(kLanguageField));
    const std::uint16_t type = TRY(body.readU16BE());
    const std::u16string text = ReadChatField(body, "text");
    // This packet has no separate name, so both name offsets are -1 and the text goes in as sent,
    // with no formatting or translation.
    if (ChatWindow* window = CurrentChatWindow()) window->AddChatLine(text, type, -1, -1, {});
    return {};
}

velmor::Status HandleChatMessagePacket(PacketContext&, velmor::ByteReader body) {
    return HandleChatMessage(body);
}

velmor::Status HandleChatTextPacket(PacketContext&, velmor::ByteReader body) {
    return HandleChatText(body);
}

velmor::Status HandleOpenChatPacket(PacketContext&, velmor::ByteReader body) {
    // The byte's value is not used, but an empty body is still an error.
    TRY(body.readU8());
    return {};
}

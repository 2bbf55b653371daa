// The speech and message handlers.
#include "shared/base/handlers/SpeechHandlers.h"

#include <cstring>
#include <string>

#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/chat/SpeechFilter.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/gumps/WindowRegistry.h"
#include "shared/base/handlers/HandlerText.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

namespace {
// Turns the server's text packets into lines on screen. The speech and message handlers first read
// the same header, then their own fields. 8-bit speech is sorted here by type into system lines
// and barks over the speaker, while wide speech and both localised messages are packed into a
// UnicodeSpeech and handed to DisplayUnicodeSpeech. The name response has no such header and goes
// straight to the entry that waits for it. The fixed fields are read before anything is shown, so
// a packet cut inside them fails without a visible effect.
constexpr std::uint32_t kNoSpeaker = 0xFFFFFFFF;
constexpr std::size_t kNameField = 30;
constexpr std::size_t kAffixField = 1024;
constexpr std::size_t kMaxArgumentUnits = 1024;
constexpr std::uint8_t kSpeechKind = 2, kLabelKind = 3;

// The fields that open every speech and message packet.
struct SpeechHeader {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::uint8_t type = 0;
    std::uint16_t hue = 0;
    std::uint16_t font = 0;
};

velmor::Result<SpeechHeader> ReadHeader(velmor::ByteReader& body) {
    SpeechHeader h;
    h.serial = TRY(body.readU32BE());
    h.graphic = TRY(body.readU16BE());
    h.type = TRY(body.readU8());
    h.hue = TRY(body.readU16BE());
    h.font = TRY(body.readU16BE());
    return h;
}

// Wide text to a zero unit, the end of the packet or `limit` units, whichever comes first.
std::u16string ReadWide(velmor::ByteReader& body, bool bigEndian, std::size_t limit) {
    std::u16string text;
    // A unit needs two bytes, so an odd last byte ends the text instead of failing the read: five
    // bytes left give two units.
    while (text.size() < limit && body.remaining() >= 2) {
        const auto unit = bigEndian ? body.readU16BE() : body.readU16LE();
        // The zero unit is consumed but not stored. At the limit the loop stops before it, which
        // does no harm as the callers read nothing after the wide text.
        if (!unit || *unit == 0) break;
        text.push_back(static_cast<char16_t>(*unit));
    }
    return text;
}

// Hue and font travel unsigned but the message service is given signed values, so 0xFFFF arrives
// there as -1.
void SystemLine(const SpeechHeader& h, const std::string& text) {
    WorldSide().SystemMessage(text, static_cast<std::int16_t>(h.hue), static_cast<std::int16_t>(h.font));
}

// The localised string of `number`, its blanks filled from the arguments when there are any.
std::u16string Localised(std::uint32_t number, const std::u16string& arguments) {
    CUnicodeString text;
    const auto id = static_cast<std::int32_t>(number);
    LanguageManager::getTextlocString(text, id);
    if (!arguments.empty()) LanguageManager::formatTextlocString(text, arguments.c_str(), id);
    const char16_t* buffer = text.GetBuffer();
    // A std::u16string must not be built from a null pointer, so a missing buffer becomes an empty
    // text.
    return buffer != nullptr ? std::u16string(buffer) : std::u16string();
}

// The serial is passed apart from the header because the affix handler may show a message under
// serial 0.
void Show(const SpeechHeader& h, std::uint32_t serial, const std::string& name, std::u16string text) {
    // The cut comes after arguments and affix are joined, so a long prefix takes room from the
    // message: 1000 characters in front leave 23 for the rest.
    if (text.size() > kMaxMessageLength) text.resize(kMaxMessageLength);
    UnicodeSpeech speech;
    speech.serial = serial;
    speech.graphic = h.graphic;
    speech.type = h.type;
    speech.hue = h.hue;
    speech.font = h.font;
    const char* language = LanguageManager::getUserLanguageCodeString();
    // Localised messages carry no language field, so the client's own code is used, or an empty
    // one when there is none.
    speech.language = language != nullptr ? language : "";
    speech.name = name;
    speech.text = std::move(text);
    DisplayUnicodeSpeech(speech);
}
}  // namespace

velmor::Status HandleAsciiSpeechPacket(PacketContext&, velmor::ByteReader body) {
    const SpeechHeader h = TRY(ReadHeader(body));
    const std::string name = TRY(handlertext::Field(body, kNameField));
    // A text that runs to the end of the packet ends there.
    std::string text = handlertext::Rest(body);
    // Tested only after the fields are read: a malformed packet still reports its error while the
    // fade hides the speech.
    if (GraphicManager::DeathFadeStep() != 0) return {};
    if (Config().obscenityFilter) {
        FilterObsceneWords(text.data());
        // The filter works on the raw characters and cannot change the string's length, so the
        // string is cut at its first zero afterwards.
        text.resize(std::strlen(text.c_str()));
    }
    const std::uint8_t type = h.type;
    // Type 1 is a system line whoever speaks, so it is settled before the speaker is looked up and
    // before the ignore list is asked.
    if (type == 1) {
        SystemLine(h, h.serial == kNoSpeaker ? "[System]: " + text : name + ": " + text);
        return {};
    }
    if (type == 5 || type > 10) return {};
    // Text without a speaker, or from one the client does not know, has nothing to hang over and
    // falls back to a system line without the name.
    CObj* speaker = h.serial == kNoSpeaker ? nullptr : CObjectManager::FindObj(h.serial);
    if (speaker == nullptr) {
        SystemLine(h, text);
        return {};
    }
    if (IsIgnoredSerial(h.serial)) return {};
    SetBarkSpeaker(name, type == 6 ? kLabelKind : kSpeechKind);
    BarkText bark;
    bark.text = text;
    bark.hue = static_cast<std::int16_t>(h.hue);
    bark.font = static_cast<std::int16_t>(h.font);
    // Type 7 takes the place of the speaker's present barks; the other types add one, and only
    // type 10 passes true for the second argument.
    if (type == 7)
        speaker->ReplaceBarks(bark);
    else
        speaker->AddBark(bark, type == 10);
    return {};
}

// Does not pass through Show: the language comes from the packet, and the text is bounded by 2048
// units on reading, not by the 1023 of localised messages.
velmor::Status HandleUnicodeSpeechPacket(PacketContext&, velmor::ByteReader body) {
    const SpeechHeader h = TRY(ReadHeader(body));
    const std::string language = TRY(handlertext::Field(body, 4));
    std::string name = TRY(handlertext::Field(body, kNameField));
    // The speaker record holds 29 characters and its zero.
    if (name.size() >= kNameField) name.resize(kNameField - 1);
    UnicodeSpeech speech;
    speech.serial = h.serial;
    speech.graphic = h.graphic;
    speech.type = h.type;
    speech.hue = h.hue;
    speech.font = h.font;
    speech.language = language;
    speech.name = name;
    // Copied out of the packet: at most 2048 units, an odd last byte left unread.
    speech.text = ReadWide(body, true, kMaxSpeechUnits);
    DisplayUnicodeSpeech(speech);
    return {};
}

velmor::Status HandleLocalizedMessagePacket(PacketContext&, velmor::ByteReader body) {
    const SpeechHeader h = TRY(ReadHeader(body));
    const std::uint32_t number = TRY(body.readU32BE());
    const std::string name = TRY(handlertext::Field(body, kNameField));
    // The arguments are low byte first here, but high byte first in the affix packet; swapping the
    // flag would garble every unit.
    const std::u16string arguments = ReadWide(body, false, kMaxArgumentUnits);
    Show(h, h.serial, name, Localised(number, arguments));
    return {};
}

velmor::Status HandleLocalizedAffixPacket(PacketContext&, velmor::ByteReader body) {
    const SpeechHeader h = TRY(ReadHeader(body));
    const std::uint32_t number = TRY(body.readU32BE());
    const std::uint8_t flags = TRY(body.readU8());
    const std::string name = TRY(handlertext::Field(body, kNameField));
    // The affix field may end with the packet; then there are no arguments either.
    const std::string affix = TRY(handlertext::Field(body, std::min(kAffixField, body.remaining())));
    const std::u16string arguments = ReadWide(body, true, kMaxArgumentUnits);
    // Only 0 to 5 are accepted; a higher value drops the message after the packet has been read.
    if (flags > 5) return {};
    std::u16string text = Localised(number, arguments);
    std::u16string wideAffix;
    // The step through unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9, where a
    // signed char would widen to 0xFFE9.
    for (char c : affix) wideAffix.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    // Bit 0 puts the affix in front, so 1, 3 and 5 are prefixes and 0, 2 and 4 are suffixes.
    if ((flags & 1) != 0)
        text = wideAffix + text;
    else
        text += wideAffix;
    // Values 2 and 3 detach the message from its speaker: with 3 the affix goes in front and the
    // serial shown is 0.
    const bool speaker = flags != 2 && flags != 3;
    Show(h, speaker ? h.serial : 0, name, std::move(text));
    return {};
}

velmor::Status HandleNameResponsePacket(PacketContext&, velmor::ByteReader body) {
    // The serial is not compared with anything; the name goes to whichever entry is waiting.
    TRY(body.skip(4));
    const std::string name = handlertext::Rest(body);
    WindowRegistry::AnswerWaitingNameEntry(name);
    return {};
}

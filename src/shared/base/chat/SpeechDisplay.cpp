// The speech display, the bark speaker and the ignore list.
#include "shared/base/chat/SpeechDisplay.h"

#include <algorithm>
#include <string>

#include "shared/base/chat/SpeechFilter.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageTranslationServer.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

// Shows a wide speech line as a bark over its speaker, or as a system line when the speaker can't
// be found. A line enters through DisplayUnicodeSpeech, goes to the installed display or the
// built-in bark display, and there passes the word filter, the type test, the speaker lookup and
// the ignore list. The speaker's name and kind travel beside the text in shared state, so they are
// set before the bark is opened. With automatic translation on, an accepted request ends the path
// and ShowTranslatedSpeech adds the bark later.
SpeechIgnoreListType SpeechIgnoreList;

namespace {
BarkSpeakerState g_speaker;
SpeechDisplayService* g_display = nullptr;

constexpr std::uint32_t kNoSpeaker = 0xFFFFFFFF;
constexpr std::uint8_t kSpeechKind = 2, kLabelKind = 3;
constexpr std::uint8_t kSystemType = 1, kNothingType = 5, kLabelType = 6, kReplaceType = 7,
                       kFirstDroppedType = 10;
constexpr std::int16_t kTranslatedHue = 53;

}  // namespace

BarkSpeakerState& BarkSpeaker() {
    return g_speaker;
}

void SetBarkSpeaker(const std::string& name, std::uint8_t kind) {
    g_speaker.name = name;
    g_speaker.kind = kind;
    // The bark windows read the prefix from the text manager.
    TextManager::SpeakerName() = name;
    // A kind other than 2 or 3 falls to System, so the 1 passed for system lines needs no case of
    // its own.
    TextManager::NextBarkKind() = kind == kSpeechKind  ? BarkKind::Speaker
                                  : kind == kLabelKind ? BarkKind::YouSee
                                                       : BarkKind::System;
}

bool IsIgnoredSerial(std::uint32_t serial) {
    return std::any_of(SpeechIgnoreList.entries.begin(), SpeechIgnoreList.entries.end(),
                       [serial](const SpeechIgnoreEntry& e) { return e.serial == serial; });
}

void BarkSpeechDisplay::DisplayUnicodeSpeech(const UnicodeSpeech& speech) {
    if (GraphicManager::DeathFadeStep() != 0) return;
    std::u16string wide = speech.text;
    if (Config().obscenityFilter) FilterObsceneWordsW(wide.data());
    // The filter works on zero-terminated text and swaps unit for unit, so the length changes only
    // here, where anything after an embedded zero is cut off.
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    const std::uint8_t type = speech.type;
    if (type == kSystemType || type == kNothingType || type >= kFirstDroppedType) return;
    // A replacing line names its speaker by serial alone: no test for "no speaker" first.
    const bool anyone = type != kReplaceType && speech.serial == kNoSpeaker;
    CObj* speaker = anyone ? nullptr : CObjectManager::FindObj(speech.serial);
    // This comes before the ignore test, so a line whose speaker can't be found is shown even if
    // its serial is on the ignore list.
    if (speaker == nullptr) {
        ShowSystemUnicodeText(speech.hue, speech.font, wide, speech.language);
        return;
    }
    if (IsIgnoredSerial(speech.serial)) return;
    // Set only after the ignore test, so a dropped line leaves the shared name and kind as they
    // were.
    SetBarkSpeaker(speech.name, type == kLabelType ? kLabelKind : kSpeechKind);
    const auto hue = static_cast<std::int16_t>(speech.hue);
    const auto font = static_cast<std::int16_t>(speech.font);
    if (type == kReplaceType) {
        speaker->ReplaceUnicodeBarks(wide, hue, font, speech.language);
        return;
    }
    if (type != kLabelType && Config().translationServerAutomatic) {
        SpeechTranslationHooks& link = SpeechTranslation();
        // The order matters: the request goes out only once the language is accepted. An empty
        // hook, a refused language or a -1 falls through to the untranslated bark below.
        if (link.setSourceLanguage && link.setSourceLanguage(speech.language) && link.request &&
            link.request(wide, speech.serial) != -1)
            return;  // the reply shows the translated line over the speaker
    }
    speaker->AddUnicodeBark(wide, hue, font, speech.language);
}

void ShowSystemUnicodeText(std::uint16_t hue, std::uint16_t font, const std::u16string& text,
                           const std::string& language) {
    // Clears the name of an earlier speaker, which would otherwise still be in the shared state
    // when this bark opens.
    SetBarkSpeaker("", 1);
    WorldSide().OpenUnicodeBark(nullptr, text, static_cast<std::int16_t>(hue),
                                static_cast<std::int16_t>(font), language);
}

SpeechTranslationHooks& SpeechTranslation() {
    static SpeechTranslationHooks hooks{
        [](const std::string& code) {
            return LanguageTranslationServer::setSourceLanguageCode(code.c_str());
        },
        [](const std::u16string& text, std::uint32_t serial) {
            // The serial travels as the request's signed value and is cast back in the reply, so
            // 0x80000001 goes out negative and returns unchanged.
            return LanguageTranslationServer::requestTranslation(nullptr, text.c_str(), ShowTranslatedSpeech,
                                                                 nullptr, static_cast<std::int32_t>(serial));
        }};
    return hooks;
}

void ShowTranslatedSpeech(void*, std::int32_t value, const char16_t*, const char16_t* translated) {
    if (translated == nullptr) return;
    // Looked up again by serial, since the object may be gone by the time the reply comes; the
    // translation is then dropped.
    CObj* speaker = CObjectManager::FindObj(static_cast<std::uint32_t>(value));
    if (speaker == nullptr) return;
    // The translation shows in hue 53 in the client's language.
    speaker->AddUnicodeBark(translated, kTranslatedHue, static_cast<std::int16_t>(UnicodeGetFont()), "enu");
}

SpeechDisplayService& SpeechDisplay() {
    static BarkSpeechDisplay barks;
    return g_display != nullptr ? *g_display : barks;
}

// Only the pointer is kept, so the caller still owns the display and must keep it alive until
// another one or null is installed.
void InstallSpeechDisplay(SpeechDisplayService* display) {
    g_display = display;
}

void DisplayUnicodeSpeech(const UnicodeSpeech& speech) {
    SpeechDisplay().DisplayUnicodeSpeech(speech);
}

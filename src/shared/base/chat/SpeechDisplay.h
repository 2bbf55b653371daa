// The speech display as the text handlers use it: the bark speaker name and kind the bark
// windows read, the ignore list, and the display of wide speech by type. The display is a
// service so that the full speech window code can take it over; until then wide speech is
// shown as a bark over a known speaker, else as a system line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The name a bark window puts before its text, and how: 1 no prefix, 2 "<name>: " (speech),
// 3 "You see: " (labels). The bark resets both once it has used them.
struct BarkSpeakerState {
    std::string name;
    std::uint8_t kind = 1;
};
BarkSpeakerState& BarkSpeaker();
void SetBarkSpeaker(const std::string& name, std::uint8_t kind);

// The speech filter's ignore list: at most 20 speakers, by name (at most 29 characters) and
// serial.
struct SpeechIgnoreEntry {
    std::string name;
    std::uint32_t serial = 0;
};
struct SpeechIgnoreListType {
    static constexpr std::size_t kMaxEntries = 20;
    std::vector<SpeechIgnoreEntry> entries;
};
extern SpeechIgnoreListType SpeechIgnoreList;
bool IsIgnoredSerial(std::uint32_t serial);

// One wide speech line to show.
struct UnicodeSpeech {
    std::uint32_t serial = 0;  // 0 or 0xFFFFFFFF: no speaker
    std::uint16_t graphic = 0;
    std::uint8_t type = 0;
    std::uint16_t hue = 0;
    std::uint16_t font = 0;
    std::string language;  // three letters
    std::string name;
    std::u16string text;
};

class SpeechDisplayService {
public:
    virtual ~SpeechDisplayService() = default;
    virtual void DisplayUnicodeSpeech(const UnicodeSpeech& speech) = 0;
};

// By type: 1, 5 and from 10 up show nothing; an unknown speaker's line is a system line;
// an ignored speaker's is dropped; 7 replaces the speaker's barks; the rest add a bark (6 as
// a label). Nothing shows while the death fade runs.
class BarkSpeechDisplay final : public SpeechDisplayService {
public:
    void DisplayUnicodeSpeech(const UnicodeSpeech& speech) override;
};

// A line without a speaker: no name before it, shown as a system line.
void ShowSystemUnicodeText(std::uint16_t hue, std::uint16_t font, const std::u16string& text,
                           const std::string& language);

// The translation link as the display uses it: whether it takes the line's language, and a
// request whose reply shows the translation over the speaker (-1: it cannot translate).
struct SpeechTranslationHooks {
    std::function<bool(const std::string& language)> setSourceLanguage;
    std::function<std::int32_t(const std::u16string& text, std::uint32_t serial)> request;
};
SpeechTranslationHooks& SpeechTranslation();
// The reply of a request: the translated line over the speaker with that serial.
void ShowTranslatedSpeech(void* userData, std::int32_t serial, const char16_t* speaker,
                          const char16_t* translated);

// The installed display (null puts the bark display back).
SpeechDisplayService& SpeechDisplay();
void InstallSpeechDisplay(SpeechDisplayService* display);

// Forwards to the installed display.
void DisplayUnicodeSpeech(const UnicodeSpeech& speech);

// The speech code's obscene-word list and its two word filters, as the text helpers use them.
#pragma once

#include <array>
#include <cstdint>

// Up to 80 words of at most 29 UTF-16 units, each zero-terminated in a 30-unit slot; the
// options window and the list file fill it.
struct SpeechProfanityListType {
    static constexpr std::int32_t kMaxWords = 80;
    static constexpr std::int32_t kSlotUnits = 30;
    std::int32_t count = 0;
    std::array<std::array<char16_t, kSlotUnits>, kMaxWords> words{};
};
extern SpeechProfanityListType SpeechProfanityList;

// Blot every listed word out of a writable zero-terminated text, in place: each character of
// a case-insensitive match becomes one of "!@#$%&*" chosen by its code. The caller decides
// whether the obscenity filter is on.
void FilterObsceneWords(char* text);
void FilterObsceneWordsW(char16_t* text);

// Hands the two filters to the text helpers' UnicodeFilterObscenity (start-up).
void InstallObscenityFilters();

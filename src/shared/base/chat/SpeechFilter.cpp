// The speech code's obscene-word list and its two word filters, as the text helpers use them.
#include "shared/base/chat/SpeechFilter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shared/base/foundation/UnicodeFunctions.h"

SpeechProfanityListType SpeechProfanityList;

namespace {
constexpr char16_t kReplacements[] = u"!@#$%&*";
}

void FilterObsceneWordsW(char16_t* text) {
    if (text == nullptr) return;
    const std::int32_t count = std::min(SpeechProfanityList.count, SpeechProfanityListType::kMaxWords);
    for (std::int32_t w = 0; w < count; ++w) {
        auto word = SpeechProfanityList.words[w];  // a copy, so the slot is always terminated
        word.back() = 0;
        const std::int32_t length = UnicodeStrLen(word.data());
        if (length == 0) continue;
        // Each search goes on after the characters just replaced, so a word whose blotted form
        // matches itself (all '@') still ends.
        for (char16_t* from = text;;) {
            const std::int32_t at = UnicodeFindNoCase(word.data(), from);
            if (at < 0) break;
            for (std::int32_t i = 0; i < length; ++i) from[at + i] = kReplacements[from[at + i] % 7];
            from += at + length;
        }
    }
}

void FilterObsceneWords(char* text) {
    if (text == nullptr) return;
    const std::size_t n = std::strlen(text);
    std::u16string wide(n, u'\0');
    for (std::size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    FilterObsceneWordsW(wide.data());
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(wide[i] & 0xFF);
}

void InstallObscenityFilters() {
    SetObscenityFilters({FilterObsceneWords, FilterObsceneWordsW});
}

// Fuzz target: the case-insensitive searches (wide and 8-bit) against a plain scan, and the
// word filter built on them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/base/chat/SpeechFilter.h"
#include "shared/base/foundation/UnicodeFunctions.h"

namespace {

template <typename Unit, typename Fold>
std::int32_t PlainFind(const std::basic_string<Unit>& pattern, const std::basic_string<Unit>& text,
                       Fold fold) {
    if (pattern.empty()) return -1;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < pattern.size() && fold(pattern[k]) == fold(text[i + k])) ++k;
        if (k == pattern.size()) return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace

// Layout: u8 pattern length in units, then pattern and text as UTF-16LE units (zero units
// dropped, since the texts are zero-terminated).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t patternUnits = data[0];
    std::u16string pattern, text;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) continue;
        (pattern.size() < patternUnits ? pattern : text).push_back(unit);
    }
    if (UnicodeFindNoCase(pattern.c_str(), text.c_str()) != PlainFind(pattern, text, UnicodeFoldCase))
        std::abort();

    std::string narrowPattern, narrowText;
    for (char16_t c : pattern) narrowPattern.push_back(static_cast<char>(c & 0xFF ? c & 0xFF : 1));
    for (char16_t c : text) narrowText.push_back(static_cast<char>(c & 0xFF ? c & 0xFF : 1));
    auto foldByte = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + 32 : u;
    };
    if (FindStringNoCase(narrowPattern.c_str(), narrowText.c_str()) !=
        PlainFind(narrowPattern, narrowText, foldByte))
        std::abort();

    // The filter must end and stay inside the text whatever the word.
    SpeechProfanityList = {};
    UnicodeStrNCpy(SpeechProfanityList.words[0], pattern.c_str(), 29);
    SpeechProfanityList.count = 1;
    InstallObscenityFilters();
    UnicodeFilterObscenity(text.data());
    SpeechProfanityList = {};
    return 0;
}

// Localised messages: a number to its text in the user's language, and filling the text's blanks.
#include "shared/base/resources/LocalisedMessages.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/resources/LanguageManager.h"

namespace {

// Turns text numbers into the user's language and fills the blanks of a text from TAB-separated
// arguments. LocateTextloc maps a number to a section and an index, and getTextlocString looks
// there in the user's language first and in the default language second, writing an error text
// into the output when neither gives a usable string. formatTextlocString edits a text that has
// already been looked up, and calls getTextlocString itself for blanks that name another text by
// number.
constexpr std::size_t kMaxTextLength = 1024;
// Bounds for the number after "~#". The lower one is the first number that LocateTextloc gives a
// non-negative index.
constexpr std::int32_t kFirstNested = 500000;
constexpr std::int32_t kLastNested = 1999999;
constexpr char16_t kTab = 9;

void AppendAscii(std::u16string& out, std::string_view text) {
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

std::u16string ErrorText(std::string_view message, std::int32_t number) {
    std::u16string text;
    AppendAscii(text, message);
    AppendAscii(text, std::to_string(number));
    return text;
}

// Arguments are TAB-separated; a TAB at the very end starts no further argument.
std::vector<std::u16string_view> SplitArguments(std::u16string_view arguments) {
    // The views point into the caller's argument text, which must outlive the list. "a", TAB, TAB,
    // "b" gives three arguments with an empty one in the middle, while "a", TAB gives just one.
    std::vector<std::u16string_view> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = arguments.find(kTab, start);
        if (tab == std::u16string_view::npos) {
            list.push_back(arguments.substr(start));
            break;
        }
        list.push_back(arguments.substr(start, tab - start));
        start = tab + 1;
        if (start == arguments.size()) break;
    }
    return list;
}

}  // namespace

TextlocLocation LocateTextloc(std::int32_t number) {
    if (number < 500000) return {"textloc-1", -1};  // also keeps number - 500000 from overflowing
    if (number < 1000000) return {"textloc-1", number - 500000};
    const std::int32_t offset = number - 1000000;
    char name[32];
    // 1234567 has offset 234567 and becomes textloc234 #567. Even the largest 32-bit number gives
    // only "textloc2146483", which fits the buffer.
    std::snprintf(name, sizeof name, "textloc%2.2d", offset / 1000);
    return {name, offset % 1000};
}

void LanguageManager::getTextlocString(CUnicodeString& out, std::int32_t number) {
    const TextlocLocation where = LocateTextloc(number);
    if (where.index < 0) {
        const std::u16string text = ErrorText("Error (TID): Line number less than zero : ", number);
        out.Assign(text.c_str());
        return;
    }
    const std::string userCode = getUserLanguageCodeString();
    const std::u16string* found = nullptr;
    if (LanguageSection* section = loadSection(where.section, userCode, where.section, false, false, false)) {
        found = section->getStr(where.index, true);
    }
    // Skipped when the user's language is the default one, since the same section has just been
    // searched.
    if (found == nullptr && userCode != kDefaultLanguageCode) {
        if (LanguageSection* section =
                loadSection(where.section, kDefaultLanguageCode, where.section, false, false, true)) {
            found = section->getStr(where.index, true);
        }
    }
    std::u16string error;
    if (found == nullptr) {
        error = ErrorText("Error (TID): Null string : ", number);
    } else if (found->size() >= kMaxTextLength) {
        error = ErrorText("Error (TID): String too Long : ", number);
    }
    out.Assign(error.empty() ? found->c_str() : error.c_str());
}

void LanguageManager::formatTextlocString(CUnicodeString& text, const char16_t* arguments,
                                          std::int32_t number) {
    // Without arguments the text is left as it is, so its "~#" blanks stay unfilled too.
    if (arguments == nullptr || arguments[0] == 0 || text.GetBuffer() == nullptr) return;
    const std::vector<std::u16string_view> list = SplitArguments(arguments);
    // A copy with its terminator: numbers in tokens are read up to the first non-digit.
    const std::u16string source(text.GetBuffer());
    std::u16string built;
    built.reserve(source.size());
    std::size_t i = 0;
    while (i < source.size()) {
        const char16_t c = source[i];
        if (c != u'~') {
            built.push_back(c);
            ++i;
            continue;
        }
        // A backslash makes the tilde literal. The backslash was copied on the previous round, so
        // both characters appear in the result.
        if (i > 0 && source[i - 1] == u'\\') {
            built.push_back(u'~');
            ++i;
            continue;
        }
        const bool nested = i + 1 < source.size() && source[i + 1] == u'#';
        const std::int32_t token = UnicodeAtoi(source.c_str() + i + (nested ? 2 : 1));
        const bool inRange = nested ? token >= kFirstNested && token <= kLastNested
                                    : token >= 1 && static_cast<std::size_t>(token) <= list.size();
        if (!inRange) {
            std::u16string error;
            AppendAscii(error, "Error (TID): Token Out of Range : ");
            AppendAscii(error, std::to_string(token) + " : " + std::to_string(number));
            // One bad token replaces the whole text, and what was built so far is dropped.
            text.Assign(error.c_str());
            return;
        }
        if (nested) {
            // The nested text goes in as it is: its own blanks are not filled.
            CUnicodeString value;
            getTextlocString(value, token);
            built += value.GetBuffer();
        } else {
            built += list[static_cast<std::size_t>(token - 1)];
        }
        // Whatever stands between the number and the closing tilde is only a label: "Hi ~1_NAME~!"
        // with the argument "Bob" becomes "Hi Bob!". Without a closing tilde the rest of the
        // source is left out.
        const std::size_t close = source.find(u'~', i + 1);
        if (close == std::u16string::npos) break;
        i = close + 1;
    }
    text.Assign(built.c_str());
}

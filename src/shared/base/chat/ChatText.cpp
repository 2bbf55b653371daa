// The chat section's texts, the patterns and the command words.
#include "shared/base/chat/ChatText.h"

#include <optional>

#include "LanguageSection.h"
#include "shared/base/resources/LanguageManager.h"

namespace {
// A non-empty source replaces the language section for every lookup, the command words of
// MatchChatCommand included, because they are read through GetChatText too.
struct TextState {
    std::function<std::u16string(std::int32_t)> source;
};

TextState& Texts() {
    static TextState state;
    return state;
}

// Only the letters a to z are folded, so an accented letter matches only itself.
char16_t Fold(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}
}  // namespace

// MatchChatCommand takes the first row that fits, so the order of rows decides when one word
// begins another. Rows 92 and 93 are tried before row 90.
const std::array<ChatCommandRow, 28> ChatCommandTable = {{
    {65, u'b'}, {66, u'c'}, {67, u'd'}, {68, u'e'}, {69, u'f'}, {70, u'g'}, {71, u'h'},
    {72, u'i'}, {73, u'j'}, {74, u'k'}, {75, u'l'}, {76, u'm'}, {77, u'n'}, {78, u'o'},
    {79, u'p'}, {80, u'q'}, {81, u'r'}, {82, u's'}, {83, u't'}, {84, u'u'}, {85, u'v'},
    {86, u'w'}, {87, u'x'}, {88, u'y'}, {89, u'z'}, {92, u'z'}, {93, u'z'}, {90, u'A'},
}};

std::u16string GetChatText(std::int32_t number) {
    TextState& s = Texts();
    // The source is asked first, so it works even when the language manager is not started.
    if (s.source) return s.source(number);
    if (!LanguageManager::isStarted()) return {};
    // The manager keeps the section once loaded (and remembers a missing file), so this costs
    // a lookup; a pointer kept here would outlive the manager's shutdown.
    const LanguageSection* section = LanguageManager::loadSection(
        "chat", LanguageManager::getUserLanguageCodeString(), "chat", false, false, false);
    if (section == nullptr) return {};
    const std::u16string* text = section->getStr(number, true);
    return text != nullptr ? *text : std::u16string();
}

void SetChatTextSource(std::function<std::u16string(std::int32_t)> source) {
    Texts().source = std::move(source);
}

ChatFormatted FormatChatPattern(std::u16string_view pattern, std::u16string_view name,
                                std::u16string_view text) {
    // One unit of the capacity is left for the terminator: 2048 gives at most 2047 units.
    constexpr std::size_t kLimit = kChatFormatCapacity - 1;
    ChatFormatted out;
    std::optional<std::int32_t> start;
    std::int32_t end = -1;
    // The loop runs only while the result is below the limit, so the room is at least 1 and the
    // subtraction cannot wrap.
    auto put = [&out](std::u16string_view part) {
        const std::size_t room = kLimit - out.text.size();
        out.text.append(part.substr(0, room));
    };
    // Only the pattern is scanned, so a percent sign inside the name or the text is copied as it
    // is.
    for (std::size_t i = 0; i < pattern.size() && out.text.size() < kLimit; ++i) {
        if (pattern[i] != u'%') {
            out.text.push_back(pattern[i]);
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'1') {
            start = static_cast<std::int32_t>(out.text.size());
            // The end is inclusive. Pattern "<%1> %2" with "Ann" and "hi" gives "<Ann> hi", start
            // 1 and end 3. A second "%1" overwrites the range, so the last one is reported.
            end = *start + static_cast<std::int32_t>(name.size()) - 1;
            put(name);
        } else {
            put(text);
        }
        ++i;  // the unit after the percent sign is consumed (past the end at a final "%")
    }
    // The start equals the length only when an empty name was put in and nothing followed it; no
    // range is reported then.
    if (start && *start < static_cast<std::int32_t>(out.text.size())) {
        out.nameStart = *start;
        out.nameEnd = std::min(end, static_cast<std::int32_t>(out.text.size()) - 1);
    }
    return out;
}

ChatFormatted FormatChatText(std::int32_t number, std::u16string_view name, std::u16string_view text) {
    return FormatChatPattern(GetChatText(number), name, text);
}

// The word's last character is a marker and is not compared. If a row's word were "/me*", the line
// "/ME waves" would match "/me" without regard to case and give the argument "waves".
ChatCommand MatchChatCommand(std::u16string_view line) {
    for (const ChatCommandRow& row : ChatCommandTable) {
        const std::u16string word = GetChatText(row.text);
        // A missing word, and a word of its marker alone, match nothing.
        if (word.size() < 2) continue;
        const std::u16string_view prefix = std::u16string_view(word).substr(0, word.size() - 1);
        if (line.size() < prefix.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < prefix.size() && same; ++i) same = Fold(line[i]) == Fold(prefix[i]);
        if (!same) continue;
        std::u16string_view rest = line.substr(prefix.size());
        // One space is dropped; further ones stay in the argument.
        if (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
        return {row.code, std::u16string(rest)};
    }
    // An unmatched line is sent whole, as ordinary text under the default code.
    return {kChatDefaultCode, std::u16string(line)};
}

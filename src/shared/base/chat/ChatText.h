// The conference chat's texts: the numbered strings of the "chat" section, the line patterns
// that messages fill in, and the words of typed commands with the code letters they send.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The text of `number` in the section "chat" of the user's language, loaded on first use;
// empty when the section or the number is missing.
std::u16string GetChatText(std::int32_t number);
// Lets tests supply the texts (an empty source: the section again).
void SetChatTextSource(std::function<std::u16string(std::int32_t)> source);

// A filled pattern and the units of the speaker's name in it (-1 and -1 when none).
struct ChatFormatted {
    std::u16string text;
    std::int32_t nameStart = -1;
    std::int32_t nameEnd = -1;
};

// The longest text a message or chat line holds, and the room a filled pattern has (its
// terminator included).
inline constexpr std::size_t kMaxChatTextUnits = 1023;
inline constexpr std::size_t kChatFormatCapacity = 2048;

// "%1" becomes `name`, "%" and any other unit `text`, a "%" at the very end `text`. The result
// is cut to the capacity less one; a name range that starts past the cut is dropped, one that
// runs past it ends at the cut.
ChatFormatted FormatChatPattern(std::u16string_view pattern, std::u16string_view name,
                                std::u16string_view text);
ChatFormatted FormatChatText(std::int32_t number, std::u16string_view name, std::u16string_view text);

// The code letters of typed commands: "a" when no word matches, else the letter of the first
// row whose word (less its last character) begins the line.
struct ChatCommandRow {
    std::int32_t text;
    char16_t code;
};
inline constexpr char16_t kChatDefaultCode = u'a';
extern const std::array<ChatCommandRow, 28> ChatCommandTable;

struct ChatCommand {
    char16_t code = kChatDefaultCode;
    std::u16string argument;
};
ChatCommand MatchChatCommand(std::u16string_view line);

// The numbers of the texts the window and the prompts use.
namespace ChatTexts {
inline constexpr std::int32_t kNewConference = 0, kConferenceHeader = 1, kCommandHeader = 2, kNamePrompt = 16,
                              kNamePromptSecond = 17, kConferenceDialog = 18, kConferenceDialogSecond = 19,
                              kConferenceDialogThird = 20, kJoinWord = 65, kPrivateWord = 68, kWelcome = 94,
                              kConferenceNamed = 95, kFirstPrompt = 96;
}  // namespace ChatTexts

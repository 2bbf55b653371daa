// The speech keywords of "speech.mul": the server learns from their ids what a line asks for
// (a banker, a vendor) without parsing the text itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

struct SpeechKeyword {
    std::string text;  // lower case; '*' stands for the rest of the line
    std::int32_t id = 0;
};

// The longest keyword the matcher takes, and the largest id the packed field holds.
inline constexpr std::size_t kMaxKeywordBytes = 255;
inline constexpr std::int32_t kMaxKeywordId = 0x0FFF;

// Records of id u16 BE | length u16 BE | text. Reading stops at the first record that runs
// past the end; over-long keywords and ids that do not fit 12 bits are left out, each logged.
velmor::Result<std::vector<SpeechKeyword>> ReadSpeechKeywords(std::span<const std::uint8_t> bytes);

// The keywords loaded at start-up (`LoadSpeechKeywords`), empty without the file.
std::vector<SpeechKeyword>& SpeechKeywordMap();
void LoadSpeechKeywords();

// Each unit alone (surrogates are not joined): one, two or three bytes.
std::string UnicodeToUtf8(std::u16string_view text);

// "*x*": x stands in the line as a word of its own.
bool MatchSpeechWord(std::string_view line, std::string_view pattern);
// One keyword against a line already lowered: "x", "*x", "x*", "*x*"; three or more
// asterisks never match.
bool MatchSpeechKeyword(std::string_view line, std::string_view keyword);
// The ids of every keyword the line matches, ascending, each once.
std::vector<std::uint16_t> MatchedKeywordIds(std::u16string_view line,
                                             std::span<const SpeechKeyword> keywords);
// The count and then the ids as 12-bit values end to end, (12 * count + 16) / 8 bytes.
std::vector<std::uint8_t> PackKeywordIds(std::span<const std::uint16_t> ids);

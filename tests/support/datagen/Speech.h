// Test-data writer for the speech files:
//   "speech.mul"   records back to back: u16 BE id | u16 BE length | text (no terminator)
//   "qzbscene.lst" one word a line, UTF-16LE units each stored as unit + kWordListShift,
//                  every word followed by a line feed
//   "ignore.lst"   34-byte records: name[30] zero-padded | u32 LE serial
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Install.h"

namespace datagen {

// The client's shift of the word file's units; a list written with another one reads as noise.
constexpr std::uint16_t kWordListShift = 0x1F3B;

struct SpeechKeywordSpec {
    std::uint16_t id = 0;
    std::string text;  // may be longer than a real keyword, to test the reader
};
struct IgnoreSpec {
    std::string name;  // cut to 30 bytes: a 30-byte name has no terminator
    std::uint32_t serial = 0;
};

std::vector<std::uint8_t> EncodeSpeechKeywords(std::span<const SpeechKeywordSpec> keywords);
std::vector<std::uint8_t> EncodeWordList(std::span<const std::u16string> words);
std::vector<std::uint8_t> EncodeIgnoreList(std::span<const IgnoreSpec> entries);

// Keywords of every form with known ids: "hello*" 0x010, "*bank*" 0x02A, "*bank" 0x02B,
// "bank*" 0x02C, "guards" 0x123, "*a*b*" 0x200 (three asterisks: never), "*waves*" 0x300.
std::vector<SpeechKeywordSpec> SampleSpeechKeywords();
// The sample word list ("darn", "heck") and ignore list ("Mallory" 0x3FFFFF01).
std::vector<std::u16string> SampleObsceneWords();
std::vector<IgnoreSpec> SampleIgnoreList();
void WriteSampleSpeech(const Install& install);

}  // namespace datagen

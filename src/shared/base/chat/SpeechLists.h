// The word filter's and the ignore list's files: "qzbscene.lst" (one word a line, UTF-16 low
// byte first, each unit shifted by kWordFileShift) and "ignore.lst" (34-byte records: a
// 30-byte name, a serial u32 LE). Both are read once at start-up and rewritten whole by the
// options window.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/chat/SpeechFilter.h"

// Every unit of the word file is stored as unit + kWordFileShift (mod 65536). Saved lists
// depend on this value: it never changes.
inline constexpr std::uint16_t kWordFileShift = 0x1F3B;
inline constexpr std::size_t kMaxWordLineUnits = 255;
inline constexpr std::size_t kIgnoreNameField = 30;
inline constexpr std::size_t kIgnoreRecordBytes = 34;

// The same lists under the names the speech code gives them.
inline SpeechProfanityListType& ObsceneWordList = SpeechProfanityList;
inline SpeechIgnoreListType& IgnoreList = SpeechIgnoreList;

// The next line of the word file from `offset` (moved past it and its line end), the shift
// removed, at most 255 units; an odd last byte is no unit.
std::u16string ReadFilterWordLine(std::span<const std::uint8_t> bytes, std::size_t& offset);

// The lists a file holds: at most 80 words cut to 29 units (empty lines skipped), at most 20
// entries (a short last record ignored, names ended within 29 bytes).
velmor::Result<SpeechProfanityListType> ReadObsceneWordFile(std::span<const std::uint8_t> bytes);
velmor::Result<SpeechIgnoreListType> ReadIgnoreFile(std::span<const std::uint8_t> bytes);
std::string EncodeObsceneWordFile(const SpeechProfanityListType& list);
std::string EncodeIgnoreFile(const SpeechIgnoreListType& list);

// Adds a word to a list; an empty word or a full list adds nothing (false).
bool AddObsceneWord(SpeechProfanityListType& list, std::u16string_view word);

// Empties both lists and reads both files through the file manager.
void LoadSpeechFilterLists();
// 0 rewrites the word file, 1 the ignore list, beside the file found (else in the install
// folder); other values do nothing. False when the save failed: the old file stays whole.
bool SaveSpeechFilterList(std::int32_t which);

// The language files for tests: IFF bytes, "langcode.iff" and language sections from a description.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Install.h"

namespace datagen {

// Builds IFF bytes: nested FORMs and chunks with big-endian lengths and the pad byte after
// an odd chunk (counted in the enclosing FORM). Tests build malformed files from it too.
class IffWriter {
public:
    IffWriter& beginForm(std::string_view type);
    IffWriter& endForm();
    IffWriter& chunk(std::string_view tag, std::span<const std::uint8_t> data);
    IffWriter& chunk(std::string_view tag, std::string_view data);
    // The bytes; every open FORM must have been ended.
    std::vector<std::uint8_t> take();

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::size_t> m_open;
};

// One language of "langcode.iff": a CODE chunk.
struct LanguageCodeEntry {
    std::string code;
    std::int32_t number = 0;
    std::string name;
    std::string country;
};
// FORM DATA > FORM LANG > FORM WIN3 > one CODE chunk per entry, in the order given.
std::vector<std::uint8_t> EncodeLanguageCodes(std::span<const LanguageCodeEntry> entries);
// The languages the sample install knows: enu (101), deu, fra, jpn, kor, chs, cht.
std::vector<LanguageCodeEntry> SampleLanguageCodes();

// One section file: these strings, in this section, in this language. The optional lists,
// when not empty, hold one entry per string.
struct LanguageSectionDescription {
    std::string name;           // section name and file name ("intro", "textloc00")
    std::string code = "enu";   // language code and file extension
    std::int32_t charSize = 1;  // 1: 8-bit strings (each unit must be below 256), 2: UTF-16LE
    std::vector<std::u16string> strings;
    std::vector<std::vector<std::int32_t>> keys;                // TKEY: the keys of string i
    std::vector<std::pair<std::int32_t, std::int32_t>> frames;  // TIME: first, last frame
    std::vector<std::int32_t> fonts;                            // FONT
};
std::vector<std::uint8_t> EncodeLanguageSection(const LanguageSectionDescription& section);
// The file name of a section: "<name>.<code>".
std::string LanguageSectionFileName(const LanguageSectionDescription& section);

// The chunk payloads, for tests that assemble odd files themselves.
std::vector<std::uint8_t> EncodeLanguageInfo(std::string_view code, std::int32_t charSize,
                                             std::string_view name, std::int32_t stringCount);
std::vector<std::uint8_t> EncodeLanguageText(std::span<const std::u16string> strings, std::int32_t charSize);

// Writers into an install's "language/" folder.
void WriteLanguageCodes(const Install& install, std::span<const LanguageCodeEntry> entries);
void WriteLanguageSection(const Install& install, const LanguageSectionDescription& section);
// "langcode.iff" with the sample languages, the sections the client preloads, and a few
// localised messages ("textloc-1" and "textloc00", the item-property texts 1037009, 1038000,
// titles 1050000-1050002 and properties 1061000-1061003), all in English.
void WriteSampleLanguage(const Install& install);
// The sample "chat" section: texts 0-99 (patterns, command words, prompts from 96).
std::vector<std::u16string> SampleChatTexts();

}  // namespace datagen

// LanguageSection: one language section file (a numbered list of strings with optional extras).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

// The language every installation has, and whose files stand in for missing ones.
constexpr std::string_view kDefaultLanguageCode = "enu";

// Loads one file of the installation by name ("intro.enu", "language/intro.enu"); none when
// it is missing or empty. The client passes the file manager's load; tests pass a folder.
using LanguageFileLoader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)>;

// A section file, integers little-endian inside the chunks:
//   FORM DATA
//     FORM LANG
//       INFO  code\0 (<512), s32 char size (1 or 2), s32 kept, section name\0 (<512), s32 kept,
//             s32 string count (>= 1); nothing after
//       TEXT  string-count zero-terminated strings, 8-bit or UTF-16LE by the char size
//       COLR  per string s32 red, green, blue          FONT  per string s32 font
//       POSN  per string s32 x, y                      TIME  per string s32 first, last frame
//       TKEY  per string s32 string index, s32 key count (<= 1000), the keys
// Every chunk after INFO is optional and they come in any order.
class LanguageSection {
public:
    struct Position {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    struct FrameRange {
        std::int32_t first = 0;
        std::int32_t last = 0;
    };
    struct KeyList {
        std::int32_t stringIndex = 0;
        std::vector<std::int32_t> keys;
    };

    // Finds the file as <file>.<code>, language/<file>.<code>, then with the user's code, then
    // with the default code, and reads the first that loads. False (with a log line) when none
    // loads or the one found is malformed; the section then holds nothing.
    bool load(std::string_view file, std::string_view code, std::string_view section,
              std::string_view userCode, const LanguageFileLoader& loader);
    // Reads a section file that is already in memory; `fileName` names it in error lines.
    velmor::Status parse(std::span<const std::uint8_t> data, std::string_view fileName);

    bool isLoaded() const { return m_loaded; }
    const std::string& getFileName() const { return m_fileName; }
    const std::string& getLanguageCode() const { return m_languageCode; }
    const std::string& getSectionName() const { return m_sectionName; }
    std::int32_t getCharSize() const { return m_charSize; }
    std::int32_t getStringCount() const { return static_cast<std::int32_t>(m_strings.size()); }

    // With key lists, the string whose list holds `number`; else the string at index `number`.
    // Null when there is none (logged unless `quiet`).
    const std::u16string* getStr(std::int32_t number, bool quiet = false) const;
    // The first string whose frame range holds `frame`, and its index (-1 with null for none).
    const std::u16string* getStrForFrame(std::int32_t frame, std::int32_t* index) const;

    // Per-string extras; empty when the file has none. Colours are red × 65536 + green × 256 + blue.
    std::span<const std::int32_t> getColors() const { return m_colors; }
    std::span<const std::int32_t> getFonts() const { return m_fonts; }
    std::span<const Position> getPositions() const { return m_positions; }
    std::span<const FrameRange> getFrames() const { return m_frames; }
    std::span<const KeyList> getKeyLists() const { return m_keyLists; }

private:
    void clear();
    velmor::Status parseInto(std::span<const std::uint8_t> data, std::string_view fileName);

    bool m_loaded = false;
    std::string m_fileName;
    std::string m_languageCode;
    std::string m_sectionName;
    std::int32_t m_charSize = 0;
    std::int32_t m_unused1 = 0;
    std::int32_t m_unused2 = 0;
    std::vector<std::optional<std::u16string>> m_strings;
    std::vector<std::int32_t> m_colors;
    std::vector<std::int32_t> m_fonts;
    std::vector<Position> m_positions;
    std::vector<FrameRange> m_frames;
    std::vector<KeyList> m_keyLists;
};

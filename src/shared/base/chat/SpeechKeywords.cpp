// The speech keywords: reading "speech.mul", matching a line, packing the ids.
#include "shared/base/chat/SpeechKeywords.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"

namespace {
// Finds which keywords a spoken line contains and packs their ids into a bit field.
// LoadSpeechKeywords fills the shared list from the file. For each line, MatchedKeywordIds
// converts the text to lowered UTF-8, tests it against the keywords it is given and returns sorted
// ids, which PackKeywordIds then writes as 12-bit values. Matching is done on bytes, so line and
// keyword must use the same encoding and case.
std::vector<SpeechKeyword> g_keywords;

// Bytes from 0x80 up count as neither space nor punctuation, so an accented letter in UTF-8 is
// part of a word and not a word boundary.
bool IsSpaceOrPunct(std::uint8_t c) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
    if (c < 0x21 || c > 0x7E) return false;
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return !alnum;
}

// Lowers ASCII letters only, leaving multi-byte characters intact; keywords are compared as the
// file stores them.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}
}  // namespace

velmor::Result<std::vector<SpeechKeyword>> ReadSpeechKeywords(std::span<const std::uint8_t> bytes) {
    std::vector<SpeechKeyword> keywords;
    velmor::ByteReader reader(bytes);
    while (reader.remaining() > 0) {
        if (reader.remaining() < 4) {
            QZReport::warning("speech.mul: a record head runs past the end of the file");
            break;
        }
        const auto id = static_cast<std::int16_t>(TRY(reader.readU16BE()));
        const std::uint16_t length = TRY(reader.readU16BE());
        if (reader.remaining() < length) {
            QZReport::warning("speech.mul: a keyword runs past the end of the file");
            break;
        }
        // Read before the length and id tests, so that skipping a record leaves the reader at the
        // head of the next one.
        auto text = TRY(reader.readBytes(length));
        if (length > kMaxKeywordBytes) {
            QZReport::warning("speech.mul: keyword %d longer than 255 bytes skipped", static_cast<int>(id));
            continue;
        }
        // An id stored as 0xFFFF becomes -1 here and is rejected by the range test.
        const std::int32_t wide = id;  // widened with its sign, as the file means it
        if (wide < 0 || wide > kMaxKeywordId) {
            QZReport::warning("speech.mul: keyword id %d does not fit 12 bits, skipped",
                              static_cast<int>(wide));
            continue;
        }
        keywords.push_back({std::string(text.begin(), text.end()), wide});
    }
    return keywords;
}

std::vector<SpeechKeyword>& SpeechKeywordMap() {
    return g_keywords;
}

void LoadSpeechKeywords() {
    // Cleared first, so a missing or unreadable file leaves no keywords from an earlier load.
    g_keywords.clear();
    std::vector<std::uint8_t> bytes;
    if (FileManager::load("speech.mul", bytes) <= 0) return;
    if (auto keywords = ReadSpeechKeywords(bytes)) g_keywords = std::move(*keywords);
}

std::string UnicodeToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char16_t unit : text) {
        const auto u = static_cast<std::uint32_t>(unit);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            // For example, 0xE9 becomes C3 A9: the top bits 3 go into the lead byte and the low
            // six bits 0x29 into the second.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// Tries each occurrence until one has a space, punctuation or the line's edge on both sides. With
// "*bank*" and "a banker, bank", the hit at 2 fails on the following "e", and the hit at 10 ends
// the line and matches.
bool MatchSpeechWord(std::string_view line, std::string_view pattern) {
    if (pattern.size() < 2) return false;
    const std::string_view x = pattern.substr(1, pattern.size() - 2);
    // An empty middle is searched within the line only: every offset up to its end.
    for (std::size_t from = 0; from <= line.size();) {
        const std::size_t at = line.find(x, from);
        if (at == std::string_view::npos) return false;
        const bool before = at == 0 || IsSpaceOrPunct(static_cast<std::uint8_t>(line[at - 1]));
        const std::size_t end = at + x.size();
        const bool after = end == line.size() || IsSpaceOrPunct(static_cast<std::uint8_t>(line[end]));
        if (before && after) return true;
        // Moves on by one byte, not by the word's length, so overlapping occurrences are tried too
        // and an empty middle still advances to the end.
        from = at + 1;
    }
    return false;
}

bool MatchSpeechKeyword(std::string_view line, std::string_view keyword) {
    const auto stars = std::count(keyword.begin(), keyword.end(), '*');
    switch (stars) {
        case 0:
            return line == keyword;
        case 1:
            // One asterisk was counted, so the keyword is not empty and front() is valid.
            if (keyword.front() == '*') return line.ends_with(keyword.substr(1));
            return line.starts_with(keyword.substr(0, keyword.size() - 1));
        case 2:
            return MatchSpeechWord(line, keyword);
        default:
            return false;
    }
}

std::vector<std::uint16_t> MatchedKeywordIds(std::u16string_view line,
                                             std::span<const SpeechKeyword> keywords) {
    const std::string lowered = Lowered(UnicodeToUtf8(line));
    std::vector<std::uint16_t> ids;
    for (const SpeechKeyword& k : keywords)
        if (k.text.size() <= kMaxKeywordBytes && MatchSpeechKeyword(lowered, k.text))
            ids.push_back(static_cast<std::uint16_t>(k.id & kMaxKeywordId));
    // unique() removes only neighbouring duplicates, so the sort has to come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Value 0 is the count and the ids follow, two values to three bytes. Ids 0x001 and 0x123 give 00
// 20 01 12 30: the count 2 fills the first byte and a half, 0x001 ends at the third byte, and
// 0x123 takes the last two with four zero bits of padding.
std::vector<std::uint8_t> PackKeywordIds(std::span<const std::uint16_t> ids) {
    const std::size_t count = std::min<std::size_t>(ids.size(), kMaxKeywordId);
    std::vector<std::uint8_t> block((12 * count + 16) / 8, 0);
    std::size_t p = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        const std::uint16_t v = (i == 0 ? static_cast<std::uint16_t>(count) : ids[i - 1]) & kMaxKeywordId;
        if (i % 2 == 0) {
            block[p] = static_cast<std::uint8_t>(v >> 4);
            block[p + 1] = static_cast<std::uint8_t>((v & 0x0F) << 4);
            p += 1;
        } else {
            // ORed in, because the high half of this byte already holds the low four bits of the
            // value before.
            block[p] |= static_cast<std::uint8_t>(v >> 8);
            block[p + 1] = static_cast<std::uint8_t>(v & 0xFF);
            p += 2;
        }
    }
    return block;
}

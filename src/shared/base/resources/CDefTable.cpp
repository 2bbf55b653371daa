// CDefTable: loading and parsing a remap file, lookups and remaps.
#include "shared/base/resources/CDefTable.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/MessageBox.h"
#include "shared/base/foundation/ExitList.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/resources/FileManager.h"

namespace {

// The line reader hands out at most this many characters at once; a longer line arrives in
// pieces, and each piece is parsed as a line of its own.
constexpr std::size_t kMaxPiece = 254;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A cursor over one line; every step stops at the line's end.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool atEnd() const { return at >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[at]; }
    void skipBlanks() {
        while (!atEnd() && IsBlank(text[at])) ++at;
    }
    // Reads [+|-]digits as a 32-bit value that wraps, so an overlong number is well defined
    // (its low bits are kept). False when no digit follows.
    bool readNumber(std::uint32_t& value) {
        std::size_t p = at;
        bool negative = false;
        if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
        if (p >= text.size() || !IsDigit(text[p])) return false;
        std::uint32_t v = 0;
        while (p < text.size() && IsDigit(text[p])) v = v * 10u + static_cast<std::uint32_t>(text[p++] - '0');
        value = negative ? 0u - v : v;
        at = p;
        return true;
    }
};

}  // namespace

//   id {a, b, c} hue   # comment
// The id is a signed 16-bit number, members are unsigned 16-bit (a minus sign is skipped), the
// hue is a signed 32-bit number; "{1,}" is the list of the single id 1.
int CDefTable::ParseLine(std::string_view line, std::uint16_t& id, std::vector<std::uint16_t>& replacements,
                         std::int32_t& hue) {
    Cursor c{line};
    c.skipBlanks();
    if (c.atEnd() || c.peek() == '#') return 1;

    std::uint32_t number = 0;
    if (!c.readNumber(number)) return 1;
    const auto lineId = static_cast<std::uint16_t>(number);

    while (!c.atEnd() && c.peek() != '{') ++c.at;
    if (c.atEnd()) return 1;  // no list at all
    ++c.at;

    std::vector<std::uint16_t> list;
    if (c.peek() != '}') {
        for (;;) {
            while (!c.atEnd() && !IsDigit(c.peek())) ++c.at;
            if (c.atEnd()) break;
            c.readNumber(number);  // cannot fail: a digit is next
            list.push_back(static_cast<std::uint16_t>(number));
            while (!c.atEnd() && c.peek() != ',' && c.peek() != '}' && !IsDigit(c.peek())) ++c.at;
            if (c.peek() != ',') break;
            ++c.at;
            if (c.peek() == '}') break;
        }
    }
    if (c.peek() != '}') return 1;
    ++c.at;

    while (!c.atEnd() && !IsDigit(c.peek()) && c.peek() != '-') ++c.at;
    if (c.atEnd() || !c.readNumber(number)) return 1;  // no hue
    const auto lineHue = static_cast<std::int32_t>(number);
    while (!c.atEnd() && (IsDigit(c.peek()) || c.peek() == '-')) ++c.at;

    c.skipBlanks();
    if (!c.atEnd() && c.peek() != '#') return 1;

    id = lineId;
    replacements = std::move(list);
    hue = lineHue;
    return 0;
}

void CDefTable::LoadText(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && end - start < kMaxPiece && text[end] != '\n') ++end;
        if (end < text.size() && text[end] == '\n' && end - start < kMaxPiece)
            ++end;  // the reader keeps the line end
        std::uint16_t id = 0;
        std::vector<std::uint16_t> replacements;
        std::int32_t hue = 0;
        if (ParseLine(text.substr(start, end - start), id, replacements, hue) == 0)
            m_entries.try_emplace(id,
                                  CDefEntry{std::move(replacements), hue});  // the first line for an id wins
        start = end;
    }
}

CDefTable CDefTable::FromText(std::string_view text) {
    CDefTable table;
    table.LoadText(text);
    return table;
}

CDefTable::CDefTable(const std::string& path) {
    FileStream stream = FileManager::openAbsolute(path, "r");
    if (!stream) {
        // Without its remap tables the client would draw and play the wrong things; it stops,
        // and says which file it missed.
        QZReport::error("CDefTable::CDefTable: cannot open remap file '%s'.\n", path.c_str());
        plat::messageBox("Cannot open the remap file '" + path + "'.", "Velmor Online", plat::BoxButtons::Ok,
                         plat::BoxIcon::Error);
        ExitList::RunAll();
        std::exit(1);
    }
    std::string text(
        static_cast<std::size_t>(std::max<std::int64_t>(0, FileManager::getOpenFileSize(stream))), '\0');
    if (!text.empty()) text.resize(FileManager::read(text.data(), 1, text.size(), stream));
    FileManager::close(stream);
    LoadText(text);
}

const CDefEntry* CDefTable::Find(std::uint32_t id) const {
    const auto it = m_entries.find(static_cast<std::uint16_t>(id));
    return it == m_entries.end() ? nullptr : &it->second;
}

std::uint32_t CDefTable::Remap(std::uint32_t id, std::uint32_t seed) const {
    const CDefEntry* entry = Find(id);
    if (entry == nullptr || entry->replacements.empty()) return id;
    // The shared generator is reseeded on purpose: what the main thread draws next continues
    // from this seed.
    SeedRandom(seed);
    const int position = RandomInt(static_cast<int>(entry->replacements.size()));
    return entry->replacements[static_cast<std::size_t>(position)];
}

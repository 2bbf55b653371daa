// CDefTable: one remap table, a ".def" file that maps an id to replacement ids and a hue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One accepted line of a remap file.
struct CDefEntry {
    std::vector<std::uint16_t> replacements;  // in the order of the file; may be empty
    std::int32_t hue = 0;
};

class CDefTable {
public:
    // Loads one remap file. A file that cannot be opened ends the program with exit code 1,
    // after an error line and a box naming the file.
    explicit CDefTable(const std::string& path);

    // A table built from the text of a remap file, as the file loader would read it.
    static CDefTable FromText(std::string_view text);

    // Parses one line: 0 when it is accepted (out values set), 1 for a comment, a blank or a
    // rejected line.
    static int ParseLine(std::string_view line, std::uint16_t& id, std::vector<std::uint16_t>& replacements,
                         std::int32_t& hue);

    // The entry of the low 16 bits of `id`, or null.
    const CDefEntry* Find(std::uint32_t id) const;
    // The id that stands in for `id`: unchanged (all its bits) without an entry or with an empty
    // list; otherwise the replacement the shared generator picks after being seeded with `seed`.
    std::uint32_t Remap(std::uint32_t id, std::uint32_t seed) const;

    std::size_t size() const { return m_entries.size(); }

private:
    CDefTable() = default;
    // Feeds the text to ParseLine in the pieces a line reader of 254 characters returns.
    void LoadText(std::string_view text);

    std::unordered_map<std::uint16_t, CDefEntry> m_entries;
};

// Fuzz target: hostile "prof.txt" bytes through the reader, then every record's description
// lookup and skills over entries cut from the same bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/base/resources/ProfessionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::vector<ProfessionRecord> records = ReadProfessionFile(bytes);
    // The same bytes as section entries, one a line (an empty line is an empty entry).
    std::vector<std::u16string> entries(1);
    for (std::size_t i = 0; i < size && entries.size() < 4096; ++i) {
        if (data[i] == '\n')
            entries.emplace_back();
        else
            entries.back().push_back(static_cast<char16_t>(data[i]));
    }
    std::size_t looked = 0;
    for (const ProfessionRecord& record : records) {
        if (++looked > 256) break;
        (void)FirstThreeSkills(record);
        (void)ProfessionDescriptionText(entries, record.description + 1);
        std::int32_t at = record.parent;
        for (int up = 0; at >= 0 && up < 8; ++up) at = records[static_cast<std::size_t>(at)].parent;
    }
    (void)ProfessionDescriptionText(entries, -1);
    for (std::int32_t slot = -1; slot < 10; ++slot) (void)StartingCityText(entries, slot);
    std::array<std::int32_t, 3> values{size > 0 ? data[0] : 0, size > 1 ? data[1] : 0,
                                       size > 2 ? data[2] : 0};
    for (auto& v : values) v = v % 36 + 10;
    Rebalance(values, size % 3, kStatSliders);
    return 0;
}

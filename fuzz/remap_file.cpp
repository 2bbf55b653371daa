// Fuzzes the remap-file parser with arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/base/resources/CDefTable.h"

// Builds a table from the raw input text and remaps ids 0 to 63 through it; masking the sum with 0
// makes each run return 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CDefTable table = CDefTable::FromText({reinterpret_cast<const char*>(data), size});
    std::uint32_t sum = 0;
    for (std::uint32_t id = 0; id < 64; ++id) sum += table.Remap(id, 0);
    return static_cast<int>(sum & 0);
}

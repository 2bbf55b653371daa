// Fuzz target: "animdata.mul" rows read from hostile bytes; no row may index past its 64 frame
// offsets afterwards.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "shared/base/world/animedit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<AnimDataRow> rows(kAnimDataRows);
    const std::int32_t read = ReadAnimData(std::span<const std::uint8_t>(data, size), rows);
    for (std::int32_t n = 0; n < read; ++n) {
        const AnimDataRow& row = rows[static_cast<std::size_t>(n)];
        if (row.frameCount > 64) std::abort();
        if (row.currentFrame >= (row.frameCount > 0 ? row.frameCount : 1)) std::abort();
    }
    return 0;
}

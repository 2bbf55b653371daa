// Fuzz target: reads any bytes as a language section and looks up a few strings.
#include <cstddef>
#include <cstdint>
#include <span>

#include "LanguageSection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LanguageSection section;
    if (!section.parse(std::span<const std::uint8_t>(data, size), "fuzz.enu")) return 0;
    for (std::int32_t n : {-1, 0, 1, 2, section.getStringCount(), 1000}) (void)section.getStr(n, true);
    std::int32_t index = 0;
    (void)section.getStrForFrame(5, &index);
    return 0;
}

// Fuzz target: reads any bytes as the language list "langcode.iff".
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/resources/LanguageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<LanguageCode> codes;
    (void)ReadLanguageCodes(std::span<const std::uint8_t>(data, size), codes);
    for (const LanguageCode& code : codes) {
        if (code.code.size() > 3) __builtin_trap();
    }
    return 0;
}

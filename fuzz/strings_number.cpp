// Fuzz target: the wide-text number parsers (decimal, hexadecimal, "[a-b]" ranges) and their
// round trip through UnicodeItoa.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/foundation/UnicodeFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is UTF-16LE text; a zero unit inside it ends the text early, as on the wire.
    std::vector<char16_t> text(size / 2 + 1, 0);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    const std::int32_t decimal = UnicodeAtoi(text.data());
    (void)UnicodeHexToInt(text.data());
    std::int32_t a = 0, b = 0;
    CUnicodeString(text.data()).ParseRange(a, b);

    for (std::int32_t value : {decimal, a, b}) {
        char16_t written[16];
        UnicodeItoa(value, written, 10);
        if (UnicodeAtoi(written) != value) std::abort();
    }
    return 0;
}

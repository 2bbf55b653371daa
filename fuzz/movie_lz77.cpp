// Fuzz target: the key-image decompressor with an output bound.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/media/MovieVideo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(size > 0 ? data[0] * 64u : 0u);
    (void)MovieLz77Decompress(std::span<const std::uint8_t>(data, size), out);
    return 0;
}

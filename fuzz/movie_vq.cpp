// Fuzz target: the input as a kind-1 frame, then the same input as a kind-2 frame on it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/base/media/MovieVideo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> payload(data, data + size);
    for (const std::uint32_t flags : {0u, 0x40u}) {
        MovieParams params;
        params.flags = flags;
        auto context = std::make_unique<MovieContext>();
        MovieVideoInit(*context, params);
        (void)MovieDecodeFrame(*context, params, payload, 1);
        MovieSwapFrames(params);
        (void)MovieDecodeFrame(*context, params, payload, 2);
    }
    return 0;
}

// Fuzz target: the input as a kind-3 and a kind-4 frame; the first byte picks a fixed size so
// that short inputs still reach the macroblocks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/base/media/MovieVideo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::uint8_t> payload(data + 1, data + size);
    if (data[0] & 1) {
        // Keep the input's own header; else 48 x 32 with the quality and flags from the input.
        std::vector<std::uint8_t> header{48,
                                         0,
                                         32,
                                         0,
                                         static_cast<std::uint8_t>(data[0] >> 1),
                                         0,
                                         0,
                                         static_cast<std::uint8_t>(data[0] >> 5)};
        payload.insert(payload.begin(), header.begin(), header.end());
    }
    MovieParams params;
    params.flags = (data[0] & 2) ? 0x40u : 0u;
    auto context = std::make_unique<MovieContext>();
    MovieVideoInit(*context, params);
    (void)MovieDecodeFrame(*context, params, payload, 3);
    MovieSwapFrames(params);
    (void)MovieDecodeFrame(*context, params, payload, 4);
    MovieSwapFrames(params);
    (void)MovieDecodeFrame(*context, params, payload, 4);
    return 0;
}

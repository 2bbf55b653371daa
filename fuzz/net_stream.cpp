// Fuzz target: the whole receive path of a game connection keyed from a fixed seed: the
// mask, the decompression, the framing and the dispatch, fed in fuzzer-sized pieces.
#include "NetFuzzConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    netfuzz::FeedConnection(data, size, true);
    return 0;
}

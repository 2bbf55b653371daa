// Fuzz target: an arbitrary plain byte stream framed by a connection in pieces, with
// grouping, every handler stubbed to check the length contract. No hang, no access out of
// bounds, every packet handed over whole.
#include "NetFuzzConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    netfuzz::FeedConnection(data, size, false);
    return 0;
}

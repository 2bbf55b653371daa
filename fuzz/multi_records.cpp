// Fuzz target: multi records from hostile bytes, in the data-file form and the big-endian
// packet form; the first two bytes pick the length the packet claims.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "shared/base/world/Multi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::vector<MultiRecord> records = ReadMultiRecords(bytes);
    if (records.size() != size / kMultiRecordSize) std::abort();
    if (size < 2) return 0;
    const std::size_t claimed = static_cast<std::size_t>(data[0]) << 8 | data[1];
    const std::span<const std::uint8_t> body = bytes.subspan(2);
    const std::vector<std::uint8_t> host = ConvertMultiRecords(body, claimed);
    const std::size_t whole = (claimed < body.size() ? claimed : body.size()) / kMultiRecordSize;
    if (host.size() != whole * kMultiRecordSize) std::abort();
    // Each converted record reads back as the big-endian fields it came from.
    for (std::size_t i = 0; i < whole; ++i) {
        std::uint16_t graphic = 0;
        std::memcpy(&graphic, host.data() + i * kMultiRecordSize, 2);
        const auto expected =
            static_cast<std::uint16_t>(body[i * kMultiRecordSize] << 8 | body[i * kMultiRecordSize + 1]);
        if (graphic != expected) std::abort();
    }
    return 0;
}

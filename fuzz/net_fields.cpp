// Fuzz target: the packet field readers on arbitrary packets, driven by a read plan taken
// from the input. A read past the packet's end must fail without touching memory there.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/base/net/PacketFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t planSize = std::min<std::size_t>(data[0], size - 1);
    const std::uint8_t* plan = data + 1;
    // An exact-size copy, so AddressSanitizer sees any read past the packet.
    const std::vector<std::uint8_t> packet(data + 1 + planSize, data + size);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < planSize; ++i) {
        const std::uint32_t before = offset;
        bool ok = false;
        std::uint8_t byte;
        std::uint16_t word;
        std::uint32_t dword;
        const std::uint8_t* bytes = nullptr;
        switch (plan[i] & 3) {
            case 0:
                ok = PacketReadByte(packet, offset, byte);
                break;
            case 1:
                ok = PacketReadShort(packet, offset, word);
                break;
            case 2:
                ok = PacketReadLong(packet, offset, dword);
                break;
            case 3:
                ok = PacketReadBytes(packet, offset, bytes, plan[i] >> 2);
                if (ok && (plan[i] >> 2) > 0) {
                    volatile std::uint8_t last = bytes[(plan[i] >> 2) - 1];
                    (void)last;
                }
                break;
        }
        if (!ok && offset != before) std::abort();
        if (ok && offset < before) std::abort();
    }
    return 0;
}

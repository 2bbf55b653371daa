// Fuzz target: the packet writer driven by a plan taken from the input: an id, then fields
// of every kind and size. A field that does not fit must fail the packet, never write past
// it; a finished packet is exactly its table length, or carries its own length.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shared/base/net/PacketWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || !IsKnownPacketId(data[0])) return 0;
    const PacketId id = static_cast<PacketId>(data[0]);
    PacketWriter w(id);
    for (std::size_t i = 1; i < size; ++i) {
        // Counts up to 64 KiB, so the variable packets' limit is reached too.
        const std::size_t count = static_cast<std::size_t>(data[i] >> 3) << (data[i] & 4 ? 11 : 0);
        switch (data[i] & 7) {
            case 0:
                w.u8(data[i]);
                break;
            case 1:
                w.u16be(data[i]);
                break;
            case 2:
                w.u32be(data[i]);
                break;
            case 3:
                w.bytes(std::span(data + 1, std::min(count, size - 1)));
                break;
            default:
                w.text(std::string_view(reinterpret_cast<const char*>(data + 1), std::min(count, size - 1)),
                       count);
                break;
        }
        if (w.size() > 0xFFFF) std::abort();
    }
    const auto packet = w.finish();
    if (!packet) return 0;
    const auto bytes = packet->bytes();
    if (bytes.empty() || bytes[0] != data[0]) std::abort();
    if (IsVariablePacket(id)) {
        if (bytes.size() < 3 || (static_cast<std::size_t>(bytes[1]) << 8 | bytes[2]) != bytes.size())
            std::abort();
    } else if (bytes.size() != FixedPacketLength(id)) {
        std::abort();
    }
    return 0;
}

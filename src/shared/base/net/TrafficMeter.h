// Per-connection traffic statistics: a sliding bytes-per-second meter, per-id packet
// counts and a running total.
#pragma once

#include <array>
#include <cstdint>

// Bytes per one-second slot over the last 60 seconds. Times are GetTickCount / 1000.
class TrafficMeter {
public:
    static constexpr std::uint32_t kSlots = 60;

    void AddBytes(std::uint32_t count, std::uint32_t nowSeconds);
    // The bytes counted in the window and the number of slots it spans.
    std::uint64_t Total() const;
    std::uint32_t SlotCount() const { return m_end - m_first; }
    std::uint32_t First() const { return m_first; }

private:
    std::array<std::uint32_t, kSlots> m_slots{};  // slot for second t at t mod 60
    std::uint32_t m_first = 0;                    // the first slot's second
    std::uint32_t m_end = 0;                      // the second after the last slot
};

// Per packet id: how many packets and their total length.
class PacketStats {
public:
    void Add(std::uint8_t id, std::uint32_t length) {
        ++m_count[id];
        m_bytes[id] += length;
    }
    std::uint32_t Count(std::uint8_t id) const { return m_count[id]; }
    std::uint64_t Bytes(std::uint8_t id) const { return m_bytes[id]; }
    // Over every id.
    std::uint32_t TotalCount() const;
    std::uint64_t TotalBytes() const;

private:
    std::array<std::uint32_t, 256> m_count{};
    std::array<std::uint64_t, 256> m_bytes{};
};

// The totals of one direction: its packets, their bytes and the tick of the first one.
class TrafficCounter {
public:
    TrafficCounter(std::uint32_t firstTick, std::uint32_t packets, std::uint64_t bytes)
        : m_firstTick(firstTick), m_packets(packets), m_bytes(bytes) {}
    std::uint32_t FirstTick() const { return m_firstTick; }
    std::uint32_t Packets() const { return m_packets; }
    std::uint64_t Bytes() const { return m_bytes; }

private:
    std::uint32_t m_firstTick = 0;
    std::uint32_t m_packets = 0;
    std::uint64_t m_bytes = 0;
};

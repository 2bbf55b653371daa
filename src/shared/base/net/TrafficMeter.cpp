// Per-connection traffic statistics: a sliding bytes-per-second meter, per-id packet
// counts and a running total.
#include "shared/base/net/TrafficMeter.h"

#include <numeric>

void TrafficMeter::AddBytes(std::uint32_t count, std::uint32_t now) {
    if (count == 0 || now < m_first) return;
    if (now >= m_end + kSlots) {
        m_slots.fill(0);
        m_first = m_end = now;
    }
    if (now >= m_end) {
        if (m_first == m_end) m_first = m_end = now;
        // The seconds from the old end to now become empty slots; the ring drops the
        // oldest ones by overwriting them.
        for (std::uint32_t t = m_end; t <= now; ++t) m_slots[t % kSlots] = 0;
        m_end = now + 1;
        if (m_end > m_first + kSlots) m_first = m_end - kSlots;
    }
    m_slots[now % kSlots] += count;
}

std::uint64_t TrafficMeter::Total() const {
    std::uint64_t total = 0;
    for (std::uint32_t t = m_first; t < m_end; ++t) total += m_slots[t % kSlots];
    return total;
}

std::uint32_t PacketStats::TotalCount() const {
    return std::accumulate(m_count.begin(), m_count.end(), std::uint32_t{0});
}

std::uint64_t PacketStats::TotalBytes() const {
    return std::accumulate(m_bytes.begin(), m_bytes.end(), std::uint64_t{0});
}

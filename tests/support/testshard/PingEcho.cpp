// The test shard's UDP echo of server pings.
#include "support/testshard/PingEcho.h"

#include <array>
#include <chrono>
#include <span>

namespace testshard {

PingEcho::PingEcho(std::uint32_t address, std::uint16_t port, PingEchoOptions options) : m_options(options) {
    auto socket = plat::UdpSocket::create();
    // Kept only once bound; otherwise m_socket stays as it was constructed and ready() is how the
    // test finds out.
    if (socket && socket->bind(address, port).ok()) m_socket = std::move(*socket);
    auto stranger = plat::UdpSocket::create();
    if (options.extras && stranger && stranger->bind(options.strangerAddress, 0).ok())
        m_stranger = std::move(*stranger);
    // Started last, because Run uses both sockets and the options without a lock.
    m_thread = std::thread([this] { Run(); });
}

PingEcho::~PingEcho() {
    // Run looks at the flag between polls of at most 20 ms, so the join waits for little more than
    // one poll and one echo delay.
    m_stop = true;
    m_thread.join();
}

void PingEcho::Run() {
    bool extrasSent = false;
    while (!m_stop) {
        plat::PollEntry entry{m_socket.handle(), true, false};
        if (plat::poll(std::span(&entry, 1), 20) <= 0) continue;
        std::array<std::uint8_t, 64> bytes{};
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        const plat::IoResult got = m_socket.recvFrom(bytes, &from, &fromPort);
        // A datagram under 4 bytes has no pass byte to judge by and gets no echo. With EvenPasses,
        // pass 1 is dropped below and pass 2 is echoed.
        if (got.status != plat::IoStatus::Ok || got.bytes < 4) continue;
        // Byte 3 is the pass.
        if (m_options.answer == PingAnswer::None ||
            (m_options.answer == PingAnswer::EvenPasses && bytes[3] % 2 == 1))
            continue;
        // The delay holds the only thread, so pings that arrive meanwhile wait in the socket and
        // are echoed later still.
        if (m_options.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_options.delayMs));
        m_socket.sendTo(std::span(bytes.data(), got.bytes), from, fromPort);
        if (m_options.extras && !extrasSent) {
            std::array<std::uint8_t, 40> bogus{};
            bogus[2] = 255;  // index -1
            m_socket.sendTo(bogus, from, fromPort);
            std::array<std::uint8_t, 40> copy{};  // server 0, pass 1
            copy[3] = 1;
            m_stranger.sendTo(copy, from, fromPort);
            extrasSent = true;
        }
    }
}

}  // namespace testshard

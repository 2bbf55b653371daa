// The test shard's shard-list web server.
#include "support/testshard/ShardListServer.h"

#include <array>
#include <span>

namespace testshard {

ShardListServer::ShardListServer(std::string reply) : m_reply(std::move(reply)) {
    auto socket = plat::TcpSocket::create();
    // Port 0 lets the system pick a free port, which port() then reads back from the listener.
    if (socket && socket->listen(0x7F000001, 0).ok()) m_listener = std::move(*socket);
    m_thread = std::thread([this] { Run(); });
}

ShardListServer::~ShardListServer() {
    m_stop = true;
    m_thread.join();
}

std::string ShardListServer::Request() const {
    std::lock_guard lock(m_mutex);
    return m_request;
}

void ShardListServer::Run() {
    plat::TcpSocket peer;
    // One connection is served in the server's lifetime: the loop ends with the first valid peer.
    // The 20 ms poll lets the destructor's m_stop end the wait when no client comes.
    while (!m_stop && !peer.valid()) {
        plat::PollEntry entry{m_listener.handle(), true, false};
        if (plat::poll(std::span(&entry, 1), 20) > 0) peer = m_listener.accept();
    }
    std::string request;
    // The empty line may arrive split over two reads, so the search runs over all the text
    // gathered so far. The size limit ends the loop for a client that sends on without an empty
    // line.
    while (!m_stop && request.find("\r\n\r\n") == std::string::npos && request.size() < 4096) {
        plat::PollEntry entry{peer.handle(), true, false};
        if (plat::poll(std::span(&entry, 1), 20) <= 0) continue;
        std::array<std::uint8_t, 512> bytes{};
        const plat::IoResult got = peer.recv(bytes);
        if (got.status == plat::IoStatus::Ok) {
            request.append(reinterpret_cast<const char*>(bytes.data()), got.bytes);
        } else if (got.status != plat::IoStatus::WouldBlock) {
            break;
        }
    }
    {
        // Stored before the first byte of the reply goes out, so a test whose client has the reply
        // can already ask for the request. The lock is shared with Request(), which runs on the
        // caller's thread.
        std::lock_guard lock(m_mutex);
        m_request = request.substr(0, request.find("\r\n\r\n") + 4);
    }
    std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(m_reply.data()), m_reply.size());
    while (!m_stop && !rest.empty()) {
        const plat::IoResult sent = peer.send(rest);
        if (sent.status == plat::IoStatus::Ok) {
            // A send may take part of the bytes; the next one continues after them.
            rest = rest.subspan(sent.bytes);
        } else if (sent.status == plat::IoStatus::WouldBlock) {
            plat::PollEntry entry{peer.handle(), false, true};
            plat::poll(std::span(&entry, 1), 20);
        } else {
            break;
        }
    }
    peer.close();  // the end of the reply
}

}  // namespace testshard

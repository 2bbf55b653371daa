// TCP and UDP sockets over IPv4, poll, and host lookup (WinSock's role). All sockets are
// non-blocking; sends never raise SIGPIPE; EINTR is retried inside the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"
#include "platform/FileHandle.h"

namespace plat {

// IPv4 addresses are kept in host byte order: 127.0.0.1 is 0x7F000001.
std::string formatIPv4(std::uint32_t address);
// Parses a dotted quad ("10.0.0.1"); false for anything else.
bool parseIPv4(const std::string& text, std::uint32_t* address);
// Every IPv4 address of `host` in the resolver's order; empty when none. Dotted quads
// are returned as they are, without a lookup.
std::vector<std::uint32_t> resolveIPv4(const std::string& host);
// This machine's host name; empty when the system cannot tell.
std::string hostName();

enum class IoStatus {
    Ok,          // `bytes` moved (for recv, > 0)
    WouldBlock,  // nothing moved; try again after poll
    Closed,      // the peer closed (recv of 0 bytes)
    Error        // `error` holds errno
};
struct IoResult {
    IoStatus status = IoStatus::Error;
    std::size_t bytes = 0;
    int error = 0;
};

enum class ConnectStatus { Connected, InProgress, Failed };

class TcpSocket {
public:
    TcpSocket() = default;

    static velmor::Result<TcpSocket> create();
    // Starts a connection; InProgress means wait until poll says writable, then finishConnect.
    ConnectStatus connect(std::uint32_t address, std::uint16_t port, int* error = nullptr);
    // After a writable poll: 0 when connected, else the socket error (SO_ERROR).
    int finishConnect();

    // Server side (the test shard): bind, listen and accept.
    velmor::Status listen(std::uint32_t address, std::uint16_t port, int backlog = 8);
    std::uint16_t localPort() const;
    // A new non-blocking socket, or an invalid one when none is waiting.
    TcpSocket accept(std::uint32_t* peerAddress = nullptr);

    IoResult send(std::span<const std::uint8_t> bytes);
    IoResult recv(std::span<std::uint8_t> buffer);
    void setNoDelay(bool on);
    // Closes the sending side only (the peer reads end of stream).
    void shutdownSend();
    void close();

    bool valid() const { return m_fd.valid(); }
    int handle() const { return m_fd.get(); }

private:
    explicit TcpSocket(int fd) : m_fd(fd) {}
    FileHandle m_fd;
};

class UdpSocket {
public:
    UdpSocket() = default;

    static velmor::Result<UdpSocket> create();
    velmor::Status bind(std::uint32_t address, std::uint16_t port);
    std::uint16_t localPort() const;
    IoResult sendTo(std::span<const std::uint8_t> bytes, std::uint32_t address, std::uint16_t port);
    IoResult recvFrom(std::span<std::uint8_t> buffer, std::uint32_t* address, std::uint16_t* port);
    void close();

    bool valid() const { return m_fd.valid(); }
    int handle() const { return m_fd.get(); }

private:
    FileHandle m_fd;
};

// One entry of a poll: the socket's handle and what the caller waits for.
struct PollEntry {
    int handle = -1;
    bool wantRead = false;
    bool wantWrite = false;
    // filled by poll
    bool readable = false;  // data, end of stream or hang-up: a recv will not block
    bool writable = false;
    bool failed = false;  // POLLERR or POLLNVAL
};

// Waits up to `timeoutMs` (0: no wait; negative: no limit) for any entry. Returns the
// number of entries with something to report, 0 on time-out, -1 on error. EINTR is retried.
int poll(std::span<PollEntry> entries, int timeoutMs);

}  // namespace plat

// TCP and UDP over IPv4 on BSD sockets, poll(2) and getaddrinfo.
#include "platform/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace plat {
namespace {
// Wraps non-blocking IPv4 sockets so that callers see addresses and ports in host byte order and
// outcomes as values. A TCP client connects, waits in poll for the socket to become writable and
// then asks finishConnect for the outcome; a server listens, polls and accepts. Sends and receives
// repeat a call broken off by a signal and turn errno into a status, so a call that would block is
// told apart from a real error. Both socket classes own their descriptor through a FileHandle and
// answer calls on a closed socket with an error, an empty result or no action.
sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(address);
    return addr;
}

// Both flags are set as the socket is made: none of the calls on it may block, and a spawned
// program does not inherit it.
int OpenSocket(int type) {
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

velmor::Error SocketError(const char* what, int error) {
    return velmor::MakeError(std::string(what) + ": " + std::strerror(error));
}

// Gives 0 on failure and also for a socket not yet bound. After a bind to port 0 it tells which
// port the system chose.
std::uint16_t LocalPortOf(int fd) {
    sockaddr_in addr = {};
    socklen_t length = sizeof addr;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return 0;
    return ntohs(addr.sin_port);
}

velmor::Status BindTo(int fd, std::uint32_t address, std::uint16_t port) {
    if (fd < 0) return velmor::MakeError("bind on a closed socket");
    sockaddr_in addr = MakeAddress(address, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return SocketError("bind", errno);
    return {};
}

// One send or recv result from the system call's return value and errno.
IoResult ToResult(ssize_t n) {
    // Zero bytes count as Ok here; TcpSocket::recv has to catch its end of stream before calling
    // this.
    if (n >= 0) return {IoStatus::Ok, static_cast<std::size_t>(n), 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoStatus::WouldBlock, 0, 0};
    return {IoStatus::Error, 0, errno};
}

// ToResult must read errno straight after this returns, before another call can change it.
template <typename Call>
ssize_t RetryingInterrupts(Call call) {
    ssize_t n;
    do {
        n = call();
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

std::string formatIPv4(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

bool parseIPv4(const std::string& text, std::uint32_t* address) {
    std::uint32_t result = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        std::size_t digits = 0;
        std::uint32_t value = 0;
        // Stopping after four digits keeps value at 9999 or less, so it can't overflow, and still
        // lets the check below see that a part was too long. Leading zeros stay decimal: "010" is
        // 10, while "0010" is refused.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        result = (result << 8) | value;
    }
    if (pos != text.size()) return false;
    if (address) *address = result;
    return true;
}

std::string hostName() {
    char name[256] = {};
    // gethostname may leave the name unterminated when it is cut; the last byte stays 0.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Gives the addresses in the resolver's order without duplicates. A failed lookup gives an empty
// list, and the lookup may block while the resolver waits for an answer.
std::vector<std::uint32_t> resolveIPv4(const std::string& host) {
    std::vector<std::uint32_t> found;
    std::uint32_t literal = 0;
    // A numeric address is returned at once, without asking the resolver.
    if (parseIPv4(host, &literal)) return {literal};
    if (host.empty()) return found;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return found;
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in addr;
        // Copied out instead of cast, so the code doesn't lean on the alignment or type of the
        // resolver's memory.
        std::memcpy(&addr, entry->ai_addr, sizeof addr);
        std::uint32_t value = ntohl(addr.sin_addr.s_addr);
        if (std::find(found.begin(), found.end(), value) == found.end()) found.push_back(value);
    }
    ::freeaddrinfo(list);
    return found;
}

// --- TcpSocket ---

velmor::Result<TcpSocket> TcpSocket::create() {
    int fd = OpenSocket(SOCK_STREAM);
    if (fd < 0) return SocketError("cannot create a TCP socket", errno);
    return TcpSocket(fd);
}

// InProgress is the usual first answer, as the socket doesn't block. *error is 0 unless the result
// is Failed.
ConnectStatus TcpSocket::connect(std::uint32_t address, std::uint16_t port, int* error) {
    if (error) *error = 0;
    if (!m_fd.valid()) {
        if (error) *error = EBADF;
        return ConnectStatus::Failed;
    }
    sockaddr_in addr = MakeAddress(address, port);
    if (::connect(m_fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return ConnectStatus::Connected;
    // An interrupted non-blocking connect goes on in the background, like one in progress.
    if (errno == EINPROGRESS || errno == EINTR || errno == EALREADY) return ConnectStatus::InProgress;
    // A repeated call after the connection was made ends here and counts as success.
    if (errno == EISCONN) return ConnectStatus::Connected;
    if (error) *error = errno;
    return ConnectStatus::Failed;
}

// Gives 0 for success or an errno value. SO_ERROR is also 0 while the connect is still under way,
// so call this only after poll has reported the socket; reading it clears the pending error.
int TcpSocket::finishConnect() {
    if (!m_fd.valid()) return EBADF;
    int result = 0;
    socklen_t length = sizeof result;
    if (::getsockopt(m_fd.get(), SOL_SOCKET, SO_ERROR, &result, &length) != 0) return errno;
    return result;
}

velmor::Status TcpSocket::listen(std::uint32_t address, std::uint16_t port, int backlog) {
    if (!m_fd.valid()) return velmor::MakeError("listen on a closed socket");
    // Has to be set before bind to have effect: it lets a restarted server take its port while old
    // connections are still in TIME_WAIT.
    int on = 1;
    ::setsockopt(m_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    TRY(BindTo(m_fd.get(), address, port));
    if (::listen(m_fd.get(), backlog) != 0) return SocketError("listen", errno);
    return {};
}

std::uint16_t TcpSocket::localPort() const {
    return LocalPortOf(m_fd.get());
}

// An invalid socket means that nothing was waiting or that accept failed; the two look the same to
// the caller.
TcpSocket TcpSocket::accept(std::uint32_t* peerAddress) {
    if (!m_fd.valid()) return TcpSocket();
    sockaddr_in addr = {};
    socklen_t length = sizeof addr;
    int fd;
    do {
        // The flags are given again because on Linux an accepted socket doesn't take them over
        // from the listener.
        fd = ::accept4(m_fd.get(), reinterpret_cast<sockaddr*>(&addr), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return TcpSocket();
    if (peerAddress) *peerAddress = ntohl(addr.sin_addr.s_addr);
    return TcpSocket(fd);
}

// Ok may come with fewer bytes than were given, when the send buffer fills up; the caller keeps
// the rest and sends it later.
IoResult TcpSocket::send(std::span<const std::uint8_t> bytes) {
    if (!m_fd.valid()) return {IoStatus::Error, 0, EBADF};
    if (bytes.empty()) return {IoStatus::Ok, 0, 0};
    // MSG_NOSIGNAL: a peer that went away is an error value here, never a SIGPIPE.
    return ToResult(
        RetryingInterrupts([&] { return ::send(m_fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }));
}

IoResult TcpSocket::recv(std::span<std::uint8_t> buffer) {
    if (!m_fd.valid()) return {IoStatus::Error, 0, EBADF};
    // recv into an empty buffer can return 0, which the test below would take for the end of the
    // stream.
    if (buffer.empty()) return {IoStatus::WouldBlock, 0, 0};
    ssize_t n = RetryingInterrupts([&] { return ::recv(m_fd.get(), buffer.data(), buffer.size(), 0); });
    if (n == 0) return {IoStatus::Closed, 0, 0};
    return ToResult(n);
}

// On turns off Nagle's algorithm, so small packets leave without waiting for earlier data to be
// acknowledged.
void TcpSocket::setNoDelay(bool on) {
    if (!m_fd.valid()) return;
    int value = on ? 1 : 0;
    ::setsockopt(m_fd.get(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

// Ends only the sending side: the peer reads to the end of the stream, and its remaining data can
// still be received here.
void TcpSocket::shutdownSend() {
    if (m_fd.valid()) ::shutdown(m_fd.get(), SHUT_WR);
}

void TcpSocket::close() {
    m_fd.reset();
}

// --- UdpSocket ---

velmor::Result<UdpSocket> UdpSocket::create() {
    UdpSocket socket;
    socket.m_fd = FileHandle(OpenSocket(SOCK_DGRAM));
    if (!socket.m_fd.valid()) return SocketError("cannot create a UDP socket", errno);
    return socket;
}

velmor::Status UdpSocket::bind(std::uint32_t address, std::uint16_t port) {
    return BindTo(m_fd.get(), address, port);
}

std::uint16_t UdpSocket::localPort() const {
    return LocalPortOf(m_fd.get());
}

// Empty input isn't short-cut as in TcpSocket::send, since a datagram of zero bytes is really
// sent.
IoResult UdpSocket::sendTo(std::span<const std::uint8_t> bytes, std::uint32_t address, std::uint16_t port) {
    if (!m_fd.valid()) return {IoStatus::Error, 0, EBADF};
    sockaddr_in addr = MakeAddress(address, port);
    return ToResult(RetryingInterrupts([&] {
        return ::sendto(m_fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                        reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }));
}

// Each call takes one datagram. If it is longer than the buffer, the excess is dropped and the
// result shows only the bytes that fitted.
IoResult UdpSocket::recvFrom(std::span<std::uint8_t> buffer, std::uint32_t* address, std::uint16_t* port) {
    if (!m_fd.valid()) return {IoStatus::Error, 0, EBADF};
    sockaddr_in addr = {};
    socklen_t length = sizeof addr;
    // A datagram of zero bytes is a datagram: Ok with 0, not Closed.
    IoResult result = ToResult(RetryingInterrupts([&] {
        return ::recvfrom(m_fd.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&addr),
                          &length);
    }));
    // The sender is filled in only for a received datagram; otherwise *address and *port keep
    // their old values.
    if (result.status == IoStatus::Ok) {
        if (address) *address = ntohl(addr.sin_addr.s_addr);
        if (port) *port = ntohs(addr.sin_port);
    }
    return result;
}

void UdpSocket::close() {
    m_fd.reset();
}

// --- poll ---

int poll(std::span<PollEntry> entries, int timeoutMs) {
    // Called every frame and every packet poll with a handful of entries: those stay on
    // the stack; only a longer list takes the heap.
    constexpr std::size_t kStackEntries = 8;
    std::array<pollfd, kStackEntries> local;
    std::vector<pollfd> heap;
    // For 3 entries this spans 3 slots; for 20 it spans 8 for a moment, until the heap list
    // replaces it.
    std::span<pollfd> fds = std::span(local).first(std::min(entries.size(), kStackEntries));
    if (entries.size() > kStackEntries) {
        heap.resize(entries.size());
        fds = heap;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PollEntry& entry = entries[i];
        // Cleared before waiting, so that a time-out or an error can't leave flags from an earlier
        // call.
        entry.readable = entry.writable = entry.failed = false;
        fds[i].fd = entry.handle;  // a negative handle is skipped by poll(2)
        fds[i].events = static_cast<short>((entry.wantRead ? POLLIN : 0) | (entry.wantWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that signals can't lengthen the wait. With a time-out of 100 ms and a signal
    // after 40.3 ms, 59.7 ms are left and the next wait is 60.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    int ready;
    for (;;) {
        // Zero and negative values go to poll(2) unchanged: return at once, or wait without limit.
        int wait = timeoutMs;
        if (timeoutMs > 0) {
            // Rounded up: a wait cut to whole milliseconds below would end before its deadline
            // and come back for the rest with a zero time-out, spinning.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Once the deadline has passed, left may be negative, and poll(2) would take that as a
            // wait without limit.
            wait = static_cast<int>(std::max<decltype(left)>(left, 0));
        }
        ready = ::poll(fds.data(), fds.size(), wait);
        if (ready >= 0 || errno != EINTR) break;
    }
    // 0 is a time-out and -1 an error with errno set; the flags are all false in both cases.
    if (ready <= 0) return ready;
    int reporting = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const short got = fds[i].revents;
        PollEntry& entry = entries[i];
        // A hang-up is readable: the next recv returns end of stream (or the error) at once.
        entry.readable = (got & (POLLIN | POLLHUP)) != 0;
        entry.writable = (got & POLLOUT) != 0;
        // poll(2) reports these two conditions even when neither reading nor writing was asked
        // for.
        entry.failed = (got & (POLLERR | POLLNVAL)) != 0;
        // An entry counts once however many of its flags are set, so the result is a number of
        // entries, not of events.
        if (entry.readable || entry.writable || entry.failed) ++reporting;
    }
    return reporting;
}

}  // namespace plat

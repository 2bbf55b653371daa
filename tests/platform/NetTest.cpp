// Sockets on loopback: connect, accept, send, receive, close and their error values.
#include "platform/Net.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace {
// Addresses are plain numbers with the first part in the top byte: 0x7F is 127 and the last byte
// is 1.
constexpr std::uint32_t kLoopback = 0x7F000001;
// Only an upper limit for waits that should end at once; a passing test does not sit it out.
constexpr int kWaitMs = 5000;

// Waits for one socket; false on time-out.
bool WaitFor(int handle, bool read, bool write, plat::PollEntry* out = nullptr) {
    plat::PollEntry entry;
    entry.handle = handle;
    entry.wantRead = read;
    entry.wantWrite = write;
    // The return value is the number of entries that are ready, so 0 means the time ran out.
    int n = plat::poll(std::span(&entry, 1), kWaitMs);
    // Copied on a time-out too, so a caller can look at the flags either way.
    if (out) *out = entry;
    return n == 1;
}

std::span<const std::uint8_t> Bytes(const char* text) {
    // strlen leaves the closing zero out, so "hello" is five bytes.
    return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

// A listening socket, a client connected to it and the accepted server end.
struct Pair {
    plat::TcpSocket listener, client, server;

    // Uses EXPECT throughout, because ASSERT returns from the function and cannot be used in a
    // constructor.
    Pair() {
        listener = plat::TcpSocket::create().value();
        // Port 0 lets the system pick a free port, and localPort() tells the client which one it
        // was.
        EXPECT_TRUE(listener.listen(kLoopback, 0).ok());
        client = plat::TcpSocket::create().value();
        int error = 0;
        auto status = client.connect(kLoopback, listener.localPort(), &error);
        EXPECT_NE(status, plat::ConnectStatus::Failed) << error;
        // accept does not wait for a caller, so the listener has to become readable first.
        EXPECT_TRUE(WaitFor(listener.handle(), true, false));
        server = listener.accept();
        EXPECT_TRUE(server.valid());
        // A connect that is still in progress is done once the socket turns writable;
        // finishConnect then gives its error, where 0 means connected.
        if (status == plat::ConnectStatus::InProgress) {
            EXPECT_TRUE(WaitFor(client.handle(), false, true));
            EXPECT_EQ(client.finishConnect(), 0);
        }
    }
};
}  // namespace

TEST(Net, FormatsAndParsesDottedQuads) {
    EXPECT_EQ(plat::formatIPv4(kLoopback), "127.0.0.1");
    EXPECT_EQ(plat::formatIPv4(0xFFFFFFFF), "255.255.255.255");
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
    };
    // The failing texts cover a part above 255, too few or too many parts, a trailing space, an
    // empty part, a part of four digits and a sign.
    const Case cases[] = {{"127.0.0.1", true, kLoopback},
                          {"10.0.0.255", true, 0x0A0000FF},
                          {"0.0.0.0", true, 0},
                          {"256.0.0.1", false, 0},
                          {"1.2.3", false, 0},
                          {"1.2.3.4.5", false, 0},
                          {"1.2.3.4 ", false, 0},
                          {"1..3.4", false, 0},
                          {"", false, 0},
                          {"a.b.c.d", false, 0},
                          {"1.2.3.0004", false, 0},
                          {"-1.2.3.4", false, 0}};
    for (const Case& c : cases) {
        // A marker value that none of the good addresses has, so that a write on failure shows.
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(plat::parseIPv4(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 0xDEADBEEF) << c.text;  // untouched on failure
    }
}

TEST(Net, ResolvesLiteralsAndLocalhost) {
    EXPECT_EQ(plat::resolveIPv4("10.1.2.3"), std::vector<std::uint32_t>{0x0A010203});
    EXPECT_TRUE(plat::resolveIPv4("").empty());
    // The .invalid domain is reserved and does not resolve.
    EXPECT_TRUE(plat::resolveIPv4("no-such-host.invalid").empty());
    auto local = plat::resolveIPv4("localhost");
    ASSERT_FALSE(local.empty());
    // Compares the top byte only, as the whole 127 range is loopback.
    EXPECT_EQ(local[0] >> 24, 127u);
    const std::string host = plat::hostName();
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(host.find('\0'), std::string::npos);
}

TEST(Net, LoopbackRoundTrip) {
    Pair pair;
    pair.client.setNoDelay(true);
    auto sent = pair.client.send(Bytes("hello"));
    ASSERT_EQ(sent.status, plat::IoStatus::Ok);
    EXPECT_EQ(sent.bytes, 5u);

    std::uint8_t buffer[16];
    ASSERT_TRUE(WaitFor(pair.server.handle(), true, false));
    auto got = pair.server.recv(buffer);
    ASSERT_EQ(got.status, plat::IoStatus::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.bytes), "hello");
    // The data is used up but the peer is still open, so this has to be WouldBlock and not Closed.
    EXPECT_EQ(pair.server.recv(buffer).status, plat::IoStatus::WouldBlock);
    EXPECT_EQ(pair.listener.accept().valid(), false);  // nobody else is waiting
}

TEST(Net, PeerCloseIsReadableAndReadsAsClosed) {
    Pair pair;
    // Ends the server's sending side only; its socket stays open until the close below.
    pair.server.shutdownSend();
    plat::PollEntry entry;
    ASSERT_TRUE(WaitFor(pair.client.handle(), true, false, &entry));
    EXPECT_TRUE(entry.readable);
    std::uint8_t buffer[4];
    EXPECT_EQ(pair.client.recv(buffer).status, plat::IoStatus::Closed);

    pair.server.close();
    EXPECT_FALSE(pair.server.valid());
    // Sending on a socket that this side has closed gives an error value.
    EXPECT_EQ(pair.server.send(Bytes("x")).status, plat::IoStatus::Error);
}

TEST(Net, SendToClosedPeerFailsWithoutSigpipe) {
    // The default action of SIGPIPE ends the process: this test would die, not fail.
    ::signal(SIGPIPE, SIG_DFL);
    Pair pair;
    pair.server.close();
    std::vector<std::uint8_t> block(4096, 0x55);
    plat::IoResult result;
    // The first sends may still succeed, because the system learns of the closed peer only when
    // its answer comes back. The loop goes on until that shows up as an error.
    for (int i = 0; i < 1000; ++i) {
        result = pair.client.send(block);
        if (result.status == plat::IoStatus::Error) break;
        WaitFor(pair.client.handle(), true, false);
    }
    ASSERT_EQ(result.status, plat::IoStatus::Error);
    // Which of the two arrives depends on whether the reset is reported by this send or was
    // already taken in.
    EXPECT_TRUE(result.error == EPIPE || result.error == ECONNRESET) << result.error;
}

TEST(Net, RefusedConnectionIsReported) {
    // A port that was just free: bind, read its number, close.
    std::uint16_t port;
    {
        auto probe = plat::TcpSocket::create().value();
        ASSERT_TRUE(probe.listen(kLoopback, 0).ok());
        port = probe.localPort();
    }
    auto client = plat::TcpSocket::create().value();
    int error = 0;
    // A refusal on loopback may come back at once or after a wait. Both branches end with the
    // reason in `error`.
    auto status = client.connect(kLoopback, port, &error);
    if (status == plat::ConnectStatus::InProgress) {
        plat::PollEntry entry;
        ASSERT_TRUE(WaitFor(client.handle(), false, true, &entry));
        EXPECT_TRUE(entry.failed || entry.writable);
        // Readiness only says that the attempt is over; finishConnect tells how it ended.
        error = client.finishConnect();
    } else {
        EXPECT_EQ(status, plat::ConnectStatus::Failed);
    }
    EXPECT_EQ(error, ECONNREFUSED);
}

TEST(Net, PollTimesOutAndSkipsUnusedEntries) {
    Pair pair;
    plat::PollEntry entries[2];
    entries[0].handle = pair.client.handle();
    entries[0].wantRead = true;
    // A negative handle marks an unused slot: it is neither counted nor treated as an error.
    entries[1].handle = -1;
    auto start = std::chrono::steady_clock::now();
    // Nothing has been sent, so the connected client is not readable and the full 30 ms pass.
    EXPECT_EQ(plat::poll(entries, 30), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    EXPECT_FALSE(entries[0].readable);
    EXPECT_EQ(plat::poll(entries, 0), 0);
    // The same socket is now ready at once, even with a timeout of 0, because its send buffer is
    // empty.
    entries[0].wantWrite = true;
    EXPECT_EQ(plat::poll(entries, 0), 1);
    EXPECT_TRUE(entries[0].writable);
}

namespace {
// The type the language allows a signal handler to write to while other code reads it.
volatile sig_atomic_t g_alarms = 0;
void OnAlarm(int) {
    g_alarms = g_alarms + 1;
}
}  // namespace

// A signal without SA_RESTART interrupts the wait: poll goes on waiting for the time left
// instead of returning an error that callers would take for a lost connection.
TEST(Net, PollInterruptedBySignalsWaitsItsWholeTime) {
    Pair pair;
    struct sigaction action = {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    // The fields are seconds and microseconds, so the alarm goes off every 1 ms, about 50 times
    // during the 50 ms wait.
    itimerval timer = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &timer, nullptr);

    plat::PollEntry entry;
    entry.handle = pair.client.handle();
    entry.wantRead = true;
    const auto start = std::chrono::steady_clock::now();
    const int ready = plat::poll(std::span(&entry, 1), 50);
    const auto waited = std::chrono::steady_clock::now() - start;
    // After the timed wait, a byte is sent to show that poll still reports real data while the
    // alarms go on.
    ASSERT_EQ(pair.server.send(Bytes("x")).status, plat::IoStatus::Ok);
    const int afterData = plat::poll(std::span(&entry, 1), kWaitMs);

    timer = {};
    // The timer stops before the old handler is put back, since the default action of a late
    // SIGALRM would end the process.
    setitimer(ITIMER_REAL, &timer, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GT(g_alarms, 0);
    EXPECT_EQ(ready, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_LT(waited, std::chrono::milliseconds(kWaitMs));  // the deadline holds across interruptions
    EXPECT_EQ(afterData, 1);
    EXPECT_TRUE(entry.readable);
}

TEST(Net, UdpDatagramsCarryTheirSender) {
    auto a = plat::UdpSocket::create().value();
    auto b = plat::UdpSocket::create().value();
    ASSERT_TRUE(a.bind(kLoopback, 0).ok());
    ASSERT_TRUE(b.bind(kLoopback, 0).ok());
    std::uint8_t buffer[16];
    std::uint32_t from = 0;
    std::uint16_t fromPort = 0;
    EXPECT_EQ(b.recvFrom(buffer, &from, &fromPort).status, plat::IoStatus::WouldBlock);

    ASSERT_EQ(a.sendTo(Bytes("ping"), kLoopback, b.localPort()).status, plat::IoStatus::Ok);
    // An empty datagram queued behind "ping".
    ASSERT_EQ(a.sendTo({}, kLoopback, b.localPort()).status, plat::IoStatus::Ok);
    ASSERT_TRUE(WaitFor(b.handle(), true, false));
    auto got = b.recvFrom(buffer, &from, &fromPort);
    ASSERT_EQ(got.status, plat::IoStatus::Ok);
    // One call takes one datagram: four bytes, though the buffer has room for 16 and another is
    // waiting.
    EXPECT_EQ(got.bytes, 4u);
    EXPECT_EQ(from, kLoopback);
    EXPECT_EQ(fromPort, a.localPort());
    ASSERT_TRUE(WaitFor(b.handle(), true, false));
    // The sender's address and port are optional.
    got = b.recvFrom(buffer, nullptr, nullptr);
    EXPECT_EQ(got.status, plat::IoStatus::Ok);  // an empty datagram is not a close
    EXPECT_EQ(got.bytes, 0u);
}

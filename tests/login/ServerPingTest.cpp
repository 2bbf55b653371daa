// Server pings over loopback UDP against echo servers that answer all, answer half, stay
// silent, or are joined by a stranger and a bogus datagram.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LoginFixture.h"
#include "platform/Net.h"
#include "shared/base/login/ServerPing.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::uint32_t kServerA = 0x7F000002;
constexpr std::uint32_t kServerB = 0x7F000004;
constexpr std::uint32_t kStranger = 0x7F000003;

enum class Answer { All, EvenPasses, None };

// Echoes the datagrams that reach one server address, as told, until stopped.
class EchoServer {
public:
    // With `extras`, the first echo is followed by a bogus datagram from this server and a
    // stranger's copy of the echo from another address.
    EchoServer(std::uint32_t address, std::uint16_t port, Answer answer, bool extras = false)
        : m_answer(answer), m_extras(extras) {
        auto socket = plat::UdpSocket::create();
        if (socket && socket->bind(address, port).ok()) m_socket = std::move(*socket);
        auto stranger = plat::UdpSocket::create();
        if (extras && stranger && stranger->bind(kStranger, 0).ok()) m_stranger = std::move(*stranger);
        m_thread = std::thread([this] { Run(); });
    }
    ~EchoServer() {
        m_stop = true;
        m_thread.join();
    }
    std::uint16_t port() const { return m_socket.localPort(); }
    bool ready() const { return m_socket.valid() && (!m_extras || m_stranger.valid()); }

private:
    void Run() {
        bool extraSent = false;
        while (!m_stop) {
            plat::PollEntry entry{m_socket.handle(), true, false};
            if (plat::poll(std::span(&entry, 1), 20) <= 0) continue;
            std::array<std::uint8_t, 64> bytes{};
            std::uint32_t from = 0;
            std::uint16_t fromPort = 0;
            const plat::IoResult got = m_socket.recvFrom(bytes, &from, &fromPort);
            if (got.status != plat::IoStatus::Ok || got.bytes < 4) continue;
            if (m_answer == Answer::None || (m_answer == Answer::EvenPasses && bytes[3] % 2 == 1)) continue;
            m_socket.sendTo(std::span(bytes.data(), got.bytes), from, fromPort);
            if (m_extras && !extraSent) {
                std::array<std::uint8_t, 40> bogus{};
                bogus[2] = 255;  // index -1
                m_socket.sendTo(bogus, from, fromPort);
                std::array<std::uint8_t, 40> copy{};  // server 0, pass 1
                copy[3] = 1;
                m_stranger.sendTo(copy, from, fromPort);
                extraSent = true;
            }
        }
    }

    plat::UdpSocket m_socket, m_stranger;
    Answer m_answer;
    bool m_extras;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::uint16_t FreeUdpPort() {
    auto socket = plat::UdpSocket::create();
    if (!socket || !socket->bind(0, 0).ok()) return 0;
    return socket->localPort();
}

class ServerPings : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        plat::installClock(nullptr);  // round trips are real time
        ResetPingSlots();
        GetPingSettings() = PingSettings{};
        GetPingSettings().localPort = FreeUdpPort();
        ASSERT_NE(GetPingSettings().localPort, 0);
    }
    void TearDown() override {
        GetPingSettings() = PingSettings{};
        ResetPingSlots();
        LoginFixture::TearDown();
    }
    void Servers(std::initializer_list<std::uint32_t> addresses) {
        LoginState().servers.clear();
        for (std::uint32_t address : addresses) {
            ServerListEntry entry;
            entry.address = address;
            LoginState().servers.push_back(entry);
        }
    }
    // What the sum must be from the slots: a measured trip, or 200 for none.
    static std::uint16_t SumOfSlots(std::size_t server, int* answered) {
        std::uint32_t sum = 0;
        *answered = 0;
        for (std::size_t pass = 0; pass < 20; ++pass) {
            const std::uint32_t slot = PingSlot(server, pass);
            if (slot != 0) ++*answered;
            sum += slot == 0 ? 200 : slot;
        }
        return static_cast<std::uint16_t>(sum);
    }
};
}  // namespace

TEST_F(ServerPings, AllEchoedAndHalfDroppedAreSummedFromTheirSlots) {
    EchoServer all(kServerA, 0, Answer::All);
    EchoServer half(kServerB, all.port(), Answer::EvenPasses);
    ASSERT_TRUE(all.ready() && half.ready());
    GetPingSettings().serverPort = all.port();
    GetPingSettings().receiveWindowMs = 3000;  // the dropped half is waited for this long
    Servers({kServerA, kServerB});
    PingServerList();
    int answered = 0;
    EXPECT_EQ(LoginState().servers[0].pingSum, SumOfSlots(0, &answered));
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(LoginState().servers[1].pingSum, SumOfSlots(1, &answered));
    EXPECT_EQ(answered, 10);
    for (std::size_t pass = 1; pass < 20; pass += 2) EXPECT_EQ(PingSlot(1, pass), 0u);
    EXPECT_TRUE(screens.smallMessages.empty());
    EXPECT_EQ(MouseManager::BusyCount(), 0);
}

TEST_F(ServerPings, AStrangersDatagramIsIgnoredAndABogusIndexShownOnce) {
    EchoServer all(kServerA, 0, Answer::All, true);
    ASSERT_TRUE(all.ready());
    GetPingSettings().serverPort = all.port();
    GetPingSettings().receiveWindowMs = 1500;
    Servers({kServerA});
    PingServerList();
    EXPECT_EQ(screens.smallMessages, (std::vector<std::string>{"Bogus return ping"}));
    int answered = 0;
    EXPECT_EQ(LoginState().servers[0].pingSum, SumOfSlots(0, &answered));
    // The bogus datagram counted among the 20, so the last echo may come too late for it.
    EXPECT_GE(answered, 19);
}

TEST_F(ServerPings, NoAnswersAndAHeldPortGiveTheLostSum) {
    EchoServer silent(kServerA, 0, Answer::None);
    ASSERT_TRUE(silent.ready());
    GetPingSettings().serverPort = silent.port();
    GetPingSettings().receiveWindowMs = 100;
    Servers({kServerA, kServerB});
    PingServerList();
    EXPECT_EQ(LoginState().servers[0].pingSum, 4000);
    EXPECT_EQ(LoginState().servers[1].pingSum, 4000);

    // The port held by another socket: the sums come from the slots as they were.
    auto holder = plat::UdpSocket::create();
    ASSERT_TRUE(holder.ok());
    ASSERT_TRUE(holder->bind(0, GetPingSettings().localPort).ok());
    Servers({kServerA, kServerB, kStranger});
    LoginState().servers[0].pingSum = 1;
    PingServerList();
    EXPECT_EQ(screens.smallMessages, (std::vector<std::string>{"Bind Failed"}));
    EXPECT_EQ(LoginState().servers[0].pingSum, 4000);
    EXPECT_EQ(LoginState().servers[2].pingSum, 4000);
}

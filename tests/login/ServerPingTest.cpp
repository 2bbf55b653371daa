// Server pings over loopback UDP against the test shard's echoes: one answering all, one half
// and late, one silent, one joined by a stranger and a bogus datagram.
#include <gtest/gtest.h>

#include "LoginFixture.h"
#include "platform/Net.h"
#include "shared/base/login/ServerPing.h"
#include "shared/base/ui/MouseManager.h"
#include "support/testshard/PingEcho.h"

namespace {
constexpr std::uint32_t kServerA = 0x7F000002;
constexpr std::uint32_t kServerB = 0x7F000004;
constexpr std::uint32_t kStranger = 0x7F000003;

using testshard::PingAnswer;
using testshard::PingEcho;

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
    PingEcho all(kServerA, 0);
    PingEcho half(kServerB, all.port(), {.answer = PingAnswer::EvenPasses, .delayMs = 2});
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
    for (std::size_t pass = 0; pass < 20; pass += 2) EXPECT_GE(PingSlot(1, pass), 2u);  // the echo's delay
    EXPECT_TRUE(screens.smallMessages.empty());
    EXPECT_EQ(MouseManager::BusyCount(), 0);
}

TEST_F(ServerPings, AStrangersDatagramIsIgnoredAndABogusIndexShownOnce) {
    PingEcho all(kServerA, 0, {.extras = true, .strangerAddress = kStranger});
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
    PingEcho silent(kServerA, 0, {.answer = PingAnswer::None});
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

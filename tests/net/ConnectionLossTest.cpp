// The loss handling and the polling pass without sockets: which record goes, the shard
// switch, close requests; and the traffic meters, error texts and staff-chat lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "shared/base/app/StateReset.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/NetSettings.h"

namespace {
class ConnectionLoss : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllState();
        plat::clearRecordedBoxes();
        plat::installClock(&m_clock);
        m_main = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_main;
        m_mainRecord = &Connections::Append(m_main);
        m_mainRecord->name = "first";
    }
    void TearDown() override {
        ResetAllState();
        plat::installClock(nullptr);
    }

    plat::ManualClock m_clock{5000};
    std::shared_ptr<CClientSock> m_main;
    ShardConnection* m_mainRecord = nullptr;
};
}  // namespace

TEST_F(ConnectionLoss, LosingTheMainConnectionSwitchesToTheNextShard) {
    auto second = std::make_shared<CClientSock>();
    ShardConnection& secondRecord = Connections::Append(second);
    GetLoginLink().loggedIn = true;
    int cleared = 0;
    ShardConnection* switchedTo = nullptr;
    GetLoginLink().clearWorldForShardSwitch = [&] { ++cleared; };
    GetLoginLink().switchToShard = [&](ShardConnection& record) { switchedTo = &record; };
    // The main connection has no socket: its poll reports the loss, and the pass ends.
    PollConnectionList();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(switchedTo, &secondRecord);
    EXPECT_EQ(Connections::List().size(), 1u);
    EXPECT_EQ(Connections::Find(m_main.get()), nullptr);
    EXPECT_EQ(Connections::RetiredConnection(), m_main);
    EXPECT_TRUE(plat::recordedBoxes().empty());  // no "Connection lost" for a shard switch
    EXPECT_EQ(Connections::DispatchRecord(), nullptr);
}

TEST_F(ConnectionLoss, ConnectionWithoutARecordIsOnlyClosed) {
    // A relay's new connection whose seed send fails is reported while the login record
    // is the dispatch record: that record must stay.
    Connections::SetDispatchRecord(m_mainRecord);
    auto relayed = std::make_shared<CClientSock>();
    CClientSock::OnConnectionLost(relayed.get());
    EXPECT_EQ(Connections::DispatchRecord(), m_mainRecord);
    EXPECT_EQ(Connections::List().size(), 1u);
    EXPECT_EQ(Connections::Find(m_main.get()), m_mainRecord);
}

TEST_F(ConnectionLoss, SecondaryConnectionLossRemovesOnlyItsRecord) {
    auto second = std::make_shared<CClientSock>();
    Connections::Append(second);
    GetLoginLink().loggedIn = true;
    CClientSock::OnConnectionLost(second.get());
    EXPECT_EQ(Connections::List().size(), 1u);
    EXPECT_EQ(Connections::Find(m_main.get()), m_mainRecord);
    EXPECT_TRUE(plat::recordedBoxes().empty());
}

TEST_F(ConnectionLoss, InTheGameTheBoxShowsOnceAndNothingReconnects) {
    LoginLink& link = GetLoginLink();
    link.loggedIn = true;
    link.inGame = true;
    int chosen = 0, frames = 0;
    link.chooseServer = [&](int) { ++chosen; };
    link.drawFrame = [&] { ++frames; };
    const std::uint32_t before = plat::tickMs();
    CClientSock::OnConnectionLost(m_main.get());
    EXPECT_EQ(plat::tickMs() - before, 76u);  // each report sleeps 76 ms
    EXPECT_EQ(frames, 1);
    // A later report of the same main connection (no record left) shows no second box.
    CClientSock::OnConnectionLost(m_main.get());
    const auto boxes = plat::recordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Connection lost");
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(Connections::CurrentConnection(), m_main);
}

TEST_F(ConnectionLoss, NotLoggedInNothingIsShown) {
    CClientSock::OnConnectionLost(m_main.get());
    EXPECT_TRUE(plat::recordedBoxes().empty());
    EXPECT_TRUE(Connections::List().empty());
}

TEST_F(ConnectionLoss, QuittingClientDoesNotReportClosedSockets) {
    GetLoginLink().quitting = true;
    GetLoginLink().loggedIn = true;
    PollConnectionList();
    EXPECT_EQ(Connections::List().size(), 1u);
    EXPECT_TRUE(plat::recordedBoxes().empty());
}

TEST(SendBuffer, PacketThatWouldOverflowIsDroppedWhole) {
    Connections::shutdown();
    auto client = std::make_shared<CClientSock>();
    std::vector<std::uint8_t> bytes(65535, 7);
    client->AppendSendData(bytes);  // no main connection yet: nothing is kept
    EXPECT_EQ(client->SendLength(), 0u);
    Connections::CurrentConnection() = client;
    client->AppendSendData(bytes);
    EXPECT_EQ(client->SendLength(), 65535u);
    client->AppendSendData(std::vector<std::uint8_t>(2, 1));
    EXPECT_EQ(client->SendLength(), 65535u);
    client->AppendSendData(std::vector<std::uint8_t>(1, 1));  // exactly fills the buffer
    EXPECT_EQ(client->SendLength(), 65536u);
    Connections::shutdown();
}

TEST(TrafficMeter, SlidesOverSixtySeconds) {
    TrafficMeter meter;
    meter.AddBytes(100, 10);
    meter.AddBytes(50, 10);
    meter.AddBytes(0, 11);  // nothing counted, no slot made
    EXPECT_EQ(meter.Total(), 150u);
    EXPECT_EQ(meter.SlotCount(), 1u);
    meter.AddBytes(10, 12);
    EXPECT_EQ(meter.SlotCount(), 3u);
    meter.AddBytes(5, 69);  // the window now ends at 70: the slots of 10 and 12 still count
    EXPECT_EQ(meter.SlotCount(), 60u);
    EXPECT_EQ(meter.Total(), 165u);
    meter.AddBytes(5, 71);  // second 10 leaves the window, 12 stays
    EXPECT_EQ(meter.First(), 12u);
    EXPECT_EQ(meter.Total(), 20u);
    meter.AddBytes(1, 5);  // before the first slot: ignored
    EXPECT_EQ(meter.Total(), 20u);
    meter.AddBytes(7, 500);  // a long gap starts over
    EXPECT_EQ(meter.Total(), 7u);
    EXPECT_EQ(meter.SlotCount(), 1u);
}

TEST(SocketErrors, TextsByWinSockNumber) {
    EXPECT_EQ(SocketErrorCode(ECONNREFUSED), 10061);
    EXPECT_EQ(SocketErrorCode(EPIPE), 10058);
    EXPECT_EQ(SocketErrorCode(EWOULDBLOCK), 10035);
    EXPECT_EQ(SocketErrorText(10061), "The attempt to connect was forcefully rejected.");
    EXPECT_EQ(SocketErrorText(10093), "A successful WSAStartup must occur before using this function.");
    EXPECT_EQ(SocketErrorText(12345), "UNKNOWN ERROR.");
    char buffer[8];
    EXPECT_EQ(GetSocketErrorText(12345, buffer, sizeof buffer), 8);  // cut, terminated
    EXPECT_STREQ(buffer, "UNKNOWN");
    char large[64];
    EXPECT_EQ(GetSocketErrorText(12345, large, sizeof large), 15);
}

namespace {
std::vector<std::u16string> g_lines;
void CollectLine(std::span<const char16_t> line) {
    g_lines.emplace_back(line.begin(), line.end());
}
}  // namespace

TEST(CGMSSock, WithoutAServerOpensNothingAndQueuesLinesUntilFull) {
    CGMSSock chat;
    EXPECT_EQ(chat.Connect(CGMSSock::kPort), 0);  // no "StaffChatServer" set
    EXPECT_FALSE(chat.IsOpen());
    const std::u16string line(99, u'x');  // 200 bytes with the terminator
    std::size_t queued = 0;
    while (chat.QueueLine(line) == 200) ++queued;
    EXPECT_EQ(queued, 65536u / 200);
    EXPECT_EQ(chat.SendLength(), queued * 200);
    // 136 bytes are left: a line of 67 units and its terminator fits exactly, then nothing.
    EXPECT_EQ(chat.QueueLine(std::u16string(68, u'y')), 0u);
    EXPECT_EQ(chat.QueueLine(std::u16string(67, u'y')), 136u);
    EXPECT_EQ(chat.QueueLine(std::u16string()), 0u);
}

TEST(CGMSSock, SplitsLinesOnWholeUnits) {
    g_lines.clear();
    GMSLink::SetLineHandler(CollectLine);
    CGMSSock chat;
    const char16_t units[] = {u'h', u'i', 0, 0, 0, u'y', u'o', 0, u'z'};
    std::vector<std::uint8_t> bytes(sizeof units);
    std::memcpy(bytes.data(), units, sizeof units);
    bytes.push_back(0x00);  // half of the next unit
    chat.InjectReceived(bytes);
    chat.SplitLines();
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], u"hi");
    EXPECT_EQ(g_lines[1], u"yo");
    // The unfinished line and the odd byte wait, still on a unit boundary.
    EXPECT_EQ(chat.ReceiveLength(), 3u);
    chat.InjectReceived(std::vector<std::uint8_t>{0x00, 0x00, 0x00});
    chat.SplitLines();
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[2], std::u16string(1, u'z'));
    GMSLink::SetLineHandler(nullptr);
    GMSLink::shutdown();
}

TEST(CGMSSock, ReconnectWaitsForAnOpenMainConnectionAndSixtySeconds) {
    GMSLink::shutdown();
    Connections::shutdown();
    GMSLink::ServiceValue() = 0;
    CGMSSock::Reconnect();
    EXPECT_EQ(GMSLink::Connection(), nullptr);  // no main connection
    GMSLink::shutdown();
}

// The packets the client sends: every builder and sender against the bytes of its layout,
// texts cut so the packet stays whole, nothing partial or without a main connection sent, the
// shard's report of a difference, and the reconnect's own account login.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "net/ClientPacketTable.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/resources/NetSettings.h"

namespace {
using namespace clientpackets;

// Checks outgoing packets as raw bytes without a socket: builders and senders write into the send
// buffer of an unconnected main connection, and the tests compare that buffer with layouts written
// out by hand. The fixture clears the global connection, target and settings state around each
// test and gathers report lines in m_log, where a refused packet shows up as "not sent". Fresh()
// gives a case its own empty buffer, and Sent() copies what landed there. The last two tests stand
// outside the fixture: one checks the wording of a reported difference, the other runs a real
// reconnect against a loopback shard.
class ClientPackets : public ::testing::Test {
protected:
    void SetUp() override {
        Connections::shutdown();
        ResetPendingTarget();
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = kClientAddress;
        Fresh();
        // The callback holds `this`, so TearDown must remove the observer before the fixture is
        // destroyed, or a later report would write into a dead m_log.
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) { m_log += line.text; });
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        Connections::shutdown();
        ResetPendingTarget();
        GetNetSettings() = NetSettings{};
    }
    // A new main connection with an empty send buffer.
    void Fresh() {
        // The fixture keeps its own reference besides the global one, so Sent() still works after
        // a test sets the current connection to null.
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    Bytes Sent() const { return Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()); }

    std::shared_ptr<CClientSock> m_client;
    std::string m_log;
    int m_observer = 0;
};

// A variable packet's own length field, or its table length.
std::size_t FramedLength(const Bytes& packet) {
    // High byte first: a six-byte 0x12 packet carries 0x00 0x06, which gives 0 << 8 | 6 = 6. The
    // caller must pass at least three bytes for a variable packet.
    if (IsVariablePacket(packet[0])) return static_cast<std::size_t>(packet[1]) << 8 | packet[2];
    return FixedPacketLength(packet[0]);
}
}  // namespace

TEST_F(ClientPackets, EveryBuilderAndSenderPutsItsLayoutOnTheWire) {
    std::vector<Case> cases = LoginCases();
    for (Case& c : GameCases()) cases.push_back(std::move(c));
    std::set<unsigned> ids;
    for (const Case& c : cases) {
        Fresh();
        c.send();
        const Bytes sent = Sent();
        std::size_t at = 0;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const ExpectedPacket& expected = c.expected[i];
            // The layout's length is the packet table's (fixed ids) or its own length field.
            EXPECT_EQ(FramedLength(expected.bytes), expected.bytes.size()) << expected.name;
            // Clamped on both sides so a short send is reported as a difference instead of read
            // past its end: with 14 bytes expected and 10 left, `got` holds 10; with `at` already
            // past the end it is empty.
            const std::size_t length =
                std::min(expected.bytes.size(), sent.size() - std::min(at, sent.size()));
            const Bytes got(sent.begin() + static_cast<std::ptrdiff_t>(std::min(at, sent.size())),
                            sent.begin() + static_cast<std::ptrdiff_t>(std::min(at, sent.size()) + length));
            const auto difference = testshard::DescribeDifference(i, expected, got);
            // The message is only evaluated when the check fails, so *difference is never read
            // while empty.
            EXPECT_FALSE(difference) << c.what << ": " << *difference;
            // Moves on by the expected size, not the received one, so the total compared below
            // exposes missing bytes as well as surplus ones.
            at += expected.bytes.size();
            ids.insert(expected.bytes[0]);
        }
        EXPECT_EQ(sent.size(), at) << c.what;
    }
    // Every id the client builds is in the table.
    const std::set<unsigned> built = {0x00, 0x01, 0x02, 0x05, 0x06, 0x07, 0x08, 0x09, 0x12, 0x13, 0x22,
                                      0x2C, 0x34, 0x3A, 0x3B, 0x56, 0x5D, 0x66, 0x6C, 0x6F, 0x71, 0x72,
                                      0x73, 0x75, 0x7D, 0x80, 0x83, 0x93, 0x95, 0x98, 0x9A, 0x9B, 0x9F,
                                      0xA0, 0xA4, 0xA7, 0xAC, 0xB5, 0xB6, 0xB8, 0xBB, 0xBF, 0xC2, 0xC5};
    // Equality works both ways: an id whose case was dropped fails, and so does a new case whose
    // id is not listed here.
    EXPECT_EQ(ids, built);
    EXPECT_EQ(m_log.find("not sent"), std::string::npos) << m_log;
}

TEST_F(ClientPackets, OverlongTextsAreCutSoThePacketStaysWhole) {
    // Both texts exceed what a 16-bit length can state: 70000 bytes, and 40000 characters of two
    // bytes each, 80000 in all.
    const std::string huge(70000, 'x');
    const std::u16string wide(40000, u'y');
    const std::vector<std::string> lines(300, std::string(300, 'l'));
    struct Overlong {
        const char* what;
        std::function<void()> send;
        // Checks the packet's inner structure; the frame itself is checked for all.
        std::function<void(const Bytes&)> check;
    };
    const Overlong cases[] = {
        {"0x12 text", [&] { Send(BuildTextCommandPacket(0x24, huge)); },
         [](const Bytes& p) {
             EXPECT_EQ(p.size(), 65535u);
             EXPECT_EQ(p.back(), 0);
         }},
        {"0x9A prompt", [&] { Send(BuildPromptResponsePacket(1, 2, 1, huge)); },
         [](const Bytes& p) {
             EXPECT_EQ(p.size(), 65535u);
             EXPECT_EQ(p.back(), 0);
         }},
        {"0xAC query", [&] { Send(BuildStringQueryResponsePacket(1, 2, 1, huge)); },
         [](const Bytes& p) {
             EXPECT_EQ(p.size(), 65535u);
             // Its own text length matches what follows it.
             EXPECT_EQ(static_cast<std::size_t>(p[10]) << 8 | p[11], p.size() - 12);
         }},
        {"0xC2 prompt", [&] { Send(BuildUnicodePromptResponsePacket(1, 2, 1, "enu", wide)); },
         [](const Bytes& p) { EXPECT_EQ((p.size() - 19) % 2, 0u); }},  // whole characters only
        {"0xBF party message", [&] { SendPartyMessagePacket(wide); },
         [](const Bytes& p) {
             // The size is even by construction, so 65535 can't be reached; the largest that fits
             // is 65534, with 32763 characters and the terminator.
             EXPECT_EQ(p.size() % 2, 0u);  // 6 + 2 x (characters + 1)
             EXPECT_EQ(p[p.size() - 1], 0);
             EXPECT_EQ(p[p.size() - 2], 0);
         }},
        {"0xBF private message", [&] { SendPartyPrivateMessagePacket(7, wide); },
         [](const Bytes& p) {
             EXPECT_GE(p.size(), 65534u);
             EXPECT_EQ(p[p.size() - 2], 0);
         }},
        {"0x66 page", [&] { Send(BuildBookPagePacket(1, 1, lines)); },
         [](const Bytes& p) {
             // Every line cut to the book's 79 characters, every one of them sent.
             EXPECT_EQ(static_cast<std::size_t>(p[11]) << 8 | p[12], 300u);
             // Thirteen bytes of header, then 79 characters and a terminator for each line: 13 +
             // 300 x 80 = 24013, well inside the limit, so no line has to be dropped.
             EXPECT_EQ(p.size(), 13u + 300u * 80u);
         }},
        {"0x71 post", [&] { Send(BuildBulletinBoardPostPacket(5, 1, 0, huge, lines)); },
         [](const Bytes& p) {
             // No length byte wraps: each says 255 at most and walks to the packet's end.
             std::size_t at = 12;
             // The subject's length byte sits at 12 and its text fills 13 to 267, which puts the
             // line count at 268 and the first line's length at 269.
             ASSERT_EQ(p[at], 255);
             at += 1 + p[at];
             const std::size_t count = p[at++];
             EXPECT_GT(count, 200u);
             for (std::size_t i = 0; i < count; ++i) {
                 ASSERT_LT(at, p.size());
                 const std::size_t length = p[at];
                 // The length includes the terminator, so even an empty line has 1, and p[at +
                 // length] is the line's last byte.
                 ASSERT_GE(length, 1u);
                 ASSERT_EQ(p[at + length], 0);
                 at += 1 + length;
             }
             EXPECT_EQ(at, p.size());
         }},
    };
    for (const Overlong& c : cases) {
        Fresh();
        c.send();
        const Bytes sent = Sent();
        // Must come before FramedLength, which reads the length from bytes 1 and 2.
        ASSERT_GE(sent.size(), 3u) << c.what;
        EXPECT_LE(sent.size(), 65535u) << c.what;
        EXPECT_EQ(FramedLength(sent), sent.size()) << c.what;
        c.check(sent);
    }
    // Cutting has to happen in the builder; a packet refused by Send would leave this text in the
    // log.
    EXPECT_EQ(m_log.find("not sent"), std::string::npos) << m_log;
}

TEST_F(ClientPackets, PacketThatLostAFieldIsNeverSent) {
    const Bytes shortBlock(100, 1);
    Send(BuildMapBlockReportPacket(1, shortBlock));
    EXPECT_TRUE(Sent().empty());
    EXPECT_NE(m_log.find("CClientSock::Send: not sent: packet 0xC5"), std::string::npos) << m_log;

    // A bill longer than a packet fails whole rather than buy less than was chosen.
    const std::vector<BoughtItem> bill(10000, BoughtItem{1, 2, 3});
    Send(BuildBuyItemsPacket(1, 2, bill));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ClientPackets, SendServiceSendsWhatTheFrameTickWarModeAndTargetingAskFor) {
    ClientSendService sends;
    // The cancel packet takes its cursor id and flags from this pending request, so it has to be
    // set before the call.
    PendingTarget() = {kCursorId, 0, kCursorFlags};
    sends.SendKeepAlive();
    sends.SendTextCommand(0x56, "4");
    sends.SendDeathStatus();
    sends.SendWarMode(1, {4, 0, 0});
    sends.SendTargetCancelPacket();
    sends.RequestHelp();
    const std::vector<ExpectedPacket> expected = {
        Wire("keep-alive", 0x73).u8(0, "value"),
        Wire("text command", 0x12).u16(6, "length").u8(0x56, "type").raw({'4', 0}, "text"),
        Wire("death status", 0x2C).u8(0, "status"),
        Wire("war mode", 0x72).u8(1, "war").u8(4, "byte 2").u8(0, "byte 3").u8(0, "byte 4"),
        Wire("target cancel", 0x6C)
            .u8(0, "type")
            .u32(kCursorId, "cursor id")
            .u8(kCursorFlags, "cursor flags")
            .u32(0, "serial")
            .u16(0xFFFF, "x")
            .u16(0xFFFF, "y")
            .u16(0, "z")
            .u16(0, "graphic"),
        Wire("help request", 0x9B).u8(0, "type").zeros(256, "text"),
    };
    Bytes all;
    // All six calls append to the same buffer, so the comparison covers their order as well as
    // their bytes.
    for (const ExpectedPacket& p : expected) all.insert(all.end(), p.bytes.begin(), p.bytes.end());
    EXPECT_EQ(Sent(), all);
    EXPECT_EQ(PendingTarget().cursorFlags, 0);  // the flags byte returns to 0 once answered
}

TEST_F(ClientPackets, NothingIsSentWithoutAMainConnection) {
    Connections::CurrentConnection() = nullptr;
    SendPartyMessagePacket(u"lost");
    SendCloseStatusPacket(1);
    SendPointerClickPacket(0);
    SendPartyAcceptPacket(1, 1);
    // Sent() reads the fixture's connection, which is no longer the current one, so this shows
    // nothing was written to it by another route.
    EXPECT_TRUE(Sent().empty());
}

TEST(ShardExpectation, NamesTheFirstDifferenceByPacketOffsetAndField) {
    const ExpectedPacket drop = Wire("0x08 drop", 0x08)
                                    .u32(kSerial, "serial")
                                    .u16(60, "x")
                                    .u16(70, "y")
                                    .u8(0, "z")
                                    .u32(kGroundSerial, "container");
    Bytes got = drop.bytes;
    EXPECT_FALSE(testshard::DescribeDifference(0, drop, got));
    // Offsets count from the id byte: serial 1 to 4, x 5 and 6, y 7 and 8, z 9, container 10 to
    // 13. Byte 12 is therefore the container's third byte.
    got[12] = 0x7F;
    EXPECT_EQ(testshard::DescribeDifference(3, drop, got),
              "packet 3 (0x08 drop): byte 12 (container) is 0x7F, expected 0xFF");
    // Now a byte differs and the packet is short too: the differing byte is named first, and the
    // length is reported only when the bytes present all agree.
    got.pop_back();
    EXPECT_EQ(testshard::DescribeDifference(3, drop, got),
              "packet 3 (0x08 drop): byte 12 (container) is 0x7F, "
              "expected 0xFF");
    got = drop.bytes;
    got.pop_back();
    EXPECT_EQ(testshard::DescribeDifference(1, drop, got), "packet 1 (0x08 drop): 13 bytes, expected 14");
}

// The reconnect before the game sends the account login itself when no login screen took it.
TEST(Reconnect, SendsTheStoredAccountLogin) {
    const LoginScrambleKeys keys{0x1357, 0x2468, 0x9BDF, 0xACE0, 0x0F1E2D3C, 0x4B5A6978, 0x8796A5B4};
    Connections::shutdown();
    ResetLoginLink();
    GetNetSettings() = NetSettings{};
    GetNetSettings().scrambleKeys = keys;
    GetNetSettings().localAddress = testshard::kLoginAddress;
    GetNetSettings().blockingTimeoutMs = 5000;
    // The shard gets the same keys as the client's settings, since it must descramble the login.
    testshard::TestShard shard(keys);
    ASSERT_TRUE(shard.Start().ok());
    LoginLink& link = GetLoginLink();
    // The account, password and key stored here must match those in the first login case, which is
    // the packet expected at the end. No verifyAccount callback is set, so the reconnect has to
    // send the login itself.
    link.loggedIn = true;
    link.accountName = "tester";
    link.accountPassword = kPassword;
    link.loginKey = 0x2A;
    link.showConnectionLost = [](const char*) {};
    // Leads the reconnect back to the same shard. The callback refers to the local shard, so the
    // link is reset before the test ends.
    link.chooseServer = [&](int) {
        GetLoginLink().connectAddress = testshard::kLoginAddress;
        GetLoginLink().connectPort = shard.LoginPort();
    };
    auto client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    ASSERT_TRUE(client->Connect(testshard::kLoginAddress, shard.LoginPort()));
    // Without a record in the list, PollConnectionList would not serve this connection.
    Connections::Append(client);
    auto first = shard.AcceptLogin(5000);
    ASSERT_TRUE(first.ok());
    (*first)->Close();
    // A closed peer is noticed through failing sends, hence the pings. The loop ends once the
    // reconnect has replaced the current connection, or after 500 rounds.
    for (int i = 0; i < 500 && Connections::CurrentConnection() == client; ++i) {
        client->Send(BuildPingPacket(0));
        PollConnectionList();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto fresh = Connections::CurrentConnection();
    ASSERT_NE(fresh, client);
    auto second = shard.AcceptLogin(5000);
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE((*second)->ReadSeed(5000).ok());
    // Client and shard calls share this thread, so the login must be polled out before
    // ExpectPackets starts to wait for it.
    for (int i = 0; i < 500 && fresh->SendLength() > 0; ++i) {
        PollConnectionList();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Copied, because the vector LoginCases() returns is gone after this statement while the span
    // below still needs the packet.
    const ExpectedPacket login = LoginCases()[0].expected[0];
    EXPECT_TRUE((*second)->ExpectPackets(std::span(&login, 1), 5000).ok());
    Connections::shutdown();
    ResetLoginLink();
    GetNetSettings() = NetSettings{};
}

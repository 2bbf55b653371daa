// Framing, grouping and dispatch over byte buffers: no socket, bytes injected as received.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "shared/base/app/StateReset.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "support/PacketRecorder.h"
#include "support/testshard/HuffmanEncoder.h"

namespace {
using testsupport::Bytes;
using testsupport::RecordPacket;

std::vector<Bytes>& g_handled = testsupport::HandledPackets();

class Framing : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllState();
        LastPacketId() = -1;
        plat::clearRecordedBoxes();
        m_errors.clear();
        m_warnings.clear();
        g_handled.clear();
        for (PacketId id :
             {PacketId::LoginConfirm, PacketId::AsciiSpeech, PacketId::DeleteObject, PacketId::DeathScreen,
              PacketId::LoginComplete, PacketId::VersionRequest, PacketId::GameTime, PacketId::ServerRelay})
            SetPacketHandler(id, RecordPacket);
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
        Connections::Append(m_client);
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            if (line.level == QZReport::LevelError) m_errors.push_back(line.text);
            if (line.prefix.find("warning") != std::string::npos) m_warnings.push_back(line.text);
        });
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        ResetAllState();
    }
    void Feed(CClientSock& client, const Bytes& bytes) {
        ASSERT_EQ(client.InjectReceived(bytes), bytes.size());
        client.DecodeAndDispatch();
    }
    void Feed(const Bytes& bytes) { Feed(*m_client, bytes); }

    std::shared_ptr<CClientSock> m_client;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_warnings;
    int m_observer = 0;
};

Bytes DeleteObject(std::uint32_t serial) {
    return {0x1D, static_cast<std::uint8_t>(serial >> 24), static_cast<std::uint8_t>(serial >> 16),
            static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
}  // namespace

TEST_F(Framing, PacketsAreFramedByTheTableAndHandledInOrder) {
    Feed(Concat({DeleteObject(1), {0x1C, 0x00, 0x05, 'h', 'i'}, DeleteObject(2)}));
    ASSERT_EQ(g_handled.size(), 3u);
    EXPECT_EQ(g_handled[0], DeleteObject(1));
    // A variable packet's body starts after its length field and ends with the packet.
    EXPECT_EQ(g_handled[1], (Bytes{0x1C, 0x00, 0x05, 'h', 'i'}));
    EXPECT_EQ(m_client->ReceiveLength(), 0u);
    EXPECT_EQ(LastPacketId(), 0x1D);
    EXPECT_EQ(m_client->Stats(CMeteredSocket::kReceived).Count(0x1D), 2u);
    EXPECT_EQ(m_client->Stats(CMeteredSocket::kReceived).Bytes(0x1C), 5u);
}

TEST_F(Framing, TotalsAreTheSumsByIdWithTheFirstPollsTick) {
    plat::ManualClock clock(5000);
    plat::installClock(&clock);
    Feed(Concat({DeleteObject(1), {0x1C, 0x00, 0x05, 'h', 'i'}}));
    clock.advance(700);
    // The group start is counted as it comes, its packet when the group ends.
    Feed(Concat({{0x33, 0x01}, DeleteObject(2), {0x33, 0x00}, {0x55}}));
    plat::installClock(nullptr);
    const PacketStats& stats = m_client->Stats(CMeteredSocket::kReceived);
    EXPECT_EQ(stats.Count(0x1D), 2u);
    EXPECT_EQ(stats.Count(0x33), 1u);
    const TrafficCounter totals = m_client->Counter(CMeteredSocket::kReceived);
    EXPECT_EQ(totals.Packets(), 5u);
    EXPECT_EQ(totals.Bytes(), 18u);
    EXPECT_EQ(totals.FirstTick(), 5000u);
    EXPECT_EQ(m_client->Counter(CMeteredSocket::kSent).Packets(), 0u);
}

TEST_F(Framing, IncompletePacketsWaitForTheRest) {
    const Bytes whole = Concat({{0x1C, 0x00, 0x08, 1, 2, 3, 4, 5}, DeleteObject(9)});
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        g_handled.clear();
        Feed(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_EQ(g_handled.size(), cut >= 8 ? 1u : 0u) << cut;
        // Bytes that wait are left as received: the length field stays big-endian.
        if (cut >= 3 && cut < 8) {
            EXPECT_EQ(m_client->ReceiveLength(), cut);
        }
        Feed(Bytes(whole.begin() + cut, whole.end()));
        ASSERT_EQ(g_handled.size(), 2u) << cut;
        EXPECT_EQ(g_handled[1], DeleteObject(9));
    }
}

TEST_F(Framing, OneBytePacketAtTheEndIsHandledAtOnce) {
    Feed({0x55});
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0], Bytes{0x55});
}

TEST_F(Framing, GroupIsHandledWhenItEnds) {
    Feed(Concat({{0x33, 0x01}, DeleteObject(7)}));
    EXPECT_TRUE(g_handled.empty());
    EXPECT_TRUE(m_client->Grouping());
    // A second group start inside the group is dropped.
    Feed(Concat({{0x33, 0x05}, DeleteObject(8)}));
    EXPECT_TRUE(g_handled.empty());
    Feed({0x33, 0x00});
    ASSERT_EQ(g_handled.size(), 2u);
    EXPECT_EQ(g_handled[0], DeleteObject(7));
    EXPECT_EQ(g_handled[1], DeleteObject(8));
    EXPECT_FALSE(m_client->Grouping());
    EXPECT_EQ(m_client->ReceiveLength(), 0u);
    // A group end outside a group does nothing.
    Feed(Concat({{0x33, 0x00}, DeleteObject(9)}));
    EXPECT_EQ(g_handled.size(), 3u);
}

TEST_F(Framing, GroupThatFillsTheBufferIsFlushedInsteadOfStalling) {
    // In stream mode: a group start, then 32768 two-byte packets, 65538 decoded bytes in
    // all. The decoded buffer holds 65536; without the forced flush the group would wait
    // for an end that can never fit.
    m_client->SetStreamMode(true);
    Bytes plain = {0x33, 0x01};
    for (int i = 0; i < 32768; ++i) {
        plain.push_back(0x2C);
        plain.push_back(static_cast<std::uint8_t>(i & 1));
    }
    Feed(testshard::HuffmanEncode(plain));
    EXPECT_TRUE(g_handled.empty());
    for (int poll = 0; poll < 3 && g_handled.size() < 32768; ++poll) m_client->DecodeAndDispatch();
    ASSERT_EQ(g_handled.size(), 32768u);
    EXPECT_EQ(g_handled.back(), (Bytes{0x2C, 0x01}));
    EXPECT_EQ(m_client->DecodedLength(), 0u);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(Framing, PacketThatWouldOverflowTheGroupFlushesItFirst) {
    // Plain mode: 0x33 01 then 13107 five-byte packets (65535 bytes), one more than the
    // buffer holds; then the group end.
    Bytes plain = {0x33, 0x01};
    for (std::uint32_t i = 0; i < 13107; ++i) {
        const Bytes packet = DeleteObject(i);
        plain.insert(plain.end(), packet.begin(), packet.end());
    }
    plain.push_back(0x33);
    plain.push_back(0x00);
    std::size_t sent = 0;
    for (int poll = 0; poll < 10 && sent < plain.size(); ++poll) {
        sent += m_client->InjectReceived(std::span(plain).subspan(sent));
        m_client->DecodeAndDispatch();
    }
    EXPECT_EQ(sent, plain.size());
    ASSERT_EQ(g_handled.size(), 13107u);
    EXPECT_EQ(g_handled.back(), DeleteObject(13106));
    EXPECT_FALSE(m_client->Grouping());
    EXPECT_EQ(m_client->ReceiveLength(), 0u);
}

TEST_F(Framing, UnknownIdShowsTheOopsBox) {
    Bytes login(37, 0);
    login[0] = 0x1B;
    Feed(Concat({login, {0x0E, 0x00, 0x04, 0x00}, DeleteObject(1)}));
    const auto boxes = plat::recordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unknown Packet: 14 (last packet 27)");
    EXPECT_EQ(boxes[0].caption, "Oops");
    // The unknown packet was consumed by its length; the next one is handled.
    ASSERT_EQ(g_handled.size(), 2u);
    EXPECT_EQ(g_handled[1], DeleteObject(1));
}

TEST_F(Framing, UnknownPacketsRaiseOneBoxPerIdAndConnection) {
    // 10^5 unknown packets of three ids: three boxes, the rest log lines with their count.
    const Bytes ids = {0x0E, 0x10, 0x14};
    Bytes burst;
    for (std::uint8_t id : ids) {
        const std::uint16_t length = FixedPacketLength(id) ? FixedPacketLength(id) : 4;
        Bytes packet(length, 0);
        packet[0] = id;
        if (IsVariablePacket(id)) packet[2] = static_cast<std::uint8_t>(length);
        burst.insert(burst.end(), packet.begin(), packet.end());
    }
    int fed = 0;
    while (fed < 100000) {
        std::size_t at = 0;
        while (at < burst.size()) at += m_client->InjectReceived(std::span(burst).subspan(at));
        m_client->DecodeAndDispatch();
        fed += static_cast<int>(ids.size());
    }
    EXPECT_EQ(plat::recordedBoxCount(), ids.size());
    EXPECT_LE(plat::recordedBoxes().size(), plat::kMaxRecordedBoxes);
    int counted = 0;
    for (const std::string& line : m_warnings) counted += line.find("shown once") != std::string::npos;
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 3 * 20) << "a flood leaves a few lines, not one per packet";
    // Another connection shows its own first box.
    auto other = std::make_shared<CClientSock>();
    Connections::Append(other);
    Connections::CurrentConnection() = other;
    Feed(*other, {0x0E, 0x00, 0x04, 0x00});
    EXPECT_EQ(plat::recordedBoxCount(), ids.size() + 1);
}

TEST_F(Framing, SecondaryStreamConnectionPassesOnlyItsIds) {
    auto secondary = std::make_shared<CClientSock>();
    Connections::Append(secondary);
    secondary->SetStreamMode(true);
    LastPacketId() = 0x55;
    Feed(*secondary, testshard::HuffmanEncode(Concat({DeleteObject(3), {0xBD, 0x00, 0x04, 0x01}})));
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0][0], 0xBD);
    EXPECT_EQ(secondary->Stats(CMeteredSocket::kReceived).Count(0x1D), 0u);
    // The main connection is not filtered.
    Feed(DeleteObject(4));
    EXPECT_EQ(g_handled.size(), 2u);
}

TEST_F(Framing, PacketsOfAConnectionWithoutARecordAreDropped) {
    auto stray = std::make_shared<CClientSock>();
    Feed(*stray, DeleteObject(5));
    EXPECT_TRUE(g_handled.empty());
    EXPECT_EQ(stray->ReceiveLength(), 0u);
}

TEST_F(Framing, MalformedStreamClosesTheConnectionOnce) {
    const Bytes cases[] = {
        {0x1C, 0x00, 0x02, 0x55},  // variable length below 3
        {0x1C, 0x00, 0x00},        // length 0 would never advance
        {0xCD, 0x01},              // beyond the table
        {0xFF},
    };
    for (const Bytes& input : cases) {
        TearDown();
        SetUp();
        std::weak_ptr<CClientSock> watch = m_client;
        Feed(Concat({DeleteObject(1), input, DeleteObject(2)}));
        // The packet before the fault is handled, nothing after it.
        ASSERT_EQ(g_handled.size(), 1u);
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_NE(m_errors[0].find("closing the connection"), std::string::npos) << m_errors[0];
        EXPECT_EQ(Connections::Find(m_client.get()), nullptr);
        EXPECT_EQ(m_client->ReceiveLength(), 0u);
        // Released once: the retired slot and this test hold the last references.
        EXPECT_EQ(Connections::RetiredConnection(), m_client);
        Connections::RetiredConnection().reset();
        Connections::CurrentConnection().reset();
        m_client.reset();
        EXPECT_TRUE(watch.expired());
    }
}

namespace {
// Reads a serial and a 16-bit value, as a real handler reads its fields.
velmor::Status ReadSerialAndValue(PacketContext& context, velmor::ByteReader body) {
    TRY(body.readU32BE());
    TRY(body.readU16BE());
    return RecordPacket(context, body);
}
}  // namespace

TEST_F(Framing, PacketWhoseReadFailsIsDroppedWithItsIdAndTheStreamGoesOn) {
    SetPacketHandler(PacketId::AsciiSpeech, ReadSerialAndValue);
    const struct {
        Bytes packet;
        const char* failedRead;
    } cases[] = {
        {{0x1C, 0x00, 0x03}, "wanted 4 bytes at offset 0 of 0"},
        {{0x1C, 0x00, 0x06, 1, 2, 3}, "wanted 4 bytes at offset 0 of 3"},
        {{0x1C, 0x00, 0x08, 1, 2, 3, 4, 5}, "wanted 2 bytes at offset 4 of 5"},
    };
    for (const auto& c : cases) {
        m_warnings.clear();
        g_handled.clear();
        Feed(Concat({c.packet, DeleteObject(3)}));
        ASSERT_EQ(m_warnings.size(), 1u);
        EXPECT_NE(m_warnings[0].find("packet 0x1C (AsciiSpeech)"), std::string::npos) << m_warnings[0];
        EXPECT_NE(m_warnings[0].find(c.failedRead), std::string::npos) << m_warnings[0];
        ASSERT_EQ(g_handled.size(), 1u);
        EXPECT_EQ(g_handled[0], DeleteObject(3));
        EXPECT_EQ(LastPacketId(), 0x1D);
    }
    EXPECT_TRUE(m_errors.empty());
    EXPECT_NE(Connections::Find(m_client.get()), nullptr);
    // The packet with all its fields reaches the handler.
    m_warnings.clear();
    Feed({0x1C, 0x00, 0x09, 1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(m_warnings.empty());
    EXPECT_EQ(g_handled.back(), (Bytes{0x1C, 0x00, 0x09, 1, 2, 3, 4, 5, 6}));
}

TEST_F(Framing, PacketHandedOverAtTheWrongLengthIsDropped) {
    // Framing never does this; a direct caller of the dispatcher might.
    const Bytes cases[] = {
        {0x1D, 0, 0, 1},          // fixed id, one byte short
        {0x1D, 0, 0, 1, 2, 3},    // fixed id, one byte over
        {0x1C, 0x00, 0x06, 'h'},  // length field says more than there is
        {0x1C, 0x00, 0x03, 'h'},  // length field says less
        {0x1C, 0x00},             // no whole length field
    };
    for (const Bytes& packet : cases) {
        m_warnings.clear();
        m_client->DispatchPacket(packet);
        ASSERT_EQ(m_warnings.size(), 1u);
        EXPECT_NE(m_warnings[0].find("dropped: not its length"), std::string::npos) << m_warnings[0];
    }
    EXPECT_TRUE(g_handled.empty());
    Feed(DeleteObject(4));
    ASSERT_EQ(g_handled.size(), 1u);
}

namespace {
// What a handler of GameTime does to the connection's record in the middle of a burst.
enum class RecordChange { Cleared, HandedOn, Replaced };
RecordChange g_change = RecordChange::Cleared;
std::vector<const ShardConnection*> g_records;

velmor::Status ChangeTheRecord(PacketContext& context, velmor::ByteReader) {
    std::shared_ptr<CClientSock> self = context.connection.shared_from_this();
    switch (g_change) {
        case RecordChange::Cleared:  // a log-out drops every record at once
            Connections::List().clear();
            break;
        case RecordChange::HandedOn:  // a relay gives the record a fresh connection
            context.record.connection = std::make_shared<CClientSock>();
            break;
        case RecordChange::Replaced:
            Connections::Remove(&context.record);
            Connections::Append(self);
            break;
    }
    return {};
}

velmor::Status NoteTheRecord(PacketContext& context, velmor::ByteReader body) {
    g_records.push_back(&context.record);
    return RecordPacket(context, body);
}
}  // namespace

// The dispatcher keeps the record it found for its connection from packet to packet: once a
// handler drops or hands on that record, the rest of the burst goes to the connection's record
// as it is then, or nowhere.
TEST_F(Framing, RecordChangedByAHandlerMidBurstIsFoundAgain) {
    const struct {
        RecordChange change;
        bool restHandled;
    } cases[] = {
        {RecordChange::Cleared, false}, {RecordChange::HandedOn, false}, {RecordChange::Replaced, true}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        SetPacketHandler(PacketId::GameTime, ChangeTheRecord);
        SetPacketHandler(PacketId::DeleteObject, NoteTheRecord);
        g_change = c.change;
        g_records.clear();
        Feed(Concat({DeleteObject(1), {0x5B, 1, 2, 3}, DeleteObject(2), DeleteObject(3)}));
        const ShardConnection* now = Connections::Find(m_client.get());
        ASSERT_EQ(g_handled.size(), c.restHandled ? 3u : 1u) << static_cast<int>(c.change);
        if (!c.restHandled) {
            EXPECT_EQ(now, nullptr);
            continue;
        }
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(g_records[1], now);
        EXPECT_EQ(g_records[2], now);
    }
}

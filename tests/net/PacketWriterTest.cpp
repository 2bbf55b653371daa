// The packet writer, and the older field writers kept for the death-status send.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/net/PacketWriter.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// A failed build turns into an empty vector, so comparing it with the expected bytes fails the
// test instead of reading a packet that is not there.
Bytes WireBytes(const velmor::Result<Packet>& packet) {
    if (!packet) return {};
    return Bytes(packet->bytes().begin(), packet->bytes().end());
}
}  // namespace

TEST(PacketWriter, FixedPacketIsItsTableLengthWithNumbersBigEndian) {
    PacketWriter w(PacketId::DropItem);  // 14 bytes
    w.u32be(0x40000001);
    w.u16be(0x1234);
    w.u16be(0xFFFE);
    w.u8(0x80);
    w.u32be(0xFFFFFFFF);
    // The fields fill the packet exactly: id 1, then 4 + 2 + 2 + 1 + 4, which makes 14. A fixed
    // packet has to be filled to its table length before finish() accepts it.
    EXPECT_EQ(WireBytes(w.finish()),
              (Bytes{0x08, 0x40, 0, 0, 1, 0x12, 0x34, 0xFF, 0xFE, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PacketWriter, VariablePacketGetsItsLengthFieldAtTheEnd) {
    PacketWriter w(PacketId::TextCommand);
    w.u8(0x24);
    const std::uint8_t text[] = {'4', '0', 0};
    w.bytes(text);
    // The length counts the whole packet, header included: 3 + 1 + 3 is 7. With no fields at all
    // it is still 3.
    EXPECT_EQ(WireBytes(w.finish()), (Bytes{0x12, 0x00, 0x07, 0x24, '4', '0', 0}));

    PacketWriter empty(PacketId::TextCommand);
    EXPECT_EQ(WireBytes(empty.finish()), (Bytes{0x12, 0x00, 0x03}));
}

TEST(PacketWriter, TextFieldIsCutAndZeroPadded) {
    PacketWriter w(PacketId::Rename);  // 35 bytes: serial, 30-byte name
    w.u32be(7);
    w.text(std::string(40, 'x'), 30);
    const Bytes cut = WireBytes(w.finish());
    ASSERT_EQ(cut.size(), 35u);
    // A name that is too long fills all 30 bytes, so no zero ends it. Whoever reads the field must
    // go by its width.
    EXPECT_EQ(Bytes(cut.begin() + 5, cut.end()), Bytes(30, 'x'));

    PacketWriter shortName(PacketId::Rename);
    shortName.u32be(7);
    shortName.text("Ann", 30);
    Bytes expected = {0x75, 0, 0, 0, 7, 'A', 'n', 'n'};
    expected.resize(35, 0);
    EXPECT_EQ(WireBytes(shortName.finish()), expected);
}

TEST(PacketWriter, FieldThatDoesNotFitMakesTheBuilderFail) {
    // Each case writes past the packet's room; the error names the packet and the field.
    struct Case {
        const char* what;
        PacketId id;
        void (*write)(PacketWriter&);
        const char* field;
    };
    const Case cases[] = {
        {"u32 into the last byte", PacketId::Ping, [](PacketWriter& w) { w.u32be(1); }, "u32be of 4 bytes"},
        {"one byte over", PacketId::Ping,
         [](PacketWriter& w) {
             // Ping is 2 bytes long, id included. The first byte fills offset 1, so the second is
             // the one that fails, at offset 2.
             w.u8(0);
             w.u8(1);
         },
         "u8 of 1 bytes at offset 2"},
        {"text wider than the rest", PacketId::SelectServer, [](PacketWriter& w) { w.text("ab", 3); },
         "text of 3 bytes"},
        {"variable past 65535", PacketId::TextCommand, [](PacketWriter& w) { w.zeros(65533); },
         "zeros of 65533 bytes at offset 3 does not fit in 65535"},
    };
    for (const Case& c : cases) {
        PacketWriter w(c.id);
        c.write(w);
        // The writes themselves are not checked. The builder keeps the failure and finish() hands
        // it out, so a caller has one place to test.
        const auto packet = w.finish();
        ASSERT_FALSE(packet.ok()) << c.what;
        EXPECT_NE(packet.error().message.find(std::string("(") + PacketName(c.id) + ")"), std::string::npos)
            << packet.error().message;
        EXPECT_NE(packet.error().message.find(c.field), std::string::npos) << packet.error().message;
    }
    // The largest variable packet still fits.
    PacketWriter largest(PacketId::TextCommand);
    // 65532 plus the 3 header bytes is 65535, the largest number the two-byte length field can
    // hold, hence FF FF. One more byte is the failing case above.
    largest.zeros(65532);
    const auto packet = largest.finish();
    ASSERT_TRUE(packet.ok());
    EXPECT_EQ(packet->size(), 65535u);
    EXPECT_EQ(packet->bytes()[1], 0xFF);
    EXPECT_EQ(packet->bytes()[2], 0xFF);
}

TEST(PacketWriter, FixedPacketLeftShortIsAnError) {
    PacketWriter w(PacketId::DoubleClick);
    // The id and this short make 3 bytes, and the packet needs 5. finish() reports the gap rather
    // than padding it.
    w.u16be(1);
    const auto packet = w.finish();
    ASSERT_FALSE(packet.ok());
    EXPECT_NE(packet.error().message.find("3 of its 5 bytes written"), std::string::npos)
        << packet.error().message;
}

class SendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current connection is shared by the whole process, so it is cleared before and after
        // each test. Otherwise one test would see the connection that another left behind.
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override { Connections::shutdown(); }
    Bytes Sent() const { return Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()); }

    std::shared_ptr<CClientSock> m_client;
};

TEST_F(SendTest, SendTakesWhatABuilderReturns) {
    PacketWriter w(PacketId::Ping);
    w.u8(9);
    m_client->Send(w.finish());
    PacketWriter broken(PacketId::Ping);
    // Two bytes do not fit into the single one behind the Ping id, so finish() returns an error,
    // and Send has to accept that too.
    broken.u16be(1);
    m_client->Send(broken.finish());  // logged, nothing queued
    EXPECT_EQ(Sent(), (Bytes{0x73, 9}));
    // The count stays at 1: the broken packet must not show up in the statistics either.
    EXPECT_EQ(m_client->Stats(CMeteredSocket::kSent).Count(0x73), 1u);
}

// The client packets with fixed inputs and the bytes each must put on the wire, written out
// field by field from the packet layouts (never produced by the builders). The builder test
// checks each row on its own; the shard test sends the rows through the cipher and expects
// exactly these bytes, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/net/ChatPackets.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "support/testshard/TestShard.h"

namespace clientpackets {

using testshard::Bytes;
using testshard::ExpectedPacket;

// Pairs calls that send client packets with the bytes expected on the wire, for tests to run and
// compare. LoginCases() and GameCases() return rows whose callback either passes a builder's
// result to Send() or calls a function that sends by itself. Wire assembles the expected side,
// appending bytes and recording where each named field lies. The callbacks run after the table is
// built, so they own or create what they need, and Send() needs a current connection at that
// moment. Input helpers such as Block() and Choices() have hand-written counterparts in
// BlockBytes() and CreateCharacter(), which must be changed together with them.
constexpr std::uint32_t kSerial = 0x40001234;
constexpr std::uint32_t kOther = 0x00ABCDEF;
constexpr std::uint32_t kClientAddress = 0x7F000001;
// Four different bytes make a wrong byte order show up in the comparison, as they do in the two
// serials above.
constexpr std::uint32_t kCursorId = 0x01020304;
constexpr std::uint8_t kCursorFlags = 0x03;
constexpr const char* kPassword = "hunter2-secret";

// An expected packet, field after field, each named for the shard's difference report.
class Wire {
public:
    // The id goes through u8() like any other field, so it takes offset 0 and the first chained
    // field starts at offset 1.
    Wire(std::string name, std::uint8_t id) { m_packet.name = std::move(name), u8(id, "id"); }
    Wire& u8(std::uint32_t v, const char* field) { return put(v, 1, field); }
    // Values wider than the field lose their high bits in put(), which lets a row write a wrapped
    // negative as plain arithmetic.
    Wire& u16(std::uint32_t v, const char* field) { return put(v, 2, field); }
    Wire& u32(std::uint32_t v, const char* field) { return put(v, 4, field); }
    // A text field of `width` bytes: the text, then zeros.
    Wire& text(std::string_view text, std::size_t width, const char* field) {
        // No terminator is added as such: a zero follows the text only if it is shorter than the
        // width. Text longer than the width is cut by the resize.
        Bytes bytes(text.begin(), text.end());
        bytes.resize(width, 0);
        return raw(bytes, field);
    }
    Wire& raw(const Bytes& bytes, const char* field) {
        // The offset is the packet's size before the bytes go in, so this record must be made
        // ahead of the insert. The other field methods end up here, which keeps the field list and
        // the bytes in step.
        m_packet.fields.push_back({m_packet.bytes.size(), bytes.size(), field});
        m_packet.bytes.insert(m_packet.bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The parentheses matter: Bytes(count, 0) is count zero bytes, whereas braces would make a
    // list of two values.
    Wire& zeros(std::size_t count, const char* field) { return raw(Bytes(count, 0), field); }
    // The implicit conversion lets a chain of calls stand directly in a list of expected packets.
    // It returns a copy, because the temporary Wire is gone once the expression ends.
    operator ExpectedPacket() const { return m_packet; }

private:
    Wire& put(std::uint32_t v, int width, const char* field) {
        Bytes bytes;
        // Shifts run from the highest byte down, giving big-endian order: 0x0102 with width 2
        // pushes 0x01, then 0x02.
        for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return raw(bytes, field);
    }
    ExpectedPacket m_packet;
};

// UTF-16 text as bytes, high byte first or low byte first.
inline Bytes Utf16(std::u16string_view text, bool bigEndian) {
    Bytes bytes;
    for (char16_t c : text) {
        // Works on UTF-16 code units: U+0416 splits into 0x04 and 0x16, and comes out as 04 16
        // when bigEndian is set, else as 16 04.
        const auto hi = static_cast<std::uint8_t>(c >> 8), lo = static_cast<std::uint8_t>(c);
        bytes.push_back(bigEndian ? hi : lo);
        bytes.push_back(bigEndian ? lo : hi);
    }
    return bytes;
}

inline void Send(const velmor::Result<Packet>& packet) {
    // The Result is handed over without being unwrapped, so a builder's error reaches the
    // connection's Send. With no current connection nothing is sent and no error is raised here.
    if (const auto& main = Connections::CurrentConnection()) main->Send(packet);
}

// One row of the table. The callback is stored and run later, so its captures must outlive the
// function that made the row.
struct Case {
    std::string what;
    // Sends the packet (or packets) on the main connection.
    std::function<void()> send;
    // A list, because one call may send several packets; they stand in sending order.
    std::vector<ExpectedPacket> expected;
};

inline ClientBlock Block() {
    // These two arguments are the state and the counter that BlockBytes() spells out by hand, so
    // change both functions together.
    return MakeClientBlock(0x1234, 7);
}
// The block as it must lie on the wire: the state low byte first, the counter big-endian.
inline Bytes BlockBytes() {
    // Bytes not set below stay zero. State 0x1234 lies at offsets 5 and 6 as 34 12, and the low
    // byte of the counter, 7, at offset 13.
    Bytes block(30, 0);
    block[5] = 0x34;
    block[6] = 0x12;
    block[13] = 7;
    return block;
}

// The flag changes nothing else in the input, so any other difference between the male and female
// packets comes from the builder.
inline NewCharacterChoices Choices(bool female) {
    NewCharacterChoices c;
    c.isFemale = female;
    c.stats = {45, 35, 10};
    c.skills = {1, 50, 2, 50, 3, 0};
    c.skinHue = 0x3EA;
    c.hairGraphic = 0x203B;
    c.hairHue = 0x44E;
    c.beardGraphic = 0x2040;  // a female's must not reach the wire
    c.beardHue = 0x44F;
    c.shardId = 2;
    c.startingCity = 255;
    c.slot = 3;
    c.shirtHue = 0x10;
    c.pantsHue = 0x20;
    return c;
}

inline ExpectedPacket CreateCharacter(bool female) {
    // The packet is 104 bytes long. For a female the beard graphic becomes zero but the beard hue
    // 0x44F is still expected, so the two versions differ in just the female byte and the beard
    // field.
    return Wire(female ? "0x00 create, female" : "0x00 create, male", 0x00)
        .u32(0xEDEDEDED, "client mark")
        .u16(0xFFFF, "-1")
        .u16(0xFFFF, "-1")
        .u8(0, "zero")
        .text("Ayla", 30, "name")
        .raw(BlockBytes(), "client block")
        .u8(female ? 1 : 0, "female")
        .raw({45, 35, 10}, "stats")
        .raw({1, 50, 2, 50, 3, 0}, "skills")
        .u16(0x3EA, "skin hue")
        .u16(0x203B, "hair")
        .u16(0x44E, "hair hue")
        .u16(female ? 0 : 0x2040, "beard")
        .u16(0x44F, "beard hue")
        .u8(2, "shard")
        .u8(255, "city")
        .u32(3, "slot")
        .u32(kClientAddress, "address")
        .u16(0x10, "shirt hue")
        .u16(0x20, "pants hue");
}

// The login packets, in the order a login sends them.
inline std::vector<Case> LoginCases() {
    std::vector<Case> cases;
    // Both text fields are padded to 30 bytes, so the packet is 1 + 30 + 30 + 1 = 62 bytes
    // whatever the length of the account and password.
    cases.push_back({"0x80 account login",
                     [] { Send(BuildAccountLoginPacket("tester", kPassword, 0x2A)); },
                     {Wire("0x80 account login", 0x80)
                          .text("tester", 30, "account")
                          .text(kPassword, 30, "password")
                          .u8(0x2A, "login key")}});
    cases.push_back({"0xA0 select server",
                     [] { Send(BuildSelectServerPacket(0x0102)); },
                     {Wire("0xA0 select server", 0xA0).u16(0x0102, "server id")}});
    // The name and the client block are 30 bytes each, and the slot takes four bytes although its
    // values are small.
    cases.push_back({"0x5D select character",
                     [] { Send(BuildSelectCharacterPacket("Tester", Block(), 0, kClientAddress)); },
                     {Wire("0x5D select character", 0x5D)
                          .u32(0xEDEDEDED, "client mark")
                          .text("Tester", 30, "name")
                          .raw(BlockBytes(), "client block")
                          .u32(0, "slot")
                          .u32(kClientAddress, "address")}});
    return cases;
}

// Everything else the client sends, with the edge cases of each layout.
inline std::vector<Case> GameCases() {
    std::vector<Case> cases;
    // Captures the vector by reference, which is fine because add is called only while this
    // function runs. The row's parts are moved into the vector.
    auto add = [&](std::string what, std::function<void()> send, std::vector<ExpectedPacket> expected) {
        cases.push_back({std::move(what), std::move(send), std::move(expected)});
    };
    const std::string name29(29, 'n');
    // The input has 32 characters and the field 30 bytes, so the builder must keep 29 and leave
    // the last byte zero. The name is captured by value because the local string is gone when the
    // callback runs.
    add("0x5D with a 29-character name keeps its terminator",
        [=] { Send(BuildSelectCharacterPacket(name29 + "xyz", Block(), 4, kClientAddress)); },
        {Wire("0x5D long name", 0x5D)
             .u32(0xEDEDEDED, "client mark")
             .text(name29, 30, "name")
             .raw(BlockBytes(), "client block")
             .u32(4, "slot")
             .u32(kClientAddress, "address")});
    add("0x00 male",
        [] { Send(BuildCreateCharacterPacket("Ayla", Block(), Choices(false), kClientAddress)); },
        {CreateCharacter(false)});
    add("0x00 female sends no beard",
        [] { Send(BuildCreateCharacterPacket("Ayla", Block(), Choices(true), kClientAddress)); },
        {CreateCharacter(true)});
    add("0x83 delete character", [] { Send(BuildDeleteCharacterPacket(kPassword, 2, kClientAddress)); },
        {Wire("0x83 delete", 0x83)
             .text(kPassword, 30, "password")
             .u32(2, "slot")
             .u32(kClientAddress, "address")});
    add("0xA4 machine info",
        [] {
            // The profile is filled inside the callback, so the row holds no reference to a local.
            HWProfile p;
            p.processorType = 3;
            p.processorClock = 733;
            p.nProcessors = 2;
            p.szVideoCardDescrip1 = "Video One";
            p.szVideoCardDescrip2 = std::string(40, 'v');  // cut to its 32 bytes
            p.szModemManufacturer = "Modems Inc";
            p.szModemDescrip = "56k";
            p.totalRAMInMB = 512;
            // 40000 fits an unsigned 16-bit field but not a signed one, so it also checks that the
            // value is not treated as signed.
            p.largestPartitionInMB = 40000;
            // A negative bias goes out in two's complement: -60 becomes 0xFFFFFFC4.
            p.timeZoneBias = -60;
            Send(BuildMachineInfoPacket(p));
        },
        {Wire("0xA4 machine info", 0xA4)
             .u8(3, "processor type")
             .u16(733, "clock")
             .u8(2, "processors")
             .text("Video One", 32, "video 1")
             .text(std::string(32, 'v'), 32, "video 2")
             .text("Modems Inc", 32, "modem maker")
             .text("56k", 32, "modem")
             .u16(512, "RAM")
             .u16(40000, "partition")
             .u32(0xFFFFFFC4, "time zone bias")
             .u32(0, "reserved")
             .u32(0, "reserved")});
    add("0x01 disconnect", [] { Send(BuildDisconnectPacket()); },
        {Wire("0x01 disconnect", 0x01).u32(0xFFFFFFFF, "-1")});
    add("0x73 ping", [] { Send(BuildPingPacket(9)); }, {Wire("0x73 ping", 0x73).u8(9, "value")});

    // World actions.
    add("0x02 walk", [] { Send(BuildWalkRequestPacket(0x82, 7, 0xCAFEF00D)); },
        {Wire("0x02 walk", 0x02).u8(0x82, "direction").u8(7, "sequence").u32(0xCAFEF00D, "walk key")});
    add("0x22 resync", [] { Send(BuildMoveResyncPacket()); },
        {Wire("0x22 resync", 0x22).u8(0, "zero").u8(0, "zero")});
    add("0x05 attack", [] { Send(BuildAttackRequestPacket(kSerial)); },
        {Wire("0x05 attack", 0x05).u32(kSerial, "serial")});
    // The request flag is combined with the serial and supplies the top bit, so 0x1234 reaches the
    // wire as 0x80001234.
    add("0x06 double click, paperdoll", [] { Send(BuildDoubleClickPacket(kPaperdollRequest | 0x1234)); },
        {Wire("0x06 paperdoll", 0x06).u32(0x80001234, "serial")});
    add("0x09 single click", [] { Send(BuildSingleClickPacket(kSerial)); },
        {Wire("0x09 single click", 0x09).u32(kSerial, "serial")});
    add("0x07 pick up", [] { Send(BuildPickUpItemPacket(kSerial, 25)); },
        {Wire("0x07 pick up", 0x07).u32(kSerial, "serial").u16(25, "amount")});
    add("0x08 drop into a container", [] { Send(BuildDropItemPacket(kSerial, 60, 70, 0, kOther)); },
        {Wire("0x08 drop", 0x08)
             .u32(kSerial, "serial")
             .u16(60, "x")
             .u16(70, "y")
             .u8(0, "z")
             .u32(kOther, "container")});
    // The height is a single signed byte, so -5 becomes 0xFB. Ground drops carry 0xFFFFFFFF in
    // place of a container serial.
    add("0x08 drop to the ground", [] { Send(BuildDropItemPacket(kSerial, 1000, 2000, -5, kGroundSerial)); },
        {Wire("0x08 drop ground", 0x08)
             .u32(kSerial, "serial")
             .u16(1000, "x")
             .u16(2000, "y")
             .u8(0xFB, "z")
             .u32(0xFFFFFFFF, "container")});
    add("0x13 wear", [] { Send(BuildWearItemPacket(kSerial, 5, kOther)); },
        {Wire("0x13 wear", 0x13).u32(kSerial, "serial").u8(5, "layer").u32(kOther, "mobile")});
    add("0x2C death status", [] { Send(BuildDeathStatusPacket(2)); },
        {Wire("0x2C death status", 0x2C).u8(2, "status")});
    // The enum value Skills must appear as 5, so renumbering the enum would break this row.
    add("0x34 status request", [] { Send(BuildStatusRequestPacket(StatusRequestType::Skills, kSerial)); },
        {Wire("0x34 status", 0x34).u32(0xEDEDEDED, "client mark").u8(5, "type").u32(kSerial, "serial")});
    add("0x72 war mode", [] { Send(BuildWarModePacket(1, 4, 0, 9)); },
        {Wire("0x72 war mode", 0x72).u8(1, "war").u8(4, "byte 2").u8(0, "byte 3").u8(9, "byte 4")});
    add("0x75 rename", [] { Send(BuildRenamePacket(kSerial, "Rex")); },
        {Wire("0x75 rename", 0x75).u32(kSerial, "serial").text("Rex", 30, "name")});
    add("0x9B help request", [] { Send(BuildHelpRequestPacket(0, "")); },
        {Wire("0x9B help", 0x9B).u8(0, "type").zeros(256, "text")});
    const std::string help300(300, 'h');
    // A text of 300 characters fills the 256-byte field completely, leaving no room for a zero;
    // with 255 characters the last byte would still be one.
    add("0x9B help text past 255 characters loses its terminator",
        [=] { Send(BuildHelpRequestPacket(1, help300)); },
        {Wire("0x9B long help", 0x9B).u8(1, "type").text(std::string(256, 'h'), 256, "text")});
    // The length field counts the whole packet, including the id and the length itself: 1 + 2 + 1
    // + 4 = 8. The other rows with a length follow the same rule.
    add("0xB8 profile request", [] { Send(BuildProfileRequestPacket(kSerial)); },
        {Wire("0xB8 profile", 0xB8).u16(8, "length").u8(0, "sub-command").u32(kSerial, "serial")});
    // The name field always takes 30 UTF-16 units, or 60 bytes, followed by a separate zero unit.
    add("0xB5 open chat, empty name", [] { Send(BuildOpenChatPacket(u"")); },
        {Wire("0xB5 open chat", 0xB5).u8(0, "zero").zeros(60, "name").u16(0, "end")});
    const std::u16string chat40(40, u'c');
    // The first 30 units are kept, high byte first, and the zero unit after them still ends the
    // name.
    add("0xB5 open chat, a name past 30 units is cut", [=] { Send(BuildOpenChatPacket(chat40)); },
        {Wire("0xB5 long name", 0xB5)
             .u8(0, "zero")
             .raw(Utf16(chat40.substr(0, 30), true), "name")
             .u16(0, "end")});
    // The language is exactly three bytes with no terminator.
    add("0xB6 object help", [] { Send(BuildObjectHelpRequestPacket(kSerial, 0, "enu")); },
        {Wire("0xB6 object help", 0xB6).u32(kSerial, "serial").u8(0, "value").text("enu", 3, "language")});
    add("0xC5 map block report",
        [] {
            // The input is sized by the constant while the expected block below is written as 196,
            // so a change to the constant shows up as a difference. The counting bytes reveal any
            // shift or reordering.
            Bytes block(kMapBlockBytes);
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
            Send(BuildMapBlockReportPacket(0x00012345, block));
        },
        {[] {
            Bytes block(196);
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
            // The explicit conversion makes this lambda, which is called on the spot, return an
            // ExpectedPacket instead of a Wire.
            return ExpectedPacket(Wire("0xC5 map block", 0xC5)
                                      .u32(0x00012345, "block")
                                      .u16(0, "zero")
                                      .raw(block, "block data"));
        }()});
    // The length covers the terminator too: 1 + 2 + 1 + 5 = 9.
    add("0x12 text command", [] { Send(BuildTextCommandPacket(0x24, "21 0")); },
        {Wire("0x12 text command", 0x12)
             .u16(9, "length")
             .u8(0x24, "type")
             .raw({'2', '1', ' ', '0', 0}, "text")});
    add("0x12 with an empty text", [] { Send(BuildTextCommandPacket(0x58, "")); },
        {Wire("0x12 empty", 0x12).u16(5, "length").u8(0x58, "type").u8(0, "terminator")});
    add("0x3A skill lock", [] { Send(BuildSkillLockPacket(42, 2)); },
        {Wire("0x3A skill lock", 0x3A).u16(6, "length").u16(42, "skill").u8(2, "lock")});
    add("0x98 name request", [] { Send(BuildNameRequestPacket(kSerial)); },
        {Wire("0x98 name request", 0x98).u16(7, "length").u32(kSerial, "serial")});

    // Window replies.
    add("0x56 map plot", [] { Send(BuildMapPlotPacket(kSerial, 3, 2, 124, 131)); },
        {Wire("0x56 plot", 0x56)
             .u32(kSerial, "serial")
             .u8(3, "action")
             .u8(2, "pin")
             .u16(100, "x")
             .u16(100, "y")});
    // The builder subtracts 24 from x and 31 from y, which turns 124 and 131 into 100 and 100 in
    // the row above. It does so for a zero point as well, so the fields wrap to 0xFFE8 and 0xFFE1.
    add("0x56 without a point", [] { Send(BuildMapPlotPacket(kSerial, 5, 0, 0, 0)); },
        {Wire("0x56 no point", 0x56)
             .u32(kSerial, "serial")
             .u8(5, "action")
             .u8(0, "pin")
             .u16(0x10000 - 24, "x")
             .u16(0x10000 - 31, "y")});
    add("0x6C target response",
        [] {
            // The cursor id and flags are not arguments of the builder; it takes them from this
            // shared state, so they must be set before the call.
            PendingTarget() = {kCursorId, 0, kCursorFlags};
            Send(BuildTargetResponsePacket(1, 0, 1500, 1600, -3, 0x0E3B));
        },
        {Wire("0x6C target", 0x6C)
             .u8(1, "type")
             .u32(kCursorId, "cursor id")
             .u8(kCursorFlags, "cursor flags")
             .u32(0, "serial")
             .u16(1500, "x")
             .u16(1600, "y")
             .u16(0xFFFD, "z")
             .u16(0x0E3B, "graphic")});
    add("0x7D picker", [] { Send(BuildPickerMenuResponsePacket(kSerial, 9, 2, 0x0F3F, 0x21)); },
        {Wire("0x7D picker", 0x7D)
             .u32(kSerial, "dialog")
             .u16(9, "menu")
             .u16(2, "index")
             .u16(0x0F3F, "graphic")
             .u16(0x21, "hue")});
    add("0x93 book header", [] { Send(BuildBookHeaderPacket(kSerial, "A Title", "Ayla")); },
        {Wire("0x93 book header", 0x93)
             .u32(kSerial, "book")
             .u8(0, "zero")
             .u8(0, "zero")
             .u16(0, "zero")
             .text("A Title", 60, "title")
             .text("Ayla", 30, "author")});
    add("0x95 hue picker", [] { Send(BuildHuePickerResponsePacket(kSerial, 0x0FAB, 0x0480)); },
        {Wire("0x95 hue", 0x95).u32(kSerial, "serial").u16(0x0FAB, "value").u16(0x0480, "hue")});
    add("0xA7 tip request", [] { Send(BuildTipRequestPacket(12, 1)); },
        {Wire("0xA7 tip", 0xA7).u16(12, "tip").u8(1, "direction")});
    // The same serial is written twice, making nine bytes in all.
    add("0xBB messenger id", [] { Send(BuildMessengerIdPacket(kSerial)); },
        {Wire("0xBB messenger id", 0xBB).u32(kSerial, "serial").u32(kSerial, "serial again")});
    add("0x3B buy",
        [] {
            // The items carry no count on the wire, so their number follows from the length: 8
            // bytes of header plus 7 for each item gives 22. The empty list below leaves just the
            // 8.
            const BoughtItem items[] = {{0x1A, kSerial, 3}, {0x1B, kOther, 1}};
            Send(BuildBuyItemsPacket(kOther, 2, items));
        },
        {Wire("0x3B buy", 0x3B)
             .u16(22, "length")
             .u32(kOther, "vendor")
             .u8(2, "flag")
             .u8(0x1A, "layer")
             .u32(kSerial, "serial")
             .u16(3, "amount")
             .u8(0x1B, "layer")
             .u32(kOther, "serial")
             .u16(1, "amount")});
    add("0x3B with an empty list", [] { Send(BuildBuyItemsPacket(kOther, 2, {})); },
        {Wire("0x3B empty", 0x3B).u16(8, "length").u32(kOther, "vendor").u8(2, "flag")});
    add("0x9F sell",
        [] {
            // Unlike the buy packet, this one has a count field, so the header is 9 bytes and two
            // items of 6 bytes bring the length to 21.
            const SoldItem items[] = {{kSerial, 10}, {kOther, 1}};
            Send(BuildSellItemsPacket(kOther, items));
        },
        {Wire("0x9F sell", 0x9F)
             .u16(21, "length")
             .u32(kOther, "vendor")
             .u16(2, "count")
             .u32(kSerial, "serial")
             .u16(10, "amount")
             .u32(kOther, "serial")
             .u16(1, "amount")});
    // A request has the same header as a page that is sent, but holds 0xFFFF where the line count
    // would be and has no text after it.
    add("0x66 page request", [] { Send(BuildBookPageRequestPacket(kSerial, 4)); },
        {Wire("0x66 page request", 0x66)
             .u16(13, "length")
             .u32(kSerial, "book")
             .u16(1, "pages")
             .u16(4, "page")
             .u16(0xFFFF, "lines")});
    add("0x66 page",
        [] {
            // The empty second line still takes one byte for its terminator, so the length is 13 +
            // 3 + 1 = 17.
            const std::string lines[] = {"Hi", ""};
            Send(BuildBookPagePacket(kSerial, 2, lines));
        },
        {Wire("0x66 page", 0x66)
             .u16(17, "length")
             .u32(kSerial, "book")
             .u16(1, "pages")
             .u16(2, "page")
             .u16(2, "lines")
             .raw({'H', 'i', 0}, "line 1")
             .raw({0}, "line 2")});
    add("0x6F secure trade", [] { Send(BuildSecureTradePacket(2, kSerial, 1, 0)); },
        {Wire("0x6F trade", 0x6F)
             .u16(17, "length")
             .u8(2, "action")
             .u32(kSerial, "first")
             .u32(1, "second")
             .u32(0, "third")
             .u8(0, "zero")});
    add("0x71 board request", [] { Send(BuildBulletinBoardRequestPacket(3, kSerial, kOther)); },
        {Wire("0x71 request", 0x71)
             .u16(12, "length")
             .u8(3, "action")
             .u32(kSerial, "board")
             .u32(kOther, "message")});
    add("0x71 post, a subject of 10",
        [] {
            // The subject and line lengths count the terminating zero: ten characters give 11,
            // "ab" gives 3 and "c" gives 2. The total is 12 + 12 + 1 + 4 + 3 = 32.
            const std::string lines[] = {"ab", "c"};
            Send(BuildBulletinBoardPostPacket(5, kSerial, 0, "Ten chars!", lines));
        },
        {Wire("0x71 post", 0x71)
             .u16(32, "length")
             .u8(5, "action")
             .u32(kSerial, "board")
             .u32(0, "reply to")
             .u8(11, "subject length")
             .raw({'T', 'e', 'n', ' ', 'c', 'h', 'a', 'r', 's', '!', 0}, "subject")
             .u8(2, "lines")
             .u8(3, "line length")
             .raw({'a', 'b', 0}, "line 1")
             .u8(2, "line length")
             .raw({'c', 0}, "line 2")});
    add("0x9A prompt", [] { Send(BuildPromptResponsePacket(kSerial, 77, 1, "yes")); },
        {Wire("0x9A prompt", 0x9A)
             .u16(19, "length")
             .u32(kSerial, "serial")
             .u32(77, "prompt")
             .u32(1, "type")
             .raw({'y', 'e', 's', 0}, "text")});
    // This text goes out low byte first and without a terminator, unlike the chat and party texts,
    // which are high byte first. The language before it does end in a zero, so the length is 15 +
    // 4 + 4 = 23.
    add("0xC2 unicode prompt",
        [] { Send(BuildUnicodePromptResponsePacket(kSerial, 78, 1, "enu", u"h\u00e9")); },
        {Wire("0xC2 prompt", 0xC2)
             .u16(23, "length")
             .u32(kSerial, "serial")
             .u32(78, "prompt")
             .u32(1, "type")
             .raw({'e', 'n', 'u', 0}, "language")
             .raw({'h', 0, 0xE9, 0}, "text, low byte first")});
    add("0xC2 with an empty text", [] { Send(BuildUnicodePromptResponsePacket(kSerial, 78, 0, "enu", u"")); },
        {Wire("0xC2 empty", 0xC2)
             .u16(19, "length")
             .u32(kSerial, "serial")
             .u32(78, "prompt")
             .u32(0, "type")
             .raw({'e', 'n', 'u', 0}, "language")});
    // The inner text length includes the zero, so "Bob" counts as 4.
    add("0xAC string query", [] { Send(BuildStringQueryResponsePacket(kSerial, 6, 1, "Bob")); },
        {Wire("0xAC query", 0xAC)
             .u16(16, "length")
             .u32(kSerial, "serial")
             .u16(6, "query")
             .u8(1, "ok")
             .u16(4, "text length")
             .raw({'B', 'o', 'b', 0}, "text")});

    // Extended commands.
    auto extended = [](const char* name, std::uint16_t length, std::uint16_t sub) {
        // The return type is deduced as a Wire by value, so the caller gets a copy and can go on
        // chaining after the temporary here is gone. The length is given by hand and includes
        // these five header bytes.
        return Wire(name, 0xBF).u16(length, "length").u16(sub, "sub-command");
    };
    // The functions called from here on send on their own, so these rows do not go through Send().
    add("0xBF 9 wrestling disarm", [] { SendWresDisarmPacket(); }, {extended("disarm", 5, 9)});
    add("0xBF 10 wrestling stun", [] { SendWresStunPacket(); }, {extended("stun", 5, 10)});
    add("0xBF 6.1 add member", [] { SendPartyAddMemberPacket(0); },
        {extended("party add", 10, 6).u8(1, "command").u32(0, "serial")});
    add("0xBF 6.2 remove member", [] { SendPartyRemoveMemberPacket(kSerial); },
        {extended("party remove", 10, 6).u8(2, "command").u32(kSerial, "serial")});
    // The Cyrillic letter has two nonzero bytes, which shows that the high byte is kept and comes
    // first. The length is 5 + 1 + 4 + 6 + 2 = 18.
    add("0xBF 6.3 private message", [] { SendPartyPrivateMessagePacket(kOther, u"Hi\u0416"); },
        {extended("party private", 18, 6)
             .u8(3, "command")
             .u32(kOther, "member")
             .raw({0, 'H', 0, 'i', 0x04, 0x16}, "text")
             .u16(0, "terminator")});
    add("0xBF 6.4 party message", [] { SendPartyMessagePacket(u"Go"); },
        {extended("party message", 12, 6)
             .u8(4, "command")
             .raw({0, 'G', 0, 'o'}, "text")
             .u16(0, "terminator")});
    // Even without text the two-byte terminator is sent: 5 + 1 + 2 = 8.
    add("0xBF 6.4 with an empty text is 8 bytes", [] { SendPartyMessagePacket(u""); },
        {extended("party message empty", 8, 6).u8(4, "command").u16(0, "terminator")});
    add("0xBF 6.6 can loot", [] { SendPartyCanLootPacket(1); },
        {extended("party loot", 7, 6).u8(6, "command").u8(1, "can loot")});
    // One call sends two packets, and the loot flag must follow the accept, in the order listed
    // here.
    add("0xBF 6.8 accept, then the loot flag", [] { SendPartyAcceptPacket(kSerial, 0); },
        {extended("party accept", 10, 6).u8(8, "command").u32(kSerial, "leader"),
         extended("party loot after accept", 7, 6).u8(6, "command").u8(0, "can loot")});
    add("0xBF 6.9 decline", [] { SendPartyDeclinePacket(kSerial); },
        {extended("party decline", 10, 6).u8(9, "command").u32(kSerial, "leader")});
    add("0xBF 7 pointer click", [] { SendPointerClickPacket(1); },
        {extended("pointer click", 6, 7).u8(1, "button")});
    add("0xBF 12 close status", [] { SendCloseStatusPacket(kSerial); },
        {extended("close status", 9, 12).u32(kSerial, "serial")});
    add("0xBF 5 game window size", [] { SendGameWindowSizePacket(800, 600); },
        {extended("window size", 13, 5).u32(800, "width").u32(600, "height")});
    // The three letters end the packet without a terminator, giving 5 + 3 = 8 bytes.
    add("0xBF 11 language", [] { SendLanguageCodePacket("enu"); },
        {extended("language", 8, 11).raw({'e', 'n', 'u'}, "code")});
    return cases;
}

}  // namespace clientpackets

// The help queue's packets through the dispatcher: the three count sentences, no call, a call
// shown and its caller highlighted, a call on another shard the client is connected to (the
// teleport within its ranges, no highlight) or not connected to, a call from a secondary
// connection, and malformed calls (cut at every field, lengths past the end, markup) dropped
// or made harmless with a log line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServiceFakes.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/handlers/HelpQueueHandlers.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/HTMLBox.h"
#include "support/ClientFixture.h"
#include "support/PacketRecorder.h"
#include "support/testshard/HelpQueuePackets.h"

namespace {
using testshard::QueueEntry;
using testsupport::HexBytes;
using Bytes = std::vector<std::uint8_t>;

// Packets are handed straight to DispatchPacket, so no socket is opened. What comes out is read in
// three places: the journal of the installed fakes for system lines, the main socket's send buffer
// for speech, and the help queue's globals for the box, the current call and the highlight. Those
// globals and the connection list outlive a single test, which is why both SetUp and TearDown
// reset them.
class HelpQueueHandlers : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Connections::shutdown();
        ResetPacketHandlers();
        RegisterHandlers();
        ResetHelpQueue();
        fakes.Install();
        m_main = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_main;
        // The name matters: a call's shard is compared with the names in this list to tell whether
        // it is on this shard, on another connected one or on none.
        Connections::Append(m_main).name = "Velmor Test Shard";
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            // The dispatcher's line for a dropped packet; the box's drawing may warn of its own.
            if (line.prefix.find("warning") != std::string::npos &&
                line.text.find("DispatchPacket") != std::string::npos)
                warnings.push_back(line.text);
        });
        // A fixed seed makes the teleport offsets the same in each run, so the check that two of
        // them differ cannot fail by chance.
        SeedRandom(42);
    }
    void TearDown() override {
        // Goes first because the observer's lambda holds this fixture and writes to its warnings;
        // a report during the rest of the teardown must not reach it.
        QZReport::removeObserver(m_observer);
        ResetHelpQueue();
        while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
        ClearServiceHub();
        Connections::shutdown();
        UnregisterHandlers();
        ClientFixture::TearDown();
    }
    // An exact-size copy, so the sanitizers see any read past it.
    void Receive(const Bytes& packet, CClientSock* on = nullptr) {
        const Bytes copy = packet;
        (on != nullptr ? on : m_main.get())->DispatchPacket(copy);
    }
    std::vector<std::string> System() { return fakes.journal.With("system"); }
    std::string Sent() const { return HexBytes(m_main->SendBuffer()); }
    // The packet cut to `size` bytes, its length field saying so.
    static Bytes Cut(Bytes packet, std::size_t size) {
        // Bytes 1 and 2 hold the length, high byte first, so a cut to 300 bytes writes 1 and 44.
        // With the field corrected, the packet is consistent as a whole and only the fields inside
        // it run short. The size must be at least 3, or these writes fall outside the vector.
        packet.resize(size);
        packet[1] = static_cast<std::uint8_t>(size >> 8);
        packet[2] = static_cast<std::uint8_t>(size);
        return packet;
    }
    // The speech lines the client sent, as text.
    std::vector<std::string> Said() const {
        std::vector<std::string> lines;
        const auto bytes = m_main->SendBuffer();
        // Steps from packet to packet by the length in bytes 1 and 2, so it counts on the buffered
        // packets being of the kind that carries one.
        for (std::size_t at = 0; at + 3 <= bytes.size();) {
            const std::size_t length = std::size_t{bytes[at + 1]} << 8 | bytes[at + 2];
            // A length below 3 cannot cover its own header, and a length of 0 would keep the loop
            // in place for good. A packet that runs past the buffer ends the walk too.
            if (length < 3 || at + length > bytes.size()) break;
            if (bytes[at] == 0xAD) {
                std::string text;
                // The text starts at byte 12 in two-byte units, high byte first. The low byte is
                // kept, which is enough for the ASCII commands expected here, and the closing zero
                // unit is left out.
                for (std::size_t i = at + 12; i + 1 < at + length; i += 2)
                    if (bytes[i + 1] != 0 || bytes[i] != 0) text.push_back(static_cast<char>(bytes[i + 1]));
                lines.push_back(text);
            }
            at += length;
        }
        return lines;
    }

    ServiceFakes fakes;
    std::shared_ptr<CClientSock> m_main;
    std::vector<std::string> warnings;
    int m_observer = 0;
};

// Builds the journal's form of a system line, so a wrong hue or font fails a test just as wrong
// words do.
std::string Line(const std::string& text) {
    return "system '" + text + "' hue 33 font 3";
}
}  // namespace

TEST_F(HelpQueueHandlers, TheCountSaysOneOfThreeSentences) {
    Receive(testshard::QueueCountPacket(0));
    Receive(testshard::QueueCountPacket(1));
    Receive(testshard::QueueCountPacket(2));
    EXPECT_EQ(System(), (std::vector<std::string>{
                            Line("There are currently 0 calls in the global queue that you can answer."),
                            Line("There is currently 1 call in the global queue that you can answer."),
                            Line("There are currently 2 calls in the global queue that you can answer."),
                        }));
}

TEST_F(HelpQueueHandlers, AShortCountIsDroppedWithALogLine) {
    Bytes count = testshard::QueueCountPacket(2);
    // Only the bytes are taken away here; unlike Cut, no length is rewritten to match.
    count.resize(5);
    Receive(count);
    EXPECT_TRUE(System().empty());
    EXPECT_FALSE(warnings.empty());
}

TEST_F(HelpQueueHandlers, NoCallSaysSoAndOpensNothing) {
    Receive(testshard::NoQueueEntryPacket());
    EXPECT_EQ(System(),
              std::vector<std::string>{Line("There is nothing in the queue available to you at this time.")});
    EXPECT_EQ(queueBox, nullptr);
}

TEST_F(HelpQueueHandlers, ACallOnThisShardOpensTheBoxAndHighlightsTheCaller) {
    QueueEntry entry;
    entry.shard = "VELMOR test shard";  // names compare ignoring case
    Receive(testshard::QueueEntryPacket(entry));
    ASSERT_NE(queueBox, nullptr);
    // The entry sets only its shard, so the id, name, text and serial expected here are the
    // defaults of QueueEntry.
    EXPECT_EQ(currentCall.callId, 7u);
    EXPECT_EQ(currentCall.customerName, "Alice");
    EXPECT_EQ(currentCall.callText, u"I am stuck");
    EXPECT_EQ(queueHighlightSerial, 0x77u);
    EXPECT_TRUE(Said().empty());
    // The second call has to reuse the open box: the pointer stays the same while currentCall
    // changes to Bob.
    HTMLBox* box = queueBox;
    entry.name = "Bob";
    Receive(testshard::QueueEntryPacket(entry));
    EXPECT_EQ(queueBox, box);
    EXPECT_EQ(currentCall.customerName, "Bob");
}

TEST_F(HelpQueueHandlers, ACallOnAnotherShardTeleportsWithinItsRangesWithoutAHighlight) {
    // An entry without a socket is enough to count as connected, since the lookup goes by name and
    // the teleport is spoken on the main connection.
    Connections::Append(nullptr).name = "Far Shard";
    for (int i = 0; i < 20; ++i) {
        QueueEntry entry;
        entry.shard = "far shard";
        Receive(testshard::QueueEntryPacket(entry));
    }
    EXPECT_EQ(queueHighlightSerial, kNoHighlight);
    const std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 20u);
    for (const std::string& line : said) {
        unsigned x = 0, y = 0;
        char letter = 0;
        // A result of 3 means that both numbers and the letter were read, so the range checks
        // below never look at the starting zeros.
        ASSERT_EQ(std::sscanf(line.c_str(), "=tp (%u %u) %c", &x, &y, &letter), 3) << line;
        EXPECT_GE(x, 6000u);
        EXPECT_LE(x, 6014u);
        EXPECT_GE(y, 2000u);
        EXPECT_LE(y, 2014u);
        EXPECT_EQ(letter, 'f');
    }
    EXPECT_NE(said.front(), said.back()) << "random offsets";
}

TEST_F(HelpQueueHandlers, ACallOnAShardNotConnectedSaysSoAndACallForAnyShardHighlights) {
    QueueEntry entry;
    entry.shard = "Nowhere";
    Receive(testshard::QueueEntryPacket(entry));
    EXPECT_EQ(System(), std::vector<std::string>{Line("You are not connected to Nowhere!")});
    EXPECT_EQ(queueHighlightSerial, kNoHighlight);
    EXPECT_NE(queueBox, nullptr) << "the call is shown all the same";
    // The shard is still Nowhere, so the highlight that follows comes from anyShard alone.
    entry.anyShard = 1;
    Receive(testshard::QueueEntryPacket(entry));
    EXPECT_EQ(queueHighlightSerial, 0x77u);
}

TEST_F(HelpQueueHandlers, ASecondaryConnectionPassesTheQueueOn) {
    auto other = std::make_shared<CClientSock>();
    other->SetStreamMode(true);  // a game connection that is not the main one
    Connections::Append(other).name = "Velmor Test Shard";
    Receive(testshard::Wire(0x6D, false).u16(3).done(), other.get());  // music: dropped there
    Receive(testshard::QueueCountPacket(3), other.get());
    Receive(testshard::QueueEntryPacket({}), other.get());
    // The single line also shows that the default call raised no complaint about its shard.
    EXPECT_EQ(System(), std::vector<std::string>{
                            Line("There are currently 3 calls in the global queue that you can answer.")});
    EXPECT_NE(queueBox, nullptr);
    EXPECT_EQ(fakes.journal.Count("music"), 0);
}

TEST_F(HelpQueueHandlers, ACallCutAtAnyFieldIsDroppedWithALogLine) {
    const QueueEntry entry;
    const Bytes whole = testshard::QueueEntryPacket(entry);
    for (const testshard::QueueField& field : testshard::QueueEntryFields(entry)) {
        // The first cut removes the field entirely. The second leaves one byte of it, which splits
        // a longer field in the middle and, for a field of one byte, ends the packet right behind
        // it.
        for (std::size_t cut : {field.offset, field.offset + 1}) {
            // A cut at or past the full size removes nothing, and one below 3 would leave no room
            // for the length that Cut writes.
            if (cut >= whole.size() || cut < 3) continue;
            SCOPED_TRACE(std::string(field.name) + " cut at " + std::to_string(cut));
            warnings.clear();
            Receive(Cut(whole, cut));
            EXPECT_EQ(queueBox, nullptr);
            EXPECT_EQ(warnings.size(), 1u);
        }
    }
}

TEST_F(HelpQueueHandlers, LengthsPastTheirFieldsOrTheEnd) {
    // The two sizes are read only when shown is true, so the dropped cases leave them at 0.
    struct Case {
        const char* name;
        QueueEntry entry;
        bool shown;
        std::size_t nameSize, shardSize;
    };
    QueueEntry longNames;
    longNames.name = std::string(255, 'n');
    longNames.shard = std::string(255, 's');
    longNames.anyShard = 1;
    QueueEntry nameClaimsAll;
    // Changes only the length that is claimed; the name's own bytes stay as they were, so the
    // claim reaches past the end.
    nameClaimsAll.nameLength = 255;
    QueueEntry shardClaimsAll;
    shardClaimsAll.shardLength = 255;
    QueueEntry textPastEnd;
    textPastEnd.textUnits = 11;
    QueueEntry textHugePastEnd;
    textHugePastEnd.textUnits = 0xFFFF;
    const Case cases[] = {
        {"names of 255 bytes are cut at 29 and 63", longNames, true, 29, 63},
        {"a name length of 255 past the end", nameClaimsAll, false, 0, 0},
        {"a shard length of 255 past the end", shardClaimsAll, false, 0, 0},
        {"one unit more than the packet has", textPastEnd, false, 0, 0},
        {"65535 units", textHugePastEnd, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case opens a box. Without this reset it would still be there when the later
        // cases expect none.
        ResetHelpQueue();
        warnings.clear();
        Receive(testshard::QueueEntryPacket(c.entry));
        EXPECT_EQ(queueBox != nullptr, c.shown);
        EXPECT_EQ(warnings.empty(), c.shown);
        if (c.shown) {
            EXPECT_EQ(currentCall.customerName.size(), c.nameSize);
            EXPECT_EQ(currentCall.callShard.size(), c.shardSize);
            EXPECT_EQ(currentCall.callText, u"I am stuck") << "the fields after the names still line up";
        }
    }
}

TEST_F(HelpQueueHandlers, MarkupInAnyOutsideFieldNeverReachesTheBox) {
    QueueEntry entry;
    entry.anyShard = 1;
    entry.name = "<a href=\"INT:x\">";
    entry.shard = "<img src=x>";
    entry.tag = "<b>";
    entry.text = u"<a href=\"INT:=kill\">x</a><br>";
    Receive(testshard::QueueEntryPacket(entry));
    ASSERT_NE(queueBox, nullptr);
    const std::u16string page = BuildQueuePage(currentCall);
    // Visits each opening bracket in the page and accepts only an upper-case BR tag. The text's
    // own lower-case br would therefore fail if it came through unchanged, as would the link,
    // image and bold tags from the other fields.
    for (std::size_t at = page.find(u'<'); at != std::u16string::npos; at = page.find(u'<', at + 1))
        EXPECT_EQ(page.substr(at, 4), u"<BR>");
}

// The string query: its buttons by the cancel flag, Enter and Escape, the text and number
// answers (a cancel carries the text too), the entry's limit and a style without an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/gumps/StringQueryGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/InputControl.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "ui/GumpFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::HexBytes;

// Opens queries over made-up art and reads their answers from the send buffer of an unconnected
// socket. Keys go straight to the entry, which passes Enter and Escape on to the query.
class StringQueryTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        std::vector<datagen::Item> arts{datagen::GumpArtItem(1140, datagen::PanelShape(300, 250, 0x2108)),
                                        datagen::GumpArtItem(1141, datagen::PanelShape(150, 20, 0x0842))};
        // Each button art takes its own number as its colour, so no two of them look alike.
        for (std::int32_t n = 1142; n <= 1149; ++n)
            arts.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        UseGumpArt(std::move(arts));
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        Connections::shutdown();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }
    // The serial and the id 7 are repeated in every answer, so they must match the fixed digits in
    // Answer.
    CStringQueryGump* Open(std::uint8_t flags, std::uint8_t style, std::uint32_t limit) {
        return CreateGump<CStringQueryGump>(nullptr, 0x40000005u, std::uint16_t{7}, "Name your pet?", flags,
                                            style, limit, "Up to twenty letters");
    }
    // Needs a query with an entry; for a style without one m_entry is null.
    static void Type(CStringQueryGump* q, std::string_view keys) {
        for (char c : keys) q->m_entry->HandleKey(c);
    }
    // Sorted, so the checks do not depend on the order in which the buttons were added.
    std::vector<std::int32_t> ButtonXs(CStringQueryGump* q) const {
        std::vector<std::int32_t> xs;
        for (CGump* c = q->m_firstChild; c != nullptr; c = c->m_next)
            if (c->IsButtonGump()) xs.push_back(c->m_x);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    // Answers follow one another in the buffer, so a test with several queries passes the size
    // from before the current one.
    std::string Sent(std::size_t from = 0) const {
        const auto sent = m_client->SendBuffer();
        return HexBytes(Bytes(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end()));
    }
    static bool Gone() { return CGumpManager::modalGump == nullptr; }

    std::shared_ptr<CClientSock> m_client;
};

// AC | length | serial | id 7 | ok | n | text, zero
std::string Answer(std::uint8_t ok, const std::string& text) {
    // The fixed part is 13 bytes with the closing zero, and n counts that zero too: "Rex" gives
    // length 16 and n 4. Only the low byte of the length is filled in, so the text may have 242
    // letters at most.
    std::string hex = "AC" + HexBytes(Bytes{0, static_cast<std::uint8_t>(13 + text.size())}) +
                      "400000050007" + HexBytes(Bytes{ok}) +
                      HexBytes(Bytes{0, static_cast<std::uint8_t>(text.size() + 1)});
    return hex + HexBytes(Bytes(text.begin(), text.end())) + "00";
}

TEST_F(StringQueryTest, ACancellableTextQuery) {
    CStringQueryGump* q = Open(1, 1, 20);
    EXPECT_EQ(q->m_x, 121);
    EXPECT_EQ(q->m_y, 102);
    EXPECT_EQ(q->m_width, 300);
    EXPECT_EQ(CGumpManager::modalGump, q);
    EXPECT_EQ(CGumpManager::focusGump, q->m_entry);
    EXPECT_EQ(ButtonXs(q), (std::vector<std::int32_t>{117, 204}));
    EXPECT_EQ(q->m_entry->m_marginX, 12);
    EXPECT_EQ(q->m_entry->m_marginY, 5);
    EXPECT_EQ(q->m_entry->m_text, "");  // the description is not the start text
    // The query waits for an answer, so closing all gumps must pass it by.
    EXPECT_FALSE(q->IsClosable());
    CGumpManager::CloseAllGumps();
    ASSERT_EQ(CGumpManager::modalGump, q);
    Type(q, "Rex");
    q->m_entry->HandleKey(27);  // Escape cancels, the text goes too
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Sent(), Answer(0, "Rex"));
}

TEST_F(StringQueryTest, WithoutTheCancelFlagOneCentredOkAndEscapeDoesNothing) {
    CStringQueryGump* q = Open(0, 1, 20);
    EXPECT_EQ(ButtonXs(q), (std::vector<std::int32_t>{161}));
    Type(q, "ab");
    // Without the cancel flag there is no refusal, so the query stays open until Enter sends it
    // with ok set to 1.
    q->HandleEscape();
    EXPECT_FALSE(Gone());
    q->m_entry->HandleKey(13);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Sent(), Answer(1, "ab"));
}

TEST_F(StringQueryTest, AnswersByStyle) {
    struct Case {
        const char* name;
        std::uint8_t style;
        std::string typed;
        std::string answer;
    } cases[] = {
        {"a number answers in decimal", 2, "0042", "42"},
        {"an empty entry is one zero byte", 1, "", ""},
        {"another style has no entry", 5, "", ""},
    };
    for (const Case& c : cases) {
        // The socket is shared by all cases, so this marks where the new answer begins.
        const std::size_t before = m_client->SendBuffer().size();
        CStringQueryGump* q = Open(1, c.style, 100);
        // Style 5 has no entry to type into, so its case has to leave the text empty.
        if (!c.typed.empty()) Type(q, c.typed);
        EXPECT_EQ(q->m_entry == nullptr, c.style != 1 && c.style != 2) << c.name;
        q->OnOK();
        // "0042" comes back as "42", so the number is read and written anew. With no text the
        // answer is 13 bytes long with n 1, just the closing zero.
        EXPECT_EQ(Sent(before), Answer(1, c.answer)) << c.name;
    }
}

// A text entry holds at most kInputTextMax letters, whatever limit is asked for, while a smaller
// limit such as 5 is kept as it is.
TEST_F(StringQueryTest, TheLimitIsWhatTheEntryHolds) {
    CStringQueryGump* q = Open(1, 1, 100000);
    EXPECT_EQ(q->m_entry->m_maxLength, kInputTextMax);
    DeleteGump(q);
    q = Open(1, 2, 0xFFFFFFFFu);
    // The limit arrives unsigned but is kept signed, so 0xFFFFFFFF is held at the largest positive
    // value instead of turning into -1.
    EXPECT_EQ(q->m_entry->m_maxLength, 0x7FFFFFFF);
    DeleteGump(q);
    q = Open(1, 1, 5);
    EXPECT_EQ(q->m_entry->m_maxLength, 5);
}

}  // namespace

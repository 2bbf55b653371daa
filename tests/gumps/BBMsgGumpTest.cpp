// The board's message window: its buttons by form and owner, the remove button dropped by the
// first reply, the editor's wrapping, line and length limits, the post it sends, scrolling an
// empty body and the grip's minimum.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/InputControl.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "ui/GumpFixture.h"

namespace {

using testsupport::HexBytes;

// Opens message windows in their reading and writing forms, drives them through their key, mouse,
// button and scroll handlers, and reads the result from the window's fields or from the bytes
// queued on a client socket. SetUp provides what the windows draw on: fonts for measuring lines,
// button art, a player name and a connection. The board and message numbers are shared, so a line
// added to the board concerns the same message as a window opened on it.
constexpr std::uint32_t kBoard = 0x40000100, kMessage = 0x40000201;

class BBMsgGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        // Each button has its own art number, which lets a test tell them apart: 2181 is looked
        // for as the remove button and 2182 as the post button.
        UseGumpArt({datagen::GumpArtItem(2080, datagen::PanelShape(270, 40, 0x2108)),
                    datagen::GumpArtItem(2094, datagen::ButtonShape(16, 16, 0x03E0)),
                    datagen::GumpArtItem(2180, datagen::ButtonShape(30, 20, 0x0180)),
                    datagen::GumpArtItem(2181, datagen::ButtonShape(30, 20, 0x0181)),
                    datagen::GumpArtItem(2182, datagen::ButtonShape(30, 20, 0x0182)),
                    datagen::GumpArtItem(5401, datagen::SolidShape(14, 14, 0x0421))});
        // A message counts as the player's own when its author is this name, so Reading("Me") gets
        // a remove button and Reading("You") does not.
        Config().playerName = "Me";
        InstallResizeGumpHooks();
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        CGumpManager::shutdown();
        Connections::shutdown();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }
    CBBMsgGump* Writing() {
        return CreateGump<CBBMsgGump>(nullptr, 0, kBoard, 0, "Me", "Hi", "Date/Time", true);
    }
    CBBMsgGump* Reading(std::string_view author) {
        return CreateGump<CBBMsgGump>(nullptr, kMessage, kBoard, 0, author, "Hello", "day", false);
    }
    static std::vector<std::int32_t> ButtonArts(CBBMsgGump* m) {
        std::vector<std::int32_t> arts;
        for (CGump* c = m->m_firstChild; c != nullptr; c = c->m_next)
            if (auto* b = dynamic_cast<CButtonGump*>(c)) arts.push_back(b->m_artPressed);
        std::sort(arts.begin(), arts.end());
        return arts;
    }
    // The cast keeps characters above 0x7F positive, since a negative char would become a negative
    // key code; '\r' arrives as 13, the Enter key.
    static void Type(CBBMsgGump* m, std::string_view keys) {
        for (char c : keys) m->HandleKey(static_cast<unsigned char>(c));
    }
    std::string Sent() const { return HexBytes(m_client->SendBuffer()); }

    std::shared_ptr<CClientSock> m_client;
};

TEST_F(BBMsgGumpTest, OnlyTheOwnMessageWithoutRepliesGetsARemoveButton) {
    CBBGump* board = CreateGump<CBBGump>(nullptr, kBoard, "Board");
    board->AddMessageLine(kMessage, 0, "Me", "Hello", "day");
    CBBMsgGump* own = Reading("Me");
    CBBMsgGump* other = Reading("You");
    EXPECT_STREQ(own->m_debugName, "bbmsg gump");
    ASSERT_NE(own->m_removeButton, nullptr);
    EXPECT_EQ(own->m_removeButton->m_x, 235);
    EXPECT_EQ(own->m_replyButton->m_x, 37);
    EXPECT_EQ(own->m_replyButton->m_y, 300 - 16 - 24);
    EXPECT_EQ(other->m_removeButton, nullptr);
    EXPECT_EQ(own->m_subjectEntry, nullptr);
    // The first reply takes the button away; a window opened after it never has one.
    board->AddMessageLine(0x40000202, kMessage, "You", "RE: Hello", "day");
    EXPECT_EQ(own->m_removeButton, nullptr);
    const std::vector<std::int32_t> arts = ButtonArts(own);
    // A null pointer alone would not show that the button left the window's child list, so the art
    // numbers are counted too.
    EXPECT_EQ(std::count(arts.begin(), arts.end(), 2181), 0);
    EXPECT_EQ(Reading("Me")->m_removeButton, nullptr);
}

TEST_F(BBMsgGumpTest, TheWritingFormHasASubjectEntryAndAPostButton) {
    CBBMsgGump* m = Writing();
    ASSERT_NE(m->m_subjectEntry, nullptr);
    EXPECT_EQ(m->m_subjectEntry->m_y, 76);
    EXPECT_EQ(m->m_subjectEntry->m_maxLength, 60);
    EXPECT_EQ(m->m_subjectEntry->m_caret, 2);
    // Focus starts in the subject, so the tests that type into the body first move it to the
    // window.
    EXPECT_EQ(CGumpManager::focusGump, m->m_subjectEntry);
    EXPECT_EQ(m->m_replyButton->m_artPressed, 2182);
    EXPECT_EQ(m->m_removeButton, nullptr);
}

TEST_F(BBMsgGumpTest, PostingSendsTheSubjectAndLinesAndCloses) {
    CBBMsgGump* m = Writing();
    m->HandleLButtonDown(40, 125);
    EXPECT_EQ(CGumpManager::focusGump, m);
    // Enter splits the body in two, and each line is sent with a count that includes the closing
    // zero: "ab" goes out as 3 bytes. The length 0x18 covers the whole packet, 24 bytes.
    Type(m, "ab\rc");
    m->OnPostMessage();
    // 71 | length | 5 | board | reply-to 0 | 3 "Hi\0" | 2 lines | 3 "ab\0" | 2 "c\0"
    EXPECT_EQ(Sent(),
              "71001805"
              "40000100"
              "00000000"
              "03486900"
              "02"
              "03616200"
              "026300");
    // Windows of the writing form carry message number 0, so an empty result means the posted one
    // closed.
    EXPECT_EQ(FindMessageGumps(0).size(), 0u);
}

TEST_F(BBMsgGumpTest, TypingPastTheWrapWidthCarriesTheWordAndTheCaret) {
    CBBMsgGump* m = Writing();
    CGumpManager::SetFocus(m);
    std::string typed;
    // Words of five letters are typed until one wraps; the limit of 200 characters ends the test
    // if that never happens.
    while (m->m_lines.size() < 2) {
        typed += typed.size() % 6 == 5 ? ' ' : 'w';
        m->HandleKey(typed.back());
        ASSERT_LT(typed.size(), 200u);
    }
    EXPECT_LE(FontManager::GetStringWidthN(9, static_cast<std::int32_t>(m->m_lines[0].size()),
                                           m->m_lines[0].c_str()),
              kMessageWrapWidth);
    EXPECT_EQ(m->m_caretLine, 1);
    EXPECT_EQ(m->m_caretColumn, static_cast<std::int32_t>(m->m_lines[1].size()));
    // The break replaces a space, so joining the lines with one gives back what was typed, without
    // a lost or doubled letter.
    EXPECT_EQ(m->m_lines[0] + " " + m->m_lines[1], typed);
}

TEST_F(BBMsgGumpTest, EnterAtThe79thLineDoesNothing) {
    CBBMsgGump* m = Writing();
    CGumpManager::SetFocus(m);
    for (int i = 0; i < 100; ++i) m->HandleKey(13);
    EXPECT_EQ(m->m_lines.size(), kMessageWrittenLinesMax);
    EXPECT_EQ(m->m_caretLine, 79);
    m->HandleKey('x');  // the 80th line cannot be started by typing either
    EXPECT_EQ(m->m_lines.size(), kMessageWrittenLinesMax);
}

TEST_F(BBMsgGumpTest, BackspaceJoinsALineToTheOneAboveAndBreaksItAgainWhenTooWide) {
    CBBMsgGump* m = Writing();
    CGumpManager::SetFocus(m);
    Type(m, "short\rmore");
    m->HandleKey(0xE024);  // home
    m->HandleKey(8);
    ASSERT_EQ(m->m_lines, std::vector<std::string>{"shortmore"});
    // The caret stays at the seam, after the five letters of "short".
    EXPECT_EQ(m->m_caretColumn, 5);
    CBBMsgGump* wide = Writing();
    CGumpManager::SetFocus(wide);
    // Each half has 24 characters and the join makes 48, which is too wide, so the line is broken
    // again instead of staying as one.
    Type(wide, "aaaa aaaa aaaa aaaa aaaa\rbbbb bbbb bbbb bbbb bbbb");
    wide->HandleKey(0xE024);
    wide->HandleKey(8);
    ASSERT_EQ(wide->m_lines.size(), 2u);
    EXPECT_EQ(wide->m_caretLine, 0);
    EXPECT_LE(FontManager::GetStringWidthN(9, static_cast<std::int32_t>(wide->m_lines[0].size()),
                                           wide->m_lines[0].c_str()),
              kMessageBodyWidth);
    EXPECT_EQ(wide->m_lines[0].substr(0, 24), "aaaa aaaa aaaa aaaa aaaa");
}

TEST_F(BBMsgGumpTest, AHostileKeyStreamKeepsTheBodyWithinItsBuffers) {
    std::mt19937 random(41);
    CBBMsgGump* m = Writing();
    CGumpManager::SetFocus(m);
    const std::int32_t specials[] = {8, 13, 0xE021, 0xE022, 0xE023, 0xE024, 0xE025, 0xE026, 0xE027, 0xE028};
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t r = random();
        // The low bits pick the kind of key, about one in four being a special one, and the bits
        // from 8 up pick the key itself, so the two choices use different bits.
        const std::int32_t key =
            r % 4 == 0 ? specials[(r >> 8) % 10] : static_cast<std::int32_t>((r >> 8) % 256);
        m->HandleKey(key);
        ASSERT_LE(m->m_lines.size(), kMessageWrittenLinesMax);
        for (const std::string& line : m->m_lines) ASSERT_LE(line.size(), kMessageLineMax);
        // The caret line may equal the line count: it then stands one past the last line, where
        // typing would begin a new one.
        ASSERT_LE(m->m_caretLine, static_cast<std::int32_t>(m->m_lines.size()));
    }
}

TEST_F(BBMsgGumpTest, AFullLineTakesNoMoreCharacters) {
    CBBMsgGump* m = Writing();
    CGumpManager::SetFocus(m);
    m->m_lines = {std::string(79, '.')};
    m->HandleKey(0xE023);
    m->HandleKey(0xE024);
    m->HandleKey('.');
    for (const std::string& line : m->m_lines) EXPECT_LE(line.size(), kMessageLineMax);
}

TEST_F(BBMsgGumpTest, AnEmptyBodyDoesNotScroll) {
    CBBMsgGump* m = Reading("You");
    m->ScrollDown();
    m->ScrollUp();
    m->HandleScroll(5, 10, nullptr);
    EXPECT_EQ(m->m_firstShown, 0);
    for (int i = 0; i < 30; ++i) m->AppendBodyLine("line " + std::to_string(i));
    // Position 10 of 10 is the end, which brings the last of the 30 lines to the top: index 29.
    m->HandleScroll(10, 10, nullptr);
    EXPECT_EQ(m->m_firstShown, 29);
    m->ScrollDown();
    EXPECT_EQ(m->m_firstShown, 29);
}

TEST_F(BBMsgGumpTest, TheGripAsksForAtLeast260AndResizeMovesTheLowerParts) {
    CBBMsgGump* m = Reading("You");
    m->m_y = 400;
    m->OpenResizeGump();
    auto* frame = dynamic_cast<CResizeGump*>(MouseManager::Capture());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_minHeight, 260);
    EXPECT_EQ(frame->m_maxHeight, 260);
    // An odd width is rounded up to even: 271 would ask for 272.
    EXPECT_EQ(frame->m_minWidth, m->m_width + (m->m_width & 1));
    DeleteGump(frame);
    const std::int32_t replyY = m->m_replyButton->m_y, thumbEnd = m->m_thumb->m_maxY;
    // From 300 to 400 is 100 more, and the button and the thumb's end move down by just that; the
    // body ends at 400 - 16 - 50 = 334.
    m->Resize(m->m_width, 400, 0);
    EXPECT_EQ(m->m_height, 400);
    EXPECT_EQ(m->m_replyButton->m_y, replyY + 100);
    EXPECT_EQ(m->m_thumb->m_maxY, thumbEnd + 100);
    EXPECT_EQ(m->m_body.bottom, 400 - 16 - 50);
}

}  // namespace

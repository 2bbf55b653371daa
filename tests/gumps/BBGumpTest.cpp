// The bulletin board: its layout, lines of threads and replies (folded, opened, orphaned and
// removed), scrolling, the click machine on the manual clock (at the double-click time, one past
// it, across the wrap of the tick count), the 0x71 request a double click sends once at a time,
// and the pending request released when the board closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/MouseManager.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "ui/GumpFixture.h"

namespace {

using testsupport::HexBytes;

constexpr std::uint32_t kBoard = 0x40000100;
constexpr std::uint32_t kFirst = 0x40000201, kSecond = 0x40000202, kReply = 0x40000203, kReply2 = 0x40000204;

// The art has known sizes and colours, so the tests can work out positions and recognise icons by
// a pixel. Time moves only when a test sets the manual clock, and bytes sent by the board stay in
// the client's buffer, where Sent reads them as hex.
class BBGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        UseGumpArt({datagen::GumpArtItem(2170, datagen::PanelShape(400, 360, 0x2108)),
                    datagen::GumpArtItem(2088, datagen::ButtonShape(14, 16, 0x5555)),
                    datagen::GumpArtItem(5401, datagen::SolidShape(14, 14, 0x0421)),
                    datagen::GumpArtItem(5411, datagen::SolidShape(12, 12, 0x0842)),
                    datagen::GumpArtItem(55, datagen::SolidShape(14, 14, 0x7C00)),
                    datagen::GumpArtItem(56, datagen::SolidShape(14, 14, 0x03E0))});
        // The clock is passed by address and belongs to the fixture, so TearDown has to uninstall
        // it before the fixture is destroyed.
        plat::installClock(&m_clock);
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        // The fixture keeps its own shared pointer to the socket, so Sent can read the buffer
        // directly.
        Connections::CurrentConnection() = m_client;
        // The pending request is global. One left over from an earlier test would stop the next
        // double click from sending.
        PendingBoardRequest() = BoardRequest{};
    }
    void TearDown() override {
        CGumpManager::shutdown();
        Connections::shutdown();
        FontManager::shutdown();
        plat::installClock(nullptr);
        PendingBoardRequest() = BoardRequest{};
        GumpFixture::TearDown();
    }
    CBBGump* Open() { return CreateGump<CBBGump>(nullptr, kBoard, "Town board"); }
    // Two threads; the first gets a reply when `reply`.
    CBBGump* TwoThreads(bool reply) {
        CBBGump* board = Open();
        board->AddMessageLine(kFirst, 0, "Al", "Hello", "day 1");
        board->AddMessageLine(kSecond, 0, "Bo", "Market", "day 2");
        if (reply) board->AddMessageLine(kReply, kFirst, "Cy", "RE: Hello", "day 3");
        return board;
    }
    std::string Sent() const { return HexBytes(m_client->SendBuffer()); }
    static std::uint16_t IconPixel(CBBLineGump* line) {
        // This is the pixel at column 2 of row 2, which lies inside the 14 by 14 icon at the left
        // of the line.
        return line->m_frames[0]->pixels[2 * line->m_width + 2];
    }

    plat::ManualClock m_clock{100000};
    std::shared_ptr<CClientSock> m_client;
};

TEST_F(BBGumpTest, TheBoardIsCentredWithItsThumbAndButtons) {
    CBBGump* board = Open();
    EXPECT_STREQ(board->m_debugName, "bulletinboard gump");
    EXPECT_EQ(board->m_x, (640 - 400) / 2);
    EXPECT_EQ(board->m_y, (480 - 360) / 2);
    EXPECT_EQ(board->m_thumb->m_x, 356);
    EXPECT_EQ(board->m_thumb->m_y, 162);
    EXPECT_EQ(board->m_scrollUp->m_x, 356);
    EXPECT_EQ(board->m_scrollDown->m_y, 320);
    EXPECT_EQ(FindBoardGump(kBoard), board);
}

TEST_F(BBGumpTest, ThreadsStackAndTheFirstReplyFoldsUnderItsMessage) {
    CBBGump* board = TwoThreads(true);
    // This refers to the board's own list, so lines added later appear in it and shift the indexes
    // after them.
    const auto& lines = board->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->m_message, kFirst);
    EXPECT_EQ(lines[1]->m_message, kReply);
    EXPECT_EQ(lines[2]->m_message, kSecond);
    // Lines are 18 high and the first stands at 159, so the next place is 177. A folded reply
    // takes no room, which is why it shares 177 with the thread after it.
    EXPECT_EQ(lines[0]->m_y, 159);
    EXPECT_EQ(lines[1]->m_y, 177);  // its folded place, under the line after it
    EXPECT_EQ(lines[2]->m_y, 177);
    // m_thread is 0 for a message whose replies are folded and 1 when they are open. It becomes -1
    // when the last reply is removed.
    EXPECT_EQ(lines[0]->m_thread, 0);
    EXPECT_EQ(IconPixel(lines[0]), 0x7C00);  // art 55
    EXPECT_FALSE(lines[1]->m_visible);
    EXPECT_EQ(lines[1]->m_x, 129);
    // The reply starts 20 further right and is 20 narrower, 226 against 246, so both lines end at
    // 355.
    EXPECT_EQ(lines[1]->m_width, 354 - 109 - 19);
    EXPECT_EQ(lines[0]->m_width, 354 - 109 + 1);
    // The count includes the hidden reply.
    EXPECT_EQ(board->m_lineCount, 3);

    // A click on the icon shows the reply indented and moves the next thread down.
    lines[0]->HandleLButtonDown(3, 3);
    lines[0]->HandleLButtonUp(3, 3);
    EXPECT_EQ(lines[0]->m_thread, 1);
    EXPECT_EQ(IconPixel(lines[0]), 0x03E0);  // art 56
    EXPECT_TRUE(lines[1]->m_visible);
    EXPECT_EQ(lines[2]->m_y, 195);
    // A reply to an open thread shows at once and moves what follows.
    board->AddMessageLine(kReply2, kFirst, "Di", "RE: Hello", "day 4");
    // The new reply goes behind the one already there and before the next thread. It takes 159 + 2
    // * 18 = 195 and pushes that thread on to 213.
    EXPECT_EQ(lines[2]->m_message, kReply2);
    EXPECT_TRUE(lines[2]->m_visible);
    EXPECT_EQ(lines[2]->m_y, 195);
    EXPECT_EQ(lines[3]->m_y, 213);
    // Folding moves it back by both replies.
    lines[0]->HandleLButtonDown(3, 3);
    lines[0]->HandleLButtonUp(3, 3);
    EXPECT_EQ(lines[0]->m_thread, 0);
    EXPECT_EQ(lines[3]->m_y, 177);
}

TEST_F(BBGumpTest, ANewThreadAfterAFoldedReplyGoesBelowItsFoldedPlace) {
    CBBGump* board = TwoThreads(false);
    board->AddMessageLine(kReply, kSecond, "Cy", "RE", "day 3");
    board->AddMessageLine(0x40000300, 0, "Ed", "Third", "day 5");
    // The second thread is at 177 and its folded reply at 195, so the third goes to 213 and not to
    // the reply's place.
    EXPECT_EQ(board->Lines().back()->m_y, 177 + 18 + 18);
}

TEST_F(BBGumpTest, AnOrphanReplyIsAppendedFolded) {
    CBBGump* board = TwoThreads(false);
    // No line has this parent number, so the reply goes to the end of the list, at 159 + 2 * 18 =
    // 195. It is hidden like any folded reply.
    board->AddMessageLine(kReply, 0x40000999, "Cy", "RE: gone", "day 3");
    const auto& lines = board->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]->m_message, kReply);
    EXPECT_FALSE(lines[2]->m_visible);
    EXPECT_EQ(lines[2]->m_y, 195);
}

TEST_F(BBGumpTest, RemovingTheLastReplyClearsTheIconAndMovesTheLinesUp) {
    CBBGump* board = TwoThreads(true);
    // The pointer is taken before the removal because the indexes move when a line goes.
    CBBLineGump* first = board->Lines()[0];
    board->RemoveMessageLine(board->Lines()[1]);
    EXPECT_EQ(first->m_thread, -1);
    EXPECT_EQ(IconPixel(first), 0);
    ASSERT_EQ(board->Lines().size(), 2u);
    EXPECT_EQ(board->Lines()[1]->m_y, 159);  // the hidden reply's removal moves the next line too
    EXPECT_EQ(board->m_lineCount, 2);
    board->RemoveMessageLine(first);
    // The removed line was the one at the top of the list, so the board must move its marker to
    // the line that is now first and not keep pointing at the old one.
    EXPECT_EQ(board->m_firstShown, board->Lines()[0]);
}

TEST_F(BBGumpTest, ScrollingMovesTheLinesAndHidesThoseOutsideTheList) {
    CBBGump* board = Open();
    for (std::uint32_t i = 0; i < 12; ++i) board->AddMessageLine(0x40000400 + i, 0, "A", "S", "T");
    const auto& lines = board->Lines();
    // The list holds (324 - 159) / 18 whole lines.
    EXPECT_TRUE(lines[8]->m_visible);
    // The height of 165 holds 9 whole lines of 18, so index 8 is the last one shown.
    EXPECT_FALSE(lines[9]->m_visible);
    board->ScrollDown();
    EXPECT_EQ(board->m_firstShown, lines[1]);
    EXPECT_FALSE(lines[0]->m_visible);
    EXPECT_EQ(lines[1]->m_y, 159);
    board->ScrollUp();
    board->ScrollUp();  // nothing above the first
    EXPECT_EQ(board->m_firstShown, lines[0]);
    EXPECT_EQ(lines[0]->m_y, 159);
    board->HandleScroll(100, 100, nullptr);  // the end of the track: the last line on top
    // The end of the track brings the last line itself to the top, not the last full page. The
    // line before it then lies one row above the list, at 159 - 18 = 141.
    EXPECT_EQ(board->m_firstShown, lines[11]);
    EXPECT_EQ(lines[11]->m_y, 159);
    EXPECT_EQ(lines[10]->m_y, 141);
}

TEST_F(BBGumpTest, ADoubleClickAsksForTheMessageOnceAtATime) {
    CBBGump* board = TwoThreads(true);
    CBBLineGump* line = board->Lines()[2];
    // The manual clock stands still, so the second press falls within the double-click time. At x
    // = 60 the press is clear of the icon, so it does not fold or open the thread.
    for (int click = 0; click < 2; ++click) {
        line->HandleLButtonDown(60, 5);
        line->HandleLButtonUp(60, 5);
    }
    // 71 | 13 | 3 | board | message
    EXPECT_EQ(Sent(),
              "71000C03"
              "40000100"
              "40000202");
    EXPECT_TRUE(PendingBoardRequest().pending);
    EXPECT_EQ(PendingBoardRequest().replyTo, 0u);
    // The second request names another message and is still held back, because the pending flag
    // covers the whole board and not a single line.
    for (int click = 0; click < 2; ++click) {
        board->Lines()[0]->HandleLButtonDown(60, 5);
        board->Lines()[0]->HandleLButtonUp(60, 5);
    }
    EXPECT_EQ(Sent(),
              "71000C03"
              "40000100"
              "40000202");  // pending: nothing more
}

TEST_F(BBGumpTest, ClosingTheBoardReleasesAnUnansweredRequest) {
    CBBGump* board = TwoThreads(false);
    board->Lines()[0]->HandleLButtonDown(60, 5);
    board->Lines()[0]->HandleLButtonUp(60, 5);
    board->Lines()[0]->HandleLButtonDown(60, 5);
    board->Lines()[0]->HandleLButtonUp(60, 5);
    ASSERT_TRUE(PendingBoardRequest().pending);
    // Releasing the right button closes the board. The request is global and outlives the board,
    // so the close has to clear it or no later board could ask for a message.
    board->HandleRButtonUp(10, 10);
    EXPECT_EQ(FindBoardGump(kBoard), nullptr);
    EXPECT_FALSE(PendingBoardRequest().pending);
    CBBGump* again = TwoThreads(false);
    again->Lines()[1]->HandleLButtonDown(60, 5);
    again->Lines()[1]->HandleLButtonUp(60, 5);
    again->Lines()[1]->HandleLButtonDown(60, 5);
    again->Lines()[1]->HandleLButtonUp(60, 5);
    // The buffer holds both requests, as nothing empties it between them. Each is 12 bytes long,
    // which is the 000C after the 71: one byte for the 71, two for the length, one for the 03 and
    // four each for board and message.
    EXPECT_EQ(Sent(),
              "71000C03"
              "40000100"
              "40000201"
              "71000C03"
              "40000100"
              "40000202");
}

TEST_F(BBGumpTest, AHeldPressBecomesHeldOnlyPastTheDoubleClickTime) {
    const std::uint32_t d = MouseManager::GetDoubleClickTime();
    // The second start lies half a double-click time before the end of the 32-bit count, so the
    // wait runs across the wrap. Both starts must behave alike.
    for (const std::uint32_t start : {100000u, 0xFFFFFFFFu - d / 2}) {
        SCOPED_TRACE(start);
        m_clock.set(start);
        CBBGump* board = TwoThreads(true);
        CBBLineGump* line = board->Lines()[0];
        line->HandleLButtonDown(3, 3);
        m_clock.set(std::uint64_t{start} + d);
        line->HandleMouseTick();
        // At exactly the double-click time the press still counts as a possible click; one tick
        // later it becomes a held press.
        EXPECT_EQ(line->m_clickState, 1);
        m_clock.set((std::uint64_t{start} + d + 1) & 0xFFFFFFFFu);
        line->HandleMouseTick();
        EXPECT_EQ(line->m_clickState, 0);
        EXPECT_TRUE(line->m_held);
        line->HandleLButtonUp(3, 3);
        EXPECT_FALSE(line->m_held);
        EXPECT_EQ(line->m_thread, 0);  // a held press toggles nothing
        // A single click away from the icon toggles it at the press point after the wait.
        line->HandleLButtonDown(3, 3);
        line->HandleMouseDrag(3, 3);
        // Clearing the flag by hand ends the press without a call of HandleLButtonUp, so the
        // toggle checked below comes from the tick alone.
        line->m_mouseDown = false;
        m_clock.set((std::uint64_t{start} + 2 * d + 10) & 0xFFFFFFFFu);
        // The press is dated start + d + 9 and the clock shows start + 2 * d + 10, so d + 1 ticks
        // have passed, the first value beyond the double-click time.
        line->m_pressTick = static_cast<std::uint32_t>((std::uint64_t{start} + d + 9) & 0xFFFFFFFFu);
        line->HandleMouseTick();
        EXPECT_EQ(line->m_thread, 1);
        // The next round opens a board with the same number, so this one has to go first.
        DeleteGump(board);
    }
}

}  // namespace

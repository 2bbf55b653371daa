// The pictures the board, message, profile, journal and tips windows leave, drawn with the
// sample install's generated art and fonts: each window alone on the frame, written as a PNG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/gumps/TextGump.h"
#include "shared/base/gumps/TipsGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/TextManager.h"
#include "support/datagen/CommunityArt.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/harness/Png.h"
#include "ui/GumpFixture.h"

namespace {

// `kReply` is added under `kFirst`. The reply under `kSecond` has no name here, as no test looks
// it up.
constexpr std::uint32_t kBoard = 0x40000100, kFirst = 0x40000201, kReply = 0x40000202, kSecond = 0x40000203;

// Fonts, art and text lines are loaded for every test, and each window is then made, drawn and
// deleted in turn, so that no picture shows more than one.
class CommunityPicturesTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
        UnicodeSetFont(1);
        UseGumpArt(datagen::CommunityWindowArtItems());
        TextManager::startup();
        // This comes after the fonts, art and text manager are ready, so a window opened through
        // the table finds them in place.
        RegisterCommunityWindows();
    }
    void TearDown() override {
        CGumpManager::shutdown();
        TextManager::shutdown();
        // The table outlives the fixture, so the journal entry is taken out again for the tests
        // that run after this one.
        GumpFactoryTable().journal = nullptr;
        UnloadUnicodeFont();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }
    // Draws the frame with `window` alone on it, writes it as `name`.png and deletes the window;
    // the number of the window's pixels that differ from the empty frame.
    std::size_t Picture(CGump* window, const std::string& name) {
        // The empty frame is drawn with the window hidden but still there, so the difference
        // between the two frames is what the window itself paints.
        window->m_visible = 0;
        const std::vector<std::uint16_t> empty = DrawnFrame();
        window->m_visible = 1;
        std::vector<std::uint16_t> shown = DrawnFrame();
        // The surface is a view on `shown`, which has to live until the picture is written. The
        // width is given twice because the rows lie next to each other without padding.
        const plat::Surface16 surface{CGumpManager::WindowWidth(), CGumpManager::WindowHeight(),
                                      CGumpManager::WindowWidth(), std::span<std::uint16_t>(shown)};
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name), surface,
                                              plat::PixelFormat::RGB555)
                        .ok());
        // From here on the caller's pointer is dead, so whatever a test wants to ask a window has
        // to come before its picture.
        DeleteGump(window);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < shown.size() && i < empty.size(); ++i) changed += shown[i] != empty[i];
        return changed;
    }
};

TEST_F(CommunityPicturesTest, BoardMessagesProfileJournalAndTips) {
    // The board: one thread folded, one open with its reply.
    CBBGump* board = CreateGump<CBBGump>(nullptr, kBoard, "Town board");
    // A parent of 0 starts a thread; the next line names `kFirst` as its parent and so becomes a
    // reply in that thread.
    board->AddMessageLine(kFirst, 0, "Al", "Hello", "day 1");
    board->AddMessageLine(kReply, kFirst, "Bo", "RE: Hello", "day 2");
    board->AddMessageLine(kSecond, 0, "Cy", "Market", "day 3");
    board->AddMessageLine(0x40000204, kSecond, "Di", "RE: Market", "day 4");
    CBBLineGump* first = board->FindLine(kFirst);
    ASSERT_NE(first, nullptr);
    // Down and up at the same point make one click, which unfolds the first thread; the second is
    // not touched and stays folded.
    first->HandleLButtonDown(3, 3);  // the thread's icon
    first->HandleLButtonUp(3, 3);
    ASSERT_TRUE(board->FindLine(kReply)->m_visible);
    EXPECT_GT(Picture(board, "board"), 0u);

    CBBMsgGump* read = CreateGump<CBBMsgGump>(nullptr, kFirst, kBoard, 0, "Al", "Hello", "day 1", false);
    read->AppendBodyLine("Well met, all.");
    read->AppendBodyLine("The market opens at dawn.");
    // The lines are appended first and the body is drawn once for both.
    read->RedrawBody();
    EXPECT_GT(Picture(read, "board_message_read"), 0u);
    CBBMsgGump* writing = CreateGump<CBBMsgGump>(nullptr, 0, kBoard, 0, "Me", "Hi", "Date/Time", true);
    CGumpManager::SetFocus(writing);
    // The click puts the caret into the body before the keys come, so the typed text ends up there
    // and not in another field.
    writing->HandleLButtonDown(60, 150);  // into the body
    writing->HandleLButtonUp(60, 150);
    for (const char c : std::string("Typed here")) writing->HandleKey(c);
    EXPECT_GT(Picture(writing, "board_message_writing"), 0u);

    CProfileGump* profile =
        CreateGump<CProfileGump>(nullptr, "Lord Tester", u"Joined long ago", u"Brave and bold", true, 0x42);
    EXPECT_GT(Picture(profile, "profile"), 0u);

    // Both 8-bit and wide lines are stored before the journal opens, so it has text of either kind
    // to show at once.
    TextManager::AddText("An 8-bit line", 5);
    TextManager::AddTextUnicode(u"A wide line", 40);
    TextManager::AddText("Another 8-bit line", 90);
    // This window is opened by number through the manager, not with CreateGump like the rest. The
    // cast gives null for any other type, and the ASSERT stops the test before that is used.
    auto* journal = dynamic_cast<CTextGump*>(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false));
    ASSERT_NE(journal, nullptr);
    EXPECT_GT(Picture(journal, "journal"), 0u);

    const std::vector<std::string> lines = {"Drag items onto your paperdoll", "to wear them."};
    EXPECT_GT(Picture(CreateGump<CTipsGump>(nullptr, 100, 80, lines, true), "tip"), 0u);
    CTipsGump* notice = CreateGump<CTipsGump>(nullptr, 100, 80, lines, false);
    // With false as the last argument the window stands at (20, 20), although 100 and 80 were
    // passed as for the tip. This is read before Picture deletes it.
    EXPECT_EQ((std::pair{notice->m_x, notice->m_y}), (std::pair{20, 20}));
    EXPECT_GT(Picture(notice, "notice"), 0u);
}

}  // namespace

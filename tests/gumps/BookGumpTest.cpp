// The book window: what it asks for on opening and on turning, what a flush sends, the corner
// clicks, and a book whose item the server deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/gumps/BookGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "world/ObjectFixture.h"

namespace {
using testsupport::HexBytes;
// The packets expected below spell this serial out as its four bytes, 40000050, so a new value
// here has to be changed in them too.
constexpr std::uint32_t kBook = 0x40000050;

datagen::Picture Solid(std::int32_t w, std::int32_t h, std::uint16_t colour) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), colour)};
}

// Each test gets a world with one book item, its own gump art, and hooks that record instead of
// sending or playing. `sent` and `sounds` keep the order in which the window used them.
class BookGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // The open book 400 x 240 and its two corners 30 x 30.
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        gumps.push_back(datagen::GumpArtItem(510, Solid(400, 240, 0x1111)));
        gumps.push_back(datagen::GumpArtItem(511, Solid(30, 30, 0x2222)));
        gumps.push_back(datagen::GumpArtItem(512, Solid(30, 30, 0x3333)));
        datagen::WriteGumpArt(m_install, gumps);
        // The cache is stopped and started again after the art is on disk, so that its start meets
        // the files written above.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        CGumpManager::startup();
        MouseManager::startup();
        // A packet that failed to build is left out, so an empty `sent` also covers an attempt
        // that gave an error.
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) sent.push_back(HexBytes(p->bytes()));
        };
        TheItemWindowHooks().playSound = [this](std::int32_t id) { sounds.push_back(id); };
        CItem* item = CObjectManager::NewItemOfClass(kBook, 0x0FEF, 0);
        item->PlaceAt(33, 33, 0);
    }
    // The window manager goes first, while the hooks are still in place for a window that closes
    // with it. The hooks hold `this`, so they must be reset before the fixture dies.
    void TearDown() override {
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        ObjectFixture::TearDown();
    }
    CBookGump* Open(std::uint16_t pages, bool writable, bool editable = true) {
        return CreateGump<CBookGump>(nullptr, 0, 0, 510, CObjectManager::FindObj(kBook), "Tales", "Al", pages,
                                     writable, editable);
    }
    // The bytes are 0x66, the length 000D (1 + 2 + 4 + 2 + 2 + 2 = 13), the serial, a count of one
    // page, the page number high byte first, and FFFF where a page with text has its line count.
    static std::string Request(std::uint16_t page) {
        return "66000D40000050" + std::string("0001") +
               HexBytes(std::vector<std::uint8_t>{static_cast<std::uint8_t>(page >> 8),
                                                  static_cast<std::uint8_t>(page)}) +
               "FFFF";
    }
    std::vector<std::string> sent;
    std::vector<std::int32_t> sounds;
};
}  // namespace

TEST_F(BookGumpTest, AOnePageReadOnlyBookAsksForPageOneAndHasNoNextCorner) {
    CBookGump* book = Open(1, false);
    EXPECT_EQ(sent, (std::vector<std::string>{Request(1)}));
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{85}));
    EXPECT_EQ(book->titleEntry->m_visible, 1);
    // One page fills spread 0, so a click where the next corner would be must change neither the
    // spread nor the number of requests.
    book->DoClick(390, 10);
    EXPECT_EQ(book->Spread(), 0);
    EXPECT_EQ(sent.size(), 1u);
    // Only the spread on view is kept.
    book->ReceivePage(1, {"one"});
    ASSERT_NE(book->Text().FindPage(1), nullptr);
    EXPECT_EQ(book->Text().FindPage(1)->lines, (std::vector<std::string>{"one"}));
}

TEST_F(BookGumpTest, TurningAReadOnlyBookAsksForTheNewSpreadAndEmptiesTheOld) {
    CBookGump* book = Open(5, false);
    book->ReceivePage(1, {"one"});
    sent.clear();
    book->DoClick(390, 10);
    // Past the cover a spread bears the number of its left page: the turn leads from 0 to 2, which
    // shows pages 2 and 3. Page 5 would need spread 4.
    EXPECT_EQ(book->Spread(), 2);
    EXPECT_EQ(sent, (std::vector<std::string>{Request(2), Request(3)}));
    EXPECT_TRUE(book->Text().FindPage(1)->lines.empty());
    EXPECT_EQ(book->titleEntry->m_visible, 0);
    book->ReceivePage(5, {"not on view"});
    EXPECT_TRUE(book->Text().FindPage(5) == nullptr || book->Text().FindPage(5)->lines.empty());
    book->DoClick(5, 5);
    EXPECT_EQ(book->Spread(), 0);
}

TEST_F(BookGumpTest, AFlushSendsTheDirtyPagesOnceAndTheHeaderOnlyAfterAnEdit) {
    CBookGump* book = Open(4, true);
    EXPECT_TRUE(sent.empty());
    book->ReceivePage(1, {"ab"});
    book->ReceivePage(2, {"cd"});
    CGumpManager::SetFocus(book);
    book->Text().caretPage = 1;
    // Enter at column 0 splits "ab" into an empty line and "ab". That gives the packet below:
    // length 0011 (17 bytes), one page, number 1, two lines, then 00 for the empty line and 616200
    // for the other.
    book->HandleKey(bookkeys::kEnter);
    book->NextSpread();
    // Only page 1 changed; no entry did.
    EXPECT_EQ(sent, (std::vector<std::string>{"66001140000050000100010002006162"
                                              "00"}));
    sent.clear();
    // The turn before has already sent page 1 and cleared its mark, so the way back finds nothing
    // to send.
    book->PreviousSpread();
    EXPECT_TRUE(sent.empty());
    book->titleEntry->m_text = "New";
    // The text was set directly on the entry, so the edit is reported to the book by hand; the
    // next flush then has a header to send.
    book->HandleChildChange(book->titleEntry);
    book->NextSpread();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 10), "9340000050");
    EXPECT_EQ(book->Title(), "New");
    EXPECT_FALSE(book->headerChanged);
}

TEST_F(BookGumpTest, ADoubleClickOnTheNextCornerOfASevenPageBookShowsPagesSixAndSeven) {
    CBookGump* book = Open(7, true);
    // Seven pages end on spread 6, so the double click passes over 2 and 4, and the one on the
    // other corner goes straight back to 0.
    book->DoDoubleClick(390, 10);
    EXPECT_EQ(book->Spread(), 6);
    book->DoDoubleClick(5, 5);
    EXPECT_EQ(book->Spread(), 0);
    EXPECT_EQ(book->titleEntry->m_visible, 1);
}

TEST_F(BookGumpTest, ABookWhoseItemWentSendsNothingWhenClosed) {
    CBookGump* book = Open(2, true);
    CGumpManager::SetFocus(book);
    book->Text().caretPage = 1;
    book->HandleKey(bookkeys::kEnter);
    // Without a page waiting to be sent, the empty `sent` at the end would prove nothing.
    ASSERT_FALSE(book->Text().DirtyPages().empty());
    CObjectManager::FindObj(kBook)->Release();
    // The opening sound is dropped here, so the 85 expected below is the one for closing.
    sounds.clear();
    DeleteGump(book);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{85}));
}

TEST_F(BookGumpTest, TheCoverEntriesRefuseTypingThatWouldNotFit) {
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    CBookGump* book =
        CreateGump<CBookGump>(nullptr, 0, 0, 510, CObjectManager::FindObj(kBook), "", "", 2, true, true);
    struct Case {
        CInputControlGump* entry;
        std::size_t cap;
    };
    for (const Case c : {Case{book->authorEntry, 29}, Case{book->titleEntry, 59}}) {
        CGumpManager::SetFocus(c.entry);
        // Eighty letters are more than either cap, so the entry has to refuse some, be it for
        // length or for room.
        for (int i = 0; i < 80; ++i) c.entry->HandleKey('W');
        const std::string kept = c.entry->m_text;
        EXPECT_FALSE(kept.empty());
        EXPECT_LE(kept.size(), c.cap);
        if (c.entry == book->authorEntry) {
            // The author stays one line with room for the caret.
            EXPECT_LT(FontManager::GetStringWidthN(4, static_cast<std::int32_t>(kept.size() + 1),
                                                   (kept + "_").c_str()),
                      c.entry->m_width - 6);
        } else {
            std::int32_t widest = 0, height = 0, base = 0;
            // The title may wrap, so its limit is the height of the wrapped text; the "_" stands
            // in for the caret, as above.
            FontManager::CalcInfoWrap(4, (kept + "_").c_str(), c.entry->m_width - 6, widest, height, base, 0);
            EXPECT_LT(height, c.entry->m_height);
        }
        c.entry->HandleKey('W');
        EXPECT_EQ(c.entry->m_text, kept) << "a full entry takes no more";
    }
    EXPECT_TRUE(book->headerChanged);
    DeleteGump(book);
    // The fixture does not load fonts, so this test unloads its own, after the window that
    // measured with them is gone.
    FontManager::shutdown();
}

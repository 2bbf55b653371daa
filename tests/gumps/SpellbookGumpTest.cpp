// The spellbook and the spell icons: the opening spread, the tabs, corners and index lines,
// casting from a line and from an icon, dragging an icon out, amounts that are no spells, and
// closing as a book after the server deleted the spellbook under its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/SpellbookGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/harness/Png.h"
#include "world/ObjectFixture.h"

namespace {
using testsupport::HexBytes;
constexpr std::uint32_t kBook = 0x40000100;

// Every pixel has the one colour 0x1234, which lets PicturesOfAnIndexSpreadAndASpellSpread tell
// drawn text from the art behind it.
datagen::Picture Solid(std::int32_t w, std::int32_t h) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), 0x1234)};
}

class SpellbookTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        gumps.push_back(datagen::GumpArtItem(2220, Solid(380, 200)));
        gumps.push_back(datagen::GumpArtItem(2234, Solid(40, 30)));
        for (std::int32_t a = 2225; a <= 2232; ++a) gumps.push_back(datagen::GumpArtItem(a, Solid(30, 20)));
        gumps.push_back(datagen::GumpArtItem(2235, Solid(20, 20)));
        gumps.push_back(datagen::GumpArtItem(2236, Solid(20, 20)));
        // One picture for each of the 64 spells. The width of 37 is no multiple of 8, so the icon
        // test can see it rounded up.
        for (std::int32_t a = 2240; a < 2304; ++a) gumps.push_back(datagen::GumpArtItem(a, Solid(37, 40)));
        datagen::WriteGumpArt(m_install, gumps);
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        CGumpManager::startup();
        MouseManager::startup();
        // Keeps each packet that would go to the server as hex text, and passes over results that
        // failed. The hook holds a pointer to this fixture, so TearDown replaces it.
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) sent.push_back(HexBytes(p->bytes()));
        };
        TheItemWindowHooks().playSound = [](std::int32_t) {};
        CObjectManager::NewItemOfClass(kBook, 3834, 0)->PlaceAt(33, 33, 0);
        // The last spell decides the spread a book opens on, so a value left by another test would
        // change the results here.
        LastSpellCast() = 0;
    }
    // The windows are deleted while their managers still run. The loop depends on DeleteGump
    // taking the first window out of the list.
    void TearDown() override {
        while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        LastSpellCast() = 0;
        ObjectFixture::TearDown();
    }
    // Puts one scroll into the book for each amount. An amount is a spell number from 1, so amount
    // 5 is the spell with index 4. The serials start again at each call, so a test calls this
    // once.
    void Hold(std::initializer_list<std::uint16_t> amounts) {
        std::uint32_t serial = 0x40000200;
        for (const std::uint16_t a : amounts) AddTo(serial++, 0x1F2D, kBook, 0, 0, a);
    }
    CSpellbookGump* Open() {
        return CreateGump<CSpellbookGump>(nullptr, 10, 10, CObjectManager::FindObj(kBook));
    }
    std::vector<std::string> sent;
};
}  // namespace

TEST_F(SpellbookTest, TablesAndNames) {
    EXPECT_EQ(spells::Reagents(0), "12");
    // Each digit stands for one reagent, so this last spell takes three of them.
    EXPECT_EQ(spells::Reagents(63), "156");
    EXPECT_STREQ(spells::ReagentName('6'), "Spiders' silk");
    // A digit outside the table gives a text and not a null pointer, as does a circle past the
    // eighth, which is index 8 because circles count from 0.
    EXPECT_STREQ(spells::ReagentName('9'), "Bad reagent");
    EXPECT_STREQ(spells::CircleName(5), "Sixth Circle");
    EXPECT_STREQ(spells::CircleName(8), "Bad Circle");
    for (std::int32_t i = 0; i < spells::kCount; ++i) {
        const std::string name = spells::Name(i);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name.back(), ' ');
        EXPECT_EQ(spells::NameAndWords(i).substr(0, name.size()), name);
    }
}

TEST_F(SpellbookTest, ABookWithoutSpellsHasEightPages) {
    Hold({0, 65, 65535});  // none of them a spell
    CSpellbookGump* book = Open();
    EXPECT_TRUE(book->Spells().empty());
    EXPECT_EQ(book->PageCount(), 8);
    std::vector<std::uint16_t> spreads{book->Spread()};
    // A spread is named by its left page, so it is odd. Pages 7 and 8 are the last, and turning
    // further stays there.
    for (int i = 0; i < 5; ++i) {
        book->NextSpread();
        spreads.push_back(book->Spread());
    }
    EXPECT_EQ(spreads, (std::vector<std::uint16_t>{1, 3, 5, 7, 7, 7}));
}

TEST_F(SpellbookTest, OpeningSpreadFollowsTheLastSpellCastWhenHeld) {
    Hold({3, 44});  // the sixth circle's fourth spell (index 43)
    LastSpellCast() = 43;
    // Index 43 is in circle 43 / 8 = 5 counted from 0, so its index page is 6, the right half of
    // the spread 5.
    EXPECT_EQ(Open()->Spread(), 5);
    LastSpellCast() = 50;  // not held
    EXPECT_EQ(Open()->Spread(), 1);
}

TEST_F(SpellbookTest, ASavedPageShowsTheSpreadThatHoldsIt) {
    Hold({1, 2});  // pages 9 and 10
    CSpellbookGump* book = Open();
    // Page 0 and a hostile page past the book (its contents may not have arrived yet) draw safely.
    for (const auto& [page, spread] : std::vector<std::pair<std::int32_t, std::uint16_t>>{
             {9, 9}, {10, 9}, {4, 3}, {1, 1}, {0, 1}, {-5, 1}, {255, 255}, {70000, 65535}}) {
        // An even page falls back to the odd one before it, pages below 1 give the first spread,
        // and 70000 is held at 65535, the largest a 16-bit spread can be.
        book->ShowPage(page);
        EXPECT_EQ(book->Spread(), spread) << page;
    }
    book->ShowPage(9);
    book->PreviousSpread();
    EXPECT_EQ(book->Spread(), 7) << "it turns from there";
}

TEST_F(SpellbookTest, TabsCornersAndIndexLines) {
    Hold({1, 2, 3, 10});
    CSpellbookGump* book = Open();
    book->DoClick(165, 176);  // tab 4
    EXPECT_EQ(book->Spread(), 3);
    book->DoClick(335, 176);  // tab 8
    EXPECT_EQ(book->Spread(), 7);
    book->DoClick(60, 176);  // tab 1
    EXPECT_EQ(book->Spread(), 1);
    // Lines from y 48, 14 apart without a font: 40 is still line 0.
    EXPECT_EQ(book->IndexLineAt(70, 40), 0);
    // The line is (77 - 48) / 14 = 2, counted from 0.
    EXPECT_EQ(book->IndexLineAt(70, 48 + 28 + 1), 2);
    // Lines on the right page carry on from the left page's three, so the only spell of the second
    // circle has content position 3. The next check, at x 200, falls between the two pages.
    EXPECT_EQ(book->IndexLineAt(230, 48), 3);  // the second circle on the right page
    EXPECT_EQ(book->IndexLineAt(200, 48), -1);
    book->DoClick(70, 48 + 28 + 1);  // content position 2
    // The index takes pages 1 to 8 and the held spells follow in order, so content position 2 is
    // page 9 + 2 = 11.
    EXPECT_EQ(book->Spread(), 11);
    book->DoClick(55, 10);  // the previous corner
    EXPECT_EQ(book->Spread(), 9);
}

TEST_F(SpellbookTest, CastingFromALineAndFromAnIcon) {
    Hold({1, 2, 3});
    CSpellbookGump* book = Open();
    book->DoDoubleClick(70, 48 + 14);
    // "2 1073742080": the spell number and the book's serial.
    const std::string text = "2 " + std::to_string(kBook);
    // The length covers the id, two length bytes, the type 0x27, twelve characters and the closing
    // zero: 4 + 12 + 1 = 17.
    std::vector<std::uint8_t> expected{0x12, 0, static_cast<std::uint8_t>(4 + text.size() + 1), 0x27};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(sent, (std::vector<std::string>{HexBytes(expected)}));
    EXPECT_EQ(book->m_minimized, 1);
    // The packet counts spells from 1 while LastSpellCast counts from 0, so number 2 is remembered
    // as 1.
    EXPECT_EQ(LastSpellCast(), 1);
    book->DoDoubleClick(5, 5);
    EXPECT_EQ(book->m_minimized, 0);

    sent.clear();
    auto* icon = CreateGump<CSpellIconGump>(nullptr, 0, 0, 2);
    EXPECT_EQ(icon->m_width, 40);  // 37 rounded up to 8
    icon->HandleLButtonDown(1, 1);
    icon->HandleLButtonUp(1, 1);
    EXPECT_TRUE(sent.empty());  // a single click does nothing
    // No time has passed since the first click, so this second one completes a double click and
    // casts.
    icon->HandleLButtonDown(1, 1);
    icon->HandleLButtonUp(1, 1);
    // Length 6, type 0x56 and the text "3", which is spell index 2 counted from 1. An icon belongs
    // to no book, so no serial follows.
    EXPECT_EQ(sent, (std::vector<std::string>{"1200065633"
                                              "00"}));
    EXPECT_EQ(LastSpellCast(), 2);
}

TEST_F(SpellbookTest, DraggingAnIconOutTwiceBringsTheSameIcon) {
    Hold({5});
    CSpellbookGump* book = Open();
    book->DoClick(70, 48);
    ASSERT_EQ(book->Spread(), 9);
    for (int i = 0; i < 2; ++i) {
        book->HandleLButtonDown(70, 50);
        EXPECT_EQ(book->pressedSpell, 4);
        book->HandleMouseDrag(90, 70);
        book->HandleLButtonUp(90, 70);
    }
    std::size_t icons = 0;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        icons += g->IsSpellIconGump() ? 1 : 0;
    EXPECT_EQ(icons, 1u);
    CSpellIconGump* icon = CSpellIconGump::Find(4);
    ASSERT_NE(icon, nullptr);
    // The icon is centred on the mouse: the window's 10 plus the mouse's 90, less half the icon's
    // 40. The icon also holds the mouse capture, so the rest of the drag goes to it and not to the
    // book.
    EXPECT_EQ(icon->m_x, 10 + 90 - 20);
    EXPECT_EQ(icon->m_y, 10 + 70 - 20);
    EXPECT_EQ(MouseManager::Capture(), icon);
}

TEST_F(SpellbookTest, PicturesOfAnIndexSpreadAndASpellSpread) {
    // The font is loaded for this test alone and shut down at its end, because the click positions
    // in the other tests rely on the line height used without one.
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    Hold({1, 2, 3, 10});
    CSpellbookGump* book = Open();
    // Text on the book's plain art: pixels neither the art's nor transparent.
    const auto inked = [&] {
        std::size_t n = 0;
        for (const std::uint16_t p : book->m_frames[0]->pixels) n += p != 0 && p != 0x1234;
        return n;
    };
    ASSERT_EQ(book->Spread(), 1);
    EXPECT_GT(inked(), 0u);
    PixelBlock index = *book->m_frames[0];
    EXPECT_TRUE(
        velmor::harness::writePng(velmor::harness::frameDumpPath("spellbook_index"),
                                  plat::Surface16{index.width, index.height, index.width, index.pixels})
            .ok());
    while (book->Spread() < 9) book->NextSpread();
    EXPECT_EQ(book->Spread(), 9);
    EXPECT_GT(inked(), 0u);
    PixelBlock spell = *book->m_frames[0];
    EXPECT_TRUE(
        velmor::harness::writePng(velmor::harness::frameDumpPath("spellbook_spell"),
                                  plat::Surface16{spell.width, spell.height, spell.width, spell.pixels})
            .ok());
    FontManager::shutdown();
}

TEST_F(SpellbookTest, TheDesktopMakesOneIconPerSpellAndReadsItsSpell) {
    RegisterSpellIcons();
    const GumpFactories& table = GumpFactoryTable();
    std::unique_ptr<CGump> made = table.spellIcon(30, 40, 7);
    ASSERT_NE(made, nullptr);
    // Ownership leaves the pointer before the icon joins the desktop's windows, and TearDown
    // deletes it from there.
    CGump* icon = made.release();
    icon->AddTo(nullptr);
    EXPECT_EQ(CSpellIconGump::Find(7), icon);
    EXPECT_EQ(table.spellOfIcon(*icon), 7);
    EXPECT_EQ(table.spellIcon(0, 0, 7), nullptr) << "that spell's icon is up";
    // Spell 8 has no icon up, so one is made. It is never added to the desktop and is destroyed
    // with the temporary pointer at the end of the statement.
    EXPECT_NE(table.spellIcon(0, 0, 8), nullptr);
    // The factory table is shared by the whole program, so the entries are taken out again for
    // later tests.
    GumpFactoryTable().spellIcon = nullptr;
    GumpFactoryTable().spellOfIcon = nullptr;
}

TEST_F(SpellbookTest, ItClosesAsABookAndOutlivesItsContainer) {
    std::vector<std::int32_t> sounds;
    TheItemWindowHooks().playSound = [&](std::int32_t id) { sounds.push_back(id); };
    Hold({1, 9});
    CSpellbookGump* book = Open();
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{85}));
    book->DoClick(70, 48);
    ASSERT_EQ(book->Spread(), 9);
    // The server deletes the book under its open window: no spells are left to show or cast.
    CObjectManager::FindObj(kBook)->Release();
    book->Redraw();
    // The eight index pages remain without a container. With no spell under the mouse pressedSpell
    // is -1, so the drag that follows brings out no icon and the double click sends nothing.
    EXPECT_EQ(book->PageCount(), 8);
    book->HandleLButtonDown(70, 50);
    EXPECT_EQ(book->pressedSpell, -1);
    book->HandleMouseDrag(90, 90);
    book->HandleLButtonUp(90, 90);
    book->DoDoubleClick(70, 50);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(CSpellIconGump::Find(0), nullptr);
    // A right click closes it the way it closes a book, with the spellbook's sound and the book's.
    sounds.clear();
    static_cast<CBookGump*>(book)->HandleRButtonUp(0, 0);
    EXPECT_EQ(CSpellbookGump::Find(kBook), nullptr);
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{85, 85}));
}

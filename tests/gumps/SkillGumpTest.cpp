// The skills window: presses and the double-click wait, selecting and renaming groups, drops,
// the Delete key, "Show Real", the use and lock buttons, and another mobile's read-only window.
#include "shared/base/gumps/SkillGump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Skills.h"
#include "support/harness/Png.h"
#include "world/ObjectFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture with the player's skills window open over four skills in two groups: Alchemy (0) and
// Anatomy (1) in group 0, Camping (2) and Zither (3) in "Crafts". Time moves when a test advances
// m_ticks, and sent packets are collected as bytes.
class SkillGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        datagen::WriteSampleFonts(m_install);
        // Four skills: "Alchemy" usable, "Camping" usable and wide, "Anatomy", "Zither".
        datagen::WriteSkills(m_install, {{1, "Alchemy"}, {0, "Anatomy"}, {3, "Camping"}, {0, "Zither"}});
        // The cache is started again after the skills and fonts were written, so that it reads
        // these files.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        plat::installClock(&m_ticks);
        HueManager::startup();
        FontManager::startup();
        TextManager::startup();
        CGumpManager::startup();
        RegisterItemWindows();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) m_sent.emplace_back(p->bytes().begin(), p->bytes().end());
        };
        ResetSkillTables();
        // The groups and skill values are global tables shared by the tests. They are set afresh
        // here and reset in TearDown, so a renamed or deleted group doesn't reach the next test.
        SkillGroups() = DefaultSkillGroups();
        SkillGroups().count = 2;
        SkillGroups().names[1] = "Crafts";
        SkillGroups().groupOf[2] = 1;  // Camping
        SkillGroups().groupOf[3] = 1;  // Zither
        Skills().values = {};
        // Alchemy has different shown and base values, 523 and 500, so a test can tell which is
        // used. Camping has a base value of 1000 and a shown value of 0.
        Skills().values[0] = 523;
        Skills().secondValues[0] = 500;
        Skills().secondValues[2] = 1000;
        // Anatomy starts locked, which lets the lock test see the state go round from 2 to 0.
        Skills().locks[1] = 2;
        // Made last, when the tables, managers and clock it draws on are ready. The window is
        // created directly here, so the fixture also registers it as the player's.
        m_gump = CreateGump<CSkillGump>(nullptr, 100, 100);
        PlayerSkillGump() = m_gump;
    }
    void TearDown() override {
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        TextManager::shutdown();
        FontManager::shutdown();
        HueManager::shutdown();
        ResetSkillTables();
        SkillGroups() = DefaultSkillGroups();
        plat::installClock(nullptr);
        ObjectFixture::TearDown();
    }
    // The middle of a line's name zone, by its place among the visible lines.
    std::pair<int, int> LinePoint(int visible, bool header) const {
        const int top = m_gump->m_listTop + 2 + 17 * visible;
        return {m_gump->m_listLeft + (header ? 25 : 26), top + 8};
    }
    // Presses and releases without moving the clock. A click on a skill is therefore still waiting
    // afterwards; PassDoubleClickTime lets it act.
    void Click(std::pair<int, int> at) {
        m_gump->HandleLButtonDown(at.first, at.second);
        m_gump->HandleLButtonUp(at.first, at.second);
    }
    // One past the double-click time, then a tick, which is where a waiting press takes effect. If
    // the button is still down on a skill, the same step starts a drag.
    void PassDoubleClickTime() {
        m_ticks.advance(MouseManager::GetDoubleClickTime() + 1);
        m_gump->HandleMouseTick();
    }
    // Collects the buttons that belong to lines, told from the window's other children by a
    // non-zero m_buttonValue. Those at m_listRight + 24 are the lock buttons, and the rest are the
    // use buttons.
    std::vector<CButtonGump*> LineButtons(bool locks) const {
        std::vector<CButtonGump*> out;
        for (CGump* c = m_gump->m_firstChild; c != nullptr; c = c->m_next)
            if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->m_buttonValue != 0)
                if ((b->m_x == m_gump->m_listRight + 24) == locks) out.push_back(b);
        return out;
    }

    plat::ManualClock m_ticks{5000};
    CSkillGump* m_gump = nullptr;
    std::vector<Bytes> m_sent;
};

TEST_F(SkillGumpTest, ANewWindowShowsEveryGroupCollapsedAndTheBaseTotal) {
    EXPECT_EQ(Skills().count, 4);
    // Two collapsed groups give two lines, the headers alone.
    EXPECT_EQ(m_gump->m_list.lineCount, 2);
    EXPECT_EQ(m_gump->m_list.firstLine, (SkillLine{true, 0}));
    // The total adds the base values, 500 + 1000. Alchemy's shown 523 plays no part.
    EXPECT_EQ(m_gump->Total(), 1500);
    EXPECT_STREQ(m_gump->m_debugName, "skill gump");
}

TEST_F(SkillGumpTest, APressOnASkillDoesNothingBeforeTheDoubleClickTime) {
    m_gump->m_list.Toggle(0);
    // A click on a header selects at once, with no wait, unlike the click on a skill that follows.
    Click(LinePoint(0, true));  // select group 0 by its name
    ASSERT_EQ(m_gump->m_selectedGroup, 0);
    Click(LinePoint(1, false));  // a skill of group 0
    EXPECT_EQ(m_gump->m_selectedGroup, 0);
    // The press on the skill takes effect in this tick and clears the group selection. Before it
    // the window can't know whether a second press will come.
    PassDoubleClickTime();
    EXPECT_EQ(m_gump->m_selectedGroup, -1);
}

TEST_F(SkillGumpTest, SelectThenRenameWithEnterAClickElsewhereOrFocusLoss) {
    for (int way = 0; way < 3; ++way) {
        Click(LinePoint(1, true));
        ASSERT_EQ(m_gump->m_selectedGroup, 1) << way;
        // The first click selected the header; a click on the header already selected opens its
        // name for editing.
        Click(LinePoint(1, true));
        ASSERT_TRUE(m_gump->m_editingName) << way;
        ASSERT_NE(m_gump->m_nameEntry, nullptr);
        const std::string name = "Name" + std::to_string(way);
        m_gump->m_nameEntry->m_text = name;
        if (way == 0) m_gump->HandleEnter();
        if (way == 1) {
            // A point 3 pixels above the bottom of the list, well below the two collapsed headers,
            // so it hits no line.
            Click({m_gump->m_listLeft + 100, m_gump->m_listBottom - 3});
            PassDoubleClickTime();  // a press off the headers acts once no second press can come
        }
        if (way == 2) {
            // Taking the focus away is not followed by a key or a click, so an Update is run for
            // the window to notice it and finish the edit.
            CGumpManager::SetFocus(nullptr);
            m_gump->Update();
        }
        // The three ways must end alike: editing is over, nothing is selected and the new name is
        // in the table. The next round relies on this, since its first click has to select again.
        EXPECT_FALSE(m_gump->m_editingName) << way;
        EXPECT_EQ(m_gump->m_selectedGroup, -1) << way;
        EXPECT_EQ(SkillGroups().names[1], name) << way;
    }
    // An empty entry keeps the name.
    Click(LinePoint(1, true));
    Click(LinePoint(1, true));
    m_gump->m_nameEntry->m_text.clear();
    m_gump->HandleEnter();
    // "Name2" is what the last round of the loop left, so the empty text replaced nothing.
    EXPECT_EQ(SkillGroups().names[1], "Name2");
}

TEST_F(SkillGumpTest, ASkillDraggedOntoACollapsedGroupHighlightsItAndLowersTheCount) {
    m_gump->m_list.Toggle(0);  // Alchemy, Anatomy
    // The lines are now header 0, Alchemy, Anatomy and header 1.
    ASSERT_EQ(m_gump->m_list.lineCount, 4);
    const auto from = LinePoint(1, false);  // Alchemy
    // The button goes down and isn't released before the time passes, which makes this a drag and
    // not a click.
    m_gump->HandleLButtonDown(from.first, from.second);
    PassDoubleClickTime();  // held past the double-click time: the drag starts
    ASSERT_TRUE(m_gump->m_dragMode);
    ASSERT_EQ(m_gump->m_list.draggedPos, 0);
    const auto onto = LinePoint(3, true);  // header of group 1, below the dragged skill's own line
    m_gump->HandleMouseDrag(onto.first, onto.second);
    // While the skill hovers over a header, dropGroup names the group that would take it. The
    // table changes on release.
    EXPECT_EQ(m_gump->m_list.dropGroup, 1);
    m_gump->HandleLButtonUp(onto.first, onto.second);
    EXPECT_EQ(SkillGroups().groupOf[0], 1);
    // Alchemy is now in group 1, which is collapsed, so its line disappears: 4 lines become 3.
    EXPECT_EQ(m_gump->m_list.lineCount, 3);
    EXPECT_FALSE(m_gump->m_dragMode);
}

TEST_F(SkillGumpTest, DeletingAGroupMovesItsSkillsAndGroupZeroCannotGo) {
    m_gump->m_list.Toggle(1);
    Click(LinePoint(1, true));
    ASSERT_EQ(m_gump->m_selectedGroup, 1);
    // The code of the Delete key. It acts on the selected group, so the header has to be clicked
    // first.
    m_gump->HandleKey(0xE02E);
    EXPECT_EQ(SkillGroups().count, 1);
    // Zither falls back to group 0 when its group goes, so no skill is left pointing at a group
    // that doesn't exist.
    EXPECT_EQ(SkillGroups().groupOf[3], 0);
    // What remains is the header of group 0. It is still collapsed, so the skills it took over add
    // no lines.
    EXPECT_EQ(m_gump->m_list.lineCount, 1);
    Click(LinePoint(0, true));
    m_gump->HandleKey(0xE02E);
    // Group 0 takes in the skills of deleted groups, so it stays even when selected.
    EXPECT_EQ(SkillGroups().count, 1);
}

TEST_F(SkillGumpTest, ShowRealShowsBaseValues) {
    EXPECT_EQ(m_gump->ShownValue(0), 523);
    ASSERT_NE(m_gump->m_showRealToggle, nullptr);
    // The toggle's state is set by hand and then reported, because HandleChildChange is what the
    // window reacts to.
    m_gump->m_showRealToggle->m_isOn = true;
    m_gump->HandleChildChange(m_gump->m_showRealToggle);
    EXPECT_TRUE(m_gump->m_showReal);
    EXPECT_EQ(m_gump->ShownValue(0), 500);
    // The total is the same in both modes, as it uses base values either way; the toggle changes
    // the values shown for the skills.
    EXPECT_EQ(m_gump->Total(), 1500);
}

TEST_F(SkillGumpTest, TheUseAndLockButtonsSendTheirPackets) {
    m_gump->m_list.Toggle(0);
    // Toggle was called on the list itself, so the window is redrawn to bring its line buttons up
    // to date before they are counted.
    m_gump->RedrawList();
    ASSERT_EQ(LineButtons(true).size(), 2u);
    // Both skills of the open group have a lock, but Anatomy was written as not usable and gets no
    // use button.
    ASSERT_EQ(LineButtons(false).size(), 1u);  // Alchemy only
    EXPECT_EQ(LineButtons(false)[0]->m_value, 0);
    m_gump->UseSkill(0);
    ASSERT_EQ(m_sent.size(), 1u);
    // The length 0008 covers the whole packet: one byte for the command, two for the length, one
    // for the type, the text "0 0" and its closing zero.
    EXPECT_EQ(m_sent[0], (Bytes{0x12, 0x00, 0x08, 0x24, '0', ' ', '0', 0x00}));
    EXPECT_EQ(LastSkillUsed(), 0);
    m_gump->LockClicked(1);  // locked (2) goes round to raise (0)
    ASSERT_EQ(m_sent.size(), 2u);
    // The six bytes end with the skill, 0001, and its new lock state, not the old one. The next
    // click moves 0 on to 1 and sends 01.
    EXPECT_EQ(m_sent[1], (Bytes{0x3A, 0x00, 0x06, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Skills().locks[1], 0);
    m_gump->LockClicked(1);
    EXPECT_EQ(m_sent[2], (Bytes{0x3A, 0x00, 0x06, 0x00, 0x01, 0x01}));
}

TEST_F(SkillGumpTest, AnotherMobilesWindowShowsItsOwnValuesAndSendsNothing) {
    ItemWindowGameWindows windows;
    windows.OpenSeparateSkillsWindow();
    // These values go to the separate window and leave the player's tables alone, as the last
    // check of this test shows.
    windows.SetSkillValues(SkillWindow::Separate, 1, 777, 700, 1);
    windows.SetSkillValues(SkillWindow::Separate, 60, 1, 1, 1);  // not a skill: ignored
    CSkillGump* other = nullptr;
    // The separate window isn't returned by the call that opened it, so it is searched for as the
    // skills window that isn't the player's.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* s = dynamic_cast<CSkillGump*>(g); s != nullptr && s != m_gump) other = s;
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->m_readOnly);
    EXPECT_EQ(other->ShownValue(1), 777);
    EXPECT_EQ(other->LockOf(1), 1);
    // The base value 700 is the only one this window has been given. The shown 777 is not counted.
    EXPECT_EQ(other->Total(), 700);
    // In a read-only window the click does nothing: no packet goes out and the player's own lock
    // for Anatomy stays at 2.
    other->LockClicked(1);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(Skills().locks[1], 2);
}

TEST_F(SkillGumpTest, TheSkillsListOpensTheRequestedWindowOnce) {
    ItemWindowGameWindows windows;
    DeleteGump(m_gump);
    // Deleting the window also clears the player's registered pointer. The fixture's copy has to
    // be cleared by hand or it would dangle.
    m_gump = nullptr;
    EXPECT_EQ(PlayerSkillGump(), nullptr);
    windows.SetSkillGumpRequested(true);
    EXPECT_TRUE(windows.IsSkillGumpRequested());
    windows.OpenSkillsWindow();
    CSkillGump* first = PlayerSkillGump();
    ASSERT_NE(first, nullptr);
    // A second call while the window is open keeps the same one.
    windows.OpenSkillsWindow();
    EXPECT_EQ(PlayerSkillGump(), first);
    m_gump = first;
}

}  // namespace

namespace {
TEST_F(SkillGumpTest, ASkillHeldBelowOrAboveTheListScrollsOneLinePerTick) {
    m_gump->m_list.Toggle(0);
    m_gump->m_list.Toggle(1);
    const auto from = LinePoint(1, false);  // Alchemy
    m_gump->HandleLButtonDown(from.first, from.second);
    PassDoubleClickTime();
    ASSERT_TRUE(m_gump->m_dragMode);
    // The point is worked out in the window's coordinates, 20 below the list, and then converted,
    // because the mouse position is kept in screen coordinates.
    std::int32_t sx = 0, sy = m_gump->m_listBottom + 20;
    m_gump->GumpToScreenCoords(sx, sy);
    MouseManager::SetMousePosition(sx, sy);
    // The position is read back because the cursor's hot spot can shift it. The test has a meaning
    // only if the point is still below the list.
    std::int32_t px = 0, py = 0;
    MouseManager::GetMousePos(px, py);
    m_gump->ScreenToGumpCoords(px, py);
    if (py <= m_gump->m_listBottom) GTEST_SKIP() << "the cursor's hot spot moves the point";
    const std::int32_t before = m_gump->m_list.scrollPos;
    // Holding the mouse still is enough: each tick scrolls one line further.
    m_gump->HandleMouseTick();
    EXPECT_EQ(m_gump->m_list.scrollPos, before + 1);
    m_gump->HandleMouseTick();
    EXPECT_EQ(m_gump->m_list.scrollPos, before + 2);
    // Now 30 above the list, so the next tick scrolls one line back, from before + 2 to before +
    // 1.
    sy = m_gump->m_listTop - 30;
    sx = 0;
    m_gump->GumpToScreenCoords(sx, sy);
    MouseManager::SetMousePosition(sx, sy);
    m_gump->HandleMouseTick();
    EXPECT_EQ(m_gump->m_list.scrollPos, before + 1);
}
}  // namespace

namespace {
TEST_F(SkillGumpTest, TheWindowWithOpenGroupsASelectedHeaderAndADraggedSkill) {
    m_gump->m_list.Toggle(0);
    m_gump->m_list.Toggle(1);
    Click(LinePoint(3, true));  // select "Crafts"
    ASSERT_EQ(m_gump->m_selectedGroup, 1);
    const auto from = LinePoint(1, false);
    m_gump->HandleLButtonDown(from.first, from.second);
    PassDoubleClickTime();
    ASSERT_EQ(m_gump->m_list.draggedPos, 0);
    const PixelBlock& frame = *m_gump->m_frames[0];
    const std::uint16_t highlight = RGBToPixel16(169, 152, 99);
    // The dragged skill's band ends at the width - 51 (the width - 50 is even there).
    const std::size_t row = static_cast<std::size_t>(m_gump->m_listTop + 2 + 17 + 15);
    EXPECT_EQ(frame.pixels[row * frame.width + static_cast<std::size_t>(m_gump->m_width - 60)], highlight);
    EXPECT_EQ(frame.pixels[row * frame.width + static_cast<std::size_t>(m_gump->m_width - 51)], highlight);
    EXPECT_NE(frame.pixels[row * frame.width + static_cast<std::size_t>(m_gump->m_width - 50)], highlight);
    // The picture is written from a copy, so the window's own frame is left as it is. The check
    // covers the writing, not what the picture shows.
    PixelBlock copy = frame;
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("skills_window"),
                                          plat::Surface16{copy.width, copy.height, copy.width, copy.pixels})
                    .ok());
}
}  // namespace

namespace {
// The window's own arts, so that the controls stand where their art heights put them.
class SkillGumpArtTest : public SkillGumpTest {
protected:
    // The base fixture has already built a window without these arts. It is deleted and built
    // again once the files are reopened and the cache restarted, so that the controls are placed
    // by the new art sizes.
    void SetUp() override {
        SkillGumpTest::SetUp();
        datagen::WriteGumpArt(
            m_install,
            std::vector<datagen::Item>{datagen::GumpArtItem(2093, datagen::SolidShape(20, 12, 0x0101)),
                                       datagen::GumpArtItem(2094, datagen::SolidShape(16, 16, 0x0202)),
                                       datagen::GumpArtItem(2095, datagen::SolidShape(16, 16, 0x0303)),
                                       datagen::GumpArtItem(2105, datagen::SolidShape(30, 20, 0x0404))});
        CDHDCache::shutdown();
        ReopenFiles();
        CDHDCache::startup();
        CDHDCache::Init();
        DeleteGump(m_gump);
        m_gump = CreateGump<CSkillGump>(nullptr, 100, 100);
        PlayerSkillGump() = m_gump;
    }
    // Finds a button by its exact place and gives null if none stands there, so a test can use it
    // to check a position.
    CButtonGump* ButtonAt(std::int32_t x, std::int32_t y) const {
        for (CGump* c = m_gump->m_firstChild; c != nullptr; c = c->m_next)
            if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->m_x == x && b->m_y == y) return b;
        return nullptr;
    }
};

TEST_F(SkillGumpArtTest, ResizeRoundsTheWidthUpAndMovesTheControlsNearTheEdgesThatMove) {
    // The expected places follow from this height of 300: the handle at 300 - 16 - 3 = 281, the
    // new group button at 244 and the bottom of the list at 214.
    const std::int32_t h = m_gump->m_height;
    ASSERT_EQ(h, 300);
    ASSERT_NE(ButtonAt(137, 0), nullptr);           // minimise
    ASSERT_NE(ButtonAt(137, h - 16 - 3), nullptr);  // resize handle
    ASSERT_NE(ButtonAt(60, h - 56), nullptr);       // new group
    ASSERT_NE(ButtonAt(294, 56), nullptr);          // scroll up
    EXPECT_EQ(ButtonAt(137, h - 16 - 3)->m_artHover, 2095);
    const std::int32_t trackEnd = m_gump->m_thumb->m_maxY;
    EXPECT_EQ(m_gump->m_listBottom, h - 16 - 70);

    // The width 346 is rounded up to 352, the next multiple of 8, while the height 403 is taken as
    // given.
    m_gump->Resize(346, 403, 0);
    EXPECT_EQ((std::vector<std::int32_t>{m_gump->m_width, m_gump->m_height, m_gump->m_frames[0]->width,
                                         m_gump->m_frames[0]->height, m_gump->m_listBottom}),
              (std::vector<std::int32_t>{352, 403, 352, 403, 403 - 16 - 70}));
    EXPECT_NE(ButtonAt(137, 0), nullptr);
    // Controls tied to the bottom move down with it and keep their x: the handle goes from 281 to
    // 384 and the new group button from 244 to 347.
    EXPECT_NE(ButtonAt(137, 403 - 16 - 3), nullptr);
    EXPECT_NE(ButtonAt(60, 403 - 56), nullptr);
    // The scroll button follows the right edge. The window was 345 wide and is now 352, so 294
    // becomes 301.
    EXPECT_NE(ButtonAt(294 + 7, 56), nullptr);
    // The track grows by what the height gained, 403 - 300 = 103.
    EXPECT_EQ(m_gump->m_thumb->m_maxY, trackEnd + 103);
    EXPECT_EQ(m_gump->m_thumb->m_x, 345 - 50) << "the thumb keeps its place; only its track grows";
}

TEST_F(SkillGumpArtTest, TheHandleOpensAFrameAsWideAsTheWindowWhoseReleaseResizesIt) {
    CButtonGump* grip = ButtonAt(137, 300 - 19);
    ASSERT_NE(grip, nullptr);
    m_gump->OpenResizeGump();
    CResizeGump* frame = nullptr;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* r = dynamic_cast<CResizeGump*>(g)) frame = r;
    ASSERT_NE(frame, nullptr);
    // Equal least and greatest widths mean that the frame changes the height alone. The 345 of the
    // window becomes 346 to be even, and the greatest height is 480 - 100 - 20 = 360, with the
    // window at y 100 on a 480-pixel screen.
    EXPECT_EQ((std::vector<std::int32_t>{frame->m_minWidth, frame->m_minHeight, frame->m_maxWidth,
                                         frame->m_maxHeight}),
              (std::vector<std::int32_t>{346, 220, 346, 480 - 100 - 20}));  // even, as every frame
    EXPECT_EQ(frame->Target(), m_gump);
    frame->SetSize(345, 250);
    // Finishing the frame hands its size to the window, which applies its own rounding: 250 stays
    // and the width ends at 352.
    frame->Finish();
    EXPECT_EQ(m_gump->m_height, 250);
    EXPECT_EQ(m_gump->m_width, 352) << "the width rounds up to a multiple of 8";
}

TEST_F(SkillGumpArtTest, MinimisedItShowsOnlyItsPictureAndADoubleClickRestoresIt) {
    CButtonGump* minimise = ButtonAt(137, 0);
    ASSERT_NE(minimise, nullptr);
    minimise->m_callback(*minimise);
    ASSERT_TRUE(m_gump->m_minimized);
    // The back buffer is cleared first, so a non-zero pixel found later must come from the Draw
    // below.
    for (std::int32_t row = 0; row < 480; ++row) {
        std::span<std::uint16_t> line = CGumpManager::BackRow(row, 0, 640);
        std::fill(line.begin(), line.end(), std::uint16_t{0});
    }
    m_gump->Draw({0, 0, 640, 480});
    std::int32_t x = 0, y = 0;
    m_gump->GumpToScreenCoords(x, y);
    // The minimised picture is 30 by 20. The point (5, 5) is inside it, while y 25 lies under it,
    // where the full window would have drawn.
    EXPECT_EQ(CGumpManager::BackRow(y + 5, x + 5, x + 6)[0], 0x0404);
    EXPECT_EQ(CGumpManager::BackRow(y + 25, x + 5, x + 6)[0], 0) << "no child is drawn";
    EXPECT_TRUE(m_gump->HitTest(5, 5));
    // The hit area shrinks with the window: x 35 is past the 30-pixel picture, though the full
    // window would cover it.
    EXPECT_FALSE(m_gump->HitTest(35, 5));
    // Two presses with no time between them count as a double click, so no tick is needed to
    // restore the window.
    m_gump->HandleLButtonDown(5, 5);
    m_gump->HandleLButtonUp(5, 5);
    m_gump->HandleLButtonDown(5, 5);
    m_gump->HandleLButtonUp(5, 5);
    EXPECT_FALSE(m_gump->m_minimized);
}

TEST_F(SkillGumpArtTest, TheDesktopRestoreOpensItAtItsSavedPlaceAndSize) {
    DeleteGump(m_gump);
    m_gump = nullptr;
    DesktopRecord saved{DesktopType::Skills, 40};
    saved.y = 30;
    saved.width = 345;
    saved.height = 330;
    // The saved record has to be loaded before the window is opened, because opening is when its
    // place and size are taken from it.
    TheDesktopRestore().Load({saved}, false, 0, false, 0);
    ItemWindowGameWindows windows;
    windows.OpenSkillsWindow();
    m_gump = PlayerSkillGump();
    ASSERT_NE(m_gump, nullptr);
    // The place and the height come back as saved; the width 345 passes through the same rounding
    // and becomes 352.
    EXPECT_EQ((std::vector<std::int32_t>{m_gump->m_x, m_gump->m_y, m_gump->m_width, m_gump->m_height}),
              (std::vector<std::int32_t>{40, 30, 352, 330}));
    EXPECT_EQ(m_gump->m_listBottom, 330 - 16 - 70);
    // An empty load drops the record, so that a later test doesn't open its window at this place.
    TheDesktopRestore().Load({}, false, 0, false, 0);
}
}  // namespace

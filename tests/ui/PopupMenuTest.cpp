// The pop-up menu: a line answers with its id, a greyed line keeps the menu open, a click
// elsewhere, Escape or a close by anyone else answers 0; it opens at the pointer on the screen.
#include <gtest/gtest.h>

#include <vector>

#include "GumpFixture.h"
#include "shared/base/ui/PopupMenuGump.h"

namespace {
class PopupMenuTest : public GumpFixture {
protected:
    PopupMenuGump* Open(std::int32_t x, std::int32_t y) {
        MouseManager::SetMousePosition(x, y);
        return OpenPopupMenu({{"Home", false, 1}, {"Second", true, 2}, {"Third", false, 3}},
                             [this](std::int32_t id) { answers.push_back(id); });
    }
    // A click at a point of the menu's rows, in window coordinates.
    static void Click(std::int32_t x, std::int32_t y) {
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    static bool IsOpen(const PopupMenuGump* menu) {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (g == menu) return true;
        return false;
    }

    std::vector<std::int32_t> answers;
};
}  // namespace

TEST_F(PopupMenuTest, ClicksAnswerWithTheLinesIdOrDismiss) {
    struct Case {
        const char* name;
        std::int32_t row;  // -1: outside the menu
        std::vector<std::int32_t> answers;
        bool stillOpen;
    };
    const Case cases[] = {
        {"first line", 0, {1}, false},
        {"third line", 2, {3}, false},
        {"greyed line", 1, {}, true},
        {"outside", -1, {0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        PopupMenuGump* menu = Open(100, 100);
        const std::int32_t y = c.row < 0 ? 400 : 100 + c.row * PopupMenuGump::kRowHeight + 4;
        Click(c.row < 0 ? 5 : 110, y);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(IsOpen(menu), c.stillOpen);
        if (c.stillOpen) DeleteGump(menu);
    }
}

TEST_F(PopupMenuTest, EscapeAndACloseByAnyoneElseDismissIt) {
    Open(100, 100)->HandleEscape();
    DeleteGump(Open(100, 100));
    EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0}));
}

TEST_F(PopupMenuTest, OpensAtThePointerInsideTheScreenAndLightsTheLineUnderIt) {
    PopupMenuGump* menu = Open(630, 470);
    EXPECT_EQ(menu->m_height, 3 * PopupMenuGump::kRowHeight);
    EXPECT_LE(menu->m_x + menu->m_width, 640);
    EXPECT_LE(menu->m_y + menu->m_height, 480);
    EXPECT_EQ(menu->RowAt(4, PopupMenuGump::kRowHeight * 2 + 1), 2);
    EXPECT_EQ(menu->RowAt(4, PopupMenuGump::kRowHeight * 3), -1);
    menu->HandleMouseMove(4, 1);
    EXPECT_EQ(menu->Highlighted(), 0);
    menu->HandleMouseMove(4, PopupMenuGump::kRowHeight + 1);  // greyed: nothing lit
    EXPECT_EQ(menu->Highlighted(), -1);
    DeleteGump(menu);
}

TEST_F(PopupMenuTest, AmpersandsMarkTheUnderlinedCharacter) {
    struct Case {
        const char* text;
        const char* shown;
        std::int32_t underlined;
    };
    const Case cases[] = {
        {"&Close", "Close", 0}, {"Improper H&ousing", "Improper Housing", 10},
        {"Plain", "Plain", -1}, {"Fish && Chips", "Fish & Chips", -1},
        {"&A &B", "A B", 0},    {"Trailing&", "Trailing", -1},
    };
    for (const Case& c : cases) {
        const PopupMenuLabel label = ParsePopupMenuLabel(c.text);
        EXPECT_EQ(label.text, c.shown) << c.text;
        EXPECT_EQ(label.underlined, c.underlined) << c.text;
    }
}

// A menu of two groups: a submenu line, a separator, a plain line; the submenu holds two lines
// parted by a separator.
TEST_F(PopupMenuTest, SubmenusOpenOnHoverAndAnswerThroughTheTopMenu) {
    MouseManager::SetMousePosition(100, 100);
    std::vector<PopupMenuItem> inner = {
        {"&Inner", false, 7}, PopupMenuItem::Separator(), {"&Last", false, 8}};
    PopupMenuGump* menu = OpenPopupMenu(
        {PopupMenuItem::Submenu("&More", inner), PopupMenuItem::Separator(), {"&Close", false, 1}},
        [this](std::int32_t id) { answers.push_back(id); });
    EXPECT_EQ(menu->m_height, 2 * PopupMenuGump::kRowHeight + PopupMenuGump::kSeparatorHeight);
    EXPECT_EQ(menu->RowAt(4, PopupMenuGump::kRowHeight + 1), 1) << "the separator";
    EXPECT_EQ(menu->RowAt(4, PopupMenuGump::kRowHeight + PopupMenuGump::kSeparatorHeight), 2);

    // A click on the separator keeps the menu open and answers nothing.
    Click(110, 100 + PopupMenuGump::kRowHeight + 2);
    EXPECT_TRUE(IsOpen(menu));
    EXPECT_TRUE(answers.empty());

    // The pointer on the submenu line opens it beside the menu; on another line it closes.
    menu->HandleMouseMove(4, 4);
    PopupMenuGump* submenu = menu->OpenSubmenuGump();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->Items().size(), 3u);
    EXPECT_EQ(submenu->ScreenRect().left, menu->ScreenRect().right - 2);
    menu->HandleMouseMove(4, PopupMenuGump::kRowHeight + PopupMenuGump::kSeparatorHeight + 2);
    EXPECT_EQ(menu->OpenSubmenuGump(), nullptr);
    EXPECT_EQ(menu->Highlighted(), 2);

    // Clicking the submenu line opens it too; a click on its last line answers 8 and closes all.
    Click(110, 104);
    submenu = menu->OpenSubmenuGump();
    ASSERT_NE(submenu, nullptr);
    const ClipRect r = submenu->ScreenRect();
    const std::int32_t lastY = r.top + submenu->RowTop(2) + 4;
    MouseManager::SetMousePosition(r.left + 10, lastY);
    MouseManager::Update();
    EXPECT_EQ(submenu->Highlighted(), 2);
    Click(r.left + 10, lastY);
    EXPECT_EQ(answers, std::vector<std::int32_t>{8});
    EXPECT_FALSE(IsOpen(menu));
}

TEST_F(PopupMenuTest, ASubmenuNearTheRightEdgeOpensToTheLeftAndEscapeDismissesAll) {
    MouseManager::SetMousePosition(600, 100);
    PopupMenuGump* menu =
        OpenPopupMenu({PopupMenuItem::Submenu("Sub", {{"A long line of the submenu", false, 3}})},
                      [this](std::int32_t id) { answers.push_back(id); });
    menu->HandleMouseMove(4, 4);
    PopupMenuGump* submenu = menu->OpenSubmenuGump();
    ASSERT_NE(submenu, nullptr);
    EXPECT_LE(submenu->ScreenRect().right, 640);
    EXPECT_EQ(submenu->ScreenRect().right, menu->ScreenRect().left + 2);
    EXPECT_EQ(CGumpManager::focusGump, menu);
    submenu->HandleKey(27);
    EXPECT_EQ(answers, std::vector<std::int32_t>{0});
    EXPECT_FALSE(IsOpen(menu));
}

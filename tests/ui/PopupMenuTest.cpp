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

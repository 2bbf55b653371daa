// The skills window's line sequence: counting, walking, dragging, deleting and adding groups.
#include "shared/base/gumps/SkillList.h"

#include <gtest/gtest.h>

namespace {

// Six skills named "A".."F" (position = skill number); groups: skill 0 none, 1..3 group 1,
// 4 and 5 group 0, under "Miscellaneous" and "Crafts".
class SkillListTest : public ::testing::Test {
protected:
    // DropsChangeTheCountByWhatIsCountedAtEachEnd also calls this between its cases, so it has to
    // restore all the state a case can change: the skill tables, the groups and the list. The list
    // is reset last because it counts its lines from the tables.
    void SetUp() override {
        ResetSkillTables();
        for (int i = 0; i < 6; ++i)
            Skills().names[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>('A' + i));
        Skills().count = 6;
        SortSkillNames(Skills());
        SkillGroups() = DefaultSkillGroups();
        SkillGroups().count = 2;
        SkillGroups().names[1] = "Crafts";
        SkillGroups().groupOf.fill(0);
        SkillGroups().groupOf[0] = -1;
        for (int s : {1, 2, 3}) SkillGroups().groupOf[static_cast<std::size_t>(s)] = 1;
        list.Reset();
    }
    void TearDown() override {
        ResetSkillTables();
        SkillGroups() = DefaultSkillGroups();
    }
    static SkillLine H(int g) { return {true, g}; }
    static SkillLine S(int p) { return {false, p}; }
    SkillList list;
};

TEST_F(SkillListTest, UngroupedSkillsComeFirstUncountedThenHeadersAndExpandedSkills) {
    // Only the two headers count. S(0) is listed but never enters lineCount, so after group 1
    // opens the count is 2 + 3 = 5 while Lines() has six entries.
    EXPECT_EQ(list.lineCount, 2);
    EXPECT_EQ(list.firstLine, H(0));
    EXPECT_EQ(list.Lines(), (std::vector<SkillLine>{S(0), H(0), H(1)}));
    ASSERT_TRUE(list.Toggle(1));
    EXPECT_EQ(list.lineCount, 5);
    EXPECT_EQ(list.Lines(), (std::vector<SkillLine>{S(0), H(0), H(1), S(1), S(2), S(3)}));
    // Scrolling up reaches the ungrouped skill above group 0; there is nothing above it.
    EXPECT_TRUE(list.ScrollUp());
    EXPECT_EQ(list.firstLine, S(0));
    EXPECT_FALSE(list.ScrollUp());
    EXPECT_EQ(list.Previous(H(1)), H(0));
    EXPECT_EQ(list.Next(S(3)), std::nullopt);
}

TEST_F(SkillListTest, AGroupWithoutSkillsCannotBeExpanded) {
    SkillGroups().count = 3;
    list.Reset();
    EXPECT_FALSE(list.Toggle(2));
    EXPECT_EQ(list.lineCount, 3);
}

// A skill counts while its group is expanded, so the change is the target's share minus the
// source's. From expanded to collapsed that is 0 - 1 = -1, and between two expanded groups 1 - 1 =
// 0.
TEST_F(SkillListTest, DropsChangeTheCountByWhatIsCountedAtEachEnd) {
    struct Case {
        const char* what;
        bool expandZero, expandOne;
        int position, target;
        int countChange;
    };
    const Case cases[] = {
        {"expanded to collapsed", false, true, 1, 0, -1},
        {"collapsed to expanded", true, false, 1, 0, +1},
        {"both expanded", true, true, 1, 0, 0},
        {"ungrouped to expanded", true, false, 0, 0, +1},
        {"expanded to ungrouped", false, true, 2, -1, -1},
        {"ungrouped to collapsed", false, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh groups; otherwise the skill moved by one case would start
        // the next in the wrong group.
        SetUp();
        if (c.expandZero) list.Toggle(0);
        if (c.expandOne) list.Toggle(1);
        const int before = list.lineCount;
        list.BeginDrag(c.position);
        list.SetDropGroup(c.target);
        ASSERT_TRUE(list.Drop()) << c.what;
        EXPECT_EQ(list.lineCount - before, c.countChange) << c.what;
        EXPECT_EQ(SkillGroups().groupOf[static_cast<std::size_t>(c.position)], c.target) << c.what;
        // Counts the lines again from Lines(), headers plus skills in counted groups, so that a
        // running count that drifted from the real sequence is noticed.
        int counted = 0;
        for (const SkillLine& l : list.Lines())
            counted += l.header || list.Counted(list.GroupOfPosition(l.index));
        EXPECT_EQ(list.lineCount, counted) << c.what;
        EXPECT_EQ(list.draggedPos, -1);
    }
}

TEST_F(SkillListTest, TheDraggedSkillIsListedInItsDropGroup) {
    list.Toggle(0);
    list.BeginDrag(1);
    // A drag starts with the skill's own group as its target. The listing below already shows the
    // skill under group 0, in position order before 4 and 5, although nothing has been dropped.
    EXPECT_EQ(list.dropGroup, 1);
    list.SetDropGroup(0);
    EXPECT_EQ(list.Lines(), (std::vector<SkillLine>{S(0), H(0), S(1), S(4), S(5), H(1)}));
}

TEST_F(SkillListTest, ADropOfTheFirstVisibleSkillMovesTheFirstLineOn) {
    list.Toggle(1);
    list.ScrollDown();
    list.ScrollDown();  // first visible: skill B of group 1
    ASSERT_EQ(list.firstLine, S(1));
    list.BeginDrag(1);
    list.SetDropGroup(0);
    list.Drop();
    // Group 0 is collapsed, so the dropped skill has no line any more and the first line passes to
    // the next skill of group 1.
    EXPECT_EQ(list.firstLine, S(2));
    EXPECT_EQ(list.scrollPos, 2);  // header 0 and header 1 above it
}

TEST_F(SkillListTest, DeletingAnExpandedGroupOfThreeWithGroupZeroCollapsedLowersTheCountByFour) {
    list.Toggle(1);
    ASSERT_EQ(list.lineCount, 5);
    int moved = 0;
    EXPECT_EQ(list.DeleteGroup(1, moved), SkillList::DeleteResult::Deleted);
    EXPECT_EQ(moved, 3);
    // The header and its three visible skills go, and collapsed group 0 shows none of them: 5 - 1
    // - 3 = 1.
    EXPECT_EQ(list.lineCount, 1);
    EXPECT_EQ(SkillGroups().count, 1);
    EXPECT_EQ(SkillGroups().groupOf[2], 0);
    EXPECT_EQ(list.DeleteGroup(0, moved), SkillList::DeleteResult::NotAllowed);
}

TEST_F(SkillListTest, DeletingMovesTheGroupsAboveDown) {
    SkillGroups().count = 3;
    SkillGroups().names[2] = "Magic";
    SkillGroups().groupOf[5] = 2;
    list.Reset();
    list.Toggle(2);
    list.Toggle(0);  // group 0 expanded, group 1 collapsed: -1 + 3
    const int before = list.lineCount;
    int moved = 0;
    list.DeleteGroup(1, moved);
    // Three headers and one skill each in groups 0 and 2 make 5 before. Group 1's header goes and
    // its three skills appear under expanded group 0, which gives 7.
    EXPECT_EQ(list.lineCount, before - 1 + 3);
    EXPECT_EQ(SkillGroups().names[1], "Magic");
    EXPECT_EQ(SkillGroups().groupOf[5], 1);
    // The expanded state moves down with its group from 2 to 1, and slot 2 is left collapsed.
    EXPECT_TRUE(list.Expanded(1));
    EXPECT_FALSE(list.Expanded(2));
}

TEST_F(SkillListTest, NewGroupsStopAtTwelve) {
    for (int g = 2; g < 12; ++g) ASSERT_TRUE(list.NewGroup());
    EXPECT_EQ(SkillGroups().count, 12);
    EXPECT_EQ(SkillGroups().names[11], "New Group");
    // The newest group becomes the first line, with the eleven other headers above it.
    EXPECT_EQ(list.firstLine, H(11));
    EXPECT_EQ(list.scrollPos, 11);
    EXPECT_EQ(list.lineCount, 12);
    EXPECT_FALSE(list.NewGroup());
}

TEST_F(SkillListTest, TheThumbWalksFromTheTop) {
    list.Toggle(1);
    list.ScrollTo(1, 5);  // 5 * 1 / 5 = 1 line down from the ungrouped skill
    EXPECT_EQ(list.scrollPos, 1);
    EXPECT_EQ(list.firstLine, H(0));
    // The far end gives 5 * 5 / 5 = 5 steps from S(0), past both headers, to the last skill of
    // group 1.
    list.ScrollTo(5, 5);
    EXPECT_EQ(list.firstLine, S(3));
}

}  // namespace

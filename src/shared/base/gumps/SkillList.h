// SkillList: the line sequence of the skills window and every change made to it. The lines
// are the skills without a group (in name order, no header), then per group its header and,
// when the group is expanded, its skills in name order. `lineCount` counts the headers and
// the skills of expanded groups; the skills without a group are never counted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/base/resources/SkillData.h"

struct SkillLine {
    bool header = true;
    // The group of a header; the position in `sortedIndex` of a skill.
    std::int32_t index = 0;
    bool operator==(const SkillLine&) const = default;
};

class SkillList {
public:
    SkillList();

    // Every group collapsed, the first visible line the header of group 0, no drag.
    void Reset();

    // The group a skill line belongs to as listed (the dragged skill is listed in `dropGroup`).
    std::int32_t GroupOfPosition(std::int32_t position) const;
    std::int32_t ListedGroup(std::int32_t position) const;
    std::int32_t SkillsIn(std::int32_t group) const;
    bool Expanded(std::int32_t group) const;
    // Whether a group's skills count towards `lineCount`.
    bool Counted(std::int32_t group) const;

    std::vector<SkillLine> Lines() const;
    std::optional<SkillLine> Next(const SkillLine& line) const;
    std::optional<SkillLine> Previous(const SkillLine& line) const;
    // The lines from the first visible one on.
    std::vector<SkillLine> VisibleLines() const;

    // The expander: flips a group that has skills. False when nothing changed.
    bool Toggle(std::int32_t group);
    // One line down / up; false at the end.
    bool ScrollDown();
    bool ScrollUp();
    // The thumb at value of range: the first visible line is walked from the top.
    void ScrollTo(std::int32_t value, std::int32_t range);

    void BeginDrag(std::int32_t position);
    // The group the dragged skill would go to; true when it changed.
    bool SetDropGroup(std::int32_t group);
    // The dragged skill goes to `dropGroup` (when one was chosen) and the drag ends.
    // True when the groups changed and must be saved.
    bool Drop();
    void CancelDrag();

    enum class DeleteResult { NotAllowed, Deleted };
    // Group 0 cannot go; the others hand their skills to group 0. `moved` gets their number.
    DeleteResult DeleteGroup(std::int32_t group, std::int32_t& moved);
    // False with 12 groups already.
    bool NewGroup();

    std::array<bool, SkillGroupTable::kMaxGroups> expanded{};
    SkillLine firstLine{true, 0};
    std::int32_t scrollPos = 0;
    std::int32_t lineCount = 1;
    std::int32_t draggedPos = -1;
    std::int32_t dropGroup = -2;

private:
    std::int32_t CountLines() const;
    // Counted lines above `line` in the sequence.
    std::int32_t CountedAbove(const SkillLine& line) const;
    std::int32_t Positions() const;
};

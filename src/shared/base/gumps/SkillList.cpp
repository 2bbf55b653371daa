// The skills window's lines.
#include "shared/base/gumps/SkillList.h"

#include <algorithm>

namespace {
// Builds the window's lines afresh from the skill and group tables on every request and stores
// only the view state: expanded flags, first visible line, scroll place and drag. `Lines` is the
// reference order that stepping, scrolling and painting rely on, while `lineCount` is adjusted
// step by step by each change to the groups. A drag changes only how one skill is listed; `Drop`
// writes the table after ending the drag. The group count is held to at least 1, so group 0 exists
// even with an empty table.
std::int32_t GroupCount() {
    return std::clamp(SkillGroups().count, 1, SkillGroupTable::kMaxGroups);
}
}  // namespace

SkillList::SkillList() {
    Reset();
}

void SkillList::Reset() {
    expanded.fill(false);
    firstLine = {true, 0};
    scrollPos = 0;
    draggedPos = -1;
    dropGroup = -2;
    lineCount = CountLines();
}

std::int32_t SkillList::Positions() const {
    return std::clamp<std::int32_t>(Skills().count, 0, SkillTables::kSkillCount);
}

// Stored values are brought into range on reading: with 3 groups, a stored 7 gives group 0 and a
// stored -5 gives -1, no group.
std::int32_t SkillList::GroupOfPosition(std::int32_t position) const {
    if (position < 0 || position >= static_cast<std::int32_t>(SkillTables::kSkillCount)) return -1;
    const std::uint8_t skill = Skills().sortedIndex[static_cast<std::size_t>(position)];
    const std::int32_t group = SkillGroups().groupOf[skill < SkillTables::kSkillCount ? skill : 0];
    return group >= GroupCount() ? 0 : std::max(group, -1);
}

// While a drag runs, the dragged skill is listed under its drop group without touching the table;
// a `dropGroup` of -2 falls back to the stored group.
std::int32_t SkillList::ListedGroup(std::int32_t position) const {
    if (position == draggedPos && dropGroup >= -1 && dropGroup < GroupCount()) return dropGroup;
    return GroupOfPosition(position);
}

std::int32_t SkillList::SkillsIn(std::int32_t group) const {
    std::int32_t n = 0;
    for (std::int32_t p = 0; p < Positions(); ++p)
        if (GroupOfPosition(p) == group) ++n;
    return n;
}

bool SkillList::Expanded(std::int32_t group) const {
    return group >= 0 && group < SkillGroupTable::kMaxGroups && expanded[static_cast<std::size_t>(group)];
}

bool SkillList::Counted(std::int32_t group) const {
    return Expanded(group);
}

// With position 0 ungrouped, position 1 in expanded group 0 and position 2 in collapsed group 1,
// the result is skill 0, header 0, skill 1, header 1.
std::vector<SkillLine> SkillList::Lines() const {
    std::vector<SkillLine> lines;
    for (std::int32_t p = 0; p < Positions(); ++p)
        if (ListedGroup(p) == -1) lines.push_back({false, p});
    for (std::int32_t g = 0; g < GroupCount(); ++g) {
        lines.push_back({true, g});
        if (!Expanded(g)) continue;
        for (std::int32_t p = 0; p < Positions(); ++p)
            if (ListedGroup(p) == g) lines.push_back({false, p});
    }
    return lines;
}

std::optional<SkillLine> SkillList::Next(const SkillLine& line) const {
    const std::vector<SkillLine> lines = Lines();
    auto at = std::find(lines.begin(), lines.end(), line);
    if (at == lines.end() || at + 1 == lines.end()) return std::nullopt;
    return *(at + 1);
}

std::optional<SkillLine> SkillList::Previous(const SkillLine& line) const {
    const std::vector<SkillLine> lines = Lines();
    auto at = std::find(lines.begin(), lines.end(), line);
    if (at == lines.end() || at == lines.begin()) return std::nullopt;
    return *(at - 1);
}

std::vector<SkillLine> SkillList::VisibleLines() const {
    std::vector<SkillLine> lines = Lines();
    auto at = std::find(lines.begin(), lines.end(), firstLine);
    // The first line can be absent, for example a dragged skill listed in a collapsed group; the
    // whole list is given then.
    if (at == lines.end()) return lines;
    return {at, lines.end()};
}

std::int32_t SkillList::CountLines() const {
    std::int32_t n = GroupCount();
    for (std::int32_t p = 0; p < Positions(); ++p)
        if (Counted(GroupOfPosition(p))) ++n;
    return n;
}

std::int32_t SkillList::CountedAbove(const SkillLine& line) const {
    std::int32_t n = 0;
    for (const SkillLine& l : Lines()) {
        if (l == line) break;
        if (l.header || Counted(ListedGroup(l.index))) ++n;
    }
    return n;
}

bool SkillList::Toggle(std::int32_t group) {
    if (group < 0 || group >= GroupCount() || SkillsIn(group) == 0) return false;
    auto& flag = expanded[static_cast<std::size_t>(group)];
    const std::int32_t n = SkillsIn(group);
    flag = !flag;
    // With three collapsed groups, expanding one that holds 5 skills takes the count from 3 to 8.
    lineCount += flag ? n : -n;
    // A collapse that hides the first visible line shows the group's header there instead.
    if (!flag && !firstLine.header && GroupOfPosition(firstLine.index) == group) {
        firstLine = {true, group};
        scrollPos = CountedAbove(firstLine);
    }
    return true;
}

bool SkillList::ScrollDown() {
    const std::optional<SkillLine> next = Next(firstLine);
    if (!next) return false;
    firstLine = *next;
    ++scrollPos;
    return true;
}

bool SkillList::ScrollUp() {
    const std::optional<SkillLine> previous = Previous(firstLine);
    if (!previous) return false;
    firstLine = *previous;
    --scrollPos;
    return true;
}

void SkillList::ScrollTo(std::int32_t value, std::int32_t range) {
    // Widened to 64 bits so the product cannot overflow. With 20 lines, value 50 of range 100
    // gives 10.
    scrollPos = range > 0 ? static_cast<std::int32_t>(std::int64_t{lineCount} * value / range) : 0;
    const std::vector<SkillLine> lines = Lines();
    if (lines.empty()) return;
    const std::size_t at =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(scrollPos, 0)), lines.size() - 1);
    firstLine = lines[at];
}

void SkillList::BeginDrag(std::int32_t position) {
    draggedPos = position;
    // Starting with the skill's own group leaves the listing unchanged until another group is
    // chosen.
    dropGroup = GroupOfPosition(position);
}

bool SkillList::SetDropGroup(std::int32_t group) {
    if (group == dropGroup) return false;
    dropGroup = group;
    return true;
}

void SkillList::CancelDrag() {
    draggedPos = -1;
    dropGroup = -2;
}

bool SkillList::Drop() {
    // Both values are copied first because `CancelDrag` clears them, and the drag must be over
    // before `CountedAbove` lists the skill by its stored group.
    const std::int32_t position = draggedPos;
    const std::int32_t target = dropGroup;
    CancelDrag();
    if (position < 0 || position >= Positions() || target < -1 || target >= GroupCount()) return false;
    const std::int32_t source = GroupOfPosition(position);
    // The first visible line never stays on a skill that leaves for another part of the list.
    if (!firstLine.header && firstLine.index == position && source != target) {
        // The next skill of the same group takes the place, otherwise the header of the following
        // group. In the last group with no later skill the line stays as it is.
        SkillLine replacement = firstLine;
        bool found = false;
        for (std::int32_t p = position + 1; p < Positions(); ++p)
            if (GroupOfPosition(p) == source) {
                replacement = {false, p};
                found = true;
                break;
            }
        if (!found && source + 1 < GroupCount()) replacement = {true, source + 1};
        firstLine = replacement;
    }
    SkillGroups().groupOf[Skills().sortedIndex[static_cast<std::size_t>(position)]] = target;
    // Only what is counted moves the count: no group is never counted, nor a collapsed one.
    lineCount += (Counted(target) ? 1 : 0) - (Counted(source) ? 1 : 0);
    scrollPos = CountedAbove(firstLine);
    return true;
}

SkillList::DeleteResult SkillList::DeleteGroup(std::int32_t group, std::int32_t& moved) {
    moved = 0;
    SkillGroupTable& table = SkillGroups();
    if (group <= 0 || group >= GroupCount()) return DeleteResult::NotAllowed;
    // Both flags are read before the shift below overwrites them.
    const bool wasExpanded = Expanded(group);
    const bool zeroExpanded = Expanded(0);
    // Deleting group 2 turns 2 into 0 and 3 into 2, while 1 and -1 stay.
    for (std::int32_t& g : table.groupOf) {
        if (g == group) {
            g = 0;
            ++moved;
        } else if (g > group) {
            --g;
        }
    }
    // `GroupCount` still gives the old count here, as `table.count` drops only after names and
    // flags have moved down.
    for (std::int32_t g = group; g + 1 < GroupCount(); ++g) {
        table.names[static_cast<std::size_t>(g)] = table.names[static_cast<std::size_t>(g + 1)];
        expanded[static_cast<std::size_t>(g)] = expanded[static_cast<std::size_t>(g + 1)];
    }
    table.names[static_cast<std::size_t>(GroupCount() - 1)].clear();
    expanded[static_cast<std::size_t>(GroupCount() - 1)] = false;
    --table.count;
    // The header goes in each case. For a group with 4 skills the count changes by -1 when both
    // groups are in the same state, by -5 when only the deleted one was expanded, and by +3 when
    // only group 0 is.
    if (wasExpanded == zeroExpanded)
        lineCount -= 1;
    else if (wasExpanded)
        lineCount -= 1 + moved;
    else
        lineCount += moved - 1;
    // The first line is found again from the scroll place, kept inside the list.
    ScrollTo(std::clamp(scrollPos, 0, std::max(lineCount - 1, 0)), lineCount);
    return DeleteResult::Deleted;
}

bool SkillList::NewGroup() {
    SkillGroupTable& table = SkillGroups();
    if (GroupCount() >= SkillGroupTable::kMaxGroups) return false;
    const std::int32_t group = GroupCount();
    // Set from the clamped count: a stored count of 0 becomes 2, since group 0 is taken to exist.
    table.count = group + 1;
    table.names[static_cast<std::size_t>(group)] = "New Group";
    expanded[static_cast<std::size_t>(group)] = false;
    firstLine = {true, group};
    // The old count is the new header's place, so it is read before the increment: with 8 lines,
    // place 8 and count 9.
    scrollPos = lineCount;
    ++lineCount;
    return true;
}

// The macro editor's rows and their list.
#include "shared/base/ui/MacroGumps.h"

#include <algorithm>
#include <memory>

#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/MouseManager.h"

namespace {

constexpr std::int32_t kActionFieldArt = 2445, kArgumentFieldArt = 2446, kDropDownArt = 2485;
constexpr std::uint16_t kFieldFont = 1, kFieldHue = 902;

// The source is asked afresh on each call, so an index stored in a row keeps its meaning only
// while the source keeps the order of its table.
std::vector<MacroSkill> OfferedSkills() {
    if (MacroChoices().skills) return MacroChoices().skills();
    std::vector<MacroSkill> skills;
    for (const std::string& name : TheMacros().names().skills) skills.push_back({name, true});
    return skills;
}

std::vector<std::string> OfferedSpells() {
    if (MacroChoices().spells) return MacroChoices().spells();
    return TheMacros().names().spells;
}

// Kind 0, the blank row, and a value outside kActionNames both give an empty name, so the action
// field of a blank row shows nothing.
std::string ActionName(std::int32_t kind) {
    if (kind <= 0 || kind >= static_cast<std::int32_t>(kActionNames.size())) return {};
    return std::string(kActionNames[static_cast<std::size_t>(kind)]);
}

// A field of the row: mode 2 is a drop-down, the others typed text.
CInputControlGump* MakeField(CGump* row, std::int32_t x, std::int32_t art, InputMode mode,
                             std::int32_t maxLength, bool editable, bool centred) {
    // The row is the field's parent, and that link brings changes back: a pick in the drop-down
    // list tells the entry's parent, which lands in the row's HandleChildChange.
    auto* field = CreateGump<CInputControlGump>(row, x, 4, 0, art, art, static_cast<std::uint8_t>(mode),
                                                maxLength, kFieldFont, kFieldHue, editable, centred, 0);
    field->m_marginY = 4;
    return field;
}

}  // namespace

// Built on the first call and shared by all rows. The reference is writable, so whoever owns the
// tables sets the two functions through it.
MacroChoiceSource& MacroChoices() {
    static MacroChoiceSource source;
    return source;
}

std::vector<MacroChoice> MacroActionChoices() {
    std::vector<MacroChoice> choices;
    // Starts at 1 because kind 0 means a row without an action. The value stored is the kind
    // itself, not the place in the list, as the two part company after the skipped Command.
    for (std::size_t kind = 1; kind < kActionNames.size(); ++kind) {
        if (static_cast<MacroKind>(kind) == MacroKind::Command) continue;
        choices.push_back({static_cast<std::int32_t>(kind), std::string(kActionNames[kind])});
    }
    // ChooseAction tests for this value before it looks at kinds, so it must not coincide with a
    // real kind.
    choices.push_back({kMacroNoneChoice, "(NONE)"});
    return choices;
}

// Each choice carries its index in the full table, not its place in the drop-down, so filtering
// and sorting do not disturb a stored argument. With skills A (usable), B (not usable) and C
// (usable), the values are 0 and 2.
std::vector<MacroChoice> MacroArgumentChoices(MacroKind kind, const std::vector<MacroSkill>& skills,
                                              const std::vector<std::string>& spells) {
    std::vector<MacroChoice> choices;
    switch (kind) {
        case MacroKind::Walk:
            for (std::size_t i = 0; i < kDirectionDisplayNames.size(); ++i)
                choices.push_back({static_cast<std::int32_t>(i), std::string(kDirectionDisplayNames[i])});
            break;
        case MacroKind::Open:
        case MacroKind::Close:
        case MacroKind::Minimize:
        case MacroKind::Maximize: {
            // For these two kinds windows 8 and 9 are left out, so the values run from 7 to 10 if
            // there are that many names. The flags are read by window index, so kWindowNames may
            // not outgrow kMinimisableWindows.
            const bool minimising = kind == MacroKind::Minimize || kind == MacroKind::Maximize;
            for (std::size_t i = 0; i < kWindowNames.size(); ++i)
                if (!minimising || kMinimisableWindows[i])
                    choices.push_back({static_cast<std::int32_t>(i), std::string(kWindowNames[i])});
            break;
        }
        case MacroKind::UseSkill:
            for (std::size_t i = 0; i < skills.size(); ++i)
                if (skills[i].usable) choices.push_back({static_cast<std::int32_t>(i), skills[i].name});
            // Sorted by name for display only; each value moves with its name. Equal names stay in
            // index order.
            std::stable_sort(choices.begin(), choices.end(),
                             [](const MacroChoice& a, const MacroChoice& b) { return a.name < b.name; });
            break;
        case MacroKind::CastSpell:
            for (std::size_t i = 0; i < spells.size() && !spells[i].empty(); ++i)
                choices.push_back({static_cast<std::int32_t>(i), CutAtParenthesis(spells[i])});
            break;
        case MacroKind::ArmDisarm:
            // Values start at 1 because entry 0 of the hand names is empty; ChooseAction sets 1 as
            // the first argument for the same reason.
            choices.push_back({1, std::string(kHandDisplayNames[1])});
            choices.push_back({2, std::string(kHandDisplayNames[2])});
            break;
        default:
            break;
    }
    return choices;
}

// Decides both which field BuildArgumentFields makes and whether Action passes the text on.
// Command is included although the action drop-down does not offer it, so a row created with that
// kind still gets its text field.
bool MacroKindTakesText(MacroKind kind) {
    switch (kind) {
        case MacroKind::Say:
        case MacroKind::Emote:
        case MacroKind::Whisper:
        case MacroKind::Yell:
        case MacroKind::Delay:
        case MacroKind::Command:
            return true;
        default:
            return false;
    }
}

// Rows.

CMacroCmdGump::CMacroCmdGump(std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t param,
                             std::string text)
    : CGump(x, y, nullptr, nullptr, 1, kWidth, kHeight),
      m_kind(kind),
      m_param(param),
      m_text(std::move(text)) {
    m_debugName = "macro cmd gump";
    m_pitch = m_width;
    m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(kWidth), static_cast<std::uint16_t>(kHeight));
    m_actionEntry = MakeField(this, 4, kActionFieldArt, InputMode::DropDown, 16, false, true);
    // The field is filled directly instead of through ChooseAction, which would reset the argument
    // given to the constructor and report to a parent.
    m_actionEntry->m_value = kind;
    m_actionEntry->m_text = ActionName(kind);
    m_actionEntry->Redraw();
    // BuildArgumentFields sets m_param to the first usable skill for UseSkill. Without this copy,
    // a row made for skill 5 would come up as skill 0 whenever skill 0 is usable.
    const std::int32_t keptParam = m_param;
    const std::string keptText = m_text;
    BuildArgumentFields();
    m_param = keptParam;
    m_text = keptText;
    if (m_argumentChoice) {
        m_argumentChoice->m_value = m_param;
        m_argumentChoice->m_text = ArgumentName(m_param);
        m_argumentChoice->Redraw();
    }
    if (m_argumentText) {
        // Only the text shown in the field is cut; m_text keeps its full length here.
        m_argumentText->m_text = m_text.substr(0, static_cast<std::size_t>(kInputTextMax));
        m_argumentText->Redraw();
    }
}

std::string CMacroCmdGump::ArgumentName(std::int32_t value) const {
    const auto kind = static_cast<MacroKind>(m_kind);
    if (kind == MacroKind::UseSkill) {
        // The first usable skill at or after the index.
        const std::vector<MacroSkill> skills = OfferedSkills();
        // A negative value starts the search at 0. If skill 1 is not usable and skill 2 is, value
        // 1 gives the name of skill 2, while m_param itself stays 1.
        for (std::size_t i = static_cast<std::size_t>(std::max(value, 0)); i < skills.size(); ++i)
            if (skills[i].usable) return skills[i].name;
        return {};
    }
    // The skills may be left empty because UseSkill has been dealt with above. A value that is not
    // offered, or a kind without choices, ends in an empty name.
    for (const MacroChoice& choice : MacroArgumentChoices(kind, {}, OfferedSpells()))
        if (choice.value == value) return choice.name;
    return {};
}

// Leaves at most one of the two argument fields in place, so callers must test both pointers
// afterwards. For UseSkill it also changes m_param.
void CMacroCmdGump::BuildArgumentFields() {
    if (m_argumentChoice) DeleteGump(m_argumentChoice);
    if (m_argumentText) DeleteGump(m_argumentText);
    // Cleared at once because the early returns below may leave without making a new field, and
    // HandleChildChange and SetText would otherwise use a deleted one.
    m_argumentChoice = nullptr;
    m_argumentText = nullptr;
    const std::int32_t x = m_actionEntry->m_x + m_actionEntry->m_width + 4;
    const auto kind = static_cast<MacroKind>(m_kind);
    if (MacroKindTakesText(kind)) {
        m_argumentText = MakeField(this, x, kArgumentFieldArt, InputMode::Text, 80, true, false);
        m_argumentText->m_marginX = 10;
        m_argumentText->Redraw();
        return;
    }
    switch (kind) {
        case MacroKind::Walk:
        case MacroKind::Open:
        case MacroKind::Close:
        case MacroKind::Minimize:
        case MacroKind::Maximize:
        case MacroKind::UseSkill:
        case MacroKind::CastSpell:
        case MacroKind::ArmDisarm:
            break;
        default:
            return;
    }
    m_argumentChoice = MakeField(this, x, kArgumentFieldArt, InputMode::DropDown, 16, false, true);
    if (kind == MacroKind::UseSkill) {
        // The first usable skill, by its index.
        const std::vector<MacroSkill> skills = OfferedSkills();
        const auto first =
            std::find_if(skills.begin(), skills.end(), [](const MacroSkill& s) { return s.usable; });
        // The index counts unusable skills too: with the first two unusable and the third usable
        // it is 2. With none usable it is 0 and the field shows an empty name.
        m_param = first == skills.end() ? 0 : static_cast<std::int32_t>(first - skills.begin());
    }
    m_argumentChoice->m_value = m_param;
    m_argumentChoice->m_text = ArgumentName(m_param);
    m_argumentChoice->Redraw();
}

void CMacroCmdGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    m_held = true;
    if (m_parent) m_parent->BringToFront(false);
}

void CMacroCmdGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_held = false;
    MouseManager::SetCapture(nullptr);
}

// The sender is recognised by its pointer. The field already holds the new value or text, so the
// methods called here mostly just take it over into the row.
void CMacroCmdGump::HandleChildChange(CGump* child) {
    if (child == nullptr) return;
    if (child == m_actionEntry) {
        // May delete the row: nothing of it is touched afterwards.
        ChooseAction(m_actionEntry->m_value);
    } else if (child == m_argumentChoice) {
        ChooseArgument(m_argumentChoice->m_value);
    } else if (child == m_argumentText) {
        SetText(m_argumentText->m_text);
    }
}

void CMacroCmdGump::HandleDropDown(CGump* field) {
    auto* entry = dynamic_cast<CInputControlGump*>(field);
    // Only the row's own two drop-downs open a list. A missing argument field cannot match by
    // accident, since entry is known not to be null by then.
    if (entry == nullptr || (entry != m_actionEntry && entry != m_argumentChoice)) return;
    const auto kind = static_cast<MacroKind>(m_kind);
    std::vector<MacroChoice> items;
    std::uint8_t visibleRows = 10;
    if (entry == m_actionEntry) {
        items = MacroActionChoices();
    } else {
        items = MacroArgumentChoices(kind, OfferedSkills(), OfferedSpells());
        const bool allRows = kind == MacroKind::Walk || kind == MacroKind::Open || kind == MacroKind::Close ||
                             kind == MacroKind::Minimize || kind == MacroKind::Maximize;
        if (allRows) visibleRows = 0;
    }
    // The list has no parent, so its position is in screen coordinates. The field's lower left
    // corner is converted in place: a corner at (100, 200) puts the list at (98, 201).
    std::int32_t left = 0, bottom = entry->m_height;
    entry->GumpToScreenCoords(left, bottom);
    auto* list = CreateGump<CListBoxControlGump>(nullptr, left - 2, bottom + 1, kDropDownArt, 0, 0,
                                                 kFieldFont, kFieldHue, visibleRows);
    for (const MacroChoice& item : items) list->AddItem(item.value, item.name.c_str());
    // Painted only once all items are in, as the whole list is drawn in one go.
    list->Redraw(-1);
    list->m_visible = 1;
    list->m_ownerEntry = entry;
    // The button went down on the field, but this list picks on release. The capture sends that
    // release to the list.
    MouseManager::SetCapture(list);
    // The item under the pointer lights at once.
    std::int32_t mx = 0, my = 0;
    // A drag is simulated at the current pointer position, because a release may come before the
    // mouse moves and the list starts with no item selected.
    MouseManager::GetMousePos(mx, my);
    list->ScreenToGumpCoords(mx, my);
    list->HandleMouseDrag(mx, my);
}

void CMacroCmdGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    if (m_parent) m_parent->HandleRButtonUp(0, 0);
}

MacroAction CMacroCmdGump::Action() const {
    MacroAction action;
    action.kind = static_cast<MacroKind>(m_kind);
    action.param = m_param;
    // Text held by a row of another kind is left out: a Walk row created with some text yields an
    // action with its direction and no text.
    if (MacroKindTakesText(action.kind) || action.kind == MacroKind::UseSkill ||
        action.kind == MacroKind::CastSpell)
        action.text = m_text;
    return action;
}

// Call this last, when kind, argument and fields are settled: the list may add a blank row in
// response and passes the news to its own parent, which may then read Actions.
void CMacroCmdGump::Report() {
    if (m_parent) m_parent->HandleChildChange(this);
}

void CMacroCmdGump::ChooseAction(std::int32_t value) {
    if (value == kMacroNoneChoice) {
        // The row goes away with the call: nothing of it is touched afterwards.
        CGump* list = m_parent;
        if (auto* macros = dynamic_cast<CMacroListGump*>(list)) {
            macros->RemoveRow(this);
            macros->HandleChildChange(nullptr);
        }
        return;
    }
    // A refused value puts the row's current action back into the field and reports nothing. Value
    // 0 is accepted and turns the row blank, without argument fields.
    if (value < 0 || value >= static_cast<std::int32_t>(kMacroKindCount)) {
        m_actionEntry->m_value = m_kind;
        m_actionEntry->m_text = ActionName(m_kind);
        m_actionEntry->Redraw();
        return;
    }
    m_kind = value;
    // A new kind starts on its first argument.
    m_param = 0;
    m_text.clear();
    if (static_cast<MacroKind>(value) == MacroKind::ArmDisarm) m_param = 1;
    // After a pick from the drop-down the field is already up to date; this serves calls from
    // elsewhere and a field that has the value but no name.
    if (m_actionEntry->m_value != value || m_actionEntry->m_text.empty()) {
        m_actionEntry->m_value = value;
        m_actionEntry->m_text = ActionName(value);
        m_actionEntry->Redraw();
    }
    BuildArgumentFields();
    Report();
}

void CMacroCmdGump::ChooseArgument(std::int32_t value) {
    m_param = value;
    if (m_argumentChoice && m_argumentChoice->m_value != value) {
        m_argumentChoice->m_value = value;
        m_argumentChoice->m_text = ArgumentName(value);
        m_argumentChoice->Redraw();
    }
    Report();
}

// Taken by value, since HandleChildChange passes the field's own string and the field may be
// rewritten below. An 85-character text is cut to 80, and the field is then set to the cut
// version.
void CMacroCmdGump::SetText(std::string text) {
    if (text.size() > 80) text.resize(80);
    m_text = std::move(text);
    if (m_argumentText && m_argumentText->m_text != m_text) {
        m_argumentText->m_text = m_text;
        m_argumentText->Redraw();
    }
    Report();
}

// The list.

CMacroListGump::CMacroListGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               std::int32_t art)
    : CGump(x, y, nullptr, nullptr, 1, width, height) {
    m_debugName = "macro list gump";
    m_artId = art;
    m_pitch = m_width;
    // A negative size would wrap in the 16-bit type, -8 becoming 65528, so it is raised to 0
    // first.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(width, 0)),
                                               static_cast<std::uint16_t>(std::max(height, 0)));
    auto up = std::make_unique<CButtonGump>(
        width - 8, 4, 0, ButtonKind::AutoRepeat, 0, [this](CButtonGump&) { ScrollUp(); }, 2435, 2436);
    auto down = std::make_unique<CButtonGump>(
        width - 8, height - 14, 0, ButtonKind::AutoRepeat, 0, [this](CButtonGump&) { ScrollDown(); }, 2437,
        2438);
    // Hidden at first, as no row can lie above the top until ScrollDown has moved one there.
    up->m_visible = 0;
    m_up = up.get();
    m_down = down.get();
    up.release()->AddTo(this);
    down.release()->AddTo(this);
}

std::vector<CMacroCmdGump*> CMacroListGump::Rows() const {
    std::vector<CMacroCmdGump*> rows;
    for (CGump* child = m_firstChild; child; child = child->m_next)
        if (child->IsMacroCmdGump()) rows.push_back(static_cast<CMacroCmdGump*>(child));
    // Order comes from m_y, not from the child chain, which also holds the buttons. The callers
    // rely on back() being the lowest row.
    std::sort(rows.begin(), rows.end(), [](const CGump* a, const CGump* b) { return a->m_y < b->m_y; });
    return rows;
}

std::vector<MacroAction> CMacroListGump::Actions() const {
    std::vector<MacroAction> actions;
    for (const CMacroCmdGump* row : Rows())
        if (row->kind() != 0) actions.push_back(row->Action());
    return actions;
}

void CMacroListGump::ShowByPlace(CMacroCmdGump& row) const {
    // A row shows only if it fits entirely. In a list 100 high, y = 66 ends at 92 and shows, while
    // y = 92 would end at 118 and is hidden, as is y = -12.
    row.m_visible = (row.m_y > 0 && row.m_y + kRowStep < m_height) ? 1 : 0;
}

// Goes one step below the lowest row wherever scrolling has put it: 14, 40, 66 in a fresh list.
// kMaxRows is not checked here; that is left to the caller.
void CMacroListGump::AddRow(std::int32_t kind, std::int32_t param, std::string text) {
    const std::vector<CMacroCmdGump*> rows = Rows();
    const std::int32_t y = rows.empty() ? kFirstRowY : rows.back()->m_y + kRowStep;
    auto row = std::make_unique<CMacroCmdGump>(10, y, kind, param, std::move(text));
    row->m_visible = (y < 8 || y + kRowStep > m_height) ? 0 : 1;
    row.release()->AddTo(this);
    if (!rows.empty()) m_down->m_visible = 1;
}

void CMacroListGump::RemoveRow(CMacroCmdGump* row) {
    const std::vector<CMacroCmdGump*> rows = Rows();
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) return;
    // The first-made row is the back-most child.
    CGump* backMost = m_lastChild;
    while (backMost && !backMost->IsMacroCmdGump()) backMost = backMost->m_prev;
    // Must be worked out before the deletion. Removing the lowest row brings a blank one in its
    // place, so a removal never leaves the list without rows.
    const bool wasLowest = row == rows.back();
    const bool fullWithAction = static_cast<std::int32_t>(rows.size()) == kMaxRows && backMost &&
                                static_cast<CMacroCmdGump*>(backMost)->kind() != 0;
    // Closes the gap: with rows at 14, 40 and 66, removing the one at 40 moves the last from 66 to
    // 40.
    for (CMacroCmdGump* below : rows) {
        if (below->m_y <= row->m_y) continue;
        const std::int32_t oldY = below->m_y;
        below->m_y -= kRowStep;
        below->m_visible = (oldY >= 0 && oldY < m_height) ? 1 : 0;
    }
    DeleteGump(row);
    // AddRow reads the rows again to find its place, so it has to follow both the deletion and the
    // shift.
    if (wasLowest || fullWithAction) AddRow(0, 0, {});
}

void CMacroListGump::HandleChildChange(CGump* child) {
    if (child) {
        const std::vector<CMacroCmdGump*> rows = Rows();
        // A report from the lowest row means the blank one has been used, so a new one follows: a
        // change at 66 adds a row at 92. With ten rows none is added.
        if (!rows.empty() && rows.back() == child && static_cast<std::int32_t>(rows.size()) <= kMaxRows - 1)
            AddRow(0, 0, {});
    }
    if (m_parent) m_parent->HandleChildChange(this);
}

void CMacroListGump::ScrollUp() {
    const std::vector<CMacroCmdGump*> rows = Rows();
    // Rows start at 14 and move in steps of 26, so one is never at exactly 0: the first step down
    // takes 14 to -12, and this step takes it back.
    const auto above = std::count_if(rows.begin(), rows.end(), [](const CGump* r) { return r->m_y < 0; });
    if (above == 0) return;
    for (CMacroCmdGump* row : rows) {
        row->m_y += kRowStep;
        ShowByPlace(*row);
    }
    // The count was taken before the move, so 1 means that the last hidden row above has just come
    // into place.
    if (above == 1) m_up->m_visible = 0;
    m_down->m_visible = 1;
}

void CMacroListGump::ScrollDown() {
    const std::vector<CMacroCmdGump*> rows = Rows();
    const auto below = std::count_if(rows.begin(), rows.end(), [](const CGump* r) { return r->m_y > 0; });
    // Keeps the lowest row from leaving the top. Rows at 14, 40, 66 go to -12, 14, 40 and then to
    // -38, -12, 14; now only one is below 0 and a third call does nothing.
    if (below < 2) return;
    for (CMacroCmdGump* row : rows) {
        row->m_y -= kRowStep;
        ShowByPlace(*row);
    }
    if (below == 2) m_down->m_visible = 0;
    m_up->m_visible = 1;
}

// The skills window.
#include "shared/base/gumps/SkillGump.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/SpanTarget.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/ToggleControl.h"

namespace {
// Gump art numbers, passed as they are to the art lookup and the buttons. Changing one also moves
// the layout where its height or width is measured, since the list's bottom and several drawing
// positions are derived from those sizes.
constexpr std::int32_t kBackground = 2080, kWideBackground = 8000, kMinimised = 2105;
constexpr std::int32_t kUseArt = 2103, kUseHoverArt = 2104;
constexpr std::int32_t kExpandedArt = 2086, kCollapsedArt = 2087, kLeaderArt = 2101;
constexpr std::int32_t kMinimiseArt = 2093, kResizeArt = 2094, kResizeHoverArt = 2095;
constexpr std::int32_t kTitleArt = 2100, kNewGroupLabelArt = 2102, kRuleArt = 2091;
constexpr std::int32_t kMinimumHeight = 220;
// The pitch of the list. RedrawList, LayoutLineButtons and LineAt each step by it from m_listTop +
// 2, so text, buttons and click areas line up only while all three use the same start, step and
// cutoff.
constexpr std::int32_t kLineHeight = 17;
constexpr std::int32_t kHeaderFont = 6, kSkillFont = 9, kTotalFont = 3;
constexpr std::uint16_t kSkillHue = 648, kTotalHue = 101;
constexpr std::int32_t kDeleteKey = 0xE02E, kEndKey = 0xE023;
constexpr std::uint16_t kHighlight = RGBToPixel16(169, 152, 99);
// Tag put into m_buttonValue of the lock and use buttons so that ClearLineButtons can tell them
// from the window's fixed buttons. A fixed child given this value would be deleted at the next
// redraw.
constexpr std::int32_t kLineButtonValue = 0x5EED;

// Plain flag read and written through SetSkillGumpRequested and IsSkillGumpRequested; opening a
// window here does not change it.
bool g_requested = false;
// The newest window of another mobile, which the list that opened it fills.
CSkillGump* g_separate = nullptr;

// The sizes start at zero, so art whose size is not filled in measures 0. Callers that allocate a
// picture or step by the result raise it to at least 1.
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}
std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
bool ArtExists(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    return GetGumpArtSize(art, w, h) && w > 0 && h > 0;
}

std::int32_t TextWidth(std::int32_t font, const std::string& text) {
    return FontManager::GetStringWidthN(font, static_cast<std::int32_t>(text.size()), text.c_str());
}

// Skill numbers are kept in tenths: 753 gives "75.3" and 1000 gives "100.0".
std::string Tenths(std::int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", value / 10, value % 10);
    return text;
}

// Cycles 0, 1, 2 and back to 0. A value above 2 is returned unchanged, so an unknown state is not
// turned into a known one.
std::uint8_t NextLock(std::uint8_t lock) {
    return lock < 2 ? static_cast<std::uint8_t>(lock + 1) : lock == 2 ? 0 : lock;
}

// Lock state 2 shares its picture with any unknown state through the default branch.
std::int32_t LockArt(std::uint8_t lock) {
    switch (lock) {
        case 0:
            return 2436;
        case 1:
            return 2438;
        default:
            return 2092;
    }
}

// The third number is the pitch: a block's rows follow each other without padding, so it equals
// the width.
SpanTarget TargetOf(PixelBlock& block) {
    return SpanTarget(plat::Surface16{block.width, block.height, block.width, block.pixels});
}

// Right and bottom are exclusive. The rectangle is cut to the block first, so one lying partly
// outside fills its visible part and an empty or reversed one writes nothing.
void FillRect(PixelBlock& block, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              std::uint16_t colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min<std::int32_t>(right, block.width);
    bottom = std::min<std::int32_t>(bottom, block.height);
    for (std::int32_t y = top; y < bottom; ++y)
        for (std::int32_t x = left; x < right; ++x)
            block.pixels[static_cast<std::size_t>(y) * block.width + static_cast<std::size_t>(x)] = colour;
}
}  // namespace

// Returns a reference so that callers can assign the window through it. OpenSkillsWindow sets it
// and the window's destructor sets it back to null, which keeps it from pointing at a deleted
// window.
CSkillGump*& PlayerSkillGump() {
    static CSkillGump* gump = nullptr;
    return gump;
}
void SetSkillGumpRequested(bool requested) {
    g_requested = requested;
}
bool IsSkillGumpRequested() {
    return g_requested;
}
std::int32_t& LastSkillUsed() {
    static std::int32_t skill = 0;
    return skill;
}

// An empty report line means there is nothing to tell, and then no message is shown.
void ReportSkillChange(std::size_t skill, std::uint16_t newValue) {
    const std::string line = SkillChangeReport(skill, newValue, Config().skillReportDiff);
    if (!line.empty()) ShowSystemMessage(88, 3, line.c_str());
}

// Builds both pictures first, then the child controls, and draws the list last, because RedrawList
// needs the frame, m_listBottom and the thumb. The window starts writable;
// OpenSeparateSkillsWindow makes its own read-only afterwards.
CSkillGump::CSkillGump(std::int32_t x, std::int32_t y) : CGump(x, y, nullptr, nullptr, 2, kWidth, kHeight) {
    m_debugName = "skill gump";
    // The hook is shared by all skill windows, so the first one installs it and later ones find it
    // set. It captures no window: the gump it is called with is the one that ends its name
    // editing.
    auto& loseFocus = CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::Skill)];
    if (!loseFocus)
        loseFocus = [](CGump& gump) {
            if (auto* skills = dynamic_cast<CSkillGump*>(&gump)) skills->OnLoseFocus();
        };
    LoadSkillNames();
    m_list.Reset();
    // With the wide background present, its art also decides the window's width; otherwise the
    // width given to the base class stays. The width is then held at 1 or more so that the frame
    // is never allocated without columns.
    const bool wide = ArtExists(kWideBackground);
    m_artId = wide ? kWideBackground : kBackground;
    if (wide) m_width = ArtWidth(kWideBackground);
    m_width = std::max(m_width, 1);
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    // Frame 1 is the minimised picture. It is drawn once here and keeps its own size, since
    // RedrawList and Resize touch frame 0 alone.
    const std::int32_t mw = std::max(ArtWidth(kMinimised), 1), mh = std::max(ArtHeight(kMinimised), 1);
    m_frames[1] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(mw), static_cast<std::uint16_t>(mh));
    DrawGumpArt(SpanCopy, kMinimised, 0, 0, m_frames[1]->Pixels(), mw, mh);
    m_minimizedWidth = mw;
    m_minimizedHeight = mh;
    // Resize repeats this formula, so the two must change together. The value bounds the drawn
    // lines, the line buttons, the hit test and the scrolling during a drag.
    m_listBottom = m_height - ArtHeight(kResizeArt) - 70;
    auto self = this;
    CreateGump<CButtonGump>(
        this, 137, 0, 0, ButtonKind::Push, 0, [self](CButtonGump&) { self->Minimize(); }, kMinimiseArt,
        kMinimiseArt);
    CreateGump<CButtonGump>(
        this, 294, 56, 0, ButtonKind::AutoRepeat, 0, [self](CButtonGump&) { self->ScrollUp(); }, 2084, 2084);
    CreateGump<CButtonGump>(
        this, 60, m_height - 56, 0, ButtonKind::Push, 0, [self](CButtonGump&) { self->NewGroup(); }, 2106,
        2106);
    CreateGump<CButtonGump>(
        this, 294, m_height - ArtHeight(kResizeArt) - 66, 0, ButtonKind::AutoRepeat, 0,
        [self](CButtonGump&) { self->ScrollDown(); }, 2085, 2085);
    auto* grip = CreateGump<CButtonGump>(
        this, 137, m_height - ArtHeight(kResizeArt) - 3, 0, ButtonKind::Push, 0,
        [self](CButtonGump&) { self->OpenResizeGump(); }, kResizeArt, kResizeArt);
    grip->m_artHover = kResizeHoverArt;
    m_thumb = CreateGump<CThumbGump>(this, m_width - 50, 72, true, m_listBottom, 0, 2088);
    m_showRealToggle = CreateGump<CToggleControlGump>(this, 200, 32, 0, 210, 211, 1, std::uint16_t{902},
                                                      "Show Real", false, 210, 211);
    RedrawList();
    m_readOnly = false;
}

// Widths are rounded up to a multiple of 8, so 313 becomes (313 + 7) / 8 * 8 = 320. The upper
// limits, 0xFFF8 being the largest such multiple, keep both sizes within the 16 bits the picture
// block takes.
void CSkillGump::Resize(std::int32_t width, std::int32_t height, std::int32_t) {
    width = std::clamp((width + 7) / 8 * 8, 8, 0xFFF8);
    height = std::clamp(height, 1, 0xFFFF);
    const std::int32_t dw = width - m_width, dh = height - m_height;
    // Children beyond the middle of the old size move with the right or bottom edge, the others
    // stay. Going from width 320 to 336, a child at x 200 moves to 216 and one at 137 keeps its
    // place. The loop must run before m_width and m_height change. The thumb is stretched instead:
    // its lower limit moves, but never above its upper one.
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (child == m_thumb) {
            m_thumb->m_maxY = std::max(m_thumb->m_maxY + dh, m_thumb->m_minY);
            continue;
        }
        if (child->m_x > m_width / 2) child->m_x += dw;
        if (child->m_y > m_height / 2) child->m_y += dh;
    }
    m_width = m_pitch = width;
    m_height = height;
    // The new block replaces the old picture, so the list has to be redrawn in full before the
    // window shows anything again.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    m_listBottom = m_height - ArtHeight(kResizeArt) - 70;
    RedrawList();
}

// The current width is passed with both the least and the greatest height, so the width has no
// room to change. The greatest height leaves 20 pixels between the window and the bottom of the
// screen.
void CSkillGump::OpenResizeGump() {
    ::OpenResizeGump(*this, m_width, kMinimumHeight, m_width, CGumpManager::WindowHeight() - m_y - 20, 0);
}

// The toggle has already changed its state when this is called, so the new state is read from it
// rather than flipped here.
void CSkillGump::HandleChildChange(CGump* child) {
    if (child != nullptr && child == m_showRealToggle) SetShowReal(m_showRealToggle->m_isOn);
}

// A name still being typed is stored and saved before the window goes. The two window pointers are
// cleared only if they name this window, because a newer separate window may have taken g_separate
// in the meantime.
CSkillGump::~CSkillGump() {
    EndNameEditing();
    if (PlayerSkillGump() == this) PlayerSkillGump() = nullptr;
    if (g_separate == this) g_separate = nullptr;
}

// Chooses between the window's own arrays and the player's skill table for values, bases and
// locks. It does not redraw; the caller has to ask for that.
void CSkillGump::SetUsesLocalValues(bool local) {
    m_usesLocalValues = local;
}

// Fills the window's own arrays without redrawing, so that a whole list can be set before one call
// of RedrawSkillList. Indices past the table are ignored.
void CSkillGump::SetSkillValues(std::size_t skill, std::uint16_t value, std::uint16_t base,
                                std::uint16_t lock) {
    if (skill >= SkillTables::kSkillCount) return;
    m_localValue[skill] = value;
    m_localBase[skill] = base;
    m_localLock[skill] = lock;
}

// "Show Real" wins over the choice of source: it shows the base value, which BaseValue then takes
// from the window's arrays or the player's table.
std::uint16_t CSkillGump::ShownValue(std::size_t skill) const {
    if (skill >= SkillTables::kSkillCount) return 0;
    if (m_showReal) return BaseValue(skill);
    return m_usesLocalValues ? m_localValue[skill] : Skills().values[skill];
}

std::uint16_t CSkillGump::BaseValue(std::size_t skill) const {
    if (skill >= SkillTables::kSkillCount) return 0;
    return m_usesLocalValues ? m_localBase[skill] : Skills().secondValues[skill];
}

std::uint8_t CSkillGump::LockOf(std::size_t skill) const {
    if (skill >= SkillTables::kSkillCount) return 0;
    return m_usesLocalValues ? static_cast<std::uint8_t>(m_localLock[skill]) : Skills().locks[skill];
}

// Sums base values whether or not "Show Real" is on, so the toggle changes the lines but not the
// total. Bases of 500 and 250 add up to 750, drawn as "75.0".
std::int32_t CSkillGump::Total() const {
    std::int32_t sum = 0;
    for (std::size_t s = 0; s < SkillTables::kSkillCount; ++s) sum += BaseValue(s);
    return sum;
}

void CSkillGump::SetShowReal(bool on) {
    m_showReal = on;
    RedrawList();
}

// Collects first and deletes afterwards, so the walk never reads m_next from a child that is
// already gone.
void CSkillGump::ClearLineButtons() {
    std::vector<CGump*> doomed;
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next)
        if (child->m_buttonValue == kLineButtonValue) doomed.push_back(child);
    for (CGump* child : doomed) DeleteGump(child);
}

// Rebuilds the buttons from nothing for the lines now visible, which is how they follow scrolling,
// collapsing and changed locks. RedrawList calls it each time, so it must not call RedrawList
// itself.
void CSkillGump::LayoutLineButtons() {
    ClearLineButtons();
    auto self = this;
    std::int32_t top = m_listTop + 2;
    for (const SkillLine& line : m_list.VisibleLines()) {
        if (top + 15 > m_listBottom - 2) break;
        if (!line.header) {
            // A skill line carries its position in sorted order, not the skill number. The button
            // callbacks and the packets need the number, so it is looked up here and captured by
            // value; the line itself belongs to this layout pass.
            const std::int32_t skill = Skills().sortedIndex[static_cast<std::size_t>(line.index)];
            CButtonGump* lock = CreateGump<CButtonGump>(
                this, m_listRight + 24, top, 0, ButtonKind::Push, 0,
                [self, skill](CButtonGump&) { self->LockClicked(skill); },
                LockArt(LockOf(static_cast<std::size_t>(skill))),
                LockArt(LockOf(static_cast<std::size_t>(skill))));
            lock->m_buttonValue = kLineButtonValue;
            lock->m_value = skill;
            // Bit 0 of the use flags decides whether the skill gets a use button; without it the
            // line has a lock alone.
            if ((Skills().useFlags[static_cast<std::size_t>(skill)] & 1) != 0) {
                CButtonGump* use = CreateGump<CButtonGump>(
                    this, m_listLeft + 8, top + 1, 0, ButtonKind::Push, 0,
                    [self, skill](CButtonGump&) { self->UseSkill(skill); }, kUseArt, kUseArt);
                use->m_artHover = kUseHoverArt;
                use->m_buttonValue = kLineButtonValue;
                use->m_value = skill;
            }
        }
        top += kLineHeight;
    }
}

// Paints the whole of frame 0 again: background, fixed labels, visible lines, then the buttons,
// the thumb and the total. Whatever changes the list, a lock, the selection or the size calls this
// afterwards, as nothing is repainted in part.
void CSkillGump::RedrawList(std::int32_t) {
    if (!m_frames[0]) return;
    PixelBlock& frame = *m_frames[0];
    // Pixel 0 counts as transparent in drawing and in HitTest, so clearing to it keeps the space
    // around the scroll's shape open.
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    const std::int32_t topHeight = ArtHeight(kMinimiseArt), gripHeight = ArtHeight(kResizeArt);
    DrawTiledScroll(m_artId, 2, frame, topHeight - 1, gripHeight);
    DrawGumpArt(SpanCopyNonZero, kTitleArt, 118, topHeight + 10, frame.Pixels(), m_width, m_height);
    DrawGumpArt(SpanCopyNonZero, kNewGroupLabelArt, 30, m_height - gripHeight - 56, frame.Pixels(), m_width,
                m_height);
    DrawGumpArt(SpanCopyNonZero, kRuleArt, 30, topHeight + 36, frame.Pixels(), m_width, m_height);
    DrawGumpArt(SpanCopyNonZero, kRuleArt, 31, m_height - gripHeight - 70, frame.Pixels(), m_width, m_height);
    const SpanTarget target = TargetOf(frame);
    const ClipRect all{0, 0, m_width, m_height};
    std::int32_t textWidth = 0, textHeight = 0, depth = 0;
    // Only the depth is used. It shifts the text down within its line, and headers and skills
    // share this one value although their fonts differ.
    FontManager::CalcInfo(kSkillFont, "Aq", textWidth, textHeight, depth);
    std::int32_t top = m_listTop + 2;
    for (const SkillLine& line : m_list.VisibleLines()) {
        // A line that does not fit is left out whole. With m_listBottom at 200 the last allowed
        // top is 183, because 183 + 15 just reaches 198.
        if (top + 15 > m_listBottom - 2) break;
        const std::int32_t bottom = std::min(top + 16, m_listBottom - 2);
        if (line.header) {
            const std::int32_t g = line.index;
            const std::string& name = SkillGroups().names[static_cast<std::size_t>(g)];
            const bool editing = m_editingName && m_selectedGroup == g;
            // Rounded up to an even width: 37 becomes 38 and 38 stays. The highlight and the start
            // of the leader both follow from it.
            const std::int32_t width = (TextWidth(kHeaderFont, name) + 1) & ~1;
            // A header is lit when it is selected, or when a dragged skill would land in it while
            // it is collapsed. During editing the bar runs across the list, behind the name field.
            if (g == m_selectedGroup ||
                (m_list.draggedPos >= 0 && m_list.dropGroup == g && !m_list.Expanded(g)))
                FillRect(frame, m_listLeft + 16, top, editing ? m_listRight - 2 : m_listLeft + 16 + width,
                         bottom, kHighlight);
            // An empty group gets no arrow. The arrow starts one pixel above its line, so it is
            // clipped to the list's top and bottom.
            if (m_list.SkillsIn(g) > 0)
                DrawGumpArtClipped(SpanCopyNonZero, m_list.Expanded(g) ? kExpandedArt : kCollapsedArt,
                                   {0, m_listTop, m_width, m_listBottom}, m_listLeft, top - 1, frame.Pixels(),
                                   m_width, m_height);
            // While the name is edited, the input field shows the text, so drawing the stored name
            // and its leader here would put a second copy behind it.
            if (!editing) {
                FontManager::DrawString(m_listLeft + 16, top + depth, kHeaderFont, 0, name.c_str(), target,
                                        {0, 0, m_listRight - 2, m_height});
                // At least 1, or the loop would never advance when the leader art is missing. Only
                // whole pieces are drawn, the last ending at least 12 pixels before the list's
                // right edge.
                const std::int32_t leaderWidth = std::max(ArtWidth(kLeaderArt), 1);
                for (std::int32_t x = m_listLeft + 20 + width; x + leaderWidth <= m_listRight - 12;
                     x += leaderWidth)
                    DrawGumpArt(SpanCopyNonZero, kLeaderArt, x, top + 4, frame.Pixels(), m_width, m_height);
            }
        } else {
            const std::size_t skill = Skills().sortedIndex[static_cast<std::size_t>(line.index)];
            // The dragged line is compared by sorted position, the same kind of index that
            // HandleLButtonDown stored and passed to BeginDrag.
            if (line.index == m_list.draggedPos) {
                std::int32_t right = m_width - 50;
                // The exclusive right edge is made odd: a width of 320 gives 270, which becomes
                // 269.
                if (right % 2 == 0) --right;
                FillRect(frame, m_listLeft + 22, top, right, bottom, kHighlight);
            }
            FontManager::DrawString(m_listLeft + 22, top + depth, kSkillFont, kSkillHue,
                                    Skills().names[skill].c_str(), target, {0, 0, m_width - 90, m_height});
            // Values are aligned on the right by measuring the text and starting that far left of
            // m_width - 74.
            const std::string value = Tenths(ShownValue(skill));
            FontManager::DrawString(m_width - 74 - TextWidth(kSkillFont, value), top + depth, kSkillFont,
                                    kSkillHue, value.c_str(), target, all);
        }
        top += kLineHeight;
    }
    LayoutLineButtons();
    if (m_thumb != nullptr) m_thumb->SetPosition(m_list.scrollPos, m_list.lineCount);
    const std::string total = Tenths(Total());
    FontManager::DrawString(m_width - 110, m_height - 42, kTotalFont, kTotalHue, total.c_str(), target, all);
}

// Width of the clickable part of a line, used by LineAt. For a skill it measures a text of its
// own, the name, a dash and the shown value with a percent sign, which is not the text that is
// drawn. Bit 1 of the use flags adds 30 pixels.
std::int32_t CSkillGump::LineHit(const SkillLine& line) const {
    if (line.header)
        return TextWidth(kHeaderFont, SkillGroups().names[static_cast<std::size_t>(line.index)]) + 50;
    const std::size_t skill = Skills().sortedIndex[static_cast<std::size_t>(line.index)];
    char text[128];
    std::snprintf(text, sizeof text, "%s - %d%%", Skills().names[skill].c_str(), ShownValue(skill));
    return TextWidth(kSkillFont, text) + ((Skills().useFlags[skill] & 2) != 0 ? 30 : 0);
}

// Finds the line under a point given in window coordinates, or nothing when the point is outside
// the list or to the right of the line's clickable width. The returned top lets the name field be
// placed on the pressed line.
std::optional<CSkillGump::Hit> CSkillGump::LineAt(std::int32_t x, std::int32_t y) const {
    if (x < m_listLeft + 2 || x > m_listRight - 2 || y < m_listTop + 2 || y > m_listBottom - 2)
        return std::nullopt;
    std::int32_t top = m_listTop + 2;
    for (const SkillLine& line : m_list.VisibleLines()) {
        if (top + 15 > m_listBottom - 2) break;
        if (y >= top && y < top + kLineHeight) {
            // Headers start further left so that their arrow can be pressed; skill lines start
            // where their name is drawn, leaving the use button outside.
            const std::int32_t left = line.header ? m_listLeft + 2 : m_listLeft + 22;
            if (x >= left && x < left + LineHit(line)) return Hit{line, top};
            return std::nullopt;
        }
        top += kLineHeight;
    }
    return std::nullopt;
}

void CSkillGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    if (m_minimized) {
        m_currentFrame = 1;
        // The size fields are swapped for the minimised ones because ScreenRect and the row
        // offsets below depend on them. They must be put back before returning, as the layout,
        // Resize and RedrawList work with the full size.
        const std::int32_t width = m_width, height = m_height, pitch = m_pitch;
        m_width = m_minimizedWidth;
        m_height = m_minimizedHeight;
        m_pitch = m_minimizedWidth;
        const CGump* child = m_firstChild;
        (void)child;
        // Only the minimised picture: no child is drawn.
        const ClipRect mine = ScreenRect();
        const PixelBlock* frame = CurrentFrame();
        if (frame != nullptr) {
            // The visible part is copied row by row, skipping zero pixels. Reading stops before
            // the end of the picture would be passed, and a row that the back buffer cannot give
            // in full length is skipped.
            const ClipRect r = ClipGumpRect(clip, mine);
            const auto count = static_cast<std::size_t>(std::max(r.right - r.left, 0));
            for (std::int32_t y = r.top; y < r.bottom && count > 0; ++y) {
                const std::size_t from =
                    static_cast<std::size_t>(y - mine.top) * static_cast<std::size_t>(m_pitch) +
                    static_cast<std::size_t>(r.left - mine.left);
                if (from + count > frame->pixels.size()) break;
                std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
                if (out.size() == count) SpanCopyNonZero(out, std::span(frame->pixels).subspan(from, count));
            }
        }
        m_width = width;
        m_height = height;
        m_pitch = pitch;
        return;
    }
    m_currentFrame = 0;
    CGump::Draw(clip);
}

// The window is hit where its picture has a non-zero pixel. The full window also asks its
// children, which may lie over transparent pixels; the minimised one does not, because its
// children are not drawn.
bool CSkillGump::HitTest(std::int32_t x, std::int32_t y) {
    const PixelBlock* frame = m_frames[m_minimized ? 1 : 0].get();
    if (frame != nullptr && x >= 0 && y >= 0 && x < frame->width && y < frame->height &&
        frame->pixels[static_cast<std::size_t>(y) * frame->width + static_cast<std::size_t>(x)] != 0)
        return true;
    if (m_minimized) return false;
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next)
        if (child->HitTest(x - child->m_x, y - child->m_y)) return true;
    return false;
}

// Records the press and leaves the decision to the later events. Click state 1 is a first press
// that may become a double click, 2 is the second press, and 0 means no waiting. HandleMouseTick
// returns 1 to 0 when the double click time has passed.
void CSkillGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(true);
    m_buttonDown = true;
    m_pressX = x;
    m_pressY = y;
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
    // Cleared before the minimised check, so a press on the minimised picture cannot act on a line
    // remembered from an earlier press.
    m_pressedHeader = m_pressedSkill = false;
    if (m_minimized) return;
    if (const std::optional<Hit> hit = LineAt(x, y)) {
        m_pressedHeader = hit->line.header;
        m_pressedSkill = !hit->line.header;
        m_pressedIndex = hit->line.index;
        m_editTop = hit->top;
        // Headers act on release and never take part in a double click.
        if (m_pressedHeader) m_clickState = 0;
    }
}

// Decides what the drag carries: a pressed skill line in a writable window, otherwise the window
// itself. HandleMouseDrag tells the two apart by draggedPos, which is negative when no skill is
// carried.
void CSkillGump::BeginDrag() {
    m_dragMode = true;
    m_clickState = 0;
    EndNameEditing();
    m_pressedHeader = false;
    if (m_pressedSkill && !m_readOnly) {
        m_list.BeginDrag(m_pressedIndex);
        RedrawList();
    } else {
        m_pressedSkill = false;
        m_list.CancelDrag();
    }
}

void CSkillGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_buttonDown) return;
    // Movement of more than 4 pixels in either direction starts a drag, so 4 is still a click and
    // 5 is not. A press on a header has click state 0 and therefore starts none, here or in the
    // tick.
    if (!m_dragMode && (m_clickState == 1 || m_clickState == 2) &&
        (std::abs(x - m_pressX) > 4 || std::abs(y - m_pressY) > 4))
        BeginDrag();
    if (!m_dragMode) return;
    if (m_list.draggedPos < 0) {
        // The coordinates are relative to the window, so the distance from the press point is
        // exactly how far the window has to follow the pointer.
        Move(x - m_pressX, y - m_pressY, true);
        return;
    }
    const std::optional<Hit> hit = LineAt(x, y);
    std::int32_t group = m_list.dropGroup;
    // Outside any line the target returns to the skill's own group. A header names its group,
    // another skill names the group it is listed under, and the dragged line itself leaves the
    // target as it was.
    if (!hit)
        group = m_list.GroupOfPosition(m_list.draggedPos);
    else if (hit->line.header)
        group = hit->line.index;
    else if (hit->line.index != m_list.draggedPos)
        group = m_list.ListedGroup(hit->line.index);
    if (m_list.SetDropGroup(group)) RedrawList();
}

void CSkillGump::HandleMouseTick() {
    // After the double click time a single press is settled: if the button is still held it
    // becomes a drag, otherwise the click is carried out at the place of the press, since the
    // release has already passed.
    if (m_clickState == 1 && plat::tickMs() - m_pressTick > MouseManager::GetDoubleClickTime()) {
        m_clickState = 0;
        if (m_buttonDown)
            BeginDrag();
        else
            Action(m_pressX);
    }
    // While a skill is carried above or below the list, the list scrolls one step per tick, which
    // lets it reach groups that are out of view.
    if (m_dragMode && m_list.draggedPos >= 0) {
        std::int32_t x = 0, y = 0;
        MouseManager::GetMousePos(x, y);
        ScreenToGumpCoords(x, y);
        if (y < m_listTop)
            ScrollUp();
        else if (y > m_listBottom)
            ScrollDown();
    }
}

// Ends a drag or settles a click. In click state 1 nothing is done but releasing the capture: the
// tick carries out the click if no second press comes in time.
void CSkillGump::HandleLButtonUp(std::int32_t x, std::int32_t) {
    m_buttonDown = false;
    if (m_dragMode) {
        m_dragMode = false;
        m_clickState = 0;
        if (m_list.draggedPos >= 0) {
            const bool drop = m_list.dropGroup >= -1;
            if (drop ? m_list.Drop() : (m_list.CancelDrag(), false))
                SaveSkillGroups();
            else if (drop)
                SaveSkillGroups();
        }
        RedrawList();
        MouseManager::SetCapture(nullptr);
        return;
    }
    // A second press restores a minimised window and has no effect on a full one. State 0 acts at
    // once, which is the case for headers.
    if (m_clickState == 2) {
        m_clickState = 0;
        if (m_minimized) Restore();
    } else if (m_clickState == 0) {
        Action(x);
    }
    MouseManager::SetCapture(nullptr);
}

// Carries out a single click. On a header's arrow it opens or closes the group; beside the arrow
// the first click selects the group and the next one starts renaming it. A click elsewhere ends
// the editing and the selection.
void CSkillGump::Action(std::int32_t x) {
    if (m_pressedHeader) {
        const std::int32_t g = m_pressedIndex;
        if (x <= m_listLeft + 20) {
            EndNameEditing();
            if (m_list.Toggle(g)) RedrawList();
            return;
        }
        // Read before EndNameEditing, which sets m_selectedGroup to -1. Asked afterwards, the
        // second click would never be recognised and renaming could not start.
        const bool wasSelected = m_selectedGroup == g && !m_editingName;
        EndNameEditing();
        if (!wasSelected) {
            m_selectedGroup = g;
            CGumpManager::SetFocus(this);
            RedrawList();
        } else {
            m_selectedGroup = g;
            BeginNameEditing();
        }
        return;
    }
    EndNameEditing();
}

// Needs a selected group and the m_editTop left by the press on its header. Read-only windows
// refuse.
void CSkillGump::BeginNameEditing() {
    if (m_readOnly || m_selectedGroup < 0) return;
    std::int32_t w = 0, h = 0, depth = 0;
    FontManager::CalcInfo(kHeaderFont, "Aq", w, h, depth);
    m_nameEntry = CreateGump<CInputControlGump>(
        this, m_listLeft + 13, m_editTop - 8, 0, m_listRight - m_listLeft + 1, h + 4, std::uint8_t{0}, 16,
        std::uint16_t{kHeaderFont}, std::uint16_t{0}, true, false, false);
    m_nameEntry->m_text = SkillGroups().names[static_cast<std::size_t>(m_selectedGroup)];
    m_editingName = true;
    // The window gives its focus to its own name field: that is no loss of focus.
    m_focusingEntry = true;
    CGumpManager::SetFocus(m_nameEntry);
    m_focusingEntry = false;
    m_nameEntry->HandleKey(kEndKey);
    RedrawList();
}

// Stores the typed name, removes the field, drops the selection and saves. Without editing it just
// drops the selection, and with neither it does nothing, so callers may call it freely. An empty
// text keeps the old name and a long one is cut to kMaxGroupName.
void CSkillGump::EndNameEditing() {
    if (m_editingName) {
        // The state is cleared before anything is deleted or redrawn, so a call that comes back
        // here through a loss of focus finds no editing to finish. The text is copied for the same
        // reason of order: the field is gone after DeleteGump.
        m_editingName = false;
        CInputControlGump* entry = m_nameEntry;
        m_nameEntry = nullptr;
        if (entry != nullptr) {
            const std::string text = entry->m_text;
            if (!text.empty() && m_selectedGroup >= 0 && m_selectedGroup < SkillGroups().count)
                SkillGroups().names[static_cast<std::size_t>(m_selectedGroup)] =
                    text.substr(0, SkillGroupTable::kMaxGroupName);
            DeleteGump(entry);
        }
        m_selectedGroup = -1;
        RedrawList();
        SaveSkillGroups();
    }
    if (m_selectedGroup >= 0) {
        m_selectedGroup = -1;
        RedrawList();
    }
}

void CSkillGump::OnLoseFocus() {
    if (m_focusingEntry) return;
    EndNameEditing();
}

void CSkillGump::Update() {
    // The focus moves through the gump manager, which tells controls only: the window looks
    // at each frame whether its name field or itself still holds it.
    const CGump* focus = CGumpManager::focusGump;
    // While editing, the name field must hold the focus; with a group merely selected, the window
    // itself must. With neither there is nothing to end and the focus does not matter.
    if ((m_editingName && focus != m_nameEntry) || (!m_editingName && m_selectedGroup >= 0 && focus != this))
        OnLoseFocus();
}

void CSkillGump::HandleEnter() {
    EndNameEditing();
}

// Deleting the window must come last, since no member may be used after it.
void CSkillGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

void CSkillGump::ScrollUp() {
    EndNameEditing();
    if (m_list.ScrollUp()) RedrawList();
}

void CSkillGump::ScrollDown() {
    EndNameEditing();
    if (m_list.ScrollDown()) RedrawList();
}

// The thumb reports its position and range, and the list converts them to a line. It redraws even
// if the first line stays the same, which also sets the thumb to the list's own position.
void CSkillGump::HandleScroll(std::int32_t value, std::int32_t range, CGump*) {
    EndNameEditing();
    m_list.ScrollTo(value, range);
    RedrawList();
}

// Editing ends first so that a half-typed name is stored before the groups change. If the list
// refuses another group, the player is told and nothing is saved.
void CSkillGump::NewGroup() {
    EndNameEditing();
    if (m_readOnly) return;
    if (!m_list.NewGroup()) {
        CGumpManager::ShowModalMessage("Too many skill groups.", this, false, false, false);
        return;
    }
    RedrawList();
    SaveSkillGroups();
}

void CSkillGump::HandleKey(std::int32_t key) {
    if (key == kDeleteKey) DeleteSelectedGroup();
}

// Does nothing without a selection or while a name is being edited. The group is deleted before
// EndNameEditing, because that call forgets which one was selected. A refused deletion keeps the
// selection.
void CSkillGump::DeleteSelectedGroup() {
    if (m_selectedGroup < 0 || m_editingName) return;
    std::int32_t moved = 0;
    if (m_list.DeleteGroup(m_selectedGroup, moved) == SkillList::DeleteResult::NotAllowed) {
        CGumpManager::ShowModalMessage("Cannot delete this group.", this, false, false, false);
        return;
    }
    EndNameEditing();
    RedrawList();
    SaveSkillGroups();
    if (moved > 0) ShowSystemMessage(0, 3, "Skills moved to Miscellaneous.");
}

// The command text is the skill number and a zero, so skill 21 sends "21 0". The number is also
// remembered as the last skill used.
void CSkillGump::UseSkill(std::int32_t skill) {
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", skill, 0);
    SendItemPacket(BuildTextCommandPacket(0x24, text));
    LastSkillUsed() = skill;
}

void CSkillGump::LockClicked(std::int32_t skill) {
    MouseManager::SetCapture(nullptr);
    // Another mobile's window only shows its locks: the packet names no mobile and would
    // change the player's own skill.
    if (m_readOnly || skill < 0 || skill >= static_cast<std::int32_t>(SkillTables::kSkillCount)) return;
    // The player's table is changed at once, without waiting for an answer, and the same value is
    // sent. A window showing its own arrays gets a copy too, or the redraw would still show the
    // old lock.
    std::uint8_t& lock = Skills().locks[static_cast<std::size_t>(skill)];
    lock = NextLock(lock);
    if (m_usesLocalValues) m_localLock[static_cast<std::size_t>(skill)] = lock;
    SendItemPacket(BuildSkillLockPacket(static_cast<std::uint16_t>(skill), lock));
    RedrawList();
}

namespace {
// Null when that window is not open. The setters below then drop the call without a message.
CSkillGump* WindowOf(SkillWindow which) {
    return which == SkillWindow::Player ? PlayerSkillGump() : g_separate;
}
}  // namespace

// The leading :: picks the free function; without it the method would call itself.
bool ItemWindowGameWindows::IsSkillGumpRequested() {
    return ::IsSkillGumpRequested();
}
void ItemWindowGameWindows::SetSkillGumpRequested(bool requested) {
    ::SetSkillGumpRequested(requested);
}
bool ItemWindowGameWindows::HasSkillsWindow(SkillWindow which) {
    return WindowOf(which) != nullptr;
}
// There is one player window at most: an open one is restored, brought forward and moved onto the
// screen instead of creating a second.
void ItemWindowGameWindows::OpenSkillsWindow() {
    if (CSkillGump* gump = PlayerSkillGump()) {
        if (gump->m_minimized) gump->Restore();
        gump->BringToFront(false);
        gump->ClampToScreen();
        return;
    }
    PlayerSkillGump() = CreateGump<CSkillGump>(nullptr, 100, 100);
    // Asked for by the desktop restore: it opens at its saved place and size.
    PlaceRestoredWindow(DesktopType::Skills, PlayerSkillGump());
}
// Creates a new window on each call, and g_separate follows the newest, so later values go there
// while older ones stay open. The constructor has already drawn the list from the player's table;
// the window's own values appear after SetSkillValues and RedrawSkillList.
void ItemWindowGameWindows::OpenSeparateSkillsWindow() {
    CSkillGump* gump = CreateGump<CSkillGump>(nullptr, 100, 100);
    gump->m_readOnly = true;
    gump->SetUsesLocalValues(true);
    g_separate = gump;
}
void ItemWindowGameWindows::SetSkillUsesLocalValues(SkillWindow which, bool local) {
    if (CSkillGump* gump = WindowOf(which)) gump->SetUsesLocalValues(local);
}
void ItemWindowGameWindows::SetSkillValues(SkillWindow which, std::size_t index, std::uint16_t value,
                                           std::uint16_t second, std::uint8_t lock) {
    if (CSkillGump* gump = WindowOf(which)) gump->SetSkillValues(index, value, second, lock);
}
void ItemWindowGameWindows::RedrawSkillList(SkillWindow which) {
    if (CSkillGump* gump = WindowOf(which)) gump->RedrawList();
}
void ItemWindowGameWindows::ReportSkillChange(std::size_t index, std::uint16_t value) {
    ::ReportSkillChange(index, value);
}

// A hook that is already set is kept, so calling this again changes nothing.
void RegisterSkillWindows() {
    GumpManagerHooks& hooks = CGumpManager::Hooks();
    if (!hooks.loadSkillGroups) hooks.loadSkillGroups = [] { LoadSkillGroups(); };
}

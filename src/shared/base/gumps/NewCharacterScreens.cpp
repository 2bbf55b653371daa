// The profession screen, the character creation screen and the starting-city map.
#include "shared/base/gumps/NewCharacterScreens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/SkillTables.h"
#include "shared/base/login/LoginFlow.h"
#include "shared/base/login/NameValidation.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/HueControl.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/MouseManager.h"

// Carries a new character from profession to appearance to starting city, then hands the result to
// CreateCharacter. The screens register themselves in NewCharacterScreens() when built and take
// themselves out when destroyed; free functions move between them by showing, hiding or deleting
// what is registered there. The profession screen keeps stats and skills in NewCharacter() up to
// date as its children notify it, and CommitCharacterCreation adds looks, city and slot. The flag
// below ties the first screen to the last: BuildButtons clears it, SelectProfession(-1) sets it,
// and IsCityOffered reads it to offer nine cities instead of four.
bool advancedCreation = false;

namespace {

constexpr std::uint16_t kLabelHue = 1153;
constexpr std::uint16_t kEntryHue = 902;

// The fourth field is the row pitch in pixels; it equals the width because a PixelBlock here has
// no padding between rows.
SpanTarget TargetOf(PixelBlock& block) {
    return SpanTarget(plat::Surface16{block.width, block.height, block.width, block.pixels});
}

ClipRect Whole(const PixelBlock& block) {
    return {0, 0, block.width, block.height};
}

void Clear(PixelBlock& block) {
    std::fill(block.pixels.begin(), block.pixels.end(), std::uint16_t{0});
}

// With opaqueOnly the art is laid over what is already in the block; without it the copy replaces
// what was there, which suits backgrounds drawn first.
void DrawArt(PixelBlock& block, std::int32_t art, std::int32_t x, std::int32_t y, bool opaqueOnly = true) {
    DrawGumpArt(opaqueOnly ? SpanCopyNonZero : SpanCopy, art, x, y, block.Pixels(), block.width,
                block.height);
}

// A value counted from 0 (hue-table record v); -1 and 0 draw unhued where the screen says so.
void DrawHuedArt(PixelBlock& block, std::int32_t art, std::int32_t x, std::int32_t y, std::int32_t hue) {
    // The hue index is state shared with other drawing code, so the old value is kept and put
    // back; otherwise later hued draws would take this colour.
    const std::int32_t kept = HueIndex();
    SetHueIndex(hue);
    DrawGumpArt(SpanHue, art, x, y, block.Pixels(), block.width, block.height);
    SetHueIndex(kept);
}

// Turns a 5-5-5 colour into 5-6-5 when the display uses that: red and green move up one bit, blue
// stays, and the new lowest green bit is 0. For example 0x7C00 (full red) becomes 0xF800 and
// 0x7FFF becomes 0xFFDF.
std::uint16_t ShownColour(std::uint16_t c) {
    return Config().use565 ? static_cast<std::uint16_t>(((c & 0xFFE0) << 1) | (c & 0x1F)) : c;
}

// Wraps a plain action in the callback form CButtonGump takes, so callers need not deal with the
// button argument; an empty action makes the press do nothing. The hover art and tooltip are set
// afterwards because the constructor call does not carry them.
CButtonGump* AddButton(CGump& parent, std::int32_t x, std::int32_t y, std::int32_t up, std::int32_t down,
                       std::int32_t hover, std::int32_t tooltip, std::function<void()> action) {
    auto* button = CreateGump<CButtonGump>(
        &parent, x, y, 0, ButtonKind::Push, 0,
        [action = std::move(action)](CButtonGump&) {
            if (action) action();
        },
        up, down);
    button->m_artHover = hover;
    button->m_tooltip = tooltip;
    return button;
}

// Walks the list of top-level gumps and compares addresses without following the pointer it was
// given, so it can be asked about a gump that may have been deleted since the pointer was stored.
bool IsTopLevelGump(const CGump* gump) {
    if (gump == nullptr) return false;
    for (const CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g == gump) return true;
    return false;
}

std::vector<std::u16string> SectionEntries(const char* name) {
    std::vector<std::u16string> entries;
    LanguageSection* section = LanguageManager::loadSection(
        name, LanguageManager::getUserLanguageCodeString(), name, false, false, false);
    // A section that is absent or did not load gives an empty list, so callers must check an index
    // against the size before use.
    if (section == nullptr || !section->isLoaded()) return entries;
    for (std::int32_t i = 0; i < section->getStringCount(); ++i) {
        const std::u16string* text = section->getStr(i, true);
        // A missing string still takes its place as an empty one, because the texts are looked up
        // by position and skipping it would shift those that follow.
        entries.push_back(text != nullptr ? *text : std::u16string{});
    }
    return entries;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    // Characters from 256 up have no single-byte form here and become a question mark; the length
    // in characters stays the same.
    for (char16_t c : text) out.push_back(c < 256 ? static_cast<char>(c) : '?');
    return out;
}

// The owner is hidden before the message goes up and is passed along with it, so the box knows
// which screen it stands in for. A null owner skips the hiding.
void ShowOverOwner(const char* text, CGump* owner) {
    if (owner != nullptr) owner->m_visible = 0;
    CGumpManager::ShowModalMessage(text, owner, true, false, false);
}

// Compares without regard to case. The cast to unsigned char is needed because tolower is
// undefined for negative values, which a plain char above 127 can be.
bool LowerEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The install is short of a record the file names: the player is told and the log keeps it.
void ShowProfessionMessage(const char* text, const char* title) {
    QZReport::error("%s: %s\n", title, text);
    CGumpManager::ShowModalMessage(text, nullptr, true, false, false);
}

std::uint32_t DoubleClickMs() {
    return MouseManager::GetDoubleClickTime();
}

}  // namespace

// One set of choices, made on the first call and kept for the program's life, so it outlasts the
// screens that fill it. Building a new profession screen resets the skills in it.
NewCharacterChoices& NewCharacter() {
    static NewCharacterChoices choices;
    return choices;
}

NewCharacterScreenState& NewCharacterScreens() {
    static NewCharacterScreenState state;
    return state;
}

void OpenProfessionScreen() {
    NewCharacterScreenState& screens = NewCharacterScreens();
    // A screen that still exists is shown again with its state as the player left it. Otherwise a
    // new one is built, whose constructor registers itself, which is why the result of CreateGump
    // is not kept here.
    if (screens.profession != nullptr) {
        screens.profession->m_visible = 1;
        return;
    }
    CreateGump<CProfessionGump>(nullptr);
}

// Takes down whichever of the screens exist. The pointers are not cleared here because the
// destructors do that, so this can be called with none, some or all of them open.
void DeleteNewCharacterScreens() {
    NewCharacterScreenState& screens = NewCharacterScreens();
    if (screens.cityMap != nullptr) DeleteGump(screens.cityMap);
    if (screens.creation != nullptr) DeleteGump(screens.creation);
    if (screens.profession != nullptr) DeleteGump(screens.profession);
}

// ---- CPanelChoiceGump ------------------------------------------------------------------------

CPanelChoiceGump::CPanelChoiceGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   CGump* owner, std::int32_t art)
    : PictureGump(x, y, width, height), m_listArea{0, 0, width, height}, m_owner(owner) {
    m_debugName = "CPanelChoiceGump";
    m_artId = art;
}

void CPanelChoiceGump::AddEntry(std::int32_t value, std::uint16_t hue, const std::string& text) {
    // Entries past the fixed capacity are dropped without a message, and text is cut to 79
    // characters.
    if (m_count >= kEntries) return;
    m_entries[static_cast<std::size_t>(m_count++)] = {value, hue, text.substr(0, 79)};
    RedrawList();
}

std::int32_t CPanelChoiceGump::RowHeight() const {
    std::int32_t w = 0, h = 0, base = 0;
    FontManager::CalcInfo(9, "Aq", w, h, base);
    // At least 1, because RowAt divides by this and RedrawList steps by it; a height of 0 would
    // divide by zero there and keep the drawing loop on the same line here.
    return std::max(h, 1);
}

// Gives the entry under a point, or -1 outside the list area or below the last entry. The right
// and bottom edges are outside. With rows 12 high, the area's top at 0 and m_firstShown at 2, y =
// 30 gives 30 / 12 + 2 = entry 4.
std::int32_t CPanelChoiceGump::RowAt(std::int32_t x, std::int32_t y) const {
    if (x < m_listArea.left || x >= m_listArea.right || y < m_listArea.top || y >= m_listArea.bottom)
        return -1;
    const std::int32_t row = (y - m_listArea.top) / RowHeight() + m_firstShown;
    return row < m_count ? row : -1;
}

void CPanelChoiceGump::SelectAt(std::int32_t x, std::int32_t y) {
    // The owner learns that a row was hit but not which one; for the creation screen that is
    // enough, since its panels hold one entry and act as buttons.
    if (RowAt(x, y) >= 0 && m_owner != nullptr) m_owner->HandleChildChange(this);
}

void CPanelChoiceGump::RedrawList() {
    PixelBlock& picture = Picture();
    Clear(picture);
    const std::int32_t rowHeight = RowHeight();
    // Starts at the first scrolled-in entry and stops at the bottom of the area; a last row that
    // fits in part is still drawn and clipped by the picture.
    for (std::int32_t row = m_firstShown, top = m_listArea.top; row < m_count && top < m_listArea.bottom;
         ++row, top += rowHeight) {
        const Entry& entry = m_entries[static_cast<std::size_t>(row)];
        // The hover hue applies to the whole list as soon as the pointer is over the panel, not
        // just to the row under it. An entry hue of 0 means no hue of its own and falls back to
        // kEntryHue.
        const std::uint16_t hue = row == m_hoveredRow || m_mouseOver ? 33
                                  : entry.hue != 0                   ? entry.hue
                                                                     : kEntryHue;
        FontManager::DrawStringBufEllips(m_listArea.left, top, 9, hue, entry.text.c_str(), TargetOf(picture),
                                         Whole(picture));
    }
}

bool CPanelChoiceGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CPanelChoiceGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_pressX = x;
    m_pressY = y;
    m_pressed = true;
    // Starting at 1 lets the next tick reach 2 and act at once; from then on the count starts at 0
    // and the selection repeats on every second tick while the button is held.
    m_repeat = 1;
    BringToFront(false);
    // A press while the first click is still fresh counts as the second of a double click. The
    // time is taken on the first press alone, so the window runs from there.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTime = plat::tickMs();
    }
    if (m_owner != nullptr) m_owner->HandleChildChange(this);
}

void CPanelChoiceGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    // A long press ends the click altogether, as does the release of a second press. After a short
    // first press the state stays 1, so that a second press can still complete the double click
    // until the tick lets it expire.
    if (m_held) {
        m_held = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
    }
    MouseManager::SetCapture(nullptr);
}

void CPanelChoiceGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CPanelChoiceGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    if (!m_mouseOver) {
        m_mouseOver = true;
        RedrawList();
    }
    MouseManager::SetCursorForTarget(0);
    const std::int32_t row = RowAt(x, y);
    if (row != m_hoveredRow) {
        m_hoveredRow = row;
        RedrawList();
    }
}

void CPanelChoiceGump::HandleMouseMoveAway() {
    if (m_mouseOver) {
        m_mouseOver = false;
        RedrawList();
    }
    if (m_hoveredRow != -1) {
        m_hoveredRow = -1;
        RedrawList();
    }
}

void CPanelChoiceGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // Calls the base class by name so that the hover handling in this class's own HandleMouseMove
    // is not run during a drag.
    CGump::HandleMouseMove(x, y);
}

void CPanelChoiceGump::HandleMouseTick() {
    // When the double-click time runs out the first click is forgotten; if the button is still
    // down the press turns into a hold, which HandleLButtonUp then ends without counting it as a
    // click.
    if (m_clickState == 1 && plat::tickMs() - m_clickTime > DoubleClickMs()) {
        m_clickState = 0;
        if (m_pressed) m_held = true;
    }
    if (!m_pressed) return;
    if (++m_repeat < 2) return;
    m_repeat = 0;
    SelectAt(m_pressX, m_pressY);
}

void CPanelChoiceGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    // Avoids dividing by zero when the scroll bar has nothing to scroll.
    if (range == 0) return;
    // Scales the bar's position to an entry: 10 entries at position 50 of 100 start at entry 5.
    // The product is taken in 64 bits so it cannot overflow, and the clamp keeps a full scroll (10
    // of 10) on the last entry, 9.
    m_firstShown =
        std::clamp(static_cast<std::int32_t>(static_cast<std::int64_t>(m_count) * position / range), 0,
                   std::max(m_count - 1, 0));
    RedrawList();
}

// ---- Sliders ---------------------------------------------------------------------------------

void SliderGroup::Rebalance(std::int32_t index) {
    // Slider values are copied out, a missing slider counting as 0, and adjusted by the free
    // function of the same name under the group's limits. Here index is the slider's place in the
    // group, 0 to 2.
    std::array<std::int32_t, 3> values{};
    for (std::size_t i = 0; i < 3; ++i) values[i] = sliders[i] != nullptr ? sliders[i]->m_value : 0;
    ::Rebalance(values, static_cast<std::size_t>(index), limits);
    for (std::size_t i = 0; i < 3; ++i) {
        // The slider the player moved keeps the value it was dragged to; its neighbours take the
        // adjusted ones. They are written directly and not through SetFromThumb, which would
        // notify the group again and recurse.
        if (sliders[i] == nullptr || static_cast<std::int32_t>(i) == index) continue;
        sliders[i]->m_value = values[i];
        sliders[i]->PlaceThumb();
    }
}

void SliderGroup::Notify(std::int32_t index) {
    if (index < 0 || index > 2) return;
    // The values are balanced before the listener hears of it, because the profession screen reads
    // the sliders straight away to store and draw them.
    Rebalance(index);
    if (listener != nullptr) listener->Notify(type);
    lastChanged = index;
}

namespace {
std::int32_t ArtW(std::int32_t art) {
    // The size starts at 0 and callers that make a picture from it raise it to at least 1, so an
    // art without a size does not lead to an empty block.
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
std::int32_t ArtH(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}
}  // namespace

// The track is put together from a left end, three middle pieces and a right end, so its width is
// the two ends plus three times the middle piece, and its height that of the middle piece.
CSliderGump::CSliderGump(std::int32_t x, std::int32_t y, SliderGroup& group, std::int32_t index)
    : PictureGump(x, y, std::max(ArtW(213) + 3 * ArtW(214) + ArtW(215), 1), std::max(ArtH(214), 1)),
      m_group(group),
      m_index(index) {
    m_debugName = "slidergump";
    PixelBlock& picture = Picture();
    std::int32_t at = 0;
    DrawArt(picture, 213, at, 0);
    at += ArtW(213);
    for (int i = 0; i < 3; ++i, at += ArtW(214)) DrawArt(picture, 214, at, 0);
    DrawArt(picture, 215, at, 0);
    // The thumb is a child gump that reports back to this slider. Until it exists m_thumb is not
    // usable, which is why PlaceThumb checks for null.
    m_thumb = CreateGump<CSliderThumbGump>(this, *this);
}

void CSliderGump::PlaceThumb() {
    // Moves the thumb to match the value without notifying anyone. It is kept between 0 and 5
    // pixels short of the track's width, the same range a drag allows; the inner max keeps that
    // range valid for a very narrow track.
    if (m_thumb != nullptr)
        m_thumb->m_x = std::clamp(SliderThumbX(m_value, m_maximum), 0, std::max(TrackWidth() - 5, 0));
}

// For setting a value from code: it is clamped to the slider's limits and the thumb follows, but
// the group is not told, so the neighbours are not rebalanced. The minimum and maximum must be set
// first and in order, since clamp needs a valid range.
void CSliderGump::SetValue(std::int32_t value) {
    m_value = std::clamp(value, m_minimum, m_maximum);
    PlaceThumb();
}

void CSliderGump::SetFromThumb() {
    m_value = SliderValueAt(m_thumb->m_x, m_minimum, m_maximum);
    // Stat sliders are numbered 1 to 3 and skill sliders 4 to 6; this maps both to a place of 0 to
    // 2 in their own group. Slider 5, for instance, gives (5 - 1) % 3 = 1.
    m_group.Notify((m_index - 1) % 3);
}

CSliderThumbGump::CSliderThumbGump(CSliderGump& slider)
    : CGump(0, 0, nullptr, nullptr, 1, std::max(ArtW(216), 1), std::max(ArtH(216), 1)), m_slider(slider) {
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    DrawArt(*m_frames[0], 216, 0, 0);
    m_artId = 216;
}

bool CSliderThumbGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

// Remembers where on the thumb it was gripped and captures the mouse, so the drag goes on when the
// pointer leaves the small thumb.
void CSliderThumbGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragging = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    MouseManager::SetCapture(this);
}

void CSliderThumbGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    MouseManager::SetCapture(nullptr);
}

void CSliderThumbGump::HandleMouseDrag(std::int32_t x, std::int32_t) {
    if (!m_dragging) return;
    // The pointer position is relative to the thumb, so the distance from the grip point is how
    // far to move: at 20, gripped at 3, a pointer at 8 gives 20 + 8 - 3 = 25. After the move the
    // pointer is over the grip point again, so the anchor needs no update.
    const std::int32_t placed =
        std::clamp(m_x + x - m_dragAnchorX, 0, std::max(m_slider.TrackWidth() - 5, 0));
    // No movement, or pushing on against an end of the track, leaves the value alone and saves a
    // rebalance and a redraw of the screen.
    if (placed == m_x) return;
    m_x = placed;
    m_slider.SetFromThumb();
}

// ---- Profession buttons, skill boxes, skill list ---------------------------------------------

CProfessionButtonGump::CProfessionButtonGump(std::int32_t x, std::int32_t y, CProfessionGump& screen,
                                             std::int32_t record)
    : CGump(x, y, nullptr, nullptr, 1, std::max(ArtW(1417), 1), std::max(ArtH(1417), 1)),
      m_screen(screen),
      m_record(record) {
    m_debugName = "profession button";
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    Redraw();
}

void CProfessionButtonGump::Redraw() {
    PixelBlock& block = *m_frames[0];
    Clear(block);
    DrawArt(block, 1417, 0, 0, false);
    // Record -1 stands for the button that leads to free choice of stats and skills; it has no
    // record to take an icon from and keeps this default.
    std::int32_t icon = 5504;
    if (m_record >= 0 && static_cast<std::size_t>(m_record) < m_screen.m_records.size())
        icon = m_screen.m_records[static_cast<std::size_t>(m_record)].iconArt;
    // A record's pressed icon is the art that follows its normal one, while the button without a
    // record goes from 5504 to 5506.
    DrawArt(block, m_pressed ? (m_record >= 0 ? icon + 1 : 5506) : icon, 9, 8);
}

bool CProfessionButtonGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CProfessionButtonGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    m_pressed = true;
    Redraw();
    MouseManager::SetCapture(this);
}

void CProfessionButtonGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    // The button's own state, the capture and its picture are settled before the screen is told,
    // because that call ends this object's life.
    m_pressed = false;
    MouseManager::SetCapture(nullptr);
    Redraw();
    // The screen deletes this button: nothing of it is touched after.
    m_screen.SelectProfession(m_record);
}

// The type is the notification code the box sends, 7 to 9 for the three skill slots, and it is
// what tells the screen which slot is being filled.
CSkillBoxGump::CSkillBoxGump(std::int32_t x, std::int32_t y, CProfessionGump& listener, std::int32_t type)
    : CFramedInputControlGump(x, y, 0, 105, 25, std::uint8_t{2}, 30, std::uint16_t{1}, kEntryHue, false,
                              false, false),
      m_listener(listener),
      m_type(type) {
    m_text = "Click here";
    m_highlightHue = 696;
    m_hoverHue = 35;
    Redraw();
}

void CSkillBoxGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    m_listener.Notify(m_type);
}

CSkillChoiceGump::CSkillChoiceGump(std::int32_t x, std::int32_t y, CProfessionGump& listener)
    : CScrollChoiceGump(nullptr, 3000, x, y, 224, 214, false), m_listener(listener) {
    m_font = 9;
}

void CSkillChoiceGump::ChooseAt(std::int32_t x, std::int32_t y) {
    const std::int32_t row = RowAt(x, y);
    // A press beside the rows leaves the list open and the earlier pick in place.
    if (row < 0) return;
    // Stores the row, not the skill number; the list is sorted by name, so the screen has to look
    // the skill up through m_ids. The pressed state is cleared because the list hides itself
    // before the release, and the pick must be stored before Notify reads it.
    m_picked = row;
    m_pressed = false;
    m_visible = 0;
    m_listener.Notify(10);
}

// ---- CProfessionGump -------------------------------------------------------------------------

namespace {
// Prefers the name from the loaded skill table and falls back to the built-in profession names
// when that entry is empty. A number out of range, or one with no name in either, gives an empty
// string.
std::string SkillName(std::int32_t skill) {
    if (skill < 0 || skill >= static_cast<std::int32_t>(SkillTables::kSkillCount)) return {};
    const std::string& known = Skills().names[static_cast<std::size_t>(skill)];
    if (!known.empty()) return known;
    const auto names = ProfessionSkillNames();
    return skill < static_cast<std::int32_t>(names.size())
               ? std::string(names[static_cast<std::size_t>(skill)])
               : std::string{};
}
}  // namespace

// Three skills cannot be picked for a new character. They are recognised by name without regard to
// case, not by number, so the result depends on how the name tables spell them.
bool IsSkillSelectable(std::int32_t skill) {
    const std::string name = SkillName(skill);
    std::string lower;
    for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower != "stealth" && lower != "remove trap" && lower != "necromancy";
}

CProfessionGump::CProfessionGump() : PictureGump(0, 0, 640, 480) {
    m_debugName = "profession gump";
    NewCharacterScreens().profession = this;
    AddSideButtons(*this);
    // Records and texts have to be in place before the first Redraw, the description and
    // BuildButtons, which look things up in them.
    m_records = LoadProfessionFile();
    m_texts = SectionEntries("professn");
    Redraw();
    if (auto intro = GetDescriptionText(-1)) ShowDescription(*intro);
    m_upButton = CreateGump<CSimpleButtonGump>(this, 4506, 4509, 4510, this, 0);
    m_upButton->m_x = 200;
    m_upButton->m_y = 356;
    // The group types 11 and 12 come back through Notify, where they have no case of their own:
    // moving a slider just stores the choices and redraws the numbers.
    m_statGroup.limits = kStatSliders;
    m_statGroup.type = 11;
    m_statGroup.listener = this;
    m_skillGroup.limits = kSkillSliders;
    m_skillGroup.type = 12;
    m_skillGroup.listener = this;
    // Starting values that add up to 65 for the stats (44 + 11 + 10) and 100 for the skills (50 +
    // 50 + 0). SetValue does not rebalance, so they are taken as given, apart from clamping.
    const std::array<std::int32_t, 3> statStart{44, 11, 10}, skillStart{50, 50, 0};
    const std::array<std::int32_t, 3> statY{137, 167, 197}, skillY{256, 289, 319};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* stat =
            CreateGump<CSliderGump>(this, 500, statY[i], m_statGroup, static_cast<std::int32_t>(i) + 1);
        // The limits go in before SetValue, which clamps against them.
        stat->m_minimum = kStatSliders.minimum;
        stat->m_maximum = kStatSliders.maximum;
        stat->SetValue(statStart[i]);
        stat->m_visible = 0;
        // The slider is kept twice: in the screen's array for reading values and in the group's
        // for rebalancing. Both must point to the same gump.
        m_statSliders[i] = m_statGroup.sliders[i] = stat;
        auto* skill =
            CreateGump<CSliderGump>(this, 500, skillY[i], m_skillGroup, static_cast<std::int32_t>(i) + 4);
        skill->m_minimum = kSkillSliders.minimum;
        skill->m_maximum = kSkillSliders.maximum;
        skill->SetValue(skillStart[i]);
        skill->m_visible = 0;
        m_skillSliders[i] = m_skillGroup.sliders[i] = skill;
        m_skillBoxes[i] =
            CreateGump<CSkillBoxGump>(this, 350, skillY[i], *this, static_cast<std::int32_t>(i) + 7);
        m_skillBoxes[i]->m_visible = 0;
    }
    m_skillList = CreateGump<CSkillChoiceGump>(this, 120, 137, *this);
    // The list is ordered by name for the player while the skill number travels along as the row's
    // id. The stable sort keeps skills with equal names, such as empty ones, in number order.
    std::vector<std::int32_t> order;
    for (std::int32_t skill = 0; skill < kProfessionSkillNames; ++skill) order.push_back(skill);
    std::stable_sort(order.begin(), order.end(),
                     [](std::int32_t a, std::int32_t b) { return SkillName(a) < SkillName(b); });
    for (std::int32_t skill : order)
        if (IsSkillSelectable(skill)) m_skillList->AddChoice(skill, SkillName(skill), 0);
    m_skillList->RedrawList();
    m_skillList->m_visible = 0;
    AddButton(*this, 610, 445, 5540, 5542, 5541, kNoTooltip, [] { AcceptProfession(); });
    AddButton(*this, 586, 445, 5537, 5539, 5538, kNoTooltip, [] { ReturnFromProfessionGump(); });
    // Comes after the sliders and skill boxes because it hides them without checking for null.
    BuildButtons(-1);
    // With the same skill in the three slots AcceptProfession refuses to go on until a profession
    // or three different skills have been chosen.
    m_chosenSkills.fill(0);
    NewCharacter().skills = {};
}

CProfessionGump::~CProfessionGump() {
    // Clears the shared pointer just when it still means this screen, so that deleting an old one
    // cannot unregister its successor.
    if (NewCharacterScreens().profession == this) NewCharacterScreens().profession = nullptr;
}

std::optional<std::u16string> CProfessionGump::GetDescriptionText(std::int32_t n) const {
    return ProfessionDescriptionText(m_texts, n);
}

void CProfessionGump::ShowDescription(const std::u16string& text) {
    // The box is replaced rather than refilled. The member takes the result of the new creation at
    // once, so it does not keep pointing at the deleted box even if none could be made.
    if (m_description != nullptr) DeleteGump(m_description);
    m_description = CreateHTMLBox(this, 0, 0x2022, false);
    if (m_description == nullptr) return;
    m_description->SetBounds(120, 137, 219, 214);
    m_description->SetText(text, 1);
}

void CProfessionGump::ShowSliders(bool shown) {
    for (std::size_t i = 0; i < 3; ++i) {
        m_statSliders[i]->m_visible = shown ? 1 : 0;
        m_skillSliders[i]->m_visible = shown ? 1 : 0;
    }
}

// The list is emptied along with the gumps because Redraw walks it to place the labels and would
// otherwise reach deleted buttons.
void CProfessionGump::DeleteButtons() {
    for (CProfessionButtonGump* button : m_buttons) DeleteGump(button);
    m_buttons.clear();
}

// Lays out one page of the profession tree: the top level for a record out of range, the children
// of a category, or the sliders for a profession itself. It adds to m_buttons without removing
// what is there, so DeleteButtons must run first, and it leaves m_current to the caller.
void CProfessionGump::BuildButtons(std::int32_t record) {
    ShowSliders(false);
    for (CSkillBoxGump* box : m_skillBoxes) box->m_visible = 0;
    m_detailsShown = false;
    advancedCreation = false;
    std::int32_t y = 100;
    const auto add = [&](std::int32_t r) {
        m_buttons.push_back(CreateGump<CProfessionButtonGump>(this, 500, y, *this, r));
        // Buttons stand 79 pixels apart, at y = 100, 179, 258 and so on, in the order they are
        // added.
        y += 79;
    };
    if (record < 0 || static_cast<std::size_t>(record) >= m_records.size()) {
        for (std::size_t r = 0; r < m_records.size(); ++r)
            if (m_records[r].isTopLevel) add(static_cast<std::int32_t>(r));
        // The free-choice button comes last on the top page and on no other.
        add(-1);
    } else if (const ProfessionRecord& current = m_records[static_cast<std::size_t>(record)];
               current.isCategory) {
        // Children are listed by name in the record and looked up without regard to case; the
        // first match wins.
        for (const std::string& child : current.children) {
            std::int32_t found = -1;
            for (std::size_t r = 0; r < m_records.size() && found < 0; ++r)
                if (LowerEquals(m_records[r].name, child)) found = static_cast<std::int32_t>(r);
            if (found < 0) {
                char text[400];
                std::snprintf(
                    text, sizeof text,
                    "Couldn't find Profession %s in profession.txt.  Please insure that QZ is fully "
                    "installed on your computer.",
                    child.c_str());
                ShowProfessionMessage(text, "Profession Gump");
                // Stops at the first child that cannot be found, so the player gets one message;
                // buttons added before it stay usable.
                break;
            }
            add(found);
        }
    } else {
        ShowSliders(true);
        m_detailsShown = true;
        // A profession's values pass through SetValue, so they are clamped to the slider limits
        // but not balanced against each other.
        m_statSliders[0]->SetValue(current.strength);
        m_statSliders[1]->SetValue(current.dexterity);
        m_statSliders[2]->SetValue(current.intelligence);
        const auto skills = FirstThreeSkills(current);
        for (std::size_t i = 0; i < 3; ++i) {
            m_skillSliders[i]->SetValue(skills[i].value);
            m_chosenSkills[i] = skills[i].id;
        }
    }
    Redraw();
}

void CProfessionGump::SelectProfession(std::int32_t record) {
    if (record >= 0) {
        DeleteButtons();
        BuildButtons(record);
        m_current = record;
    } else {
        advancedCreation = false;
        // The button that was pressed is among those deleted here, and the call comes from its own
        // release handler.
        DeleteButtons();
        advancedCreation = true;
        ShowSliders(true);
        m_detailsShown = true;
        for (std::size_t i = 0; i < 3; ++i) {
            m_skillBoxes[i]->m_visible = 1;
            m_skillBoxes[i]->m_text = "Click here";
            m_skillBoxes[i]->Redraw();
        }
        // Skills left from a profession looked at earlier are dropped, so the slots match the
        // boxes, which again ask for a click.
        m_chosenSkills.fill(0);
        if (m_description != nullptr) DeleteGump(m_description);
        // Must be null before RebuildDescription, which goes through ShowDescription and would
        // delete the same box a second time.
        m_description = nullptr;
    }
    RebuildDescription();
    StoreProfessionChoices();
    Redraw();
}

// The one entry for the children's messages: 0 goes up a level, 7 to 9 open the skill list for a
// slot, 10 reports a pick from it, and the slider codes fall through to the default. Whatever the
// code, the choices are stored and the screen redrawn afterwards.
void CProfessionGump::Notify(std::int32_t type) {
    switch (type) {
        case 0: {
            // Goes to the parent of the page shown. From the free-choice page, or with no valid
            // record, it ends at the top level, and BuildButtons then also clears
            // advancedCreation.
            if (m_current >= 0 && static_cast<std::size_t>(m_current) < m_records.size())
                m_current = m_records[static_cast<std::size_t>(m_current)].parent;
            else
                m_current = -1;
            DeleteButtons();
            BuildButtons(m_current);
            RebuildDescription();
            break;
        }
        case 7:
        case 8:
        case 9:
            // Remembers which slot the list is opened for: code 8 means slot 1. The pick arrives
            // later as code 10, which says nothing about the slot.
            m_choosingSlot = type - 7;
            m_skillList->m_visible = 1;
            m_skillList->BringToFront(false);
            break;
        case 10: {
            const std::int32_t row = m_skillList->m_picked;
            if (row >= 0 && row < m_skillList->m_count) {
                const std::int32_t skill = m_skillList->m_ids[static_cast<std::size_t>(row)];
                // The same skill may be put in two slots here; the check for three different ones
                // waits until the player goes on.
                const auto slot = static_cast<std::size_t>(std::clamp(m_choosingSlot, 0, 2));
                m_chosenSkills[slot] = skill;
                m_skillBoxes[slot]->m_text = SkillName(skill).substr(0, 30);
                m_skillBoxes[slot]->Redraw();
            }
            break;
        }
        default:
            break;
    }
    StoreProfessionChoices();
    Redraw();
}

// Skills are stored as pairs of number and value, so slot 1 fills entries 2 and 3. The values go
// into single bytes: stats are held to 10 to 255, and a slot without a skill (a negative number)
// becomes 255.
void CProfessionGump::StoreProfessionChoices() {
    NewCharacterChoices& choices = NewCharacter();
    for (std::size_t i = 0; i < 3; ++i) {
        choices.stats[i] = static_cast<std::uint8_t>(std::clamp(m_statSliders[i]->m_value, 10, 255));
        choices.skills[2 * i] = static_cast<std::uint8_t>(m_chosenSkills[i] < 0 ? 255 : m_chosenSkills[i]);
        choices.skills[2 * i + 1] = static_cast<std::uint8_t>(std::clamp(m_skillSliders[i]->m_value, 0, 255));
    }
}

// Picks which text to show: -1 is the introduction, 0 the free-choice text, and a record's own
// number is moved up by one to make room for it. A description number of 3 thus asks for text 4.
// If there is no such text the box on screen stays as it is.
void CProfessionGump::RebuildDescription() {
    std::int32_t n = -1;
    if (m_current >= 0 && static_cast<std::size_t>(m_current) < m_records.size())
        n = m_records[static_cast<std::size_t>(m_current)].description + 1;
    else if (advancedCreation)
        n = 0;
    if (auto text = GetDescriptionText(n)) ShowDescription(*text);
}

void CProfessionGump::Redraw() {
    PixelBlock& picture = Picture();
    Clear(picture);
    DrawGumpArtFrameRect(80, 80, 546, 352, 2600, picture, false);
    DrawArt(picture, 1419, 145, 57, false);
    DrawArt(picture, 1417, 222, 44);
    const ClipRect whole = Whole(picture);
    // The sliders are read only when the details are shown, which lets the constructor call Redraw
    // before they exist.
    if (m_detailsShown) {
        const char* stats[] = {"Strength", "Dexterity", "Intelligence"};
        const std::int32_t statY[] = {146, 176, 206}, skillY[] = {270, 303, 333};
        for (std::size_t i = 0; i < 3; ++i) {
            FontManager::DrawString(360, statY[i], 1, 1, stats[i], TargetOf(picture), whole);
            const std::string value = std::to_string(m_statSliders[i]->m_value);
            FontManager::DrawString(460, statY[i], 1, 1, value.c_str(), TargetOf(picture), whole);
            const std::string name = SkillName(m_chosenSkills[i]);
            // The clip ends at 440 so that a long skill name cannot run into its value at 460; the
            // value in turn is clipped at 500, where the slider begins.
            FontManager::DrawStringBufEllips(360, skillY[i], 1, 1, name.c_str(), TargetOf(picture),
                                             {0, 0, 440, picture.height});
            const std::string skillValue = std::to_string(m_skillSliders[i]->m_value);
            FontManager::DrawStringBufEllips(460, skillY[i], 1, 1, skillValue.c_str(), TargetOf(picture),
                                             {0, 0, 500, picture.height});
        }
    }
    for (const CProfessionButtonGump* button : m_buttons) {
        // Uses the same shift by one as RebuildDescription: entry 0 labels the free-choice button.
        // A label with no text in the list is left out.
        const std::int32_t entry =
            button->m_record >= 0 ? m_records[static_cast<std::size_t>(button->m_record)].description + 1 : 0;
        if (entry < 0 || static_cast<std::size_t>(entry) >= m_texts.size()) continue;
        const std::string label = Narrow(m_texts[static_cast<std::size_t>(entry)]);
        std::int32_t widest = 0, height = 0, base = 0;
        FontManager::CalcInfoWrap(1, label.c_str(), 145, widest, height, base, 0);
        // The label fills the 145 pixels to the left of its button and is centred over a height of
        // 85: a text 25 high starts (85 - 25) / 2 = 30 below the button's top.
        FontManager::DrawstringBuf(button->m_x - 145, button->m_y + (85 - height) / 2, 1, 1, label.c_str(),
                                   145, TargetOf(picture), whole, 0, 0, false);
    }
    const std::int32_t icon = m_current >= 0 && static_cast<std::size_t>(m_current) < m_records.size()
                                  ? m_records[static_cast<std::size_t>(m_current)].iconArt
                                  : 5504;
    DrawArt(picture, icon, 231, 51);
}

void CProfessionGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // The large icon at the top of the screen works like the up button. It is part of the picture
    // and not a gump, so the press is tested by hand, against the size of one fixed art whatever
    // icon is shown.
    if (x >= 232 && x <= 230 + ArtW(5545) && y >= 52 && y <= 50 + ArtH(5545)) Notify(0);
}

void CProfessionGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CProfessionGump::HandleEnter() {
    AcceptProfession();
}

void CProfessionGump::HandleEscape() {
    ReturnFromProfessionGump();
}

void AcceptProfession() {
    CProfessionGump* screen = NewCharacterScreens().profession;
    if (screen == nullptr) return;
    const auto& skills = screen->m_chosenSkills;
    // The skills must differ in pairs. This also catches a free-choice page where the slots still
    // hold their starting 0.
    if (skills[0] == skills[1] || skills[1] == skills[2] || skills[0] == skills[2]) {
        ShowOverOwner("You must have three unique skills chosen!", screen);
        return;
    }
    // A creation screen from an earlier visit is shown again, so going back to change the
    // profession does not lose the name and looks already entered.
    if (NewCharacterScreens().creation != nullptr)
        NewCharacterScreens().creation->m_visible = 1;
    else
        CreateGump<CCharCreationGump>(nullptr);
    screen->m_visible = 0;
    screen->StoreProfessionChoices();
}

void ReturnFromProfessionGump() {
    CProfessionGump* screen = NewCharacterScreens().profession;
    CLoginGump* selection = LoginScreens().selection;
    // A player who has characters goes back to choosing among them; without any there is nothing
    // to choose and the way leads back to the shard list.
    if (selection != nullptr && selection->m_count > 0)
        selection->m_visible = 1;
    else
        ReturnToShardList(screen);
    // Looks the screen up afresh instead of using the local pointer, since the call above was
    // given the screen and may already have dealt with it.
    if (NewCharacterScreens().profession != nullptr) DeleteGump(NewCharacterScreens().profession);
}

// ---- CCharCreationGump -----------------------------------------------------------------------

const std::array<StyleRow, 11> kHairStyles{{
    {"NONE", 0, 0, 0},
    {"Short", 0x203B, 1875, 1847},
    {"Long", 0x203C, 1876, 1842},
    {"Pony Tail", 0x203D, 1879, 1845},
    {"Mohawk", 0x2044, 1877, 1843},
    {"Pageboy", 0x2045, 1871, 1844},
    {"Topknot", 0x204A, 1874, 1840},
    {"Curly", 0x2047, 1873, 1839},
    {"Receding", 0x2048, 1880, 1846},
    {"2 Tails", 0x2049, 1870, 1836},
    {"Buns", 0x2046, 0, 1841},
}};

// The row number is what the drop-down list and m_beardIndex hold, so the order of rows matters,
// and row 0 must stay the one for no beard. The last column, the female art, is 0 throughout.
const std::array<StyleRow, 8> kFacialHairStyles{{
    {"NONE", 0, 0, 0},
    {"Goatee", 0x2040, 1881, 0},
    {"Long beard", 0x203E, 1883, 0},
    {"Short beard", 0x203F, 1885, 0},
    {"Moustache", 0x2041, 1884, 0},
    {"Short beard/moustache", 0x204B, 1886, 0},
    {"Long beard/moustache", 0x204C, 1882, 0},
    {"Vandyke", 0x204D, 1887, 0},
}};

// Finds the picture for a hair graphic: 0x203C gives 1876 on a man and 1842 on a woman. The result
// is 0, meaning nothing to draw, for no hair, an unknown graphic, or a style without art for that
// sex, as 0x2046 is for men.
std::int32_t HairPreviewArt(std::int32_t graphic, bool female) {
    if (graphic == 0) return 0;
    for (const StyleRow& row : kHairStyles)
        if (row.graphic == graphic) return female ? row.femaleArt : row.maleArt;
    return 0;
}

std::int32_t BeardPreviewArt(std::int32_t graphic) {
    if (graphic == 0) return 0;
    for (const StyleRow& row : kFacialHairStyles)
        if (row.graphic == graphic) return row.maleArt;
    return 0;
}

namespace {
// These are positions in m_panels and m_pickers, so they must follow the order of the tables in
// the constructor. The two orders differ, and there is no skirt picker: skirt and pants share one.
enum Panel : std::size_t { kSkinPanel, kShirtPanel, kPantsPanel, kSkirtPanel, kHairPanel, kBeardPanel };
enum Picker : std::size_t { kSkinPicker, kHairPicker, kBeardPicker, kShirtPicker, kPantsPicker };

CInputControlGump* AddModeTwo(CGump& parent, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                              const char* text, std::uint16_t font, std::uint16_t hue, std::int32_t tooltip) {
    auto* label = CreateGump<CInputControlGump>(&parent, x, y, 0, w, h, std::uint8_t{2}, 16, font, hue, false,
                                                false, false);
    label->m_text = text;
    label->m_tooltip = tooltip;
    // The text is set after the control was built, so its picture has to be drawn again to show
    // it.
    label->Redraw();
    return label;
}

CFramedInputControlGump* AddStyleBox(CGump& parent, std::int32_t x, std::int32_t y, std::uint16_t font,
                                     std::int32_t tooltip) {
    // The box gets no text here; the screen's Redraw fills both style boxes from the chosen rows
    // and draws them.
    auto* box = CreateGump<CFramedInputControlGump>(&parent, x, y, 0, 121, 24, std::uint8_t{2}, 10, font,
                                                    kEntryHue, false, false, false);
    box->m_iconArt = 253;
    box->m_tooltip = tooltip;
    return box;
}
}  // namespace

CCharCreationGump::CCharCreationGump() : PictureGump(0, 0, 640, 480) {
    m_debugName = "CharCreation gump";
    NewCharacterScreens().creation = this;
    AddSideButtons(*this);
    m_name = CreateGump<CInputControlGump>(this, 250, 63, 0, 210, 30, std::uint8_t{0}, 16, std::uint16_t{5},
                                           kEntryHue, true, false, false);
    m_name->m_marginX = 7;
    m_name->m_marginY = 2;
    m_name->m_nameCharsOnly = true;
    m_name->m_tooltip = 100043;
    m_name->m_buttonValue = 1;
    m_name->Redraw();
    m_hairLabel = AddModeTwo(*this, 97, 140, 160, 30, "Hair Style", 9, kLabelHue, 100036);
    m_hairBox = AddStyleBox(*this, 97, 154, 9, 100036);
    m_beardLabel = AddModeTwo(*this, 97, 185, 160, 30, "Facial Hair Style", 9, kLabelHue, 100037);
    m_beardBox = AddStyleBox(*this, 97, 199, 1, 100037);
    const struct {
        const char* text;
        std::int32_t y;
        std::int32_t tooltip;
    } panels[] = {{"Skin Tone", 140, 100039},   {"Shirt Color", 185, 100040},
                  {"Pants Color", 230, 100041}, {"Skirt Color", 230, 100042},
                  {"Hair Color", 275, 100035},  {"Facial Hair Color", 320, 100037}};
    // The panels serve as labelled buttons: one entry each, with this screen as owner, so a press
    // arrives in HandleChildChange and opens the matching picker.
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = CreateGump<CPanelChoiceGump>(this, 490, panels[i].y, 130, 40, this, 3500);
        m_panels[i]->m_tooltip = panels[i].tooltip;
        m_panels[i]->AddEntry(0, kLabelHue, panels[i].text);
    }
    // The screen opens in its male form. Pants and skirt panels share a place, and
    // ToggleCharacterGender shows one or the other.
    m_panels[kSkirtPanel]->m_visible = 0;
    const struct {
        std::int32_t kind;
        bool random;
        std::int32_t tooltip;
    } pickers[] = {
        {0, false, 100039}, {1, false, 100035}, {2, false, 100037}, {3, true, 100040}, {4, true, 100041}};
    // The pickers lie on top of one another over the panels and start hidden; HandleChildChange
    // shows the one that is wanted and brings it to the front.
    for (std::size_t i = 0; i < m_pickers.size(); ++i) {
        m_pickers[i] = CreateGump<CHueControlGump>(this, 489, 138, 125, 280, pickers[i].kind, this, 3604,
                                                   pickers[i].random);
        m_pickers[i]->m_tooltip = pickers[i].tooltip;
        m_pickers[i]->m_visible = 0;
    }
    // The hues begin as whatever the pickers start with, so preview and picker agree before
    // anything has been chosen.
    m_skinHue = m_pickers[kSkinPicker]->m_selectedHue;
    m_hairHue = m_pickers[kHairPicker]->m_selectedHue;
    m_beardHue = m_pickers[kBeardPicker]->m_selectedHue;
    m_shirtHue = m_pickers[kShirtPicker]->m_selectedHue;
    m_pantsHue = m_pickers[kPantsPicker]->m_selectedHue;
    // The preview and the request use the graphic while the style box shows the row index, so the
    // two have to be changed together wherever a style changes.
    m_hairGraphic = kHairStyles[1].graphic;
    m_beardGraphic = kFacialHairStyles[0].graphic;
    m_maleButton = AddButton(*this, 310, 408, 1808, 1810, 1809, 100038, [] { ToggleCharacterGender(); });
    m_femaleButton = AddButton(*this, 310, 408, 1805, 1807, 1806, 100038, [] { ToggleCharacterGender(); });
    m_femaleButton->m_visible = 0;
    AddButton(*this, 610, 445, 5540, 5542, 5541, 100045, [] { AcceptCharacterAppearance(); });
    AddButton(*this, 586, 445, 5537, 5539, 5538, 100044, [] { ReturnToProfessionGump(); });
    // Comes last because it writes into the hair and beard boxes.
    Redraw();
}

CCharCreationGump::~CCharCreationGump() {
    if (NewCharacterScreens().creation == this) NewCharacterScreens().creation = nullptr;
}

void CCharCreationGump::Redraw() {
    PixelBlock& picture = Picture();
    Clear(picture);
    const std::int32_t body = m_isFemale ? 1888 : 1889;
    std::int32_t bw = 0, bh = 0;
    // Without the body art the preview, frames and colour patches are skipped, but the style boxes
    // below are still brought up to date.
    if (GetGumpArtSize(body, bw, bh)) {
        constexpr std::int32_t px = 238, py = 98;
        DrawGumpArtFrameRect(82, 125, 151, 310, 3600, picture, false);
        DrawGumpArtFrameRect(475, 125, 151, 310, 3600, picture, false);
        DrawArt(picture, 1800, 238, 98);
        DrawArt(picture, 1801, 280, 53);
        DrawArt(picture, 1802, 240, 73);
        DrawArt(picture, 1803, 247, 73);
        DrawArt(picture, 1804, 463, 73);
        // Skin goes unhued at 0, while hair and beard go unhued at -1, so for those a hue of 0 is
        // a real colour.
        if (m_skinHue == 0)
            DrawArt(picture, body, px, py);
        else
            DrawHuedArt(picture, body, px, py, m_skinHue);
        DrawArt(picture, m_isFemale ? 1891 : 1890, px, py);
        // The layers go on from the body outwards: clothes over the body, then the hair, then the
        // beard. A later layer covers the ones before it, so the order of the calls matters.
        DrawHuedArt(picture, m_isFemale ? 1892 : 1848, px, py, m_pantsHue);
        DrawHuedArt(picture, m_isFemale ? 1812 : 1849, px, py, m_shirtHue);
        if (m_hairGraphic != 0) {
            const std::int32_t art = HairPreviewArt(m_hairGraphic, m_isFemale);
            if (art != 0) {
                if (m_hairHue == -1)
                    DrawArt(picture, art, px, py);
                else
                    DrawHuedArt(picture, art, px, py, m_hairHue);
            }
        }
        if (!m_isFemale && m_beardGraphic != 0) {
            const std::int32_t art = BeardPreviewArt(m_beardGraphic);
            if (art != 0) {
                if (m_beardHue == -1)
                    DrawArt(picture, art, px, py);
                else
                    DrawHuedArt(picture, art, px, py, m_beardHue);
            }
        }
        // Fills a patch of 121 by 24 pixels with one middle shade of the hue, converted to the
        // display's format because it is written to the pixels directly. The loop limits keep it
        // inside the picture on the right and at the bottom.
        const auto swatch = [&](std::int32_t y, std::int32_t hue) {
            const std::uint16_t colour = ShownColour(HueColor(hue, 16));
            for (std::int32_t row = y; row < y + 24 && row < picture.height; ++row)
                for (std::int32_t x = 490; x < 490 + 121 && x < picture.width; ++x)
                    picture.pixels[static_cast<std::size_t>(row * picture.width + x)] = colour;
        };
        swatch(154, m_skinHue);
        swatch(199, m_shirtHue);
        swatch(244, m_pantsHue);
        swatch(289, m_hairHue);
        if (!m_isFemale) swatch(334, m_beardHue);
    }
    const auto& hair = kHairStyles[static_cast<std::size_t>(std::clamp(m_hairIndex, 0, 10))];
    // The boxes are given the item graphic as their value, while a pick from the drop-down list is
    // a row number; see HandleChildChange, which reads the row before calling Redraw.
    m_hairBox->m_value = hair.graphic;
    m_hairBox->m_text = hair.name;
    m_hairBox->Redraw();
    const auto& beard = kFacialHairStyles[static_cast<std::size_t>(std::clamp(m_beardIndex, 0, 7))];
    m_beardBox->m_value = beard.graphic;
    m_beardBox->m_text = beard.name;
    m_beardBox->Redraw();
}

// Sorts messages by which child sent them: a panel opens its colour picker, a picker hands over
// its hue, and a style box hands over the row picked. An unknown child is ignored.
void CCharCreationGump::HandleChildChange(CGump* child) {
    const auto open = [&](std::size_t picker) {
        CHueControlGump* p = m_pickers[picker];
        p->m_visible = 1;
        p->Redraw();
        p->BringToFront(false);
    };
    if (child == m_panels[kSkinPanel]) return open(kSkinPicker);
    if (child == m_panels[kShirtPanel]) return open(kShirtPicker);
    if (child == m_panels[kPantsPanel] || child == m_panels[kSkirtPanel]) return open(kPantsPicker);
    if (child == m_panels[kHairPanel]) return open(kHairPicker);
    if (child == m_panels[kBeardPanel]) {
        if (!m_isFemale) open(kBeardPicker);
        return;
    }
    // The order here must match that of the pickers (skin, hair, beard, shirt, pants), as the loop
    // uses one index for both.
    const std::array<std::int32_t*, 5> hues{&m_skinHue, &m_hairHue, &m_beardHue, &m_shirtHue, &m_pantsHue};
    for (std::size_t i = 0; i < m_pickers.size(); ++i)
        if (child == m_pickers[i]) {
            *hues[i] = m_pickers[i]->m_selectedHue;
            Redraw();
            return;
        }
    if (child == m_hairBox) {
        // At this point the box holds the picked row. The clamp keeps row 10, which has no male
        // art, to women; Redraw then replaces the value with the graphic.
        m_hairIndex = std::clamp(m_hairBox->m_value, 0, m_isFemale ? 10 : 9);
        m_hairGraphic = kHairStyles[static_cast<std::size_t>(m_hairIndex)].graphic;
        Redraw();
    } else if (child == m_beardBox) {
        m_beardIndex = std::clamp(m_beardBox->m_value, 0, 7);
        m_beardGraphic = kFacialHairStyles[static_cast<std::size_t>(m_beardIndex)].graphic;
        Redraw();
    }
}

namespace {
// The style list of a box: a press on the box, a drag and the release pick a row in one motion.
class CStyleListGump final : public CPopupListBoxGump {
public:
    using CPopupListBoxGump::CPopupListBoxGump;
    // The release picks the row under the pointer. The press that opened the list went to the
    // style box, so the list sees just the drag and the release.
    void HandleLButtonUp(std::int32_t, std::int32_t) override { Pick(true); }
};
}  // namespace

void CCharCreationGump::HandleDropDown(CGump* box) {
    CStyleListGump* list = nullptr;
    if (box == m_hairBox) {
        list = CreateGump<CStyleListGump>(nullptr, 97, 154, 3000, 130, 30, 0, std::uint16_t{1}, kEntryHue,
                                          std::uint8_t{11});
        // The list for a man stops one row earlier, leaving out the style that is offered to women
        // alone.
        const std::int32_t last = m_isFemale ? 10 : 9;
        for (std::int32_t row = 0; row <= last; ++row)
            list->AddItem(row, kHairStyles[static_cast<std::size_t>(row)].name);
    } else if (box == m_beardBox && !m_isFemale) {
        list = CreateGump<CStyleListGump>(nullptr, 100, 199, 3000, 170, 30, 0, std::uint16_t{1}, kEntryHue,
                                          std::uint8_t{8});
        for (std::int32_t row = 0; row < 8; ++row)
            list->AddItem(row, kFacialHairStyles[static_cast<std::size_t>(row)].name);
    }
    // Any other box, or the beard box on a woman, opens nothing.
    if (list == nullptr) return;
    list->m_selected = -1;
    list->m_visible = 1;
    // The cast holds because the box was compared with the two style boxes above. It tells the
    // list which control receives the pick.
    list->m_ownerEntry = static_cast<CInputControlGump*>(box);
    // Takes the mouse over from the box while the button is still down, so the drag and the
    // release that follow reach the list.
    MouseManager::SetCapture(list);
    std::int32_t mx = 0, my = 0;
    MouseManager::GetMousePos(mx, my);
    list->ScreenToGumpCoords(mx, my);
    // Feeds the current pointer position in as a drag, converted to the list's coordinates, so the
    // row under the pointer is taken up at once and not on the next movement.
    list->HandleMouseDrag(mx, my);
}

void CCharCreationGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CCharCreationGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CCharCreationGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CCharCreationGump::HandleEnter() {
    AcceptCharacterAppearance();
}

void CCharCreationGump::HandleEscape() {
    ReturnToProfessionGump();
}

bool CCharCreationGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < 640 && y < 480;
}

void ToggleCharacterGender() {
    CCharCreationGump* screen = NewCharacterScreens().creation;
    if (screen == nullptr) return;
    // Switches the sex and which controls are shown. A beard chosen before is kept but not drawn
    // or sent for a woman, so it comes back when the player switches again.
    screen->m_isFemale = !screen->m_isFemale;
    if (screen->m_isFemale) {
        screen->m_maleButton->m_visible = 0;
        screen->m_femaleButton->m_visible = 1;
        screen->m_beardBox->m_visible = 0;
        screen->m_beardLabel->m_visible = 0;
        screen->m_panels[kBeardPanel]->m_visible = 0;
        screen->m_panels[kPantsPanel]->m_visible = 0;
        screen->m_panels[kSkirtPanel]->m_visible = 1;
    } else {
        screen->m_maleButton->m_visible = 1;
        screen->m_femaleButton->m_visible = 0;
        // Row 10 exists for women alone, so a man who would inherit it ends up with no hair. Index
        // and graphic are reset together.
        if (screen->m_hairIndex == 10) {
            screen->m_hairIndex = 0;
            screen->m_hairGraphic = 0;
        }
        screen->m_beardBox->m_visible = 1;
        screen->m_beardBox->Redraw();
        screen->m_panels[kBeardPanel]->m_visible = 1;
        screen->m_beardLabel->m_visible = 1;
        screen->m_panels[kPantsPanel]->m_visible = 1;
        screen->m_panels[kSkirtPanel]->m_visible = 0;
    }
    screen->Redraw();
}

void AcceptCharacterAppearance() {
    CCharCreationGump* screen = NewCharacterScreens().creation;
    if (screen == nullptr) return;
    const std::string name = screen->m_name->m_text;
    // Names of fewer than 2 characters are refused first, before the check on what the name says.
    // On either refusal the function returns with nothing stored and no map opened.
    if (name.size() < 2) {
        ShowOverOwner("Your character name is too short.", screen);
        return;
    }
    if (IsUnacceptableName(name.c_str())) {
        ShowOverOwner("Unacceptable name.", screen);
        return;
    }
    screen->m_visible = 0;
    Config().playerName = name;
    // The map registers itself in its constructor; an existing one is shown again with its
    // selection kept.
    if (NewCharacterScreens().cityMap == nullptr) {
        CVaskMapGump* map = CreateGump<CVaskMapGump>(nullptr, nullptr, 5528);
        AddSideButtons(*map);
    } else {
        NewCharacterScreens().cityMap->m_visible = 1;
    }
}

void ReturnToProfessionGump() {
    OpenProfessionScreen();
    if (CCharCreationGump* screen = NewCharacterScreens().creation) screen->m_visible = 0;
}

void CommitCharacterCreation() {
    CCharCreationGump* screen = NewCharacterScreens().creation;
    CVaskMapGump* map = NewCharacterScreens().cityMap;
    // Looks come from the creation screen and the city from the map, so both must still exist;
    // hiding a screen does not remove it.
    if (screen == nullptr || map == nullptr) return;
    // The request is on its way while its waiting box is open: a second one would be refused.
    if (IsTopLevelGump(LoginScreens().statusBox)) return;
    NewCharacterChoices& choices = NewCharacter();
    choices.isFemale = screen->m_isFemale;
    // The screens count hues from 0 and the request from 1, with 0 for unhued. A hair hue of -1
    // therefore becomes 0, and hue 0 becomes 1.
    choices.skinHue = static_cast<std::uint16_t>(screen->m_skinHue + 1);
    choices.hairHue = static_cast<std::uint16_t>(screen->m_hairHue + 1);
    choices.beardHue = static_cast<std::uint16_t>(screen->m_beardHue + 1);
    choices.shirtHue = static_cast<std::uint16_t>(screen->m_shirtHue + 1);
    choices.pantsHue = static_cast<std::uint16_t>(screen->m_pantsHue + 1);
    choices.hairGraphic = static_cast<std::uint16_t>(screen->m_hairGraphic);
    // The screen remembers a beard chosen before switching to a woman, so it is left out here.
    choices.beardGraphic = static_cast<std::uint16_t>(screen->m_isFemale ? 0 : screen->m_beardGraphic);
    // With no city selected the first row is used. The row is also the index into the server's
    // list of cities; its low byte is sent, or 255 when the server listed fewer.
    const std::int32_t row = std::max(map->m_selected, 0);
    const auto& cities = LoginState().cities;
    choices.startingCity =
        static_cast<std::size_t>(row) < cities.size()
            ? static_cast<std::uint8_t>(cities[static_cast<std::size_t>(row)].serverIndex & 0xFF)
            : 255;
    // Collects the slots taken by existing characters as bits, looking at no more than five. Slots
    // outside 0 to 31 are skipped because a shift by them would be undefined.
    std::uint32_t used = 0;
    if (const CLoginGump* selection = LoginScreens().selection)
        for (std::int32_t i = 0; i < selection->m_count && i < 5; ++i)
            if (const std::int32_t slot = selection->m_slots[static_cast<std::size_t>(i)];
                slot >= 0 && slot < 32)
                used |= 1u << slot;
    // Takes the lowest free slot: with 0, 1 and 3 in use the mask is binary 1011 and the result is
    // 2. The search stops at 31 at the latest.
    std::int32_t slot = 0;
    while (slot < 31 && (used & (1u << slot)) != 0) ++slot;
    LoginState().characterSlot = slot;
    choices.slot = static_cast<std::uint32_t>(slot);
    const std::string name = screen->m_name->m_text;
    // The local character list gets the name at once, cut to 29 characters, provided the list has
    // such a slot; the saved settings keep the full name.
    if (static_cast<std::size_t>(slot) < LoginState().characterSlots.size())
        LoginState().characterSlots[static_cast<std::size_t>(slot)].name = name.substr(0, 29);
    saveConfigDirective("PlayerName", name.c_str());
    Config().playerName = name;
    saveConfigDirective("DefaultChar", std::to_string(slot).c_str());
    // Comes last, when the choices, the slot and the login state have all been filled in.
    CreateCharacter(choices);
}

// ---- CVaskMapGump ----------------------------------------------------------------------------

const std::array<CitySlot, 9> kCitySlots{{
    {"Harrowmere", 101, 143},
    {"Velmor", 247, 96},
    {"Dunstead", 173, 203},
    {"Greywater", 335, 160},
    {"Ashford", 200, 307},
    {"Kelmoor", 335, 252},
    {"Saltreach", 161, 396},
    {"Brindle", 99, 247},
    {"Thornwick", 277, 133},
}};

// The free-choice path offers the nine cities, a ready-made profession just slots 1 to 4. Numbers
// out of range, including the -1 for no city, are refused.
bool IsCityOffered(std::int32_t slot) {
    if (slot < 0 || slot >= static_cast<std::int32_t>(kCitySlots.size())) return false;
    return advancedCreation || (slot >= 1 && slot <= 4);
}

CVaskMapGump::CVaskMapGump(CGump*, std::int32_t mapArt) : PictureGump(0, 0, 640, 480), m_mapArt(mapArt) {
    m_debugName = "map gump";
    NewCharacterScreens().cityMap = this;
    m_selectedName = kCitySlots[2].town;
    // Has to be loaded before RebuildCityText, which takes the description from it.
    m_texts = SectionEntries("citytext");
    AddButton(*this, 610, 445, 5540, 5542, 5541, kNoTooltip, [] { CommitCharacterCreation(); });
    AddButton(*this, 586, 445, 5537, 5539, 5538, kNoTooltip, [] { ReturnToCharacterCreation(); });
    RebuildCityText();
    Redraw();
}

CVaskMapGump::~CVaskMapGump() {
    if (NewCharacterScreens().cityMap == this) NewCharacterScreens().cityMap = nullptr;
}

std::optional<std::u16string> CVaskMapGump::GetCityText(std::int32_t slot) const {
    return StartingCityText(m_texts, slot);
}

// Finds the city whose name is under the point, or -1. The area is as wide as the text and reaches
// one text height above and below its y: for Velmor at (247, 96) with a text of 40 by 14 it is x
// 247 to 287 and y 82 to 110. Where areas overlap the lower slot wins.
std::int32_t CVaskMapGump::CityAt(std::int32_t x, std::int32_t y) const {
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(kCitySlots.size()); ++slot) {
        if (!IsCityOffered(slot)) continue;
        const CitySlot& city = kCitySlots[static_cast<std::size_t>(slot)];
        std::int32_t w = 0, h = 0, base = 0;
        FontManager::CalcInfo(3, city.town, w, h, base);
        if (x >= city.x && x <= city.x + w && y >= city.y - h && y <= city.y + h) return slot;
    }
    return -1;
}

void CVaskMapGump::SelectCity(std::int32_t slot) {
    // A press beside the names keeps the current city, and the repeated calls from the tick while
    // the button is held do not rebuild the text each time.
    if (slot == m_selected || slot == -1) return;
    m_selectedName = kCitySlots[static_cast<std::size_t>(slot)].town;
    m_selected = slot;
    RebuildCityText();
}

void CVaskMapGump::RebuildCityText() {
    if (m_selected < 0) return;
    const auto text = GetCityText(m_selected);
    // Checked before the old box is deleted, so a city without a text leaves the previous
    // description standing.
    if (!text) return;
    if (m_description != nullptr) DeleteGump(m_description);
    m_description = CreateHTMLBox(this, 0, 0x2002, false);
    if (m_description == nullptr) return;
    m_description->SetBounds(452, 60, 173, 367);
    m_description->SetText(*text, 1);
}

void CVaskMapGump::Redraw() {
    PixelBlock& picture = Picture();
    Clear(picture);
    DrawArt(picture, m_mapArt, 57, 49);
    DrawArt(picture, 5536, 0, 4);
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(kCitySlots.size()); ++slot) {
        if (!IsCityOffered(slot)) continue;
        const CitySlot& city = kCitySlots[static_cast<std::size_t>(slot)];
        const bool selected = slot == m_selected;
        // Slot 3 has its marker apart from its name, at x = 395 where the name starts at 335; for
        // the others the marker and the name share one position.
        if (slot == 3)
            DrawArt(picture, selected ? 1210 : 1209, 395, 160);
        else
            DrawArt(picture, selected ? 1210 : 1209, city.x, city.y);
        // Selection takes precedence over hover, so the chosen city keeps its colour while the
        // pointer is on it.
        const std::uint16_t hue = selected ? 1153 : slot == m_hovered ? 153 : 88;
        FontManager::DrawStringBufEllips(city.x, city.y, 3, hue, city.town, TargetOf(picture),
                                         Whole(picture));
    }
}

bool CVaskMapGump::HitTest(std::int32_t x, std::int32_t y) {
    // Accepts points up to 199 pixels to the right of the picture and 149 below it: for the size
    // of 640 by 480 that is x up to 839 and y up to 629.
    return x >= 0 && y >= 0 && x <= m_width + 199 && y <= m_height + 149;
}

void CVaskMapGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    MouseManager::SetCursorForTarget(0);
    m_hovered = CityAt(x, y);
    Redraw();
}

void CVaskMapGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // The city is chosen on the press, before the click is counted, so that a double click commits
    // with the city just pressed.
    SelectCity(CityAt(x, y));
    Redraw();
    m_pressX = x;
    m_pressY = y;
    m_pressed = true;
    m_repeat = 1;
    BringToFront(false);
    // Counts clicks the same way as the choice panel, but here a completed double click sends the
    // request, on the second release.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTime = plat::tickMs();
    }
}

void CVaskMapGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    MouseManager::SetCapture(nullptr);
    if (m_held) {
        m_held = false;
        // A press held beyond the double-click time is not a click and commits nothing.
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        // The request may close the map: nothing of it is touched after.
        CommitCharacterCreation();
    }
}

void CVaskMapGump::HandleMouseTick() {
    // Lets an unfinished double click expire. While the button is held, the city at the place of
    // the press is selected again on every second tick, starting with the first one after the
    // press.
    if (m_clickState == 1 && plat::tickMs() - m_clickTime > DoubleClickMs()) {
        m_clickState = 0;
        if (m_pressed) m_held = true;
    }
    if (!m_pressed) return;
    if (++m_repeat < 2) return;
    m_repeat = 0;
    SelectCity(CityAt(m_pressX, m_pressY));
    Redraw();
}

void CVaskMapGump::HandleEnter() {
    CommitCharacterCreation();
}

void CVaskMapGump::HandleEscape() {
    ReturnToCharacterCreation();
}

// The creation screen is shown again and the map is deleted, not kept hidden, so the next visit
// builds a new one with its selection reset and the cities offered under the current value of
// advancedCreation.
void ReturnToCharacterCreation() {
    if (CCharCreationGump* screen = NewCharacterScreens().creation) screen->m_visible = 1;
    if (CVaskMapGump* map = NewCharacterScreens().cityMap) {
        map->m_visible = 0;
        DeleteGump(map);
    }
}

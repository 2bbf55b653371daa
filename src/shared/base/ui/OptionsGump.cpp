// The configuration window.
#include "shared/base/ui/OptionsGump.h"

#include <array>
#include <span>

#include "LanguageSection.h"
#include "platform/Keys.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/EditList.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/HueGump.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/SimpleGumps.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/ui/WideEditList.h"

namespace {

constexpr std::int32_t kFrameArt = 2600;
// The macro page's key entry.
constexpr std::int32_t kKeyEntryX = 143, kKeyEntryY = 163, kKeyEntryArt = 2443;

// The two gump art numbers of one page's tab and its y in the window. The x is not stored, as
// TabPlace derives it from the page number.
struct TabArt {
    std::int32_t selected, unselected, y;
};
// Pages 0-4 down the left side, 5-9 down the right.
constexpr std::array<TabArt, 10> kTabs{{{217, 218, 45},
                                        {219, 220, 111},
                                        {221, 222, 177},
                                        {223, 224, 243},
                                        {236, 237, 309},
                                        {225, 226, 45},
                                        {227, 228, 111},
                                        {229, 230, 177},
                                        {231, 232, 243},
                                        {234, 235, 309}}};

// One row per fixed button, with its place in window pixels and its two art numbers. AddButtons
// copies page into the button's m_page, where 0 means shown on every page and any other number
// ties it to that page.
struct ButtonPlace {
    OptionsButton value;
    std::uint8_t page;
    std::int32_t x, y, normal, pressed;
    ButtonKind kind;
};
// The first four carry page 0, so they stay visible while pages change. The four macro buttons
// carry 4 and are skipped by Draw unless m_page is 4.
constexpr ButtonPlace kButtons[] = {
    {OptionsButton::Cancel, 0, 164, 405, 243, 241, ButtonKind::Push},
    {OptionsButton::Apply, 0, 258, 405, 239, 240, ButtonKind::Push},
    {OptionsButton::Defaults, 0, 356, 405, 246, 244, ButtonKind::Push},
    {OptionsButton::OkClose, 0, 453, 405, 249, 248, ButtonKind::Push},
    {OptionsButton::NewMacro, 4, 162, 111, 2460, 2461, ButtonKind::AutoRepeat},
    {OptionsButton::DeleteMacro, 4, 215, 111, 2463, 2464, ButtonKind::AutoRepeat},
    {OptionsButton::PreviousMacro, 4, 283, 111, 2466, 2467, ButtonKind::AutoRepeat},
    {OptionsButton::NextMacro, 4, 367, 111, 2469, 2470, ButtonKind::AutoRepeat},
};

// Width and height start at 0, so art whose size is not filled in counts as no width in the
// constructor's sum.
std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}

// Fetches the strings for the user's language and parses them into pages and items. Without the
// section it returns an empty one: no titles, no items and an empty notice, while the macro and
// filters controls are still built by the constructor.
OptionsSection LoadSection() {
    LanguageSection* section = LanguageManager::loadSection(
        "options", LanguageManager::getUserLanguageCodeString(), "options", false, false, false);
    if (!section) {
        QZReport::warning("OptionsGump: no options section; the generic pages are empty\n");
        return {};
    }
    // The parser asks for strings by number through this lambda, which holds only the section
    // pointer. The section must therefore stay loaded until the parse returns.
    return ParseOptionsSection([section](std::int32_t n) { return section->getStr(n, true); });
}

}  // namespace

namespace {

// Parks a control out of sight by giving it a page that SetPage never selects. The word list
// starts here; ShowProfanityList moves the caption and its hot spot here and brings the list out,
// and nothing here swaps them back while the window lives.
constexpr std::uint8_t kHiddenPage = 99;
// A slot holds 29 units and its terminator; a row takes up to 30 as typed.
constexpr std::int32_t kWordRows = 80, kWordRowLength = 30;
constexpr std::size_t kMaxObsceneWordUnits = 29;

// A picture of a caption in font 1, wrapped to 152 pixels; its width rounded up to even.
CGump* MakeCaptionPicture(CGump* parent, std::int32_t x, std::int32_t y, const char* text) {
    constexpr std::int32_t kFont = 1, kWrap = 152;
    constexpr std::uint16_t kHue = 902;
    std::int32_t width = 0, height = 0, baseline = 0;
    // A failed measurement is treated as an empty caption, which the two lines below turn into a
    // blank 2 by 1 picture, so the buffer never has zero size.
    if (!FontManager::CalcInfoWrap(kFont, text, kWrap, width, height, baseline, 0)) width = height = 0;
    // Adding the low bit rounds an odd width up: 151 becomes 152, 152 stays, and 0 is raised to 2.
    width = std::max(2, width + (width & 1));
    height = std::max(1, height);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // The target draws straight into the pixels vector, so the text must be drawn before the
    // vector is handed to the picture below.
    const SpanTarget target(plat::Surface16{width, height, width, pixels});
    FontManager::DrawstringBuf(0, 0, kFont, kHue, text, kWrap, target, ClipRect{0, 0, width, height}, 0, 0,
                               false);
    return CreateGump<CDumbGump>(parent, x, y, 0, width, height, 0, pixels, -1);
}

// The configuration keeps the password in the secret store when one answers, else for the
// session only; it is never written to a settings file.
void StoreFilterPassword(const std::string& password) {
    // The configuration gets the text as typed because CheckPassword compares the prompt with it
    // directly. Scrambling works in place, so it is done on a copy and only that copy goes to the
    // directive.
    Config().filterPassword = password;
    std::string scrambled = password;
    ScramblePassword(scrambled);
    saveConfigDirective("FilterPassword", scrambled.c_str());
}

}  // namespace

OptionsGump::OptionsGump() : OptionsGump(LoadSection()) {}

// Builds the window around working copies: option items hold their own values, macros live in
// m_macros, and the filter controls keep their own text and state. Apply writes these out, so
// deleting the window without it drops the edits; a new filter password is the exception, as it is
// stored at once. Controls are children tagged with a page, and SetPage comes last because it
// draws the page and sets the scroll bar.
OptionsGump::OptionsGump(OptionsSection section)
    : CGump(0, 0, nullptr, nullptr, 1, ArtWidth(203) + ArtWidth(202) + 555, kHeight),
      m_section(std::move(section)) {
    m_debugName = "OptionsGump";
    // The pitch equals the width, and RedrawPage relies on it: it passes m_width as the row length
    // of its drawing target.
    m_pitch = m_width;
    m_x = (CGumpManager::WindowWidth() - m_width) / 2;
    m_y = (CGumpManager::WindowHeight() - m_height) / 2;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    // Items reach the window through this raw pointer to ask for a redraw or report a change;
    // without an owner those requests do nothing. It is set before SetPage first draws them.
    for (const std::unique_ptr<OptionItem>& item : m_section.items) item->SetOwner(this);
    // The working copy of the macros; an empty list starts with one blank macro.
    m_macros = TheMacros().list();
    if (m_macros.macros.empty())
        NewMacro();
    else
        m_currentMacro = 0;
    AddButtons();
    auto list = std::make_unique<CMacroListGump>(130, 220, 314, 70, 0);
    list->m_page = kMacroPage;
    // The plain pointer is taken before release empties the unique_ptr. RefreshMacroPage below
    // uses it, so the list must exist and be added first.
    m_macroList = list.get();
    list.release()->AddTo(this);
    RefreshMacroPage();
    BuildFiltersPage();
    std::int32_t w = 0, h = 0;
    bool barArt = false;
    // One usable picture among the three is enough to make the scroll bar. Otherwise m_scrollBar
    // keeps its initial value and the scrolling code, which tests the pointer, goes on without it.
    for (const std::int32_t art : {255, 256, 257})
        barArt = barArt || (GetGumpArtSize(art, w, h) && w > 0 && h > 0);
    if (barArt) {
        m_scrollBar = CreateOptScrollBar(this);
        m_scrollBar->Layout(565, 45, 360);
    }
    // SetPage returns early for the page already current, so m_currentPage must start at some
    // other value for this call to draw the first page.
    SetPage(0);
}

OptionsGump::~OptionsGump() {
    // The installed key taker captures this window. Leaving it in place would make the next key
    // press call into a destroyed object.
    if (m_capturingKey) NextKeyTaker() = nullptr;
    // A picker left open outlives the items; it then tells nobody.
    PendingHueOption() = nullptr;
}

// Blits the picture RedrawPage prepared, then the child controls. The children are walked from the
// last to the first, so the first one in the list ends up on top.
void OptionsGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    BlitFrame(clip, SpanCopyNonZero);
    // A minimized window still shows its frame but none of its controls.
    if (m_minimized) return;
    for (CGump* child = m_lastChild; child != nullptr; child = child->m_prev) {
        // An invalid child ends the walk, because its m_prev could not be followed.
        if (!VELMOR_GUMP_VALID(child)) break;
        // The other pages' controls stay hidden, as they take no clicks.
        if (child->m_page != 0 && child->m_page != m_page) continue;
        child->Draw(clip);
    }
}

// More than a query: an open picker is also moved back onto the screen, so clicking a swatch again
// brings a lost picker into view.
bool OptionsGump::HuePickerOpen() {
    CHueGump* open = PendingHuePicker();
    if (open == nullptr) return false;
    open->ClampToScreen();
    return true;
}

// Opens a picker for one item at a time; while one is up, a second request only pulls it back on
// screen. The item is remembered by address in PendingHueOption, which the destructor clears
// because the items die with the window.
void OptionsGump::OpenHuePicker(ColorOptionItem& item) {
    if (HuePickerOpen()) return;
    // The title is kept with the picker, not drawn: characters past Latin-1 become '?'.
    std::string title;
    for (const char16_t c : item.text()) title.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    CHueGump* picker =
        CreateGump<CHueGump>(nullptr, CHueGump::ForOption{}, 100, 100, 120, nullptr, title, std::uint16_t{3});
    PendingHuePicker() = picker;
    PendingHueOption() = &item;
}

// Hands the next key press to the current macro. The macro is looked up when the key arrives, not
// when capture starts, so moving to another macro in between sends the key there.
void OptionsGump::BeginKeyCapture() {
    if (!m_currentMacro) return;
    m_capturingKey = true;
    NextKeyTaker() = [this](std::uint32_t key) {
        m_capturingKey = false;
        // The macro may have been deleted, or the list emptied, since the capture began, so the
        // index is checked again.
        if (!m_currentMacro || *m_currentMacro >= m_macros.macros.size()) return;
        Macro& macro = m_macros.macros[*m_currentMacro];
        macro.scanCode = plat::ScanCodeForVirtualKey(key);
        macro.virtualKey = key;
        // The scan code sits from bit 16 up, where Windows key messages carry it in their lParam:
        // scan code 0x1E gives 0x1E0000. A macro whose scan code is still 0 is left out by Apply.
        macro.keyData = macro.scanCode << 16;
    };
}

// The caller names the flag by pointer to member, so one setter serves the different modifier
// bytes of a macro. Without a valid current macro it does nothing.
void OptionsGump::SetModifier(std::uint8_t Macro::*modifier, bool on) {
    if (m_currentMacro && *m_currentMacro < m_macros.macros.size())
        m_macros.macros[*m_currentMacro].*modifier = on ? 1 : 0;
}

// Rebuilds the rows from the current macro's actions; HandleChildChange is the way back. With no
// current macro the old rows still go and one blank row remains.
void OptionsGump::RefreshMacroPage() {
    for (CMacroCmdGump* row : m_macroList->Rows()) DeleteGump(row);
    if (m_currentMacro && *m_currentMacro < m_macros.macros.size())
        for (const MacroAction& action : m_macros.macros[*m_currentMacro].actions)
            m_macroList->AddRow(static_cast<std::int32_t>(action.kind), action.param, action.text);
    // A blank row is left for the next action as long as the list has room. A macro that fills
    // every row gets none.
    if (m_macroList->Rows().size() < static_cast<std::size_t>(CMacroListGump::kMaxRows))
        m_macroList->AddRow(0, 0, {});
}

// Copies the edited rows back into the current macro whenever the macro list reports a change.
// Other children are ignored, and rows beyond kMacroActionsMax are cut from the end.
void OptionsGump::HandleChildChange(CGump* child) {
    if (child != m_macroList || !m_currentMacro || *m_currentMacro >= m_macros.macros.size()) return;
    std::vector<MacroAction> actions = m_macroList->Actions();
    if (actions.size() > kMacroActionsMax) actions.resize(kMacroActionsMax);
    m_macros.macros[*m_currentMacro].actions = std::move(actions);
}

void OptionsGump::AddButtons() {
    for (const ButtonPlace& place : kButtons) {
        auto button = std::make_unique<CButtonGump>(place.x, place.y, 0, place.kind, 0, nullptr, place.normal,
                                                    place.pressed);
        // The value identifies the button: the callback forwards the press, and HandleButtonPress
        // switches on the same OptionsButton number.
        button->m_buttonValue = static_cast<std::int32_t>(place.value);
        button->m_reportsValue = true;
        button->m_callback = [](CButtonGump& pressed) { pressed.ForwardButtonPress(); };
        button->m_page = place.page;
        button.release()->AddTo(this);
    }
}

// Pages 0 to 4 sit at x 10 and the rest 57 pixels in from the right edge, so page 6 lands at
// m_width - 57, 111. The page must be 0 to 9, as it indexes kTabs unchecked.
void OptionsGump::TabPlace(std::int32_t page, std::int32_t& x, std::int32_t& y) const {
    x = page < 5 ? 10 : m_width - 57;
    y = kTabs[page].y;
}

// Finds the tab whose picture has a nonzero pixel under the point, so clicks on the empty corners
// of a tab fall through to whatever else the press can hit.
std::optional<std::int32_t> OptionsGump::TabAt(std::int32_t x, std::int32_t y) const {
    for (std::int32_t page = 0; page < 10; ++page) {
        std::int32_t tx = 0, ty = 0, w = 0, h = 0;
        TabPlace(page, tx, ty);
        // The same choice of art as in RedrawPage, so that the clickable shape matches the tab on
        // screen.
        const std::int32_t art = page == m_currentPage ? kTabs[page].selected : kTabs[page].unselected;
        // A tab without art is not drawn as a target and cannot be clicked.
        if (!GetGumpArtSize(art, w, h)) continue;
        if (x >= tx && x < tx + w && y >= ty && y < ty + h && GetGumpArtPixel(art, x - tx, y - ty) != 0)
            return page;
    }
    return std::nullopt;
}

namespace {

struct LabelPlace {
    std::int32_t x, y;
};
// The nth item of the page in section order takes the nth place, so the third macro item is drawn
// at 294, 135. Reordering the section's items would put texts beside the wrong controls.
constexpr std::array<LabelPlace, 6> kMacroLabels{
    {{147, 135}, {212, 163}, {294, 135}, {294, 163}, {294, 191}, {147, 215}}};
constexpr std::array<LabelPlace, 4> kFilterLabels{{{162, 115}, {312, 115}, {162, 247}, {332, 247}}};

// Other pages get an empty span, which makes the label loop in RedrawPage stop at its first item.
std::span<const LabelPlace> LabelPlaces(std::int32_t page) {
    if (page == OptionsGump::kMacroPage) return kMacroLabels;
    if (page == OptionsGump::kFiltersPage) return kFilterLabels;
    return {};
}

}  // namespace

// Walks the visible items of the current page from top to bottom, giving each its top and height.
// Drawing and hit testing both go through it, so a click lands on the item seen there. It works
// out positions afresh on each call from m_firstItem and the item heights.
template <typename Fn>
void OptionsGump::ForEachShownItem(Fn&& fn) {
    // The items of the macro and filters pages are their labels, not items.
    if (m_currentPage == kMacroPage || m_currentPage == kFiltersPage) return;
    std::int32_t skipped = 0, y = kItemsTop;
    for (const std::unique_ptr<OptionItem>& item : m_section.items) {
        if (item->page() != m_currentPage) continue;
        // Counts items of this page only. With m_firstItem at 2, the page's first two items are
        // passed over and the third starts at kItemsTop.
        if (skipped++ < m_firstItem) continue;
        const std::int32_t height = item->GetHeight();
        // Items are shown whole or not at all, and the first one that does not fit ends the page
        // even if a shorter one follows.
        if (y + height > kItemsBottom) break;
        fn(*item, y, height);
        y += height;
    }
}

// Repaints the window's own picture in layers: cleared pixels, frame, tabs, texts, then items.
// Child controls are not part of it; Draw puts them on top each time.
void OptionsGump::RedrawPage() {
    ++m_redraws;
    PixelBlock& frame = *m_frames[0];
    // Clearing first removes the previous page, since later layers do not cover every pixel.
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArtFrameRect(50, 0, 550, 450, kFrameArt, frame, false);
    for (std::int32_t page = 0; page < 10; ++page) {
        std::int32_t x = 0, y = 0;
        TabPlace(page, x, y);
        DrawGumpArt(SpanCopy, page == m_currentPage ? kTabs[page].selected : kTabs[page].unselected, x, y,
                    frame.Pixels(), m_width, m_height);
    }
    const SpanTarget target(plat::Surface16{m_width, m_height, m_width, frame.Pixels()});
    const ClipRect clip{0, 0, m_width, m_height};
    if (m_currentPage >= 0 && m_currentPage < 10) {
        const OptionPageHeader& header = m_section.pages[m_currentPage];
        // Font, space width and anti-aliasing are shared text settings. They are saved here and
        // put back after the labels, so other text drawing is not changed by this page.
        const std::int32_t font = UnicodeGetFont(), space = UnicodeGetSpaceWidth();
        const bool antiAlias = UnicodeGetAntiAlias();
        UnicodeSetFont(0);
        UnicodeSetSpaceWidth(6);
        UnicodeSetAntiAlias(false);
        std::int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfo(header.title.c_str(), w, h, third);
        // Centres the title by its measured width: a 100 pixel title in a 600 pixel window starts
        // at x 250.
        UnicodeDrawString(target, header.title.c_str(), (m_width - w) / 2, 20, kOptionTextColour, clip);
        UnicodeDrawStringWrap(target, m_width - 150, header.description.c_str(), 70, 50, kOptionTextColour,
                              clip, false);
        // The macro and filters pages label their controls at fixed places, in item order;
        // labels past the last place are not shown.
        const std::span<const LabelPlace> places = LabelPlaces(m_currentPage);
        std::size_t next = 0;
        for (const std::unique_ptr<OptionItem>& item : m_section.items) {
            if (item->page() != m_currentPage) continue;
            if (next >= places.size()) break;
            UnicodeDrawString(target, item->text().c_str(), places[next].x, places[next].y, kOptionTextColour,
                              clip);
            ++next;
        }
        UnicodeSetFont(font);
        UnicodeSetSpaceWidth(space);
        UnicodeSetAntiAlias(antiAlias);
    }
    const OptionBitmap bitmap{frame.Pixels(), m_width, m_height};
    // Counted afresh on each redraw, so it tells how many items fit from the present scroll
    // position.
    m_shownItems = 0;
    ForEachShownItem([&](OptionItem& item, std::int32_t top, std::int32_t) {
        item.Draw(bitmap, top, clip);
        ++m_shownItems;
    });
}

// Switches page, returns to its top and redraws. m_currentPage is the chosen tab, while m_page
// decides which child controls show; on generic pages m_page is 0, leaving the controls common to
// every page.
void OptionsGump::SetPage(std::int32_t page) {
    if (page == m_currentPage || page < 0 || page > 9) return;
    // Hides the controls of the macro or filters page being left, including the password screens.
    // They would otherwise stay over the next page.
    if (m_currentPage == kMacroPage || m_currentPage == kFiltersPage) m_page = 0;
    m_currentPage = page;
    m_firstItem = 0;
    std::int32_t count = 0;
    for (const std::unique_ptr<OptionItem>& item : m_section.items) count += item->page() == page;
    // Scrolling may go on until the last item stands at the top, so 8 items give a maximum of 7.
    // The macro and filters pages do not scroll, because their items are labels at fixed places.
    m_maxFirstItem = (page == kMacroPage || page == kFiltersPage || count == 0) ? 0 : count - 1;
    if (m_scrollBar) m_scrollBar->SetPosition(0, m_maxFirstItem);
    RedrawPage();
    if (page == kMacroPage) m_page = kMacroPage;
    // With the password on, the filters open on its prompt.
    if (page == kFiltersPage) m_page = m_passwordPrompt ? kPasswordPromptPage : kFiltersPage;
}

// Moves by one item: direction 1 goes down the list and 0 goes up. At either end it returns before
// the bar or the page is touched.
void OptionsGump::ScrollStep(std::int32_t direction) {
    if (direction == 1 && m_firstItem < m_maxFirstItem)
        ++m_firstItem;
    else if (direction == 0 && m_firstItem > 0)
        --m_firstItem;
    else
        return;
    if (m_scrollBar) m_scrollBar->SetPosition(m_firstItem, m_maxFirstItem);
    RedrawPage();
}

void OptionsGump::ScrollTo(std::int32_t position, std::int32_t range) {
    if (position == m_firstItem) return;
    // A thumb as tall as its track has no range to divide by.
    if (range <= 0) return;
    // Scales the thumb position to an item number: position 90 of range 360 with a maximum of 8
    // gives item 2. The product is formed in 64 bits so it cannot overflow, and the clamp holds
    // positions outside the track to the first or last item.
    m_firstItem =
        std::clamp(static_cast<std::int32_t>(static_cast<std::int64_t>(position) * m_maxFirstItem / range), 0,
                   m_maxFirstItem);
    RedrawPage();
}

// Offers the press to the tabs, then to the macro page's key entry, then to the items. The press
// point is kept because a drag that no item claims moves the window by the distance from it.
void OptionsGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_pressX = x;
    m_pressY = y;
    m_dragging = true;
    BringToFront(false);
    if (const std::optional<std::int32_t> tab = TabAt(x, y)) {
        SetPage(*tab);
        return;
    }
    // Forgets an item from an earlier press, so a drag that starts on empty space moves the
    // window.
    m_dragItem = nullptr;
    if (m_currentPage == kMacroPage) {
        std::int32_t w = 0, h = 0;
        GetGumpArtSize(kKeyEntryArt, w, h);
        if (x >= kKeyEntryX && x < kKeyEntryX + w && y >= kKeyEntryY && y < kKeyEntryY + h) {
            BeginKeyCapture();
            return;
        }
    }
    // The hit is only recorded during the walk and clicked afterwards, since a click may redraw
    // the page and so walk the items again.
    OptionItem* hit = nullptr;
    std::int32_t hitTop = 0;
    ForEachShownItem([&](OptionItem& item, std::int32_t top, std::int32_t height) {
        if (!hit && y >= top && y < top + height) {
            hit = &item;
            hitTop = top;
        }
    });
    // An answer of 1 means the item wants the drag. Its top is kept too, because later drag points
    // may lie outside the item and can no longer be used to find it.
    if (hit && hit->HandleClick(x, y, hitTop) == 1) {
        m_dragItem = hit;
        m_dragItemTop = hitTop;
    }
}

// An item that claimed the press gets each drag point as another click with its original top,
// which is how it follows the mouse. Otherwise the window itself moves.
void OptionsGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_dragging) return;
    if (m_dragItem)
        m_dragItem->HandleClick(x, y, m_dragItemTop);
    else
        Move(x - m_pressX, y - m_pressY, true);
}

void OptionsGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    m_dragItem = nullptr;
    MouseManager::SetCapture(nullptr);
}

void OptionsGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    DeleteGump(this);
}

// Appends a blank macro and makes it current. The constructor uses it too when the stored list is
// empty.
void OptionsGump::NewMacro() {
    m_macros.macros.emplace_back();
    m_currentMacro = m_macros.macros.size() - 1;
}

// Receives every button's value. Macro cases break out to the row refresh at the end, while the
// others return, as they either delete the window or leave the macro rows alone.
void OptionsGump::HandleButtonPress(std::int32_t value) {
    QZReport::message("OptionsGump::HandleButtonPress: begin. param=%d\n", value);
    // Taken before the switch, so after a deletion it still holds the old size; that case reads
    // the size again.
    const std::size_t count = m_macros.macros.size();
    switch (static_cast<OptionsButton>(value)) {
        case OptionsButton::Cancel:
            DeleteGump(this);
            return;
        case OptionsButton::Apply:
            Apply();
            return;
        case OptionsButton::OkClose:
            Apply();
            DeleteGump(this);
            return;
        case OptionsButton::Defaults:
            ResetPageDefaults();
            return;
        case OptionsButton::NewMacro:
            NewMacro();
            break;
        case OptionsButton::DeleteMacro:
            // Deleting keeps the index, so the following macro moves into view. Deleting the last
            // of three, index 2, leaves two and steps back to index 1; deleting the only one
            // leaves no current macro.
            if (m_currentMacro && *m_currentMacro < count) {
                m_macros.macros.erase(m_macros.macros.begin() + static_cast<std::ptrdiff_t>(*m_currentMacro));
                if (m_macros.macros.empty())
                    m_currentMacro.reset();
                else if (*m_currentMacro >= m_macros.macros.size())
                    m_currentMacro = m_macros.macros.size() - 1;
            }
            break;
        case OptionsButton::PreviousMacro:
            // The index is unsigned, so stepping back from 0 would wrap to a huge number.
            if (m_currentMacro && *m_currentMacro > 0) --*m_currentMacro;
            break;
        case OptionsButton::NextMacro:
            if (m_currentMacro && *m_currentMacro + 1 < count) ++*m_currentMacro;
            break;
        case OptionsButton::ShowProfanityList:
            for (CGump* hidden : {m_profanityPicture, m_profanityHotSpot})
                if (hidden) hidden->m_page = kHiddenPage;
            if (m_wordList) m_wordList->m_page = kFiltersPage;
            return;
        // The password's texts are secrets: none of them is ever logged.
        case OptionsButton::CheckPassword:
            // The prompt exists only if the password was on when the window was built.
            if (!m_passwordPrompt) return;
            if (m_passwordPrompt->m_text != Config().filterPassword)
                CGumpManager::ShowModalMessage("Password incorrect!", nullptr, false, false, false);
            else
                m_page = kFiltersPage;
            return;
        case OptionsButton::ChangePassword:
            m_page = kNewPasswordPage;
            for (CInputControlGump* entry : m_newPassword) {
                entry->m_text.clear();
                // The caret and scroll offset refer to the text just cleared, so they go back to 0
                // with it before the entry is redrawn.
                entry->m_caret = entry->m_scroll = 0;
                entry->Redraw();
            }
            return;
        case OptionsButton::BackToFilters:
            m_page = kFiltersPage;
            return;
        case OptionsButton::SetPassword:
            if (m_newPassword[0]->m_text != m_newPassword[1]->m_text) {
                CGumpManager::ShowModalMessage("Passwords did not match!", nullptr, false, false, false);
                return;
            }
            // Takes effect at once, without waiting for Apply, so a later Cancel does not bring
            // the old password back.
            StoreFilterPassword(m_newPassword[0]->m_text);
            m_page = kFiltersPage;
            return;
    }
    // Reached by the macro cases only; the rows must follow the macro that is now current.
    RefreshMacroPage();
}

// Resets the items of the current page in the window; Apply is still needed to make that count. On
// the filters page it also turns the obscenity filter off and empties the word list, but leaves
// the ignore list and password switch as they are.
void OptionsGump::ResetPageDefaults() {
    // Cleared first so that it afterwards tells whether some item reported a change, and one
    // redraw then serves them all.
    m_changed = false;
    for (const std::unique_ptr<OptionItem>& item : m_section.items)
        if (item->page() == m_currentPage) item->ResetToDefault();
    if (m_changed) RedrawPage();
    if (m_currentPage != kFiltersPage) return;
    if (m_obscenityToggle) {
        m_obscenityToggle->m_isOn = false;
        m_obscenityToggle->Redraw();
    }
    if (m_wordList) m_wordList->ClearLines();
}

// Writes out the edits of every page, not just the one shown, then saves. The window stays usable
// afterwards, as its working copies are kept.
void OptionsGump::Apply() {
    QZReport::message("OptionsGump::Apply: begin.\n");
    // Must come before the items are applied: the flag is read at the end to decide on the restart
    // notice, and an earlier Apply must not trigger it again.
    ClearConfigRestartNeeded();
    QZReport::message("OptionsGump::Apply: handle generic items.\n");
    for (const std::unique_ptr<OptionItem>& item : m_section.items) item->Apply();
    QZReport::message("OptionsGump::Apply: handle macros.\n");
    // Blank macros (a new one never given a key) have no key to be bound to or saved under.
    MacroList kept = m_macros;
    // Blanks are removed from the copy only. m_macros keeps them, so m_currentMacro still points
    // at the same macro and a new one can be given its key later.
    std::erase_if(kept.macros, [](const Macro& macro) { return macro.scanCode == 0; });
    TheMacros().SetList(std::move(kept));
    QZReport::message("OptionsGump::Apply: save macros.\n");
    TheMacros().SaveMacros();
    QZReport::message("OptionsGump::Apply: handle filters.\n");
    // A switch that was never built counts as off.
    Config().filterPWOn = m_passwordOnToggle && m_passwordOnToggle->m_isOn;
    Config().obscenityFilter = m_obscenityToggle && m_obscenityToggle->m_isOn;
    std::vector<IgnoredSpeaker> ignored = EditedIgnoreList();
    std::vector<std::u16string> words = EditedObsceneWords();
    QZReport::message("OptionsGump::Apply: save filters.\n");
    // Without a word list nothing was edited: the stored words stay.
    if (m_wordList && FilterLists().saveObsceneWords) FilterLists().saveObsceneWords(std::move(words));
    if (FilterLists().saveIgnored) FilterLists().saveIgnored(std::move(ignored));
    QZReport::message("OptionsGump::Apply: save config options.\n");
    // The desktop save writes the options as well; outside the world it writes nothing.
    if (!SaveDesktopFile()) SaveConfigOptions();
    if (ConfigRestartNeeded() && !m_section.notice.empty()) {
        std::string notice(m_section.notice.begin(), m_section.notice.end());
        CGumpManager::ShowModalMessage(notice.c_str(), nullptr, true, false, true);
    }
}

// One shared set of callbacks through which the window reads and stores its filter lists. Each may
// be unset, so callers test it before the call.
FilterListHooks& FilterLists() {
    static FilterListHooks hooks;
    return hooks;
}

// Builds the controls of the filters page and its two password screens once, each tagged with its
// page. Which set is seen later depends only on m_page, so switching screens creates nothing.
void OptionsGump::BuildFiltersPage() {
    constexpr std::int32_t kIgnoreListArt = 2433, kIgnoreRows = 20;
    m_ignoreList = CreateGump<CEditListGump>(this, 291, 141, 0, 0, kIgnoreListArt, kIgnoreRows);
    m_ignoreList->m_page = kFiltersPage;
    m_ignoreList->m_rowX = 4;
    for (CButtonGump* button : {m_ignoreList->m_upButton, m_ignoreList->m_downButton})
        if (button) button->m_x -= 6;
    // A full stored list of 20 takes every row: nothing is lost, and there is no "(new)" row
    // until one is deleted.
    if (FilterLists().ignored)
        for (const IgnoredSpeaker& speaker : FilterLists().ignored())
            m_ignoreList->AddLine(speaker.name.c_str(), static_cast<std::int32_t>(speaker.serial));
    // Gives the user a row to type a new name into. EditedIgnoreList recognises it by this exact
    // text in the last row, so the two must change together.
    m_ignoreList->AddLine("(new)", 0);
    auto toggle = [this](std::int32_t x, std::int32_t y, bool on) {
        auto* box = CreateGump<CToggleControlGump>(this, x, y, 0, 2151, 2153, 1, std::uint16_t{902}, "", on,
                                                   2152, 2154);
        box->m_page = kFiltersPage;
        return box;
    };
    m_obscenityToggle = toggle(128, 110, Config().obscenityFilter);
    m_passwordOnToggle = toggle(128, 242, Config().filterPWOn);

    const auto button = [this](OptionsButton value, std::uint8_t page, std::int32_t x, std::int32_t y,
                               std::int32_t normal, std::int32_t pressed) {
        auto made = std::make_unique<CButtonGump>(x, y, 0, ButtonKind::Push, 0, nullptr, normal, pressed);
        made->m_buttonValue = static_cast<std::int32_t>(value);
        made->m_reportsValue = true;
        made->m_callback = [](CButtonGump& pressedButton) { pressedButton.ForwardButtonPress(); };
        made->m_page = page;
        made.release()->AddTo(this);
    };
    const auto masked = [this](std::int32_t x, std::int32_t y, std::uint8_t page) {
        constexpr std::int32_t kEntryArt = 2440, kMaxPasswordLength = 16;
        auto* entry =
            CreateGump<CInputControlGump>(this, x, y, 0, kEntryArt, 0, std::uint8_t{0}, kMaxPasswordLength,
                                          std::uint16_t{1}, kEditRowHue, true, false, 0);
        entry->m_masked = true;
        entry->m_marginX = 8;
        entry->m_marginY = 5;
        entry->m_page = page;
        // Masking and margins are set after the entry was created, so it has to be drawn again to
        // show them.
        entry->Redraw();
        return entry;
    };
    // Without this prompt SetPage goes straight to the filters. Turning the password switch on
    // later therefore asks for nothing until the window is opened anew.
    if (Config().filterPWOn) {
        m_passwordPrompt = masked(210, 171, kPasswordPromptPage);
        button(OptionsButton::CheckPassword, kPasswordPromptPage, 272, 203, 2450, 2451);
    }
    button(OptionsButton::ChangePassword, kFiltersPage, 300, 242, 2472, 2473);
    // The new password is typed twice, and SetPassword compares the two entries before storing it.
    m_newPassword = {masked(213, 145, kNewPasswordPage), masked(212, 193, kNewPasswordPage)};
    button(OptionsButton::BackToFilters, kNewPasswordPage, 234, 227, 2455, 2454);
    button(OptionsButton::SetPassword, kNewPasswordPage, 305, 226, 2450, 2451);

    // The word list waits under a picture of its caption until the caption is clicked.
    auto hotSpot = std::make_unique<CButtonGump>(122, 141, 210, 211, 0, ButtonKind::Push, 0, nullptr);
    hotSpot->m_buttonValue = static_cast<std::int32_t>(OptionsButton::ShowProfanityList);
    hotSpot->m_reportsValue = true;
    hotSpot->m_callback = [](CButtonGump& pressed) { pressed.ForwardButtonPress(); };
    hotSpot->m_page = kFiltersPage;
    // Kept, with the picture below, so that ShowProfanityList can hide both once the caption is
    // clicked.
    m_profanityHotSpot = hotSpot.get();
    hotSpot.release()->AddTo(this);
    m_profanityPicture = MakeCaptionPicture(this, 132, 160, "Click to edit Profanity List");
    m_profanityPicture->m_page = kFiltersPage;

    constexpr std::int32_t kWordListArt = 2431;
    // The list comes from a factory that may not be registered. m_wordList then stays unset, and
    // Apply leaves the stored words alone.
    const auto& makeList = GumpFactoryTable().wideEditList;
    std::unique_ptr<WideEditList> list =
        makeList ? makeList(122, 141, kWordListArt, kWordRows, kWordRowLength) : nullptr;
    if (!list) return;
    m_wordList = list.get();
    list.release()->AddTo(this);
    m_wordList->m_page = kHiddenPage;
    // Words are typed in; the list grows by a blank row.
    if (FilterLists().obsceneWords)
        for (const std::u16string& word : FilterLists().obsceneWords()) m_wordList->AddLine(word, 0);
    // The blank row at the end is where a new word is typed; EditedObsceneWords drops it if it is
    // still empty.
    m_wordList->AddLine(u"", 0);
}

// Collects the words in row order, without blanks. An empty result can also mean there is no list,
// so Apply tests m_wordList before saving it.
std::vector<std::u16string> OptionsGump::EditedObsceneWords() const {
    std::vector<std::u16string> words;
    if (!m_wordList) return words;
    // A full list has no blank row: its last row is a word like the others.
    for (std::u16string& word : m_wordList->LineTexts()) {
        // A row accepts 30 units but a stored word holds 29, so the thirtieth is cut off.
        if (word.size() > kMaxObsceneWordUnits) word.resize(kMaxObsceneWordUnits);
        if (!word.empty()) words.push_back(std::move(word));
    }
    return words;
}

// Turns the ignore list's rows back into speakers, in row order. The serial travels as the row's
// value, cast to signed when the list was filled and back to unsigned here, which keeps its bits.
std::vector<IgnoredSpeaker> OptionsGump::EditedIgnoreList() const {
    std::vector<IgnoredSpeaker> speakers;
    if (!m_ignoreList) return speakers;
    for (const EditListRow* row = m_ignoreList->m_head; row != nullptr; row = row->next) {
        if (row->entry == nullptr) continue;
        // The trailing "(new)" row only grows the list.
        if (row == m_ignoreList->m_tail && row->entry->m_text == "(new)") continue;
        if (row->entry->m_text.empty()) continue;
        // Names are cut to 29 characters; shorter ones pass through whole.
        speakers.push_back(
            {row->entry->m_text.substr(0, 29), static_cast<std::uint32_t>(row->entry->m_value)});
    }
    return speakers;
}

// Makes the window available through the factory table. A factory already present is kept, so
// calling this again changes nothing.
void RegisterOptionsGump() {
    GumpFactories& table = GumpFactoryTable();
    if (!table.options) table.options = [] { return std::make_unique<OptionsGump>(); };
}

// OptionsGump: the configuration window. Ten pages chosen by tabs down both sides; the generic
// pages list option items, page 4 edits a working copy of the macros; Cancel, Apply, Defaults
// and OK at the bottom.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ui/CGump.h"
#include "shared/base/ui/MacroGumps.h"
#include "shared/base/ui/Macros.h"
#include "shared/base/ui/OptScrollBar.h"
#include "shared/base/ui/OptionItems.h"

class CEditListGump;
class CInputControlGump;
class CToggleControlGump;
class WideEditList;

// The filters page edits the speech filter's ignore list and profanity words, which the chat
// code owns and hands in here at start-up. Unset, the page starts empty and saves nowhere.
struct IgnoredSpeaker {
    std::string name;
    std::uint32_t serial = 0;
    bool operator==(const IgnoredSpeaker&) const = default;
};
struct FilterListHooks {
    std::function<std::vector<IgnoredSpeaker>()> ignored;
    std::function<void(std::vector<IgnoredSpeaker>)> saveIgnored;
    std::function<std::vector<std::u16string>()> obsceneWords;
    std::function<void(std::vector<std::u16string>)> saveObsceneWords;
};
FilterListHooks& FilterLists();

// The button values HandleButtonPress receives.
enum class OptionsButton : std::int32_t {
    Cancel = 20,
    OkClose = 21,
    Apply = 22,
    Defaults = 23,
    NewMacro = 10,
    DeleteMacro = 11,
    PreviousMacro = 12,
    NextMacro = 13,
    ShowProfanityList = 2,
    CheckPassword = 1,
    ChangePassword = 3,
    BackToFilters = 4,
    SetPassword = 5,
};

class OptionsGump final : public CGump, public OptionItemOwner, public OptScrollBarOwner {
public:
    static constexpr std::int32_t kHeight = 480;
    static constexpr std::int32_t kItemsTop = 104, kItemsBottom = 400;
    static constexpr std::int32_t kMacroPage = 4, kFiltersPage = 9;
    // The page bytes of the filter password's pages.
    static constexpr std::uint8_t kNewPasswordPage = 50, kPasswordPromptPage = 60;

    // Reads the "options" section of the user's language.
    OptionsGump();
    ~OptionsGump() override;
    // With the section given (tests and tools).
    explicit OptionsGump(OptionsSection section);

    bool IsOptionsGump() const override { return true; }
    bool IsTransparent() const override { return true; }
    // The frame, then (unless minimised) the children of page 0 and of the window's page.
    void Draw(const ClipRect& clip) override;

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleButtonPress(std::int32_t value) override;
    // The macro list's rows changed: the current macro takes their actions.
    void HandleChildChange(CGump* child) override;

    void RedrawPage() override;
    void SetChanged() override { m_changed = true; }
    // A colour item's swatch opens one hue picker at a time; it reports to that item.
    void OpenHuePicker(ColorOptionItem& item) override;
    bool HuePickerOpen() override;
    void SetPage(std::int32_t page);
    // 1 down, 0 up.
    void ScrollStep(std::int32_t direction);
    void ScrollTo(std::int32_t position, std::int32_t range);
    // The scroll bar's requests.
    void ScrollStep(std::int32_t direction, OptScrollBar&) override { ScrollStep(direction); }
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar&) override {
        ScrollTo(position, range);
    }
    // Made when the scroll bar's arts are there.
    OptScrollBar* scrollBar() const { return m_scrollBar; }
    CEditListGump* ignoreList() const { return m_ignoreList; }
    CToggleControlGump* obscenityToggle() const { return m_obscenityToggle; }
    CToggleControlGump* passwordOnToggle() const { return m_passwordOnToggle; }
    // Hidden until the picture over it is clicked; its last row is the blank one that grows it.
    // Made by the factory table's wide edit list; without one the page has no word list.
    WideEditList* wordList() const { return m_wordList; }
    CGump* profanityPicture() const { return m_profanityPicture; }
    // Masked entries: the prompt only when the window was built with the password on.
    CInputControlGump* passwordPrompt() const { return m_passwordPrompt; }
    CInputControlGump* newPassword(std::size_t which) const { return m_newPassword[which & 1]; }
    // The ignore list's rows as they would be saved: every row but the trailing "(new)" one.
    std::vector<IgnoredSpeaker> EditedIgnoreList() const;
    // The word list's rows as they would be saved: every filled row, cut to 29 units.
    std::vector<std::u16string> EditedObsceneWords() const;
    void ResetPageDefaults();
    void Apply();
    // The macro page shows the current macro: one row per action and a blank row.
    void RefreshMacroPage();
    CMacroListGump* macroList() const { return m_macroList; }
    // The next key pressed becomes the current macro's key (the key entry has the focus).
    void BeginKeyCapture();
    bool capturingKey() const { return m_capturingKey; }
    // The current macro's modifier, as its check box sets it.
    void SetModifier(std::uint8_t Macro::*modifier, bool on);

    std::int32_t page() const { return m_currentPage; }
    std::int32_t firstItem() const { return m_firstItem; }
    std::int32_t maxFirstItem() const { return m_maxFirstItem; }
    bool changed() const { return m_changed; }
    std::int32_t redraws() const { return m_redraws; }
    // The items drawn on the current page, in order.
    std::int32_t shownItems() const { return m_shownItems; }
    const OptionsSection& section() const { return m_section; }
    const MacroList& workingMacros() const { return m_macros; }
    std::optional<std::size_t> currentMacro() const { return m_currentMacro; }

private:
    void Build();
    void AddButtons();
    // The items of the current page with their tops, as drawn.
    template <typename Fn>
    void ForEachShownItem(Fn&& fn);
    std::optional<std::int32_t> TabAt(std::int32_t x, std::int32_t y) const;
    void TabPlace(std::int32_t page, std::int32_t& x, std::int32_t& y) const;
    void NewMacro();

    OptionsSection m_section;
    std::int32_t m_currentPage = -1;
    std::int32_t m_firstItem = 0, m_maxFirstItem = 0;
    bool m_dragging = false;
    std::int32_t m_pressX = 0, m_pressY = 0;
    OptionItem* m_dragItem = nullptr;
    std::int32_t m_dragItemTop = 0;
    bool m_changed = false;
    std::int32_t m_redraws = 0, m_shownItems = 0;
    MacroList m_macros;
    std::optional<std::size_t> m_currentMacro;
    CMacroListGump* m_macroList = nullptr;
    bool m_capturingKey = false;
    OptScrollBar* m_scrollBar = nullptr;
    void BuildFiltersPage();
    CEditListGump* m_ignoreList = nullptr;
    CToggleControlGump* m_obscenityToggle = nullptr;
    CToggleControlGump* m_passwordOnToggle = nullptr;
    WideEditList* m_wordList = nullptr;
    CGump* m_profanityPicture = nullptr;
    CGump* m_profanityHotSpot = nullptr;
    CInputControlGump* m_passwordPrompt = nullptr;
    std::array<CInputControlGump*, 2> m_newPassword{};
};

// Makes kind 5000 through the gump factory table.
void RegisterOptionsGump();

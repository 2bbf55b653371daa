// CHelpTextGump: the small framed popup with the scrolling help text of an object, opened near
// the mouse; CheckLanguageForHelpText, the default of object help texts from the user's language.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shared/base/ui/CGump.h"
#include "shared/base/ui/OptScrollBar.h"

class ChatBorder;
class ChatScrollBar;
class ChatTextBox;

constexpr std::int32_t kHelpBorderAcrossArt = 2700;  // top and bottom
constexpr std::int32_t kHelpBorderDownArt = 2701;    // left and right

struct HelpPlace {
    std::int32_t x = 0, y = 0;
};

class CHelpTextGump : public CControlGump, public OptScrollBarOwner {
public:
    // Builds the popup and adds it in front as the manager's help-text popup. Sizes too small
    // for the borders, the bar and a text box of one pixel are raised to fit them.
    CHelpTextGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::u16string_view text);
    ~CHelpTextGump() override;

    // Where the user last dragged a popup: a sticky popup opens there.
    static inline std::optional<HelpPlace> stickyPlace{};

    bool IsTransparent() const override { return true; }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void ScrollStep(std::int32_t direction, OptScrollBar& bar) override;
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) override;

    ChatTextBox* m_textBox = nullptr;
    ChatScrollBar* m_scrollBar = nullptr;
    ChatBorder* m_borders[4] = {};  // top, bottom, left, right
    bool m_dragging = false;
};

// Once per run: starts the language manager and, unless the configuration gave
// "PopupHelpEnabled", turns object help texts on exactly when the language is not English.
void CheckLanguageForHelpText();
// Lets the next CheckLanguageForHelpText run again (tests start a fresh client).
void ForgetHelpTextLanguageCheck();

// PopupMenuGump: a small menu of lines at a point, above every other window. A line may open a
// submenu beside it (on hover or click), a separator parts groups of lines, and an "&" in a
// line's text underlines the character after it ("&&" shows one "&"). A click on a line that is
// not greyed answers with its id; a click anywhere else, Escape or the menu's close answers 0
// ("dismissed"). The menu closes itself, submenus and all, once it has answered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shared/base/ui/CGump.h"

struct PopupMenuItem {
    PopupMenuItem() = default;
    PopupMenuItem(std::string lineText, bool lineGreyed = false, std::int32_t lineId = 0)
        : text(std::move(lineText)), greyed(lineGreyed), id(lineId) {}

    std::string text;
    bool greyed = false;
    std::int32_t id = 0;  // not 0: 0 is the dismissed menu's answer
    // Not empty: the line opens these lines beside it and answers nothing itself.
    std::vector<PopupMenuItem> submenu;
    bool separator = false;

    static PopupMenuItem Separator() {
        PopupMenuItem line;
        line.separator = true;
        return line;
    }
    static PopupMenuItem Submenu(std::string text, std::vector<PopupMenuItem> lines) {
        PopupMenuItem line;
        line.text = std::move(text);
        line.submenu = std::move(lines);
        return line;
    }
};

// The text a line shows and which of its characters is underlined (-1 for none).
struct PopupMenuLabel {
    std::string text;
    std::int32_t underlined = -1;
};
PopupMenuLabel ParsePopupMenuLabel(const std::string& text);

class PopupMenuGump final : public CGump {
public:
    using Answer = std::function<void(std::int32_t id)>;
    static constexpr std::int32_t kRowHeight = 18;
    static constexpr std::int32_t kSeparatorHeight = 8;
    static constexpr std::int32_t kMinWidth = 80;

    // The top menu (`answer` given) or a submenu (linked under its menu by OpenSubmenu).
    PopupMenuGump(std::int32_t x, std::int32_t y, std::vector<PopupMenuItem> items, Answer answer);
    ~PopupMenuGump() override;

    // The whole screen belongs to the top menu while it is open: a click outside dismisses it.
    // A submenu is hit on its own lines.
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override { HandleLButtonUp(x, y); }
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleEscape() override;
    void HandleKey(std::int32_t code) override;

    // The line under a point of the menu, or -1 (separators included).
    std::int32_t RowAt(std::int32_t x, std::int32_t y) const;
    // The top of a line in the menu.
    std::int32_t RowTop(std::int32_t row) const;
    const std::vector<PopupMenuItem>& Items() const { return m_items; }
    std::int32_t Highlighted() const { return m_highlighted; }
    // The submenu open beside this menu, or null.
    PopupMenuGump* OpenSubmenuGump() const { return m_submenu; }

private:
    void Render();
    void OpenSubmenu(std::int32_t row);
    void CloseSubmenu();
    PopupMenuGump* Top();
    // Answers once, then deletes the menu: nothing of it may be used after this call.
    void AnswerAndClose(std::int32_t id);

    std::vector<PopupMenuItem> m_items;
    Answer m_answer;
    bool m_top = false;
    std::int32_t m_highlighted = -1;
    std::int32_t m_submenuRow = -1;
    PopupMenuGump* m_submenu = nullptr;  // a child: goes with this menu
    PopupMenuGump* m_owner = nullptr;    // the menu this submenu opened from
};

// Opens the menu at the mouse pointer (or at a window point), kept on the screen.
PopupMenuGump* OpenPopupMenu(std::vector<PopupMenuItem> items, PopupMenuGump::Answer answer);
PopupMenuGump* OpenPopupMenuAt(std::int32_t x, std::int32_t y, std::vector<PopupMenuItem> items,
                               PopupMenuGump::Answer answer);

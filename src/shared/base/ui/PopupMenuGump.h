// PopupMenuGump: a small menu of lines at a point, above every other window. A click on a line
// that is not greyed answers with its id; a click anywhere else, Escape or the menu's close
// answers 0 ("dismissed"). The menu closes itself once it has answered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/base/ui/CGump.h"

struct PopupMenuItem {
    std::string text;
    bool greyed = false;
    std::int32_t id = 0;  // not 0: 0 is the dismissed menu's answer
};

class PopupMenuGump final : public CGump {
public:
    using Answer = std::function<void(std::int32_t id)>;
    static constexpr std::int32_t kRowHeight = 18;
    static constexpr std::int32_t kMinWidth = 80;

    PopupMenuGump(std::int32_t x, std::int32_t y, std::vector<PopupMenuItem> items, Answer answer);
    ~PopupMenuGump() override;

    // The whole screen belongs to the menu while it is open: a click outside dismisses it.
    bool HitTest(std::int32_t, std::int32_t) override { return m_visible != 0; }
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override { HandleLButtonUp(x, y); }
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleEscape() override { AnswerAndClose(0); }
    void HandleKey(std::int32_t code) override;

    // The line under a point of the menu, or -1.
    std::int32_t RowAt(std::int32_t x, std::int32_t y) const;
    const std::vector<PopupMenuItem>& Items() const { return m_items; }
    std::int32_t Highlighted() const { return m_highlighted; }

private:
    void Render();
    // Answers once, then deletes the menu: nothing of it may be used after this call.
    void AnswerAndClose(std::int32_t id);

    std::vector<PopupMenuItem> m_items;
    Answer m_answer;
    std::int32_t m_highlighted = -1;
};

// Opens the menu at the mouse pointer, kept on the screen.
PopupMenuGump* OpenPopupMenu(std::vector<PopupMenuItem> items, PopupMenuGump::Answer answer);

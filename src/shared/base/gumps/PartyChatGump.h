// CPartyChatGump: the party chat, a resizable text window of the party's messages inside the
// chat family's borders, with a scroll bar and a resize grip. At most one is open
// (CGumpManager::partyChatGump).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shared/base/gumps/PartyGump.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/OptScrollBar.h"

class CButtonGump;
class ChatBorder;
class ChatScrollBar;
class ChatTextBox;

class CPartyChatGump final : public CControlGump, public OptScrollBarOwner {
public:
    static constexpr std::int32_t kMinWidth = 93, kMinHeight = 98;
    static constexpr std::int32_t kMaxLines = 128;

    // At (x, y) with the size; the title is the first line.
    CPartyChatGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::u16string_view title);
    ~CPartyChatGump() override;

    // A line in the party colour, without name range or tag.
    void AddMessage(std::u16string_view text);

    void Resize(std::int32_t width, std::int32_t height, std::int32_t flag) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;

    void UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t id) override;
    void HandleScrollPos(std::int32_t position, std::int32_t range, CGump* bar) override;
    void HandleScrollStep(std::int32_t down, CGump* bar) override;
    void ScrollStep(std::int32_t direction, OptScrollBar& bar) override;
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) override;

    ChatTextBox& Text() const { return *m_text; }
    ChatScrollBar& ScrollBar() const { return *m_bar; }
    CButtonGump& Grip() const { return *m_grip; }
    const std::array<ChatBorder*, 4>& Borders() const { return m_borders; }

private:
    void Layout();

    // Children, owned by the gump tree.
    ChatTextBox* m_text = nullptr;
    ChatScrollBar* m_bar = nullptr;
    std::array<ChatBorder*, 4> m_borders{};
    CButtonGump* m_grip = nullptr;
    PartyWindowDrag m_drag;
};

// Raises the open party chat; else opens it at (1, 1), 200 x 100, when the player is in the
// party; else none.
CPartyChatGump* OpenPartyChatGump();

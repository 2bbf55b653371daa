// ChatScrollBar: the vertical scroll bar of the chat family's text controls (HTML boxes and the
// help-text popup). It steps and drags like the options window's bar, reporting to its owner
// through OptScrollBarOwner, and is placed by its owner.
#pragma once

#include <cstdint>

#include "shared/base/ui/OptScrollBar.h"

class ChatScrollBar : public OptScrollBar {
public:
    explicit ChatScrollBar(CGump* parent) : OptScrollBar(parent) { m_debugName = "ChatScrollBar"; }

    // Places the bar at (x, y) over `height` pixels.
    void SetGeometry(std::int32_t x, std::int32_t y, std::int32_t height) { Layout(x, y, height); }
};

// A new bar linked under `parent`, owned by the gump tree from then on.
inline ChatScrollBar* CreateChatScrollBar(CGump* parent) {
    return std::make_unique<ChatScrollBar>(parent).release();
}

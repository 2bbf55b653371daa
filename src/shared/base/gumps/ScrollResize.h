// The grip that resizes the scroll-shaped windows (profile, journal, tips, escalate, board
// messages). The resize frame itself is not here yet: the opener records what it was asked to
// open, and the frame will call the owner's Resize as a drag goes on.
#pragma once

#include <cstdint>
#include <optional>

class CGump;

struct ResizeRequest {
    CGump* owner = nullptr;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

// The minimum height of the scroll windows, and that of a board message.
constexpr std::int32_t kScrollMinHeight = 220;
constexpr std::int32_t kMessageMinHeight = 260;

// Records the request for `window`: the window's place and size, a minimum of (width,
// minHeight) and a maximum of (width, client height - y - 20). The maximum never falls below
// the minimum and no size below 1, so a window low on the screen still gets a sane frame.
void OpenScrollResizeGump(CGump& window, std::int32_t minHeight = kScrollMinHeight);
// The last request made, if any; cleared by ForgetResizeRequest and when its owner goes.
std::optional<ResizeRequest>& LastResizeRequest();
void ForgetResizeRequest(const CGump* owner);
// The children of a scroll window that is resized from its size to (width, height): a thumb
// moves right by the width change with its track, whose bottom end moves down by the height
// change; any other child beyond half the old width moves right, beyond half the old height
// down, so the controls at the right and bottom edges follow them.
void MoveChildrenWithResize(CGump& window, std::int32_t width, std::int32_t height);

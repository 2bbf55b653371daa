/*
 * Keeps one resize request for the scroll-shaped windows and shifts a window's children when its
 * size changes. A new request replaces the one before it, whoever owned that. The owner is a bare
 * pointer, so the request has to be forgotten when its window goes. The children are moved by the
 * difference from the window's current size, so that step must run before the window takes the new
 * one.
 */
#include "shared/base/gumps/ScrollResize.h"

#include <algorithm>

#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/CGumpManager.h"

std::optional<ResizeRequest>& LastResizeRequest() {
    static std::optional<ResizeRequest> request;
    return request;
}

void ForgetResizeRequest(const CGump* owner) {
    if (LastResizeRequest() && LastResizeRequest()->owner == owner) LastResizeRequest().reset();
}

void OpenScrollResizeGump(CGump& window, std::int32_t minHeight) {
    ResizeRequest r;
    r.owner = &window;
    r.x = window.m_x;
    r.y = window.m_y;
    r.width = std::max(window.m_width, 1);
    r.height = std::max(window.m_height, 1);
    r.minWidth = r.width;
    r.minHeight = std::max(minHeight, 1);
    r.maxWidth = r.width;
    // With a client height of 600, y = 500 and a minimum of 220, the 80 that remain are raised to
    // 220.
    r.maxHeight = std::max(CGumpManager::WindowHeight() - window.m_y - 20, r.minHeight);
    LastResizeRequest() = r;
}

void MoveChildrenWithResize(CGump& window, std::int32_t width, std::int32_t height) {
    const std::int32_t dw = width - window.m_width, dh = height - window.m_height;
    const std::int32_t halfW = window.m_width / 2, halfH = window.m_height / 2;
    for (CGump* child = window.m_firstChild; child != nullptr; child = child->m_next) {
        if (child->IsThumbGump()) {
            auto* thumb = static_cast<CThumbGump*>(child);
            thumb->m_x += dw;
            thumb->m_minX += dw;
            thumb->m_maxX += dw;
            thumb->m_maxY += dh;
            continue;
        }
        // In a window 300 wide that grows by 40, a child at x = 151 moves to 191 and one at 150
        // stays.
        if (child->m_x > halfW) child->m_x += dw;
        if (child->m_y > halfH) child->m_y += dh;
    }
}

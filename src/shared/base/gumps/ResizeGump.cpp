// The resize frame: bounds, the even width, the four edges, and the end on a left release.
#include "shared/base/gumps/ResizeGump.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "shared/base/chat/ChatGump.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/SimpleGumps.h"

namespace {

// FillEdges passes 1 to FillRect as the last row or column of an edge, which is this thickness
// less one, so the two must change together.
constexpr std::int32_t kEdge = 2;
// No window is larger: an edge's picture stays well inside its 16-bit size.
constexpr std::int32_t kLargest = 8192;
constexpr std::int32_t kScrollMinHeight = 220, kScrollBottomGap = 20;
constexpr std::uint16_t kWhite = RGBToPixel16(255, 255, 255);

// Every open frame, so that a target that goes is forgotten by its frame.
std::vector<CResizeGump*>& OpenFrames() {
    // The pointers are not owned: the constructor adds each frame and the destructor takes it out.
    static std::vector<CResizeGump*> frames;
    return frames;
}

// Rounds up, so 151 becomes 152. An even bound is therefore never exceeded by a value that was
// within it.
std::int32_t Even(std::int32_t v) {
    return (v & 1) != 0 ? v + 1 : v;
}

// Fills from the edge's top-left corner; right and bottom are inclusive and are cut to the edge's
// own size.
void FillRect(CDumbGump& edge, std::int32_t right, std::int32_t bottom) {
    PixelBlock* block = edge.CurrentFrame();
    if (block == nullptr) return;
    const std::int32_t pitch = edge.m_pitch;
    for (std::int32_t y = 0; y <= std::min(bottom, edge.m_height - 1); ++y)
        for (std::int32_t x = 0; x <= std::min(right, edge.m_width - 1); ++x)
            block->pixels[static_cast<std::size_t>(y * pitch + x)] = kWhite;
}

}  // namespace

CResizeGump::CResizeGump(std::int32_t x, std::int32_t y, std::int32_t startWidth, std::int32_t startHeight,
                         std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                         std::int32_t maxHeight, CGump* target, std::int32_t flag)
    : CGump(x, y, nullptr, nullptr, 0, 0, 0), m_flag(flag), m_target(target) {
    m_debugName = "resize gump";
    // Every size is at least 1 and the maximum never below the minimum, so a window low on the
    // screen keeps its minimum.
    m_minWidth = Even(std::clamp(minWidth, 1, kLargest));
    m_minHeight = std::clamp(minHeight, 1, kLargest);
    m_maxWidth = std::max(Even(std::clamp(maxWidth, 1, kLargest)), m_minWidth);
    // In a game window 600 high, a scroll window at y = 500 asks for a maximum of 600 - 500 - 20 =
    // 80; with a minimum of 220 the maximum becomes 220.
    m_maxHeight = std::max(std::clamp(maxHeight, 1, kLargest), m_minHeight);
    // The frame and its edges are made at the maximum size once, so a drag only repaints and moves
    // them and never needs new bitmaps.
    m_width = m_maxWidth;
    m_height = m_maxHeight;
    m_outlineWidth = Even(std::clamp(startWidth, m_minWidth, m_maxWidth));
    m_outlineHeight = std::clamp(startHeight, m_minHeight, m_maxHeight);
    const std::int32_t sizes[4][2] = {
        {m_maxWidth, kEdge}, {kEdge, m_maxHeight}, {m_maxWidth, kEdge}, {kEdge, m_maxHeight}};
    for (std::size_t k = 0; k < 4; ++k) {
        auto edge = std::make_unique<CDumbGump>(0, 0, 0, sizes[k][0], sizes[k][1], 0,
                                                std::span<const std::uint16_t>{}, -1);
        // The raw pointer is kept for FillEdges, while the unique_ptr gives up the edge as it is
        // linked under this frame.
        m_edges[k] = edge.get();
        edge.release()->AddTo(this);
    }
    OpenFrames().push_back(this);
    FillEdges();
    // With a target, the outline follows the target's drag anchor from the start, and the start
    // size is left only in the previous size. Without one, the start size stands until the first
    // drag.
    if (m_target != nullptr) SetSize(m_target->m_dragAnchorX, m_target->m_dragAnchorY);
    // HitTest always answers false, so the frame depends on the capture to get the drags and the
    // release.
    MouseManager::SetCapture(this);
}

CResizeGump::~CResizeGump() {
    // Without this the hook that looks for a vanished target would read a deleted frame.
    std::erase(OpenFrames(), this);
}

void CResizeGump::SaveBackground(const ClipRect& clip) {
    // The frame has no picture of its own; only the edges cover anything on the screen.
    for (CGump* edge = m_firstChild; edge != nullptr; edge = edge->m_next) edge->SaveBackground(clip);
}

// The release point is ignored: the size is the one set by the last SetSize.
void CResizeGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    Finish();
}

void CResizeGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    SetSize(x, y);
}

void CResizeGump::SetSize(std::int32_t x, std::int32_t y) {
    m_previousWidth = m_outlineWidth;
    m_previousHeight = m_outlineHeight;
    // With bounds given as 100 and 301, the maximum was stored as 302: a mouse at 151 gives 152
    // and one at 500 gives 302.
    m_outlineWidth = std::min(Even(std::clamp(x, m_minWidth, m_maxWidth)), m_maxWidth);
    m_outlineHeight = std::clamp(y, m_minHeight, m_maxHeight);
    FillEdges();
}

void CResizeGump::FillEdges() {
    for (std::size_t k = 0; k < 4; ++k) {
        CDumbGump* edge = m_edges[k];
        if (edge == nullptr) continue;
        // The whole edge is cleared first, or the end of a longer outline would stay visible after
        // the frame shrinks.
        if (PixelBlock* block = edge->CurrentFrame())
            std::fill(block->pixels.begin(), block->pixels.end(), std::uint16_t{0});
        switch (k) {
            case 0:  // top
                FillRect(*edge, m_outlineWidth - 1, 1);
                break;
            case 1:  // right
                // At an outline width of 300 the right edge sits at 298 and covers columns 298 and
                // 299, so the outline's size includes its own edges.
                edge->m_x = m_outlineWidth - kEdge;
                FillRect(*edge, 1, m_outlineHeight - 1);
                break;
            case 2:  // bottom
                edge->m_y = m_outlineHeight - kEdge;
                FillRect(*edge, m_outlineWidth - 1, 1);
                break;
            default:  // left
                FillRect(*edge, 1, m_outlineHeight - 1);
                break;
        }
    }
}

void CResizeGump::Finish() {
    MouseManager::ReleaseCaptureOf(this);
    CGump* target = m_target;
    // Everything needed later is copied out before DeleteGump, since no member may be read after
    // it. Resize comes last, when the capture is released and the frame is on its way out.
    const std::int32_t w = m_outlineWidth, h = m_outlineHeight, flag = m_flag;
    DeleteGump(this);
    if (target != nullptr) target->Resize(w, h, flag);
}

// The frame stays linked and keeps the capture. The next left release still reaches Finish, which
// then finds no target and only removes the frame.
void CResizeGump::ForgetTarget() {
    m_target = nullptr;
    m_visible = 0;
}

CResizeGump* OpenResizeGump(CGump& window, std::int32_t minWidth, std::int32_t minHeight,
                            std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t flag) {
    auto frame = std::make_unique<CResizeGump>(window.m_x, window.m_y, window.m_width, window.m_height,
                                               minWidth, minHeight, maxWidth, maxHeight, &window, flag);
    CResizeGump* raw = frame.release();
    raw->AddTo(nullptr);
    return raw;
}

void OpenScrollResizeGump(CButtonGump& grip) {
    CGump* window = grip.m_parent;
    if (window == nullptr) return;
    // The window's width is both minimum and maximum, so only the height follows the mouse.
    OpenResizeGump(*window, window->m_width, kScrollMinHeight, window->m_width,
                   CGumpManager::WindowHeight() - window->m_y - kScrollBottomGap, 0);
}

void InstallResizeGumpHooks() {
    CGumpManager::Hooks().forgetResizeTarget = [](CGump& gump) {
        // ForgetTarget leaves the list as it is, so the loop may call it while walking. Several
        // frames over one target are all told.
        for (CResizeGump* frame : OpenFrames())
            if (frame->Target() == &gump) frame->ForgetTarget();
    };
    // The chat and messenger windows ask for the frame through their own layer's hook; the
    // frame hands the size to the window's Resize with the splitter flag.
    GetResizeFrameHooks().open = [](ResizeFrameRequest request) {
        if (request.window == nullptr) return;
        auto frame = std::make_unique<CResizeGump>(request.x, request.y, request.width, request.height,
                                                   request.minWidth, request.minHeight, request.maxWidth,
                                                   request.maxHeight, request.window, request.splitter);
        frame.release()->AddTo(nullptr);
    };
}

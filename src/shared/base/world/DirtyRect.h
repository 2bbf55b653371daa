// Dirty rectangles of the game play window, scrolling by moving the back buffer's ring offset
// and the render driver that repaints exactly the dirty rectangles once per drawn frame.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SpanTarget.h"

constexpr std::size_t kDirtyListLimit = 256;
// In force while the placement preview takes its pieces out of the draw list.
constexpr std::size_t kDirtyListPreviewLimit = 1024;

// The ring offset S itself is the back buffer's (BackBuffer::ringOffset); the scroll position
// is S split into column and row.
struct RenderState {
    std::int32_t scrollColumn = 0, scrollRow = 0;
    std::vector<ClipRect> dirtyList;  // pairwise disjoint, in the order added
    std::vector<ClipRect> blitList;   // the dirty list of the last rendered frame
    std::size_t limit = kDirtyListLimit;
    bool whollyDirty = false;
};
RenderState& Render();
// Back to the start: S = 0, empty lists, flag clear.
void ResetRenderState();

// What the render driver asks of other subsystems; empty hooks do nothing.
struct RenderHooks {
    std::function<void(const ClipRect&)> lightPassColored;  // LightPassColored
    std::function<void(const ClipRect&)> lightPass;         // LightPass
    std::function<bool()> previewActive;                    // a multi placement preview is shown
    std::function<void()> placePreviewAtMouse;              // files the preview's pieces at the mouse
    std::function<void()> removePreviewPieces;
};
RenderHooks& RenderDriverHooks();

void DirtyRect(const ClipRect* r);
inline void DirtyRect(const ClipRect& r) {
    DirtyRect(&r);
}
void DirtyRect_Internal(const ClipRect* r);
void DirtyFullScreen();
void ForceDirtyFullScreen();
void ScrollBackBuffer(std::int32_t dx, std::int32_t dy);
void RenderDirtyRects();

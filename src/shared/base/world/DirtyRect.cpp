// Dirty rectangles: seam splitting, disjoint insertion, full-window invalidation, scrolling by
// moving the ring offset, and the render driver.
#include "shared/base/world/DirtyRect.h"

#include <algorithm>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/world/DrawManager.h"

namespace {

// Collects the parts of the play window that need repainting and repaints them once per frame.
// DirtyRect clips a rectangle and splits it where the ring buffer wraps, then DirtyRect_Internal
// adds what no listed rectangle covers yet. Scrolling moves the ring offset instead of the pixels,
// shifts the list along and marks the uncovered strips. RenderDirtyRects paints the list, passes
// it on as the blit list and clears it. The lists and the whollyDirty flag live in g_render, and
// while the flag is set further requests are dropped.
RenderState g_render;
RenderHooks g_hooks;

std::int32_t PlayWidth() {
    return GraphicManager::GetGamePlayWidth();
}
std::int32_t PlayHeight() {
    return GraphicManager::GetGamePlayHeight();
}
std::int64_t RingSize() {
    const BackBuffer& buffer = GraphicManager::Buffer();
    return std::int64_t{buffer.pitch} * buffer.height;
}

bool Outside(const ClipRect& r) {
    return r.left >= PlayWidth() || r.right <= 0 || r.top >= PlayHeight() || r.bottom <= 0;
}

// The scroll position is derived here so that it cannot drift from the offset: with pitch 800,
// offset 1605 is column 5 of row 2.
void SetRingOffset(std::int64_t offset) {
    GraphicManager::Buffer().ringOffset = static_cast<std::uint32_t>(offset);
    const std::int32_t pitch = GraphicManager::Buffer().pitch;
    g_render.scrollColumn = pitch > 0 ? static_cast<std::int32_t>(offset % pitch) : 0;
    g_render.scrollRow = pitch > 0 ? static_cast<std::int32_t>(offset / pitch) : 0;
}

// The order matters. The list is emptied first, so that adding the window cannot hit the limit and
// come back here, and whollyDirty is set last, because DirtyRect ignores requests while it is set.
void InvalidateWholeWindow() {
    SetRingOffset(0);
    g_render.dirtyList.clear();
    const ClipRect whole{0, 0, PlayWidth(), PlayHeight()};
    DirtyRect(&whole);
    GraphicManager::ClearBackBuffer();
    g_render.whollyDirty = true;
}

}  // namespace

RenderState& Render() {
    return g_render;
}
void ResetRenderState() {
    g_render = RenderState{};
    GraphicManager::Buffer().ringOffset = 0;
}
RenderHooks& RenderDriverHooks() {
    return g_hooks;
}

void DirtyRect(const ClipRect* r) {
    if (r == nullptr) {
        QZReport::error("DirtyRect: r == 0\n");
        return;
    }
    if (g_render.whollyDirty || GraphicManager::DeathFadeStep() != 0) return;
    if (Outside(*r)) return;
    const ClipRect c{std::max(r->left, 0), std::max(r->top, 0), std::min(r->right, PlayWidth()),
                     std::min(r->bottom, PlayHeight())};
    if (c.right <= c.left || c.bottom <= c.top) return;

    // Window pixels are numbered row by row in steps of pitch; seam is the number at which the
    // ring wraps to the buffer's start. If the first and last pixel lie on the same side, the
    // rectangle needs no split.
    const std::int64_t pitch = GraphicManager::Buffer().pitch;
    const std::int64_t seam = RingSize() - GraphicManager::Buffer().ringOffset;
    const std::int64_t first = std::int64_t{c.top} * pitch + c.left;
    const std::int64_t last = std::int64_t{c.bottom - 1} * pitch + c.right - 1;
    if (pitch <= 0 || (first < seam) == (last < seam)) {
        DirtyRect_Internal(&c);
        return;
    }
    const auto seamRow = static_cast<std::int32_t>(seam / pitch);
    const auto seamColumn = static_cast<std::int32_t>(seam % pitch);
    // The wrap falls inside the rectangle's columns. Pixels of seamRow left of seamColumn still
    // precede the wrap, so the left part breaks one row lower than the right part. Pieces may come
    // out empty; DirtyRect_Internal drops those.
    if (c.left < seamColumn && seamColumn < c.right) {
        const ClipRect pieces[] = {{c.left, c.top, seamColumn, seamRow + 1},
                                   {seamColumn, c.top, c.right, seamRow},
                                   {seamColumn, seamRow, c.right, c.bottom},
                                   {c.left, seamRow + 1, seamColumn, c.bottom}};
        for (const ClipRect& piece : pieces) DirtyRect_Internal(&piece);
        return;
    }
    // Here the rectangle's whole share of seamRow lies on one side of the wrap, so one horizontal
    // cut is enough.
    const std::int32_t s = seamColumn <= c.left ? seamRow : seamRow + 1;
    const ClipRect upper{c.left, c.top, c.right, s}, lower{c.left, s, c.right, c.bottom};
    DirtyRect_Internal(&upper);
    DirtyRect_Internal(&lower);
}

void DirtyRect_Internal(const ClipRect* r) {
    if (r == nullptr) {
        QZReport::error("DirtyRect_Internal: r == 0\n");
        return;
    }
    if (g_render.whollyDirty || Outside(*r) || r->right <= r->left || r->bottom <= r->top) return;
    // A full list is given up for a single rectangle covering the window, which bounds the
    // splitting below.
    if (g_render.dirtyList.size() >= g_render.limit) {
        InvalidateWholeWindow();
        return;
    }
    // Keeps the list disjoint by cutting the new rectangle around the first entry it meets. Entry
    // {10,10,20,20} and new {0,0,30,30} leave {0,10,10,20}, {20,10,30,20}, {0,0,30,10} and
    // {0,20,30,30}. Each piece goes through the same test against the other entries; a rectangle
    // wholly inside an entry adds nothing.
    for (const ClipRect& e : g_render.dirtyList) {
        if (!RectsOverlap(e, *r)) continue;
        // Copies: the recursion may append to the list that `e` lives in.
        const ClipRect entry = e, rect = *r;
        const std::int32_t top = std::max(rect.top, entry.top), bottom = std::min(rect.bottom, entry.bottom);
        if (entry.left > rect.left) {
            const ClipRect piece{rect.left, top, entry.left, bottom};
            DirtyRect_Internal(&piece);
        }
        if (entry.right < rect.right) {
            const ClipRect piece{entry.right, top, rect.right, bottom};
            DirtyRect_Internal(&piece);
        }
        if (entry.top > rect.top) {
            const ClipRect piece{rect.left, rect.top, rect.right, entry.top};
            DirtyRect_Internal(&piece);
        }
        if (entry.bottom < rect.bottom) {
            const ClipRect piece{rect.left, entry.bottom, rect.right, rect.bottom};
            DirtyRect_Internal(&piece);
        }
        // The pieces stand for the whole rectangle by now, and the recursion may have moved the
        // list's storage, so the loop must not go on.
        return;
    }
    g_render.dirtyList.push_back(*r);
}

void DirtyFullScreen() {
    if (g_render.whollyDirty || GraphicManager::DeathFadeStep() != 0) return;
    InvalidateWholeWindow();
}

void ForceDirtyFullScreen() {
    if (GraphicManager::DeathFadeStep() != 0) return;
    // DirtyRect would refuse the window's rectangle if the flag were still set.
    g_render.whollyDirty = false;
    InvalidateWholeWindow();
}

void ScrollBackBuffer(std::int32_t dx, std::int32_t dy) {
    if (g_render.whollyDirty) return;
    const std::int32_t w = PlayWidth(), h = PlayHeight();
    const std::int64_t total = RingSize();
    if (total <= 0) return;

    // Content moving right or down means a smaller offset. The remainder can be negative, so one
    // total is added: offset 0 with dx = 5 gives total - 5.
    std::int64_t s = std::int64_t{GraphicManager::Buffer().ringOffset} -
                     (std::int64_t{dy} * GraphicManager::Buffer().pitch + dx);
    s %= total;
    if (s < 0) s += total;
    SetRingOffset(s);

    // All entries move by the same amount and so stay disjoint. One that leaves the window ends up
    // with crossed edges, which RenderDirtyRects skips.
    for (ClipRect& r : g_render.dirtyList) {
        r = {std::max(r.left + dx, 0), std::max(r.top + dy, 0), std::min(r.right + dx, w),
             std::min(r.bottom + dy, h)};
    }

    // The column strip takes the full height and the row strip only the width that is left, so the
    // two do not overlap.
    std::vector<ClipRect> strips;
    if (dx < 0) {
        strips.push_back({w + dx, 0, w, h});
        if (dy < 0) strips.push_back({0, h + dy, w + dx, h});
        if (dy > 0) strips.push_back({0, 0, w + dx, dy});
    } else if (dx > 0) {
        strips.push_back({0, 0, dx, h});
        if (dy > 0) strips.push_back({dx, 0, w, dy});
        if (dy < 0) strips.push_back({dx, h + dy, w, h});
    } else if (dy > 0) {
        strips.push_back({0, 0, w, dy});
    } else if (dy < 0) {
        strips.push_back({0, h + dy, w, h});
    }
    // The strips show pixels that left the window on the other side: they start black.
    const SpanTarget target = GamePlayTarget();
    for (const ClipRect& strip : strips) {
        ZeroWindowRect(target, strip);
        DirtyRect(&strip);
    }
}

void RenderDirtyRects() {
    // Comes before the list is copied, so that whatever placing the preview dirties is painted in
    // this frame.
    const bool preview = g_hooks.previewActive && g_hooks.previewActive();
    if (preview && g_hooks.placePreviewAtMouse) g_hooks.placePreviewAtMouse();

    const SpanTarget saved = GetSpanTarget();
    SetSpanTarget(GamePlayTarget());
    const ClipRect window{0, 0, PlayWidth(), PlayHeight()};
    // Painting may dirty nothing new for this frame, but it may read the list: walk a copy.
    const std::vector<ClipRect> rects = g_render.dirtyList;
    for (ClipRect r : rects) {
        r = IntersectRect(r, window);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        DrawRegion(r);
        const auto& pass = Config().coloredLighting ? g_hooks.lightPassColored : g_hooks.lightPass;
        if (pass) pass(r);
    }
    SetSpanTarget(saved);

    // The finished list goes to the blit before it is cleared; dropping the flag lets new requests
    // in again.
    g_render.blitList = g_render.dirtyList;
    g_render.dirtyList.clear();
    g_render.whollyDirty = false;

    if (preview) {
        // Places dirtied by the removal belong to the next frame. The higher limit keeps a preview
        // of many pieces from turning into a full repaint.
        g_render.limit = kDirtyListPreviewLimit;
        if (g_hooks.removePreviewPieces) g_hooks.removePreviewPieces();
        g_render.limit = kDirtyListLimit;
    }
}

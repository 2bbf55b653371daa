/*
 * Builds the four border strips around the play area and lets a drag on one of them move the whole
 * area inside the client window. StripOf derives each strip's place from the play area's size and
 * the border art, and the constructor tiles the art into a bitmap once, so a changed area needs
 * new strips. A press stores its point relative to the area's position, and each drag turns that
 * into a clamped new position until the release. g_edges holds the live strips, one per side.
 */
#include "shared/base/gumps/GameAreaEdgeGump.h"

#include <array>
#include <memory>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/DirtyRect.h"

namespace {
std::array<GameAreaEdgeGump*, 4> g_edges{};

struct ArtSize {
    std::int32_t width = 0, height = 0;
};

ArtSize SizeOf(std::int32_t art) {
    ArtSize size;
    // A failed lookup counts as size 0, whatever it left in the fields; a strip of that art then
    // gets no bitmap.
    if (!GetGumpArtSize(art, size.width, size.height)) size = {};
    return size;
}

struct Strip {
    std::int32_t x, y, width, height, art;
};

// The strip's place relative to the play area, its size and its art.
Strip StripOf(std::int32_t which) {
    const std::int32_t w = GraphicManager::GetGamePlayWidth(), h = GraphicManager::GetGamePlayHeight();
    const ArtSize across = SizeOf(kEdgeArtAcross), down = SizeOf(kEdgeArtDown);
    // The top and bottom strips are longer by one side strip at each end and so cover the corners.
    // With an 800 x 600 area, side art 8 wide and top art 10 high, the top strip is 816 x 10 at
    // (-8, -10) and the right one 8 x 600 at (800, 0).
    switch (which) {
        case 0:
            return {-down.width, -across.height, w + 2 * down.width, across.height, kEdgeArtAcross};
        case 1:
            return {-down.width, h, w + 2 * down.width, across.height, kEdgeArtAcross};
        case 2:
            return {-down.width, 0, down.width, h, kEdgeArtDown};
        default:
            return {w, 0, down.width, h, kEdgeArtDown};
    }
}
}  // namespace

GameAreaEdgeGump::GameAreaEdgeGump(std::int32_t which)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0), m_which(which < 0 || which > 3 ? 0 : which) {
    QZReport::message("GameAreaEdgeGump::GameAreaEdgeGump(int which): begin.\n");
    m_debugName = "GameAreaEdgeGump";
    const Strip strip = StripOf(m_which);
    m_x = strip.x;
    m_y = strip.y;
    m_width = strip.width;
    m_height = strip.height;
    m_pitch = strip.width;
    // Without both sides above 0 there is nothing to tile, and the frame stays null.
    if (strip.width > 0 && strip.height > 0) {
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(strip.width),
                                                   static_cast<std::uint16_t>(strip.height));
        // The art repeats along the strip; the last copy is cut at the strip's end.
        TileGumpArt(strip.art, *m_frames[0]);
    }
}

GameAreaEdgeGump::~GameAreaEdgeGump() {
    // A strip may also be deleted from elsewhere; clearing its slot keeps TheGameAreaEdge from
    // returning a dead pointer and lets a new strip be made.
    for (GameAreaEdgeGump*& edge : g_edges)
        if (edge == this) edge = nullptr;
}

void GameAreaEdgeGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // With the area at 100 and a press at 5 this stores -95. A drag to 25 then wants 25 + 95 =
    // 120, a step of 20.
    m_grabX = x - DisplayWindow().viewX;
    m_grabY = y - DisplayWindow().viewY;
    m_dragging = true;
}

void GameAreaEdgeGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    MouseManager::ReleaseCaptureOf(this);
}

void GameAreaEdgeGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_dragging) return;
    DisplayWindowState& view = DisplayWindow();
    const std::int32_t wantedX = x - m_grabX, wantedY = y - m_grabY;
    std::int32_t dx = wantedX < 0 ? -view.viewX : wantedX - view.viewX;
    std::int32_t dy = wantedY < 0 ? -view.viewY : wantedY - view.viewY;
    const std::int32_t w = GraphicManager::GetGamePlayWidth(), h = GraphicManager::GetGamePlayHeight();
    // The limit at the window's far edge is applied after the one at 0, so it has the last word
    // when both apply.
    if (view.viewX + dx + w > view.clientWidth) dx = view.clientWidth - w - view.viewX;
    if (view.viewY + dy + h > view.clientHeight) dy = view.clientHeight - h - view.viewY;
    if (dx == 0 && dy == 0) return;
    // The strip moves with the area, so the point it was grabbed at shifts in its coordinates.
    m_grabX -= dx;
    m_grabY -= dy;
    view.viewX += dx;
    view.viewY += dy;
    DirtyFullScreen();
}

GameAreaEdgeGump* TheGameAreaEdge(std::int32_t which) {
    return which >= 0 && which < 4 ? g_edges[static_cast<std::size_t>(which)] : nullptr;
}

void CreateGameAreaEdgeGumps() {
    for (std::int32_t which = 0; which < 4; ++which)
        if (!g_edges[static_cast<std::size_t>(which)])
            g_edges[static_cast<std::size_t>(which)] = CreateGump<GameAreaEdgeGump>(nullptr, which);
}

void DeleteGameAreaEdgeGumps() {
    // The loop copies each pointer, so the destructor may clear the slot while the strip is being
    // deleted.
    for (GameAreaEdgeGump* edge : g_edges)
        if (edge) DeleteGump(edge);
    g_edges = {};
}

void RecreateGameAreaEdgeGumps() {
    // The deletion comes first because CreateGameAreaEdgeGumps skips filled slots and would keep
    // the old strips.
    DeleteGameAreaEdgeGumps();
    DirtyFullScreen();
    CreateGameAreaEdgeGumps();
    DirtyFullScreen();
}

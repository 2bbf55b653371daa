// The radar window.
#include "shared/base/gumps/RadarGump.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CLandTile.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/MapBlocks.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/objects.h"

namespace {

constexpr std::int32_t kMinimisedWidth = 40, kMinimisedHeight = 20;
constexpr std::uint16_t kMinimisedColour = 0x1414;
// The pointer must move more than this many pixels on one axis before a press stops counting as a
// click.
constexpr std::int32_t kDragStart = 4;
// However far the radar is dragged, this much of it stays on the screen.
constexpr std::int32_t kKeepOnScreen = 160;

// The radar created last. It does not own the window; the destructor clears it only if it still
// points to that window.
CRadarGump* g_playerRadar = nullptr;

// Falls back step by step: a missing file gives a table of zeros, a short one gives the colours it
// has. Both fallbacks keep the full table length, so colour lookups need not know how the load
// went.
RadarColors ReadColourFile() {
    RadarColors colors(kRadarColorCount, 0);
    std::vector<std::uint8_t> file;
    if (FileManager::load("radarcol.mul", file) <= 0) {
        QZReport::warning("CRadarGump::CRadarGump: cannot open file ''.\n");
        return colors;
    }
    // A short file keeps the colours it holds; the rest stay 0.
    if (velmor::Result<RadarColors> read = ReadRadarColors(file); read.ok()) return std::move(*read);
    QZReport::warning(
        "CRadarGump::CRadarGump: 'radarcol.mul' is short (%zu bytes); the colours past it are 0.\n",
        file.size());
    // Each colour is two bytes, low byte first: 0x34, 0x12 gives 0x1234. An odd last byte is
    // ignored, so 5 bytes fill two entries.
    for (std::size_t i = 0; i + 1 < file.size() && i / 2 < colors.size(); i += 2)
        colors[i / 2] = static_cast<std::uint16_t>(file[i] | file[i + 1] << 8);
    return colors;
}

// The map blocks one render reads, each copied out of the cache once.
class BlockCache {
public:
    // Returns null for a block that cannot be read. The failure is stored as an empty entry, so
    // the many cells of that block do not try again. Pointers stay valid while the cache lives,
    // because the map does not move its elements when it grows.
    const MapBlock* Find(std::int32_t block) {
        if (auto it = m_blocks.find(block); it != m_blocks.end()) return it->second ? &*it->second : nullptr;
        std::optional<MapBlock>& slot = m_blocks[block];
        if (velmor::Result<MapBlock> read = ReadMapBlock(MapManager::GetMapBlock(block)); read.ok())
            slot = *read;
        return slot ? &*slot : nullptr;
    }

private:
    std::unordered_map<std::int32_t, std::optional<MapBlock>> m_blocks;
};

}  // namespace

CRadarGump* PlayerRadar() {
    return g_playerRadar;
}

// Prepares the window art, the minimised frame, the view buffers and the colour table, in that
// order, because the closing Render uses all of them.
CRadarGump::CRadarGump(std::int32_t x, std::int32_t y, std::int32_t kind)
    : CGump(x, y, nullptr, nullptr, 2, 0, 0) {
    m_debugName = "radar gump";
    m_placeholder = GraphicManager::SurfaceIs565() ? kRadarPlaceholder565 : kRadarPlaceholder555;
    g_playerRadar = this;
    m_artId = kind;
    GetGumpArtSize(kind, m_width, m_height);
    m_width = std::max(m_width, 0);
    m_height = std::max(m_height, 0);
    m_pitch = m_width;
    // The view has half the window's width and height, one entry per world cell; TurnRadarView
    // later brings it into the window.
    m_viewWidth = m_width / 2;
    m_viewHeight = m_height / 2;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    if (m_width > 0 && m_height > 0)
        DrawGumpArt(SpanCopy, kind, 0, 0, m_frames[0]->Pixels(), m_width, m_height);
    // An untouched copy of the art. Each render starts from it, since the view and the dot are
    // drawn over frame 0.
    m_frameArt = m_frames[0]->pixels;
    m_frames[1] = std::make_unique<PixelBlock>(kMinimisedWidth, kMinimisedHeight);
    std::fill(m_frames[1]->pixels.begin(), m_frames[1]->pixels.end(), kMinimisedColour);
    m_minimizedWidth = kMinimisedWidth;
    m_minimizedHeight = kMinimisedHeight;
    const std::size_t cells = static_cast<std::size_t>(m_viewWidth) * static_cast<std::size_t>(m_viewHeight);
    m_view.assign(cells, 0);
    m_heights.assign(cells, 0);
    m_colors = ReadColourFile();
    m_lastRenderTick = 0;
    Render();
}

CRadarGump::~CRadarGump() {
    if (g_playerRadar == this) g_playerRadar = nullptr;
    // The manager's pointer is cleared only if it means this window, so closing an old radar does
    // not detach a newer one.
    if (CGumpManager::radarGump == this) CGumpManager::radarGump = nullptr;
}

// Writes colour and height together, which the item test in Render relies on. The index is not
// checked here; callers must pass a cell inside the view.
void CRadarGump::PaintCell(std::int32_t vx, std::int32_t vy, std::int32_t z, std::uint16_t colour,
                           std::int32_t light, bool use565) {
    const std::size_t at =
        static_cast<std::size_t>(vy) * static_cast<std::size_t>(m_viewWidth) + static_cast<std::size_t>(vx);
    m_view[at] = RadarPixel(colour, light, use565);
    // Heights are shifted by 128 to fit an unsigned byte: z -5 is stored as 123 and z 0 as 128.
    m_heights[at] = static_cast<std::uint8_t>(std::clamp(z + 128, 0, 255));
}

// Builds the view in three passes: land, statics, then dynamic objects. Land must come first
// because it sets the heights that items are compared with. The result is then turned into a fresh
// copy of the window art, and the player's dot is restarted on top.
void CRadarGump::Render() {
    m_renderPending = false;
    ++m_renderCount;
    const bool use565 = GraphicManager::SurfaceIs565();
    const MapState& map = MapManager::State();
    const CPlayerMobile* player = ThePlayer();
    // Without a player the map's own centre is used, so the radar can already be drawn then.
    const std::int32_t px = player != nullptr ? player->m_x : map.centerX;
    const std::int32_t py = player != nullptr ? player->m_y : map.centerY;
    // World cell of the view's top left corner, which puts the player in the middle. A view 100
    // wide with the player at x 1000 starts at 950.
    const std::int32_t x0 = px - m_viewWidth / 2, y0 = py - m_viewHeight / 2;
    // Cells from wrapWidth on form a separate side of the facet. Land lookup and the statics pass
    // both use this flag to keep to the player's side.
    const bool dungeon = px >= map.wrapWidth;
    const RadarFacet facet{map.wrapWidth, map.wrapHeight, map.mapWidth, map.mapHeight};
    std::fill(m_view.begin(), m_view.end(), std::uint16_t{0});
    std::fill(m_heights.begin(), m_heights.end(), std::uint8_t{0});
    const LightLevels& levels = TheLightLevels();
    const std::int32_t light =
        RadarLightLevel(levels.global, levels.personal, player != nullptr && player->IsGhost());

    // Land, wrapping once in the main part of the facet.
    BlockCache blocks;
    for (std::int32_t vy = 0; vy < m_viewHeight; ++vy)
        for (std::int32_t vx = 0; vx < m_viewWidth; ++vx) {
            // A cell outside the facet, or in a block that cannot be read, keeps this colour at
            // height 0. The 555 form is used here whatever the surface, as PaintCell is told the
            // surface format separately.
            std::uint16_t colour = kRadarPlaceholder555;
            std::int32_t z = 0;
            if (const std::optional<RadarCell> cell = RadarLandCell(x0 + vx, y0 + vy, facet, dungeon)) {
                const std::int32_t bx = cell->x / kBlockCells, by = cell->y / kBlockCells;
                // Blocks are numbered column by column, so the index is bx times the blocks down
                // plus by: with 512 down, block (2, 3) is 1027. The test before it keeps by from
                // running into the next column.
                if (bx < map.blocksAcross && by < map.blocksDown)
                    if (const MapBlock* block = blocks.Find(bx * map.blocksDown + by)) {
                        const MapCell& c = block->At(cell->x, cell->y);
                        colour = RadarLandColour(m_colors, static_cast<std::uint32_t>(RemapLandTile(c.tile)));
                        z = c.z;
                    }
            }
            PaintCell(vx, vy, z, colour, light, use565);
        }

    // An item's pixel where it stands no lower than what is drawn there.
    const std::span<const HueEntry> hues(g_hueTable);
    auto item = [&](std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t graphic,
                    std::uint16_t hue) {
        const std::int32_t vx = x - x0, vy = y - y0;
        // Callers pass whole blocks and the whole object list, so cells outside the view are
        // dropped here.
        if (vx < 0 || vy < 0 || vx >= m_viewWidth || vy >= m_viewHeight) return;
        const std::size_t at = static_cast<std::size_t>(vy) * static_cast<std::size_t>(m_viewWidth) +
                               static_cast<std::size_t>(vx);
        // Equal heights pass, so of two items at the same z the one drawn later shows. Over land
        // at z 0, stored as 128, an item at z 0 is drawn and one at z -1 is not.
        if (z + 128 < m_heights[at]) return;
        PaintCell(vx, vy, z, RadarItemColour(m_colors, RemapDisplayGraphic(graphic), hue, hues), light,
                  use565);
    };

    // Statics of the blocks under the view on the player's side of the facet, not wrapped.
    const std::int32_t bx0 = std::max(x0 / kBlockCells, 0), by0 = std::max(y0 / kBlockCells, 0);
    const std::int32_t bx1 = std::min(x0 / kBlockCells + m_viewWidth / kBlockCells, map.blocksAcross - 1);
    const std::int32_t by1 = std::min(y0 / kBlockCells + m_viewHeight / kBlockCells, map.blocksDown - 1);
    for (std::int32_t bx = bx0; bx <= bx1; ++bx) {
        // A view near the border can reach blocks of the other side; they are skipped so that the
        // two sides do not mix.
        if ((bx * kBlockCells >= map.wrapWidth) != dungeon) continue;
        for (std::int32_t by = by0; by <= by1; ++by) {
            std::int32_t length = 0;
            const StaticsBlock statics =
                ReadStaticsBlock(MapManager::GetStaticsBlock(bx * map.blocksDown + by, length));
            for (const StaticRecord& s : statics.records)
                item(bx * kBlockCells + s.x, by * kBlockCells + s.y, s.z, s.graphic, s.hue);
        }
    }

    // The dynamic objects of the world, in list order; the map's statics placed around the
    // player are the statics pass's, which does not wrap them.
    for (const CObj* o = WorldLists().placed.Front(); o != nullptr; o = o->m_placedLinks.next)
        if (o->IsDynamic() || o->IsMultiComp()) item(o->m_x, o->m_y, o->m_z, o->m_graphic, o->m_hue);

    // Taken after the passes, so the interval runs from the end of one render's drawing to the
    // next.
    m_lastRenderTick = plat::tickMs();
    PixelBlock& turned = *m_frames[0];
    // Copying the art back wipes the previous view and dot before the new view is laid in.
    turned.pixels = m_frameArt;
    TurnRadarView(m_view, m_viewWidth, m_viewHeight, turned.pixels, m_width, m_height, m_placeholder);
    // Comes last because the steps above have overwritten the pixels the dot was drawn on.
    m_dot.Restart(turned.pixels, m_width, m_height, use565);
}

// Touches only the dot in frame 0, so blinking costs no render; a minimised radar shows frame 1
// and is not affected.
void CRadarGump::BlinkPlayerDot() {
    m_dot.Blink(m_frames[0]->pixels, m_width, m_height, GraphicManager::SurfaceIs565());
}

void CRadarGump::Update() {
    // A pending request is served at once, otherwise the view is renewed when the interval has
    // passed.
    if (m_renderPending || plat::tickMs() - m_lastRenderTick >= kRenderInterval) Render();
}

void CRadarGump::Draw(const ClipRect& clip) {
    // A hidden radar returns before rendering, so its request stays pending for the next Update.
    if (!m_visible) return;
    // What the world asked for since the last update shows in this frame already.
    if (m_renderPending) Render();
    BlitItemWindowFrame(*this, *m_frames[m_minimized ? 1 : 0], clip);
}

bool CRadarGump::HitTest(std::int32_t x, std::int32_t y) {
    // Tests the frame that is on screen, pixel by pixel, so unset places of the art do not count
    // as part of the window.
    return FramePixelSet(m_frames[m_minimized ? 1 : 0].get(), x, y);
}

// Stores the drag anchor and advances the click state: 1 for a first press, 2 for a second one
// that comes before HandleMouseTick has dropped the first.
void CRadarGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_buttonDown = true;
    BringToFront(false);
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
}

// A release after a drag or a second press clears the click state. After a single short press it
// stays at 1, so that the next press can complete a double click.
void CRadarGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_buttonDown = false;
    if (m_held) {
        m_held = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
    }
    MouseManager::SetCapture(nullptr);
}

void CRadarGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    DeleteGumpOnRightClick(*this);
}

void CRadarGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    MouseManager::SetCursorForTarget(0);
    if (!m_buttonDown) return;
    // Passing the threshold cancels the click, so a drag cannot become half of a double click. The
    // window itself follows the pointer from the first pixel.
    if (m_clickState != 0 &&
        (std::abs(x - m_dragAnchorX) > kDragStart || std::abs(y - m_dragAnchorY) > kDragStart)) {
        m_held = true;
        m_clickState = 0;
    }
    const std::int32_t width = m_minimized ? m_minimizedWidth : m_width;
    const std::int32_t height = m_minimized ? m_minimizedHeight : m_height;
    std::int32_t nx = m_x + x - m_dragAnchorX, ny = m_y + y - m_dragAnchorY;
    // With a width of 300 on a screen 800 wide, x stays within -140 and 640, leaving 160 pixels
    // visible at either side. The min is applied last, so on a very small screen the upper limit
    // wins.
    nx = std::min(std::max(nx, kKeepOnScreen - width), CGumpManager::WindowWidth() - kKeepOnScreen);
    ny = std::min(std::max(ny, kKeepOnScreen - height), CGumpManager::WindowHeight() - kKeepOnScreen);
    Move(nx - m_x, ny - m_y, true);
}

// Lets a first press expire once the double-click time is over. If the button is still down, the
// press counts as held and its release will not be taken for a click.
void CRadarGump::HandleMouseTick() {
    if (m_clickState != 1 || plat::tickMs() - m_pressTick <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    if (m_buttonDown) m_held = true;
}

void RegisterRadarGump() {
    GumpFactoryTable().radar = [](std::int32_t x, std::int32_t y,
                                  std::int32_t kind) -> std::unique_ptr<CGump> {
        return std::make_unique<CRadarGump>(x, y, kind);
    };
    // The hook is handed a general window, so it checks the type and ignores anything that is not
    // a radar.
    CGumpManager::Hooks().blinkPlayerDot = [](CGump& gump) {
        if (auto* radar = dynamic_cast<CRadarGump*>(&gump)) radar->BlinkPlayerDot();
    };
}

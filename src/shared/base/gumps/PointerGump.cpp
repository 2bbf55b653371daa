// The pointer arrow: placement inside the play area, turning by sector and the flash.
#include "shared/base/gumps/PointerGump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "shared/base/gumps/MapGump.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/EffectDraw.h"
#include "shared/base/world/objects.h"

namespace {
// Each of the three kinds maps to the same art, so the kind currently makes no difference to what
// is drawn.
constexpr std::array<std::int32_t, 3> kBaseArts{CPointerGump::kBaseArt, CPointerGump::kBaseArt,
                                                CPointerGump::kBaseArt};
// A full turn is 256 steps, so a quarter is 64. The arctangent gives 0 for east; adding 64 moves
// the zero to north.
constexpr std::uint8_t kQuarterTurn = 64;

// A kind outside the table falls back to its first entry.
std::int32_t BaseArtOf(std::int32_t kind) {
    return kind >= 0 && kind < static_cast<std::int32_t>(kBaseArts.size())
               ? kBaseArts[static_cast<std::size_t>(kind)]
               : kBaseArts[0];
}

std::int32_t ArtWidthOf(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}

std::int32_t ArtHeightOf(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}
}  // namespace

std::uint8_t AngleToPoint(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const auto radians =
        static_cast<float>(std::atan2(static_cast<double>(y2) - y1, static_cast<double>(x2) - x1));
    // The cast to eight bits wraps the sum round the circle: due east gives 0 + 64 = 64, and due
    // north, three quarters round at 192, gives 256, which becomes 0.
    return static_cast<std::uint8_t>(RadiansToAngle(radians) + kQuarterTurn);
}

CPointerGump::CPointerGump(std::int32_t worldX, std::int32_t worldY, std::int32_t kind)
    : CGump(0, 0, nullptr, nullptr, 1, ArtWidthOf(BaseArtOf(kind)), ArtHeightOf(BaseArtOf(kind))),
      m_targetX(worldX),
      m_targetY(worldY),
      m_kind(kind) {
    m_debugName = "pointer gump";
    m_pitch = m_width;
    DrawArt(BaseArtOf(kind), false);
}

// Records the art and flash state even when the window has no area. The frame is made once at the
// window's size and cleared on each call, so nothing of the previous direction remains.
void CPointerGump::DrawArt(std::int32_t art, bool flash) {
    m_shownArt = art;
    m_flashed = flash;
    if (m_width <= 0 || m_height <= 0) return;
    if (!m_frames[0])
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                                   static_cast<std::uint16_t>(m_height));
    std::fill(m_frames[0]->pixels.begin(), m_frames[0]->pixels.end(), std::uint16_t{0});
    if (flash) SetHueIndex(kFlashHueEntry);
    DrawGumpArt(flash ? SpanHue : SpanCopy, art, 0, 0, m_frames[0]->Pixels(), m_width, m_height);
}

void CPointerGump::Aim(std::int32_t worldX, std::int32_t worldY) {
    m_targetX = worldX;
    m_targetY = worldY;
}

// Recomputes place, direction and flash on each call. A flash lasts one update, because the next
// call draws the art plain again.
void CPointerGump::Update() {
    bool flash = false;
    if (++m_flashCounter >= kFlashEvery) {
        m_flashCounter = 0;
        flash = true;
    }
    std::int32_t x = 0, y = 0;
    TileToScreen(m_targetX, m_targetY, x, y);
    if (TheMapGump() != nullptr) {
        const std::int32_t left = DisplayWindow().viewX, top = DisplayWindow().viewY;
        // The inner max keeps the upper bound from falling below the lower one when the arrow is
        // larger than the play area. With left 20, play width 800 and arrow width 50, x stays
        // within 20 to 770.
        x = std::clamp(x + left, left, std::max(left, left + GraphicManager::GetGamePlayWidth() - m_width));
        y = std::clamp(y + top, top, std::max(top, top + GraphicManager::GetGamePlayHeight() - m_height));
    }
    Move(x - m_x, y - m_y, true);
    const std::int32_t base = BaseArtOf(m_kind);
    std::int32_t art = base;
    if (const CPlayerMobile* player = ThePlayer()) {
        // Dividing by 32 gives eight sectors. Sector 2 (east, angle 64) shows art 4503; sector 7
        // (angles 224 to 255) wraps back to the base art 4500.
        const std::int32_t sector = AngleToPoint(player->m_x, player->m_y, m_targetX, m_targetY) / 32;
        art = sector < 7 ? base + sector + 1 : base;
    }
    DrawArt(art, flash);
}

// A click reports 0 for the left button and 1 for the right; neither closes the arrow.
void CPointerGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    SendPointerClickPacket(0);
}

void CPointerGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    SendPointerClickPacket(1);
}

void RegisterPointerGump() {
    GumpFactories& table = GumpFactoryTable();
    table.pointer = [](std::int32_t wx, std::int32_t wy) -> std::unique_ptr<CGump> {
        return std::make_unique<CPointerGump>(wx, wy, 0);
    };
    // Moves the target of an existing arrow, which turns at its next update; other windows are
    // ignored.
    table.aimPointer = [](CGump& pointer, std::int32_t wx, std::int32_t wy) {
        if (auto* arrow = dynamic_cast<CPointerGump*>(&pointer)) arrow->Aim(wx, wy);
    };
}

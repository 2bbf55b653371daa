// The dragged item's window and the drop.
#include "shared/base/gumps/DragGump.h"

#include <algorithm>

#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

constexpr std::int32_t kGumpArtItemsFirst = 13700, kGumpArtItemsLast = 13729;
constexpr std::int32_t kGumpArtItemOffset = 11369;
constexpr std::int32_t kFleshArt = 24871;
constexpr std::uint32_t kPartialHue = 0x40000;

CDragGump* g_current = nullptr;

PixelBlock& NewFrame(CGump& gump) {
    gump.m_pitch = gump.m_width;
    gump.m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(gump.m_width, 0)),
                                                    static_cast<std::uint16_t>(std::max(gump.m_height, 0)));
    return *gump.m_frames[0];
}

}  // namespace

CDragGump* CurrentDragGump() {
    return g_current;
}

CDragGump::CDragGump(const DraggedItem& item) : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "drag gump";
    const std::int32_t g = item.displayGraphic;
    if (g >= kGumpArtItemsFirst && g <= kGumpArtItemsLast) {
        const std::int32_t art = g - kGumpArtItemOffset;
        GetGumpArtSize(art, m_width, m_height);
        PixelBlock& frame = NewFrame(*this);
        DrawGumpArt(SpanCopy, art, 0, 0, frame.Pixels(), m_width, m_height);
    } else {
        std::int32_t id = g;
        if (IsCoinGraphic(g)) {
            id = g + (item.amount <= 1 ? 0 : item.amount <= 5 ? 1 : 2);
        } else if (Config().censorFlesh && IsFleshTile(g)) {
            id = kFleshArt;
        }
        const bool doubled = !IsCoinGraphic(g) && item.amount >= 2 &&
                             (StaticTileFlags(g + item.increment) & StaticFlag::Stackable) != 0;
        ArtItem art = GetArtItem(kItemArtBase + static_cast<std::uint32_t>(id));
        if (art.IsNull()) art = GetArtItem(kItemArtBase);
        m_width = art.Width() + (doubled ? 5 : 0);
        m_height = art.Height() + (doubled ? 5 : 0);
        PixelBlock& frame = NewFrame(*this);
        SpanOp op = SpanCopyNonZero;
        const std::int32_t savedHue = HueIndex();
        if (Config().censorBlood && IsBloodTile(g)) {
            op = SpanCensorBlood;
        } else if (item.drawHue != 0) {
            SetHueIndex(item.drawHue - 1);
            op = (StaticTileFlags(g) & kPartialHue) != 0 ? SpanPartialHueNonZero : SpanHue;
        }
        if (m_width > 0 && m_height > 0) {
            const SpanTarget saved = GetSpanTarget();
            SetSpanTarget(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
            DrawArt(op, art, 0, 0);
            if (doubled) DrawArt(op, art, 5, 5);
            SetSpanTarget(saved);
        }
        SetHueIndex(savedHue);
    }
    g_current = this;
    Start();
}

CDragGump::CDragGump(std::int32_t art) : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "generic drag gump";
    m_mailbag = true;
    GetGumpArtSize(art, m_width, m_height);
    PixelBlock& frame = NewFrame(*this);
    DrawGumpArt(SpanCopy, art, 0, 0, frame.Pixels(), m_width, m_height);
    Start();
}

void CDragGump::Start() {
    m_ref = RegisterItemWindow(*this);
    MouseManager::SetCapture(this);
    std::int32_t mx = 0, my = 0;
    MouseManager::GetMousePos(mx, my);
    m_x = mx - m_width / 2;
    m_y = my - m_height / 2;
    MouseManager::SetCursorForTarget(0);
}

CDragGump::~CDragGump() {
    if (g_current == this) g_current = nullptr;
    MouseManager::ReleaseCaptureOf(this);
    ForgetItemWindow(m_ref);
}

void CDragGump::Motion(std::int32_t x, std::int32_t y) {
    Move(x - m_width / 2, y - m_height / 2, true);
}

void CDragGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    MouseManager::SetCapture(this);
    Motion(x, y);
}

void CDragGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    Motion(x, y);
}

void CDragGump::Refuse() {
    PlayItemSound(kRefuseDropSound);
}

void CDragGump::End() {
    DeleteGump(this);
}

void CDragGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    GumpToScreenCoords(x, y);
    CGump* target = CGumpManager::GetGumpAt(x, y, this, true);
    if (m_mailbag) {
        // Only the world view takes the mailbag, and there is none to take it here.
        End();
        return;
    }
    if (target == nullptr || !target->IsDropTarget()) return;
    if (target->IsContainerGump()) {
        auto* window = dynamic_cast<CContainerGump*>(target);
        const CContainerObj* box = window != nullptr ? window->Container() : nullptr;
        if (box == nullptr || !box->IsInReach()) return Refuse();
        std::int32_t gx = x, gy = y;
        window->ScreenToGumpCoords(gx, gy);
        if (!window->DropItem(gx, gy)) return Refuse();
        return End();
    }
    Refuse();
}

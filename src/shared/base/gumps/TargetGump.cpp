// The target health bars.
#include "shared/base/gumps/TargetGump.h"

#include <algorithm>
#include <vector>

#include "shared/base/gumps/GameAreaEdgeGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ShopGump.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"

namespace {

constexpr std::int32_t kBarArt = 4200, kFillArt = 4201;
constexpr std::int32_t kFillLength = 34;
// Render tints the fill with one of these two, chosen by the poisoned bit of the mobile's status
// flags. The hue of the bar art itself comes from notoriety instead.
constexpr std::int32_t kHealthyHue = 89, kPoisonedHue = 63;
constexpr std::uint8_t kPoisonedFlag = 0x04;

// Every bar, in the order made; a bar leaves the list in its destructor.
std::vector<CTargetGump*>& Bars() {
    // A static inside the function exists from its first use, so the list is ready whenever the
    // first bar is built. The pointers do not own the bars.
    static std::vector<CTargetGump*> bars;
    return bars;
}

// The last target's serial, kept while its bar lives.
std::uint32_t g_lastTarget = 0;

std::int32_t ArtSize(std::int32_t art, bool width) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return width ? w : h;
}

// Serial 0 gives null without a lookup. Callers must test the result, since a bar can outlive its
// mobile until the next update.
CMobile* MobileOf(std::uint32_t serial) {
    return serial != 0 ? AsMobile(CObjectManager::FindObj(serial)) : nullptr;
}

// With several bars of one kind, the one made first wins. A bar under construction still has kind
// 0 and is not found as 1 or 2.
CTargetGump* FirstOfKind(std::int32_t kind) {
    for (CTargetGump* bar : Bars())
        if (bar->m_kind == kind) return bar;
    return nullptr;
}

// Each pixel three quarters bar, one quarter what lies beneath.
void BlendBar(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const std::size_t n = std::min(destination.size(), source.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t s = source[i];
        // Zero marks an empty pixel of the bar, so the world behind it stays as it is.
        if (s == 0) continue;
        const std::uint16_t d = destination[i];
        // Works on one 5-bit channel at a time. A bar channel of 31 over 0 gives 93 / 4 = 23, and
        // 31 over 31 gives 124 / 4 = 31, so a result cannot spill into the next channel.
        auto mix = [&](int shift) {
            return static_cast<std::uint16_t>(((((s >> shift) & 31) * 3 + ((d >> shift) & 31)) / 4) << shift);
        };
        destination[i] = static_cast<std::uint16_t>(mix(10) | mix(5) | mix(0));
    }
}

// 0xBF sub-command 12: the server may stop sending the mobile's status.
void SendCloseNotice(std::uint32_t serial) {
    PacketWriter w(PacketId::Extended);
    w.u16be(static_cast<std::uint16_t>(ExtendedCommand::CloseStatus));
    w.u32be(serial);
    SendItemPacket(w.finish());
}

}  // namespace

// The serial must be known before Render and the status request, which both use it. Hits start at
// 1 of 1, so the bar shows full until UpdateTargetBarHits brings real values. The kind is set by
// the opening function after this returns.
CTargetGump::CTargetGump(CDrawItem* mobile)
    : CGump(0, 0, nullptr, mobile, 1, ArtSize(kBarArt, true), ArtSize(kBarArt, false)) {
    m_debugName = "target gump";
    m_pitch = m_width;
    if (const CObj* object = AsObject(mobile)) m_serial = object->Serial();
    if (m_width > 0 && m_height > 0)
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                                   static_cast<std::uint16_t>(m_height));
    Render();
    Bars().push_back(this);
    SendItemPacket(BuildStatusRequestPacket(StatusRequestType::Status, m_serial));
}

CTargetGump::~CTargetGump() {
    // The bar leaves the list first, so that the search on the next line sees only other bars. The
    // last target's serial is then cleared only if no other bar of kind 1 remains.
    std::erase(Bars(), this);
    if (m_kind == 1 && FirstOfKind(1) == nullptr) g_lastTarget = 0;
    CMobile* mobile = MobileOf(m_serial);
    if (mobile == nullptr ||
        CGumpManager::FindGumpForObject(mobile, false, false, CGumpManager::firstGump, true) == nullptr)
        SendCloseNotice(m_serial);
}

// A maximum of zero or less, or one below the current hits, shows a full bar. Otherwise the length
// is scaled and rounded down: 25 of 50 hits gives 34 * 25 / 50 = 17 pixels, and 1 of 50 gives 0.
// Negative hits count as 0.
std::int32_t CTargetGump::FillWidth() const {
    if (m_maxHits <= 0 || m_maxHits < m_hits) return kFillLength;
    return static_cast<std::int32_t>(std::int64_t{kFillLength} * std::max(m_hits, 0) / m_maxHits);
}

void CTargetGump::Render() {
    if (m_frames.empty() || !m_frames[0]) return;
    PixelBlock& frame = *m_frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    CMobile* mobile = MobileOf(m_serial);
    // The hue index is shared drawing state, so it is put back at the end for whatever is drawn
    // next.
    const std::int32_t saved = HueIndex();
    SetHueIndex(mobile != nullptr ? NotorietyHue(mobile->GetNotoriety()) : 0);
    DrawGumpArt(SpanHue, kBarArt, 0, 0, frame.Pixels(), m_width, m_height);
    if (mobile != nullptr) {
        SetHueIndex((mobile->m_statusFlags & kPoisonedFlag) != 0 ? kPoisonedHue : kHealthyHue);
        DrawGumpArtClipped(SpanHue, kFillArt, {0, 0, FillWidth(), m_height}, 0, 0, frame.Pixels(), m_width,
                           m_height);
    }
    SetHueIndex(saved);
}

void CTargetGump::Draw(const ClipRect& clip) {
    if (!m_visible || m_frames.empty() || !m_frames[0]) return;
    const ClipRect mine = ScreenRect();
    const ClipRect r = ClipGumpRect(clip, mine);
    const auto count = static_cast<std::size_t>(std::max(r.right - r.left, 0));
    for (std::int32_t y = r.top; y < r.bottom && count > 0; ++y) {
        // Index of the first visible pixel in the frame. With the bar at left 100 and the clip
        // starting at 110, the third row at a pitch of 60 starts at 2 * 60 + 10 = 130.
        const std::size_t from = static_cast<std::size_t>(y - mine.top) * static_cast<std::size_t>(m_pitch) +
                                 static_cast<std::size_t>(r.left - mine.left);
        if (from + count > m_frames[0]->pixels.size()) break;
        std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
        // A back buffer row of another length would pair the wrong pixels, so it is skipped.
        if (out.size() == count) BlendBar(out, std::span(m_frames[0]->pixels).subspan(from, count));
    }
}

// This and the next three handlers replace the base class's handling and only give up the mouse
// capture.
void CTargetGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
}
void CTargetGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
}
void CTargetGump::HandleRButtonDown(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
}
void CTargetGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
}

void CTargetGump::Update() {
    CMobile* mobile = MobileOf(m_serial);
    if (mobile == nullptr) {
        // Nothing may touch the bar after this call, hence the immediate return.
        DeleteGump(this);
        return;
    }
    // Repainting at each update picks up changes of notoriety and poison, which do not call Render
    // themselves.
    Render();
    std::int32_t footX = 0, footY = 0;
    mobile->GetScreenAnchor(footX, footY);
    const std::int32_t W = CGumpManager::WindowWidth(), H = CGumpManager::WindowHeight();
    // Centres the bar below the feet, in window coordinates: an anchor of 700, a width of 60 and a
    // view offset of 300 give 700 - 30 - 300 = 370.
    std::int32_t x = footX - m_width / 2 - World().viewX;
    std::int32_t y = footY - World().viewY + 10;
    // The inner max keeps the upper bound from falling below 0 when the window is smaller than the
    // bar, as clamp requires ordered bounds.
    x = std::clamp(x, 0, std::max(W - m_width, 0));
    y = std::clamp(y, 0, std::max(H - m_height, 0));
    // Move takes a distance, not a position.
    Move(x - m_x, y - m_y, true);
}

void OpenLastTargetGump(CMobile& mobile) {
    CloseTargetGump(1);
    CTargetGump* bar = CreateGump<CTargetGump>(nullptr, &mobile);
    bar->m_kind = 1;
    // Set after the old bar is closed, because that bar's destructor may reset the serial to 0.
    g_lastTarget = mobile.Serial();
}

void OpenCombatantGump(CMobile& mobile) {
    CloseTargetGump(2);
    CreateGump<CTargetGump>(nullptr, &mobile)->m_kind = 2;
}

void CloseTargetGump(std::int32_t kind) {
    if (CTargetGump* bar = FirstOfKind(kind)) DeleteGump(bar);
}

CTargetGump* FindTargetGump(std::uint32_t serial) {
    for (CTargetGump* bar : Bars())
        if (bar->m_serial == serial) return bar;
    return nullptr;
}

void ItemWindowGameWindows::UpdateTargetBarHits(std::uint32_t serial, std::int32_t maxHits,
                                                std::int32_t hits) {
    // The last target and the combatant can be the same mobile, so the loop goes on after a match.
    for (CTargetGump* bar : Bars())
        if (bar->m_serial == serial) {
            bar->m_maxHits = maxHits;
            bar->m_hits = hits;
            bar->Render();
        }
}

void ItemWindowGameWindows::CloseTargetGump(TargetBar kind) {
    ::CloseTargetGump(static_cast<std::int32_t>(kind));
}

void ItemWindowGameWindows::OpenCombatantGump(std::uint32_t serial) {
    if (CMobile* mobile = MobileOf(serial)) ::OpenCombatantGump(*mobile);
}

// Without a bar of kind 1 there is no last target to report, whatever serial is stored.
std::uint32_t ItemWindowGameWindows::LastTargetSerial() {
    return FirstOfKind(1) != nullptr ? g_lastTarget : 0;
}

void ItemWindowGameWindows::OpenLastTargetGump(std::uint32_t serial) {
    if (CMobile* mobile = MobileOf(serial)) ::OpenLastTargetGump(*mobile);
}

bool ItemWindowGameWindows::GameAreaEdgesEnabled() {
    return Config().allowWindowResize;
}

void ItemWindowGameWindows::RecreateGameAreaEdgeGumps() {
    ::RecreateGameAreaEdgeGumps();
}

void ItemWindowGameWindows::UpdateShopMoney(std::uint16_t money) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* shop = dynamic_cast<CShopGump*>(g)) shop->SetGold(money);
}

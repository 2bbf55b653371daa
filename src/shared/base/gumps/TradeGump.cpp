// The secure trade window.
#include "shared/base/gumps/TradeGump.h"

#include <algorithm>

#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {
// Shows a trade between two players and passes the player's choices to the server. The constructor
// registers the window, notes it on the partner's mobile, and adds a container view and a toggle
// for each side; the destructor undoes the registration and the note. Clicks on the player's
// toggle and right clicks become packets, while SetChecks brings the resulting states back.
// Containers and partner are kept as serials and looked up at each use, because the objects may be
// gone by then.
constexpr std::int32_t kArt = 2150, kBoxArt = 82, kFont = 1;
constexpr std::uint16_t kHue = 902;
constexpr std::uint8_t kCancel = 1, kAccept = 2;

// Never gives less than 1, even when the art is missing, so the window's pixel block always has
// some area.
std::int32_t ArtSize(std::int32_t art, bool height) {
    std::int32_t w = 0, h = 0;
    if (!GetGumpArtSize(art, w, h)) return 1;
    return std::max(height ? h : w, 1);
}

CToggleControlGump* Toggle(CGump* parent, std::int32_t x, std::int32_t y) {
    return CreateGump<CToggleControlGump>(parent, x, y, 0, 2151, 2153, kFont, kHue, "", false, 2151, 2153);
}
}  // namespace

// A null partner is stored as serial 0. Each side's container view is made only if its serial
// finds a container; the toggles are made regardless.
CTradeGump::CTradeGump(CObj* partner, std::uint32_t mine, std::uint32_t theirs, std::string_view name)
    : CGump(0, 0, nullptr, nullptr, 1, ArtSize(kArt, false), ArtSize(kArt, true)),
      m_partner(partner != nullptr ? partner->Serial() : 0),
      m_mine(mine),
      m_theirs(theirs),
      m_name(name.substr(0, kNameLength)) {
    m_debugName = "trade gump";
    m_artId = kArt;
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    m_ref = RegisterItemWindow(*this);
    // Only a mobile can carry the reference; any other partner object is left alone.
    if (CMobile* mobile = partner != nullptr ? AsMobile(partner) : nullptr) mobile->m_tradeGump = m_ref;
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kBoxArt, w, h);
    for (const auto& [serial, x, y] : {std::tuple{mine, 46, 88}, std::tuple{theirs, 192, 71}}) {
        if (CContainerObj* box = AsContainer(CObjectManager::FindObj(serial)))
            CreateGump<CContainerGump>(this, x, y, this, box, 1, std::max(w, 1), std::max(h, 1), kBoxArt);
    }
    myToggle = Toggle(this, 52, 29);
    // Only the player's toggle gets hover pictures of its own; the partner's is read-only.
    myToggle->m_artOffHover = 2152;
    myToggle->m_artOnHover = 2154;
    theirToggle = Toggle(this, 266, 160);
    theirToggle->m_readOnly = true;
    theirToggle->Redraw();
    Redraw();
}

// Either container may have vanished already, so each is released only if its serial still finds
// an object.
CTradeGump::~CTradeGump() {
    ForgetItemWindow(m_ref);
    for (const std::uint32_t serial : {m_mine, m_theirs})
        if (CObj* box = CObjectManager::FindObj(serial)) box->Release();
    // The mobile may by now refer to a newer trade window, so its reference is cleared only while
    // it is still this one.
    if (CMobile* mobile = AsMobile(CObjectManager::FindObj(m_partner));
        mobile != nullptr && mobile->m_tradeGump == m_ref)
        mobile->m_tradeGump = 0;
}

// Serial 0 matches nothing; otherwise it would match a window opened with a zero container.
CTradeGump* CTradeGump::FindByContainer(std::uint32_t container) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* trade = dynamic_cast<CTradeGump*>(g);
            trade != nullptr && container != 0 &&
            (trade->m_mine == container || trade->m_theirs == container))
            return trade;
    return nullptr;
}

// Gives null as well when the reference belongs to another kind of item window.
CTradeGump* CTradeGump::FromRef(GumpRef ref) {
    return dynamic_cast<CTradeGump*>(ItemWindowOf(ref));
}

void CTradeGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopy, kArt, 0, 0, frame.Pixels(), m_width, m_height);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    std::int32_t w = 0, h = 0, d = 0;
    FontManager::CalcInfo(kFont, "Aq", w, h, d);
    const LoginStateData& login = LoginState();
    // The slot is clamped to 0 to 4 so that an unset or wild value cannot index outside the
    // character list.
    const std::string& own =
        login.characterSlots[static_cast<std::size_t>(std::clamp(login.characterSlot, 0, 4))].name;
    FontManager::DrawString(84, 40 + d, kFont, kHue, own.c_str(), target, target.Bounds());
    std::int32_t nameWidth = 0, nameHeight = 0, nameDepth = 0;
    FontManager::CalcInfo(kFont, m_name.c_str(), nameWidth, nameHeight, nameDepth);
    // The partner's name is right-aligned to end at x 260: a name 50 pixels wide starts at 210.
    FontManager::DrawString(260 - nameWidth, 170 + nameDepth, kFont, kHue, m_name.c_str(), target,
                            target.Bounds());
}

// Writes both states straight into the toggles and sends nothing itself.
void CTradeGump::SetChecks(bool mine, bool theirs) {
    myToggle->m_isOn = mine;
    theirToggle->m_isOn = theirs;
    myToggle->Redraw();
    theirToggle->Redraw();
}

// Only the player's toggle counts. If it was off, a click has already turned it on, so wanted is
// true and the packet carries 1; the toggle then goes back to off until SetChecks turns it on.
// Without the container no packet goes out, but the toggle is still put back.
void CTradeGump::HandleChildChange(CGump* child) {
    if (child != myToggle) return;
    // The toggle flipped itself; it shows only what the server confirms.
    const bool wanted = myToggle->m_isOn;
    if (CObjectManager::FindObj(m_mine) != nullptr)
        SendItemPacket(BuildSecureTradePacket(kAccept, m_mine, wanted ? 1 : 0, 0));
    myToggle->m_isOn = !wanted;
    myToggle->Redraw();
}

void CTradeGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_mouseDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CTradeGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_mouseDown = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CTradeGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // The press point stays the anchor for the whole drag: pressed at (10, 10) and dragged to (15,
    // 12), this passes Move (5, 2).
    if (m_mouseDown) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CTradeGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    if (AsContainer(CObjectManager::FindObj(m_mine)) != nullptr) {
        // The server closes the window with its own cancel.
        SendItemPacket(BuildSecureTradePacket(kCancel, m_mine, 0, 0));
        return;
    }
    // Without the player's container there is no trade to name in a cancel packet, so the window
    // deletes itself.
    DeleteGump(this);
}

// The paperdoll.
#include "shared/base/gumps/PaperdollGump.h"

#include <algorithm>
#include <array>

#include "platform/Clock.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/gumps/BarkGumps.h"
#include "shared/base/gumps/DragGump.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/LoginScreens.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/MacroRunner.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Worn layers in drawing order, each of 1 to 25 once, so a later layer covers an earlier one. The
// alternate order differs only in layer 19, which moves from before 13 to after 15.
constexpr std::array<std::int32_t, 25> kNormalOrder = {20, 5,  4,  3,  24, 19, 13, 17, 8, 9, 14, 15, 7,
                                                       23, 22, 12, 10, 11, 16, 18, 6,  1, 2, 21, 25};
constexpr std::array<std::int32_t, 25> kAlternateOrder = {20, 5,  4,  3,  24, 13, 17, 8, 9, 14, 15, 19, 7,
                                                          23, 22, 12, 10, 11, 16, 18, 6, 1, 2,  21, 25};
constexpr std::int32_t kMinimisedArt = 2030;
constexpr std::int32_t kMaleArt = 50000, kFemaleArt = 60000;
constexpr std::uint32_t kPartialHue = 0x40000;
constexpr std::int32_t kLiftDistance = 4;
constexpr std::uint16_t kTitleHue = 902;
constexpr std::size_t kTitleLength = 59;

// Worn art is numbered by the tile's animation; a graphic of 0x4000 or more is not looked up and
// gives 0.
std::int32_t AnimationOf(std::uint16_t displayGraphic) {
    return displayGraphic < 0x4000 ? StaticTileAt(displayGraphic).animation : 0;
}

// Picks the pixel operation for a hue that counts from 1. Hue 0 draws plain and leaves the shared
// hue index alone; another hue sets the index one lower, and the tile's partial-hue flag chooses
// between the two hued operations.
void SetHueFor(std::uint16_t drawHue, std::uint32_t tileFlags, SpanOp& op, SpanOp plain, SpanOp hued,
               SpanOp partial) {
    op = plain;
    if (drawHue == 0) return;
    SetHueIndex(drawHue - 1);
    op = (tileFlags & kPartialHue) != 0 ? partial : hued;
}

// Each pixel three quarters the item, one quarter the doll beneath.
void BlendThreeToOne(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const std::size_t n = std::min(destination.size(), source.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t s = source[i];
        if (s == 0) continue;
        const std::uint16_t d = destination[i];
        // Works on one 5-bit channel in place: an item value of 31 over a doll value of 7 gives
        // (93 + 7) / 4 = 25. Source pixels of 0 were skipped above, so the doll shows untouched
        // around the item.
        auto mix = [&](int shift) {
            const int a = (s >> shift) & 31, b = (d >> shift) & 31;
            return static_cast<std::uint16_t>(((a * 3 + b) / 4) << shift);
        };
        destination[i] = static_cast<std::uint16_t>(mix(10) | mix(5) | mix(0));
    }
}

constexpr std::int32_t kIconArt = 2002;
constexpr std::int32_t kPeaceArt = 2021, kWarArt = 2024;
// A body drawn as the human body under a hued overlay of its own.
constexpr std::uint16_t kPlainBody = 987, kPlainBodyUnderHue = 1002;
constexpr std::int32_t kProfileIconX = 23, kPartyIconX = 37, kIconY = 196;
constexpr std::int32_t kMailbagX = 80, kMailbagY = 4;
constexpr std::int32_t kMailbagEmptyArt = 4001, kMailbagUnreadArt = 4000;
constexpr std::uint16_t kLabelHue = 995, kLabelFont = 3;
// Indexed by the result of IconAt, so the order must match its 1, 2 and 3; SingleClick returns on
// 0 before it would read the empty label.
constexpr std::array<const char*, 4> kIconLabels = {"", "Character Profile", "Party Manifest", "Mailbag"};

std::uint16_t g_featureFlags = 0;

// Null when the button's parent is not a paperdoll, so both callers test the result.
CPaperdollGump* DollOf(CButtonGump& button) {
    return dynamic_cast<CPaperdollGump*>(button.m_parent);
}

void OnHelpButton(CButtonGump&) {
    RequestHelp();
}

void OnOptionsButton(CButtonGump&) {
    CGumpManager::OpenGump(nullptr, static_cast<std::int32_t>(GumpKind::Options), nullptr, false, false);
}

void OnLogoutButton(CButtonGump&) {
    // The desktop is saved before the question is asked, so it is saved even when the answer is
    // no.
    Gumps().SaveDesktop();
    CreateGump<CYesNoGump>(
        nullptr, "Quit         Velmor Online?",
        [](CYesNoGump& box) {
            DeleteGump(&box);
            LogOutToMainMenu();
        },
        [](CYesNoGump& box) { DeleteGump(&box); }, 0);
}

void OnJournalButton(CButtonGump&) {
    CGumpManager::OpenGump(nullptr, static_cast<std::int32_t>(GumpKind::Journal), nullptr, false, false);
}

void OnSkillsButton(CButtonGump&) {
    const CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return;
    // The window is not opened here: the request goes to the server, and GameWindows is told that
    // the skill window was asked for.
    SendItemPacket(BuildStatusRequestPacket(StatusRequestType::Skills, player->Serial()));
    GameWindows().SetSkillGumpRequested(true);
}

void OnChatButton(CButtonGump&) {
    // The chat window itself is asked of the server, which opens it with its answer.
    if (GetFeatureFlags() == 0) return;
    SendItemPacket(BuildOpenChatPacket(u""));
}

void OnWarButton(CButtonGump& button) {
    CPaperdollGump* doll = DollOf(button);
    const CMobile* mobile = doll != nullptr ? doll->Mobile() : nullptr;
    // War mode is toggled from the player's own paperdoll alone. The button's face is not changed
    // here; ShowWarMode sets it from the mobile's m_warMode.
    if (mobile != nullptr && mobile->IsPlayer()) MacroWorldInUse().ToggleWarMode();
}

void OnStatusButton(CButtonGump& button) {
    if (CPaperdollGump* doll = DollOf(button)) doll->OnStatusButton();
}

bool PlayerIsGhost() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->IsGhost();
}

}  // namespace

std::uint16_t GetFeatureFlags() {
    return g_featureFlags;
}

void SetFeatureFlags(std::uint16_t flags) {
    g_featureFlags = flags;
}

void RequestOwnPaperdoll() {
    // The top bit added to the serial sets this request apart from a plain double-click on the
    // player.
    if (const CPlayerMobile* player = ThePlayer())
        SendItemPacket(BuildDoubleClickPacket(player->Serial() | 0x80000000u));
}

// Takes serial and ownership from the mobile before AddButtons, which chooses the buttons by
// m_isOwn. The minimised picture is drawn here once, while the full window is left for Rebuild.
CPaperdollGump::CPaperdollGump(std::int32_t x, std::int32_t y, CDrawItem* mobile, std::string title, bool war)
    : CGump(x, y, nullptr, mobile, 2, 0, 0), m_title(std::move(title)) {
    m_debugName = "paperdoll gump";
    m_artId = kPaperdollArt;
    SetTitle(std::move(m_title));
    if (CMobile* body = AsMobile(AsObject(mobile))) {
        m_serial = body->Serial();
        m_isOwn = body->IsPlayer();
    }
    m_ref = RegisterItemWindow(*this);
    GetGumpArtSize(kPaperdollArt, m_width, m_height);
    m_pitch = m_width;
    // Frame 0 is the full window and frame 1 the minimised one. A frame whose art has no size is
    // not created, so the methods that use the frames must allow for an empty pointer.
    if (m_width > 0 && m_height > 0)
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                                   static_cast<std::uint16_t>(m_height));
    std::int32_t mw = 0, mh = 0;
    if (GetGumpArtSize(kMinimisedArt, mw, mh) && mw > 0 && mh > 0) {
        m_minimizedWidth = mw;
        m_minimizedHeight = mh;
        m_frames[1] =
            std::make_unique<PixelBlock>(static_cast<std::uint16_t>(mw), static_cast<std::uint16_t>(mh));
        DrawGumpArt(SpanCopy, kMinimisedArt, 0, 0, m_frames[1]->Pixels(), mw, mh);
    }
    m_mailbagArt = kMailbagEmptyArt;
    AddButtons(war);
}

void CPaperdollGump::AddButtons(bool war) {
    struct Row {
        std::int32_t y, art;
        void (*action)(CButtonGump&);
    };
    const std::array<Row, 6> own = {Row{44, 2031, OnHelpButton},    Row{71, 2006, OnOptionsButton},
                                    Row{98, 2009, OnLogoutButton},  Row{124, 2012, OnJournalButton},
                                    Row{151, 2015, OnSkillsButton}, Row{179, 2018, OnChatButton}};
    auto add = [this](std::int32_t y, std::int32_t art, void (*action)(CButtonGump&)) {
        // Each button uses three pictures in a row: 2031 at rest, 2032 pressed and 2033 under the
        // pointer.
        auto* button = CreateGump<CButtonGump>(this, 185, y, 0, ButtonKind::Push, 0, action, art, art + 1);
        button->m_artHover = art + 2;
        return button;
    };
    if (m_isOwn) {
        for (const Row& row : own) {
            CButtonGump* button = add(row.y, row.art, row.action);
            // Without the chat feature the button stays inert, even minimised.
            if (row.action == OnChatButton && GetFeatureFlags() == 0) button->m_activeWhenMinimised = 1;
        }
        m_warButton = add(205, war ? kWarArt : kPeaceArt, OnWarButton);
    }
    // The leading :: is needed, because inside the class the plain name would find the member
    // function instead.
    add(233, 2027, ::OnStatusButton);
    // This button is given by its corners instead of by art, and minimises whichever window it
    // belongs to.
    CreateGump<CButtonGump>(this, 223, 258, 245, 280, 0, ButtonKind::Push, 0, [](CButtonGump& button) {
        if (button.m_parent != nullptr) button.m_parent->Minimize();
    });
}

// Changes all three pictures together, in the layout AddButtons uses, so that the war and peace
// sets never mix. The paperdoll of another mobile gets no war button, and nothing happens there.
void CPaperdollGump::ShowWarMode() {
    const CMobile* mobile = Mobile();
    if (m_warButton == nullptr || mobile == nullptr) return;
    const std::int32_t art = mobile->m_warMode != 0 ? kWarArt : kPeaceArt;
    m_warButton->m_artId = art;
    m_warButton->m_artPressed = art + 1;
    m_warButton->m_artHover = art + 2;
}

bool CPaperdollGump::HasMailbag() const {
    return m_isOwn && Config().enableMessenger;
}

// Tests whole rectangles, edges included, and not the pixels of the art. The results 1, 2 and 3
// are the profile, party and mailbag icons; the last two are found only where Rebuild also draws
// them.
std::int32_t CPaperdollGump::IconAt(std::int32_t x, std::int32_t y) const {
    auto inside = [&](std::int32_t art, std::int32_t left, std::int32_t top) {
        std::int32_t w = 0, h = 0;
        GetGumpArtSize(art, w, h);
        return x >= left && y >= top && x <= left + w && y <= top + h;
    };
    if (inside(kIconArt, kProfileIconX, kIconY)) return 1;
    if (m_isOwn && inside(kIconArt, kPartyIconX, kIconY)) return 2;
    if (HasMailbag() && inside(m_mailbagArt, kMailbagX, kMailbagY)) return 3;
    return 0;
}

void CPaperdollGump::OnStatusButton() {
    CMobile* mobile = Mobile();
    if (mobile == nullptr) return;
    if (CStatusGump* status = FindStatusGump(mobile->Serial())) {
        // An open status window is reused: the player's own is restored if minimised, and another
        // mobile's just comes forward. The status request below goes out in either case, and for a
        // new window too.
        if (status->m_minimized != 0 && mobile->IsPlayer()) status->Restore();
        status->ClampToScreen();
        status->BringToFront(false);
    } else {
        CreateGump<CStatusGump>(nullptr, mobile, !mobile->IsPlayer());
    }
    SendItemPacket(BuildStatusRequestPacket(StatusRequestType::Status, mobile->Serial()));
}

void CPaperdollGump::SetTitle(std::string title) {
    // The field holds 59 characters and its terminator; a title stops at its first zero.
    if (const std::size_t end = title.find('\0'); end != std::string::npos) title.resize(end);
    if (title.size() > kTitleLength) title.resize(kTitleLength);
    m_title = std::move(title);
    RequestRedraw();
}

CPaperdollGump::~CPaperdollGump() {
    // Ends the registration that the constructor made with RegisterItemWindow.
    ForgetItemWindow(m_ref);
}

// Looks the mobile up by serial on each call instead of keeping a pointer, so the result is null
// once the object manager no longer finds it. Callers must test for that.
CMobile* CPaperdollGump::Mobile() const {
    return m_serial != 0 ? AsMobile(CObjectManager::FindObj(m_serial)) : nullptr;
}

std::int32_t CPaperdollGump::WornArt(std::uint16_t displayGraphic, bool female) {
    const std::int32_t id = AnimationOf(displayGraphic);
    if (female) {
        std::int32_t w = 0, h = 0;
        // Female art is optional: id 538 tries 60538 and, when that has no size, falls back to
        // 50538.
        if (GetGumpArtSize(kFemaleArt + id, w, h) && w != 0) return kFemaleArt + id;
    }
    return kMaleArt + id;
}

// Repaints the full frame from the bottom up: background, title, icons, body, then worn layers.
// Draw and HitTest call it when m_redrawPending is set, so several changes between two draws cost
// one repaint.
void CPaperdollGump::Rebuild() {
    m_redrawPending = false;
    if (m_frames.empty() || !m_frames[0]) return;
    PixelBlock& frame = *m_frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopy, m_isOwn ? 2000 : 2001, 0, 0, frame.Pixels(), m_width, m_height);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    const ClipRect titleClip{39, 0, std::min(39 + 186, m_width), std::max(m_height - 22, 0)};
    std::int32_t w = 0, h = 0, baseline = 0;
    // The baseline is measured on fixed text, so the title does not shift up or down with the
    // letters it contains.
    FontManager::CalcInfo(1, "Aq", w, h, baseline);
    FontManager::DrawString(39, (m_isOwn ? 264 : 263) + baseline, 1, kTitleHue, m_title.c_str(), target,
                            titleClip);
    DrawGumpArt(SpanCopyNonZero, kIconArt, kProfileIconX, kIconY, frame.Pixels(), m_width, m_height);
    if (m_isOwn)
        DrawGumpArt(SpanCopyNonZero, kIconArt, kPartyIconX, kIconY, frame.Pixels(), m_width, m_height);
    if (HasMailbag()) {
        // The choice is kept in a member because IconAt measures this art and BeginDrag carries
        // it.
        m_mailbagArt = CountUnreadMessengerMessages() != 0 ? kMailbagUnreadArt : kMailbagEmptyArt;
        DrawGumpArt(SpanCopyNonZero, m_mailbagArt, kMailbagX, kMailbagY, frame.Pixels(), m_width, m_height);
    }
    CMobile* mobile = Mobile();
    // Without a mobile the frame keeps just the background, title and icons.
    if (mobile == nullptr) return;
    // Hued drawing changes the shared hue index, so it is put back at the end; a return added in
    // between would have to restore it too.
    const std::int32_t savedHue = HueIndex();
    // The body as the remap table shows it, with the table's hue when the mobile has none.
    std::uint16_t body = mobile->m_graphic;
    std::uint16_t bodyHue = mobile->m_hue;
    if (const CDefTable* table = DefManager::GetTable(DefManager::kBodyDef)) {
        if (const CDefEntry* entry = table->Find(body)) {
            if (bodyHue == 0) bodyHue = static_cast<std::uint16_t>(entry->hue);
            body = static_cast<std::uint16_t>(table->Remap(body, 0) & 0xFFFF);
        }
    }
    // Both tests look at the body after the remap. A body that is not human gets no body picture
    // here and, further down, no worn layer but the backpack.
    const bool female = body == 401 || body == 403;
    const bool human = (body >= 400 && body <= 403) || body == kPlainBody;
    auto drawBody = [&](std::int32_t art, std::uint16_t hue) {
        SpanOp op = SpanCopyNonZero;
        // Passing the partial-hue flag itself makes a hued body use the partial operation in every
        // case.
        SetHueFor(hue, kPartialHue, op, SpanCopyNonZero, SpanHue, SpanPartialHueNonZero);
        DrawGumpArt(op, art, kPaperdollOriginX, kPaperdollOriginY, frame.Pixels(), m_width, m_height);
    };
    if (body == kPlainBody) {
        // The plain body lies over the male or female body as the status said.
        drawBody(mobile->m_female ? 13 : 12, kPlainBodyUnderHue);
        drawBody(50000 + kPlainBody, bodyHue);
    } else if (human) {
        drawBody(female ? 13 : 12, bodyHue);
    }
    auto worn = [&](std::int32_t layer) -> CObj* {
        return mobile->m_layers[static_cast<std::size_t>(layer)];
    };
    const CObj* on13 = worn(13);
    const CObj* on19 = worn(19);
    // One match is enough to switch the order: animation 538 on layer 13, or 528 on layer 19.
    const bool alternate = (on13 != nullptr && AnimationOf(on13->m_displayGraphic) == 538) ||
                           (on19 != nullptr && AnimationOf(on19->m_displayGraphic) == 528);
    const auto& order = alternate ? kAlternateOrder : kNormalOrder;
    const DraggedItem& dragged = CObjectManager::Dragged();
    for (const std::int32_t layer : order) {
        if (!human && layer != kBackpackLayer) continue;
        // Layer 24 hides 3 and 4, and layer 22 hides 13 and 19; layer 11 is hidden only when the
        // item on 22 has graphic 8270. The preview below ignores this, so a carried item shows
        // even on a hidden layer.
        const bool skipped = ((layer == 3 || layer == 4) && worn(24) != nullptr) ||
                             ((layer == 13 || layer == 19) && worn(22) != nullptr) ||
                             (layer == 11 && worn(22) != nullptr && worn(22)->m_graphic == 8270);
        if (const CObj* item = worn(layer); item != nullptr && !skipped) {
            SpanOp op = SpanCopyNonZero;
            SetHueFor(item->m_drawHue, item->GetTileFlags(), op, SpanCopyNonZero, SpanHue,
                      SpanPartialHueNonZero);
            DrawGumpArt(op, WornArt(item->m_displayGraphic, female), kPaperdollOriginX, kPaperdollOriginY,
                        frame.Pixels(), m_width, m_height);
        }
        // Drawn straight after the layer's own item, so layers later in the order cover the
        // preview as they would cover the item once worn.
        if (layer == m_wearLayer && !m_mailbagPressed && CurrentDragGump() != nullptr) {
            // The carried item on the layer it would take, see-through.
            SpanOp op = BlendThreeToOne;
            if (dragged.drawHue != 0) {
                SetHueIndex(dragged.drawHue - 1);
                op = (dragged.tileFlags & kPartialHue) != 0 ? SpanPartialHueBlend75NonZero
                                                            : SpanHueBlend75NonZero;
            }
            DrawGumpArt(op, WornArt(dragged.displayGraphic, female), kPaperdollOriginX, kPaperdollOriginY,
                        frame.Pixels(), m_width, m_height);
        }
    }
    SetHueIndex(savedHue);
}

// Finds the worn item under a point by walking the order backwards, so that the layers drawn last
// are tried first, and takes the first one with a visible pixel there. Layers 11 and 16 are passed
// over, so a click on them reaches what lies beneath; the backpack counts when asked for.
std::int32_t CPaperdollGump::GetLayerAt(std::int32_t x, std::int32_t y, bool includeBackpack) {
    if (m_minimized) return -1;
    CMobile* mobile = Mobile();
    if (mobile == nullptr || x <= 7 || y <= 18) return -1;
    const bool female = mobile->m_graphic == 401 || mobile->m_graphic == 403;
    for (auto it = kAlternateOrder.rbegin(); it != kAlternateOrder.rend(); ++it) {
        const std::int32_t layer = *it;
        const CObj* item = mobile->m_layers[static_cast<std::size_t>(layer)];
        if (item == nullptr || layer == 11 || layer == 16 || (layer == kBackpackLayer && !includeBackpack))
            continue;
        const std::int32_t id = AnimationOf(item->m_displayGraphic);
        if (id == 0 || id >= 0xFFF6) continue;
        // The art was drawn at the paperdoll origin, so the point is moved by the same amount
        // before its pixel is read.
        if (GetGumpArtPixel(WornArt(item->m_displayGraphic, female), x - kPaperdollOriginX,
                            y - kPaperdollOriginY) != 0)
            return layer;
    }
    return -1;
}

void CPaperdollGump::Draw(const ClipRect& clip) {
    // Pending changes are painted even while minimised, so the full frame is up to date when the
    // window is restored.
    if (m_redrawPending) Rebuild();
    if (m_minimized != 0 && m_frames.size() > 1 && m_frames[1]) {
        if (m_visible) BlitItemWindowFrame(*this, *m_frames[1], clip);
        return;
    }
    CGump::Draw(clip);
}

bool CPaperdollGump::HitTest(std::int32_t x, std::int32_t y) {
    // The answer depends on the frame's pixels, so a pending repaint has to come first. The frame
    // is chosen by the same test as in Draw.
    if (m_redrawPending) Rebuild();
    const bool small = m_minimized != 0 && m_frames.size() > 1 && m_frames[1];
    return FramePixelSet(m_frames.empty() ? nullptr : m_frames[small ? 1 : 0].get(), x, y);
}

void CPaperdollGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_leftDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    BringToFront(false);
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTime = plat::tickMs();
    }
    // The layer is fixed at the press, so a later lift takes the item that was pressed even if the
    // pointer has moved on. The backpack is left out here: pressing it gives -1, and dragging then
    // moves the window.
    m_wearLayer = GetLayerAt(x, y, false);
    // A worn item wins over the mailbag beneath the same point. The mailbag gets a layer number of
    // its own so that BeginDrag can tell it apart.
    if (m_wearLayer == -1 && HasMailbag() && IconAt(x, y) == 3) {
        m_wearLayer = kMailbagLayer;
        m_mailbagPressed = true;
    }
}

void CPaperdollGump::BeginDrag() {
    if (m_wearLayer < 0) return;
    if (m_wearLayer == kMailbagLayer) {
        if (!m_mailbagPressed || !HasMailbag() || CurrentDragGump() != nullptr) return;
        // m_mailbagDrag refers to the last mailbag drag window; while that still exists no second
        // one is made.
        if (ItemWindowOf(m_mailbagDrag) != nullptr) return;
        auto* drag = CreateGump<CDragGump>(nullptr, m_mailbagArt);
        m_mailbagDrag = drag->Ref();
        ShowSystemMessage(0, 3, kMailbagHint);
        m_leftDown = false;
        m_dragStarted = false;
        m_clickState = 0;
        return;
    }
    m_mailbagPressed = false;
    CMobile* mobile = Mobile();
    CObj* item = mobile != nullptr && m_wearLayer < kLayerCount
                     ? mobile->m_layers[static_cast<std::size_t>(m_wearLayer)]
                     : nullptr;
    // Items are lifted only from the player's own paperdoll, by a living player who carries
    // nothing yet. A refused lift leaves m_dragStarted set, so the release that follows is not
    // taken as a click.
    if (item == nullptr || !m_isOwn || PlayerIsGhost() || CurrentDragGump() != nullptr) return;
    CObjectManager::GetObject(item, 0);
    // The drag window is looked up again after GetObject, since the lift may not have produced
    // one; it is told which paperdoll and layer the item came from.
    if (CDragGump* drag = CurrentDragGump()) drag->SetWearTarget(this, m_wearLayer);
    RequestRedraw();
    m_leftDown = false;
    m_dragStarted = false;
    m_clickState = 0;
}

void CPaperdollGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // A move of 4 pixels still counts as a click and 5 on either axis ends it. Clearing
    // m_clickState makes BeginDrag run once per press, and later calls go on to the window move
    // below.
    if (m_leftDown && m_clickState != 0 &&
        (std::abs(x - m_dragAnchorX) > kLiftDistance || std::abs(y - m_dragAnchorY) > kLiftDistance)) {
        m_dragStarted = true;
        m_clickState = 0;
        BeginDrag();
        return;
    }
    if (m_leftDown && m_wearLayer == -1) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CPaperdollGump::HandleMouseTick() {
    // A single click waits here until the double-click time has passed, because before that a
    // second press could still turn it into a double click.
    if (m_clickState != 1 || plat::tickMs() - m_pressTime <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    if (m_leftDown) {
        // Holding the button still for that long lifts the item just as moving it would.
        m_dragStarted = true;
        BeginDrag();
    } else {
        // The button is already up, so the click goes to the point of the press and not to where
        // the pointer is now.
        SingleClick(m_dragAnchorX, m_dragAnchorY);
    }
}

void CPaperdollGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_leftDown = false;
    if (m_dragStarted) {
        m_dragStarted = false;
        // State 1 is left alone on release: HandleMouseTick later makes it a single click, or a
        // second press makes it 2.
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        DoubleClick(x, y);
    }
    // The preview of a carried item stays while the drag is over this paperdoll.
    if (CurrentDragGump() == nullptr) m_wearLayer = -1;
    m_mailbagPressed = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CPaperdollGump::SingleClick(std::int32_t x, std::int32_t y) {
    CMobile* mobile = Mobile();
    const std::int32_t layer = GetLayerAt(x, y, true);
    if (mobile != nullptr && layer >= 0) {
        if (const CObj* item = mobile->m_layers[static_cast<std::size_t>(layer)]) {
            const StatusGumpHooks& hooks = TheStatusGumpHooks();
            // While a target is being chosen, the click names the worn item as the target instead
            // of asking the server about it.
            if (hooks.targeting && hooks.targeting()) {
                if (hooks.targetMobile) hooks.targetMobile(item->Serial());
            } else {
                SendItemPacket(BuildSingleClickPacket(item->Serial()));
            }
        }
        return;
    }
    const std::int32_t icon = IconAt(x, y);
    if (icon == 0) return;
    // The label shows where the press was, inside the paperdoll.
    auto* label =
        CreateGump<CBarkGump>(nullptr, nullptr, std::string(kIconLabels[static_cast<std::size_t>(icon)]),
                              kLabelHue, kLabelFont, this, false);
    // Centred on the press and ending just above it: with the doll at 100, a press at 30 and a
    // label 60 wide, the label starts at 100. The lower bound of 0 keeps it from leaving the
    // screen at the left or top.
    label->m_x = std::max(0, m_x + x - label->m_width / 2);
    label->m_y = std::max(0, m_y + y - label->m_height);
}

void CPaperdollGump::DoubleClick(std::int32_t x, std::int32_t y) {
    const StatusGumpHooks& hooks = TheStatusGumpHooks();
    if (hooks.targeting && hooks.targeting()) return;
    // Restoring comes before the mobile is looked up, so a minimised paperdoll opens even when its
    // mobile is gone.
    if (m_minimized) {
        Restore();
        return;
    }
    CMobile* mobile = Mobile();
    if (mobile == nullptr) return;
    const std::int32_t layer = GetLayerAt(x, y, true);
    // The icons are tried only where no worn item was hit, in the same order of preference as for
    // a single click.
    if (layer < 0) {
        switch (IconAt(x, y)) {
            case 1:
                SendItemPacket(BuildProfileRequestPacket(mobile->Serial()));
                break;
            case 2:
                MacroWorldInUse().OpenWindow(MacroWindow::PartyManifest);
                break;
            case 3:
                MacroWorldInUse().OpenWindow(MacroWindow::Mail);
                break;
            default:
                break;
        }
        return;
    }
    CObj* item = mobile->m_layers[static_cast<std::size_t>(layer)];
    if (item == nullptr) return;
    // A ghost can use only an item with graphic 51; for another one the refusal is spoken over the
    // player and nothing is sent from here.
    if (PlayerIsGhost() && item->m_graphic != 51) {
        BarkText bark;
        bark.text = "I am dead and cannot do that.";
        bark.hue = 995;
        bark.font = 3;
        if (CPlayerMobile* player = ThePlayer()) player->AddBark(bark, false);
        return;
    }
    CObjectManager::UseObj(item);
}

void CPaperdollGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    // Mouse capture is released while the window still exists, so MouseManager is not left holding
    // a deleted one.
    MouseManager::ReleaseCaptureOf(this);
    DeleteGump(this);
}

void CPaperdollGump::HandleMouseMove(std::int32_t, std::int32_t) {
    const StatusGumpHooks& hooks = TheStatusGumpHooks();
    if (hooks.targeting && hooks.targeting()) {
        MouseManager::SetCursorKind(19);
    } else {
        MouseManager::SetCursorForTarget(0);
    }
}

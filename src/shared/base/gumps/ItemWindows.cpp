// The item windows' shared parts and their world services.
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/SkillGump.h"

#include "shared/base/gumps/BarkGumps.h"
#include "shared/base/gumps/PointerGump.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/gumps/ToolTipGump.h"
#include "shared/base/gumps/UnicodeEditList.h"

#include <map>

#include "shared/base/chat/MessengerStore.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/CourseGump.h"
#include "shared/base/gumps/DragGump.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/RadarGump.h"
#include "shared/base/gumps/ShopGump.h"
#include "shared/base/gumps/SpellbookGump.h"
#include "shared/base/gumps/StackGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/gumps/TradeGump.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/objects.h"

namespace {

// The table from window number to window. It is created on first use, so registration does not
// depend on the order in which globals are initialised. It does not own the gumps: a window has to
// be taken out with ForgetItemWindow before its memory goes, or ItemWindowOf would return a
// dangling pointer.
std::map<GumpRef, CGump*>& Windows() {
    static std::map<GumpRef, CGump*> windows;
    return windows;
}
GumpRef g_nextRef = 0;

CContainerGump* ContainerWindow(GumpRef ref) {
    // An unknown number and a window of another type both come out as null, so callers need a
    // single test.
    return dynamic_cast<CContainerGump*>(ItemWindowOf(ref));
}

}  // namespace

ItemWindowHooks& TheItemWindowHooks() {
    static ItemWindowHooks hooks;
    return hooks;
}

void SendItemPacket(const velmor::Result<Packet>& packet) {
    // A `send` hook replaces the connection entirely: the packet goes to the hook and not to the
    // network. With neither a hook nor a connection the packet is dropped.
    if (TheItemWindowHooks().send) {
        TheItemWindowHooks().send(packet);
        return;
    }
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}

void PlayItemSound(std::int32_t id) {
    // As with `send`, a hook takes the place of the sound manager and does not add to it.
    if (TheItemWindowHooks().playSound) {
        TheItemWindowHooks().playSound(id);
        return;
    }
    SoundManager::PlaySound(id, 0, 0, false, 0, true);
}

GumpRef RegisterItemWindow(CGump& gump) {
    // Numbers are never given twice in a run, 0 aside.
    if (++g_nextRef == 0) ++g_nextRef;
    // Registering a gump again gives it a second number beside the first, and both then lead to
    // it.
    Windows()[g_nextRef] = &gump;
    return g_nextRef;
}

// A number that is not in the table is ignored, so forgetting twice does no harm.
void ForgetItemWindow(GumpRef ref) {
    Windows().erase(ref);
}

// This lookup is how a stored number is checked: holders keep the number instead of a pointer, and
// a window that has been forgotten gives null.
CGump* ItemWindowOf(GumpRef ref) {
    if (ref == 0) return nullptr;
    const auto it = Windows().find(ref);
    return it != Windows().end() ? it->second : nullptr;
}

GumpRef ItemWindowRef(const CGump& gump) {
    // Searches by address through the whole table, in ascending order, so a gump with several
    // numbers yields its lowest.
    for (const auto& [ref, window] : Windows())
        if (window == &gump) return ref;
    return 0;
}

// Connects the window classes to the factories and hooks through which other code reaches them. It
// has to run before a container, paperdoll or stack window is requested from the factory table.
void RegisterItemWindows() {
    RegisterBarkGumps();
    RegisterPointerGump();
    RegisterSkillWindows();
    RegisterRadarGump();
    RegisterToolTipGump();
    InstallResizeGumpHooks();
    InstallUnicodeEditListHooks();
    GumpFactories& table = GumpFactoryTable();
    table.container = [](std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object, std::int32_t w,
                         std::int32_t h, std::int32_t art) -> std::unique_ptr<CGump> {
        return std::make_unique<CContainerGump>(x, y, parent, object, 1, w, h, art);
    };
    // The parent and the two sizes of the factory signature are unused here: a paperdoll is built
    // from its position and object alone, with an empty string as its text.
    table.paperdoll = [](std::int32_t x, std::int32_t y, CGump*, CDrawItem* object, std::int32_t,
                         std::int32_t) -> std::unique_ptr<CGump> {
        return std::make_unique<CPaperdollGump>(x, y, object, std::string());
    };
    table.stack = [](std::int32_t x, std::int32_t y, CDrawItem* object) -> std::unique_ptr<CGump> {
        return std::make_unique<CStackGump>(x, y, object);
    };
    RegisterStatusGumps();
    // The hook may be handed any gump; the cast lets only paperdolls react.
    CGumpManager::Hooks().redrawWarButton = [](CGump& gump) {
        if (auto* paperdoll = dynamic_cast<CPaperdollGump*>(&gump)) paperdoll->ShowWarMode();
    };
    RegisterShopGumps();
    RegisterSpellIcons();
    // Paperdolls show whether mail is unread.
    GetMessengerStoreHooks().redrawPaperdolls = [] {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* paperdoll = dynamic_cast<CPaperdollGump*>(g)) paperdoll->RequestRedraw();
    };
}

ObjectGumpKind ItemWindowWorldServices::KindOf(GumpRef gump) {
    CGump* window = ItemWindowOf(gump);
    if (window == nullptr) return ObjectGumpKind::None;
    // The board test comes before the container test, so a window that answers yes to both counts
    // as a bulletin board.
    if (window->IsBBGump()) return ObjectGumpKind::BulletinBoard;
    return window->IsContainerGump() ? ObjectGumpKind::Container : ObjectGumpKind::Other;
}

GumpRef ItemWindowWorldServices::OpenBark(CObj* speaker, const BarkText& bark, bool keep, bool journal) {
    return OpenBarkGump(speaker, bark, keep, journal);
}

GumpRef ItemWindowWorldServices::OpenUnicodeBark(CObj* speaker, std::u16string_view text, std::int16_t hue,
                                                 std::int16_t font, std::string_view languageCode) {
    return OpenUnicodeBarkGump(speaker, text, hue, font, languageCode);
}

// The leading `::` in the body is essential: without it the name would resolve to this member, and
// the call would recurse without end.
void ItemWindowWorldServices::PlaceBarksOver(CObj& speaker) {
    ::PlaceBarksOver(speaker);
}

void ItemWindowWorldServices::CloseGump(GumpRef gump) {
    // Safe to call with 0 or with the number of a window that has already closed: the lookup gives
    // null and nothing is deleted.
    if (CGump* window = ItemWindowOf(gump)) DeleteGump(window);
}

void ItemWindowWorldServices::RedrawGump(GumpRef gump) {
    // A container is redrawn over its full area, in its own coordinates starting at 0, 0. A course
    // window redraws itself, and other kinds of window are left alone.
    if (CContainerGump* window = ContainerWindow(gump))
        window->Redraw({0, 0, window->m_width, window->m_height});
    else if (auto* course = dynamic_cast<CCourseGump*>(ItemWindowOf(gump)))
        course->Redraw();
}

void ItemWindowWorldServices::RedrawPaperdolls(const CMobile& mobile) {
    // Walks all top-level gumps without stopping at the first hit, so several paperdolls of one
    // mobile are all refreshed. The mobile is compared by address.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* paperdoll = dynamic_cast<CPaperdollGump*>(g);
            paperdoll != nullptr && paperdoll->Mobile() == &mobile)
            paperdoll->RequestRedraw();
}

void ItemWindowWorldServices::BringToFront(GumpRef gump) {
    if (CGump* window = ItemWindowOf(gump)) window->BringToFront(false);
}

GumpRef ItemWindowWorldServices::FindGumpForObject(const CObj& object) {
    // The number stored in the container object is returned only if it still leads to a window,
    // because the object may hold the number of one that has closed. Objects that are not
    // containers give 0.
    if (const CContainerObj* box = dynamic_cast<const CContainerObj*>(&object))
        if (ItemWindowOf(box->m_containerGump) != nullptr) return box->m_containerGump;
    return 0;
}

void ItemWindowWorldServices::PlaceInContainerGump(GumpRef gump, CObj& item) {
    if (CContainerGump* window = ContainerWindow(gump)) window->ClampItemPosition(item);
}

void ItemWindowWorldServices::RedrawContainerArea(const CObj& parent, std::int32_t left, std::int32_t top,
                                                  std::int32_t right, std::int32_t bottom) {
    // A parent that is not a container, or whose window is closed, gives number 0 and then null,
    // so no redraw is asked for.
    if (CContainerGump* window = ContainerWindow(FindGumpForObject(parent)))
        window->Redraw({left, top, right, bottom});
}

bool ItemWindowWorldServices::GumpArtSize(std::int32_t gumpArt, std::int32_t& width, std::int32_t& height) {
    return GetGumpArtSize(gumpArt, width, height);
}

bool ItemWindowWorldServices::OpenStackGump(CObj& object) {
    auto* chooser = dynamic_cast<CStackGump*>(CGumpManager::OpenGump(&object, 49, nullptr, false, false));
    // Covers both a gump that was not opened and one of another type; the caller learns that there
    // is no chooser.
    if (chooser == nullptr) return false;
    // It hangs on the pointer until the button that lifted the stack is released.
    chooser->m_dragging = true;
    // Half the size puts the pointer at the middle: a chooser 100 wide is held at 50. The capture
    // follows once the drag state is complete, so the first mouse event already finds it set.
    chooser->m_dragAnchorX = chooser->m_width / 2;
    chooser->m_dragAnchorY = chooser->m_height / 2;
    MouseManager::SetCapture(chooser);
    return true;
}

GumpRef ItemWindowWorldServices::OpenDragGump(const DraggedItem& item) {
    return CreateGump<CDragGump>(nullptr, item)->Ref();
}

void ItemWindowWorldServices::SendDoubleClick(std::uint32_t serial) {
    SendItemPacket(BuildDoubleClickPacket(serial));
}

void ItemWindowWorldServices::SendPickUp(std::uint32_t serial, std::uint16_t amount) {
    SendItemPacket(BuildPickUpItemPacket(serial, amount));
}

void ItemWindowWorldServices::SendBulletinRequest(std::uint32_t board, std::uint32_t message) {
    SendItemPacket(BuildBulletinBoardRequestPacket(kBoardMessageRequest, board, message));
}

std::uint32_t ItemWindowWorldServices::SelectedStatusBarSerial() {
    return HoveredStatusSerial();
}

std::uint32_t ItemWindowWorldServices::HelpQueueSerial() {
    // When no caller is highlighted this is kNoHighlight, 0xFFFFFFFF and not 0, so a test against
    // 0 does not detect "none".
    return queueHighlightSerial;
}

// Copies a frame to the back buffer at the gump's screen position, cut to the clip rectangle.
// Pixels of value 0 are skipped and leave what is behind them visible.
void BlitItemWindowFrame(const CGump& gump, const PixelBlock& frame, const ClipRect& clip) {
    std::int32_t left = 0, top = 0;
    gump.GumpToScreenCoords(left, top);
    const ClipRect r = ClipGumpRect(clip, {left, top, left + frame.width, top + frame.height});
    // Only the width needs a test: with no height left, the row loop below does not run.
    if (r.right <= r.left) return;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
        // The start in the frame allows for what was clipped away: with the frame at left -10 and
        // the clip starting at 0, each row is read from its column 10.
        const std::size_t from =
            static_cast<std::size_t>(y - top) * frame.width + static_cast<std::size_t>(r.left - left);
        // Stops at the end of the row span or of the frame's pixels, whichever comes first.
        for (std::size_t i = 0; i < out.size() && from + i < frame.pixels.size(); ++i)
            if (frame.pixels[from + i] != 0) out[i] = frame.pixels[from + i];
    }
}

// The counterpart of BlitItemWindowFrame: a pixel that would not be drawn, being 0, does not count
// as set. A missing frame and points outside it give false. In a frame 44 wide, the point (3, 2)
// is pixel 91.
bool FramePixelSet(const PixelBlock* frame, std::int32_t x, std::int32_t y) {
    if (frame == nullptr || x < 0 || y < 0 || x >= frame->width || y >= frame->height) return false;
    return frame->pixels[static_cast<std::size_t>(y) * frame->width + static_cast<std::size_t>(x)] != 0;
}

void ItemWindowWorldServices::RedrawRadar() {
    if (CRadarGump* radar = PlayerRadar()) radar->RequestRender();
}

void ItemWindowWorldServices::ItemLeftWorld(CItem& item, bool) {
    const std::uint32_t serial = item.Serial();
    // Every open board is searched for a line with the item's serial, since more than one may list
    // it. The second argument plays no part here.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* board = g->IsBBGump() ? dynamic_cast<CBBGump*>(g) : nullptr)
            if (CBBLineGump* line = board->FindLine(serial)) board->RemoveMessageLine(line);
}

void ItemWindowWorldServices::UpdateShopLists(const CObj& vendor, std::uint32_t serial, bool firstOnly) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        auto* shop = dynamic_cast<CShopGump*>(g);
        // Only shop windows that are not selling and that belong to this vendor are updated.
        if (shop == nullptr || shop->Selling() || shop->Vendor() != vendor.Serial()) continue;
        shop->UpdateShoppingListItem(serial);
        shop->RedrawList();
        // Counts matching shops, not gumps: with `firstOnly` the walk ends after the first list
        // that was really updated.
        if (firstOnly) return;
    }
}

std::uint32_t ItemWindowWorldServices::TradeContainerSerial(GumpRef trade) {
    const CTradeGump* window = CTradeGump::FromRef(trade);
    // 0 stands for a trade window that is no longer found.
    return window != nullptr ? window->Mine() : 0;
}

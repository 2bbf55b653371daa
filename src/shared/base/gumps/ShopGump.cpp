// The shop and the bill.
#include "shared/base/gumps/ShopGump.h"

#include <algorithm>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {
// The lists, prices and totals are drawn in kFont; kSignatureFont draws the name that Update
// reveals after the accept button.
constexpr std::int32_t kFont = 9, kSignatureFont = 5;
constexpr std::uint16_t kTextHue = 543, kSelectedHue = 33, kTotalHue = 902;
// Offset of the bill's corner from the shop's. A drag of the shop adds it and a drag of the bill
// subtracts it, so both drags must use the same pair or the windows drift apart.
constexpr std::int32_t kBillDX = 170, kBillDY = 214;
// Goods are at least as tall as the box their picture is centred in; names wrap at 100 pixels.
constexpr std::int32_t kPictureBox = 44, kNameWidth = 100;
// The signature is uncovered 6 pixels per Update and is at most 124 wide, so the longest one takes
// 21 updates.
constexpr std::int32_t kSignatureMax = 124, kSignatureStep = 6;
// Bill lines start at 68, 96, 124 and 152, so four fit. Their buttons stand 8 lower, which puts
// the fourth pair at 160, past 154, and that line gets none until it is scrolled up.
constexpr std::int32_t kLineTop = 68, kLineBottom = 154, kLineStep = 28;

// Never below 1, so a window whose picture has no size still gets a frame with a pixel in it.
std::int32_t ArtSize(std::int32_t art, bool height) {
    std::int32_t w = 0, h = 0;
    if (!GetGumpArtSize(art, w, h)) return 1;
    return std::max(height ? h : w, 1);
}

// What is added to the top y of a text to get the y that DrawString takes; 0 when the text cannot
// be measured.
std::int32_t DepthOf(std::int32_t font, const char* text) {
    std::int32_t w = 0, h = 0, b = 0;
    return FontManager::CalcInfo(font, text, w, h, b) ? b : 0;
}

// The vendor is looked up by serial on each call, so one that has left the world gives null here
// instead of a stale pointer. The layer is checked against the mobile's layer count before it is
// used as an index.
CContainerObj* ShopContainer(std::uint32_t vendor, std::uint8_t layer) {
    CMobile* mobile = AsMobile(CObjectManager::FindObj(vendor));
    if (mobile == nullptr || layer >= mobile->m_layers.size()) return nullptr;
    return AsContainer(mobile->m_layers[layer]);
}

// Walks the container's contents for the serial. Goods can go while the window is open, so callers
// ask again on each use and must handle null.
CItem* GoodOf(std::uint32_t vendor, std::uint8_t layer, std::uint32_t serial) {
    CContainerObj* box = ShopContainer(vendor, layer);
    if (box == nullptr) return nullptr;
    for (CObj* o = box->m_contents; o != nullptr; o = o->m_placedLinks.next)
        if (o->Serial() == serial) return AsItem(o);
    return nullptr;
}

// Draws into the given frame through a target of its own, without touching the current span
// target. The frame's rows must be exactly `width` pixels long, as width is passed for the pitch
// too.
void DrawText(PixelBlock& frame, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
              std::int32_t font, std::uint16_t hue, const std::string& text, const ClipRect& clip) {
    const SpanTarget target(plat::Surface16{width, height, width, frame.Pixels()});
    FontManager::DrawString(x, y, font, hue, text.c_str(), target, clip);
}

// The sizes are cut to 16 bits, so both must fit in them.
std::unique_ptr<PixelBlock> Frame(std::int32_t w, std::int32_t h) {
    return std::make_unique<PixelBlock>(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
}
}  // namespace

// How much one more repeat of a held button adds: 1 for counts up to 9, 2 from 10, 5 from 20 and
// 10 from 50 on. Callers raise the count first, so from 0 the tenth repeat is the first to add 2.
std::int32_t RepeatStep(std::int32_t count) {
    return count < 10 ? 1 : count < 20 ? 2 : count < 50 ? 5 : 10;
}

// ---- the shop ----------------------------------------------------------------------------

CShopGump::CShopGump(std::int32_t x, std::int32_t y, CObj* vendor)
    : CGump(x, y, nullptr, nullptr, 1, ArtSize(2160, false), ArtSize(2160, true)),
      m_vendor(vendor != nullptr ? vendor->Serial() : 0) {
    m_artId = 2160;
    const std::vector<ShopGood> goods = Goods();
    // Chosen before Build, whose RedrawList then already paints this row in the selected hue.
    if (!goods.empty()) m_selectedSerial = goods.front().serial;
    Build();
}

CShopGump::CShopGump(std::int32_t x, std::int32_t y, CObj* vendor, std::vector<SellEntry> entries)
    : CGump(x, y, nullptr, nullptr, 1, ArtSize(2162, false), ArtSize(2162, true)),
      m_vendor(vendor != nullptr ? vendor->Serial() : 0),
      m_sell(true),
      m_entries(std::move(entries)) {
    // Build draws this picture at once, so the id has to be set before it.
    m_artId = 2162;
    Build();
}

// Shared by both constructors, after size, art, vendor and entries are set. The frame must exist
// before RedrawList paints into it, and the bill comes last because its constructor already reads
// this window's list and gold.
void CShopGump::Build() {
    m_debugName = "shop gump";
    m_pitch = m_width;
    m_frames[0] = Frame(m_width, m_height);
    m_thumb = CreateGump<CThumbGump>(this, 236, 66, true, 188, 0, 2088);
    m_thumb->SetPosition(0, 1);
    // The button keeps no pointer to the shop: the callback finds it through the button's parent.
    // The same goes for the bill's buttons.
    CreateGump<CButtonGump>(this, 232, 48, 251, 61, 0, ButtonKind::AutoRepeat, 0, [](CButtonGump& b) {
        if (auto* shop = dynamic_cast<CShopGump*>(b.m_parent)) shop->ScrollUp();
    });
    CreateGump<CButtonGump>(this, 234, 192, 252, 206, 0, ButtonKind::AutoRepeat, 0, [](CButtonGump& b) {
        if (auto* shop = dynamic_cast<CShopGump*>(b.m_parent)) shop->ScrollDown();
    });
    RedrawList();
    // The bill has no parent, so it is a window of its own, not a child. That is why moving,
    // raising and closing the pair are tied together by hand.
    m_bill = CreateGump<CBillGump>(nullptr, m_x + kBillDX, m_y + kBillDY, this, m_sell);
}

CShopGump::~CShopGump() {
    // From here on UpdateShoppingListItem returns at once, so letting the goods go below cannot
    // edit the list or show messages.
    m_pending = true;
    if (CBillGump* bill = m_bill) {
        // Both links are cut before the delete. Otherwise the bill's destructor would find its
        // shop and delete it a second time.
        m_bill = nullptr;
        bill->m_shop = nullptr;
        DeleteGump(bill);
    }
    // The goods were sent for this window only.
    CContainerObj* first = ShopContainer(m_vendor, kShopLayer);
    CContainerObj* second = ShopContainer(m_vendor, kShopSingleLayer);
    // Only when buying, and only when both containers are found; when selling, the goods are the
    // entries held here.
    if (!m_sell && first != nullptr && second != nullptr) {
        first->ReleaseContents();
        second->ReleaseContents();
    }
}

// Walks the manager's window list and returns the first shop with this vendor's serial, whether it
// buys or sells; null when there is none.
CShopGump* CShopGump::Find(std::uint32_t vendor) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsShopGump())
            if (auto* shop = dynamic_cast<CShopGump*>(g); shop != nullptr && shop->m_vendor == vendor)
                return shop;
    return nullptr;
}

// Makes the rows anew on each call, so they follow the vendor's current contents. Sell rows carry
// layer 0 and their place in m_entries as index; buy rows carry their layer and index 0. A vendor
// that is gone gives an empty list when buying.
std::vector<ShopGood> CShopGump::Goods() const {
    std::vector<ShopGood> goods;
    if (m_sell) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const SellEntry& e = m_entries[i];
            goods.push_back(
                {0, e.serial, static_cast<std::uint16_t>(i), e.graphic, e.hue, e.amount, e.price, e.name});
        }
        return goods;
    }
    // This order is the order of the rows, and m_firstShown counts in it.
    for (const std::uint8_t layer : {kShopLayer, kShopSingleLayer}) {
        CContainerObj* box = ShopContainer(m_vendor, layer);
        if (box == nullptr) continue;
        for (CObj* o = box->m_contents; o != nullptr; o = o->m_placedLinks.next) {
            const CItem* item = AsItem(o);
            if (item == nullptr) continue;
            goods.push_back({layer, item->Serial(), 0, item->m_graphic, item->m_hue, item->m_amount,
                             item->m_shopPrice, item->m_shopName});
        }
    }
    return goods;
}

// The amount of this good already on the bill, 0 when it has no line. RedrawList takes it off the
// stock it shows.
std::uint16_t CShopGump::Listed(std::uint32_t serial) const {
    for (const ShoppingListEntry& e : m_list)
        if (e.serial == serial) return e.amount;
    return 0;
}

// A bill line stores no price, so it is looked up each time. A good that is gone costs 0 and adds
// nothing to the total.
std::uint32_t CShopGump::PriceOf(const ShoppingListEntry& entry) const {
    if (m_sell) return entry.index < m_entries.size() ? m_entries[entry.index].price : 0;
    const CItem* item = GoodOf(m_vendor, entry.layer, entry.serial);
    return item != nullptr ? item->m_shopPrice : 0;
}

std::string CShopGump::NameOf(const ShoppingListEntry& entry) const {
    if (m_sell) return entry.index < m_entries.size() ? m_entries[entry.index].name : std::string();
    const CItem* item = GoodOf(m_vendor, entry.layer, entry.serial);
    return item != nullptr ? item->m_shopName : std::string();
}

// When buying, the item picks its own picture; when selling, or when the item has gone, the
// picture comes from the graphic alone.
ArtItem CShopGump::PictureOf(const ShopGood& good) const {
    if (!m_sell)
        if (const CItem* item = GoodOf(m_vendor, good.layer, good.serial)) return item->GetArt();
    return GetArtItem(kItemArtBase + good.graphic);
}

// Row height without the separator, for SelectAt. The text, font and wrap width must stay those of
// RedrawList, or clicks land on the wrong row. A 20-high picture beside a 30-high name gives 44; a
// 60-high picture gives 60.
std::int32_t CShopGump::SpanOf(const ShopGood& good, const ArtItem& picture) const {
    const std::string text = good.name + " at " + std::to_string(good.price) + "gp";
    std::int32_t widest = 0, height = 0, baseline = 0;
    FontManager::CalcInfoWrap(kFont, text.c_str(), kNameWidth, widest, height, baseline, 0);
    return std::max({kPictureBox, picture.IsNull() ? 0 : picture.Height(), height});
}

// Paints the whole frame anew from the background up, starting at row m_firstShown. It must be
// called after any change of selection, scroll position or listed amounts, since nothing else
// repaints the rows.
void CShopGump::RedrawList() {
    PixelBlock& frame = *m_frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopy, m_artId, 0, 0, frame.Pixels(), m_width, m_height);
    const ClipRect clip{32, 60, 226, 234};
    // A left end, a middle repeated across and a right end flush with the clip. With ends 10 wide
    // and a middle of 30, tiles start at 42, 72 and so on to 192, and the last is cut at 216 so it
    // does not run under the right end.
    const auto separator = [&](std::int32_t y) {
        std::int32_t lw = 0, lh = 0, mw = 0, mh = 0, rw = 0, rh = 0;
        GetGumpArtSize(57, lw, lh);
        GetGumpArtSize(58, mw, mh);
        GetGumpArtSize(59, rw, rh);
        DrawGumpArtClipped(SpanCopy, 57, clip, clip.left, y, frame.Pixels(), m_width, m_height);
        const std::int32_t end = clip.right - rw;
        // A middle piece of width 0 would keep the loop from ever advancing.
        if (mw > 0)
            for (std::int32_t x = clip.left + lw; x < end; x += mw)
                DrawGumpArtClipped(SpanCopy, 58, {clip.left, clip.top, end, clip.bottom}, x, y,
                                   frame.Pixels(), m_width, m_height);
        DrawGumpArtClipped(SpanCopy, 59, clip, end, y, frame.Pixels(), m_width, m_height);
    };
    // The item pictures are drawn without naming a target, so the current one is pointed at this
    // frame and put back at the end. An early return in between would leave later drawing aimed at
    // this window.
    const SpanTarget saved = GetSpanTarget();
    SetSpanTarget(plat::Surface16{m_width, m_height, m_width, frame.Pixels()});
    const std::int32_t savedHue = HueIndex();
    const std::vector<ShopGood> goods = Goods();
    std::int32_t y = 66;
    for (std::size_t i = m_firstShown; i < goods.size() && y < clip.bottom; ++i) {
        const ShopGood& g = goods[i];
        // Separators stand between rows, never above the first one shown, and only where all 18
        // pixels fit above the bottom.
        if (i != m_firstShown && y + 18 < clip.bottom) {
            separator(y);
            y += 18;
        }
        const ArtItem picture = PictureOf(g);
        const std::int32_t pictureHeight = picture.IsNull() ? kPictureBox : picture.Height();
        // Sell rows are told apart by index, buy rows by serial, where serial 0 means nothing is
        // selected.
        const bool selected = m_sell ? static_cast<std::int32_t>(g.index) == m_selectedIndex
                                     : g.serial == m_selectedSerial && m_selectedSerial != 0;
        const std::uint16_t hue = selected ? kSelectedHue : kTextHue;
        // The name is text to show, never a format.
        const std::string text = g.name + " at " + std::to_string(g.price) + "gp";
        const SpanTarget target(plat::Surface16{m_width, m_height, m_width, frame.Pixels()});
        const std::int32_t h =
            std::max(pictureHeight, FontManager::DrawstringBuf(82, y + 2, kFont, hue, text.c_str(),
                                                               kNameWidth, target, clip, 0, 0, false));
        const std::int32_t span = std::max(h, kPictureBox);
        const std::int64_t listed = Listed(g.serial);
        // What can still be added: 20 in stock with 5 on the bill shows 15. A good of the single
        // layer counts as a stock of 1 whatever its amount, so once listed it shows 0.
        const std::int64_t left = (g.layer == kShopSingleLayer ? 1 : std::int64_t{g.amount}) - listed;
        const std::string quantity = std::to_string(left);
        const std::int32_t w =
            FontManager::GetStringWidthN(kFont, static_cast<std::int32_t>(quantity.size()), quantity.c_str());
        // Right-aligned at x 226 and measured up from the bottom of the row, so it moves down with
        // a tall picture or name.
        DrawText(frame, m_width, m_height, 226 - w, y + span - 29 + DepthOf(kFont, quantity.c_str()), kFont,
                 hue, quantity, clip);
        if (!picture.IsNull()) {
            // A picture lower than the box is centred in it: one 20 high starts 12 below the row's
            // top. A taller one starts at the top.
            const std::int32_t top =
                y + (pictureHeight < kPictureBox ? (kPictureBox - pictureHeight) / 2 : 0);
            SpanOp op = SpanCopyNonZero;
            if (g.hue != 0) {
                // Item hues count from 1 and the index from 0, so hue 5 sets index 4; hues of
                // 60001 and up all use index 1. Hue 0 keeps the plain copy.
                SetHueIndex(g.hue < 60001 ? g.hue - 1 : 1);
                op = SpanHue;
            }
            DrawArtClipped(op, picture, clip, 32, top);
            SetHueIndex(savedHue);
        }
        y += span;
    }
    // Closes the list below its last row when there is room left.
    if (y < clip.bottom) separator(y);
    SetSpanTarget(saved);
}

void CShopGump::RemoveEntry(std::size_t at) {
    if (m_bill != nullptr && m_bill->m_firstShown > 0 && m_bill->m_firstShown >= at) --m_bill->m_firstShown;
    m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(at));
    // Clamped after the erase, so the bill never starts past its last line; an empty list gives 0.
    if (m_bill != nullptr)
        m_bill->m_firstShown = std::min(m_bill->m_firstShown, m_list.empty() ? 0 : m_list.size() - 1);
}

// Changes a good's line by delta, which may be negative. A line that falls to 0 or less is
// removed, and a new one is made only for a positive delta on a good that still exists. The shop's
// own rows are left for the caller to redraw.
void CShopGump::AddBuyItem(std::uint8_t layer, std::uint32_t serial, std::int32_t delta) {
    const CItem* item = GoodOf(m_vendor, layer, serial);
    // A good that has gone counts as 0 in stock, so its line in kShopLayer is removed on the next
    // change, even an increase.
    const std::int64_t available = item != nullptr ? item->m_amount : 0;
    const auto it = std::find_if(m_list.begin(), m_list.end(),
                                 [&](const ShoppingListEntry& e) { return e.serial == serial; });
    if (it != m_list.end()) {
        // Summed in 64 bits and capped before it goes back into 16. With 5 listed, 12 in stock and
        // a delta of 10, 15 is cut to 12.
        std::int64_t amount = std::int64_t{it->amount} + delta;
        if (layer == kShopSingleLayer) amount = std::min<std::int64_t>(amount, 1);
        if (layer == kShopLayer) amount = std::min(amount, available);
        amount = std::min<std::int64_t>(amount, kMaxShopAmount);
        if (amount <= 0) {
            RemoveEntry(static_cast<std::size_t>(it - m_list.begin()));
        } else {
            it->amount = static_cast<std::uint16_t>(amount);
        }
    } else if (delta > 0 && (layer != kShopLayer || available > 0) && item != nullptr) {
        std::int64_t amount = layer == kShopSingleLayer ? 1 : std::min<std::int64_t>(delta, available);
        amount = std::min<std::int64_t>(amount, kMaxShopAmount);
        m_list.push_back({layer, serial, 0, static_cast<std::uint16_t>(amount)});
    }
    if (m_bill != nullptr) {
        m_bill->ComputeTotal();
        m_bill->Redraw();
    }
}

// Like AddBuyItem, but the line is found by its index in m_entries and limited by that entry's
// amount: with 6 of 8 listed, a delta of 5 gives 8. An index outside the entries does nothing.
void CShopGump::AddSellItem(std::uint16_t index, std::int32_t delta) {
    if (index >= m_entries.size()) return;
    const std::int64_t available = m_entries[index].amount;
    const std::uint32_t serial = m_entries[index].serial;
    const auto it = std::find_if(m_list.begin(), m_list.end(),
                                 [&](const ShoppingListEntry& e) { return e.index == index; });
    if (it != m_list.end()) {
        const std::int64_t amount =
            std::min<std::int64_t>({std::int64_t{it->amount} + delta, available, kMaxShopAmount});
        if (amount <= 0) {
            RemoveEntry(static_cast<std::size_t>(it - m_list.begin()));
        } else {
            it->amount = static_cast<std::uint16_t>(amount);
        }
    } else if (delta > 0 && available > 0) {
        const std::int64_t amount = std::min<std::int64_t>({delta, available, kMaxShopAmount});
        m_list.push_back({0, serial, index, static_cast<std::uint16_t>(amount)});
    }
    if (m_bill != nullptr) {
        m_bill->ComputeTotal();
        m_bill->Redraw();
    }
}

// Adds the selected good, more at a time as the held count grows. Refused while the bill is being
// signed, so the list cannot change between accepting and sending.
void CShopGump::AddSelectedToBill() {
    if (m_bill != nullptr && m_bill->m_signing) return;
    m_childButtonHeld = std::min(m_childButtonHeld + 1, 100);
    const std::int32_t step = RepeatStep(m_childButtonHeld);
    if (m_sell) {
        if (m_selectedIndex >= 0) AddSellItem(static_cast<std::uint16_t>(m_selectedIndex), step);
    } else if (m_selectedSerial != 0) {
        AddBuyItem(m_selectedLayer, m_selectedSerial, step);
    }
    // The stock shown in the rows is less what is listed, so it has just changed.
    RedrawList();
}

// Brings a line back in step with the vendor's stock: a good that is gone loses its line, and a
// smaller stock cuts the amount. It does nothing when selling, nor once the order is sent or the
// window is closing.
void CShopGump::UpdateShoppingListItem(std::uint32_t serial) {
    if (m_sell || m_pending) return;
    const auto it = std::find_if(m_list.begin(), m_list.end(),
                                 [&](const ShoppingListEntry& e) { return e.serial == serial; });
    if (it == m_list.end()) return;
    const CItem* item = GoodOf(m_vendor, it->layer, serial);
    if (item == nullptr) {
        RemoveEntry(static_cast<std::size_t>(it - m_list.begin()));
        ShowSystemMessage(0, 3, "Item removed from shopping list.");
    } else if (it->layer == kShopLayer && item->m_amount < it->amount) {
        it->amount = item->m_amount;
        // The name is an argument, never the format.
        const std::string text =
            item->GetName() + " dropped to quantity (" + std::to_string(item->m_amount) + ").";
        ShowSystemMessage(0, 3, text.c_str());
        // Last, because the removal ends the life of `it`.
        if (it->amount == 0) RemoveEntry(static_cast<std::size_t>(it - m_list.begin()));
    }
    if (m_bill != nullptr) {
        m_bill->ComputeTotal();
        m_bill->Redraw();
    }
}

// The thumb counts in rows. The range is at least 1, so an empty shop still gives it a valid one.
void CShopGump::PlaceThumb() {
    const std::size_t count = Goods().size();
    m_thumb->SetPosition(static_cast<std::int32_t>(m_firstShown),
                         static_cast<std::int32_t>(std::max<std::size_t>(count, 1)));
}

void CShopGump::ScrollUp() {
    if (m_bill != nullptr && m_bill->m_signing) return;
    if (m_firstShown > 0) --m_firstShown;
    PlaceThumb();
    RedrawList();
}

void CShopGump::ScrollDown() {
    if (m_bill != nullptr && m_bill->m_signing) return;
    const std::size_t count = Goods().size();
    // Written as a sum because count - 1 would wrap round for an empty shop. The last good can be
    // scrolled up to the top row.
    if (m_firstShown + 1 < count) ++m_firstShown;
    PlaceThumb();
    RedrawList();
}

void CShopGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    const std::size_t count = Goods().size();
    // An empty shop has no good to show first.
    if (count == 0 || range <= 0) return;
    // Multiplied before dividing so the fraction is not lost: position 47 of 188 with 8 goods
    // gives 376 / 188 = row 2. Position 188 would give row 8 and is clamped to 7.
    const std::int64_t at = std::int64_t{position} * static_cast<std::int64_t>(count) / range;
    m_firstShown =
        static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(count) - 1));
    RedrawList();
}

void CShopGump::SendPurchase() {
    // Set before sending, so stock changes that arrive after the order no longer alter the list.
    // PurchaseKept lifts it again.
    m_pending = true;
    if (m_sell) {
        std::vector<SoldItem> items;
        for (const ShoppingListEntry& e : m_list) items.push_back({e.serial, e.amount});
        SendItemPacket(BuildSellItemsPacket(m_vendor, items));
    } else {
        std::vector<BoughtItem> items;
        for (const ShoppingListEntry& e : m_list) items.push_back({e.layer, e.serial, e.amount});
        SendItemPacket(BuildBuyItemsPacket(m_vendor, 2, items));
    }
}

// Starts a new round in the same window: the list is emptied and stock changes count again. The
// bill's position is reset before its redraw, and the total is worked out before it is printed.
void CShopGump::PurchaseKept() {
    m_pending = false;
    m_list.clear();
    RedrawList();
    if (m_bill != nullptr) {
        m_bill->m_firstShown = 0;
        m_bill->ComputeTotal();
        m_bill->Redraw();
    }
}

void CShopGump::SetGold(std::uint32_t gold) {
    m_gold = gold;
    if (m_bill != nullptr) m_bill->Redraw();
}

// Finds the row under the point by taking row heights off the distance from the top. With a first
// row of 44 + 18 = 62, y 130 gives 66, which leaves 4 in the second row. A separator belongs to
// the row above it; a point below the last row keeps the old selection.
void CShopGump::SelectAt(std::int32_t x, std::int32_t y) {
    if (x < 30 || x > 228 || y < 64 || y > 236) return;
    const std::vector<ShopGood> goods = Goods();
    std::int32_t d = y - 64;
    for (std::size_t i = m_firstShown; i < goods.size(); ++i) {
        const std::int32_t span = SpanOf(goods[i], PictureOf(goods[i])) + 18;
        if (d < span) {
            m_selectedSerial = goods[i].serial;
            m_selectedLayer = goods[i].layer;
            m_selectedIndex = m_sell ? goods[i].index : -1;
            // Says that this press hit a good: such a press does not drag the window, and as a
            // single click it can answer a target cursor.
            m_selected = true;
            RedrawList();
            return;
        }
        d -= span;
    }
}

void CShopGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    // After the shop, so the bill lies over it.
    if (m_bill != nullptr) m_bill->BringToFront(false);
    m_selected = false;
    m_mouseDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    // State 1 is a first press that HandleMouseTick has not yet timed out, so this press is the
    // second of a double click. The good is added on its release.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
    SelectAt(x, y);
}

void CShopGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_mouseDown = false;
    MouseManager::ReleaseCaptureOf(this);
    // The release that ends a drag is no click. In state 1 nothing happens yet: the tick decides
    // once a second press can no longer come.
    if (m_dragging) {
        m_dragging = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        AddSelectedToBill();
    }
}

void CShopGump::HandleMouseTick() {
    if (m_clickState != 1 || plat::tickMs() - m_pressTick <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    // Still held after the double-click time means a drag; released by then means a single click.
    if (m_mouseDown) {
        m_dragging = true;
        return;
    }
    // A single click on a good answers a target cursor with it.
    const StatusGumpHooks& hooks = TheStatusGumpHooks();
    if (!m_sell && m_selected && m_selectedSerial != 0 && hooks.targeting && hooks.targeting() &&
        hooks.targetMobile)
        hooks.targetMobile(m_selectedSerial);
}

void CShopGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_mouseDown) return;
    if (m_clickState != 0 && (std::abs(x - m_dragAnchorX) > 4 || std::abs(y - m_dragAnchorY) > 4))
        m_dragging = true;
    // A press that hit a good never moves the window, however far the mouse goes.
    if (m_dragging && !m_selected) {
        Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
        if (m_bill != nullptr) {
            // Worked out from the shop's position after Move, not shifted by the same step, so the
            // two cannot drift apart.
            m_bill->m_x = m_x + kBillDX;
            m_bill->m_y = m_y + kBillDY;
        }
    }
}

void CShopGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // The destructor closes the bill as well. Nothing of this window is used after the call.
    DeleteGump(this);
}

// ---- the bill ----------------------------------------------------------------------------

CBillGump::CBillGump(std::int32_t x, std::int32_t y, CShopGump* shop, bool sell)
    : CGump(x, y, nullptr, nullptr, 1, ArtSize(sell ? 2163 : 2161, false), ArtSize(sell ? 2163 : 2161, true)),
      m_sell(sell),
      m_shop(shop) {
    m_debugName = "bill gump";
    m_artId = sell ? 2163 : 2161;
    m_pitch = m_width;
    m_frames[0] = Frame(m_width, m_height);
    m_thumb = CreateGump<CThumbGump>(this, 236, 66, true, 154, 0, 2088);
    m_thumb->SetPosition(0, 1);
    auto bill = [](CButtonGump& b) { return dynamic_cast<CBillGump*>(b.m_parent); };
    CreateGump<CButtonGump>(this, 232, 50, 251, 62, 0, ButtonKind::AutoRepeat, 0, [bill](CButtonGump& b) {
        if (CBillGump* g = bill(b)) g->ScrollUp();
    });
    CreateGump<CButtonGump>(this, 232, 156, 251, 171, 0, ButtonKind::AutoRepeat, 0, [bill](CButtonGump& b) {
        if (CBillGump* g = bill(b)) g->ScrollDown();
    });
    CreateGump<CButtonGump>(this, 34, 196, 54, 218, 0, ButtonKind::Push, 0, [bill](CButtonGump& b) {
        if (CBillGump* g = bill(b)) g->OnAccept();
    });
    CreateGump<CButtonGump>(this, 207, 200, 223, 215, 0, ButtonKind::Push, 0, [bill](CButtonGump& b) {
        if (CBillGump* g = bill(b)) g->OnClear();
    });
    // Redraw prints the stored total, so it has to be worked out first.
    ComputeTotal();
    Redraw();
}

// The mirror of the shop's destructor: closing the bill closes the shop, and the links are cut
// first so that neither deletes the other twice.
CBillGump::~CBillGump() {
    if (CShopGump* shop = m_shop) {
        m_shop = nullptr;
        shop->m_bill = nullptr;
        DeleteGump(shop);
    }
}

// The slot is held within 0 to 4 before it is used as an index; a character without a name signs
// as "NoName".
std::string CBillGump::SignatureName() {
    const LoginStateData& login = LoginState();
    const std::size_t slot = static_cast<std::size_t>(std::clamp(login.characterSlot, 0, 4));
    const std::string& name = login.characterSlots[slot].name;
    return name.empty() ? "NoName" : name;
}

// Must run after each change of the list and before Redraw, which only prints the result.
void CBillGump::ComputeTotal() {
    m_total = 0;
    if (m_shop == nullptr) return;
    // Summed wide: no amount or price can overflow it.
    for (const ShoppingListEntry& e : m_shop->m_list) m_total += std::int64_t{e.amount} * m_shop->PriceOf(e);
}

// Paints the bill anew and then matches the plus and minus buttons to the lines shown. It also
// wipes the part of a signature already drawn; the next Update draws that again from its start.
void CBillGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopy, m_artId, 0, 0, frame.Pixels(), m_width, m_height);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_width, frame.Pixels()});
    // One depth for all lines, taken from a tall and a deep letter, so every name and price sits
    // on the same baseline whatever its own letters are.
    const std::int32_t d = DepthOf(kFont, "Aq");
    std::map<std::uint32_t, std::int32_t> shown;
    if (m_shop != nullptr) {
        const std::vector<ShoppingListEntry>& list = m_shop->m_list;
        std::int32_t y = kLineTop;
        for (std::size_t i = m_firstShown; i < list.size() && y <= kLineBottom; ++i, y += kLineStep) {
            const ShoppingListEntry& e = list[i];
            DrawText(frame, m_width, m_height, 34, y + d, kFont, kTextHue, std::to_string(e.amount),
                     target.Bounds());
            const std::string name = m_shop->NameOf(e);
            // Names are cut short at x 186, where the plus button begins.
            FontManager::DrawStringBufEllips(64, y + d, kFont, kTextHue, name.c_str(), target,
                                             {0, 0, 186, m_height});
            DrawText(frame, m_width, m_height, 64, y + d + 13, kFont, kTextHue,
                     "at " + std::to_string(m_shop->PriceOf(e)) + " g.p.", target.Bounds());
            // The line buttons stand 8 below their text, on the lines whose buttons start inside the list.
            if (y + 8 <= kLineBottom) shown[e.serial] = y + 8;
        }
        const std::string total = std::to_string(m_total);
        if (m_sell) {
            DrawText(frame, m_width, m_height, 188, 172 + DepthOf(kFont, total.c_str()), kFont, kTotalHue,
                     total, target.Bounds());
        } else {
            const std::string gold = std::to_string(m_shop->m_gold);
            DrawText(frame, m_width, m_height, 70, 171 + DepthOf(kFont, total.c_str()), kFont, kTotalHue,
                     total, target.Bounds());
            DrawText(frame, m_width, m_height, 188, 171 + DepthOf(kFont, gold.c_str()), kFont, kTotalHue,
                     gold, target.Bounds());
        }
    }
    // Buttons of lines no longer shown go; the others are made or moved to their line.
    for (auto it = m_buttons.begin(); it != m_buttons.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        DeleteGump(it->second.first);
        DeleteGump(it->second.second);
        it = m_buttons.erase(it);
    }
    for (const auto& [serial, y] : shown) {
        // A pair that exists is kept, not remade, so a button held down lives through the redraw
        // that its own repeat causes.
        auto [it, made] = m_buttons.try_emplace(serial, nullptr, nullptr);
        if (made) {
            // The callbacks hold the serial, not the line number, so they still reach their good
            // after the bill is scrolled or a line above is removed.
            const std::uint32_t s = serial;
            it->second.first = CreateGump<CButtonGump>(
                this, 186, y, 0, ButtonKind::AutoRepeat, 0,
                [s](CButtonGump& b) {
                    if (auto* g = dynamic_cast<CBillGump*>(b.m_parent)) g->OnPlus(s);
                },
                55, 55);
            it->second.second = CreateGump<CButtonGump>(
                this, 206, y, 0, ButtonKind::AutoRepeat, 0,
                [s](CButtonGump& b) {
                    if (auto* g = dynamic_cast<CBillGump*>(b.m_parent)) g->OnMinus(s);
                },
                56, 56);
        }
        for (CButtonGump* button : {it->second.first, it->second.second}) {
            button->m_y = y;
            // A button may not reach below the list: at y 132 there are 22 pixels left, so it
            // keeps its full 17.
            button->m_height = std::max(0, std::min(17, kLineBottom - y));
        }
    }
}

void CBillGump::PlaceThumb() {
    const std::size_t count = m_shop != nullptr ? m_shop->m_list.size() : 0;
    m_thumb->SetPosition(static_cast<std::int32_t>(m_firstShown),
                         static_cast<std::int32_t>(std::max<std::size_t>(count, 1)));
}

void CBillGump::ScrollUp() {
    if (m_signing) return;
    if (m_firstShown > 0) --m_firstShown;
    Redraw();
    PlaceThumb();
}

void CBillGump::ScrollDown() {
    if (m_signing || m_shop == nullptr) return;
    // As in the shop, a sum instead of count - 1, which would wrap round for an empty list.
    if (m_firstShown + 1 < m_shop->m_list.size()) ++m_firstShown;
    Redraw();
    PlaceThumb();
}

void CBillGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    const std::size_t count = m_shop != nullptr ? m_shop->m_list.size() : 0;
    // An empty bill has no line to show first.
    if (count == 0 || range <= 0) return;
    const std::int64_t at = std::int64_t{position} * static_cast<std::int64_t>(count) / range;
    m_firstShown =
        static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(count) - 1));
    Redraw();
}

// Sends nothing yet: it starts the signature, and Update sends the order when the name is fully
// shown. A second press meanwhile is ignored, so the reveal does not start over.
void CBillGump::OnAccept() {
    if (m_signing) return;
    m_signing = true;
    m_revealed = 0;
}

void CBillGump::OnClear() {
    if (m_shop == nullptr) return;
    while (!m_shop->m_list.empty()) {
        // A copy, since the call below erases the entry it was taken from. Taking off the full
        // amount brings the line to 0, which removes it, so each pass shortens the list.
        const ShoppingListEntry e = m_shop->m_list.front();
        if (m_sell) {
            m_shop->AddSellItem(e.index, -static_cast<std::int32_t>(e.amount));
        } else {
            m_shop->AddBuyItem(e.layer, e.serial, -static_cast<std::int32_t>(e.amount));
        }
        // A good that left the shop is dropped all the same.
        if (!m_shop->m_list.empty() && m_shop->m_list.front().serial == e.serial) m_shop->RemoveEntry(0);
    }
    m_firstShown = 0;
    ComputeTotal();
    Redraw();
    m_shop->RedrawList();
    m_thumb->SetPosition(0, 1);
}

// Shared by plus and minus; sign is 1 or -1. The step grows with the held count: the twelfth
// repeat of minus from 0 takes off 2. A serial with no line left does nothing.
void CBillGump::Step(std::uint32_t serial, std::int32_t sign) {
    if (m_signing || m_shop == nullptr) return;
    const auto& list = m_shop->m_list;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const ShoppingListEntry& e) { return e.serial == serial; });
    if (it == list.end()) return;
    m_childButtonHeld = std::min(m_childButtonHeld + 1, 100);
    const std::int32_t step = sign * RepeatStep(m_childButtonHeld);
    CShopGump* shop = m_shop;
    // The change may delete the pressed button (a line taken to 0): nothing of it is used after.
    if (m_sell) {
        shop->AddSellItem(it->index, step);
    } else {
        shop->AddBuyItem(it->layer, serial, step);
    }
    // The shop's rows show the stock less what is listed, so they change along with the bill.
    shop->RedrawList();
}

void CBillGump::OnPlus(std::uint32_t serial) {
    Step(serial, 1);
}

void CBillGump::OnMinus(std::uint32_t serial) {
    Step(serial, -1);
}

// Runs the signature, one step per call. A name 50 wide gives w = 52, so the reveal goes 6, 12 and
// so on to 48, then 52, and the order leaves on the ninth call.
void CBillGump::Update() {
    if (!m_signing) return;
    const std::string name = SignatureName();
    std::int32_t w = 0, h = 0, b = 0;
    FontManager::CalcInfo(kSignatureFont, name.c_str(), w, h, b);
    w = std::min(w + 2, kSignatureMax);
    m_revealed = std::min(m_revealed + kSignatureStep, w);
    // With nothing to measure the drawing is skipped, but the width still counts up, so the order
    // is sent all the same.
    if (h > 0 && m_revealed > 0) {
        const SpanTarget target(plat::Surface16{m_width, m_height, m_width, m_frames[0]->Pixels()});
        // The whole name is drawn at the same place each time; only the right edge of the clip
        // moves on.
        FontManager::DrawString(72, 194 + b, kSignatureFont, kTotalHue, name.c_str(), target,
                                {72, 194, 72 + m_revealed, 194 + h});
    }
    if (m_revealed >= w) {
        // Cleared before sending, so the next Update returns at once and the order goes out once
        // per signature.
        m_signing = false;
        if (m_shop != nullptr) m_shop->SendPurchase();
    }
}

void CBillGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // The shop first and the bill second, which leaves the bill on top, as when the shop is
    // pressed.
    if (m_shop != nullptr) m_shop->BringToFront(false);
    BringToFront(false);
    m_mouseDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CBillGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_mouseDown = false;
    m_dragging = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CBillGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_mouseDown) return;
    // The bill has no clicks of its own to tell apart, so a drag begins as soon as the mouse is
    // more than 4 pixels away on either axis, with no wait.
    if (std::abs(x - m_dragAnchorX) > 4 || std::abs(y - m_dragAnchorY) > 4) m_dragging = true;
    if (!m_dragging) return;
    Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
    if (m_shop != nullptr) {
        // A bill moved to 300, 314 puts the shop at 130, 100.
        m_shop->m_x = m_x - kBillDX;
        m_shop->m_y = m_y - kBillDY;
    }
}

void CBillGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // This closes the shop too, through the destructor.
    DeleteGump(this);
}

void RegisterShopGumps() {
    // The factory makes the buying window only. An object that gives no vendor leaves the serial
    // at 0.
    GumpFactoryTable().shop = [](std::int32_t x, std::int32_t y,
                                 CDrawItem* object) -> std::unique_ptr<CGump> {
        return std::make_unique<CShopGump>(x, y, AsObject(object));
    };
}

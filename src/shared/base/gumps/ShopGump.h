// CShopGump and CBillGump: buying from and selling to a vendor. The shop lists the goods (the
// vendor's two shop containers, or the entries of a sell list); the bill lists what the player
// chose, with plus and minus buttons, the total and a signature that sends the deal when it is
// complete. The two live and die together.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/base/render/ArtItem.h"
#include "shared/base/ui/CGump.h"

class CBillGump;
class CButtonGump;
class CObj;
class CThumbGump;

struct ShoppingListEntry {
    std::uint8_t layer = 0;    // 26 or 27 (buying)
    std::uint32_t serial = 0;  // the good's item
    std::uint16_t index = 0;   // the sell entry (selling)
    std::uint16_t amount = 0;  // 1..999
};

struct SellEntry {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0, hue = 0, amount = 0, price = 0;
    std::string name;
};

// One line of the shop's list as drawn and chosen.
struct ShopGood {
    std::uint8_t layer = 0;
    std::uint32_t serial = 0;
    std::uint16_t index = 0;
    std::uint16_t graphic = 0, hue = 0;
    std::uint32_t amount = 0, price = 0;
    std::string name;
};

constexpr std::uint8_t kShopLayer = 26, kShopSingleLayer = 27;
constexpr std::uint16_t kMaxShopAmount = 999;

// The step of a held button or repeated double click: 1, then 2 from the tenth, 5 from the
// twentieth and 10 from the fiftieth.
std::int32_t RepeatStep(std::int32_t count);

class CShopGump : public CGump {
public:
    // The buy window of the vendor's shop containers.
    CShopGump(std::int32_t x, std::int32_t y, CObj* vendor);
    // The sell window of a sell list.
    CShopGump(std::int32_t x, std::int32_t y, CObj* vendor, std::vector<SellEntry> entries);
    ~CShopGump() override;

    // The open shop of that vendor (the first), or null.
    static CShopGump* Find(std::uint32_t vendor);

    std::vector<ShopGood> Goods() const;
    void RedrawList();
    void AddBuyItem(std::uint8_t layer, std::uint32_t serial, std::int32_t delta);
    void AddSellItem(std::uint16_t index, std::int32_t delta);
    void AddSelectedToBill();
    void UpdateShoppingListItem(std::uint32_t serial);
    void ScrollUp();
    void ScrollDown();
    void SendPurchase();
    // The server's answer 0x3B: flag 1 empties the list and ends the pending state.
    void PurchaseKept();
    void SetGold(std::uint32_t gold);
    // Selects the good at list point (x, y), as a press does.
    void SelectAt(std::int32_t x, std::int32_t y);

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    bool IsShopGump() const override { return true; }
    bool IsTransparent() const override { return true; }

    std::uint32_t Vendor() const { return m_vendor; }
    bool Selling() const { return m_sell; }
    bool Pending() const { return m_pending; }
    std::uint32_t Gold() const { return m_gold; }
    std::size_t FirstShown() const { return m_firstShown; }
    const std::vector<ShoppingListEntry>& List() const { return m_list; }
    const std::vector<SellEntry>& SellEntries() const { return m_entries; }
    CBillGump* Bill() const { return m_bill; }
    // The unit price of a listed entry.
    std::uint32_t PriceOf(const ShoppingListEntry& entry) const;
    std::string NameOf(const ShoppingListEntry& entry) const;

private:
    friend class CBillGump;
    void Build();
    void RemoveEntry(std::size_t at);
    void PlaceThumb();
    std::uint16_t Listed(std::uint32_t serial) const;
    // A good's picture (the item's art, or a sell entry's graphic) and the height its line
    // takes: the picture box, the picture and the wrapped text, the tallest of them.
    ArtItem PictureOf(const ShopGood& good) const;
    std::int32_t SpanOf(const ShopGood& good, const ArtItem& picture) const;

    std::uint32_t m_vendor = 0;
    bool m_sell = false;
    bool m_pending = false;
    bool m_selected = false;
    std::size_t m_firstShown = 0;
    std::uint32_t m_selectedSerial = 0;
    std::uint8_t m_selectedLayer = 0;
    std::int32_t m_selectedIndex = -1;
    std::vector<SellEntry> m_entries;
    std::vector<ShoppingListEntry> m_list;
    std::uint32_t m_gold = 0;
    CThumbGump* m_thumb = nullptr;
    CBillGump* m_bill = nullptr;
    bool m_mouseDown = false, m_dragging = false;
    std::int32_t m_clickState = 0;
    std::uint32_t m_pressTick = 0;
};

class CBillGump : public CGump {
public:
    CBillGump(std::int32_t x, std::int32_t y, CShopGump* shop, bool sell);
    ~CBillGump() override;

    void Redraw();
    void ComputeTotal();
    void ScrollUp();
    void ScrollDown();
    void OnAccept();
    void OnClear();
    void OnPlus(std::uint32_t serial);
    void OnMinus(std::uint32_t serial);
    // A frame tick: the signature grows while signing.
    void Update() override;

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    bool IsBillGump() const override { return true; }
    bool IsTransparent() const override { return true; }

    std::int64_t Total() const { return m_total; }
    bool Signing() const { return m_signing; }
    std::int32_t Revealed() const { return m_revealed; }
    std::size_t FirstShown() const { return m_firstShown; }
    // The plus and minus buttons by the serial their line reports.
    const std::map<std::uint32_t, std::pair<CButtonGump*, CButtonGump*>>& LineButtons() const {
        return m_buttons;
    }
    // The signature as it is drawn: the chosen name, "NoName" without one.
    static std::string SignatureName();

private:
    friend class CShopGump;
    void Step(std::uint32_t serial, std::int32_t sign);
    void PlaceThumb();

    bool m_sell = false;
    bool m_signing = false;
    std::int32_t m_revealed = 0;
    CShopGump* m_shop = nullptr;
    std::size_t m_firstShown = 0;
    std::int64_t m_total = 0;
    CThumbGump* m_thumb = nullptr;
    std::map<std::uint32_t, std::pair<CButtonGump*, CButtonGump*>> m_buttons;
    bool m_mouseDown = false, m_dragging = false;
};

// Fills the shop slot of the factory table (gump id 48) and the shop world services.
void RegisterShopGumps();

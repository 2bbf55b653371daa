// The shop and the bill over a vendor with its two shop containers: the amounts a double click,
// the plus and the minus add, the limits, the list following the vendor's goods, the deal each
// form sends, the signature, the line buttons, and the two windows closing together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ShopGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Art.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "world/ObjectFixture.h"

namespace {
using testsupport::HexBytes;
constexpr std::uint32_t kVendor = 0x300, kStock = 0x40000060, kSingles = 0x40000061;
constexpr std::uint32_t kApples = 0x40000070, kPears = 0x40000071, kPlums = 0x40000072, kFigs = 0x40000073,
                        kDeed = 0x40000080;

// Fixture for both windows: a vendor wearing two boxes, four goods on layer 26 and a single deed
// on layer 27. Tests open a shop over it and compare the packets collected in sent, which hold
// whole packets as hex text.
class ShopGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        CGumpManager::startup();
        MouseManager::startup();
        // Replaces the real sending. Packets that built without error are kept as hex text, so a
        // test can compare a whole packet with a literal. The lambda holds this, which is why
        // TearDown puts the default hooks back.
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) sent.push_back(HexBytes(p->bytes()));
        };
        ResetLoginState();
        auto* vendor = new CMobile(kVendor, 400, 0);
        vendor->PlaceAt(33, 33, 0);
        // The layers 26 and 27 come back in the tests: AddBuyItem takes the same number, and the
        // buy packet carries it as 1A or 1B.
        for (const auto& [serial, layer] : {std::pair{kStock, 26}, std::pair{kSingles, 27}}) {
            CItem* box = CObjectManager::NewItemOfClass(serial, datagen::sample::kBackpack, 0);
            box->EquipOn(vendor, layer);
        }
        // Amounts and prices are picked for the limits: 999 apples leave room for fifty clicks, 5
        // pears and 1 deed are soon used up, and the fig's price makes a total too large for 32
        // bits.
        Good(kApples, kStock, 999, 3, "apple");
        Good(kPears, kStock, 5, 4, "pear");
        Good(kPlums, kStock, 20, 2, "plum");
        Good(kFigs, kStock, 20, 1000000000, "fig");
        Good(kDeed, kSingles, 1, 100, "deed");
    }
    // The loop reads the head of the list again after each deletion, because deleting a shop can
    // take its bill along; a saved next pointer could point at a window that is already gone.
    void TearDown() override {
        while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        ResetLoginState();
        ObjectFixture::TearDown();
    }
    // Puts one good in a box and sets its price and name on the item itself. The goods share the
    // graphic 0x09D0, for which the drawing test writes its own picture.
    void Good(std::uint32_t serial, std::uint32_t box, std::uint16_t amount, std::uint32_t price,
              const char* name) {
        CItem* item = AsItem(AddTo(serial, 0x09D0, box, 0, 0, amount));
        item->m_shopPrice = price;
        item->m_shopName = name;
    }
    // Opens a shop over the vendor, looked up by serial. Callers don't delete the result: what is
    // still open at the end goes in TearDown.
    CShopGump* Shop() { return CreateGump<CShopGump>(nullptr, 150, 5, CObjectManager::FindObj(kVendor)); }
    // Gives 0 for a serial that has no line, so an expected 0 reads as "not on the list".
    static std::uint16_t Amount(const CShopGump& shop, std::uint32_t serial) {
        for (const ShoppingListEntry& e : shop.List())
            if (e.serial == serial) return e.amount;
        return 0;
    }
    // Runs frames until the signature is complete, at most 100.
    static void Sign(CBillGump& bill) {
        // Accepting starts the signature and each Update moves it one frame. The bound ends the
        // loop even if the signature doesn't finish; the long name tested below needs 21 frames.
        bill.OnAccept();
        for (int i = 0; i < 100 && bill.Signing(); ++i) bill.Update();
    }
    std::vector<std::string> sent;
};
}  // namespace

TEST_F(ShopGumpTest, RepeatedDoubleClicksAddOneThenTwoFiveAndTen) {
    CShopGump* shop = Shop();
    while (shop->Goods()[shop->FirstShown()].serial != kApples) shop->ScrollDown();
    // The loop above brings the apples to the first shown place, so the order of the goods doesn't
    // matter. The point (40, 70) lies in the first good's box, which begins at y 66.
    shop->SelectAt(40, 70);
    // Both numbers count from the start of the test. Worked through: 9 clicks give 9, the 10th
    // gives 11, ten clicks of 2 end at 29, the 20th gives 34, thirty of 5 end at 179 and the 50th
    // gives 189.
    struct Case {
        int click;
        std::uint16_t total;
    };
    // Nine of 1, ten of 2, thirty of 5: the 10th adds 2, the 20th 5 and the 50th 10.
    const Case cases[] = {{9, 9}, {10, 11}, {19, 29}, {20, 34}, {49, 179}, {50, 189}};
    int click = 0;
    for (const Case& c : cases) {
        // The clicks carry on from the previous case instead of starting over, since the step
        // depends on how many came before.
        while (click < c.click) {
            shop->AddSelectedToBill();
            ++click;
        }
        EXPECT_EQ(Amount(*shop, kApples), c.total) << "click " << c.click;
    }
    // Pressing a button of the window starts the count again.
    shop->m_childButtonHeld = 0;
    // With the count back at 0 the next click adds 1 again, so 189 becomes 190 and not 199.
    shop->AddSelectedToBill();
    EXPECT_EQ(Amount(*shop, kApples), 190);
}

TEST_F(ShopGumpTest, LimitsOfTheList) {
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    std::vector<std::string> said;
    // Catches the system messages as text and shows no window for them. The lambda refers to the
    // local said, so the hook is cleared before the test ends.
    GumpFactoryTable().systemBark = [&](const char* text, std::int32_t, std::int32_t) {
        said.emplace_back(text);
        return std::unique_ptr<CGump>();
    };
    CShopGump* shop = Shop();
    // One deed is in stock, so the second call, which asks for five more, leaves the line at 1.
    shop->AddBuyItem(27, kDeed, 1);
    shop->AddBuyItem(27, kDeed, 5);
    EXPECT_EQ(Amount(*shop, kDeed), 1);
    shop->AddBuyItem(26, kPears, 10);
    EXPECT_EQ(Amount(*shop, kPears), 5);
    // 2000 is cut to the 999 apples in stock, as the 10 pears above were cut to 5.
    shop->AddBuyItem(26, kApples, 2000);
    EXPECT_EQ(Amount(*shop, kApples), 999);
    // A negative amount for a good that isn't listed makes no line; the size check further down
    // confirms it.
    shop->AddBuyItem(26, kPlums, -3);
    EXPECT_EQ(Amount(*shop, kPlums), 0);
    // The vendor's stock falls under the listed amount, then goes.
    AsItem(CObjectManager::FindObj(kPears))->m_amount = 3;
    // The stock was changed directly on the item, so the test asks for the update itself. It
    // compares the listed 5 with the 3 left and lowers the line.
    shop->UpdateShoppingListItem(kPears);
    EXPECT_EQ(Amount(*shop, kPears), 3);
    // Once the item is released its serial finds no object, and the update takes the whole line
    // away.
    CObjectManager::FindObj(kDeed)->Release();
    shop->UpdateShoppingListItem(kDeed);
    EXPECT_EQ(Amount(*shop, kDeed), 0);
    // Apples and pears are left: the deed's line was removed and the plums didn't get one.
    EXPECT_EQ(shop->List().size(), 2u);
    const std::string pear = CObjectManager::FindObj(kPears)->GetName();
    // Exactly two messages, in this order. The cuts made while adding were silent; a message comes
    // when the vendor's stock changes under a listed line.
    EXPECT_EQ(said, (std::vector<std::string>{pear + " dropped to quantity (3).",
                                              "Item removed from shopping list."}));
    GumpFactoryTable().systemBark = nullptr;
    FontManager::shutdown();
}

TEST_F(ShopGumpTest, TheTotalIsSummedWide) {
    CShopGump* shop = Shop();
    shop->AddBuyItem(26, kFigs, 20);
    shop->AddBuyItem(26, kPears, 2);
    // Twenty figs cost 20,000,000,000 and two pears at 4 add 8. That is past the 4,294,967,295 an
    // unsigned 32-bit number can hold, and the braces around 20 make the expected product 64-bit
    // too.
    EXPECT_EQ(shop->Bill()->Total(), std::int64_t{20} * 1000000000 + 8);
}

TEST_F(ShopGumpTest, AnEmptyAcceptSignsAsNoNameAndSendsADealWithoutEntries) {
    CShopGump* shop = Shop();
    // ResetLoginState in SetUp left the character without a name, so the fallback is used. The
    // name is read at each call: filling slot 0 further down changes the answer at once.
    EXPECT_EQ(CBillGump::SignatureName(), "NoName");
    Sign(*shop->Bill());
    EXPECT_FALSE(shop->Bill()->Signing());
    // The eight bytes hold the length 0008 and the vendor 00000300. An accept with an empty list
    // still sends this packet, and the shop then waits for the answer.
    EXPECT_EQ(sent, (std::vector<std::string>{"3B000800000300"
                                              "02"}));
    EXPECT_TRUE(shop->Pending());
    LoginState().characterSlots[0].name = "Tester";
    EXPECT_EQ(CBillGump::SignatureName(), "Tester");
}

TEST_F(ShopGumpTest, TheSignatureShowsSixPixelsAFrameUpTo124) {
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    // Sixty wide letters make the name wider than the 124 pixels that can be shown, so the limit
    // ends the signature and not the end of the name.
    LoginState().characterSlots[0].name = std::string(60, 'W');
    CShopGump* shop = Shop();
    CBillGump& bill = *shop->Bill();
    bill.OnAccept();
    std::vector<std::int32_t> shown;
    for (int i = 0; i < 100 && bill.Signing(); ++i) {
        bill.Update();
        shown.push_back(bill.Revealed());
    }
    // Twenty frames of 6 pixels reach 120, and the 21st would reach 126 but stops at 124. The
    // check is an ASSERT because shown[19] is read below.
    ASSERT_EQ(shown.size(), 21u);
    EXPECT_EQ(shown.front(), 6);
    EXPECT_EQ(shown[19], 120);
    EXPECT_EQ(shown.back(), 124);
    EXPECT_EQ(sent.size(), 1u);
    FontManager::shutdown();
}

TEST_F(ShopGumpTest, TheBuyDealListsLayerSerialAndAmount) {
    CShopGump* shop = Shop();
    shop->AddBuyItem(26, kPears, 2);
    shop->AddBuyItem(27, kDeed, 1);
    Sign(*shop->Bill());
    // The length 0016 is 22 bytes: 8 as in the empty deal and 7 for each of two lines. A line is
    // the layer (1A is 26), the serial and a two-byte amount, here 2 pears and then 1 deed.
    EXPECT_EQ(sent, (std::vector<std::string>{"3B00160000030002"
                                              "1A400000710002"
                                              "1B400000800001"}));
    // The answer that keeps the windows empties the list.
    shop->PurchaseKept();
    EXPECT_TRUE(shop->List().empty());
    EXPECT_FALSE(shop->Pending());
}

TEST_F(ShopGumpTest, TheSellDealListsSerialAndAmount) {
    // The goods to sell come from the SellEntry list and not from the vendor's boxes. No item with
    // the serial 0x40000090 is made in this test.
    auto* shop = CreateGump<CShopGump>(nullptr, 100, 0, CObjectManager::FindObj(kVendor),
                                       std::vector<SellEntry>{{0x40000090, 100, 0, 3, 7, "cup"}});
    shop->SelectAt(40, 70);
    shop->AddSelectedToBill();
    shop->AddSellItem(0, 10);
    // One from the selection and ten more ask for 11, and the line stops at the 3 the entry
    // offers.
    EXPECT_EQ(shop->List().front().amount, 3);
    Sign(*shop->Bill());
    // 000F is the length, 15 bytes. After the vendor come the number of lines, 0001, and the line
    // itself: serial and amount, without the layer that a buy line has.
    EXPECT_EQ(sent, (std::vector<std::string>{"9F000F00000300000140000090"
                                              "0003"}));
}

TEST_F(ShopGumpTest, ButtonsOnTheFirstThreeLinesAndAHeldPlus) {
    CShopGump* shop = Shop();
    // The order of adding is the order of the lines, so the figs come fourth and get no buttons
    // yet.
    for (const std::uint32_t s : {kApples, kPears, kPlums, kFigs}) shop->AddBuyItem(26, s, 1);
    CBillGump* bill = shop->Bill();
    ASSERT_EQ(bill->LineButtons().size(), 3u);
    EXPECT_FALSE(bill->LineButtons().contains(kFigs));
    // A held plus: nine of 1, then 2, 5 and 10 as the repeats go on.
    for (int i = 0; i < 9; ++i) bill->OnPlus(kApples);
    EXPECT_EQ(Amount(*shop, kApples), 10);
    bill->OnPlus(kApples);
    EXPECT_EQ(Amount(*shop, kApples), 12);
    // Setting the held count to 19 makes the next plus the 20th, which adds 5: 12 becomes 17. In
    // the same way 49 makes it the 50th, which adds 10: 17 becomes 27.
    bill->m_childButtonHeld = 19;
    bill->OnPlus(kApples);
    EXPECT_EQ(Amount(*shop, kApples), 17);
    bill->m_childButtonHeld = 49;
    bill->OnPlus(kApples);
    EXPECT_EQ(Amount(*shop, kApples), 27);
    // Minus from the button itself takes the line to 0: the button goes with its line.
    bill->m_childButtonHeld = 0;
    // The second button of a line's pair is the minus. Its callback runs directly, as a press
    // would run it, and the pointer isn't used afterwards because the pair leaves the map with the
    // line.
    CButtonGump* minus = bill->LineButtons().at(kPears).second;
    minus->m_callback(*minus);
    EXPECT_EQ(Amount(*shop, kPears), 0);
    EXPECT_FALSE(bill->LineButtons().contains(kPears));
    // With the pears gone the figs move up to the third line and get buttons of their own.
    EXPECT_TRUE(bill->LineButtons().contains(kFigs));
    bill->OnClear();
    EXPECT_TRUE(shop->List().empty());
    EXPECT_TRUE(bill->LineButtons().empty());
}

TEST_F(ShopGumpTest, ShopAndBillCloseTogetherOnce) {
    for (const bool onBill : {false, true}) {
        CShopGump* shop = Shop();
        // The cast gives both branches a common type; the two window classes don't convert to each
        // other.
        CGump* gone = onBill ? static_cast<CGump*>(shop->Bill()) : shop;
        // A right click on either window closes both. The pointer gone is dead after this call, so
        // each round opens a new shop.
        gone->HandleRButtonUp(0, 0);
        EXPECT_EQ(CGumpManager::firstGump, nullptr) << onBill;
    }
    // Closing every window walks past the bill that its shop took with it.
    Shop();
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
    // The shop's goods were released with it.
    EXPECT_EQ(AsContainer(CObjectManager::FindObj(kStock))->m_contents, nullptr);
}

TEST_F(ShopGumpTest, AnEmptyShopAndBillIgnoreTheThumb) {
    // Both boxes go before the shop opens, so neither window has a line to scale the thumb's
    // position to, and the first shown place must stay 0.
    CObjectManager::FindObj(kStock)->Release();
    CObjectManager::FindObj(kSingles)->Release();
    CShopGump* shop = Shop();
    shop->HandleScroll(10, 100, nullptr);
    shop->Bill()->HandleScroll(10, 100, nullptr);
    EXPECT_EQ(shop->FirstShown(), 0u);
    EXPECT_EQ(shop->Bill()->FirstShown(), 0u);
    shop->ScrollDown();
    EXPECT_EQ(shop->FirstShown(), 0u);
}

TEST_F(ShopGumpTest, ASingleClickUnderATargetCursorTargetsTheGoodAndADoubleClickStillBuys) {
    plat::ManualClock ticks{5000};
    // The shop tells single from double clicks by this clock. It is installed before the shop is
    // made and taken out again before ticks goes out of scope.
    plat::installClock(&ticks);
    std::vector<std::uint32_t> targeted;
    bool cursor = true;
    // Both hooks refer to locals of this test, so flipping cursor later takes effect at once. They
    // are reset at the end, before those locals die.
    TheStatusGumpHooks().targeting = [&] { return cursor; };
    TheStatusGumpHooks().targetMobile = [&](std::uint32_t serial) { targeted.push_back(serial); };
    CShopGump* shop = Shop();
    const std::uint32_t first = shop->Goods()[0].serial;
    // Presses and releases at the same clock time, then passes the double-click time by 1 and
    // ticks. A single click takes effect in that tick, once no second press can follow.
    const auto click = [&](int presses) {
        for (int i = 0; i < presses; ++i) {
            shop->HandleLButtonDown(40, 70);
            shop->HandleLButtonUp(40, 70);
        }
        ticks.advance(MouseManager::GetDoubleClickTime() + 1);
        shop->HandleMouseTick();
    };
    click(1);
    EXPECT_EQ(targeted, (std::vector<std::uint32_t>{first}));
    EXPECT_TRUE(shop->List().empty());
    click(2);
    EXPECT_EQ(targeted.size(), 1u) << "a double click is not a target";
    EXPECT_EQ(Amount(*shop, first), 1);
    // Without a target cursor a single click neither targets nor buys: both counts stay as they
    // were.
    cursor = false;
    click(1);
    EXPECT_EQ(targeted.size(), 1u);
    EXPECT_EQ(Amount(*shop, first), 1);
    TheStatusGumpHooks() = StatusGumpHooks{};
    plat::installClock(nullptr);
}

TEST_F(ShopGumpTest, TheListDrawsCentredPicturesAndThreePieceSeparators) {
    // Four different colours, so that one pixel tells which piece was drawn there.
    constexpr std::uint16_t kLeft = 0x0011, kMiddle = 0x0022, kRight = 0x0033, kPicture = 0x0444;
    std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
    gumps.push_back(datagen::GumpArtItem(57, datagen::SolidShape(4, 2, kLeft)));
    gumps.push_back(datagen::GumpArtItem(58, datagen::SolidShape(6, 2, kMiddle)));
    gumps.push_back(datagen::GumpArtItem(59, datagen::SolidShape(4, 2, kRight)));
    datagen::WriteGumpArt(m_install, gumps);
    std::vector<datagen::Item> art = datagen::SampleArtItems();
    // The goods' graphic 0x09D0 is stored at 0x4000 + 0x09D0, where item art begins after the land
    // tiles. The picture is 20 by 10 pixels, so the expected rows can be worked out.
    art.push_back({0x4000 + 0x09D0, datagen::EncodeRleArt(datagen::SolidShape(20, 10, kPicture)), 0});
    datagen::WriteArt(m_install, art);
    // The cache is closed and opened again so that it reads the files just written. The shop is
    // made after this, since its frame is examined without a further draw call.
    CDHDCache::shutdown();
    CDHDCache::SetSettings({true, 0, false});
    CDHDCache::SetExiting(false);
    CDHDCache::startup();
    CDHDCache::Init();
    CShopGump* shop = Shop();
    const PixelBlock& frame = *shop->m_frames[0];
    // Pixels are stored row by row, so a point is found at y * width + x.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return frame.pixels[static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)];
    };
    // The first good's 10-pixel picture is centred in its 44-pixel box from y 66.
    EXPECT_NE(at(40, 66 + 16), kPicture);
    // (44 - 10) / 2 = 17, so the picture covers the rows 17 to 26 of its box, and the rows 16 and
    // 27 must be free of it.
    EXPECT_EQ(at(40, 66 + 17), kPicture);
    EXPECT_EQ(at(40, 66 + 26), kPicture);
    EXPECT_NE(at(40, 66 + 27), kPicture);
    // Its separator below: the left piece, the middle repeated, the right piece at the clip's end.
    const std::int32_t bar = 66 + 44;
    EXPECT_EQ(at(32, bar), kLeft);
    EXPECT_EQ(at(36, bar), kMiddle);
    EXPECT_EQ(at(216, bar), kMiddle);
    EXPECT_EQ(at(222, bar), kRight);
    EXPECT_EQ(at(225, bar), kRight);
    DeleteGump(shop);
}

// Over the test shard: a vendor's goods bought through the shop and the bill (0x78, 0x3C, 0x74
// and 0x24 gump 48 in, 0x3B out after the signature, the answers with flag 1 and flag 0), a
// sale (0x9E in, 0x9F out), a secure trade accepted and cancelled (0x6F both ways), a writable
// book whose title and pages are edited (0x93 and 0x66 out on turning and closing), a read-only
// book asking for the pages on view, and spells cast from a spellbook and from an icon dragged
// out of it (0x12); the shard checks the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Clock.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/gumps/BookGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ShopGump.h"
#include "shared/base/gumps/SpellbookGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/gumps/TradeGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
#include "support/datagen/Art.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/TileData.h"
#include "support/harness/Png.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
using Clock = std::chrono::steady_clock;
using testshard::Wire;
using Bytes = std::vector<std::uint8_t>;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
constexpr std::uint32_t kVendor = 0x300, kPartner = 0x301;
constexpr std::uint32_t kStock = 0x40000060, kSingles = 0x40000061, kApples = 0x40000070, kPears = 0x40000071,
                        kDeed = 0x40000072;
constexpr std::uint32_t kMine = 0x40000090, kTheirs = 0x40000091, kBook = 0x400000A0, kSpellbook = 0x400000B0,
                        kCup = 0x400000C0, kJug = 0x400000C1;
constexpr std::uint16_t kGoodGraphic = datagen::sample::kApple;

Bytes ContentRecord(std::uint32_t serial, std::uint16_t x, std::uint32_t container, std::uint16_t amount) {
    return Wire(0, false)
        .u32(serial)
        .u16(kGoodGraphic)
        .u8(0)
        .u16(amount)
        .u16(x)
        .u16(40)
        .u32(container)
        .u16(0)
        .done();
}

Bytes Contents(const std::vector<Bytes>& records) {
    Wire contents(0x3C, true);
    contents.u16(static_cast<std::uint16_t>(records.size()));
    Bytes packet = contents.done();
    for (const Bytes& r : records) packet.insert(packet.end(), r.begin() + 1, r.end());
    packet[1] = static_cast<std::uint8_t>(packet.size() >> 8);
    packet[2] = static_cast<std::uint8_t>(packet.size());
    return packet;
}

// 0x74: the shop names and prices of a container's goods, in the container's order.
Bytes ShopList(std::uint32_t container, const std::vector<std::pair<std::uint32_t, std::string>>& goods) {
    Wire w(0x74, true);
    w.u32(container).u8(static_cast<std::uint8_t>(goods.size()));
    for (const auto& [price, name] : goods)
        w.u32(price).u8(static_cast<std::uint8_t>(name.size() + 1)).text(name, name.size() + 1);
    return w.done();
}

Bytes Trade(std::uint8_t action, std::uint32_t serial, std::uint32_t first, std::uint32_t second,
            const std::string& name = {}) {
    Wire w(0x6F, true);
    w.u8(action).u32(serial).u32(first).u32(second);
    if (!name.empty()) w.u8(1).text(name, name.size() + 1);
    return w.done();
}

std::string Hex32(std::uint32_t v) {
    return testsupport::HexBytes(
        std::vector<std::uint8_t>{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                  static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// One page of a book as 0x66 carries it both ways, written out here byte by byte.
Bytes Page(std::uint32_t book, std::uint16_t page, const std::vector<std::string>& lines) {
    Wire w(0x66, true);
    w.u32(book).u16(1).u16(page).u16(static_cast<std::uint16_t>(lines.size()));
    for (const std::string& line : lines) w.text(line, line.size() + 1);
    return w.done();
}
std::string PageHex(std::uint32_t book, std::uint16_t page, const std::vector<std::string>& lines) {
    return testsupport::HexBytes(Page(book, page, lines));
}
// The 13 bytes that ask for one page of a read-only book.
std::string PageRequestHex(std::uint32_t book, std::uint16_t page) {
    return testsupport::HexBytes(Wire(0x66, true).u32(book).u16(1).u16(page).u16(0xFFFF).done());
}
// 0x12 with its command type and text.
std::string TextCommandHex(std::uint8_t type, const std::string& text) {
    return testsupport::HexBytes(Wire(0x12, true).u8(type).text(text, text.size() + 1).done());
}

class TradeWindowsOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        art.push_back({0x4000 + kGoodGraphic, datagen::EncodeRleArt(datagen::SolidShape(20, 16, 0x2222)), 0});
        datagen::WriteArt(install, art);
        datagen::WriteGumpArt(install, datagen::SampleGumpArtItems());
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        RegisterHandlers();
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().world = &m_world;
        ServiceHub().gameWindows = &m_windows;
        CObjectManager::LoadTileData();
        CGumpManager::startup();
        RegisterItemWindows();
        RegisterStandInGumps();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        FontManager::shutdown();
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().world = nullptr;
        ServiceHub().gameWindows = nullptr;
        CObjectManager::shutdown();
        DrawManager::shutdown();
        CDHDCache::shutdown();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    void Connect() {
        auto login = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = login;
        ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
        Connections::Append(login);
        login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    }
    // Polls the connections until `done` holds or the shard gives up; false on a time-out.
    bool PollUntil(const std::function<bool()>& done) {
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    // Ends a scenario: the shard stops and must have seen everything it waited for.
    void Finish() {
        m_shard.Stop();
        EXPECT_TRUE(m_shard.Join().ok()) << ShardError();
    }
    std::string ShardError() {
        if (!m_shard.Finished()) return "the shard still waits";
        const velmor::Status result = m_shard.Join();
        return result.ok() ? std::string("the shard finished") : result.error().message;
    }
    // Logs in and enters the world with `more` after the login confirmation.
    static velmor::Result<std::unique_ptr<testshard::ShardPeer>> EnterWorld(testshard::TestShard& shard,
                                                                            const std::vector<Bytes>& more) {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = testshard::kWorldPlayer;
        confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
        Bytes world = testshard::LoginConfirmPacket(confirm);
        for (const Bytes& p : more) world.insert(world.end(), p.begin(), p.end());
        TRY(game->Send(world));
        return game;
    }
    static void Press(CGump& g, std::int32_t x = 1, std::int32_t y = 1) {
        g.HandleLButtonDown(x, y);
        g.HandleLButtonUp(x, y);
    }
    // A single click: it acts once the double-click time has run out with the button up.
    static void Click(CGump& g, std::int32_t x, std::int32_t y) {
        plat::ManualClock ticks{10000};
        plat::installClock(&ticks);
        Press(g, x, y);
        ticks.advance(MouseManager::GetDoubleClickTime() + 1);
        g.HandleMouseTick();
        plat::installClock(nullptr);
    }
    static CButtonGump* ButtonAt(CGump& parent, std::int32_t x, std::int32_t y) {
        for (CGump* c = parent.m_firstChild; c != nullptr; c = c->m_next)
            if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->m_x == x && b->m_y == y) return b;
        return nullptr;
    }
    static void LeavePicture(const char* name, const CGump& g) {
        PixelBlock copy = *g.m_frames[0];
        EXPECT_TRUE(
            velmor::harness::writePng(velmor::harness::frameDumpPath(name),
                                      plat::Surface16{copy.width, copy.height, copy.width, copy.pixels})
                .ok());
    }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    ItemWindowWorldServices m_world;
    ItemWindowGameWindows m_windows;
};

velmor::Status ExpectExactly(testshard::ShardPeer& game, const std::string& hex) {
    return testsupport::ExpectExactly(game, hex, kTimeoutMs);
}

velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    return testsupport::WaitFor(stage, wanted, kTimeoutMs);
}

bool BillOpen() {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsBillGump()) return true;
    return false;
}
}  // namespace

TEST_F(TradeWindowsOverShard, TwoGoodsBoughtAfterTheSignatureThenAnEmptyDealClosesTheWindows) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        // The records go to the front of the stock box: apples come first, then pears.
        auto game = TRY(EnterWorld(
            shard,
            {testshard::MobileIncomingPacket(
                 {.serial = kVendor, .place = {testshard::kWorldX + 1, testshard::kWorldY, 0, 0}},
                 {{kStock, datagen::sample::kBackpack, 26}, {kSingles, datagen::sample::kBackpack, 27}}),
             Contents({ContentRecord(kPears, 60, kStock, 5), ContentRecord(kApples, 40, kStock, 20)}),
             Contents({ContentRecord(kDeed, 40, kSingles, 1)}), ShopList(kStock, {{3, "apple"}, {4, "pear"}}),
             ShopList(kSingles, {{100, "deed"}}), Wire(0x24, false).u32(kVendor).u16(48).done()}));
        // Two apples (a double click and the plus) and a pear, layer, serial and amount each.
        TRY(ExpectExactly(*game, "3B0016" + Hex32(kVendor) + "02" + "1A" + Hex32(kApples) + "0002" + "1A" +
                                     Hex32(kPears) + "0001"));
        TRY(game->Send(Wire(0x3B, true).u32(kVendor).u8(1).done()));
        TRY(WaitFor(stage, 1));
        TRY(ExpectExactly(*game, "3B0008" + Hex32(kVendor) + "02"));
        TRY(game->Send(Wire(0x3B, true).u32(kVendor).u8(0).done()));
        TRY(WaitFor(stage, 2));
        return {};
    });
    Connect();
    ASSERT_TRUE(PollUntil([&] { return CShopGump::Find(kVendor) != nullptr; })) << ShardError();
    CShopGump* shop = CShopGump::Find(kVendor);
    ASSERT_EQ(shop->Goods().size(), 3u);
    EXPECT_EQ(shop->Goods()[0].name, "apple");
    EXPECT_EQ(shop->Goods()[1].name, "pear");
    EXPECT_EQ(shop->Goods()[2].name, "deed");
    // A double click on each of the first two goods: each spans 44 + 18 pixels from y 64.
    for (const std::int32_t y : {70, 70 + 62}) {
        Press(*shop, 60, y);
        Press(*shop, 60, y);
    }
    ASSERT_EQ(shop->List().size(), 2u);
    CBillGump* bill = shop->Bill();
    ASSERT_NE(bill, nullptr);
    ASSERT_TRUE(bill->LineButtons().contains(kApples));
    Press(*bill->LineButtons().at(kApples).first);
    EXPECT_EQ(shop->List()[0].amount, 2);
    EXPECT_EQ(bill->Total(), 2 * 3 + 4);
    CButtonGump* accept = ButtonAt(*bill, 34, 196);
    ASSERT_NE(accept, nullptr);
    Press(*accept);
    ASSERT_TRUE(bill->Signing());
    // Frames until half the signature shows, then to its end: the deal goes with the last.
    for (int i = 0; i < 100 && bill->Revealed() < 30; ++i) bill->Update();
    LeavePicture("shop_window", *shop);
    LeavePicture("bill_half_signed", *bill);
    for (int i = 0; i < 100 && bill->Signing(); ++i) bill->Update();
    EXPECT_FALSE(bill->Signing());
    EXPECT_TRUE(shop->Pending());
    ASSERT_TRUE(PollUntil([&] { return !shop->Pending(); })) << ShardError();
    EXPECT_TRUE(shop->List().empty());
    stage = 1;
    Press(*accept);
    for (int i = 0; i < 100 && bill->Signing(); ++i) bill->Update();
    ASSERT_TRUE(PollUntil([&] { return CShopGump::Find(kVendor) == nullptr && !BillOpen(); }))
        << ShardError();
    stage = 2;
    Finish();
}

TEST_F(TradeWindowsOverShard, ATradeAcceptedOnTheServersWordThenCancelled) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(
            shard,
            {testshard::MobileIncomingPacket(
                 {.serial = kPartner, .place = {testshard::kWorldX + 1, testshard::kWorldY, 0, 0}}, {}),
             testshard::WorldItemPacket({.serial = kMine,
                                         .graphic = datagen::sample::kBackpack,
                                         .place = {testshard::kWorldX, testshard::kWorldY, 0, 0}}),
             testshard::WorldItemPacket({.serial = kTheirs,
                                         .graphic = datagen::sample::kBackpack,
                                         .place = {testshard::kWorldX, testshard::kWorldY, 0, 0}}),
             Trade(0, kPartner, kMine, kTheirs, "Partner")}));
        // The accept asks; the toggle waits for the server's word.
        TRY(ExpectExactly(*game, "6F001102" + Hex32(kMine) + "00000001" + "00000000" + "00"));
        TRY(WaitFor(stage, 1));
        TRY(game->Send(Trade(2, kMine, 1, 0)));
        TRY(game->Send(Trade(2, kMine, 1, 1)));
        // The right click cancels; the window stays until the server's own cancel.
        TRY(ExpectExactly(*game, "6F001101" + Hex32(kMine) + "00000000" + "00000000" + "00"));
        TRY(WaitFor(stage, 2));
        TRY(game->Send(Trade(1, kMine, 0, 0)));
        TRY(WaitFor(stage, 3));
        return {};
    });
    Connect();
    ASSERT_TRUE(PollUntil([&] { return CTradeGump::FindByContainer(kMine) != nullptr; })) << ShardError();
    CTradeGump* trade = CTradeGump::FindByContainer(kMine);
    EXPECT_EQ(trade->PartnerName(), "Partner");
    Press(*trade->myToggle);
    EXPECT_FALSE(trade->myToggle->m_isOn);
    stage = 1;
    ASSERT_TRUE(PollUntil([&] { return trade->myToggle->m_isOn && trade->theirToggle->m_isOn; }))
        << ShardError();
    LeavePicture("trade_window", *trade);
    trade->HandleRButtonUp(100, 100);
    EXPECT_EQ(CTradeGump::FindByContainer(kMine), trade);
    stage = 2;
    ASSERT_TRUE(PollUntil([&] { return CTradeGump::FindByContainer(kMine) == nullptr; })) << ShardError();
    stage = 3;
    Finish();
}

TEST_F(TradeWindowsOverShard, AnEditedBookSendsItsTitleAndChangedPagesOnTurningAndClosing) {
    std::atomic<int> stage{0};
    // A page holds the lines of the book font that fit in its 178 pixels: "hi" and empty ones.
    const std::vector<std::string> firstPage = [] {
        std::vector<std::string> lines(static_cast<std::size_t>(178 / BookFontMetrics().lineHeight));
        lines[0] = "hi";
        return lines;
    }();
    // Typed on page 2 past the width of a line: the words that do not fit wrap to the next.
    const std::string typed = "yo the quick brown fox jumps over the lazy dog once more";
    const std::vector<std::string> secondPage = [&] {
        BookText text(4, BookFontMetrics());
        text.SetPage(2, {""});
        text.caretPage = 2;
        for (const char c : typed) text.HandleKey(c);
        return text.FindPage(2)->lines;
    }();
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(
            shard,
            {testshard::WorldItemPacket({.serial = kBook,
                                         .graphic = datagen::sample::kApple,
                                         .place = {testshard::kWorldX, testshard::kWorldY, 0, 0}}),
             Wire(0x93, false).u32(kBook).u8(1).u8(1).u16(4).text("Tales", 60).text("Al", 30).done()}));
        // Typing on from the last line of page 1 turns to pages 2 and 3: the edited title,
        // then each changed page once.
        Bytes header = Wire(0x93, false).u32(kBook).u32(0).text("TalesX", 60).text("Al", 30).done();
        TRY(ExpectExactly(*game, testsupport::HexBytes(header)));
        TRY(ExpectExactly(*game, PageHex(kBook, 1, firstPage)));
        TRY(ExpectExactly(*game, PageHex(kBook, 2, {""})));
        TRY(WaitFor(stage, 1));
        // Closing sends what changed since.
        TRY(ExpectExactly(*game, PageHex(kBook, 2, secondPage)));
        return {};
    });
    Connect();
    ASSERT_TRUE(PollUntil([&] { return CBookGump::Find(kBook) != nullptr; })) << ShardError();
    CBookGump* book = CBookGump::Find(kBook);
    ASSERT_TRUE(book->Editing());
    CGumpManager::SetFocus(book->titleEntry);
    book->titleEntry->HandleKey(0xE023);  // End
    book->titleEntry->HandleKey('X');
    EXPECT_TRUE(book->headerChanged);
    // A press on the first line of page 1 (the right-hand page) puts the caret there.
    book->HandleLButtonDown(240, 40);
    book->HandleLButtonUp(240, 40);
    ASSERT_EQ(book->Text().caretPage, 1);
    for (const char c : std::string("hi")) book->HandleKey(c);
    // Enter down to the page's last line, and once more: the caret goes on to page 2.
    for (int i = 0; i < 20 && book->Text().caretPage == 1; ++i) book->HandleKey(bookkeys::kEnter);
    ASSERT_EQ(book->Text().FindPage(1)->lines, firstPage);
    EXPECT_EQ(book->Spread(), 2);
    EXPECT_EQ(book->Text().caretPage, 2);
    for (const char c : typed) book->HandleKey(c);
    ASSERT_GE(book->Text().FindPage(2)->lines.size(), 2u);
    EXPECT_EQ(book->Text().FindPage(2)->lines, secondPage);
    LeavePicture("book_spread", *book);
    stage = 1;
    book->HandleRButtonUp(10, 10);
    EXPECT_EQ(CBookGump::Find(kBook), nullptr);
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    Finish();
}

TEST_F(TradeWindowsOverShard, ASellListDoubleClickedAndAcceptedSendsTheSale) {
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(
            shard, {testshard::MobileIncomingPacket(
                        {.serial = kVendor, .place = {testshard::kWorldX + 1, testshard::kWorldY, 0, 0}}, {}),
                    // Two goods the player could sell: serial, graphic, hue, amount, price, name.
                    Wire(0x9E, true)
                        .u32(kVendor)
                        .u16(2)
                        .u32(kCup)
                        .u16(kGoodGraphic)
                        .u16(0)
                        .u16(3)
                        .u16(5)
                        .u16(4)
                        .text("cup", 4)
                        .u32(kJug)
                        .u16(kGoodGraphic)
                        .u16(0)
                        .u16(2)
                        .u16(6)
                        .u16(4)
                        .text("jug", 4)
                        .done()}));
        // One cup: the vendor, the count, then serial and amount.
        TRY(ExpectExactly(*game, "9F000F" + Hex32(kVendor) + "0001" + Hex32(kCup) + "0001"));
        TRY(game->Send(Wire(0x3B, true).u32(kVendor).u8(0).done()));
        return {};
    });
    Connect();
    ASSERT_TRUE(PollUntil([&] { return CShopGump::Find(kVendor) != nullptr; })) << ShardError();
    CShopGump* shop = CShopGump::Find(kVendor);
    ASSERT_TRUE(shop->Selling());
    ASSERT_EQ(shop->SellEntries().size(), 2u);
    Press(*shop, 60, 70);
    Press(*shop, 60, 70);
    ASSERT_EQ(shop->List().size(), 1u);
    CBillGump* bill = shop->Bill();
    ASSERT_NE(bill, nullptr);
    CButtonGump* accept = ButtonAt(*bill, 34, 196);
    ASSERT_NE(accept, nullptr);
    Press(*accept);
    for (int i = 0; i < 100 && bill->Signing(); ++i) bill->Update();
    EXPECT_TRUE(shop->Pending());
    ASSERT_TRUE(PollUntil([&] { return CShopGump::Find(kVendor) == nullptr && !BillOpen(); }))
        << ShardError();
    Finish();
}

TEST_F(TradeWindowsOverShard, AReadOnlyBookAsksForThePagesOnView) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(
            shard,
            {testshard::WorldItemPacket({.serial = kBook,
                                         .graphic = datagen::sample::kApple,
                                         .place = {testshard::kWorldX, testshard::kWorldY, 0, 0}}),
             Wire(0x93, false).u32(kBook).u8(0).u8(0).u16(3).text("Lore", 60).text("Sage", 30).done()}));
        // The cover spread shows page 1 only.
        TRY(ExpectExactly(*game, PageRequestHex(kBook, 1)));
        TRY(game->Send(Page(kBook, 1, {"first"})));
        TRY(WaitFor(stage, 1));
        TRY(ExpectExactly(*game, PageRequestHex(kBook, 2)));
        TRY(ExpectExactly(*game, PageRequestHex(kBook, 3)));
        TRY(game->Send(Page(kBook, 2, {"second"})));
        TRY(game->Send(Page(kBook, 3, {"third", "end"})));
        TRY(WaitFor(stage, 2));
        return {};
    });
    Connect();
    const auto lines = [](std::uint16_t page) {
        CBookGump* book = CBookGump::Find(kBook);
        const BookPage* held = book != nullptr ? book->Text().FindPage(page) : nullptr;
        return held != nullptr ? held->lines : std::vector<std::string>{};
    };
    ASSERT_TRUE(PollUntil([&] { return lines(1) == std::vector<std::string>{"first"}; })) << ShardError();
    CBookGump* book = CBookGump::Find(kBook);
    EXPECT_FALSE(book->Writable());
    stage = 1;
    // The next corner at the top right of the 400-pixel spread.
    Click(*book, 390, 10);
    EXPECT_EQ(book->Spread(), 2);
    ASSERT_TRUE(PollUntil([&] {
        return lines(2) == std::vector<std::string>{"second"} &&
               lines(3) == std::vector<std::string>{"third", "end"};
    })) << ShardError();
    stage = 2;
    Finish();
}

TEST_F(TradeWindowsOverShard, ASpellCastFromTheBookAndFromAnIconDraggedOutOfIt) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        // Amounts 0 and 65 are no spells; 3 is of the first circle, 20 of the third.
        auto game = TRY(EnterWorld(
            shard, {testshard::WorldItemPacket({.serial = kSpellbook,
                                                .graphic = datagen::sample::kBackpack,
                                                .place = {testshard::kWorldX, testshard::kWorldY, 0, 0}}),
                    Contents({ContentRecord(0x400000B1, 40, kSpellbook, 0),
                              ContentRecord(0x400000B2, 40, kSpellbook, 3),
                              ContentRecord(0x400000B3, 40, kSpellbook, 65),
                              ContentRecord(0x400000B4, 40, kSpellbook, 20)}),
                    Wire(0x24, false).u32(kSpellbook).u16(0xFFFF).done()}));
        TRY(ExpectExactly(*game, TextCommandHex(0x27, "20 " + std::to_string(kSpellbook))));
        TRY(WaitFor(stage, 1));
        TRY(ExpectExactly(*game, TextCommandHex(0x56, "20")));
        TRY(WaitFor(stage, 2));
        return {};
    });
    LastSpellCast() = 0;
    Connect();
    ASSERT_TRUE(PollUntil([&] {
        const CSpellbookGump* open = CSpellbookGump::Find(kSpellbook);
        return open != nullptr && open->PageCount() == 10;
    })) << ShardError();
    CSpellbookGump* book = CSpellbookGump::Find(kSpellbook);
    std::vector<std::int32_t> held = book->Spells();
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<std::int32_t>{2, 19}));
    EXPECT_EQ(book->Spread(), 1);
    // Tab 3 opens circles three and four; the third circle's first line is at y 48.
    Click(*book, 135, 180);
    ASSERT_EQ(book->Spread(), 3);
    Press(*book, 70, 50);
    Press(*book, 70, 50);
    EXPECT_EQ(book->m_minimized, 1);
    EXPECT_EQ(LastSpellCast(), 19);
    stage = 1;
    // The minimised book opens again on a double click; a click on the line turns to the spell.
    Press(*book, 5, 5);
    Press(*book, 5, 5);
    ASSERT_EQ(book->m_minimized, 0);
    const std::int32_t at = book->IndexLineAt(70, 50);
    ASSERT_GE(at, 0);
    Click(*book, 70, 50);
    // The spell's page, 9 + its place in the book, on the left of an odd spread or the right.
    const std::int32_t page = 9 + at;
    ASSERT_EQ(book->Spread(), page % 2 == 1 ? page : page - 1);
    const std::int32_t iconX = page % 2 == 1 ? 62 : 225;
    book->HandleLButtonDown(iconX + 5, 50);
    ASSERT_EQ(book->pressedSpell, 19);
    book->HandleMouseDrag(iconX + 40, 90);
    CSpellIconGump* icon = CSpellIconGump::Find(19);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(MouseManager::Capture(), icon);
    // The release goes to the icon that holds the capture.
    icon->HandleLButtonUp(5, 5);
    Press(*icon, 5, 5);
    Press(*icon, 5, 5);
    EXPECT_EQ(LastSpellCast(), 19);
    stage = 2;
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    LastSpellCast() = 0;
    Finish();
}

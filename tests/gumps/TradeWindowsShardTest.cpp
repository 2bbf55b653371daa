// Over the test shard: a vendor's goods bought through the shop and the bill (0x78, 0x3C, 0x74
// and 0x24 gump 48 in, 0x3B out after the signature, the answers with flag 1 and flag 0), a
// secure trade accepted and cancelled (0x6F both ways), and a writable book whose title and
// pages are edited (0x93 and 0x66 out on turning and closing); the shard checks the bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/gumps/BookGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ShopGump.h"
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
constexpr std::uint32_t kMine = 0x40000090, kTheirs = 0x40000091, kBook = 0x400000A0;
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

// The 0x66 a client sends for one page, written out here byte by byte.
std::string PageHex(std::uint32_t book, std::uint16_t page, const std::vector<std::string>& lines) {
    Wire w(0x66, true);
    w.u32(book).u16(1).u16(page).u16(static_cast<std::uint16_t>(lines.size()));
    for (const std::string& line : lines) w.text(line, line.size() + 1);
    return testsupport::HexBytes(w.done());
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
        const auto deadline = Clock::now() + std::chrono::milliseconds(2 * kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            if (m_shard.Finished()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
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
    m_shard.Stop();
    EXPECT_TRUE(m_shard.Join().ok()) << ShardError();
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
    m_shard.Stop();
    EXPECT_TRUE(m_shard.Join().ok()) << ShardError();
}

TEST_F(TradeWindowsOverShard, AnEditedBookSendsItsTitleAndChangedPagesOnTurningAndClosing) {
    std::atomic<int> stage{0};
    // A page holds the lines of the book font that fit in its 178 pixels: "hi" and empty ones.
    const std::vector<std::string> firstPage = [] {
        std::vector<std::string> lines(static_cast<std::size_t>(178 / BookFontMetrics().lineHeight));
        lines[0] = "hi";
        return lines;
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
        TRY(ExpectExactly(*game, PageHex(kBook, 2, {"yo"})));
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
    for (const char c : std::string("yo")) book->HandleKey(c);
    LeavePicture("book_spread", *book);
    stage = 1;
    book->HandleRButtonUp(10, 10);
    EXPECT_EQ(CBookGump::Find(kBook), nullptr);
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    m_shard.Stop();
    EXPECT_TRUE(m_shard.Join().ok()) << ShardError();
}

// Over the test shard: server-made windows clicked and typed into through the mouse manager and
// the focus, answered with 0xB1, closed by 0xBF sub 4, and a "noclose" one right-clicked; the
// object and text pickers answered with 0x7D, the text and number queries with 0xAC (and one
// closed by 0x2C without an answer), the hue picker with 0x95; the shard checks every byte.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/gumps/GenericGump.h"
#include "shared/base/gumps/ObjPickerGump.h"
#include "shared/base/gumps/StringPickerGump.h"
#include "shared/base/gumps/StringQueryGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/HueGump.h"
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
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"
#include "ui/HtmlFixture.h"

namespace {
using Clock = std::chrono::steady_clock;
using testshard::Wire;
using Bytes = std::vector<std::uint8_t>;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

// Plain-coloured arts of the server's layouts: button up and down, switch off and on.
constexpr std::int32_t kButtonUp = 9000, kButtonDown = 9001, kOff = 9002, kOn = 9003;

Bytes GenericGumpPacket(std::uint32_t serial, std::uint32_t gumpId, std::int32_t x, std::int32_t y,
                        const std::string& layout, const std::vector<std::u16string>& texts) {
    Wire w(0xB0, true);
    w.u32(serial).u32(gumpId).u32(static_cast<std::uint32_t>(x)).u32(static_cast<std::uint32_t>(y));
    w.u16(static_cast<std::uint16_t>(layout.size())).text(layout, layout.size());
    w.u16(static_cast<std::uint16_t>(texts.size()));
    for (const std::u16string& t : texts) {
        w.u16(static_cast<std::uint16_t>(t.size()));
        for (char16_t c : t) w.u16(c);
    }
    return w.done();
}

struct MenuEntry {
    std::uint16_t graphic, hue;
    std::string text;
};
Bytes PickerPacket(std::uint32_t serial, std::uint16_t menu, const std::string& title,
                   const std::vector<MenuEntry>& entries) {
    Wire w(0x7C, true);
    w.u32(serial).u16(menu).u8(static_cast<std::uint8_t>(title.size())).text(title, title.size());
    w.u8(static_cast<std::uint8_t>(entries.size()));
    for (const MenuEntry& e : entries)
        w.u16(e.graphic).u16(e.hue).u8(static_cast<std::uint8_t>(e.text.size())).text(e.text, e.text.size());
    return w.done();
}

Bytes QueryPacket(std::uint32_t serial, std::uint16_t id, const std::string& prompt, std::uint8_t flags,
                  std::uint8_t style, std::uint32_t limit, const std::string& description) {
    Wire w(0xAB, true);
    w.u32(serial).u16(id).u16(static_cast<std::uint16_t>(prompt.size() + 1)).text(prompt, prompt.size() + 1);
    w.u8(flags).u8(style).u32(limit);
    w.u16(static_cast<std::uint16_t>(description.size() + 1)).text(description, description.size() + 1);
    return w.done();
}

class ServerWindowsOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // Solid item pictures 30, 20 and 9 pixels wide for the object picker's strip.
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        art.push_back({0x4000 + 10, datagen::EncodeRleArt(datagen::SolidShape(30, 40, 0x4210)), 0});
        art.push_back({0x4000 + 11, datagen::EncodeRleArt(datagen::SolidShape(20, 20, 0x4210)), 0});
        art.push_back({0x4000 + 12, datagen::EncodeRleArt(datagen::SolidShape(9, 60, 0x4210)), 0});
        datagen::WriteArt(install, art);
        // Every hue's ramp is drawn, so that a hued picture keeps its pixels.
        for (std::int32_t i = 0; i < kHueCount; ++i)
            for (std::size_t k = 0; k < std::size(g_hueTable[i].colors); ++k)
                g_hueTable[i].colors[k] = static_cast<std::uint16_t>(0x4000 | (k << 5) | 1);
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        for (auto [n, colour] : {std::pair{kButtonUp, 0x001F}, {kButtonDown, 0x03E0}})
            gumps.push_back(
                datagen::GumpArtItem(n, datagen::SolidShape(20, 20, static_cast<std::uint16_t>(colour))));
        for (auto [n, colour] : {std::pair{kOff, 0x7C00}, {kOn, 0x7FE0}})
            gumps.push_back(
                datagen::GumpArtItem(n, datagen::SolidShape(10, 10, static_cast<std::uint16_t>(colour))));
        gumps.push_back(datagen::GumpArtItem(kObjPickerArt, datagen::PanelShape(300, 130, 0x2108)));
        for (datagen::Item& i : datagen::FrameArtItems(5100, 16, 20, true)) gumps.push_back(std::move(i));
        for (std::int32_t n : {5002, 5003, 5042, 5043, 5200, 5201})
            gumps.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        gumps.push_back(datagen::GumpArtItem(kStringQueryArt, datagen::PanelShape(300, 250, 0x2108)));
        gumps.push_back(datagen::GumpArtItem(1141, datagen::PanelShape(150, 20, 0x0842)));
        for (std::int32_t n = 1142; n <= 1149; ++n)
            gumps.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        gumps.push_back(datagen::GumpArtItem(kHueGumpArt, datagen::PanelShape(290, 170, 0x2108)));
        gumps.push_back(datagen::GumpArtItem(2117, datagen::ButtonShape(12, 16, 0x0421)));
        gumps.push_back(datagen::GumpArtItem(2118, datagen::ButtonShape(12, 16, 0x0842)));
        for (std::int32_t n = 2311; n <= 2313; ++n)
            gumps.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        datagen::WriteGumpArt(install, gumps);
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
        LoadHtmlTestFonts(m_fonts);
        RegisterHandlers();
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().gumps = &m_gumps;
        CObjectManager::LoadTileData();
        CGumpManager::startup();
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
        UnloadUnicodeFont();
        huePicking = false;
        g_hueTable = {};
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().gumps = nullptr;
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
    std::string ShardError() {
        if (!m_shard.Finished()) return "the shard still waits";
        const velmor::Status result = m_shard.Join();
        return result.ok() ? std::string("the shard finished") : result.error().message;
    }
    template <typename T>
    static T* Find(const std::function<bool(T&)>& wanted = [](T&) { return true; }) {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* found = dynamic_cast<T*>(g); found != nullptr && wanted(*found)) return found;
        return nullptr;
    }
    template <typename T>
    static int Count() {
        int n = 0;
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            n += dynamic_cast<T*>(g) != nullptr;
        return n;
    }
    // A press and a release at a point of `gump` (its own coordinates), through the mouse
    // manager as the window's events bring them.
    static void Click(const CGump& gump, std::int32_t x, std::int32_t y) {
        gump.GumpToScreenCoords(x, y);
        MouseManager::SetMousePosition(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    static void RightClick(const CGump& gump, std::int32_t x, std::int32_t y) {
        gump.GumpToScreenCoords(x, y);
        MouseManager::SetMousePosition(x, y);
        MouseManager::OnRButtonDown(x, y);
        MouseManager::OnRButtonUp(x, y);
    }
    static void Hover(const CGump& gump, std::int32_t x, std::int32_t y) {
        gump.GumpToScreenCoords(x, y);
        MouseManager::SetMousePosition(x, y);
        MouseManager::Update();
    }
    // Keys go to the window that holds the focus, as the main window hands them on.
    static void Type(std::u16string_view keys) {
        for (char16_t key : keys)
            if (CGumpManager::focusGump != nullptr) CGumpManager::focusGump->HandleKey(key);
    }
    static CButtonGump* ButtonAt(CGump& g, std::int32_t x) {
        for (CGump* c = g.m_firstChild; c != nullptr; c = c->m_next)
            if (c->IsButtonGump() && c->m_x == x) return static_cast<CButtonGump*>(c);
        return nullptr;
    }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    CGumpManagerService m_gumps;
    std::vector<std::uint8_t> m_fonts[3];
};

// The shard reads the client's packets up to the one of the expected id (what entering the world
// sends comes first) and compares it byte for byte.
velmor::Status ExpectExactly(testshard::ShardPeer& game, const std::string& hex) {
    const auto id = static_cast<std::uint8_t>(std::stoi(hex.substr(0, 2), nullptr, 16));
    Bytes got;
    for (int skipped = 0; got.empty() || got[0] != id; ++skipped) {
        if (skipped == 16) return velmor::MakeError("no packet " + hex.substr(0, 2) + " among the client's");
        got = TRY(game.ExpectPacket(kTimeoutMs));
    }
    if (testsupport::HexBytes(got) != hex)
        return velmor::MakeError("got " + testsupport::HexBytes(got) + ", expected " + hex);
    return {};
}

velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (stage < wanted) {
        if (Clock::now() > deadline)
            return velmor::MakeError("the client never reached stage " + std::to_string(wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

velmor::Result<std::unique_ptr<testshard::ShardPeer>> EnterWorld(testshard::TestShard& shard) {
    testshard::LoginScript script;
    script.timeoutMs = kTimeoutMs;
    auto game = TRY(testshard::RunLoginScript(shard, script));
    TRY(game->Expect(0x5D, kTimeoutMs));
    testshard::LoginConfirm confirm;
    confirm.serial = testshard::kWorldPlayer;
    confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
    TRY(game->Send(testshard::LoginConfirmPacket(confirm)));
    return game;
}

constexpr std::uint32_t kRich = 0x40000123, kRichId = 0x1234;
constexpr std::uint32_t kClosed = 0x40000124, kClosedId = 0x55;
constexpr std::uint32_t kNoClose = 0x40000125, kNoCloseId = 0x56;
}  // namespace

TEST_F(ServerWindowsOverShard, ServerMadeWindowsAnsweredByteForByte) {
    // Page 0 holds the switches, the entry and the page button; page 2 the reply button.
    const std::string rich =
        "{checkbox 20 20 9002 9003 0 11}{radio 50 20 9002 9003 1 21}{radio 80 20 9002 9003 0 22}"
        "{textentry 20 50 150 20 0 5 0}{button 20 100 9000 9001 0 2 0}{page 2}{button 60 100 9000 9001 1 0 "
        "7}";
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(shard));
        TRY(game->Send(GenericGumpPacket(kRich, kRichId, 100, 50, rich, {u"ab"})));
        // The check box on, the second radio on, "ab" typed on to "abcd", button 7.
        TRY(ExpectExactly(*game,
                          "B1002B4000012300001234000000070000000200"
                          "00000B00000016000000010005000400610062"
                          "00630064"));
        // 0xBF sub 4 answers the window with the button the server names.
        TRY(game->Send(GenericGumpPacket(kClosed, kClosedId, 10, 10, "{button 0 0 9000 9001 1 0 9}", {})));
        TRY(game->Send(Wire(0xBF, true).u16(4).u32(kClosedId).u32(3).done()));
        TRY(ExpectExactly(*game,
                          "B10017400001240000005500000003000000000000"
                          "0000"));
        // A right click on a "noclose" window sends nothing: the next 0xB1 is the server's close.
        TRY(game->Send(GenericGumpPacket(kNoClose, kNoCloseId, 10, 10, "{noclose}{gumppic 0 0 9002}", {})));
        TRY(WaitFor(stage, 1));
        TRY(game->Send(Wire(0xBF, true).u16(4).u32(kNoCloseId).u32(0).done()));
        TRY(ExpectExactly(*game,
                          "B10017400001250000005600000000000000000000"
                          "0000"));
        return {};
    });
    Connect();

    ASSERT_TRUE(PollUntil([] { return Find<GenericGump>() != nullptr; })) << ShardError();
    GenericGump& g = *Find<GenericGump>();
    Click(g, 25, 25);  // the check box
    Click(g, 85, 25);  // the second radio
    Click(g, 30, 55);  // the entry takes the focus
    ASSERT_EQ(CGumpManager::focusGump, &g);
    Type(u"c\u00E9d");  // no glyph for the accented letter: refused
    Click(g, 25, 105);  // to page 2
    ASSERT_EQ(g.m_currentPage, 2);
    Click(g, 65, 105);  // the reply button
    ASSERT_TRUE(PollUntil([] {
        return Find<GenericGump>() != nullptr && Find<GenericGump>()->m_serial == kNoClose;
    })) << ShardError();
    GenericGump& fixed = *Find<GenericGump>();
    RightClick(fixed, 5, 5);
    ASSERT_EQ(Find<GenericGump>(), &fixed);
    stage = 1;
    ASSERT_TRUE(PollUntil([] { return Find<GenericGump>() == nullptr; })) << ShardError();
    // The last answer leaves with the next poll.
    PollUntil([] { return false; });
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

namespace {
constexpr std::uint32_t kObjects = 0x40000130, kObjectsAgain = 0x40000131, kTexts = 0x40000132;
constexpr std::uint32_t kHueItem = 0x40000150;
}  // namespace

TEST_F(ServerWindowsOverShard, PickersQueriesAndTheHuePickerAnsweredByteForByte) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(shard));
        // The object strip: entry 2 is graphic 11 in hue 5.
        TRY(game->Send(
            PickerPacket(kObjects, 3, "Pick", {{10, 0, "sword"}, {11, 5, "mace"}, {12, 0, "axe"}})));
        TRY(ExpectExactly(*game, "7D4000013000030002000B0005"));
        // Closed with every window: one answer, nothing chosen.
        TRY(game->Send(PickerPacket(kObjectsAgain, 4, "More", {{10, 0, "x"}})));
        TRY(ExpectExactly(*game, "7D400001310004000000000000"));
        // The text menu: OK without a choice asks for one, then the second entry answers.
        TRY(game->Send(PickerPacket(kTexts, 5, "Choose", {{0, 0, "Swords"}, {0x1F, 0, "Maces"}})));
        TRY(ExpectExactly(*game, "7D4000013200050002001F0000"));
        // A text query cancelled by Escape carries the typed text.
        TRY(game->Send(QueryPacket(0x40000140, 7, "Name your pet?", 1, 1, 20, "Up to twenty letters")));
        TRY(ExpectExactly(*game, "AC001040000140000700000452657800"));
        // A number query confirmed by Enter.
        TRY(game->Send(QueryPacket(0x40000141, 8, "How many?", 1, 2, 100, "A number")));
        TRY(ExpectExactly(*game, "AC000F400001410008010003343200"));
        // 0x2C closes a query without an answer; the hue request comes twice, and a last query
        // is answered: its 0xAC is the next one.
        TRY(game->Send(QueryPacket(0x40000142, 9, "Again?", 0, 1, 20, "x")));
        TRY(game->Send(Wire(0x2C, false).u8(1).done()));
        TRY(game->Send(Wire(0x95, false).u32(kHueItem).u16(0x0102).u16(0x0EED).done()));
        TRY(game->Send(Wire(0x95, false).u32(kHueItem).u16(0x0102).u16(0x0EED).done()));
        TRY(game->Send(QueryPacket(0x40000143, 10, "Last?", 0, 1, 20, "y")));
        TRY(ExpectExactly(*game, "AC000F40000143000A0100036F6B00"));
        // The swatch of hue 8, one shade up, OK.
        TRY(ExpectExactly(*game, "954000015001020009"));
        TRY(WaitFor(stage, 1));
        return {};
    });
    Connect();

    const auto picker = [](std::uint32_t serial) {
        return Find<CObjPickerGump>([serial](CObjPickerGump& p) { return p.m_serial == serial; });
    };
    ASSERT_TRUE(PollUntil([&] { return picker(kObjects) != nullptr; })) << ShardError();
    CObjPickerGump& strip = *picker(kObjects);
    Hover(strip, 75, 60);
    EXPECT_EQ(strip.m_hovered, 1);
    EXPECT_EQ(strip.m_label->m_text, "mace");
    const auto settle = [&] {
        for (int frame = 0; strip.m_scrolling && frame < 200; ++frame) CGumpManager::Update();
        return !strip.m_scrolling;
    };
    Click(strip, 265, 65);  // the right arrow
    ASSERT_TRUE(settle());
    EXPECT_EQ(strip.m_firstShown, 1);
    Click(strip, 25, 65);  // the left arrow
    ASSERT_TRUE(settle());
    EXPECT_EQ(strip.m_firstShown, 0);
    Click(strip, 75, 60);
    Click(strip, 75, 60);  // the second press within the double-click time chooses
    ASSERT_TRUE(PollUntil([&] { return picker(kObjectsAgain) != nullptr; })) << ShardError();
    EXPECT_EQ(picker(kObjects), nullptr);
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(picker(kObjectsAgain), nullptr);

    ASSERT_TRUE(PollUntil([] {
        return dynamic_cast<CStringPickerGump*>(CGumpManager::modalGump) != nullptr;
    })) << ShardError();
    auto& texts = *static_cast<CStringPickerGump*>(CGumpManager::modalGump);
    ASSERT_EQ(texts.m_serial, kTexts);
    ASSERT_NE(ButtonAt(texts, 160), nullptr);
    Click(*ButtonAt(texts, 160), 5, 5);
    ASSERT_NE(CGumpManager::modalGump, &texts);  // "Must choose one to continue."
    ASSERT_NE(CGumpManager::modalGump, nullptr);
    DeleteGump(CGumpManager::modalGump);
    ASSERT_EQ(texts.m_toggles.size(), 2u);
    Click(*texts.m_toggles[1], 2, 2);
    EXPECT_TRUE(texts.m_toggles[1]->m_isOn);
    Click(*ButtonAt(texts, 160), 5, 5);

    const auto query = [](std::uint32_t serial) {
        auto* q = dynamic_cast<CStringQueryGump*>(CGumpManager::modalGump);
        return q != nullptr && q->m_serial == serial ? q : nullptr;
    };
    ASSERT_TRUE(PollUntil([&] { return query(0x40000140) != nullptr; })) << ShardError();
    EXPECT_EQ(CGumpManager::focusGump, query(0x40000140)->m_entry);
    Type(u"Rex\x1B");
    ASSERT_TRUE(PollUntil([&] { return query(0x40000141) != nullptr; })) << ShardError();
    Type(u"42\r");
    ASSERT_TRUE(PollUntil([&] { return query(0x40000143) != nullptr; })) << ShardError();
    EXPECT_EQ(Count<CStringQueryGump>(), 1);
    ASSERT_EQ(Count<CHueGump>(), 1);  // the second request opened nothing
    Type(u"ok\r");

    CHueGump& hues = *Find<CHueGump>();
    Click(hues, kHueSwatchLeft + 8 + 2, kHueSwatchTop + 2);  // row 0, column 1
    EXPECT_EQ(hues.m_hue, 8);
    ASSERT_NE(hues.m_shadeUpButton, nullptr);
    Click(*hues.m_shadeUpButton, 3, 3);
    EXPECT_EQ(hues.m_shade, 2);
    EXPECT_EQ(hues.m_hue, 9);
    ASSERT_NE(ButtonAt(hues, 208), nullptr);
    Click(*ButtonAt(hues, 208), 5, 5);
    EXPECT_EQ(Count<CHueGump>(), 0);
    stage = 1;
    // The last answer leaves with the next poll.
    PollUntil([] { return false; });
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

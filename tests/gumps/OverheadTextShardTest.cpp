// Over the test shard: speech (0x1C) from two mobiles and a system line, three more lines from
// one of them, a localised line (0xC1) from a third, an item's property popup (0xBF 16) and
// the pointer arrow (0xBA). A double click on a mobile's bark and both clicks on the arrow
// answer the shard byte for byte; the frame is left as overhead_text.png with a hovered bark,
// a tooltip, a resize outline and the wide edit list with a selected row.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shared/base/app/AppWorldServices.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/gumps/BarkGumps.h"
#include "shared/base/gumps/ItemPropGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/PointerGump.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/gumps/TextGump.h"
#include "shared/base/gumps/UnicodeEditList.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
#include "support/datagen/SampleInstall.h"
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
// The shard and the client's NetSettings get the same keys; with different ones the two ends could
// not read each other's login traffic.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
constexpr std::uint32_t kAnn = 0x201, kBob = 0x202, kCid = 0x203, kGem = 0x40000030;

Bytes Speech(std::uint32_t serial, std::uint8_t type, std::uint16_t hue, const std::string& name,
             const std::string& text) {
    // The name fills a fixed field of 30 bytes, while the text takes its own length plus one byte
    // for the closing zero.
    return Wire(0x1C, true)
        .u32(serial)
        .u16(0x190)
        .u8(type)
        .u16(hue)
        .u16(3)
        .text(name, 30)
        .text(text, text.size() + 1)
        .done();
}

// Runs the client's own packet handlers, windows and sends against a shard inside the test
// process. The test body polls the client while the shard follows its script, and a failed step on
// the shard's side comes back through ShardError and Join.
class OverheadTextOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        // The cache is taken down and started again so that it comes up with the settings given in
        // between.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        // Fixed answers for the language make the texts independent of the machine the test runs
        // on.
        LanguageSources sources;
        sources.systemLanguageCode = [] { return std::string("enu"); };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        LanguageManager::startup();
        HueManager::startup();
        FontManager::startup();
        TextManager::startup();
        RegisterHandlers();
        // These two come after RegisterHandlers so that they replace its entries; they answer the
        // server and character lists without any login window.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        // The hub holds plain pointers to the fixture's members, so TearDown has to clear them
        // before those members are gone.
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().world = &m_world;
        ServiceHub().gameWindows = &m_windows;
        CObjectManager::LoadTileData();
        CGumpManager::startup();
        RegisterItemWindows();
        RegisterCommunityWindows();
        RegisterStandInGumps();
        MouseManager::startup();
        // The same 640 by 480 is used by the drawing and copying loops at the end of the test, so
        // the sizes must change together.
        CGumpManager::CreateDrawDC(640, 480);
        GraphicManager::SetGamePlayWindowSize(640, 480);
        Config().translationServerAutomatic = false;
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    void TearDown() override {
        // The shard's script is stopped and joined before any part of the client is taken down.
        m_shard.Stop();
        (void)m_shard.Join();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TextManager::shutdown();
        FontManager::shutdown();
        UnloadUnicodeFont();
        HueManager::shutdown();
        LanguageManager::shutdown();
        LanguageManager::setSources({});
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
    bool PollUntil(const std::function<bool()>& done) {
        // Twice the timeout of a single shard step, so a step that waits in vain fails first and
        // its own message can be reported.
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    std::string ShardError() { return testsupport::ShardError(m_shard); }
    template <class T>
    static std::vector<T*> All() {
        // Walks the top-level gumps in their list order. The result holds plain pointers, good
        // until one of those gumps is deleted.
        std::vector<T*> out;
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* t = dynamic_cast<T*>(g)) out.push_back(t);
        return out;
    }
    static std::vector<CBarkGump*> BarksOf(std::uint32_t serial) {
        std::vector<CBarkGump*> out;
        // The property popup is itself a kind of bark, so it is filtered out by type; otherwise an
        // item's popup would count as a spoken line. The null check comes first because system
        // lines have no speaker.
        for (CBarkGump* bark : All<CBarkGump>())
            if (bark->Speaker() != nullptr && bark->Speaker()->Serial() == serial &&
                dynamic_cast<CItemPropGump*>(bark) == nullptr)
                out.push_back(bark);
        return out;
    }
    static std::vector<std::string> SystemLines() {
        std::vector<std::string> lines;
        // A bark without a speaker is how a system line shows up here.
        for (CBarkGump* bark : All<CBarkGump>())
            if (bark->Speaker() == nullptr) lines.push_back(bark->DisplayText());
        return lines;
    }
    // The object's rectangle on the screen, as the world view's drawing would leave it.
    static void Stand(std::uint32_t serial, ClipRect box) {
        // The speech needs a place on the screen to stand over, and this test does not draw the
        // world, so the rectangle is set by hand.
        CObj* object = CObjectManager::FindObj(serial);
        ASSERT_NE(object, nullptr);
        // The box is given in screen coordinates and the object keeps its bounds in those of the
        // world view, so the view's offset is added. With viewX at 100, a left edge of 310 would
        // be stored as 410.
        object->m_left = box.left + World().viewX;
        object->m_top = box.top + World().viewY;
        object->m_right = box.right + World().viewX;
        object->m_bottom = box.bottom + World().viewY;
    }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    // This choice matters to SystemLines(), which looks for the welcome line among the barks.
    AppWorldServices m_world;  // the client's own: system lines become barks
    ItemWindowGameWindows m_windows;
};

velmor::Status ExpectExactly(testshard::ShardPeer& game, const std::string& hex) {
    return testsupport::ExpectExactly(game, hex, kTimeoutMs);
}

velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    return testsupport::WaitFor(stage, wanted, kTimeoutMs);
}
}  // namespace

TEST_F(OverheadTextOverShard, SpeechPopupsAndTheArrowAnsweredByteForByteAndDrawn) {
    // The handshake between the two sides: the test sets 1 once the objects have their rectangles
    // and 2 once the picture is written, and the script waits for each.
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        // TRY leaves the script with the error at the first step that fails, and Join hands that
        // error to the test.
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = testshard::kWorldPlayer;
        confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
        // The confirmation of the player comes first, and the mobiles and the item are appended to
        // the same buffer. The client thus gets several packets in one send and has to split them
        // itself.
        Bytes world = testshard::LoginConfirmPacket(confirm);
        for (const Bytes& p :
             {testshard::MobileIncomingPacket({.serial = kAnn, .place = {1002, 1000, 0, 0}}, {}),
              testshard::MobileIncomingPacket({.serial = kBob, .place = {1000, 1002, 0, 0}}, {}),
              testshard::MobileIncomingPacket({.serial = kCid, .place = {1003, 1003, 0, 0}}, {}),
              testshard::WorldItemPacket({.serial = kGem,
              .graphic = static_cast<std::uint16_t>(datagen::sample::kApple),
              .place = {1001, 1001, 0, 0}})})
            world.insert(world.end(), p.begin(), p.end());
        TRY(game->Send(world));
        // The talk is held back until the test has given the speakers their rectangles; sent
        // earlier, the barks would be placed over objects that have none.
        TRY(WaitFor(stage, 1));
        // Bob speaks four times in this batch, "Well met." first, so his oldest line is the one
        // that must have gone when the test counts three.
        Bytes talk;
        for (const Bytes& p :
             {Speech(kAnn, 0, 52, "Ann", "Hail, traveller!"), Speech(kBob, 0, 90, "Bob", "Well met."),
              Speech(0xFFFFFFFF, 1, 68, "System", "Welcome to Velmor."),
              Speech(kBob, 0, 90, "Bob", "The road"), Speech(kBob, 0, 90, "Bob", "north is long,"),
              Speech(kBob, 0, 90, "Bob", "and the inn is full.")})
            talk.insert(talk.end(), p.begin(), p.end());
        Wire localised(0xC1, true);
        // The line travels as the number 500000 instead of as text, and the client has to look the
        // words up.
        localised.u32(kCid).u16(0x190).u8(0).u16(38).u16(3).u32(500000).text("Cid", 30).u16(0);
        Bytes more = localised.done();
        talk.insert(talk.end(), more.begin(), more.end());
        // The 3 after the two text numbers is the amount the popup shows, which the test reads
        // back as "[Weight: 3]".
        more = Wire(0xBF, true).u16(16).u32(kGem).u32(1050000).u32(1061000).u16(3).u32(0xFFFFFFFF).done();
        talk.insert(talk.end(), more.begin(), more.end());
        // The arrow goes last in the batch on purpose: once the client shows it, the packets
        // before it have been handled too.
        more = Wire(0xBA, false).u8(1).u16(1006).u16(998).done();
        talk.insert(talk.end(), more.begin(), more.end());
        TRY(game->Send(talk));
        // A double click on Ann's words, then both buttons on the arrow.
        TRY(ExpectExactly(*game, "0600000201"));
        // Six bytes long (0006), subcommand 7, and a last byte that tells the buttons apart: 00
        // for the left one here, 01 for the right one in the next line. The test must release them
        // in that order.
        TRY(ExpectExactly(*game, "BF0006000700"));
        TRY(ExpectExactly(*game, "BF0006000701"));
        // The script holds on to its peer until the picture is done, so the client is still
        // connected while its windows are drawn.
        TRY(WaitFor(stage, 2));
        return {};
    });

    auto login = std::make_shared<CClientSock>();
    // The socket becomes the current connection before it connects, and it joins the polled list
    // once the connection stands.
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));

    // The item is the last packet of the world batch, so its arrival means the whole batch has
    // been read. Stand then checks every serial again.
    ASSERT_TRUE(PollUntil([&] {
        return CObjectManager::FindObj(kCid) != nullptr && CObjectManager::FindObj(kGem) != nullptr;
    })) << ShardError();
    Stand(kAnn, {310, 100, 350, 180});
    Stand(kBob, {430, 130, 470, 210});
    Stand(kCid, {340, 300, 380, 380});
    Stand(kGem, {400, 410, 416, 426});
    stage = 1;
    // Waiting for the arrow covers the whole talk, because it is the last packet sent. The popup
    // is checked beside it.
    ASSERT_TRUE(PollUntil([&] {
        return All<CPointerGump>().size() == 1 && All<CItemPropGump>().size() == 1;
    })) << ShardError();

    // Bob's fourth line trimmed his first: his last three stand over him, the newest lowest.
    std::vector<CBarkGump*> bob = BarksOf(kBob);
    ASSERT_EQ(bob.size(), 3u);
    // The gump list is not ordered by height, so the lines are sorted by m_y, from the top of the
    // screen down, before they are compared.
    std::sort(bob.begin(), bob.end(), [](const CBarkGump* a, const CBarkGump* b) { return a->m_y < b->m_y; });
    EXPECT_TRUE(bob[0]->DisplayText().ends_with("The road")) << bob[0]->DisplayText();
    EXPECT_TRUE(bob[1]->DisplayText().ends_with("north is long,")) << bob[1]->DisplayText();
    CBarkGump* newest = bob[2];
    EXPECT_TRUE(newest->DisplayText().ends_with("and the inn is full.")) << newest->DisplayText();
    EXPECT_EQ(BarksOf(kCid).size(), 1u);
    const std::vector<std::string> system = SystemLines();
    // The name in the packet comes back as a prefix in brackets, which shows that the line went
    // through the client's own system text.
    EXPECT_NE(std::find(system.begin(), system.end(), "[System]: Welcome to Velmor."), system.end());
    CItemPropGump* popup = All<CItemPropGump>().front();
    EXPECT_EQ(popup->SecondLine(), u"[Weight: 3]");

    // Hovering Bob's newest line shows it in hue 53; a system line never changes.
    const std::vector<std::uint16_t> plain = newest->m_frames[0]->pixels;
    // The pixels were copied beforehand, so the comparison sees whether the hover has redrawn the
    // frame.
    newest->HandleMouseMove(2, 2);
    EXPECT_NE(newest->m_frames[0]->pixels, plain);
    const std::vector<CBarkGump*> ann = BarksOf(kAnn);
    ASSERT_EQ(ann.size(), 1u);
    // Two full clicks at one spot form the double click. The shard expects 06 followed by Ann's
    // serial, 00000201, and nothing in front of it.
    for (int i = 0; i < 2; ++i) {
        ann[0]->HandleLButtonDown(2, 2);
        ann[0]->HandleLButtonUp(2, 2);
    }
    CPointerGump* arrow = All<CPointerGump>().front();
    arrow->Update();
    arrow->HandleLButtonUp(1, 1);
    arrow->HandleRButtonUp(1, 1);
    // From here on the test just draws and then joins the shard, so this poll gives the connection
    // its turn to pass the three answers on.
    PollConnectionList();

    // The small windows of the picture: a tooltip, a journal with its resize outline, and the
    // options window's word list with a selected row and its caret.
    std::unique_ptr<CGump> tip = GumpFactoryTable().toolTip(u"Open the journal");
    tip->m_x = 24;
    tip->m_y = 24;
    // The window list takes over from the unique_ptr, so the tooltip is still there when the gumps
    // are drawn.
    tip.release()->AddTo(nullptr);
    CTextGump* journal = CreateGump<CTextGump>(nullptr, 0, 60);
    OpenScrollResizeGump(*journal);
    // The outline takes the mouse capture when it opens, which is how the test gets hold of it.
    auto* frame = dynamic_cast<CResizeGump*>(MouseManager::Capture());
    ASSERT_NE(frame, nullptr);
    // The height of 380 is what the count of white pixels below relies on.
    frame->SetSize(journal->m_width, 380);
    auto* words = CreateGump<CUnicodeEditListGump>(nullptr, 460, 250, 2431, 80, 30);
    for (const char16_t* word : {u"darn", u"heck", u"drat"}) words->AddLine(word, 0);
    words->AddLine(u"", 0);
    // The second row, "heck", is the one clicked, so the picture shows a selected row with plain
    // rows around it.
    CUnicodeInputControlGump* row = *std::next(words->Rows().begin());
    row->HandleLButtonDown(2, 4);
    row->HandleLButtonUp(2, 4);
    EXPECT_EQ(words->Selected(), row);

    const ClipRect all{0, 0, 640, 480};
    // Two flat colours take the place of the world view, 0x1CE7 for rows 0 to 239 and 0x0D03
    // below. Neither is white or 1, so the counts further down cannot pick up the background.
    for (std::int32_t y = 0; y < 480; ++y) {
        auto back = CGumpManager::BackRow(y, 0, 640);
        std::fill(back.begin(), back.end(), static_cast<std::uint16_t>(y < 240 ? 0x1CE7 : 0x0D03));
    }
    // Drawing runs from the last gump to the first, so the first in the list ends up on top.
    for (CGump* g = CGumpManager::lastGump; g != nullptr; g = g->m_prev) g->Draw(all);
    std::vector<std::uint16_t> pixels;
    // The rows are gathered into one block without gaps, because the picture is written with a
    // pitch of 640.
    for (std::int32_t y = 0; y < 480; ++y) {
        const auto back = CGumpManager::BackRow(y, 0, 640);
        pixels.insert(pixels.end(), back.begin(), back.end());
    }
    const std::uint16_t white = RGBToPixel16(255, 255, 255);
    // Two upright edges of 380 pixels make 760, and the top and bottom edges push the count above
    // that.
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), white), 2 * 380) << "the resize outline";
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), std::uint16_t{1}), 0) << "outlined wide text";
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("overhead_text"),
                                          plat::Surface16{640, 480, 640, pixels})
                    .ok());
    // This must come before Join: the script is still waiting for stage 2, and joining first would
    // leave it there until its timeout.
    stage = 2;
    ASSERT_TRUE(m_shard.Join().ok()) << ShardError();
}

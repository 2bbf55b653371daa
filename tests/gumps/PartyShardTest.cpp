// Over the test shard: the party list makes the player the leader, the manifest is opened and
// clicked through the mouse manager (tell with a typed line, kick, the loot check box and OK), the party chat
// shows a member's message, and the server's 0x72 sets the fighting window's sliders, which a drag and OK
// send back; the shard checks every party and war-mode packet byte for byte. The pictures the test leaves:
// the manifest as leader and as member, the party chat, both fighting styles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/FightingGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/PartyChatGump.h"
#include "shared/base/gumps/PartyGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/FightingStyle.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/ShardSteps.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"
#include "support/harness/Png.h"
#include "support/testshard/PartyScript.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// Given to the shard and to the client's NetSettings alike, since both ends must agree on them.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
constexpr std::uint32_t kBran = 0x00000201, kCora = 0x00000202;

velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    return testsupport::WaitFor(stage, wanted, kTimeoutMs);
}

// Takes a fresh connection from the login to the player standing in the world and hands the game
// connection to the caller, whose script must keep it for as long as it talks to the client.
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

// Sets up a client with its party, speech and fighting windows and connects it to a shard inside
// the test process. The helpers press and release through MouseManager in screen coordinates, so
// hit testing, capture and dragging are tested along with the windows.
class PartyOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // Every hue gets the same made-up ramp, in which colour k is 0x4000 plus k shifted by five
        // plus 1, so colour 2 is 0x4041. No entry is zero, and neighbouring shades stay distinct
        // in the pictures.
        for (std::int32_t i = 0; i < kHueCount; ++i)
            for (std::size_t k = 0; k < std::size(g_hueTable[i].colors); ++k)
                g_hueTable[i].colors[k] = static_cast<std::uint16_t>(0x4000 | (k << 5) | 1);
        // The art has to be in the install folder before StartApp runs below.
        datagen::WriteGumpArt(install, datagen::SampleGumpArtItems());
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        // Restarted so that the settings given between shutdown and startup are the ones in force.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
        UnicodeSetFont(1);
        RegisterHandlers();
        // Set after RegisterHandlers, so these answers replace the handlers registered there and
        // the login runs without windows.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        // The hub keeps plain pointers to the fixture's members; TearDown sets them back to null
        // before the members go.
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().gumps = &m_gumps;
        ServiceHub().gameWindows = &m_windows;
        ServiceHub().world = &m_world;
        CObjectManager::LoadTileData();
        CGumpManager::startup();
        RegisterStandInGumps();
        RegisterPartyWindows();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        CreateInputWindow();
        // The party outlives a single test, so it is cleared on the way in and again on the way
        // out.
        ResetParty();
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    void TearDown() override {
        // The script has to end before the client it talks to is taken apart.
        m_shard.Stop();
        (void)m_shard.Join();
        CGumpManager::shutdown();
        DestroyInputWindow();
        CInputWindow::Hooks() = InputWindowHooks{};
        // The test sets this flag to be able to speak; it is put back so that the next test does
        // not start in the game.
        GetLoginLink().inGame = false;
        MouseManager::shutdown();
        FontManager::shutdown();
        UnloadUnicodeFont();
        // Undoes the ramp from SetUp, since the hue table is shared with other tests.
        g_hueTable = {};
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().gumps = nullptr;
        ServiceHub().gameWindows = nullptr;
        ServiceHub().world = nullptr;
        ResetParty();
        ResetFightingStyle();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        CDHDCache::shutdown();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    void Connect() {
        auto login = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = login;
        // A failed ASSERT leaves just this helper, not the test. The test then fails at its first
        // wait, with the shard's message.
        ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
        Connections::Append(login);
        login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    }
    bool PollUntil(const std::function<bool()>& done) {
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    std::string ShardError() {
        // Asked first because Join would block while the script is still running.
        if (!m_shard.Finished()) return "the shard still waits";
        const velmor::Status result = m_shard.Join();
        return result.ok() ? std::string("the shard finished") : result.error().message;
    }
    static void Press(const CGump& gump, std::int32_t x, std::int32_t y) {
        // The coordinates come in relative to the gump and are turned into screen coordinates in
        // place, in the by-value parameters.
        gump.GumpToScreenCoords(x, y);
        MouseManager::SetMousePosition(x, y);
        MouseManager::OnLButtonDown(x, y);
    }
    static void Release(const CGump& gump, std::int32_t x, std::int32_t y) {
        // Converted with the gump's position at this moment. If the gump has moved since the
        // press, the same local point lies elsewhere on the screen, which the slider drag below
        // makes use of.
        gump.GumpToScreenCoords(x, y);
        MouseManager::SetMousePosition(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    static void Click(const CGump& gump, std::int32_t x, std::int32_t y) {
        Press(gump, x, y);
        Release(gump, x, y);
    }
    // A press on the button of that id and its release.
    static void ClickButton(const CGump& window, std::int32_t id) {
        // Looks through the direct children for a button with this value that also reports it, and
        // clicks its middle. It returns right after the click, because the click may close the
        // window and with it the list being walked.
        for (CGump* c = window.m_firstChild; c != nullptr; c = c->m_next)
            if (auto* b = dynamic_cast<CButtonGump*>(c); b && b->m_value == id && b->m_reportsValue) {
                Click(*b, b->m_width / 2, b->m_height / 2);
                return;
            }
        ADD_FAILURE() << "no button " << id;
    }
    // The frame the gumps draw now, as it is shown (before the saved backgrounds go back), left
    // as a picture.
    static void LeavePicture(const char* name) {
        std::vector<std::uint16_t> pixels;
        // The cursor hook serves as the moment when the gumps are drawn and the saved backgrounds
        // are not yet back. It captures the local pixels by reference, so it has to be cleared
        // before this function returns.
        GraphicManagerHooks().drawCursor = [&pixels] {
            const BackBuffer& b = GraphicManager::Buffer();
            const std::int64_t total = std::int64_t{b.pitch} * b.height;
            // The back buffer is a ring, and the view's offset is taken off to find the pixel at
            // the top left of the screen.
            std::int64_t ring = (std::int64_t{b.ringOffset} - std::int64_t{b.pitch} * DisplayWindow().viewY -
                                 DisplayWindow().viewX) %
                                total;
            // The remainder can be negative. With a pitch of 640, a height of 480, a ring offset
            // of 0 and viewY at 1, it is -640, which becomes 306560, the start of the last row.
            if (ring < 0) ring += total;
            // The index wraps for each pixel, since a row may run over the end of the ring.
            for (std::int32_t y = 0; y < 480; ++y)
                for (std::int32_t x = 0; x < 640; ++x)
                    pixels.push_back(
                        b.pixels[static_cast<std::size_t>((ring + std::int64_t{y} * b.pitch + x) % total)]);
        };
        CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
        GraphicManagerHooks().drawCursor = nullptr;
        // Catches a hook that did not run, which leaves no pixels, and one that ran twice, which
        // leaves too many.
        ASSERT_EQ(pixels.size(), 640u * 480u) << name;
        const plat::Surface16 frame{640, 480, 640, pixels};
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name), frame).ok()) << name;
    }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    CGumpManagerService m_gumps;
    ItemWindowGameWindows m_windows;
    ItemWindowWorldServices m_world;
};

TEST_F(PartyOverShard, TheManifestThePartyChatAndTheFightingStyleByteForByte) {
    using namespace testshard;
    // Counts the points the test has reached, so the script sends the next packet when the window
    // that should react to it is ready.
    std::atomic<int> stage{0};
    // Carries the slider's value from the test to the script, which cannot know beforehand what
    // the drag will give.
    std::atomic<int> slid{0};
    const std::uint32_t player = kWorldPlayer;
    m_shard.Run([&](TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(shard));
        TRY(game->Send(PartyInvitationPacket(kBran)));
        // The player stands first in the list and so becomes the leader; in the later list Bran
        // does.
        TRY(game->Send(PartyListPacket({player, kBran, kCora})));
        // A private line to Bran through the tell button and the speech line.
        TRY(ExpectPartyPacket(*game, PrivateMessageHex(kBran, u"hi"), kTimeoutMs));
        // Cora is kicked; the loot permission is switched off and confirmed.
        TRY(ExpectPartyPacket(*game, PartyRequestHex(2, kCora), kTimeoutMs));
        TRY(ExpectPartyPacket(*game, LootRequestHex(0), kTimeoutMs));
        // Bran takes the lead: the player becomes a member.
        TRY(game->Send(PartyListPacket({kBran, player})));
        // The message must not be sent before the chat window is open to show it.
        TRY(WaitFor(stage, 1));
        TRY(game->Send(PartyMessagePacket(kBran, u"Onward!")));
        TRY(WaitFor(stage, 2));
        TRY(game->Send(WarModePacket(0, 1, 40, 60)));
        // The test stores slid before it sets stage 3, so the value read after this wait is the
        // dragged one. The second slider is not touched and must come back as 60.
        TRY(WaitFor(stage, 3));
        TRY(ExpectPartyPacket(*game, WarModeHex(0, 1, static_cast<std::uint8_t>(slid.load()), 60),
                              kTimeoutMs));
        return {};
    });
    Connect();

    // The invitation and the list are separate packets, so the wait asks for the effect of both.
    ASSERT_TRUE(PollUntil([] { return Party().count == 3 && Party().invitationPending; })) << ShardError();
    EXPECT_EQ(Party().invitingLeader, kBran);
    ASSERT_TRUE(Party().isLeader);
    // The script sends no names, so they are filled in by hand. The indexes follow the list: 0 is
    // the player, 1 Bran, 2 Cora.
    Party().SetName(0, "Tester");
    Party().SetName(1, "Bran");
    Party().SetName(2, "Cora");
    PartyGump* manifest = OpenPartyGump();
    ASSERT_NE(manifest, nullptr);
    LeavePicture("party_manifest_leader");

    // Tell Bran: the speech line is prepared for a private party line.
    ClickButton(*manifest, PartyGump::kTell + 1);
    // Bran has index 1 and appears as 2, because the speech line counts members from one.
    EXPECT_EQ(InputWindow()->Text(), u"2 ");
    EXPECT_EQ(InputWindow()->Mode(), SpeechMode::Party);
    Config().unicodeSpeech = false;
    GetLoginLink().inGame = true;
    // The carriage return sends the line, and the speech line must be empty afterwards.
    for (char16_t c : std::u16string(u"hi\r")) InputWindow()->OnChar(c);
    EXPECT_EQ(InputWindow()->Text(), u"");
    ClickButton(*manifest, PartyGump::kKick + 2);
    // Checked without polling in between: the client drops Cora at the click and does not wait for
    // a new list.
    EXPECT_FALSE(Party().IsMember(kCora));
    Click(*manifest->LootToggle(), 4, 4);
    EXPECT_FALSE(manifest->LootToggleOn());
    ClickButton(*manifest, PartyGump::kOk);
    EXPECT_EQ(CGumpManager::partyGump, nullptr);

    // The change of leader arrives with the second list, which the script sends once it has
    // received the tell, the kick and the loot request.
    ASSERT_TRUE(PollUntil([] { return !Party().isLeader; })) << ShardError();
    // The order of the members has changed, so index 0 is now Bran and the names are set anew.
    Party().SetName(0, "Bran");
    Party().SetName(1, "Tester");
    manifest = OpenPartyGump();
    // A plain member gets no kick button, not even beside the leader.
    EXPECT_EQ(manifest->KickButton(0), nullptr);
    LeavePicture("party_manifest_member");
    DeleteGump(manifest);

    CPartyChatGump* chat = OpenPartyChatGump();
    ASSERT_NE(chat, nullptr);
    stage = 1;
    // Two lines are awaited because the window already holds one; Bran's message is at index 1.
    ASSERT_TRUE(PollUntil([chat] { return chat->Text().m_lines.size() == 2; })) << ShardError();
    EXPECT_EQ(chat->Text().m_lines[1].text, u"[Bran]: Onward!");
    chat->Resize(260, 120, 0);
    LeavePicture("party_chat");
    DeleteGump(chat);

    auto* fighting = CreateGump<CFightingGump>(nullptr, 100, 100);
    LeavePicture("fighting_style_default");
    // Closed before the server sends the new style, so the window opened further down has to take
    // its values from the stored style.
    DeleteGump(fighting);
    stage = 2;
    ASSERT_TRUE(PollUntil([] { return TheFightingStyle().style == 1; })) << ShardError();
    fighting = CreateGump<CFightingGump>(nullptr, 100, 100);
    // Style 1 shows the sliders, and 40 and 60 are the numbers from the script's war-mode packet.
    EXPECT_TRUE(fighting->m_slider1->m_visible);
    EXPECT_EQ(CFightingGump::SliderValue(*fighting->m_slider1), 40);
    EXPECT_EQ(CFightingGump::SliderValue(*fighting->m_slider2), 60);
    LeavePicture("fighting_style_custom");
    // The first thumb dragged twenty pixels to the right.
    CThumbGump& thumb = *fighting->m_slider1;
    Press(thumb, 2, 2);
    const std::int32_t before = thumb.m_x;
    // The target is worked out from the thumb's place before the move: the point grabbed at 2 plus
    // 20 pixels to the right, at the same height.
    std::int32_t x = 2 + 20, y = 2;
    thumb.GumpToScreenCoords(x, y);
    MouseManager::SetMousePosition(x, y);
    // Setting the position does not move the thumb by itself; the drag is carried out in this
    // update.
    MouseManager::Update();
    // The thumb has already moved by 20, so its local point 2, 2 is the screen point where the
    // mouse now is, and the release adds no further movement.
    Release(thumb, 2, 2);
    EXPECT_EQ(thumb.m_x, before + 20);
    // Stored before stage 3 is set, because the script reads it as soon as that wait ends.
    slid = CFightingGump::SliderValue(thumb);
    CButtonGump* ok = nullptr;
    // The button is found by its art, 2128, and the search stops at the first match.
    for (CGump* c = fighting->m_firstChild; c != nullptr && ok == nullptr; c = c->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(c); b && b->m_artId == 2128) ok = b;
    ASSERT_NE(ok, nullptr);
    Click(*ok, 5, 5);
    EXPECT_EQ(CGumpManager::fightingGump, nullptr);
    stage = 3;
    // The condition never holds; the call is there to keep the client polling, so that the last
    // packet gets out and the script can finish.
    PollUntil([] { return false; });
    // Join returns the script's outcome, so a packet that differed by one byte fails the test here
    // with the shard's message.
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

}  // namespace

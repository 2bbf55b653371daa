// Over the test shard: the queue's count and a call for an offline customer on a map past the
// named ones open the queue box; a right click opens its menu, "Follow" and a "Done" code are
// picked by clicks, and a second call is escalated with typed text; a call on another shard the
// client is connected to teleports. The shard reads every packet the client sends.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shared/base/gumps/EscalateGump.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/PopupMenuGump.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
#include "support/datagen/FontsUnicode.h"
#include "support/testshard/HelpQueuePackets.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
using Bytes = std::vector<std::uint8_t>;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// Given to both the client's NetSettings and the test shard, since the two ends must use the same
// keys for the login to be readable.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

// Two sides run at once: a script on the test shard sends packets and checks the answers, while
// the test body plays the user with mouse and keys. The client's network work goes on inside
// PollUntil, so what a click queues may leave only at the next poll. An error on the shard's side
// ends its script, and its message reaches the test through Join or ShardError.
class HelpQueueOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        // The shard must be listening before a test asks for LoginPort and connects.
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        RegisterHandlers();
        // Follows RegisterHandlers so that these two replace the usual handlers, and the login
        // passes both lists without anyone picking from them.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
        CGumpManager::startup();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        InstallHelpQueue();
    }
    void TearDown() override {
        // Stop comes before Join so that a script still waiting for a packet, say after a failed
        // assertion, does not hold up the teardown.
        m_shard.Stop();
        (void)m_shard.Join();
        ResetHelpQueue();
        // The hooks are global to HTMLBox and would otherwise stay in place for the next test.
        HTMLBox::Hooks() = {};
        CGumpManager::shutdown();
        MouseManager::shutdown();
        UnloadUnicodeFont();
        CDHDCache::shutdown();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    bool PollUntil(const std::function<bool()>& done) {
        // Twice the shard's own limit, 60000 ms against 30000, so a shard step that times out
        // fails first and ShardError can name the packet it missed.
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    std::string ShardError() {
        // Asked before Join, which would wait for a script that is still running.
        if (!m_shard.Finished()) return "the shard still waits";
        const velmor::Status result = m_shard.Join();
        return result.ok() ? std::string("the shard finished") : result.error().message;
    }
    static void Click(std::int32_t x, std::int32_t y, bool right = false) {
        // The position is set and Update run before the button goes down, so the manager already
        // knows what lies under the pointer when the press arrives.
        MouseManager::SetMousePosition(x, y);
        MouseManager::Update();
        if (right) {
            MouseManager::OnRButtonDown(x, y);
            MouseManager::OnRButtonUp(x, y);
        } else {
            MouseManager::OnLButtonDown(x, y);
            MouseManager::OnLButtonUp(x, y);
        }
    }
    // Opens the queue box's menu with a right click on the box's picture.
    static PopupMenuGump* OpenMenu() {
        if (queueBox == nullptr) return nullptr;
        // Looks for a drawn pixel because zero pixels count as empty here. The scan starts 4
        // pixels in and stops 40 short of the right edge; m_pitch, not the width, is the step from
        // row to row.
        const PixelBlock& frame = *queueBox->m_frames[0];
        for (std::int32_t y = 4; y < frame.height; ++y)
            for (std::int32_t x = 4; x < frame.width - 40; ++x)
                if (frame.pixels[static_cast<std::size_t>(y) * queueBox->m_pitch + x] != 0) {
                    // Frame positions become screen positions by adding the box's corner: pixel
                    // (4, 6) of a box at (100, 50) is clicked at (104, 56). Only the first drawn
                    // pixel is tried, and the cast gives null if the front gump is not a menu.
                    Click(queueBox->ScreenRect().left + x, queueBox->ScreenRect().top + y, true);
                    return dynamic_cast<PopupMenuGump*>(CGumpManager::firstGump);
                }
        return nullptr;
    }
    // Picks line `row` of the submenu of line `submenuRow` by moving onto both and clicking.
    static void Pick(PopupMenuGump* menu, std::int32_t submenuRow, std::int32_t row) {
        const ClipRect r = menu->ScreenRect();
        Click(r.left + 10, r.top + menu->RowTop(submenuRow) + 4);
        // The submenu exists only once the pointer has been on its line, so it is fetched after
        // the first click. If it did not open, the pick ends quietly and the caller's later checks
        // fail.
        PopupMenuGump* submenu = menu->OpenSubmenuGump();
        if (submenu == nullptr) return;
        const ClipRect s = submenu->ScreenRect();
        Click(s.left + 10, s.top + submenu->RowTop(row) + 4);
    }

    testshard::TestShard m_shard{kKeys};
};

// The next client packet of `id`, skipping others (what entering the world sends).
velmor::Result<Bytes> NextOf(testshard::ShardPeer& game, std::uint8_t id) {
    // Skipped packets are gone for good, so a script must ask for packets in the order the client
    // sends them. The limit of 32 turns an endless run of other packets into an error, and a
    // timeout is passed on by TRY.
    for (int skipped = 0; skipped < 32; ++skipped) {
        Bytes got = TRY(game.ExpectPacket(kTimeoutMs));
        if (!got.empty() && got[0] == id) return got;
    }
    return velmor::MakeError("no packet " + std::to_string(id) + " among the client's");
}
// The text of a unicode speech packet.
std::string SpeechText(const Bytes& packet) {
    std::string text;
    for (std::size_t i = 12; i + 1 < packet.size(); i += 2) {
        if (packet[i] == 0 && packet[i + 1] == 0) break;
        text.push_back(static_cast<char>(packet[i + 1]));
    }
    return text;
}
velmor::Status ExpectSaid(testshard::ShardPeer& game, const std::string& text) {
    const Bytes got = TRY(NextOf(game, 0xAD));
    // Other packet ids are skipped, but the first speech packet found must be the expected one.
    if (SpeechText(got) != text)
        return velmor::MakeError("said '" + SpeechText(got) + "', expected '" + text + "'");
    return {};
}
velmor::Status ExpectCommand(testshard::ShardPeer& game, const std::string& hex) {
    const Bytes got = TRY(NextOf(game, 0x12));
    if (testsupport::HexBytes(got) != hex)
        return velmor::MakeError("got " + testsupport::HexBytes(got) + ", expected " + hex);
    return {};
}
velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    return testsupport::WaitFor(stage, wanted, kTimeoutMs);
}
}  // namespace

// The stage counter keeps the two sides in step: the test raises it after its checks on a call,
// and the script waits for it before going on.
TEST_F(HelpQueueOverShard, ACallIsFollowedClosedAndAnotherEscalatedByteForByte) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = testshard::kWorldPlayer;
        confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
        Bytes world = testshard::LoginConfirmPacket(confirm);
        for (const Bytes& p : {testshard::QueueCountPacket(2), [] {
                                   testshard::QueueEntry offline;
                                   // This serial is 4294967295 in decimal, the number expected in
                                   // the follow command below.
                                   offline.customerSerial = 0xFFFFFFFF;
                                   offline.map = 3;
                                   offline.anyShard = 1;
                                   return testshard::QueueEntryPacket(offline);
                               }()})
            world.insert(world.end(), p.begin(), p.end());
        // The login confirmation, the count and the call leave in one send, so the client may have
        // to split all three out of a single read.
        TRY(game->Send(world));
        // "Follow" of the offline customer; then "&Stuck In Map", result 2.
        TRY(ExpectSaid(*game, "=fl #4294967295"));
        // Closing the call turns the follow back to the player's own serial first. The order is
        // tested too: had a command gone out earlier, the search for speech would have skipped it
        // and the next step would not find it.
        TRY(ExpectSaid(*game, "=fl #" + std::to_string(testshard::kWorldPlayer)));
        TRY(ExpectCommand(*game, "12000E6B7669736C697374203000"));
        TRY(ExpectCommand(*game, "120006DB3200"));
        // Holds back the second call until the test has seen the first box close.
        TRY(WaitFor(stage, 1));
        testshard::QueueEntry second;
        second.anyShard = 1;
        TRY(game->Send(testshard::QueueEntryPacket(second)));
        // "&Escalate" and the typed text.
        TRY(ExpectSaid(*game, "=fl #" + std::to_string(testshard::kWorldPlayer)));
        TRY(ExpectCommand(*game, "120011EF31340000084800650079000D00"));
        TRY(WaitFor(stage, 2));
        testshard::QueueEntry elsewhere;
        elsewhere.shard = "Far Shard";
        TRY(game->Send(testshard::QueueEntryPacket(elsewhere)));
        const Bytes tp = TRY(NextOf(*game, 0xAD));
        unsigned x = 0, y = 0;
        char f = 0;
        if (std::sscanf(SpeechText(tp).c_str(), "=tp (%u %u) %c", &x, &y, &f) != 3 || x < 6000 || x > 6014 ||
            y < 2000 || y > 2014 || f != 'f')
            return velmor::MakeError("teleport '" + SpeechText(tp) + "'");
        TRY(WaitFor(stage, 3));
        return {};
    });

    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));

    ASSERT_TRUE(PollUntil([] { return queueBox != nullptr; })) << ShardError();
    EXPECT_EQ(currentCall.customerSerial, 0xFFFFFFFFu);
    PopupMenuGump* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    Pick(menu, 0, 5);  // "&Player" / "Follow"
    // The menu is opened afresh for each pick, while the box itself stays open after "Follow".
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    Pick(menu, 2, 2);  // "&Done" / "&Stuck In Map"
    EXPECT_EQ(queueBox, nullptr);
    stage = 1;

    ASSERT_TRUE(PollUntil([] { return queueBox != nullptr; })) << ShardError();
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    Pick(menu, 2, 14);  // "&Done" / "&Escalate"
    CEscalateGump* form = dynamic_cast<CEscalateGump*>(CGumpManager::firstGump);
    ASSERT_NE(form, nullptr);
    // Choosing "&Escalate" only opens the form; the box stays until the form is sent.
    EXPECT_NE(queueBox, nullptr);
    // A click into the text field gives the form the focus, without which the keys below would go
    // elsewhere.
    Click(form->m_x + 60, form->m_y + 150);
    ASSERT_EQ(CGumpManager::focusGump, form);
    // The return is part of the typed text and must not close the form, whose position is read
    // again on the next line.
    for (char16_t c : std::u16string(u"Hey\r")) CGumpManager::focusGump->HandleKey(c);
    Click(form->m_x + 65 + 5, form->m_y + 240 + 5);  // send
    EXPECT_EQ(queueBox, nullptr);
    stage = 2;

    // Must be listed before the next poll, when the far call may arrive; otherwise the client
    // would say it is not connected instead of teleporting.
    Connections::Append(nullptr).name = "Far Shard";
    ASSERT_TRUE(PollUntil([] { return currentCall.callShard == "Far Shard"; })) << ShardError();
    EXPECT_EQ(queueHighlightSerial, 0x77u) << "the escalated call's caller stays highlighted";
    stage = 3;
    // The teleport goes out with the next polls.
    PollUntil([&] { return m_shard.Finished(); });
    // Mismatches found by the script, such as a wrong byte in a command, come out here as its
    // error message.
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

// Over the test shard: containers filled and a refused lift put back, both prompts answered in
// their own form, a target request answered by a click and by Escape, and a trade from an
// ignored player refused with the close form, and only a web address over http opened; the
// shard checks the client's bytes exactly.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Process.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
#include "support/datagen/TileData.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
using Clock = std::chrono::steady_clock;
using testshard::Wire;
using Bytes = std::vector<std::uint8_t>;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// Given both to the shard and to the client's settings; the two ends have to agree on them for the
// scrambled login to be read.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
// The box is an item in the world and the mobile is both the trade partner and the ignored
// speaker. The shard's script and the client's checks share these serials.
constexpr std::uint32_t kBox = 0x40000020;
constexpr std::uint32_t kMobile = 0x200;

// One nineteen-byte record of a contents packet, placing an item in the box. Wire demands an id,
// so a zero byte leads the result and the caller has to drop it.
Bytes ContentRecord(std::uint32_t serial, std::uint16_t x) {
    return Wire(0, false).u32(serial).u16(0x0EED).u8(0).u16(1).u16(x).u16(7).u32(kBox).u16(0).done();
}

// Runs the client on the test's thread against a scripted shard. The client advances only while
// PollUntil pumps its connections, whereas the shard's script blocks on its own reads and waits.
class WindowHandlersOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        // The shard has to be listening before the test asks for its port and connects.
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        RegisterHandlers();
        // These two replace the handlers just registered, so the server and character lists are
        // answered without login windows and the client walks into the world by itself.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        // The test waits for this record to become non-empty, so an address left by an earlier
        // test would end that wait at once.
        plat::clearRecordedUrls();
        CObjectManager::LoadTileData();
        CreateInputWindow();
        // The name and serial both match the trade packet the script sends, which makes the client
        // refuse it.
        SpeechIgnoreList.entries = {{"Mallory", kMobile}};
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    void TearDown() override {
        // The script is stopped and joined before the client's windows and objects go. Its result
        // is dropped here because the test has already judged it or has failed earlier.
        m_shard.Stop();
        (void)m_shard.Join();
        DestroyInputWindow();
        SpeechIgnoreList.entries.clear();
        ResetTargetHandlerData();
        // The hub holds addresses of this fixture's members, so they are taken out before the
        // members are destroyed.
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        plat::clearRecordedUrls();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    // Polls the connections until `done` holds or the shard gives up; false on a time-out.
    bool PollUntil(const std::function<bool()>& done) {
        // Sixty seconds against the thirty the shard gives each step: when a step hangs, the shard
        // gives up first and ShardError can name the step.
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    // Why the shard's script ended early, for a failed wait.
    std::string ShardError() {
        // Join is called only for a finished script, so composing the failure text never blocks.
        if (!m_shard.Finished()) return "the shard still waits";
        const velmor::Status result = m_shard.Join();
        return result.ok() ? std::string("the shard finished") : result.error().message;
    }
    // Lists the box as serial@x, such as "40000101@10", sorted so that the order of the
    // container's links does not matter. It is empty while the box is unknown, which lets a wait
    // call it before the world has arrived. Cutting two characters removes the zero id byte from
    // the hex.
    std::vector<std::string> Contents() {
        std::vector<std::string> found;
        if (CContainerObj* box = AsContainer(CObjectManager::FindObj(kBox)))
            for (CObj* o = box->m_contents; o != nullptr; o = o->m_placedLinks.next)
                found.push_back(testsupport::HexBytes(Wire(0, false).u32(o->Serial()).done()).substr(2) +
                                "@" + std::to_string(o->m_x));
        std::sort(found.begin(), found.end());
        return found;
    }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
};

// The shard reads the client's packets up to the one of the expected id (what entering the world
// sends comes first) and compares it byte for byte.
velmor::Status ExpectExactly(testshard::ShardPeer& game, const std::string& hex) {
    // The expected packet's first two hex digits are its id: "9A00..." waits for 0x9A.
    const auto id = static_cast<std::uint8_t>(std::stoi(hex.substr(0, 2), nullptr, 16));
    Bytes got;
    for (int skipped = 0; got.empty() || got[0] != id; ++skipped) {
        // At most sixteen packets are read for one expectation. Without the bound, a client that
        // keeps sending other packets would hold the script here.
        if (skipped == 16) return velmor::MakeError("no packet " + hex.substr(0, 2) + " among the client's");
        got = TRY(game.ExpectPacket(kTimeoutMs));
    }
    if (testsupport::HexBytes(got) != hex)
        return velmor::MakeError("got " + testsupport::HexBytes(got) + ", expected " + hex);
    return {};
}

// Called on the shard's side to wait for the client. A higher stage also satisfies it, and the
// deadline ends the script if the client's test has stopped early.
velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (stage < wanted) {
        if (Clock::now() > deadline)
            return velmor::MakeError("the client never reached stage " + std::to_string(wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}
}  // namespace

TEST_F(WindowHandlersOverShard, ContainersPromptsTargetsAndTradesAnsweredByteForByte) {
    // Shared by both sides: 1 means the client holds an item and may be refused, 2 means it has
    // opened the web address and the script may end.
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = testshard::kWorldPlayer;
        confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
        // The world goes out as one block in a fixed order: the player first, then the box and the
        // mobile, then the contents, whose records name the box as their container.
        Bytes world = testshard::LoginConfirmPacket(confirm);
        for (const Bytes& p :
             {testshard::WorldItemPacket(
                  {.serial = kBox, .graphic = datagen::sample::kBackpack, .place = {1000, 1001, 0, 0}}),
              testshard::MobileIncomingPacket({.serial = kMobile, .place = {1003, 1000, 0, 0}}, {})})
            world.insert(world.end(), p.begin(), p.end());
        // The count is written first and the two records are appended by hand, so the length Wire
        // filled in covers just 5 bytes. It is patched below to 5 + 2 * 19 = 43, high byte first.
        Wire contents(0x3C, true);
        contents.u16(2);
        Bytes packet = contents.done();
        for (const Bytes& r : {ContentRecord(0x40000101, 10), ContentRecord(0x40000102, 20)})
            packet.insert(packet.end(), r.begin() + 1, r.end());
        packet[1] = static_cast<std::uint8_t>(packet.size() >> 8);
        packet[2] = static_cast<std::uint8_t>(packet.size());
        world.insert(world.end(), packet.begin(), packet.end());
        TRY(game->Send(world));

        // A refusal needs a lift to undo, so the script holds it back until the client reports
        // one.
        TRY(WaitFor(stage, 1));  // the client picked an item up
        TRY(game->Send(Wire(0x27, false).u8(0).done()));
        TRY(game->Send(Wire(0x9A, true).u32(0x40000010).u32(7).u32(0).text("Name?", 6).done()));
        // Nineteen bytes (0013): the prompt's serial and id come back unchanged, then 1 for an
        // answer given, then "Bob" with its terminator.
        TRY(ExpectExactly(*game, "9A0013400000100000000700000001426F6200"));
        TRY(game->Send(Wire(0xC2, true).u32(kMobile).u32(9).u32(0).text("ENU", 4).u16(0x4E00).done()));
        // The wide form has 23 bytes (0017): a language field of four zero bytes stands before the
        // text, and "Hi" goes low byte first, 48 00 69 00, without a terminator.
        TRY(ExpectExactly(*game, "C200170000020000000009000000010000000048006900"));
        TRY(game->Send(Wire(0x6C, false).u8(0).u32(0x11223344).u8(2).zeros(12).done()));
        // The click on the player repeats the cursor's id and flag 2, then gives serial 0x100, the
        // place 1000,1000 (03E8 twice), height 0 and body 0x190.
        TRY(ExpectExactly(*game,
                          "6C001122334402000001"
                          "0003E803E800000190"));
        TRY(game->Send(Wire(0x6C, false).u8(1).u32(0x11223345).u8(3).zeros(12).done()));
        // Escape answers in the same nineteen bytes, with serial 0, FFFF for both coordinates and
        // graphic 0.
        TRY(ExpectExactly(*game, "6C00112233450300000000FFFFFFFF00000000"));
        TRY(game->Send(
            Wire(0x6F, true).u8(0).u32(kMobile).u32(kBox).u32(0x40000099).u8(1).text("Mallory", 8).done()));
        // The close form has seventeen bytes: action 1 and the box's serial, with the rest zero.
        // The partner's serial does not appear in it.
        TRY(ExpectExactly(*game, "6F00110140000020000000000000000000"));
        // A file address opens nothing; a bare "www." one opens over http.
        TRY(game->Send(Wire(0xA5, true).text("file:///etc/passwd", 19).done()));
        // Sent second on purpose: had the file address opened something, it would already stand
        // first in the record the client compares.
        TRY(game->Send(Wire(0xA5, true).text("www.velmor.test/news", 21).done()));
        TRY(WaitFor(stage, 2));
        return {};
    });

    // The connection is made current and connected before it joins the list. The account login
    // then sets the shard's script going, and what follows is driven by the waits below.
    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));

    ASSERT_TRUE(PollUntil([&] { return Contents().size() == 2; })) << ShardError();
    EXPECT_EQ(Contents(), (std::vector<std::string>{"40000101@10", "40000102@20"}));
    // Lifting takes the item out of the box at once, before the server has agreed, so one item is
    // left.
    CObjectManager::GetObject(CObjectManager::FindObj(0x40000101), 0);
    ASSERT_EQ(Contents().size(), 1u);
    // Released only after the item is held and the list was seen with one entry. The wait for two
    // entries below can then be met only by the refusal putting it back.
    stage = 1;
    ASSERT_TRUE(PollUntil([&] { return Contents().size() == 2; })) << ShardError();
    EXPECT_EQ(Contents(), (std::vector<std::string>{"40000101@10", "40000102@20"}));

    ASSERT_TRUE(PollUntil([&] { return InputWindow()->Prompt().pending; })) << ShardError();
    // Answering has to clear the pending mark, since the next wait looks at the same mark to
    // notice the second prompt. The window itself picks the reply's form from the kind of prompt
    // that is open.
    InputWindow()->SendPromptResponse(1, "Bob");
    ASSERT_TRUE(PollUntil([&] { return InputWindow()->Prompt().pending; })) << ShardError();
    InputWindow()->SendPromptResponse(1, "Hi");
    ASSERT_TRUE(PollUntil([&] { return InstalledTargetResponse() != nullptr; })) << ShardError();
    // Calls the installed response with the player, as a click on the player would.
    InstalledTargetResponse()(ThePlayer());
    // Waits for the new cursor's id instead of an installed response, because the id tells the
    // second request from the first, 0x11223344.
    ASSERT_TRUE(PollUntil([&] { return PendingTarget().cursorId == 0x11223345; })) << ShardError();
    SendTargetCancelPacket();
    ASSERT_TRUE(PollUntil([&] { return !plat::recordedUrls().empty(); })) << ShardError();
    EXPECT_EQ(plat::recordedUrls(), std::vector<std::string>{"http://www.velmor.test/news"});
    stage = 2;

    // Byte mismatches are found on the shard's side and surface here as the script's error.
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

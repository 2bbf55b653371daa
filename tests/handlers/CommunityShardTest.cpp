// Over the test shard: a board opened by 0x71 with a thread and its reply, the thread unfolded
// and the reply double-clicked, the message read, removed, replied to and the reply posted; the
// player's profile by 0xB8 typed into and closed; a tip by 0xA6 and its next pressed; a message
// put into the open board; speech, 8-bit and wide, landing in the open journal window. The
// shard checks the client's 0x71 sub-commands 4, 3, 6 and 5, the profile update and the 0xA7
// byte for byte.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Process.h"
#include "shared/base/app/AppWorldServices.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/gumps/TextGump.h"
#include "shared/base/gumps/TipsGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/TileData.h"
#include "support/testshard/SpeechScript.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
using Clock = std::chrono::steady_clock;
using testshard::Wire;
using Bytes = std::vector<std::uint8_t>;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// Both ends get these keys: SetUp puts them into the client's settings and m_shard is constructed
// with them. Were they to differ, the login packets could not be read.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
// One serial plays two parts: the container that the world packet places and the content records
// name as their parent, and the board that the 0x71 packets open.
constexpr std::uint32_t kBox = 0x40000020;
constexpr std::uint32_t kMobile = 0x200;

// The leading 0 byte holds the place of a packet id. The 0x3C list skips it and appends the
// remaining 19 bytes, while the single-item packet overwrites it with 0x25.
Bytes ContentRecord(std::uint32_t serial, std::uint16_t x) {
    return Wire(0, false).u32(serial).u16(0x0EED).u8(0).u16(1).u16(x).u16(7).u32(kBox).u16(0).done();
}

// Runs the real client code against a TestShard whose script runs on a thread of its own. The test
// body drives the client and polls; the script sends packets and checks the answers.
class CommunityOverShard : public ClientFixture {
protected:
    // The gump art has to be in the install directory before the app and the CDHD cache start,
    // because the board takes its icon sizes from it.
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        datagen::WriteSampleGumpArt(install);
        StartApp();
        // The board's icons are measured from the gump art.
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        RegisterHandlers();
        // Set after RegisterHandlers so that these two stand in for the handlers of the same ids;
        // they answer the server and character lists without a login window.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        // The hub keeps plain pointers to fixture members here, so TearDown has to clear them
        // before the fixture is destroyed.
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        plat::clearRecordedUrls();
        CObjectManager::LoadTileData();
        CreateInputWindow();
        // The ignored name and serial match neither "Bob" nor kSpeaker, so the speech of the test
        // has to pass a filled ignore list.
        SpeechIgnoreList.entries = {{"Mallory", kMobile}};
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    // The shard is stopped and joined before the hub's services and the object manager go, and the
    // settings are reset last, after the base fixture has shut down.
    void TearDown() override {
        CDHDCache::shutdown();
        m_shard.Stop();
        (void)m_shard.Join();
        DestroyInputWindow();
        SpeechIgnoreList.entries.clear();
        ResetTargetHandlerData();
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
        // Twice the limit of a single shard step: a step that starts waiting together with the
        // client runs out first, and ShardError can then name it.
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    // Why the shard's script ended early, for a failed wait.
    std::string ShardError() {
        // Join is left for a finished script, so that composing a failure message does not itself
        // wait for the shard.
        if (!m_shard.Finished()) return "the shard still waits";
        const velmor::Status result = m_shard.Join();
        return result.ok() ? std::string("the shard finished") : result.error().message;
    }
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
    // The first two hex digits are the packet id: "71000C03..." gives 0x71.
    const auto id = static_cast<std::uint8_t>(std::stoi(hex.substr(0, 2), nullptr, 16));
    Bytes got;
    // Packets of other ids are read and thrown away, so expectations must stand in the order the
    // client sends. At most 16 packets are read, the wanted one included. The first packet with
    // the right id ends the loop, and a second 0x71 is never tried when the first one differs.
    for (int skipped = 0; got.empty() || got[0] != id; ++skipped) {
        if (skipped == 16) return velmor::MakeError("no packet " + hex.substr(0, 2) + " among the client's");
        got = TRY(game.ExpectPacket(kTimeoutMs));
    }
    if (testsupport::HexBytes(got) != hex)
        return velmor::MakeError("got " + testsupport::HexBytes(got) + ", expected " + hex);
    return {};
}

// Runs on the shard's thread while the test body raises the stage. A later stage than the wanted
// one also ends the wait, and a client that failed early costs no more than kTimeoutMs.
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

namespace {
// kFirst opens the thread and kReply names it as parent. kLater is absent from the first content
// list and reaches the board only once it is open.
constexpr std::uint32_t kFirst = 0x40000101, kReply = 0x40000102, kLater = 0x40000103;
constexpr std::uint32_t kSpeaker = 0x201;

// 0x1C, 8-bit speech.
Bytes AsciiSpeech(std::uint32_t serial, const std::string& name, const std::string& text) {
    // The name fills a fixed field of 30 bytes, whereas the text is as long as it needs plus its
    // zero: "plain words" takes 12 bytes.
    return Wire(0x1C, true)
        .u32(serial)
        .u16(400)
        .u8(0)
        .u16(52)
        .u16(3)
        .text(name, 30)
        .text(text, text.size() + 1)
        .done();
}

// Sub-command 1, one line of the board's list. A parent of 0 starts a thread; any other value
// hangs the message under that one.
Bytes Summary(std::uint32_t message, std::uint32_t parent, const std::string& author,
              const std::string& subject, const std::string& time) {
    Wire w(0x71, true);
    w.u8(1).u32(kBox).u32(message).u32(parent);
    // Each text is preceded by its size with the closing zero counted, so "Al" is sent as 3, 'A',
    // 'l', 0.
    for (const std::string* t : {&author, &subject, &time})
        w.u8(static_cast<std::uint8_t>(t->size() + 1)).text(*t, t->size() + 1);
    return w.done();
}

// Windows of an earlier run in the same program go first, and this test's go with it.
void DeleteTopLevelGumps() {
    while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
}

// Looks only along the top-level chain, not into child gumps, and gives the first window of type T
// or null.
template <typename T>
T* TopLevel() {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* t = dynamic_cast<T*>(g)) return t;
    return nullptr;
}
}  // namespace

// The client's actions below have to follow the order of the script's ExpectExactly calls: the
// request for kLater, the request for kReply, the removal, the posted reply, the profile and the
// tip.
TEST_F(CommunityOverShard, ABoardAProfileAndATipAnsweredByteForByte) {
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
    DeleteTopLevelGumps();
    AppWorldServices world;  // outlives the windows the end of the test deletes
    // A destructor does the clean-up so that it also runs when an ASSERT leaves the test early.
    // Declared after `world`, it runs first: the windows go while the services and fonts still
    // exist, and the hub's pointer is cleared before `world` ends.
    struct Fonts {
        ~Fonts() {
            DeleteTopLevelGumps();
            ServiceHub().world = nullptr;
            GumpFactoryTable().journal = nullptr;
            TextManager::WindowHooks() = JournalWindowHooks{};
            FontManager::shutdown();
            UnloadUnicodeFont();
        }
    } fonts;
    // Written by the test body and read by the script on the other thread, hence atomic.
    std::atomic<int> stage{0};
    // A failing TRY ends the script at that step, and its error is what Join hands to the test.
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = testshard::kWorldPlayer;
        confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
        Bytes world = testshard::LoginConfirmPacket(confirm);
        const Bytes box = testshard::WorldItemPacket(
            {.serial = kBox, .graphic = datagen::sample::kBackpack, .place = {1000, 1001, 0, 0}});
        // Player, box and contents travel in this order in one buffer: the content records name
        // kBox as parent, so the box has to be there first.
        world.insert(world.end(), box.begin(), box.end());
        Wire contents(0x3C, true);
        contents.u16(2);
        Bytes packet = contents.done();
        for (const Bytes& r : {ContentRecord(kFirst, 10), ContentRecord(kReply, 20)})
            packet.insert(packet.end(), r.begin() + 1, r.end());
        // The length written by done() covers just the 5 bytes of the empty list. With two records
        // of 19 bytes it becomes 43, so bytes 1 and 2 are written again.
        packet[1] = static_cast<std::uint8_t>(packet.size() >> 8);
        packet[2] = static_cast<std::uint8_t>(packet.size());
        world.insert(world.end(), packet.begin(), packet.end());
        TRY(game->Send(world));
        TRY(WaitFor(stage, 1));  // the client is in the world and knows who it is

        TRY(game->Send(Wire(0x71, true).u8(0).u32(kBox).text("Town board", 11).done()));
        TRY(game->Send(Summary(kFirst, 0, "Al", "Hello", "day 1")));
        TRY(game->Send(Summary(kReply, kFirst, "Me", "Thanks", "day 2")));
        // After the serial come an 8-bit name and two zero-terminated wide texts, "Joined" and
        // "Hi". The second is the one the client edits and sends back.
        Wire profile(0xB8, true);
        profile.u32(testshard::kWorldPlayer).text("Sir Test", 9);
        for (char16_t c : std::u16string(u"Joined")) profile.u16(c);
        profile.u16(0).u16('H').u16('i').u16(0);
        TRY(game->Send(profile.done()));
        TRY(game->Send(Wire(0xA6, true).u8(0).u32(5).u16(5).text("A tip", 5).done()));
        // A message put into the open board: the client asks for it.
        Bytes later = ContentRecord(kLater, 30);
        // With its id filled in, the same record is a complete packet that adds one item to a
        // container.
        later[0] = 0x25;
        TRY(game->Send(later));
        TRY(game->Send(
            testshard::MobileIncomingPacket({.serial = kSpeaker, .place = {1001, 1001, 0, 0}}, {})));
        // The 8-bit line is sent before the wide one; the journal checks below count on that
        // order.
        TRY(game->Send(AsciiSpeech(kSpeaker, "Bob", "plain words")));
        TRY(game->Send(testshard::UnicodeSpeechPacket(kSpeaker, 0, "Bob", u"wide words")));
        // No click causes this request: the arrival of kLater in the open board does. Its length
        // 0x0C is id 1, length 2, sub-command 1 and two serials of 4.
        TRY(ExpectExactly(*game,
                          "71000C03"
                          "40000020"
                          "40000103"));

        // Sent by the double click on the reply's line; the script answers with the full message.
        TRY(ExpectExactly(*game,
                          "71000C03"
                          "40000020"
                          "40000102"));
        Wire message(0x71, true);
        message.u8(2)
            .u32(kBox)
            .u32(kReply)
            .u8(3)
            .text("Me", 3)
            .u8(7)
            .text("Thanks", 7)
            .u8(6)
            .text("day 2", 6);
        // The body is a count of 1 followed by one line with its size, 7 for "Thanks" and its
        // zero.
        message.u16(0).u16(0).u8(0).u8(1).u8(7).text("Thanks", 7);
        TRY(game->Send(message.done()));
        TRY(ExpectExactly(*game,
                          "71000C06"
                          "40000020"
                          "40000102"));
        // The reply joins the thread of the first message.
        TRY(ExpectExactly(*game,
                          "71001D05"
                          "40000020"
                          "40000101"
                          "0B"
                          "52453A205468616E6B7300"
                          "01"
                          "036F6B00"));
        // The text goes back with a count of characters, not bytes, and without a zero: 3, then
        // "Hi!" as three 16-bit units, 18 bytes in the whole packet.
        TRY(ExpectExactly(*game,
                          "B8001201"
                          "00000100"
                          "0001"
                          "0003"
                          "004800690021"));
        TRY(ExpectExactly(*game, "A7000501"));
        return {};
    });

    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    // The whole login runs inside this wait, as polling delivers the packets to their handlers.
    // The box is checked as well because it arrives after the player.
    ASSERT_TRUE(PollUntil([&] {
        return ThePlayer() != nullptr && AsContainer(CObjectManager::FindObj(kBox));
    })) << ShardError();
    // The same name as the author of kReply, whose message window is expected to have a remove
    // button further down.
    Config().playerName = "Me";
    // The journal window and the world's services (speech as barks, the board's requests), as
    // start-up installs them.
    RegisterCommunityWindows();
    ServiceHub().world = &world;
    auto* journal = dynamic_cast<CTextGump*>(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false));
    ASSERT_NE(journal, nullptr);
    // Releases the script only now, when the window factories, the world service and the journal
    // are in place for the packets it sends next.
    stage = 1;

    // Two lines are enough, although three messages are in the box: the script never sends a
    // summary for kLater.
    ASSERT_TRUE(PollUntil([&] {
        CBBGump* board = FindBoardGump(kBox);
        return board != nullptr && board->Lines().size() == 2 && TopLevel<CTipsGump>() != nullptr &&
               FindProfileGump(testshard::kWorldPlayer) != nullptr;
    })) << ShardError();
    // Both speech lines are the journal's newest, and its open window follows them.
    ASSERT_TRUE(PollUntil([&] {
        return TextManager::Lines().size() >= 2 && TextManager::Lines().back().isWide &&
               TextManager::Lines().back().wide.ends_with(u"wide words");
    })) << ShardError();
    EXPECT_TRUE(std::prev(TextManager::Lines().end(), 2)->text.ends_with("plain words"));
    // Finds the lower edge of the newest line: starting above the text area by the part of the
    // first line that is scrolled off, it adds the heights from m_firstLine onward. Earlier lines
    // add nothing.
    const std::int32_t newestEnd = [&] {
        std::int32_t y = journal->m_text.top - journal->m_firstLineOffset;
        bool shown = false;
        for (const JournalLine& line : TextManager::Lines()) {
            shown = shown || &line == journal->m_firstLine;
            if (shown) y += journal->LineHeight(line);
        }
        return y;
    }();
    // The null check matters: without a first line no height is added, and the sum would stay at
    // the top and pass.
    EXPECT_TRUE(newestEnd <= journal->m_text.bottom - 3 && journal->m_firstLine != nullptr)
        << "the newest line ends at " << newestEnd;
    CBBGump* board = FindBoardGump(kBox);
    CBBLineGump* first = board->Lines()[0];
    CBBLineGump* reply = board->Lines()[1];
    // A reply starts folded under its thread, so it is already among the lines but hidden until
    // the icon is clicked.
    EXPECT_FALSE(reply->m_visible);
    first->HandleLButtonDown(3, 3);  // the thread's icon
    first->HandleLButtonUp(3, 3);
    EXPECT_TRUE(reply->m_visible);
    // Two full clicks on one spot with no pause between them count as a double click, which
    // requests the message from the shard.
    for (int click = 0; click < 2; ++click) {
        reply->HandleLButtonDown(60, 5);
        reply->HandleLButtonUp(60, 5);
    }
    ASSERT_TRUE(PollUntil([&] { return !FindMessageGumps(kReply).empty(); })) << ShardError();
    CBBMsgGump* read = FindMessageGumps(kReply).front();
    EXPECT_EQ(read->m_lines, std::vector<std::string>{"Thanks"});
    ASSERT_NE(read->m_removeButton, nullptr);
    // OnRemove has to leave this window alive, since OnReply is called through the same pointer.
    read->OnRemove();
    read->OnReply();
    CBBMsgGump* writing = nullptr;
    // A message still being written has no serial yet, so it is found under 0.
    for (CBBMsgGump* m : FindMessageGumps(0)) writing = m;
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(writing->SubjectText(), "RE: Thanks");
    CGumpManager::SetFocus(writing);
    writing->HandleKey('o');
    writing->HandleKey('k');
    // Posts 29 bytes (0x1D): 12 for the header and the two serials, 1 + 11 for "RE: Thanks", a
    // line count of 1, and 1 + 3 for "ok".
    writing->OnPostMessage();

    CProfileGump* profile = FindProfileGump(testshard::kWorldPlayer);
    EXPECT_TRUE(profile->m_editable);
    // The click puts the caret into the editable text, so that the typed '!' ends up behind "Hi".
    profile->HandleLButtonDown(50, 150);
    profile->HandleLButtonUp(50, 150);
    profile->HandleKey('!');
    // Closing the window is what sends the edited profile; no other call here asks for it.
    DeleteGump(profile);
    TopLevel<CTipsGump>()->RequestNextTip();
    PollConnectionList();

    // The script finishes after its last expected packet or at its first error, so the Status from
    // Join tells the two apart.
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

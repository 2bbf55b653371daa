// Over the test shard: chat message 1005 opens the chat window and a second one keeps it, the
// server's conferences and lines reach it, and the requests the user makes (a join, a typed
// line, the open-chat request with a 30-unit name, the "X" of closing) reach the shard byte
// for byte.
#include <atomic>
#include <chrono>
#include <thread>

#include "app/ServiceFakes.h"
#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
using Clock = std::chrono::steady_clock;
using testsupport::HexBytes;

// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

testshard::Bytes ChatMessage(std::uint16_t number, std::u16string_view first, std::u16string_view second) {
    testshard::Wire w(0xB2, true);
    w.u16(number).text("ENU", 4);
    for (char16_t c : first) w.u16(c);
    w.u16(0);
    for (char16_t c : second) w.u16(c);
    w.u16(0);
    return w.done();
}

testshard::Bytes ChatLine(std::uint16_t type, std::u16string_view text) {
    testshard::Wire w(0xB3, true);
    w.text("ENU", 4).u16(type);
    for (char16_t c : text) w.u16(c);
    w.u16(0);
    return w.done();
}

std::string Request(std::u16string_view text) {
    std::string code = LanguageManager::getUserLanguageCodeString();
    code.resize(3);
    testshard::Wire w(0xB3, true);
    w.text(code, 4);
    for (char16_t c : text) w.u16(c);
    w.u16(0);
    return HexBytes(w.done());
}

class ChatOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        RegisterHandlers();
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().world = &m_world;
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
        Config().translationServerAutomatic = false;
        LanguageSources sources;
        sources.systemLanguageCode = [] { return std::string("enu"); };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        LanguageManager::startup();
        InstallChatWindow();
    }
    void TearDown() override {
        if (auto* window = dynamic_cast<ChatGump*>(CurrentChatWindow())) DeleteGump(window);
        GetChatWindowHooks() = {};
        LanguageManager::shutdown();
        LanguageManager::setSources({});
        m_shard.Stop();
        (void)m_shard.Join();
        ServiceHub().world = nullptr;
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    template <typename Done>
    bool PollUntil(Done done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(4 * kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    ChatGump* Window() { return dynamic_cast<ChatGump*>(CurrentChatWindow()); }

    testshard::TestShard m_shard{kKeys};
    Journal m_journal;
    FakeWorld m_world{m_journal};
};

TEST_F(ChatOverShard, TheWindowOpensAndItsRequestsReachTheShardByteForByte) {
    std::vector<testshard::Bytes> chat;
    std::atomic<bool> secondSent{false};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = testshard::kWorldPlayer;
        confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
        testshard::Bytes world = testshard::LoginConfirmPacket(confirm);
        world.push_back(0x55);
        for (const auto& packet : {ChatMessage(1005, u"Ann", u""), ChatMessage(1000, u"Lobby", u"0"),
                                   ChatMessage(1006, u"1Bob", u""), ChatLine(4, u"Ann: hello")})
            world.insert(world.end(), packet.begin(), packet.end());
        TRY(game->Send(world));
        // The four requests of the client, other packets skipped.
        while (chat.size() < 4) {
            testshard::Bytes packet = TRY(game->ExpectPacket(4 * kTimeoutMs));
            if (packet.empty() || (packet[0] != 0xB3 && packet[0] != 0xB5)) continue;
            chat.push_back(std::move(packet));
            if (chat.size() == 1) {
                TRY(game->Send(ChatMessage(1005, u"Ann2", u"")));
                secondSent = true;
            }
        }
        return {};
    });
    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    ASSERT_TRUE(PollUntil([&] {
        return Window() != nullptr && Window()->UserList().m_lines.size() == 1 &&
               Window()->MainText().m_lines.size() == 2;
    }));
    ChatGump* window = Window();
    EXPECT_EQ(window->MainText().GetText(), u"Ann: hello");
    EXPECT_EQ(window->MainText().m_lines.back().colour, ChatColour(Config().chatColorSelfText));
    ASSERT_EQ(window->Conferences().size(), 2u);

    window->ChooseConference(u"Lobby");  // the join line ends in "$": sent at once
    ASSERT_TRUE(PollUntil(
        [&] { return secondSent.load() && Window() != nullptr && Window()->ChatName() == u"Ann2"; }));
    EXPECT_EQ(Window(), window);  // one window, the new name
    for (char16_t key : std::u16string_view(u"Hi all\r")) window->HandleKey(key);
    std::u16string thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back(static_cast<char16_t>(u'a' + i % 26));
    SendOpenChat(thirty);
    DeleteGump(window);
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    const velmor::Status result = m_shard.Join();
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_EQ(chat.size(), 4u);
    EXPECT_EQ(HexBytes(chat[0]), Request(u"b\"Lobby\""));
    EXPECT_EQ(HexBytes(chat[1]), Request(u"aHi all"));
    testshard::Wire open(0xB5, false);
    open.u8(0);
    for (char16_t c : thirty) open.u16(c);
    open.u16(0);
    EXPECT_EQ(HexBytes(chat[2]), HexBytes(open.done()));
    EXPECT_EQ(HexBytes(chat[3]), Request(u"X"));
}

}  // namespace

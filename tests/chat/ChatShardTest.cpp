// Over the test shard: chat message 1005 opens the chat window and a second one keeps it, the
// server's conferences and lines reach it, and the requests the user makes (a join, a typed
// line, the open-chat request with a 30-unit name, the "X" of closing) reach the shard byte
// for byte.
#include <atomic>
#include <chrono>
#include <thread>

#include "app/ServiceFakes.h"
#include "shared/base/chat/ChatDialog.h"
#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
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
        GetChatDialogHooks() = {};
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
    static ChatDialog* DialogIn(CGump* first) {
        for (CGump* g = first; g != nullptr; g = g->m_next)
            if (auto* dialog = dynamic_cast<ChatDialog*>(g)) return dialog;
        return nullptr;
    }
    // Enters the world with `first`, then collects `count` chat requests (0xB3 and 0xB5, other
    // packets skipped), sending `afterFirst` once the first one arrived and then setting `sent`.
    void ScriptChat(testshard::Bytes first, testshard::Bytes afterFirst, std::size_t count,
                    std::vector<testshard::Bytes>& chat, std::atomic<bool>* sent = nullptr) {
        m_shard.Run([&chat, count, sent, first = std::move(first),
                     afterFirst = std::move(afterFirst)](testshard::TestShard& shard) -> velmor::Status {
            auto game = TRY(testsupport::EnterWorld(shard, first, kTimeoutMs));
            while (chat.size() < count) {
                testshard::Bytes packet = TRY(game->ExpectPacket(4 * kTimeoutMs));
                if (packet.empty() || (packet[0] != 0xB3 && packet[0] != 0xB5)) continue;
                chat.push_back(std::move(packet));
                if (chat.size() != 1) continue;
                TRY(game->Send(afterFirst));
                if (sent != nullptr) *sent = true;
            }
            return {};
        });
    }
    void Login() {
        auto login = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = login;
        ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
        Connections::Append(login);
        login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    }
    static std::string OpenChat(std::u16string_view name) {
        testshard::Wire open(0xB5, false);
        open.u8(0);
        for (std::size_t i = 0; i < 30; ++i) open.u16(i < name.size() ? name[i] : 0);
        open.u16(0);
        return HexBytes(open.done());
    }

    testshard::TestShard m_shard{kKeys};
    Journal m_journal;
    FakeWorld m_world{m_journal};
};

TEST_F(ChatOverShard, TheWindowOpensAndItsRequestsReachTheShardByteForByte) {
    std::vector<testshard::Bytes> chat;
    std::atomic<bool> secondSent{false};
    testshard::Bytes first;
    for (const auto& packet : {ChatMessage(1005, u"Ann", u""), ChatMessage(1000, u"Lobby", u"0"),
                               ChatMessage(1006, u"1Bob", u""), ChatLine(4, u"Ann: hello")})
        first.insert(first.end(), packet.begin(), packet.end());
    // The four requests of the client; the second open arrives after the first one.
    ScriptChat(first, ChatMessage(1005, u"Ann2", u""), 4, chat, &secondSent);
    Login();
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
    EXPECT_EQ(HexBytes(chat[2]), OpenChat(thirty));
    EXPECT_EQ(HexBytes(chat[3]), Request(u"X"));
}

// The user's side of the chat over the shard, by keys and clicks: the name prompt answered
// empty, command words in another case and a shadowed one, a conference with a password, the
// new-conference dialog with and without one, a command-menu entry with its argument dialog,
// clicks on users, and closing outside the game.
TEST_F(ChatOverShard, PromptsDialogsMenusAndClicksReachTheShardByteForByte) {
    InstallChatDialogs();
    std::vector<testshard::Bytes> chat;
    testshard::Bytes rest;
    for (const auto& packet : {ChatMessage(1005, u"Ann", u""), ChatMessage(1000, u"Secret", u"1"),
                               ChatMessage(1006, u"0Bob", u""), ChatMessage(1006, u"0Eve", u"")})
        rest.insert(rest.end(), packet.begin(), packet.end());
    ScriptChat(ChatMessage(1003, u"", u""), rest, 9, chat);
    Login();
    const auto prompt = [&] { return DialogIn(CGumpManager::firstGump); };
    ASSERT_TRUE(PollUntil([&] { return prompt() != nullptr; }));
    prompt()->HandleLButtonUp(5, 5);
    prompt()->HandleKey(13);  // accepted empty
    ASSERT_TRUE(PollUntil([&] {
        return Window() != nullptr && Window()->UserList().m_lines.size() == 2 && Window()->Conferences().size() == 2;
    }));
    ChatGump* window = Window();
    const auto type = [&](std::u16string_view keys) {
        for (char16_t key : keys) window->HandleKey(key);
    };
    type(u"/JOIN x\r");
    type(u"/who Bob\r");  // "/w " comes first and shadows "/who "
    // The conference with a password waits in the input line, with its caret, for the password.
    window->HandleButtonPress(0);
    ASSERT_NE(window->ConferencePopup(), nullptr);
    window->ConferencePopup()->List().HandleLButtonUp(5, 18 + 5);
    EXPECT_EQ(window->Input().GetText(), u"/join \"Secret\" ");
    EXPECT_EQ(window->Input().Caret(), 15);
    type(u"pw\r");
    // The new-conference dialog, one field filled and then both.
    for (std::u16string_view password : {u"", u"pw"}) {
        window->HandleButtonPress(0);
        window->ConferencePopup()->List().HandleLButtonUp(5, 5);
        ChatDialog* dialog = DialogIn(window->m_firstChild);
        ASSERT_NE(dialog, nullptr);
        for (char16_t key : std::u16string_view(u"Room")) dialog->HandleKey(key);
        dialog->HandleLButtonUp(5, dialog->m_height - 5);
        for (char16_t key : password) dialog->HandleKey(key);
        dialog->HandleKey(13);
        EXPECT_EQ(DialogIn(window->m_firstChild), nullptr);
    }
    // The first command asks for its argument, which goes into the input line.
    window->HandleButtonPress(1);
    ASSERT_NE(window->CommandPopup(), nullptr);
    window->CommandPopup()->List().HandleLButtonUp(5, 5);
    ChatDialog* argument = DialogIn(window->m_firstChild);
    ASSERT_NE(argument, nullptr);
    for (char16_t key : std::u16string_view(u"Bob\r")) argument->HandleKey(key);
    EXPECT_EQ(window->Input().GetText(), u"/msg Bob ");
    type(u"hi\r");
    // A click on a user with an empty input starts a message; with text only the name goes in.
    const auto clickUser = [&](std::u16string_view name) {
        ChatTextBox& users = window->UserList();
        for (std::int32_t y = 0; y < users.m_height; ++y) {
            const std::int32_t line = users.GetLineAtMouse(y);
            if (line >= 0 && users.m_lines[static_cast<std::size_t>(line)].text == name) {
                users.HandleLButtonUp(5, y);
                return;
            }
        }
        ADD_FAILURE() << "no such user";
    };
    clickUser(u"Bob");
    EXPECT_EQ(window->Input().GetText(), u"/msg Bob ");
    type(u"yo");
    clickUser(u"Eve");
    EXPECT_EQ(window->Input().GetText(), u"/msg Bob yoEve");
    type(u"\r");
    // Closed outside the game: no "X"; the open-chat request after it is the next packet.
    GetLoginLink().inGame = false;
    DeleteGump(window);
    SendOpenChat(u"end");
    ASSERT_TRUE(PollUntil([&] { return m_shard.Finished(); }));
    const velmor::Status result = m_shard.Join();
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_EQ(chat.size(), 9u);
    EXPECT_EQ(HexBytes(chat[0]), OpenChat(u""));
    EXPECT_EQ(HexBytes(chat[1]), Request(u"bx"));
    EXPECT_EQ(HexBytes(chat[2]), Request(u"jho Bob"));
    EXPECT_EQ(HexBytes(chat[3]), Request(u"b\"Secret\" pw"));
    EXPECT_EQ(HexBytes(chat[4]), Request(u"cRoom"));
    EXPECT_EQ(HexBytes(chat[5]), Request(u"cRoom{pw}"));
    EXPECT_EQ(HexBytes(chat[6]), Request(u"eBob hi"));
    EXPECT_EQ(HexBytes(chat[7]), Request(u"eBob yoEve"));
    EXPECT_EQ(HexBytes(chat[8]), OpenChat(u"end"));
}

}  // namespace

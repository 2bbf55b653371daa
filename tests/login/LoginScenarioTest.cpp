// The whole login against the test shard, headless, with the recording login screens: the
// account login, the server list answered by the player's pick, the relay to the game
// server's own address, the character list, the play request and the login confirmation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "LoginFixture.h"
#include "platform/InstallConfig.h"
#include "shared/base/login/ShardSwitch.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/objects.h"
#include "support/LoginAnswers.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
using Clock = std::chrono::steady_clock;

// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// The relay packet hands this key to the client, which must return it as the seed of its game
// connection, so the scripts can tell that the client followed this very relay.
constexpr std::uint32_t kRelayKey = 0x0BADF00D;
// The first scenario searches the client's files for this exact text, so it has to stay a string
// that no log or settings file would hold for another reason.
constexpr char kPassword[] = "Pw-7f3c19";
// SetUp gives these keys to the client and m_shard is built with the same ones; the two sides must
// agree for the shard to read the login packets.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

// A scenario hands the shard's side to m_shard.Run as a script, plays the client's side on the
// test's own thread and collects the script's status with Join. Incoming packets are handled
// inside PollConnectionList, so a wait for the client has to go through PollUntil; a plain sleep
// would leave it standing still.
class LoginScenario : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        // The base fixture leaves a ready-made connection behind. It is dropped here so that the
        // login opens its own and the current connection is the one under test.
        Connections::shutdown();
        client.reset();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        GetLoginLink().accountPassword = kPassword;
        // The shard has to be started before LoginPort is read for the entry below. If this fails,
        // gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(m_shard.Start().ok());
        LoginServerEntry entry;
        entry.address = testshard::kLoginAddress;
        entry.port = m_shard.LoginPort();
        LoginState().loginServers = {entry};
    }
    void TearDown() override {
        // The shard is stopped and joined while the client's state still exists, and the base
        // fixture goes last. Scenarios that joined already have checked the status, so it is
        // dropped here.
        m_shard.Stop();
        (void)m_shard.Join();
        LoginFixture::TearDown();
    }
    // Polls first and then asks `done`, so even a condition that already holds gets one round of
    // packet handling. `done` runs on the test's thread between polls and may read the recorded
    // screens without a lock.
    template <typename Done>
    bool PollUntil(Done done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A last look after the deadline catches a condition that came true during the final
        // sleep.
        return done();
    }
    // Whether any file under `folder` holds `text`.
    static bool AnyFileHolds(const std::string& folder, const std::string& text) {
        // With an error code the walk over a folder that cannot be opened is empty instead of
        // throwing, and the answer is then false.
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (!entry.is_regular_file()) continue;
            // Binary mode and one string for the whole file: the bytes are compared as written,
            // and a match cannot be split between two reads.
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), {});
            if (content.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // The account login on a fresh login connection.
    void StartLogin() {
        // The connection must stand before VerifyAccount runs, because the account login goes out
        // over it.
        ASSERT_EQ(ConnectToLoginServer(), 1);
        VerifyAccount(GetLoginLink().accountName, GetLoginLink().accountPassword, GetLoginLink().loginKey);
    }
    // The player picks the first row of the server list.
    void PickFirstRow() {
        // Without this wait rows[0] could be read from an empty list. The choice sent is the row's
        // id, not its position in the list.
        ASSERT_TRUE(PollUntil([&] { return !screens.rows.empty(); }));
        Connections::CurrentConnection()->Send(
            BuildSelectServerPacket(static_cast<std::uint16_t>(screens.rows[0].id)));
    }
    // A port of the game address nobody listens on.
    static std::uint16_t ClosedGamePort() {
        // Listening on port 0 lets the system pick a free port, and closing the socket on return
        // leaves that port refusing connections. A result of 0 means no port was found, which the
        // caller must check.
        auto socket = plat::TcpSocket::create();
        if (!socket || !socket->listen(testshard::kGameAddress, 0).ok()) return 0;
        return socket->localPort();  // closed when the socket goes
    }

    // gtest builds a new fixture for each test, so each scenario has a shard of its own and no
    // script or port carries over.
    testshard::TestShard m_shard{kKeys};
};

const std::vector<testsupport::ListedServer> kOneServer = {
    {0x0001, "Velmor Test", 0, 0, testshard::kGameAddress}};
}  // namespace

TEST_F(LoginScenario, FromTheAccountLoginToTheWorld) {
    // The script states the order of packets the client must keep. TRY leaves it at the first
    // failure, and that status comes back through Join at the end of the test.
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        auto login = TRY(shard.AcceptLogin(t));
        TRY(login->ReadSeed(t));
        TRY(login->Expect(0x80, t));
        // The first server is listed as 0x0085, while the client's row for it carries 0x7B. The
        // choice must return the row's id, not the listed one.
        TRY(login->Send(testsupport::ServerList({{0x0085, "Velmor Test", 0, 0, testshard::kGameAddress},
                                                 {0x0001, "Far Away", 0, 50, testshard::kGameAddress}},
                                                5)));
        TRY(login->Expect(0xA4, t));  // the first login reports the machine's profile
        const testshard::Bytes choice = TRY(login->Expect(0xA0, t));
        // The id takes two bytes, high byte first, so 0x7B arrives as A0 00 7B. The length is
        // tested first to keep the two reads inside the packet.
        if (choice.size() != 3 || choice[1] != 0 || choice[2] != 0x7B)
            return velmor::MakeError("0xA0 does not carry the row's id 0x7B");
        // The relay names another address than the login connection's, so the client has to open a
        // second connection; the script waits for it with AcceptGame.
        TRY(login->Send(testshard::RelayPacket(testshard::kGameAddress, shard.GamePort(), kRelayKey)));
        auto game = TRY(shard.AcceptGame(t));
        if (TRY(game->ReadSeed(t)) != kRelayKey) return velmor::MakeError("the game seed is not the key");
        // The switch to the game stream belongs between the seed and the 0x91 login: the seed is
        // read before it, and 0x91 is the first packet read after it.
        game->BeginGameStream();
        TRY(game->Expect(0x91, t));
        TRY(game->Send(testsupport::CharacterList({"Tester"}, {{0, "Brit", "Inn"}})));
        TRY(game->Expect(0x5D, t));
        TRY(game->Send(testshard::LoginConfirmPacket(0x1234)));
        // This packet is a single byte without a body and follows the confirmation; the client's
        // side waits for its login screens to close after the two.
        const testshard::Bytes complete = {0x55};
        TRY(game->Send(complete));
        return {};
    });

    ASSERT_EQ(ConnectToLoginServer(), 1);
    VerifyAccount(GetLoginLink().accountName, GetLoginLink().accountPassword, GetLoginLink().loginKey);
    ASSERT_TRUE(PollUntil([&] { return !screens.rows.empty(); }));
    // Both rows come from one packet and the wait looks between polls, so a list that is not empty
    // already holds the second row.
    EXPECT_EQ(screens.rows[0], (ServerRow{0x7B, "Velmor Test", 995}));
    EXPECT_EQ(screens.rows[1].text, "Far Away");  // time zone 50: last
    // The player picks the first row.
    Connections::CurrentConnection()->Send(
        BuildSelectServerPacket(static_cast<std::uint16_t>(screens.rows[0].id)));
    ASSERT_TRUE(PollUntil([&] { return screens.Saw("show selection"); }));
    EXPECT_TRUE(LoginState().relayed);
    EXPECT_TRUE(Connections::CurrentConnection()->GameMode());
    ASSERT_EQ(LoginState().cities.size(), 1u);
    // The start place sent as "Brit" and "Inn" is shown as one text, town and building joined by a
    // colon.
    EXPECT_EQ(LoginState().cities[0].text, "Brit: Inn");
    PlayCharacter("Tester", "", 0);
    // The first wait also ends when the script does, so a failed script is noticed early. The
    // script may finish before the client has read its last bytes, so the second wait asks for the
    // screens alone.
    ASSERT_TRUE(PollUntil([&] { return screens.Saw("close login screens") || m_shard.Finished(); }));
    ASSERT_TRUE(PollUntil([&] { return screens.Saw("close login screens"); }));
    PollConnectionList();
    EXPECT_TRUE(m_shard.Join().ok());

    // The password is in no file the client wrote: its settings, its logs, the profile cache.
    EXPECT_FALSE(AnyFileHolds(install.folder(), kPassword));
    EXPECT_FALSE(AnyFileHolds(plat::logDir(), kPassword));
}

// The relay names the address and port the client is already connected to. The client must then go
// on over the same connection object, and the script reads the game login from the same peer
// without another accept.
TEST_F(LoginScenario, ARelayToTheConnectionsOwnAddressKeepsTheConnection) {
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        testshard::AccountLogin login = TRY(testshard::AcceptAccountLogin(shard, t));
        TRY(login.peer->Send(testsupport::ServerList(kOneServer)));
        TRY(testshard::ExpectServerChoice(*login.peer, t));
        TRY(login.peer->Send(testshard::RelayPacket(testshard::kLoginAddress, shard.LoginPort(), kRelayKey)));
        // Called right after the relay is sent, since the next thing this peer reads is already
        // the game login.
        login.peer->BeginGameStream();
        TRY(testshard::ExpectGameLogin(*login.peer, kRelayKey, login.account, t));
        TRY(login.peer->Send(testsupport::CharacterList({"Tester"}, {})));
        TRY(testshard::AnswerPlay(*login.peer, 0x1234, t));
        return {};
    });
    StartLogin();
    // Kept for comparing identity and not dereferenced: the current connection must still be this
    // object after the relay.
    const CClientSock* first = Connections::CurrentConnection().get();
    PickFirstRow();
    ASSERT_TRUE(PollUntil([&] { return screens.Saw("show selection") || m_shard.Finished(); }));
    EXPECT_EQ(Connections::CurrentConnection().get(), first);
    EXPECT_TRUE(LoginState().relayed);
    PlayCharacter("Tester", "", 0);
    EXPECT_TRUE(PollUntil([&] { return screens.Saw("close login screens") || m_shard.Finished(); }));
    EXPECT_TRUE(PollUntil([&] { return screens.Saw("close login screens"); }));
    EXPECT_TRUE(m_shard.Join().ok());
}

TEST_F(LoginScenario, LoginAnswersThatEndTheLogin) {
    struct Case {
        const char* name;
        testshard::Bytes answer;
        std::vector<std::string> seen;
    };
    // Each case pairs one answer to the account login with the lines the recording screens must
    // then have logged.
    const Case cases[] = {
        {"no servers listed",
         testsupport::ServerList({}),
         {"status 'The Velmor Online servers are currently down.  Please try again in a few moments.' owner "
          "account login"}},
        {"refusal 254",
         testshard::ReasonPacket(0x82, 254),
         {"delete shard map quietly", "show account login"}},
        {"bad password",
         testshard::ReasonPacket(0x82, 0),
         {"message 'Either the Account Name or Password you provided were incorrect.  If this is a new "
          "account your account may not be active yet.  Please try again shortly.' owner account login back "
          "to menu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saw searches the whole log, so lines left by the case before could satisfy this one.
        screens.log.clear();
        screens.accountLogin = true;
        // The script holds `c` by reference. The Join at the end of the pass keeps the case alive
        // until the script is done with it and frees the shard for the next Run.
        m_shard.Run([&c](testshard::TestShard& shard) -> velmor::Status {
            testshard::AccountLogin login = TRY(testshard::AcceptAccountLogin(shard, kTimeoutMs));
            TRY(login.peer->Send(c.answer));
            login.peer->WaitClosed(200);  // the client may keep the connection: the next case opens its own
            return {};
        });
        // Lets go of the connection of the case before, so that StartLogin begins on a new one; in
        // the first pass there is nothing to drop.
        Connections::CurrentConnection().reset();
        StartLogin();
        for (const std::string& line : c.seen)
            EXPECT_TRUE(PollUntil([&] { return screens.Saw(line); })) << line;
        EXPECT_TRUE(m_shard.Join().ok());
    }
}

TEST_F(LoginScenario, ARelayNobodyAnswersGoesBackToTheMainMenu) {
    const std::uint16_t closedPort = ClosedGamePort();
    ASSERT_NE(closedPort, 0);
    // Set on the test's thread and read by the script, hence atomic.
    std::atomic<bool> seen{false};
    m_shard.Run([closedPort, &seen](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        testshard::AccountLogin login = TRY(testshard::AcceptAccountLogin(shard, t));
        TRY(login.peer->Send(testsupport::ServerList(kOneServer)));
        TRY(testshard::ExpectServerChoice(*login.peer, t));
        TRY(login.peer->Send(testshard::RelayPacket(testshard::kGameAddress, closedPort, kRelayKey)));
        // The login connection stays open until the client has handled the relay.
        const auto deadline = Clock::now() + std::chrono::milliseconds(t);
        while (!seen && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {};
    });
    StartLogin();
    const CClientSock* first = Connections::CurrentConnection().get();
    PickFirstRow();
    EXPECT_TRUE(PollUntil([&] { return !screens.messages.empty(); }));
    // The check above lets the test go on after a failure; this one stops it before messages[0] is
    // read from an empty list.
    ASSERT_FALSE(screens.messages.empty());
    EXPECT_NE(screens.messages[0].find("could not attach to the game server"), std::string::npos);
    // The message's own text is put into the expected log line, which ties it to its owner and to
    // the way back to the menu.
    EXPECT_TRUE(screens.Saw("message '" + screens.messages[0] + "' owner account login back to menu"));
    EXPECT_NE(Connections::CurrentConnection().get(), first);
    EXPECT_FALSE(LoginState().relayed);
    EXPECT_FALSE(LoginState().reconnectEnabled);
    // Releases the script, which holds the login connection open until now. Without it Join would
    // wait for the script's whole 30 seconds.
    seen = true;
    EXPECT_TRUE(m_shard.Join().ok());
}

TEST_F(LoginScenario, AnEditServerWithNoCharactersStartsANewOne) {
    // The edit server is pointed at the shard's login port, so the same script object can answer
    // it. These settings must be in place before StartLogin connects.
    Config().editServerAddress = testshard::kLoginAddress;
    Config().editServerPort = m_shard.LoginPort();
    GetNetSettings().editServer = true;
    m_shard.Run([](testshard::TestShard& shard) -> velmor::Status {
        auto login = TRY(shard.AcceptLogin(kTimeoutMs));
        login->SkipSeed();
        TRY(login->Expect(0x80, kTimeoutMs));
        // The character list follows the account login directly, with no server list and no relay
        // between them. With no characters in it, the client must go to creation and skip the
        // selection screen.
        TRY(login->Send(testsupport::LegacyList({}, {}, {})));
        return {};
    });
    StartLogin();
    EXPECT_TRUE(PollUntil([&] { return screens.Saw("new character"); }));
    EXPECT_TRUE(screens.Saw("create selection"));
    EXPECT_FALSE(screens.Saw("show selection"));
    EXPECT_TRUE(m_shard.Join().ok());
}

// "con" opens a second shard that logs in on its own; "sw" moves the world to it and back;
// "dis" closes it.
TEST_F(LoginScenario, ASecondShardConnectedSwitchedToAndClosed) {
    // Fills the input window's hooks through which the commands are called below.
    // RemoveShardCommands at the end undoes it.
    InstallShardCommands();
    std::int32_t choice = 0;
    std::vector<std::vector<ShardMenuItem>> menus;
    // Stands in for the player's pick: the answer is the number of a menu line, counted from 1.
    // The hook holds the two locals above by reference, so it must be replaced before the test
    // returns.
    GetShardSwitchHooks().chooseFromMenu = [&](const std::vector<ShardMenuItem>& items) {
        menus.push_back(items);
        return choice;
    };
    ForgetSaidLine();
    // The shard shown: an open connection of its own that says nothing.
    auto homeServer = plat::TcpSocket::create();
    // The system completes the connect through the listen backlog, so nobody has to accept it for
    // `home` to be an open connection.
    ASSERT_TRUE(homeServer.ok() && homeServer->listen(testshard::kLoginAddress, 0).ok());
    auto home = std::make_shared<CClientSock>();
    ASSERT_EQ(home->Connect(testshard::kLoginAddress, homeServer->localPort()), 1);
    home->m_inWorld = true;
    Connections::CurrentConnection() = home;
    Connections::Append(home).name = "Home";
    // The test keeps this player until the Release at the end. Its place, 100 200 5, is what the
    // switch back home must restore.
    auto* player = new CPlayerMobile(1, 400, 0);
    player->m_x = 100;
    player->m_y = 200;
    player->m_z = 5;
    GetLoginLink().connectAddress = testshard::kLoginAddress;
    GetLoginLink().connectPort = m_shard.LoginPort();

    std::atomic<bool> closed{false};
    m_shard.Run([&closed](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        testshard::AccountLogin login = TRY(testshard::AcceptAccountLogin(shard, t));
        TRY(login.peer->Send(testsupport::ServerList({{0x0001, "Other", 0, 0, testshard::kGameAddress},
                                                      {0x0002, "second", 0, 0, testshard::kGameAddress}})));
        // The client asks for "Second" and the list has "second" in its second place: the match
        // ignores case, so the answer is id 2 and not the first row.
        if (TRY(testshard::ExpectServerChoice(*login.peer, t)) != 2)
            return velmor::MakeError("the automatic login chose another server than its own");
        TRY(login.peer->Send(testshard::RelayPacket(testshard::kGameAddress, shard.GamePort(), kRelayKey)));
        auto game = TRY(testshard::AcceptRelayedGame(shard, kRelayKey, login.account, t));
        // Slot 0 has no name, so the automatic login has to pass over it and play "Alt" in slot 1.
        TRY(game->Send(testsupport::CharacterList({"", "Alt"}, {})));
        const testshard::Bytes play = TRY(testshard::AnswerPlay(*game, 0x2222, t));
        // Byte 68 holds the slot, so the packet needs at least 69 bytes before it may be read.
        if (play.size() < 69 || play[68] != 1) return velmor::MakeError("the play request is not for slot 1");
        // Keeps the script on the connection through both switches, until "dis" makes the client
        // close it.
        closed = game->WaitClosed(t);
        return {};
    });

    CInputWindow::Hooks().connectToShardByName("Second");
    // The record is added at once, before its login has got anywhere, so the progress is followed
    // through `second`.
    ASSERT_EQ(Connections::List().size(), 2u);
    ShardConnection& second = *Connections::List().back();
    ASSERT_TRUE(PollUntil([&] { return second.connection && second.connection->m_inWorld; }));
    EXPECT_TRUE(screens.Saw("system 0 'Logging into Second.'"));
    EXPECT_TRUE(screens.Saw("system 0 'Connected to Second with Alt'"));
    EXPECT_EQ(Connections::CurrentConnection(), home);  // the world shown stays
    EXPECT_EQ(second.playerSerial, 0x2222u);

    choice = 2;
    CInputWindow::Hooks().switchShard(-1);
    ASSERT_EQ(menus.size(), 1u);
    // Home is greyed because it is the shard shown, and Second can be picked because its login is
    // complete.
    EXPECT_EQ(menus[0], (std::vector<ShardMenuItem>{{"Home", true, 1}, {"Second", false, 2}}));
    EXPECT_EQ(Connections::CurrentConnection(), second.connection);
    EXPECT_TRUE(screens.Saw("system 0 'Switching server!'"));
    EXPECT_EQ(screens.title, "tester (Second)");
    // The second shard's saved place comes from its login confirmation, and the switch says it as
    // a command. The text is plain ASCII, so widening it character by character is exact.
    const std::string there =
        "=tp (" + std::to_string(testshard::kWorldX) + " " + std::to_string(testshard::kWorldY) + " 0)";
    EXPECT_EQ(LastSaidLine().text, std::u16string(there.begin(), there.end()));
    EXPECT_EQ(LastSaidLine().type, 0);

    player->m_x = 7;  // moved on the second shard
    choice = 1;
    SwitchShard(-1);
    EXPECT_EQ(Connections::CurrentConnection(), home);
    // Home's place was saved when the world left it, so the move to 7 must not show here; that one
    // belongs to the second record.
    const std::string back = "=tp (100 200 5)";
    EXPECT_EQ(LastSaidLine().text, std::u16string(back.begin(), back.end()));
    EXPECT_EQ(second.x, 7);

    choice = 2;
    CInputWindow::Hooks().closeShardConnection();
    // The command merely asks for the close, and the polling carries it out. `second` refers to
    // the record removed here and must not be used afterwards.
    EXPECT_TRUE(PollUntil([&] { return Connections::List().size() == 1; }));
    EXPECT_TRUE(m_shard.Join().ok());
    EXPECT_TRUE(closed);
    // Player, commands and hooks outlive the test unless they are put back, and the menu hook
    // still refers to its locals.
    player->Release();
    RemoveShardCommands();
    GetShardSwitchHooks() = ShardSwitchHooks{};
}

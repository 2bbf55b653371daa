// The login steps: which login server each attempt goes to, the account login, and the play
// and create requests with the counted client-values block.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LoginFixture.h"
#include "platform/Net.h"
#include "shared/base/resources/ConfigSettings.h"

namespace {

// A port on loopback that nothing listens on: bound, then let go.
std::uint16_t ClosedPort() {
    auto socket = plat::TcpSocket::create();
    // Port 0 lets the system pick a free port, which is read back before the socket closes. If no
    // socket can be made or bound, port 1 stands in.
    if (!socket || !socket->listen(0x7F000001, 0).ok()) return 1;
    const std::uint16_t port = socket->localPort();
    socket->close();
    return port;
}

// Starts each test without any connection and collects the log line of each login server attempt,
// so the order of attempts can be read back from the log.
class LoginSteps : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        // The base fixture has put its own client and record in the list. The connect tests count
        // the records and expect an empty start, so both go, and tests that send something make a
        // new client.
        Connections::shutdown();
        client.reset();
        m_attemptObserver = QZReport::addObserver([this](const QZReport::Line& line) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (line.text.rfind("ConnectToLoginServer: attempt", 0) == 0) attempts.push_back(line.text);
        });
    }
    void TearDown() override {
        // The observer writes to `attempts`, so it is removed while this object is still whole.
        QZReport::removeObserver(m_attemptObserver);
        LoginFixture::TearDown();
    }
    // The login server index of each attempt.
    std::vector<int> AttemptedServers() const {
        std::vector<int> servers;
        for (const std::string& line : attempts) {
            const std::size_t at = line.find("login server ");
            // The searched phrase is 13 characters long, so the number starts right after it; stoi
            // stops at the first character that is not a digit.
            servers.push_back(std::stoi(line.substr(at + 13)));
        }
        return servers;
    }
    static LoginServerEntry Numeric(std::uint16_t port) {
        LoginServerEntry entry;
        entry.address = 0x7F000001;
        entry.port = port;
        return entry;
    }

    std::vector<std::string> attempts;

private:
    int m_attemptObserver = 0;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

TEST_F(LoginSteps, FailedAttemptsWalkTheListFromTheRandomStartAndBackToIt) {
    const std::uint16_t closed = ClosedPort();
    struct Case {
        int servers, start;
        std::vector<int> order;
    };
    // A list of n servers gets n + 1 attempts: the walk wraps at the end and tries its starting
    // entry once more. Three servers from 1 give 1, 2, 0, 1, and a single server is tried twice.
    const Case cases[] = {{3, 1, {1, 2, 0, 1}}, {1, 0, {0, 0}}, {2, 1, {1, 0, 1}}};
    for (const Case& c : cases) {
        // All entries point at the same closed port, so no attempt succeeds and the walk runs its
        // full length. The index in the log tells the entries apart.
        LoginState().loginServers.assign(static_cast<std::size_t>(c.servers), Numeric(closed));
        // Fixes the start that would otherwise be random. The hook refers to this round's case, so
        // it is set again each round.
        GetLoginFlowHooks().randomStart = [&](int) { return c.start; };
        attempts.clear();
        EXPECT_EQ(ConnectToLoginServer(), 0);
        EXPECT_EQ(AttemptedServers(), c.order) << c.servers << " servers from " << c.start;
        // Failed attempts leave neither a record nor a current connection behind.
        EXPECT_TRUE(Connections::List().empty());
        EXPECT_EQ(Connections::CurrentConnection(), nullptr);
    }
}

TEST_F(LoginSteps, NoServerConfiguredChoosesNothingAndConnectsNowhere) {
    EXPECT_FALSE(ChooseServer(false));
    // The choice fails, yet the link's loss flag is set all the same.
    EXPECT_TRUE(GetLoginLink().lossSilenced);
    EXPECT_EQ(ConnectToLoginServer(), 0);
    EXPECT_TRUE(attempts.empty());
    // The backup list's index is never set: it chooses nothing either.
    LoginState().backupLoginServers.push_back(Numeric(1));
    EXPECT_FALSE(ChooseServer(true));
}

TEST_F(LoginSteps, AnUnresolvableHostFailsItsAttemptAndTheNextEntryIsTried) {
    // The listener stays open to the end of the test. The system completes the connection from its
    // backlog, so nobody has to accept it.
    auto listener = plat::TcpSocket::create();
    ASSERT_TRUE(listener.ok());
    ASSERT_TRUE(listener->listen(0x7F000001, 0).ok());
    LoginServerEntry host;
    // The entry holds a host name and port in one string. The .invalid domain is reserved and
    // never resolves.
    host.host = "no-such-host.invalid,2593";
    LoginState().loginServers = {host, Numeric(listener->localPort())};
    GetLoginFlowHooks().randomStart = [](int) { return 0; };
    GetNetSettings().editServer = true;  // no seed: nothing but the connect matters here
    EXPECT_EQ(ConnectToLoginServer(), 1);
    // Entry 0 fails at the name lookup and logs no attempt line, so only entry 1 appears.
    EXPECT_EQ(AttemptedServers(), (std::vector<int>{1}));
    ASSERT_EQ(Connections::List().size(), 1u);
    ShardConnection& made = *Connections::List().front();
    // The new record is at once the current connection and the one that packets are dispatched
    // for. It starts with a view range of 18, no switch target and no name.
    EXPECT_EQ(made.connection, Connections::CurrentConnection());
    EXPECT_EQ(Connections::DispatchRecord(), &made);
    EXPECT_EQ(made.viewRange, 18);
    EXPECT_EQ(made.switchOnLogin, -1);
    EXPECT_TRUE(made.name.empty());
    EXPECT_TRUE(LoginState().reconnectEnabled);

    // Open already: 1 at once, no attempt and no second record.
    attempts.clear();
    EXPECT_EQ(ConnectToLoginServer(), 1);
    EXPECT_TRUE(attempts.empty());
    EXPECT_EQ(Connections::List().size(), 1u);
}

TEST_F(LoginSteps, AnEditServerTakesEveryAttempt) {
    const std::uint16_t closed = ClosedPort();
    // These two entries only set how many attempts are made, 2 + 1 = 3; the edit server's address
    // and port replace theirs each time.
    LoginState().loginServers = {Numeric(1), Numeric(2)};
    Config().editServerAddress = 0x7F000001;
    Config().editServerPort = closed;
    EXPECT_EQ(ConnectToLoginServer(), 0);
    ASSERT_EQ(attempts.size(), 3u);
    for (const std::string& line : attempts)
        EXPECT_NE(line.find("127.0.0.1:" + std::to_string(closed)), std::string::npos) << line;
}

TEST_F(LoginSteps, VerifyAccountShowsItsBoxAndSendsTheAccountLogin) {
    client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    VerifyAccount("tester", "secret", 3);
    EXPECT_TRUE(screens.Saw("status 'Verifying Account... ' owner account login alternate"));
    // Built by the same function the login uses, so this checks that the right arguments are sent
    // once and nothing else, not the packet's layout.
    const auto expected = BuildAccountLoginPacket("tester", "secret", 3);
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(Sent(), std::vector<std::uint8_t>(expected->bytes().begin(), expected->bytes().end()));
}

TEST_F(LoginSteps, EachPlayCountsTheLoginAndSavesTheCount) {
    client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    Config().clientLogin = 41;
    // The map mask goes into the block low byte first: 0x0103 becomes 0x03 at 5 and 0x01 at 6.
    LoginState().mapFilesPresent = 0x0103;
    LoginState().characterPassword = "charpw";
    Config().allowWindowResize = false;
    PlayCharacter("Ayla", "charpw", 2);
    EXPECT_TRUE(screens.Saw("status 'Entering Essarund...' owner selection alternate"));
    // Playing wipes the stored character password and turns window resizing back on, which was
    // switched off above.
    EXPECT_TRUE(LoginState().characterPassword.empty());
    EXPECT_TRUE(Config().allowWindowResize);
    // The same character without a password. The packet expected for it differs from the first in
    // the login count alone, so the password does not reach the wire.
    PlayCharacter("Ayla", "", 2);

    ClientBlock block{};
    block[5] = 0x03;
    block[6] = 0x01;
    // The count is raised before the packet is built: 41 becomes 42 for the first play and 43 for
    // the second.
    block[13] = 42;
    const auto first = BuildSelectCharacterPacket("Ayla", block, 2, kLocalAddress);
    block[13] = 43;
    const auto second = BuildSelectCharacterPacket("Ayla", block, 2, kLocalAddress);
    ASSERT_TRUE(first.ok() && second.ok());
    std::vector<std::uint8_t> expected(first->bytes().begin(), first->bytes().end());
    expected.insert(expected.end(), second->bytes().begin(), second->bytes().end());
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(Config().clientLogin, 43);
    // The raised count is also written to the settings file, not just kept in memory.
    EXPECT_NE(ReadFile(install.path("qz.cfg")).find("ClientLogin=43"), std::string::npos);
}

TEST_F(LoginSteps, LogOutKeepsTheAccountPasswordOnlyWhenItIsRemembered) {
    for (const bool remembered : {false, true}) {
        Config().rememberAcctPW = remembered;
        GetLoginLink().accountPassword = "secret";
        LoginState().characterPassword = "charpw";
        ForgetPasswordsAtLogOut();
        // The account password survives only with the setting on; the character password is wiped
        // in both rounds.
        EXPECT_EQ(GetLoginLink().accountPassword, remembered ? "secret" : "") << remembered;
        EXPECT_TRUE(LoginState().characterPassword.empty());
    }
}

TEST_F(LoginSteps, CreateCharacterSendsTheChoicesWithTheChosenSlot) {
    client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    Config().playerName = "Cora";
    // Creating a character counts as a login too, so the block carries 6 + 1 = 7.
    Config().clientLogin = 6;
    LoginState().characterSlot = 3;
    NewCharacterChoices choices;
    choices.isFemale = true;
    choices.stats = {40, 20, 20};
    choices.skinHue = 0x3EA;
    choices.beardGraphic = 0x203E;  // dropped for a female character
    choices.startingCity = 2;
    choices.shirtHue = 0x0101;
    choices.pantsHue = 0x0202;
    CreateCharacter(choices);
    EXPECT_TRUE(screens.Saw("status 'Creating character... ' owner creation alternate no button"));
    const auto bytes = Sent();
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[10]), 4), "Cora");
    // The client-values block starts at byte 40 here, and the count sits at its offset 13, as in
    // the play request.
    EXPECT_EQ(bytes[40 + 13], 7);  // the login count in the block
    EXPECT_EQ(bytes[70], 1);       // female
    // The skin hue 0x03EA, high byte first.
    EXPECT_EQ(bytes[80], 0x03);
    EXPECT_EQ(bytes[81], 0xEA);
    EXPECT_EQ(bytes[86], 0);  // no beard
    EXPECT_EQ(bytes[87], 0);
    EXPECT_EQ(bytes[91], 2);  // city
    const std::vector<std::uint8_t> tail(bytes.begin() + 92, bytes.end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{0, 0, 0, 3, 0x7F, 0, 0, 1, 0x01, 0x01, 0x02, 0x02}));
}

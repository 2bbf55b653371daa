// Several shard connections: "con" opening one more by name, the shard menu, "sw" switching
// the world to another record and "dis" asking the main loop to close one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoginFixture.h"
#include "shared/base/login/ShardSwitch.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/PopupMenuGump.h"
#include "shared/base/world/objects.h"

namespace {
// Runs the commands without a server: shards are records added by hand, the menu is answered from
// `choice`, and the menus and spoken commands are recorded. Home, the base fixture's connection,
// is record 1 and the current one.
class ShardSwitching : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        InstallShardCommands();
        client->m_inWorld = true;
        record->name = "Home";
        GetShardSwitchHooks().chooseFromMenu = [this](const std::vector<ShardMenuItem>& items) {
            menus.push_back(items);
            return choice;
        };
        // Takes the spoken line instead of the network, so a switch can be checked by its text.
        // Both hooks hold the fixture itself.
        GetShardSwitchHooks().sendSpeech = [this](const std::string& text) { speech.push_back(text); };
    }
    void TearDown() override {
        RemoveShardCommands();
        // The hooks point into this fixture and must be gone before it is destroyed.
        GetShardSwitchHooks() = ShardSwitchHooks{};
        LoginFixture::TearDown();
    }
    // A second shard, logged in, with a saved place.
    ShardConnection& AddShard(const std::string& name, bool inWorld) {
        // The connection is not joined to any socket; the in-world flag alone makes the record
        // count as logged in. The place set below is what a switch must speak as "=tp (1234 567
        // -5)".
        auto connection = std::make_shared<CClientSock>();
        connection->m_inWorld = inWorld;
        ShardConnection& added = Connections::Append(connection);
        added.name = name;
        added.x = 1234;
        added.y = 567;
        added.z = -5;
        added.viewRange = 12;
        return added;
    }

    std::vector<std::vector<ShardMenuItem>> menus;
    std::vector<std::string> speech;
    // A choice of 0 means the menu was dismissed; other values are menu lines counted from 1.
    std::int32_t choice = 0;
};
}  // namespace

TEST_F(ShardSwitching, ConIgnoresAShardAlreadyOpenInAnyCase) {
    CInputWindow::Hooks().connectToShardByName("HOME");
    EXPECT_EQ(screens.systemLines, (std::vector<std::string>{"You are already connected to that shard!"}));
    EXPECT_EQ(Connections::List().size(), 1u);
}

TEST_F(ShardSwitching, ConOpensAnAutomaticLoginThatSendsTheAccountLogin) {
    GetLoginLink().connectAddress = 0x7F000001;
    GetLoginLink().connectPort = 1;  // nothing answers: the record stays until the loss
    GetLoginLink().loginKey = 4;
    ConnectToShard("Second");
    ASSERT_EQ(Connections::List().size(), 2u);
    ShardConnection& made = *Connections::List().back();
    EXPECT_EQ(made.name, "Second");
    // The serial holds this placeholder until a login confirmation brings the real one.
    EXPECT_EQ(made.playerSerial, 0xFFFFFFFFu);
    EXPECT_EQ(made.viewRange, 18);
    EXPECT_TRUE(made.connection->m_autoShardLogin);
    const auto expected = BuildAccountLoginPacket("tester", "secret", 4);
    ASSERT_TRUE(expected.ok());
    // The account login is still waiting in the send buffer, so it can be compared byte for byte
    // without a server to receive it.
    const auto sent = made.connection->SendBuffer();
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.end()),
              std::vector<std::uint8_t>(expected->bytes().begin(), expected->bytes().end()));
}

TEST_F(ShardSwitching, TheMenuGreysTheCurrentShardForSwitchingAndThoseStillConnecting) {
    AddShard("Second", true);
    AddShard("Third", false);
    // The argument tells the menu for switching from the one for closing: the current shard is
    // greyed in the first and can be picked in the second.
    EXPECT_EQ(ChooseShardMenu(true), 0);
    EXPECT_EQ(ChooseShardMenu(false), 0);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0], (std::vector<ShardMenuItem>{
                            {"Home", true, 1}, {"Second", false, 2}, {"Third (connecting)", true, 3}}));
    EXPECT_EQ(menus[1][0], (ShardMenuItem{"Home", false, 1}));
}

TEST_F(ShardSwitching, SwSwitchesToTheChosenShardAndItsSavedPlace) {
    ShardConnection& second = AddShard("Second", true);
    choice = 1;  // the current one: nothing
    CInputWindow::Hooks().switchShard(-1);
    EXPECT_TRUE(speech.empty());
    EXPECT_EQ(Connections::CurrentConnection(), client);
    choice = 0;  // dismissed: nothing
    SwitchShard(-1);
    EXPECT_TRUE(speech.empty());

    choice = 2;
    SwitchShard(-1);
    EXPECT_EQ(Connections::CurrentConnection(), second.connection);
    EXPECT_EQ(screens.systemLines, (std::vector<std::string>{"Switching server!"}));
    EXPECT_EQ(speech, (std::vector<std::string>{"=tp (1234 567 -5)"}));
    EXPECT_EQ(screens.title, "tester (Second)");

    // 70 letters and the nine characters of " (Second)" make 79, and the title must be cut to 63.
    GetLoginLink().accountName = std::string(70, 'a');
    SwitchToShard(second);
    EXPECT_EQ(screens.title.size(), 63u);
}

TEST_F(ShardSwitching, DisAsksTheMainLoopToCloseTheChosenConnection) {
    ShardConnection& second = AddShard("Second", true);
    choice = 2;
    CInputWindow::Hooks().closeShardConnection();
    // The command leaves a mark on the chosen record alone; closing the connection is left to the
    // main loop.
    EXPECT_TRUE(second.closeRequested);
    EXPECT_FALSE(record->closeRequested);
    choice = 9;  // no such record
    CloseShardConnection();
}

TEST_F(ShardSwitching, SwitchingBackRestoresThePlayersStateBlock) {
    auto* player = new CPlayerMobile(1, 400, 0);
    // Differing fill bytes show whose block is loaded: 0x11 belongs to Home and 0x22 to Second.
    // The same player object serves both shards, and a switch changes its block.
    player->m_shardState.fill(0x11);
    ShardConnection& second = AddShard("Second", true);
    second.playerState.fill(0x22);
    choice = 2;
    SwitchShard(-1);
    ASSERT_EQ(ThePlayer(), player);
    EXPECT_EQ(player->m_shardState, second.playerState);
    player->m_shardState[0] = 0x33;  // changed while on the second shard
    choice = 1;
    SwitchShard(-1);
    EXPECT_EQ(Connections::CurrentConnection(), client);
    EXPECT_EQ(player->m_shardState[0], 0x11);
    EXPECT_EQ(second.playerState[0], 0x33);  // the menu saved the shard being left
    player->Release();
}

TEST_F(ShardSwitching, TheLoginConfirmationsSwitchFindsTheRecordBySocket) {
    auto listener = plat::TcpSocket::create();
    ASSERT_TRUE(listener.ok() && listener->listen(kLocalAddress, 0).ok());
    ShardConnection& second = AddShard("Second", true);
    // A real connect is needed here because the record is looked up by its socket handle.
    ASSERT_EQ(second.connection->Connect(kLocalAddress, listener->localPort()), 1);
    // On this path -1 is a handle that matches no record, unlike the command's -1, which brings up
    // the menu.
    LoginWindows().SwitchShard(-1);  // no socket: no menu, no switch
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(Connections::CurrentConnection(), client);
    LoginWindows().SwitchShard(second.connection->Handle());
    EXPECT_EQ(Connections::CurrentConnection(), second.connection);
    EXPECT_EQ(speech, (std::vector<std::string>{"=tp (1234 567 -5)"}));
}

TEST_F(ShardSwitching, WithoutTheHookTheMenuPopsUpAndItsAnswerActs) {
    GetShardSwitchHooks().chooseFromMenu = nullptr;
    ShardConnection& second = AddShard("Second", true);
    // One pixel below the first row's height, so the click lands on the second line.
    const auto secondRow = [] { return PopupMenuGump::kRowHeight + 1; };

    // Without the hook the call returns with the menu still open, and the switch happens when the
    // button is released over a line.
    SwitchShard(-1);
    auto* menu = dynamic_cast<PopupMenuGump*>(CGumpManager::firstGump);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Items().size(), 2u);
    EXPECT_TRUE(menu->Items()[0].greyed);
    EXPECT_EQ(Connections::CurrentConnection(), client);  // nothing before the answer
    menu->HandleLButtonUp(4, secondRow());
    EXPECT_EQ(Connections::CurrentConnection(), second.connection);

    // A record that goes while the menu is open is not chosen through its old line.
    CloseShardConnection();
    menu = dynamic_cast<PopupMenuGump*>(CGumpManager::firstGump);
    ASSERT_NE(menu, nullptr);
    // Stranger now takes the second place in the list, where the open menu still shows Second. The
    // click must not reach Stranger by position, and the menu must close all the same.
    Connections::Remove(&second);
    AddShard("Stranger", true);
    menu->HandleLButtonUp(4, secondRow());
    EXPECT_FALSE(Connections::List().back()->closeRequested);
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

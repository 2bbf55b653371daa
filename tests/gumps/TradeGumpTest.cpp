// The trade window: the accept toggle follows only the server, a right click asks to cancel
// and stays, and closing the window releases the trade containers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/TradeGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "support/PacketRecorder.h"
#include "world/ObjectFixture.h"

namespace {
using testsupport::HexBytes;
// Tests the secure trade window on a small world that holds a partner and two containers, with
// packets caught as hex text instead of being sent. Presses and right clicks only ask the server;
// the toggles change through SetChecks, which stands for the server's answer. The partner and both
// containers must exist before the window opens, because it is tied to them by serial and releases
// them when it is deleted.
constexpr std::uint32_t kPartner = 0x301, kMine = 0x40000061, kTheirs = 0x40000062;

class TradeGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        CGumpManager::startup();
        MouseManager::startup();
        // The hook holds this fixture's pointer, so TearDown replaces the hooks before the sent
        // list is destroyed. Packets that could not be built are left out.
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) sent.push_back(HexBytes(p->bytes()));
        };
        TheItemWindowHooks().playSound = [](std::int32_t) {};
        // Not deleted here: the object manager finds the mobile by its serial from now on.
        auto* partner = new CMobile(kPartner, 400, 0);
        partner->PlaceAt(33, 33, 0);
        for (const std::uint32_t s : {kMine, kTheirs})
            CObjectManager::NewItemOfClass(s, datagen::sample::kBackpack, 0)->PlaceAt(34, 34, 0);
    }
    // The windows are deleted while the object manager still runs, because closing a trade looks
    // up the partner and the containers.
    void TearDown() override {
        while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        ObjectFixture::TearDown();
    }
    CTradeGump* Open() {
        return CreateGump<CTradeGump>(nullptr, CObjectManager::FindObj(kPartner), kMine, kTheirs, "Bob");
    }
    std::vector<std::string> sent;
};
}  // namespace

TEST_F(TradeGumpTest, TheToggleSendsTheWishAndShowsOnlyWhatTheServerConfirms) {
    CTradeGump* trade = Open();
    std::int32_t children = 0;
    for (CGump* c = trade->m_firstChild; c != nullptr; c = c->m_next) ++children;
    EXPECT_EQ(children, 4);  // two containers, two toggles
    // Asks for acceptance with action 02, the player's own container and a wish of 1. The toggle
    // stays off, since no answer has come.
    trade->myToggle->HandleLButtonUp(0, 0);
    EXPECT_FALSE(trade->myToggle->m_isOn);
    EXPECT_EQ(sent, (std::vector<std::string>{"6F001102400000610000000100000000"
                                              "00"}));
    // The first value is the player's side, the second the partner's. With the player's side on,
    // the next press asks for 0 and still shows on until the server replies.
    trade->SetChecks(true, false);
    sent.clear();
    trade->myToggle->HandleLButtonUp(0, 0);
    EXPECT_TRUE(trade->myToggle->m_isOn);
    EXPECT_EQ(sent, (std::vector<std::string>{"6F001102400000610000000000000000"
                                              "00"}));
    // The partner's toggle is shown only.
    trade->theirToggle->HandleLButtonUp(0, 0);
    EXPECT_FALSE(trade->theirToggle->m_isOn);
}

TEST_F(TradeGumpTest, ARightClickAsksToCancelAndTheWindowStays) {
    CTradeGump* trade = Open();
    // Sends action 01 with the player's container, and the window remains.
    trade->HandleRButtonUp(0, 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"6F001101400000610000000000000000"
                                              "00"}));
    EXPECT_EQ(CTradeGump::FindByContainer(kMine), trade);
    EXPECT_FALSE(trade->IsClosable());
    // Closing every window leaves a trade open: only the server ends it.
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(CTradeGump::FindByContainer(kMine), trade);
    EXPECT_EQ(AsMobile(CObjectManager::FindObj(kPartner))->m_tradeGump != 0, true);
    // Deleting the window does the clean-up itself, so the checks below need no further packet.
    DeleteGump(trade);
    // The containers went with the window, and the partner forgot it.
    EXPECT_EQ(CObjectManager::FindObj(kMine), nullptr);
    EXPECT_EQ(CObjectManager::FindObj(kTheirs), nullptr);
    EXPECT_EQ(AsMobile(CObjectManager::FindObj(kPartner))->m_tradeGump, 0u);
}

TEST_F(TradeGumpTest, WithoutItsContainerARightClickClosesAtOnce) {
    CTradeGump* trade = Open();
    // Without this container there is no serial to name in a cancel, so the window closes by
    // itself and sends nothing. The last check searches by the other container, which still exists
    // when the click comes.
    CObjectManager::FindObj(kMine)->Release();
    trade->HandleRButtonUp(0, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(CTradeGump::FindByContainer(kTheirs), nullptr);
}

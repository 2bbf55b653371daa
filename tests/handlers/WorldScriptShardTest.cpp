// Over the test shard: the client logs in, enters the world and follows the shard's world
// script. After each step its object lists hold exactly what the shard sent (serials,
// graphics, places, hues, layers, notoriety), deleted objects are gone and the party member is
// kept; the shard receives the client's answers byte for byte.
#include <atomic>
#include <chrono>
#include <thread>

#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/testshard/WorldScript.h"

namespace {
using Clock = std::chrono::steady_clock;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// Goes both to the shard's constructor and to the client's net settings, so the two ends of the
// login work with the same keys.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

// The client's objects but the player, in the script's form.
std::string ClientObjects() {
    std::vector<testshard::ExpectedObject> objects;
    for (CItem* o = WorldLists().objects.Front(); o != nullptr; o = o->m_objectLinks.next) {
        // The player is left out of the text; the test compares its serial, place and direction
        // separately at each step.
        if (o == ThePlayer()) continue;
        testshard::ExpectedObject e{o->m_serial, o->m_graphic, o->m_x, o->m_y, o->m_z, o->m_hue};
        // An object with a parent is described by the parent's serial and its layer, and its place
        // is written as 0, 0, 0 whatever m_x, m_y and m_z hold. The expected entries must follow
        // the same form or the texts differ.
        if (o->m_parent != nullptr) {
            e = {o->m_serial, o->m_graphic, 0, 0, 0, o->m_hue, o->m_parent->Serial(), o->m_layer};
        }
        // Objects that are not mobiles keep the default notoriety of ExpectedObject.
        if (const CMobile* m = AsMobile(o)) e.notoriety = m->m_notoriety;
        objects.push_back(e);
    }
    return testshard::DescribeObjects(objects);
}

class WorldScriptOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        RegisterHandlers();
        // Set after RegisterHandlers, so that these two answers stand in place of any handler it
        // put there for the same packets.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        // The same name and password that the test sends in its first login packet.
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    void TearDown() override {
        // Also runs after a failed ASSERT in the test. On a complete run the test has already
        // joined the shard and judged the result, so the status is dropped here.
        m_shard.Stop();
        (void)m_shard.Join();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ClientFixture::TearDown();
        // The settings are global, so they go back to their defaults rather than reach the next
        // test.
        GetNetSettings() = NetSettings{};
    }

    testshard::TestShard m_shard{kKeys};
};
}  // namespace

TEST_F(WorldScriptOverShard, ObjectListsFollowTheShardStepByStep) {
    testshard::WorldScriptOptions options;
    options.languageCode = std::string(LanguageManager::getUserLanguageCodeString()).substr(0, 3);
    const std::vector<testshard::WorldStep> steps = testshard::WorldScript(options);
    // The two sides take turns through these counters, where -1 means no step yet. For step 0 the
    // shard sets played to 0 and waits while checked is -1; the test matches its lists, sets
    // checked to 0, and the shard goes on to step 1.
    std::atomic<int> played{-1}, checked{-1};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        return testshard::PlayWorld(*game, steps, true, kTimeoutMs, [&](std::size_t step) -> velmor::Status {
            played = static_cast<int>(step);
            const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
            while (checked < static_cast<int>(step)) {
                // Ends the shard's script with an error when the test side has stopped checking,
                // instead of waiting forever.
                if (Clock::now() > deadline) return velmor::MakeError("the client never checked its world");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return {};
        });
    });

    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    // Only this first packet is sent by hand. The rest of the login happens inside the polling
    // loop below, through the handlers set in SetUp.
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));

    // One limit for all steps together, 4 * 30000 ms = 120 s, while the shard allows 30 s for each
    // check.
    const auto deadline = Clock::now() + std::chrono::milliseconds(4 * kTimeoutMs);
    for (std::size_t step = 0; step < steps.size(); ++step) {
        const testshard::WorldStep& expected = steps[step];
        const std::string want = testshard::DescribeObjects(expected.objects);
        bool matched = false;
        // A shard script that ends early also ends the wait, so the mismatch is reported without
        // using up the whole deadline.
        while (Clock::now() < deadline && !m_shard.Finished()) {
            PollConnectionList();
            // Without the test on played, a step whose lists equal those of the step before would
            // pass before the shard had played it.
            if (played >= static_cast<int>(step) && ClientObjects() == want) {
                matched = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(matched) << expected.name << "\nclient:\n" << ClientObjects() << "shard sent:\n" << want;
        const CPlayerMobile* player = ThePlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->m_serial, testshard::kWorldPlayer) << expected.name;
        EXPECT_EQ(player->m_x, expected.playerX) << expected.name;
        EXPECT_EQ(player->m_y, expected.playerY) << expected.name;
        EXPECT_EQ(player->m_direction, expected.playerDirection) << expected.name;
        // Lets the shard go on, so it comes after the player checks: until then the shard's
        // callback holds back the next step.
        checked = static_cast<int>(step);
    }
    // The party member stays known but out of the world.
    const auto* member = static_cast<const CItem*>(CObjectManager::FindObj(0x201));
    ASSERT_NE(member, nullptr);
    EXPECT_FALSE(member->IsPlaced());
    EXPECT_TRUE(GetLoginLink().inGame);
    EXPECT_EQ(ThePlayer()->m_strength, 45);

    // The last step has been checked by now, so the script can run to its end. Its status carries
    // failures seen on the shard's side, which the list comparisons cannot show.
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

// Over the test shard: the client logs in and enters the world, the shard's speech lines show
// over their speakers or as system lines, and six lines typed at once into the input line reach
// the shard as the exact 0xAD of each, the last ones once the manual clock has let the budget
// decay.
#include <atomic>
#include <chrono>
#include <thread>

#include "app/ServiceFakes.h"
#include "shared/base/chat/Speech.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/testshard/SpeechScript.h"

namespace {
using Clock = std::chrono::steady_clock;
using testsupport::HexBytes;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
constexpr std::uint32_t kMobile = 0x200;
constexpr std::uint32_t kItem = 0x40000010;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

class SpeechOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        // The input line takes only the characters its font has.
        FontManager::startup();
        RegisterHandlers();
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().world = &m_world;
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
        Config().spamLimit = 30;
        Config().obscenityFilter = false;
        Config().translationServerAutomatic = false;
    }
    void TearDown() override {
        DestroyInputWindow();
        FontManager::shutdown();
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

    testshard::TestShard m_shard{kKeys};
    Journal m_journal;
    FakeWorld m_world{m_journal};
};

std::string Plain(std::uint8_t mode, std::u16string_view text) {
    std::string code = LanguageManager::getUserLanguageCodeString();
    code = code.substr(0, 3);
    testshard::Wire w(0xAD, true);
    w.u8(mode).u16(CApp::state().speechHue).u16(CApp::state().speechFont).text(code, 4);
    for (char16_t c : text) w.u16(c);
    w.u16(0);
    return HexBytes(w.done());
}
// 0xAD keyword form of an ASCII line with its packed id block.
std::string Keyword(std::u16string_view text, const std::string& block) {
    std::string code = LanguageManager::getUserLanguageCodeString();
    code = code.substr(0, 3);
    testshard::Wire w(0xAD, true);
    w.u8(0xC0).u16(CApp::state().speechHue).u16(CApp::state().speechFont).text(code, 4);
    for (std::size_t i = 0; i + 1 < block.size(); i += 2)
        w.u8(static_cast<std::uint8_t>(std::stoi(block.substr(i, 2), nullptr, 16)));
    for (char16_t c : text) w.u8(static_cast<std::uint8_t>(c));
    w.u8(0);
    return HexBytes(w.done());
}
}  // namespace

TEST_F(SpeechOverShard, LinesShowOverTheirSpeakersAndSaidLinesReachTheShardInOrder) {
    const auto lines = testshard::SpeechLines(kMobile, kItem);
    std::vector<testshard::Bytes> said;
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
        const testshard::Bytes mobile =
            testshard::MobileIncomingPacket({.serial = kMobile, .place = {1003, 1000, 0, 0}}, {});
        world.insert(world.end(), mobile.begin(), mobile.end());
        const testshard::Bytes item =
            testshard::WorldItemPacket({.serial = kItem, .graphic = 0x0EED, .place = {1001, 1000, 0, 0}});
        world.insert(world.end(), item.begin(), item.end());
        for (const auto& line : lines) {
            const auto packet = testshard::UnicodeSpeechPacket(line.serial, line.type, "Bob", line.text);
            world.insert(world.end(), packet.begin(), packet.end());
        }
        TRY(game->Send(world));
        said = TRY(testshard::RecordSpeech(*game, 6, 4 * kTimeoutMs));
        return {};
    });

    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));

    ASSERT_TRUE(PollUntil([&] { return m_journal.Count("system 'from nobody'") == 1; }));
    // Types 0, 2, 3, 4, 7, 8 and 9 over the mobile, the label over the item; 1, 5 and 10 nothing.
    EXPECT_EQ(m_journal.With("bark over"),
              (std::vector<std::string>{"bark over 0x200 'type 0'", "bark over 0x200 'type 2'",
                                        "bark over 0x200 'type 3'", "bark over 0x200 'type 4'",
                                        "bark over 0x200 'type 7'", "bark over 0x200 'type 8'",
                                        "bark over 0x200 'type 9'", "bark over 0x40000010 'a label'"}));

    // Six lines said at once, the first wide and matching the sample's 'hello*' (id 0x010): three
    // go, the rest wait for the budget with a notice each.
    // They are typed into the input line, each ended by Enter: the first with "UnicodeSpeech"
    // on, the others with it off.
    CreateInputWindow();
    auto type = [](std::string_view text) {
        for (const char c : text) InputWindow()->OnChar(static_cast<unsigned char>(c));
        InputWindow()->OnChar('\r');
    };
    Config().unicodeSpeech = true;
    type("Hello there");
    Config().unicodeSpeech = false;
    const char* texts[] = {"line two..", "line three", "line four.", "line five.", "line six.."};
    for (const char* t : texts) type(t);
    EXPECT_TRUE(InputWindow()->Text().empty());
    EXPECT_EQ(SpeechQueue().size(), 3u);
    const std::uint32_t start = plat::tickMs();
    ASSERT_TRUE(PollUntil([&] {
        if (m_shard.Finished()) return true;
        if (plat::tickMs() - start < 2000) clock.advance(100);
        CApp::Update(false);
        return false;
    }));
    const velmor::Status result = m_shard.Join();
    ASSERT_TRUE(result.ok()) << result.error().message;
    std::vector<std::string> got;
    for (const auto& packet : said) got.push_back(HexBytes(packet));
    EXPECT_EQ(got, (std::vector<std::string>{Keyword(u"Hello there", "001010"), Plain(0, u"line two.."),
                                             Plain(0, u"line three"), Plain(0, u"line four."),
                                             Plain(0, u"line five."), Plain(0, u"line six..")}));
}

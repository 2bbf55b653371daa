// Speech in and out through the dispatcher and the main connection: the exact 0xAD of each
// form, the budget and its queue on explicit ticks, the display of 0xAE by type, and the
// word and ignore lists with their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ServiceFakes.h"
#include "shared/base/chat/Speech.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/ClientFixture.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Speech.h"
#include "support/testshard/WorldPackets.h"

namespace {
using testsupport::HexBytes;
using namespace testshard;

constexpr std::uint32_t kPlayer = kWorldPlayer;
constexpr std::uint32_t kItem = 0x40000010;
constexpr std::uint32_t kMobile = 0x00000200;

std::string Hex16(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        static const char* d = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(d[(c >> shift) & 0xF]);
    }
    return out;
}

std::string HexText(std::string_view text) {
    return HexBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

class Speech : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Connections::shutdown();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ResetPacketHandlers();
        RegisterHandlers();
        ResetSpeechState();
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = 0x7F000001;
        fakes.Install();
        ServiceHub().objects = &ObjectManagerService();
        CObjectManager::LoadTileData();
        m_main = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_main;
        Connections::Append(m_main).name = "Velmor Test Shard";
        Config().spamLimit = 30;
        Config().obscenityFilter = false;
        Config().translationServerAutomatic = false;
        SpeechOutHooks().style = [] { return SpeechStyle{0x02B2, 3, 0x0022, 4}; };
        SpeechOutHooks().notice = [this](const std::string& text) { notices.push_back(text); };
        LoginConfirm c;
        c.serial = kPlayer;
        c.place = {kWorldX, kWorldY, 0, 2};
        Receive(LoginConfirmPacket(c));
        Receive(WorldItemPacket({.serial = kItem, .graphic = 0x0EED, .place = {1001, 1000, 0, 0}}));
        Receive(MobileIncomingPacket({.serial = kMobile, .place = {1003, 1000, 0, 0}}, {}));
        Fresh();
    }
    void TearDown() override {
        ResetSpeechState();
        DefManager::shutdown();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ClearServiceHub();
        Connections::shutdown();
        UnregisterHandlers();
        GetNetSettings() = NetSettings{};
        ClientFixture::TearDown();
    }
    void Receive(const Bytes& packet) {
        const Bytes copy = packet;
        m_main->DispatchPacket(copy);
    }
    // A connection without a socket keeps what it sent: a new one starts empty.
    void Fresh() {
        auto fresh = std::make_shared<CClientSock>();
        if (auto* record = Connections::Find(m_main.get())) record->connection = fresh;
        Connections::CurrentConnection() = fresh;
        m_main = fresh;
        fakes.journal.Clear();
        notices.clear();
    }
    std::string Sent() const { return HexBytes(m_main->SendBuffer()); }
    void UseKeywords() {
        SpeechKeywordMap() =
            *ReadSpeechKeywords(datagen::EncodeSpeechKeywords(datagen::SampleSpeechKeywords()));
    }

    ServiceFakes fakes;
    std::shared_ptr<CClientSock> m_main;
    std::vector<std::string> notices;
};

// The user's language code as 0xAD carries it: three letters and a zero.
std::string Language() {
    std::string code = LanguageManager::getUserLanguageCodeString();
    code = code.substr(0, 3);
    code.resize(4, '\0');
    return code;
}

// 0xAD plain: length, mode, hue, font, the language, the units and a zero unit.
std::string Plain(std::uint8_t mode, std::uint16_t hue, std::uint16_t font, std::u16string_view text) {
    const std::size_t length = 12 + 2 * (text.size() + 1);
    Wire w(0xAD, true);
    w.u8(mode).u16(hue).u16(font).text(Language(), 4);
    for (char16_t c : text) w.u16(c);
    w.u16(0);
    const Bytes bytes = w.done();
    EXPECT_EQ(bytes.size(), length);
    return HexBytes(bytes);
}
}  // namespace

// ---- speech out --------------------------------------------------------------------------

TEST_F(Speech, LinesGoOutPlainAsEmotesOrWithTheirKeywords) {
    UseKeywords();
    struct Case {
        std::u16string line;
        std::int32_t mode;
        std::string sent;
    };
    const Case cases[] = {
        {u"hello  ", 0, ""},  // filled below: keyword form
        {u"nice  ", 0, Plain(0, 0x02B2, 3, u"nice")},
        {u"   ", 0, Plain(0, 0x02B2, 3, u"")},
        {u"waves", 2, Plain(2, 0x0022, 4, u"*waves*")},  // 'waves' is a keyword: emotes never match
        {u"*waves*", 9,
         "AD0017C902B20003" + HexText(Language()) +
             "001300"
             "2A77617665732A00"},
        {u"Guards", 1,
         "AD0016C102B20003" + HexText(Language()) +
             "001123"
             "47756172647300"},
        {u"HELLO there", 0,
         "AD001BC002B20003" + HexText(Language()) +
             "001010"
             "48454C4C4F20746865726500"},
        {u"the bank, please", 0,
         "AD0020C002B20003" + HexText(Language()) + "00102A" + HexText("the bank, please") + "00"},
        {u"riverbank", 0, "AD0019C002B20003" + HexText(Language()) + "00102B" + HexText("riverbank") + "00"},
        {u"banker", 0, "AD0016C002B20003" + HexText(Language()) + "00102C" + HexText("banker") + "00"},
        {u"a b", 0, Plain(0, 0x02B2, 3, u"a b")},  // three asterisks never
        {u"hello \u20ac", 0,
         "AD0019C002B20003" + HexText(Language()) +
             "001010"
             "68656C6C6F20E282AC00"},
    };
    for (const Case& c : cases) {
        Fresh();
        SendUnicodeSpeechPacket(c.line, c.mode);
        if (c.sent.empty())
            EXPECT_EQ(Sent(), "AD0015C002B20003" + HexText(Language()) +
                                  "001010"
                                  "68656C6C6F00");
        else
            EXPECT_EQ(Sent(), c.sent) << Hex16(c.line);
    }
    // Two ids, one matched twice: t = 2 and the block 00 20 10 02 A0.
    SpeechKeywordMap() = {{"hello*", 0x02A}, {"*there*", 0x010}, {"*hello*", 0x02A}};
    Fresh();
    EXPECT_EQ(MatchSpeechKeywords(u"hello there", 0), 3);
    EXPECT_EQ(Sent(),
              "AD001DC002B20003" + HexText(Language()) + "00201002A0" + HexText("hello there") + "00");
    Fresh();
    EXPECT_EQ(MatchSpeechKeywords(u"nothing", 0), 0);
    EXPECT_EQ(Sent(), "");
    // The 8-bit entry point widens each byte and skips the budget.
    SpeechBudgetState().cost = 1000;
    Fresh();
    SendAsciiSpeech("caf\xE9", 0);
    EXPECT_EQ(Sent(), Plain(0, 0x02B2, 3, u"caf\u00e9"));
}

// ---- the budget ----------------------------------------------------------------------------

TEST_F(Speech, TheBudgetQueuesLinesAndSendsThemInOrderAsItDecays) {
    ResetSpeechBudget(1000);
    const std::u16string sixty(60, u'a');
    SayUnicodeSpeech(sixty, 60, 0);
    EXPECT_EQ(SpeechBudgetState().cost, 60);
    EXPECT_EQ(Sent(), Plain(0, 0x02B2, 3, sixty));
    Fresh();
    DecaySpeechBudget(1500);
    EXPECT_EQ(SpeechBudgetState().cost, 45);
    SayUnicodeSpeech(u"second", 6, 0);
    SayAsciiSpeech("third", 5, 0);
    SayUnicodeSpeech(u"bows", 4, 2);
    EXPECT_EQ(notices, (std::vector<std::string>{"[Spam detected, speech queued for 0 seconds]",
                                                 "[Spam detected, speech queued for 0 seconds]",
                                                 "[Spam detected, speech queued for 0 seconds]"}));
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(SpeechQueue().size(), 3u);
    // Still 30 just before the second: nothing yet; then all three, the emote still an emote.
    DecaySpeechBudget(2000);
    EXPECT_EQ(SpeechBudgetState().cost, 30);
    EXPECT_EQ(Sent(), "");
    DecaySpeechBudget(2076);
    EXPECT_EQ(Sent(), Plain(0, 0x02B2, 3, u"second"));
    EXPECT_EQ(SpeechBudgetState().cost, 28 + 6);
    Fresh();
    DecaySpeechBudget(2500);
    EXPECT_EQ(Sent(), Plain(0, 0x02B2, 3, u"third") + Plain(2, 0x0022, 4, u"*bows*"));
    EXPECT_TRUE(SpeechQueue().empty());
    EXPECT_EQ(SpeechBudgetState().cost, 22 + 5 + 4);

    // The test is the present cost: 500 characters pass at 29, and the notice counts the queue.
    ResetSpeechBudget(0);
    SpeechBudgetState().cost = 29;
    SayAsciiSpeech(std::string(500, 'b'), 500, 0);
    EXPECT_EQ(SpeechBudgetState().cost, 529);
    notices.clear();
    SayAsciiSpeech(std::string(40, 'c'), 40, 0);
    SayAsciiSpeech("d", 1, 0);
    EXPECT_EQ(notices, (std::vector<std::string>{"[Spam detected, speech queued for 16 seconds]",
                                                 "[Spam detected, speech queued for 17 seconds]"}));
}

TEST_F(Speech, DecayTakesExactlyTheLimitEachSecondAndSurvivesLongSilence) {
    for (std::int32_t limit : {30, 25, 5}) {
        Config().spamLimit = limit;
        ResetSpeechBudget(0);
        SpeechBudgetState().cost = 100;
        for (std::uint32_t t = 100; t <= 1000; t += 100) DecaySpeechBudget(t);
        EXPECT_EQ(SpeechBudgetState().cost, 100 - limit) << limit;
    }
    // A limit below 1 is taken as 1, with one log line.
    std::vector<std::string> warnings;
    const int observer = QZReport::addObserver([&](const QZReport::Line& l) {
        if (l.text.find("SpamLimit") != std::string::npos) warnings.push_back(l.text);
    });
    Config().spamLimit = 0;
    ResetSpeechBudget(0);
    SpeechBudgetState().cost = 5;
    DecaySpeechBudget(2000);
    EXPECT_EQ(SpeechBudgetState().cost, 3);
    SayAsciiSpeech("queued", 6, 0);
    EXPECT_EQ(notices.size(), 1u);
    QZReport::removeObserver(observer);
    EXPECT_EQ(warnings.size(), 1u);
    // Fifty hours at the default limit: far past 32 bits of product, and the cost stops at 0.
    DropSpeechQueue();
    Config().spamLimit = 30;
    ResetSpeechBudget(0);
    SpeechBudgetState().cost = 1000;
    DecaySpeechBudget(50u * 3600u * 1000u);
    EXPECT_EQ(SpeechBudgetState().cost, 0);
}

// ---- speech in ---------------------------------------------------------------------------

namespace {
Bytes Wide(std::uint32_t serial, std::uint8_t type, std::u16string_view text,
           const std::string& name = "Bob") {
    Wire w(0xAE, true);
    w.u32(serial).u16(0x190).u8(type).u16(52).u16(3).text("ENU", 4).text(name, 30);
    for (char16_t c : text) w.u16(c);
    w.u16(0);
    return w.done();
}
}  // namespace

TEST_F(Speech, WideSpeechIsShownByTypeOverItsSpeaker) {
    struct Case {
        std::uint32_t serial;
        std::uint8_t type;
        std::vector<std::string> calls;
    } const cases[] = {
        {kMobile, 0, {"bark over 0x200 'hi'"}},
        {kMobile, 2, {"bark over 0x200 'hi'"}},
        {kMobile, 9, {"bark over 0x200 'hi'"}},
        {kItem, 6, {"bark over 0x40000010 'hi'"}},
        {kMobile, 7, {"bark over 0x200 'hi'"}},
        {kMobile, 1, {}},
        {kMobile, 5, {}},
        {kMobile, 10, {}},
        {kMobile, 255, {}},
        {0x12345, 0, {"system 'hi' hue 52 font 3"}},
        {0xFFFFFFFF, 6, {"system 'hi' hue 52 font 3"}},
    };
    for (const Case& c : cases) {
        Fresh();
        Receive(Wide(c.serial, c.type, u"hi"));
        std::vector<std::string> calls = fakes.journal.With("system");
        for (const std::string& bark : fakes.journal.With("bark over")) calls.push_back(bark);
        EXPECT_EQ(calls, c.calls) << c.serial << " type " << int(c.type);
    }
    Receive(Wide(kItem, 6, u"a box", "Box"));
    EXPECT_EQ(BarkSpeaker().kind, 3);
    // A name filling its field is cut to 29.
    Receive(Wide(kMobile, 0, u"hi", std::string(30, 'N')));
    EXPECT_EQ(BarkSpeaker().name, std::string(29, 'N'));

    // An unknown serial on the ignore list is still a system line; a known ignored one says nothing.
    IgnoreList.entries = {{"Eve", 0x12345}, {"Bob", kMobile}};
    Fresh();
    Receive(Wide(0x12345, 0, u"hi"));
    Receive(Wide(kMobile, 0, u"hi"));
    EXPECT_EQ(fakes.journal.With("system"), std::vector<std::string>{"system 'hi' hue 52 font 3"});
    EXPECT_TRUE(fakes.journal.With("bark").empty());
}

TEST_F(Speech, WideSpeechIsFilteredTranslatedAndHeldDuringTheDeathFade) {
    AddObsceneWord(ObsceneWordList, u"darn");
    Config().obscenityFilter = true;
    Receive(Wide(kMobile, 0, u"Darn it"));
    Config().obscenityFilter = false;
    Receive(Wide(kMobile, 0, u"Darn it"));
    EXPECT_EQ(fakes.journal.With("bark"),
              (std::vector<std::string>{"bark over 0x200 '&*#& it'", "bark over 0x200 'Darn it'"}));

    // A link that takes the request shows nothing until its reply; one that cannot shows at once.
    std::int32_t answer = 7;
    std::vector<std::string> asked;
    SpeechTranslationHooks saved = SpeechTranslation();
    SpeechTranslation().setSourceLanguage = [&](const std::string& code) {
        asked.push_back(code);
        return true;
    };
    SpeechTranslation().request = [&](const std::u16string&, std::uint32_t) { return answer; };
    Config().translationServerAutomatic = true;
    Fresh();
    Receive(Wide(kMobile, 0, u"bonjour"));
    EXPECT_TRUE(fakes.journal.With("bark").empty());
    ShowTranslatedSpeech(nullptr, static_cast<std::int32_t>(kMobile), nullptr, u"hello");
    answer = -1;
    Receive(Wide(kMobile, 0, u"bonjour"));
    Receive(Wide(kMobile, 6, u"a label"));  // labels are never translated
    EXPECT_EQ(fakes.journal.With("bark"),
              (std::vector<std::string>{"bark over 0x200 'hello'", "bark over 0x200 'bonjour'",
                                        "bark over 0x200 'a label'"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"ENU", "ENU"}));
    SpeechTranslation() = saved;
    Config().translationServerAutomatic = false;

    GraphicManager::SetDeathFadeStep(1);
    Fresh();
    Receive(Wide(kMobile, 0, u"hi"));
    Receive(Wide(0x12345, 0, u"hi"));
    EXPECT_TRUE(fakes.journal.With("bark").empty());
    EXPECT_TRUE(fakes.journal.With("system").empty());
    GraphicManager::SetDeathFadeStep(0);
}

TEST_F(Speech, MalformedWideSpeechIsReadWithinItsPacket) {
    // Shorter than its fields: dropped whole.
    Receive(Wire(0xAE, true).u32(kMobile).u16(0).u8(0).u16(0).u16(3).text("ENU", 4).text("Bob", 10).done());
    // An odd last byte, no terminator, and 2049 units: the text ends within the packet.
    Receive(Wire(0xAE, true)
                .u32(kMobile)
                .u16(0)
                .u8(0)
                .u16(0)
                .u16(3)
                .text("ENU", 4)
                .text("Bob", 30)
                .u16('o')
                .u16('k')
                .u8('!')
                .done());
    Wire w(0xAE, true);
    w.u32(kMobile).u16(0).u8(0).u16(0).u16(3).text("ENU", 4).text("Bob", 30);
    for (int i = 0; i < 2049; ++i) w.u16('z');
    Receive(w.done());
    const auto barks = fakes.journal.With("bark");
    ASSERT_EQ(barks.size(), 2u);
    EXPECT_EQ(barks[0], "bark over 0x200 'ok'");
    EXPECT_EQ(barks[1], "bark over 0x200 '" + std::string(2048, 'z') + "'");
}

// ---- the word filter and the ignore list -----------------------------------------------------

TEST_F(Speech, ListedWordsAreBlottedWhereverTheyStand) {
    struct Case {
        std::vector<std::u16string> words;
        std::u16string text, filtered;
    } const cases[] = {
        {{u"darn"}, u"Darn it", u"&*#& it"},
        {{u"darn"}, u"darndarn", u"#*#&#*#&"},
        {{u"darn"}, u"darned", u"#*#&ed"},
        {{u"@@"}, u"a @@@ b", u"a @@@ b"},
        {{}, u"darn", u"darn"},
        {{u"ab", u"*"}, u"ab", u"!!"},  // the second word acts on what the first blotted
    };
    for (const Case& c : cases) {
        ObsceneWordList = {};
        for (const auto& w : c.words) AddObsceneWord(ObsceneWordList, w);
        std::u16string text = c.text;
        FilterObsceneWordsW(text.data());
        EXPECT_EQ(text, c.filtered) << Hex16(c.text);
    }
    ObsceneWordList = {};
    AddObsceneWord(ObsceneWordList, u"darn");
    std::string narrow = "oh DARN";
    FilterObsceneWords(narrow.data());
    EXPECT_EQ(narrow, "oh &#&@");  // capitals have codes of their own
    // An empty word is never kept, from a file or from the options window.
    EXPECT_FALSE(AddObsceneWord(ObsceneWordList, u""));
    EXPECT_EQ(ObsceneWordList.count, 1);
}

TEST_F(Speech, ListFilesReadTheirLimitsAndSaveBackTheSame) {
    // Words: a CR LF pair is an empty line, 81 words keep 80, a 40-unit line is cut to 29, an
    // odd last byte is no unit.
    std::vector<std::u16string> words{u"one", u"", u"two"};
    auto bytes = datagen::EncodeWordList(words);
    bytes.push_back(0x41);
    auto list = ReadObsceneWordFile(bytes);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(std::u16string(list->words[1].data()), u"two");
    std::vector<std::u16string> many(81, u"w");
    many[0] = std::u16string(40, u'x');
    list = ReadObsceneWordFile(datagen::EncodeWordList(many));
    EXPECT_EQ(list->count, 80);
    EXPECT_EQ(std::u16string(list->words[0].data()), std::u16string(29, u'x'));
    EXPECT_EQ(list->words[0][29], 0);
    std::size_t offset = 0;
    const std::vector<std::u16string> longLine{std::u16string(300, u'y')};
    const auto longBytes = datagen::EncodeWordList(longLine);
    EXPECT_EQ(ReadFilterWordLine(longBytes, offset).size(), kMaxWordLineUnits);
    EXPECT_EQ(offset, longBytes.size());

    // Ignore entries: 68 bytes are two, a 30-byte name is cut to 29, 21 keep 20, a short last
    // record is ignored.
    const std::vector<datagen::IgnoreSpec> two{{std::string(29, 'a'), 1}, {std::string(30, 'b'), 0x01020304}};
    auto ignoreBytes = datagen::EncodeIgnoreList(two);
    EXPECT_EQ(ignoreBytes.size(), 68u);
    ignoreBytes.insert(ignoreBytes.end(), 20, 'c');
    auto ignored = ReadIgnoreFile(ignoreBytes);
    ASSERT_TRUE(ignored);
    ASSERT_EQ(ignored->entries.size(), 2u);
    EXPECT_EQ(ignored->entries[0].name, std::string(29, 'a'));
    EXPECT_EQ(ignored->entries[1].name, std::string(29, 'b'));
    EXPECT_EQ(ignored->entries[1].serial, 0x01020304u);
    const std::vector<datagen::IgnoreSpec> crowd(21, {"p", 5});
    EXPECT_EQ(ReadIgnoreFile(datagen::EncodeIgnoreList(crowd))->entries.size(), 20u);

    // The sample install's files load, save and load again the same; the file is written with
    // the shift the test data uses.
    EXPECT_EQ(kWordFileShift, datagen::kWordListShift);
    LoadSpeechFilterLists();
    EXPECT_EQ(ObsceneWordList.count, 2);
    ASSERT_EQ(IgnoreList.entries.size(), 1u);
    EXPECT_EQ(IgnoreList.entries[0].name, "Mallory");
    EXPECT_TRUE(IsIgnoredSerial(0x3FFFFF01));
    const auto sampleWords = datagen::SampleObsceneWords();
    const auto sampleIgnore = datagen::SampleIgnoreList();
    ASSERT_TRUE(SaveSpeechFilterList(0));
    ASSERT_TRUE(SaveSpeechFilterList(1));
    EXPECT_FALSE(SaveSpeechFilterList(2));
    const auto readBack = [&](const char* name) {
        std::ifstream in(install.path(name), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(readBack("qzbscene.lst"), datagen::EncodeWordList(sampleWords));
    EXPECT_EQ(readBack("ignore.lst"), datagen::EncodeIgnoreList(sampleIgnore));
    // The last entry removed leaves an empty file.
    IgnoreList.entries.clear();
    ASSERT_TRUE(SaveSpeechFilterList(1));
    EXPECT_TRUE(readBack("ignore.lst").empty());
    LoadSpeechFilterLists();
    EXPECT_TRUE(IgnoreList.entries.empty());
    EXPECT_EQ(ObsceneWordList.count, 2);

    // A failing save reports it and leaves the old file whole.
    IgnoreList.entries = {{"Trent", 9}};
    ASSERT_TRUE(SaveSpeechFilterList(1));
    const auto before = readBack("ignore.lst");
    IgnoreList.entries.clear();
    FailNextSettingsRenameForTest();
    EXPECT_FALSE(SaveSpeechFilterList(1));
    EXPECT_EQ(readBack("ignore.lst"), before);
}

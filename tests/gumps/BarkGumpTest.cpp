// Overhead text: system lines and barks over a speaker, their wrapping, stacking and expiry,
// the journal line with the speaker's name, and wide speech drawn in the Unicode fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/gumps/BarkGumps.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/TileData.h"
#include "support/harness/Png.h"
#include "world/ObjectFixture.h"

namespace {

// Opens texts over objects and as system lines, then reads the resulting windows back and checks
// their place, size, life, text and pixels. BarkGumpTest starts the managers, a 640 by 480 play
// area and a clock that moves only when a test moves it. Speaker places an object on the screen,
// Say opens a bark over it and returns a number, and Bark turns that number into the window, or
// null once it is gone. BarkMouseTest adds a socket and recording hooks for clicks. Settings and
// hooks are global, so TearDown puts them back.
constexpr std::uint32_t kStone = 0x40000100, kOther = 0x40000101, kBag = 0x40000102, kGem = 0x40000103;
constexpr std::uint32_t kAda = 0x00000020;
constexpr std::uint16_t kStoneGraphic = 0x1363;

class BarkGumpTest : public ObjectFixture {
protected:
    // The sample fonts are written to the install folder before the managers start, so the files
    // are there when fonts are loaded. The managers then start from hues and fonts up to windows,
    // and TearDown stops them in the reverse order.
    void SetUp() override {
        ObjectFixture::SetUp();
        datagen::WriteSampleFonts(m_install);
        datagen::WriteSampleUnicodeFonts(m_install);
        plat::installClock(&m_ticks);
        ServiceHub().world = &m_windows;
        HueManager::startup();
        FontManager::startup();
        TextManager::startup();
        CGumpManager::startup();
        RegisterItemWindows();
        CGumpManager::CreateDrawDC(640, 480);
        GraphicManager::SetGamePlayWindowSize(640, 480);
        // Tests change bark times, the notoriety question and the translation setting; this copy
        // undoes that.
        m_savedConfig = Config();
    }
    void TearDown() override {
        Config() = m_savedConfig;
        CGumpManager::shutdown();
        TextManager::shutdown();
        FontManager::shutdown();
        UnloadUnicodeFont();
        HueManager::shutdown();
        // The installed clock is a member of this fixture, so it is taken out before the fixture
        // is destroyed.
        plat::installClock(nullptr);
        ObjectFixture::TearDown();
    }
    // An object on the ground whose screen rectangle is (left, top)-(right, bottom).
    CObj* Speaker(std::uint32_t serial, ClipRect box) {
        CObj* object = Move(serial, kStoneGraphic);
        // Object rectangles are kept in the world view's pixels, so the view's offset is added to
        // get the asked-for screen place: screen left 300 with viewX 50 is stored as 350.
        object->m_left = box.left + World().viewX;
        object->m_top = box.top + World().viewY;
        object->m_right = box.right + World().viewX;
        object->m_bottom = box.bottom + World().viewY;
        return object;
    }
    // Looking the bark up by number gives null after it was removed, where a kept pointer would
    // dangle.
    static CBarkGump* Bark(GumpRef ref) { return dynamic_cast<CBarkGump*>(ItemWindowOf(ref)); }
    // The list is walked front to back and the pointers are copied out, so a caller can delete
    // barks while looping.
    static std::vector<CBarkGump*> Barks() {
        std::vector<CBarkGump*> out;
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* bark = dynamic_cast<CBarkGump*>(g)) out.push_back(bark);
        return out;
    }
    // The last argument asks for a journal line. The result is 0 when no bark is shown, as for an
    // item in a closed container.
    static GumpRef Say(CObj* speaker, const std::string& text) {
        BarkText bark;
        bark.text = text;
        bark.hue = 33;
        return WorldSide().OpenBark(speaker, bark, false, true);
    }
    // Counts pixels of exactly this colour in the first frame; a bark without frames makes at()
    // throw, which fails the test.
    static std::size_t Painted(const CGump& gump, std::uint16_t colour) {
        const auto& px = gump.m_frames.at(0)->pixels;
        return static_cast<std::size_t>(std::count(px.begin(), px.end(), colour));
    }

    plat::ManualClock m_ticks{1000};
    ItemWindowWorldServices m_windows;
    ConfigSettings m_savedConfig;
};

// The mouse on barks: what the world view would do with the speaker, and what was sent.
class BarkMouseTest : public BarkGumpTest {
protected:
    using Bytes = std::vector<std::uint8_t>;
    void SetUp() override {
        BarkGumpTest::SetUp();
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
        // These hooks play the world view's part: targetUp reports m_targeting, a pick is only
        // recorded, and leaving the target clears the flag, so a test can tell an answered click
        // from a refused one.
        TheMapGumpHooks().targetUp = [this] { return m_targeting; };
        TheMapGumpHooks().targetPick = [this](CDrawItem* pick) { m_picks.push_back(pick); };
        TheMapGumpHooks().leaveTarget = [this] { m_targeting = false; };
        // Tests replace these hooks with lambdas that refer to their own local variables, so the
        // saved ones are put back in TearDown.
        m_savedLink = SpeechTranslation();
        MakePlayer();
    }
    void TearDown() override {
        if (CGumpManager::modalGump) DeleteGump(CGumpManager::modalGump);
        SpeechTranslation() = m_savedLink;
        ResetPendingTarget();
        // The hooks capture this fixture and must not outlive it.
        TheMapGumpHooks() = MapGumpHooks{};
        Connections::shutdown();
        BarkGumpTest::TearDown();
    }
    CMobile* Mobile(std::uint32_t serial, ClipRect box) {
        // The cast is unchecked and relies on graphic 400 making Move create a mobile.
        auto* mobile = static_cast<CMobile*>(Move(serial, 400));
        mobile->m_left = box.left + World().viewX;
        mobile->m_top = box.top + World().viewY;
        mobile->m_right = box.right + World().viewX;
        mobile->m_bottom = box.bottom + World().viewY;
        return mobile;
    }
    // The whole buffer since SetUp, not just the last packet, so a second check sees earlier bytes
    // too.
    Bytes Sent() const { return Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()); }
    // A release is not yet a click, since a second press could follow. Only when the double-click
    // time has passed, here by one tick more, does HandleMouseTick act on it.
    void Click(CBarkGump& bark) {
        bark.HandleLButtonDown(2, 2);
        bark.HandleLButtonUp(2, 2);
        m_ticks.advance(MouseManager::GetDoubleClickTime() + 1);
        bark.HandleMouseTick();
    }
    // The clock stands still between the presses, so the second falls within the double-click
    // time.
    static void DoubleClick(CBarkGump& bark) {
        for (int i = 0; i < 2; ++i) {
            bark.HandleLButtonDown(2, 2);
            bark.HandleLButtonUp(2, 2);
        }
    }

    std::shared_ptr<CClientSock> m_client;
    bool m_targeting = false;
    std::vector<CDrawItem*> m_picks;
    SpeechTranslationHooks m_savedLink;
};

TEST_F(BarkGumpTest, SystemLinesStandAboveTheBottomOfThePlayArea) {
    CGump* line = ShowSystemMessage(33, 3, "The server is going down.");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_x, 0);
    EXPECT_GT(line->m_height, 0);
    EXPECT_EQ(line->m_y, 480 - 45 - line->m_height);
    EXPECT_EQ(TextManager::Lines().back().text, "The server is going down.");

    ShowSystemUnicodeText(33, 0, u"wide line", "enu");
    CUnicodeBarkGump* wide = nullptr;
    for (CBarkGump* b : Barks())
        if (auto* w = dynamic_cast<CUnicodeBarkGump*>(b)) wide = w;
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->m_height, 18);
    // A wide line keeps 48 pixels free instead of 45, so its top is 480 - 48 - 18 = 414.
    EXPECT_EQ(wide->m_y, 480 - 48 - 18);
    // The older line moves up by the new line's height.
    EXPECT_EQ(line->m_y, 480 - 45 - line->m_height - 18);
}

TEST_F(BarkGumpTest, ABarkStandsCentredOverItsSpeakerAndOlderOnesArePushedUp) {
    CObj* stone = Speaker(kStone, {300, 200, 340, 240});
    CBarkGump* first = Bark(Say(stone, "hi"));
    ASSERT_NE(first, nullptr);
    // The middle of 300 to 340 is 320, and the bark's bottom lies 4 pixels below the speaker's
    // top: 200 + 4 = 204.
    EXPECT_EQ(first->m_x, 320 - first->m_width / 2);
    EXPECT_EQ(first->m_y, 204 - first->m_height);

    CBarkGump* second = Bark(Say(stone, "and more"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_y, 204 - second->m_height);
    // The older bark's bottom rests on the newer one's top, and the new bark keeps a link to it.
    EXPECT_EQ(first->m_y, 204 - second->m_height - first->m_height);
    EXPECT_EQ(second->m_earlierBark, first);

    // The view scrolls by 10 right and 20 down: both follow their speaker.
    World().viewX += 10;
    World().viewY += 20;
    CGumpManager::RepositionBarks();
    // The view moved down 20, so the speaker's top is at 180 on the screen and the bark's bottom
    // at 184; the middle goes from 320 to 310.
    EXPECT_EQ(second->m_y, 184 - second->m_height);
    EXPECT_EQ(first->m_x, 310 - first->m_width / 2);

    // A bark over the window's edge is kept inside the play area.
    CObj* edge = Speaker(kOther, {-40, 2, 0, 10});
    CBarkGump* clamped = Bark(Say(edge, "edge"));
    ASSERT_NE(clamped, nullptr);
    // Without the correction the bark would be centred on x -20 with its bottom at y 6, off the
    // screen at the left and the top.
    EXPECT_EQ(clamped->m_x, 0);
    EXPECT_EQ(clamped->m_y, 0);
}

TEST_F(BarkGumpTest, LongTextWrapsAtTwoHundredPixelsOverASpeakerAndThreeHundredTwentyForSystemLines) {
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word ";
    CObj* stone = Speaker(kStone, {300, 300, 340, 340});
    CBarkGump* over = Bark(Say(stone, words));
    ASSERT_NE(over, nullptr);
    EXPECT_LE(over->m_width, 200);
    EXPECT_GT(over->Lines(), 1);
    CGump* system = ShowSystemMessage(33, 3, words.c_str());
    ASSERT_NE(system, nullptr);
    EXPECT_LE(system->m_width, 320);
    EXPECT_GT(system->m_width, 200);
    EXPECT_LT(static_cast<CBarkGump*>(system)->Lines(), over->Lines());
    // An empty text still makes a bark that lives one line's time.
    CBarkGump* empty = Bark(Say(stone, ""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_duration, 4000u);
}

TEST_F(BarkGumpTest, AHugeTextIsCutToTheLargestPicture) {
    CObj* stone = Speaker(kStone, {300, 300, 340, 340});
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "8-bit");
        CBarkGump* bark = nullptr;
        if (wide)
            bark = Bark(WorldSide().OpenUnicodeBark(stone, std::u16string(20000, u'W'), 33, 0, "enu"));
        else
            bark = Bark(Say(stone, std::string(20000, 'W')));
        ASSERT_NE(bark, nullptr);
        EXPECT_LE(bark->m_width, 200);
        // The 8-bit measure stops on its own well before; the wide one reaches the cut.
        if (wide) {
            EXPECT_EQ(bark->m_height, kLargestOverheadText);
        } else {
            EXPECT_LE(bark->m_height, kLargestOverheadText);
        }
        const PixelBlock* frame = bark->m_frames.at(0).get();
        EXPECT_EQ(frame->width, bark->m_width);
        // Window and pixel block must agree after the cut: a height larger than the block would
        // make drawing read beyond it.
        EXPECT_EQ(frame->pixels.size(), static_cast<std::size_t>(bark->m_width) * bark->m_height);
    }
}
TEST_F(BarkGumpTest, HostileTextsFontsAndHuesMakeBoundedBarks) {
    CObj* stone = Speaker(kStone, {300, 300, 340, 340});
    std::u16string controls, surrogates;
    // All codes below 0x20, including 0, which would end a C string early.
    for (char16_t c = 0; c < 0x20; ++c) controls += c;
    surrogates = u"a";
    surrogates += char16_t(0xD800);  // a high half alone
    surrogates += u"b";
    surrogates += char16_t(0xDC00);  // a low half alone
    surrogates += char16_t(0xDBFF);  // a high half at the end
    struct Case {
        const char* what;
        std::u16string text;
        std::int16_t hue, font;
    };
    const Case cases[] = {
        {"empty", u"", 33, 0},
        {"2000 characters", std::u16string(2000, u'x'), 33, 0},
        {"control characters", controls, 33, 0},
        {"unpaired surrogates", surrogates, 33, 0},
        {"a font past the loaded ones", u"lost font", 33, 40},
        {"a hue past the table", u"odd hue", 0x7FFF, 0},
        {"a negative hue and font", u"negative", -5, -3},
    };
    const ClipRect all{0, 0, 640, 480};
    // Used on each bark as soon as it is made. A bark without frames is allowed, but a frame must
    // hold at least width times height pixels.
    auto bounded = [](const CGump& gump, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_GE(gump.m_width, 0);
        EXPECT_GE(gump.m_height, 0);
        EXPECT_LE(gump.m_height, kLargestOverheadText);
        EXPECT_LE(gump.m_width, kLargestOverheadText + 4);
        if (!gump.m_frames.empty()) {
            EXPECT_GE(gump.m_frames[0]->pixels.size(),
                      static_cast<std::size_t>(gump.m_width) * static_cast<std::size_t>(gump.m_height));
        }
    };
    // The second round repeats all cases with no fonts loaded. TearDown shuts the fonts down
    // again, so shutdown has to bear a second call.
    for (const bool fontsLoaded : {true, false}) {
        if (!fontsLoaded) {
            UnloadUnicodeFont();
            FontManager::shutdown();
        }
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (fontsLoaded ? "" : ", no fonts");
            std::string narrow;
            // Only the low byte is kept, so the 8-bit text gets odd bytes as well: 0xDBFF becomes
            // 0xFF and 0xD800 becomes 0.
            for (char16_t u : c.text) narrow.push_back(static_cast<char>(u));
            BarkText bark{narrow, c.hue, c.font, {0, 0}};
            // Each is checked as it is made: a tall newer bark may remove the older one.
            if (CBarkGump* plain = Bark(WorldSide().OpenBark(stone, bark, false, true)))
                bounded(*plain, what.c_str());
            // The 8-bit and the system call may give nothing here, but the wide one has to make a
            // bark even without fonts.
            CBarkGump* wide = Bark(WorldSide().OpenUnicodeBark(stone, c.text, c.hue, c.font, "enu"));
            ASSERT_NE(wide, nullptr) << what;
            bounded(*wide, what.c_str());
            if (CGump* system = ShowSystemMessage(c.hue, c.font, narrow.c_str()))
                bounded(*system, what.c_str());
            CGumpManager::DrawAllGumps(all, true);
            // Barks left standing would push up or prune those of the next case.
            for (CBarkGump* b : Barks()) DeleteGump(b);
        }
    }
}

TEST_F(BarkGumpTest, BarksExpireAfterTheModifierTimesFortyPerLineAcrossTheTickWrap) {
    std::int32_t lines = 0;
    std::string text;
    CObj* stone = Speaker(kStone, {300, 300, 340, 340});
    for (const bool scale : {false, true}) {
        Config().scaleBarkTimes = scale;
        Config().barkTimeModifier = 100;
        // The tick count wraps at 32 bits: a bark made 1000 below the top and living 4000 ends at
        // tick 2999, so its age must come from a difference, not from comparing end times.
        m_ticks.set(0xFFFFFFFFull - 1000);  // the bark lives across the wrap
        text.clear();
        for (int i = 0; i < 60; ++i) text += "wo ";
        const GumpRef ref = Say(stone, text);
        CBarkGump* bark = Bark(ref);
        ASSERT_NE(bark, nullptr);
        lines = bark->Lines();
        // A modifier of 100 times 40 is 4000 per line; with scaling, a bark of five lines would
        // get 20000, without it the same bark gets 4000.
        const std::uint32_t expected = 4000u * static_cast<std::uint32_t>(scale ? lines : 1);
        EXPECT_EQ(bark->m_duration, expected);
        // At exactly its full duration the bark is still there; one tick more removes it.
        m_ticks.set(0xFFFFFFFFull - 1000 + expected);
        CGumpManager::UpdateBarks();
        ASSERT_EQ(Bark(ref), bark) << "gone early";
        m_ticks.advance(1);
        CGumpManager::UpdateBarks();
        EXPECT_EQ(Bark(ref), nullptr);
        // The speaker forgets the bark it lost.
        EXPECT_TRUE(stone->m_barks.empty());
    }
    // With a single line both rounds would expect the same time and scaling would go untested.
    EXPECT_GT(lines, 1);
}

TEST_F(BarkGumpTest, ASpeakersNameGoesBeforeOneBarkAndIntoTheJournal) {
    CObj* stone = Speaker(kStone, {300, 300, 340, 340});
    // Kind 2 writes the name before the text, and kind 3 writes "You see: ". Either holds for one
    // bark: the next has no prefix unless it is set again.
    SetBarkSpeaker("Ada", 2);
    CBarkGump* named = Bark(Say(stone, "hello"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->DisplayText(), "Ada: hello");
    EXPECT_EQ(TextManager::Lines().back().text, "Ada: hello");
    CBarkGump* plain = Bark(Say(stone, "again"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->DisplayText(), "again");
    SetBarkSpeaker("", 3);
    EXPECT_EQ(Bark(Say(stone, "rock"))->DisplayText(), "You see: rock");
    // Out of the journal when the caller asks.
    const std::size_t before = TextManager::Lines().size();
    BarkText quiet;
    quiet.text = "quiet";
    ASSERT_NE(WorldSide().OpenBark(stone, quiet, false, false), 0u);
    EXPECT_EQ(TextManager::Lines().size(), before);
}

TEST_F(BarkGumpTest, AFourthBarkRemovesTheOldestAndATallChainKeepsItsNewest) {
    CObj* stone = Speaker(kStone, {300, 300, 340, 340});
    // AddBark also records the text in the object's m_barks, newest first, so both the windows and
    // that list can be checked.
    stone->AddBark({"one", 33, 3, {0, 0}}, false);
    stone->AddBark({"two", 33, 3, {0, 0}}, false);
    stone->AddBark({"three", 33, 3, {0, 0}}, false);
    stone->AddBark({"four", 33, 3, {0, 0}}, false);
    // Three stand over the speaker; the fourth took the place of the oldest.
    std::vector<std::string> shown;
    for (CBarkGump* b : Barks()) shown.push_back(b->DisplayText());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"four", "three", "two"}));
    ASSERT_EQ(stone->m_barks.size(), 3u);
    EXPECT_EQ(stone->m_barks.front().text.text, "four");

    // Tall barks until the chain is taller than the play area: the oldest go, the newest stays.
    std::string tall;
    for (int i = 0; i < 2000; ++i) tall += "tall ";
    CBarkGump* newest = nullptr;
    for (int i = 0; i < 3; ++i) newest = Bark(Say(stone, tall));
    ASSERT_NE(newest, nullptr);
    // Three such barks are taller than 479 but two are not, so each is between 160 and 239 high,
    // and the first of them has to go.
    ASSERT_GT(3 * newest->m_height, 479);
    const auto left = Barks();
    std::int32_t sum = 0;
    for (CBarkGump* b : left) sum += b->m_height;
    EXPECT_LE(sum, 479);
    EXPECT_EQ(left.size(), 2u);
    EXPECT_NE(std::find(left.begin(), left.end(), newest), left.end());
    // The speaker's own barks ("two" to "four") were pruned and it forgot them.
    EXPECT_TRUE(stone->m_barks.empty());
}

TEST_F(BarkGumpTest, AnItemInAClosedContainerShowsNothing) {
    // The bag has no window open, so the gem has no place on the screen to carry a text.
    Move(kBag, datagen::sample::kBackpack);
    CObj* gem = AddTo(kGem, kStoneGraphic, kBag);
    ASSERT_NE(gem, nullptr);
    const std::size_t journal = TextManager::Lines().size();
    EXPECT_EQ(Say(gem, "sparkle"), 0u);
    EXPECT_TRUE(Barks().empty());
    EXPECT_EQ(TextManager::Lines().size(), journal + 1);  // the journal still has it
}

TEST_F(BarkGumpTest, WideSpeechIsDrawnInTheUnicodeFontWithItsSpeakerInTheJournal) {
    CObj* stone = Speaker(kStone, {300, 300, 340, 340});
    UnicodeSpeech speech;
    speech.serial = kStone;
    speech.type = 0;
    speech.hue = 33;
    speech.font = 0;
    speech.language = "deu";
    speech.name = "Ada";
    speech.text = u"\u4E2D\u6587";  // two wide characters no 8-bit font has
    DisplayUnicodeSpeech(speech);
    const auto barks = Barks();
    ASSERT_EQ(barks.size(), 1u);
    auto* wide = dynamic_cast<CUnicodeBarkGump*>(barks.front());
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->m_speaker, stone);
    // The language stays with the bark, and a click passes it on when asking for a translation.
    EXPECT_EQ(wide->m_language, "deu");
    const JournalLine& line = TextManager::Lines().back();
    EXPECT_TRUE(line.isWide);
    EXPECT_EQ(line.wide, u"Ada: \u4E2D\u6587");
    // Colour 30 of the hue draws the glyphs, colour 1 outlines them; nothing stands for them.
    EXPECT_GT(Painted(*wide, HueColor(32, 30)), 20u);
    EXPECT_GT(Painted(*wide, 1), 20u);
    // The width is measured in the current font, so font 0 is chosen first to match the speech.
    UnicodeSetFont(0);
    EXPECT_EQ(wide->m_width, UnicodeStringWidth(u"Ada: \u4E2D\u6587"));
    EXPECT_EQ(wide->m_y, 304 - 18);
    EXPECT_EQ(stone->m_barks.size(), 1u);
}

TEST_F(BarkMouseTest, HoveringASolidBarkShowsItInHueFiftyThreeAndASystemLineStaysAsItIs) {
    CMobile* ada = Mobile(kAda, {300, 200, 340, 260});
    CBarkGump* bark = Bark(Say(ada, "hello"));
    ASSERT_NE(bark, nullptr);
    const auto own = bark->m_frames[0]->pixels;
    bark->HandleMouseMove(1, 1);
    EXPECT_NE(bark->m_frames[0]->pixels, own);
    bark->HandleMouseMoveAway();
    EXPECT_EQ(bark->m_frames[0]->pixels, own);

    auto* line = static_cast<CBarkGump*>(ShowSystemMessage(33, 3, "system"));
    ASSERT_NE(line, nullptr);
    const auto plain = line->m_frames[0]->pixels;
    // The other bark is put in front first; otherwise the line would already be the first window
    // and raising it would show nothing.
    bark->BringToFront(true);
    line->HandleMouseMove(1, 1);
    EXPECT_EQ(line->m_frames[0]->pixels, plain);
    EXPECT_EQ(CGumpManager::firstGump, line);  // raised all the same
}

TEST_F(BarkMouseTest, ADoubleClickOnAMobilesBarkUsesTheMobileAndOnAnItemsNothing) {
    CMobile* ada = Mobile(kAda, {300, 200, 340, 260});
    CObj* stone = Speaker(kStone, {100, 100, 140, 140});
    CBarkGump* over = Bark(Say(stone, "rock"));
    ASSERT_NE(over, nullptr);
    DoubleClick(*over);
    EXPECT_TRUE(Sent().empty());
    CBarkGump* bark = Bark(Say(ada, "hello"));
    ASSERT_NE(bark, nullptr);
    DoubleClick(*bark);
    // Code 0x06 followed by the mobile's serial 0x00000020, high byte first.
    EXPECT_EQ(Sent(), (Bytes{0x06, 0x00, 0x00, 0x00, 0x20}));
    EXPECT_EQ(bark->ClickState(), 0);
    // A press held past the double-click time is neither a click nor a double click.
    bark->HandleLButtonDown(2, 2);
    m_ticks.advance(MouseManager::GetDoubleClickTime() + 1);
    bark->HandleMouseTick();
    bark->HandleLButtonUp(2, 2);
    // Still the five bytes of the double click: the held press sent nothing.
    EXPECT_EQ(Sent().size(), 5u);
    EXPECT_EQ(bark->ClickState(), 0);
    // The right button takes the bark away.
    bark->HandleRButtonUp(2, 2);
    const auto left = Barks();
    EXPECT_EQ(std::count(left.begin(), left.end(), bark), 0);
    EXPECT_TRUE(ada->m_barks.empty());
}

TEST_F(BarkMouseTest, AClickWithATargetCursorUpAnswersTheSpeakerOrAsksAboutACriminalAct) {
    CMobile* ada = Mobile(kAda, {300, 200, 340, 260});
    CBarkGump* bark = Bark(Say(ada, "hello"));
    ASSERT_NE(bark, nullptr);
    m_targeting = true;
    // With this cursor kind, a target of notoriety 1 leads to the question, while the mobile as
    // created is answered at once.
    PendingTarget().cursorFlags = 1;
    Click(*bark);
    ASSERT_EQ(m_picks.size(), 1u);
    EXPECT_EQ(m_picks[0], ada);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);

    ada->m_notoriety = 1;  // kind 1 refuses it
    Click(*bark);
    // The count stays at 1 and the target is left: the click opened the question instead of
    // picking.
    EXPECT_EQ(m_picks.size(), 1u);
    EXPECT_FALSE(m_targeting);
    EXPECT_NE(dynamic_cast<CYesNoGump*>(CGumpManager::modalGump), nullptr);
    DeleteGump(CGumpManager::modalGump);

    // Without "NotorietyQuery" no question is asked.
    Config().notorietyQuery = false;
    // The refused click cleared the flag, so the target cursor is put up again.
    m_targeting = true;
    Click(*bark);
    EXPECT_EQ(m_picks.size(), 2u);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

TEST_F(BarkMouseTest, AClickAsksForATranslationWhoseReplyShowsInHueFiftyThreeWhileTheSpeakerIsThere) {
    std::vector<std::pair<std::u16string, std::uint32_t>> asked;
    std::string language;
    SpeechTranslation().setSourceLanguage = [&](const std::string& code) {
        language = code;
        return true;
    };
    SpeechTranslation().request = [&](const std::u16string& text, std::uint32_t serial) {
        asked.emplace_back(text, serial);
        return 7;
    };
    CMobile* ada = Mobile(kAda, {300, 200, 340, 260});
    // The name goes into the shown text only; the request below gets the plain speech.
    SetBarkSpeaker("Ada", 2);
    WorldSide().OpenUnicodeBark(ada, u"hallo", 33, 0, "deu");
    ASSERT_EQ(Barks().size(), 1u);
    CBarkGump* bark = Barks().front();
    // The click counts only when translating is manual.
    Click(*bark);
    EXPECT_TRUE(asked.empty());
    Config().translationServerAutomatic = false;
    Click(*bark);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, u"hallo");  // without the speaker's name
    EXPECT_EQ(asked[0].second, kAda);
    EXPECT_EQ(language, "deu");

    ShowTranslatedSpeech(nullptr, static_cast<std::int32_t>(kAda), nullptr, u"hello");
    auto* reply = dynamic_cast<CUnicodeBarkGump*>(Barks().front());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->TextWide(), u"hello");
    EXPECT_EQ(reply->m_hue, 53);
    EXPECT_EQ(reply->m_speaker, ada);
    // A reply for a speaker that went, or for a line without one, shows nothing.
    const std::size_t count = Barks().size();
    ShowTranslatedSpeech(nullptr, 0x777, nullptr, u"gone");
    ShowTranslatedSpeech(nullptr, 0, nullptr, u"none");
    EXPECT_EQ(Barks().size(), count);
    // A language the link refuses asks nothing.
    SpeechTranslation().setSourceLanguage = [](const std::string&) { return false; };
    Click(*reply);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(BarkMouseTest, ACoveredBarkIsBlendedAtHalfAndAnUncoveredOneCopied) {
    // Speakers 5 pixels apart with the same text give overlapping barks, and the later one lies on
    // top.
    CObj* stone = Speaker(kStone, {300, 200, 340, 240});
    CObj* other = Speaker(kOther, {305, 200, 345, 240});
    CBarkGump* under = Bark(Say(stone, "MMMM"));
    CBarkGump* over = Bark(Say(other, "MMMM"));
    ASSERT_NE(under, nullptr);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(IsCovered(*under));
    EXPECT_FALSE(IsCovered(*over));
    // A lit pixel of the lower bark, drawn over a white back buffer.
    const auto& px = under->m_frames[0]->pixels;
    // Pixels of 0 are transparent, so a nonzero one is needed to see an effect.
    const auto lit = std::find_if(px.begin(), px.end(), [](std::uint16_t p) { return p != 0; });
    ASSERT_NE(lit, px.end());
    const auto at = static_cast<std::int32_t>(lit - px.begin());
    // The index becomes row and column through the pitch: index 205 with pitch 100 is x 5, y 2.
    // GumpToScreenCoords then changes both in place.
    std::int32_t x = at % under->m_pitch, y = at / under->m_pitch;
    under->GumpToScreenCoords(x, y);
    const ClipRect clip{0, 0, 640, 480};
    auto row = CGumpManager::BackRow(y, x, x + 1);
    ASSERT_EQ(row.size(), 1u);
    row[0] = 0x7FFF;
    under->Draw(clip);
    EXPECT_EQ(CGumpManager::BackRow(y, x, x + 1)[0], BlendHalf(*lit, 0x7FFF));
    over->m_visible = 0;
    EXPECT_FALSE(IsCovered(*under));
    CGumpManager::BackRow(y, x, x + 1)[0] = 0x7FFF;
    under->Draw(clip);
    EXPECT_EQ(CGumpManager::BackRow(y, x, x + 1)[0], *lit);
}

TEST_F(BarkMouseTest, AMobilesBarkStandsOverItsBodyNotOverWhatRaisedItsRectangle) {
    CMobile* ada = Mobile(kAda, {300, 170, 340, 260});
    ada->m_effectMarginY = 30;  // the rectangle reaches 30 pixels higher for an effect
    CBarkGump* bark = Bark(Say(ada, "hello"));
    ASSERT_NE(bark, nullptr);
    // The rectangle's top of 170 includes the 30 pixels of the effect, so the body starts at 200
    // and the bark ends at 204.
    EXPECT_EQ(bark->m_y, 170 + 4 + 30 - bark->m_height);
    World().viewY += 10;
    CGumpManager::RepositionBarks();
    EXPECT_EQ(bark->m_y, 170 + 4 + 30 - 10 - bark->m_height);
    EXPECT_TRUE(bark->IsInGameView());
}

TEST_F(BarkMouseTest, ABarkInAnOpenContainerStandsInTheWindowOutsideTheGameView) {
    auto* bag = dynamic_cast<CContainerObj*>(Move(kBag, datagen::sample::kBackpack));
    ASSERT_NE(bag, nullptr);
    CObj* gem = AddTo(kGem, kStoneGraphic, kBag);
    ASSERT_NE(gem, nullptr);
    // The bag's window: a plain gump the bag knows by its number.
    CGump* gump = std::make_unique<CGump>(100, 80, nullptr, nullptr, 1, 200, 150).release();
    gump->AddTo(nullptr);
    bag->m_containerGump = RegisterItemWindow(*gump);
    // The press point lies inside the window, so on the screen it is (100 + 20, 80 + 30) = (120,
    // 110), and the item's texts are centred above it.
    gump->m_dragAnchorX = 20;
    gump->m_dragAnchorY = 30;
    CBarkGump* bark = Bark(Say(gem, "sparkle"));
    ASSERT_NE(bark, nullptr);
    EXPECT_FALSE(bark->IsInGameView());
    EXPECT_EQ(bark->m_x, 120 - bark->m_width / 2);
    EXPECT_EQ(bark->m_y, 110 - bark->m_height);

    // A wide label (type 6) of the item stands in the same window after "You see: ".
    UnicodeSpeech label;
    label.serial = kGem;
    label.type = 6;
    label.hue = 33;
    label.name = "gem";
    label.text = u"a ruby";
    DisplayUnicodeSpeech(label);
    CUnicodeBarkGump* wide = nullptr;
    for (CBarkGump* b : Barks())
        if (auto* w = dynamic_cast<CUnicodeBarkGump*>(b)) wide = w;
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->DisplayTextWide(), u"You see: a ruby");
    EXPECT_EQ(wide->m_speaker, gem);
    EXPECT_FALSE(wide->IsInGameView());
    EXPECT_EQ(wide->m_x, 120 - wide->m_width / 2);
    EXPECT_EQ(wide->m_y, 110 - wide->m_height);
    EXPECT_EQ(bark->m_y, 110 - wide->m_height - bark->m_height);  // the older one moved up
    // The number and the bag's link are dropped before the window, so neither refers to a deleted
    // one.
    ForgetItemWindow(bag->m_containerGump);
    bag->m_containerGump = 0;
    DeleteGump(gump);
}

TEST_F(BarkMouseTest, AClickedObjectsNameStandsWhereTheWorldViewWasPressed) {
    CreateWorldViewGump();
    // The point pressed in the world view; the name of a clicked item is centred on it instead of
    // on the item.
    TheMapGump()->m_dragAnchorX = 100;
    TheMapGump()->m_dragAnchorY = 150;
    CObj* stone = Speaker(kStone, {300, 200, 340, 240});
    CMobile* ada = Mobile(kAda, {400, 200, 440, 260});
    SetBarkSpeaker("", 3);
    CBarkGump* name = Bark(Say(stone, "a stone"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_x, 100 - name->m_width / 2);
    EXPECT_EQ(name->m_y, 150 - name->m_height);
    // A mobile's name stays over the mobile.
    SetBarkSpeaker("", 3);
    CBarkGump* label = Bark(Say(ada, "Ada"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->m_x, 420 - label->m_width / 2);
    EXPECT_EQ(label->m_y, 204 - label->m_height);
}

TEST_F(BarkMouseTest, SpeechOverItsSpeakerAndASystemLineLeaveAPicture) {
    CMobile* ada = Mobile(kAda, {280, 220, 320, 300});
    CObj* stone = Speaker(kStone, {330, 230, 370, 270});
    UnicodeSpeech speech;
    speech.serial = kAda;
    speech.hue = 33;
    speech.name = "Ada";
    speech.text = u"Well met, traveller!";
    DisplayUnicodeSpeech(speech);
    CBarkGump* under = Bark(Say(stone, "An old stone"));
    CBarkGump* hovered = Bark(Say(ada, "hello there"));
    ASSERT_NE(under, nullptr);
    ASSERT_NE(hovered, nullptr);
    hovered->HandleMouseMove(1, 1);
    ShowSystemMessage(68, 3, "Welcome to Velmor.");
    // A plain ground under the texts, then every top-level gump from the back.
    const ClipRect all{0, 0, 640, 480};
    // Covered barks are blended with what lies below, so the frame needs a known ground before
    // anything is drawn.
    for (std::int32_t y = 0; y < 480; ++y) {
        auto row = CGumpManager::BackRow(y, 0, 640);
        std::fill(row.begin(), row.end(), static_cast<std::uint16_t>(y < 240 ? 0x1CE7 : 0x0D03));
    }
    // Windows are drawn from the last to the first, so the front ones end up on top.
    for (CGump* g = CGumpManager::lastGump; g != nullptr; g = g->m_prev) g->Draw(all);
    std::vector<std::uint16_t> frame;
    for (std::int32_t y = 0; y < 480; ++y) {
        const auto row = CGumpManager::BackRow(y, 0, 640);
        frame.insert(frame.end(), row.begin(), row.end());
    }
    // Something of each text reached the frame.
    EXPECT_NE(std::count(frame.begin(), frame.end(), std::uint16_t{1}), 0);
    const plat::Surface16 surface{640, 480, 640, frame};
    const velmor::Status written =
        velmor::harness::writePng(velmor::harness::frameDumpPath("speech_overhead"), surface);
    EXPECT_TRUE(written.ok());
}

}  // namespace

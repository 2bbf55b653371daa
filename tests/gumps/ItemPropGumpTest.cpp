// Item-property popups: the title and the bracketed list, the custom text, the hidden list,
// one popup per object, and none over an item in a closed container.
#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/ItemPropGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/TextManager.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/TileData.h"
#include "world/ObjectFixture.h"

namespace {

// The gem is used only in the container test, inside the bag; the ruby stands in the world for all
// the others.
constexpr std::uint32_t kRuby = 0x40000100, kBag = 0x40000102, kGem = 0x40000103;
constexpr std::uint16_t kStoneGraphic = 0x1363;
// These numbers must exist in the sample language files, where they stand for the ruby's name,
// Weight and Durability.
constexpr std::uint32_t kRubyTitle = 1050000, kWeight = 1061000, kDurability = 1061001;

class ItemPropGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        datagen::WriteSampleUnicodeFonts(m_install);
        datagen::WriteSampleLanguage(m_install);
        // The sources fix the language for the tests, so the texts do not depend on the machine
        // they run on. They are set before startup so that the manager finds them when it loads.
        LanguageSources sources;
        sources.systemLanguageCode = [] { return std::string("enu"); };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        LanguageManager::startup();
        plat::installClock(&m_ticks);
        ServiceHub().world = &m_windows;
        HueManager::startup();
        TextManager::startup();
        CGumpManager::startup();
        RegisterItemWindows();
        CGumpManager::CreateDrawDC(640, 480);
        GraphicManager::SetGamePlayWindowSize(640, 480);
        UnicodeSetFont(0);
        // The view offset is added to the rectangle, so on the screen the ruby covers 300 to 340
        // across and 200 to 240 down wherever the view starts. The expected popup place is worked
        // out from these numbers.
        m_ruby = Move(kRuby, kStoneGraphic);
        m_ruby->m_left = 300 + World().viewX;
        m_ruby->m_top = 200 + World().viewY;
        m_ruby->m_right = 340 + World().viewX;
        m_ruby->m_bottom = 240 + World().viewY;
    }
    // The managers go down in the reverse order of their start, so that gumps are gone before the
    // text, hue and language managers. The clock is a member and has to be uninstalled before the
    // fixture ends.
    void TearDown() override {
        CGumpManager::shutdown();
        TextManager::shutdown();
        UnloadUnicodeFont();
        HueManager::shutdown();
        LanguageManager::shutdown();
        LanguageManager::setSources({});
        plat::installClock(nullptr);
        ObjectFixture::TearDown();
    }
    // dynamic_cast passes a null on and also gives null for another kind of window, so one check
    // in the test covers both.
    static CItemPropGump* Popup(GumpRef ref) { return dynamic_cast<CItemPropGump*>(ItemWindowOf(ref)); }
    // The list belongs to the ruby unless the caller changes the serial, as the closed-container
    // test does.
    ItemProperties List(std::initializer_list<ItemProperty> properties) const {
        ItemProperties list;
        list.serial = kRuby;
        list.textNumber = kRubyTitle;
        list.properties = properties;
        return list;
    }

    plat::ManualClock m_ticks{1000};
    ItemWindowWorldServices m_windows;
    CObj* m_ruby = nullptr;
};

TEST_F(ItemPropGumpTest, TheTitleStandsOverTheBracketedPropertiesWithTheirNumbers) {
    CItemPropGump* popup = Popup(OpenItemPropGump(*m_ruby, List({{kWeight, 3}, {kDurability, 0xFFFF}})));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Title(), u"a ruby");
    EXPECT_EQ(popup->SecondLine(), u"[Weight: 3/Durability]");  // a value of -1 shows no number
    // The height is written by both calls, so after the second one h is that of the bracketed
    // list, the value the height check needs.
    std::int32_t w0 = 0, w1 = 0, h = 0, third = 0;
    UnicodeCalcInfo(u"a ruby", w0, h, third);
    UnicodeCalcInfo(popup->SecondLine().c_str(), w1, h, third);
    // The wider of the two lines sets the width, with 4 pixels added.
    EXPECT_EQ(popup->m_width, std::max(w0, w1) + 4);
    EXPECT_EQ(popup->m_height, 36 + h);
    // Standing on the middle of the object's top + 4, not clamped.
    EXPECT_EQ(popup->m_x, 320 - popup->m_width / 2);
    EXPECT_EQ(popup->m_y, 204 - popup->m_height);
    EXPECT_EQ(popup->m_hue, 1153);
    EXPECT_EQ(popup->m_duration, 4000u);
    // The title in colour 30 of hue 1153, the list in white, all outlined.
    const auto& px = popup->m_frames[0]->pixels;
    // Hue 1153 is looked up as 1152 because the table counts from zero. The counts ask only for
    // more than ten pixels, so the exact shape of the letters does not matter.
    EXPECT_GT(std::count(px.begin(), px.end(), HueColor(1152, 30)), 10);
    EXPECT_GT(std::count(px.begin(), px.end(), std::uint16_t{0x7FFF}), 10);
    EXPECT_GT(std::count(px.begin(), px.end(), std::uint16_t{1}), 10);
    // The popup is also entered once among the ruby's barks, which is how it later goes away with
    // its object.
    EXPECT_EQ(m_ruby->m_barks.size(), 1u);
}

TEST_F(ItemPropGumpTest, TheListKeepsTenPropertiesAndShowsNoBracketsWithoutAny) {
    CItemPropGump popup(kRubyTitle, nullptr, m_ruby);
    // Eleven properties are offered, with the values 0 to 10. The first ten are kept, so the one
    // missing is "Weight: 10".
    for (std::uint32_t i = 0; i < 11; ++i) popup.AddProperty(kWeight, static_cast<std::int16_t>(i));
    EXPECT_EQ(popup.PropertyCount(), 10);
    popup.Build();
    // Ten entries in one pair of brackets need nine slashes between them.
    EXPECT_EQ(std::count(popup.SecondLine().begin(), popup.SecondLine().end(), u'/'), 9);
    EXPECT_EQ(popup.SecondLine().find(u"Weight: 10"), std::u16string::npos);

    CItemPropGump bare(kRubyTitle, nullptr, m_ruby);
    EXPECT_EQ(bare.CurrentFrame(), nullptr);  // nothing drawn before it is built
    bare.Build();
    EXPECT_TRUE(bare.SecondLine().empty());
    EXPECT_NE(bare.CurrentFrame(), nullptr);
}

TEST_F(ItemPropGumpTest, ACustomTextAndAHiddenList) {
    ItemProperties list = List({{kWeight, 2}});
    list.customText = std::string("Bob\xE9");  // a high byte widens to the same unsigned unit
    list.visible = false;
    // With the list hidden, the Weight that was sent does not show and the fixed words take its
    // place; the custom text still stands before the brackets.
    CItemPropGump* popup = Popup(OpenItemPropGump(*m_ruby, list));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->SecondLine(), u"Crafted by Bob\u00E9 [Contents hidden]");
    // A custom text as long as the packet allows makes a popup no wider than its frame can be.
    ItemProperties wide = List({});
    wide.customText = std::string(60000, 'W');
    CItemPropGump* huge = Popup(OpenItemPropGump(*m_ruby, wide));
    ASSERT_NE(huge, nullptr);
    // The text may take at most 4096 pixels, and the same 4 pixels of margin as above come on top.
    EXPECT_LE(huge->m_width, 4096 + 4);
    EXPECT_EQ(huge->m_frames[0]->pixels.size(),
              static_cast<std::size_t>(huge->m_width) * static_cast<std::size_t>(huge->m_height));
    // A custom text shorter than one byte sets nothing.
    CItemPropGump empty(kRubyTitle, nullptr, m_ruby);
    // The length decides and not the pointer: "x" is a readable text, but with length 0 it must
    // not count as one.
    empty.SetCustomText("x", 0);
    EXPECT_FALSE(empty.m_hasCustomText);
}

TEST_F(ItemPropGumpTest, HostileCustomTextsAndMissingFontsMakeBoundedPopups) {
    std::string controls;
    // The loop starts at 1 because the zero byte has a case of its own in the list below, where it
    // stands inside a text.
    for (char c = 1; c < 0x20; ++c) controls += c;
    // The lengths are given where a text has a zero byte or high bytes; without the 3, "a\0b"
    // would end at its zero.
    const std::string customs[] = {"", controls, std::string(2000, 'x'), std::string("\xFF\x80\xFE", 3),
                                   std::string("a\0b", 3)};
    // The run with fonts comes first because the fonts are not loaded again afterwards. TearDown
    // then unloads the unicode font a second time.
    for (const bool fontsLoaded : {true, false}) {
        if (!fontsLoaded) {
            UnloadUnicodeFont();
            FontManager::shutdown();
        }
        for (const std::string& custom : customs) {
            ItemProperties list = List({});
            list.customText = custom;
            // Twelve properties go in with every text, so the limit of ten is tried both with and
            // without fonts.
            for (std::uint16_t i = 0; i < 12; ++i) list.properties.push_back({kWeight, i});
            CItemPropGump* popup = Popup(OpenItemPropGump(*m_ruby, list));
            ASSERT_NE(popup, nullptr) << custom.size() << (fontsLoaded ? "" : ", no fonts");
            EXPECT_EQ(popup->PropertyCount(), 10);
            EXPECT_LE(popup->m_width, 4096 + 4);
            // Here the frame may be larger than the popup but not smaller, because drawing reads
            // width times height pixels of it.
            EXPECT_GE(popup->m_frames[0]->pixels.size(),
                      static_cast<std::size_t>(popup->m_width) * static_cast<std::size_t>(popup->m_height));
            // Drawing the popup uses the frame itself, so sizes that do not fit its pixels can
            // show up here as well.
            CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
        }
    }
}

TEST_F(ItemPropGumpTest, ASecondPopupReplacesTheFirstAndTheServerListShowsThroughTheService) {
    // The lists go in through the window service, which has to find the object by the serial in
    // the list; the tests above hand the object over directly.
    ItemWindowGameWindows windows;
    windows.ShowItemProperties(List({{kWeight, 1}}));
    windows.ShowItemProperties(List({{kWeight, 2}}));
    std::vector<CItemPropGump*> popups;
    // The whole gump list is walked, since a first popup left open could stand anywhere in it.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* p = dynamic_cast<CItemPropGump*>(g)) popups.push_back(p);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->SecondLine(), u"[Weight: 2]");
    // The bark of the first popup must go with it, or the ruby would collect one for each list.
    EXPECT_EQ(m_ruby->m_barks.size(), 1u);
    // A list for an object the client does not know shows nothing.
    ItemProperties unknown = List({});
    // This has no check of its own here: a popup opened for the unknown serial would still stand
    // in the list at the end and fail the last check.
    unknown.serial = 0x40009999;
    windows.ShowItemProperties(unknown);
    // Hovering keeps the popup's own colours; it goes with its object.
    const auto before = popups[0]->m_frames[0]->pixels;
    popups[0]->HandleMouseMove(1, 1);
    EXPECT_EQ(popups[0]->m_frames[0]->pixels, before);
    // The popup belongs to the barks of its object, so clearing them closes it. The pointer in
    // popups dangles from here on.
    m_ruby->DeleteAllBarks();
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

TEST_F(ItemPropGumpTest, NoPopupOverAnItemInAClosedContainer) {
    // The bag is put into the world but no window is opened for it, which leaves the gem known to
    // the client but not shown.
    Move(kBag, datagen::sample::kBackpack);
    CObj* gem = AddTo(kGem, kStoneGraphic, kBag);
    ASSERT_NE(gem, nullptr);
    ItemProperties list = List({{kWeight, 1}});
    list.serial = kGem;
    // A refusal gives reference 0 and leaves no trace: no gump in the list and no bark on the gem.
    EXPECT_EQ(OpenItemPropGump(*gem, list), 0u);
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
    EXPECT_TRUE(gem->m_barks.empty());
}

}  // namespace

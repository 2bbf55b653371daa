// The options window's items: the section grammar and its stop rules, initial values and
// fallbacks, clicks on sliders, fonts, choices and check boxes, defaults and applying.
#include <gtest/gtest.h>

#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/ui/OptionItems.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/OptionsSection.h"
#include "ui/GumpFixture.h"

namespace {

// The source holds a reference, so the strings must outlive it. A null result marks the end of the
// strings; the sign is tested first because a negative number cast to size_t would become a huge
// index.
OptionStringSource From(const std::vector<std::u16string>& strings) {
    return [&strings](std::int32_t n) -> const std::u16string* {
        return n >= 0 && static_cast<std::size_t>(n) < strings.size() ? &strings[n] : nullptr;
    };
}

// Stands in for the options window and counts what the items ask of it, so a test can tell a
// redraw from a reported change and from a call for the hue picker.
struct CountingOwner : OptionItemOwner {
    int redraws = 0, changes = 0, pickers = 0;
    void RedrawPage() override { ++redraws; }
    void SetChanged() override { ++changes; }
    void OpenHuePicker(ColorOptionItem&) override { ++pickers; }
};

class OptionItemTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        ResetConfigOptions();
        // Check box 20 x 20, swatch 20 x 20, a bar of 10 + 3 x 50 + 10 pixels, choice marks 20 wide.
        std::vector<datagen::Item> art;
        for (auto [number, width] : {std::pair{208, 20},
                                     {209, 20},
                                     {210, 20},
                                     {211, 20},
                                     {212, 20},
                                     {213, 10},
                                     {214, 50},
                                     {215, 10},
                                     {216, 8}})
            art.push_back(datagen::GumpArtItem(number, datagen::SolidShape(width, 20, 0x7FFF)));
        WriteGumpArt(art);
        datagen::WriteSampleUnicodeFonts(m_install);
    }
    void TearDown() override {
        // The font is loaded into shared state, so it is dropped before the next test writes its
        // own.
        UnloadUnicodeFont();
        GumpFixture::TearDown();
    }
    // Gets the item as its own class and gives it the owner, which has to happen before a click
    // because the items report to it. An index past the end throws from at().
    template <typename T>
    T& Item(OptionsSection& section, std::size_t index) {
        auto* item = dynamic_cast<T*>(section.items.at(index).get());
        EXPECT_NE(item, nullptr) << index;
        item->SetOwner(&owner);
        return *item;
    }
    // A fixture member, so it outlives the sections that the tests keep as locals.
    CountingOwner owner;
};

TEST_F(OptionItemTest, TheSampleSectionGivesItsPagesAndOneItemOfEachClass) {
    const std::vector<std::u16string> strings = datagen::SampleOptionsSection();
    OptionsSection section = ParseOptionsSection(From(strings));
    EXPECT_EQ(section.notice, u"Some changes take effect after a restart.");
    EXPECT_TRUE(section.pages[0].present);
    EXPECT_EQ(section.pages[0].title, u"General");
    EXPECT_TRUE(section.pages[4].present);
    EXPECT_FALSE(section.pages[1].present);
    ASSERT_EQ(section.items.size(), 8u);
    EXPECT_TRUE(Item<CheckboxOptionItem>(section, 0).value());
    EXPECT_EQ(Item<SliderOptionItem>(section, 1).maximum(), 255);
    EXPECT_EQ(Item<SliderOptionItem>(section, 1).value(), 255);
    EXPECT_EQ(Item<RadioOptionItem>(section, 2).choices(),
              (std::vector<std::u16string>{u"640x480", u"800x600"}));
    EXPECT_EQ(Item<UnifontOptionItem>(section, 3).value(), 2);
    EXPECT_FALSE(Item<ColorOptionItem>(section, 4).isHue());
    EXPECT_EQ(Item<ColorOptionItem>(section, 4).value(), 32767);
    EXPECT_TRUE(Item<ColorOptionItem>(section, 5).isHue());
    EXPECT_EQ(section.items[7]->page(), 4);
}

TEST_F(OptionItemTest, TheGrammarStopsKeepingWhatWasReadOrSkipsItemsWithoutAnOption) {
    struct Case {
        std::vector<std::u16string> strings;
        std::size_t items;
    };
    const std::u16string header[] = {u"##", u"#TAB0", u"T", u"D"};
    // Each case built here starts with one good check box on page 0, so a count of 1 means that
    // nothing after it was kept, and 2 means that one more item was.
    auto with = [&](std::initializer_list<std::u16string> rest) {
        std::vector<std::u16string> s{u"notice", header[0], header[1],         header[2],
                                      header[3], u"Box",    u"#CHECKBOX%Sound"};
        s.insert(s.end(), rest);
        return s;
    };
    // An unknown tag such as #WIDGET ends the parse, so the Music box behind it is lost and the
    // count is 1. A check box on an unknown option is just skipped and the Music box still counts,
    // giving 2. A slider on an unknown number is kept.
    const Case cases[] = {
        {{u"", u"#END"}, 0},
        {{u"", u"Box", u"#CHECKBOX%Sound", u"#END"}, 0},  // an item before any page
        {with({u"#end"}), 1},                             // folded
        {with({}), 1},                                    // strings run out
        {with({u"##", u"#PAGE1", u"T", u"D", u"Box", u"#CHECKBOX%Music", u"#END"}), 1},
        {with({u"##", u"#TABX", u"T", u"D", u"Box", u"#CHECKBOX%Music", u"#END"}), 1},
        {with({u"##", u"#TAB"}), 1},
        {with({u"##", u"#TAB1", u"T"}), 1},
        {with({u"Odd", u"#WIDGET%Sound", u"Box", u"#CHECKBOX%Music", u"#END"}), 1},
        {with({u"Gone", u"#CHECKBOX%NoSuchOption", u"Box", u"#CHECKBOX%Music", u"#END"}), 2},
        {with({u"Gone", u"#COLOR%SoundVol", u"#END"}), 1},
        {with({u"Vol", u"#SLIDER[0-255]%NoSuchNumber", u"#END"}), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseOptionsSection(From(c.strings)).items.size(), c.items);
}

TEST_F(OptionItemTest, ASliderReadsItsEndsAndTheSpanBetween) {
    const std::vector<std::u16string> strings{u"",
                                              u"##",
                                              u"#TAB0",
                                              u"T",
                                              u"D",
                                              u"Volume",
                                              u"#SLIDER[0-255]%SoundVol",
                                              u"Flat",
                                              u"#SLIDER[5-5]%MusicVol",
                                              u"#END"};
    OptionsSection section = ParseOptionsSection(From(strings));
    SliderOptionItem& slider = Item<SliderOptionItem>(section, 0);
    struct Case {
        std::int32_t x, value;
    };
    // The value grows from 0 at x = 70 to 255 at x = 240, and clicks beyond either end are held to
    // that end. 155 is half way: 85 of 170 pixels, 85 * 255 / 170 = 127.5, and the fraction is
    // dropped.
    for (const Case c : {Case{70, 0}, {20, 0}, {240, 255}, {400, 255}, {155, 127}}) {
        EXPECT_EQ(slider.HandleClick(c.x, 0, 0), 1) << "the slider keeps the drag";
        EXPECT_EQ(slider.value(), c.value) << c.x;
    }
    SliderOptionItem& flat = Item<SliderOptionItem>(section, 1);
    // Both ends are 5, so the span is 0 and the click has no room to move the value.
    flat.HandleClick(100, 0, 0);
    EXPECT_EQ(flat.value(), 5);
    std::vector<std::uint16_t> pixels(640 * 100);
    flat.Draw({pixels, 640, 100}, 10, {0, 0, 640, 100});  // a range of one value draws without dividing
}

TEST_F(OptionItemTest, FontAndChoiceRowsAndTheChoiceFallback) {
    // 1024x768 is not one of the section's two choices, so the item falls back to the first,
    // 640x480.
    Config().fullScreenRes = "1024x768";
    SetSavedRadioConfigOption(CUnicodeString("FullScreenRes"), CUnicodeString("1024x768"));
    const std::vector<std::u16string> strings = datagen::SampleOptionsSection();
    OptionsSection section = ParseOptionsSection(From(strings));
    RadioOptionItem& choice = Item<RadioOptionItem>(section, 2);
    EXPECT_EQ(choice.value(), u"640x480");
    const std::int32_t top = 100, height = choice.GetHeight();
    choice.HandleClick(80, top + height - 10, top);  // the second row
    EXPECT_EQ(choice.value(), u"800x600");
    choice.HandleClick(80, top, top);  // above the rows: the first
    EXPECT_EQ(choice.value(), u"640x480");

    UnifontOptionItem& font = Item<UnifontOptionItem>(section, 3);
    const std::int32_t fontHeight = font.GetHeight();
    // The three rows fill the last 76 pixels of the item, 25 to a row. An offset of 2 * 25 + 3 =
    // 53 is in row 53 / 25 = 2; the last click is 276 below the first row's top, which would be
    // row 11, and is held to 2.
    font.HandleClick(80, top + fontHeight - 76 + 2 * 25 + 3, top);
    EXPECT_EQ(font.value(), 2);
    font.HandleClick(80, top + fontHeight - 76, top);
    EXPECT_EQ(font.value(), 0);
    font.HandleClick(80, top + fontHeight + 200, top);
    EXPECT_EQ(font.value(), 2) << "below the rows is still the last";
}

TEST_F(OptionItemTest, ACheckBoxFlipsInsideItsBoxAndDefaultsAtTheDefaultChangeNothing) {
    const std::vector<std::u16string> strings = datagen::SampleOptionsSection();
    OptionsSection section = ParseOptionsSection(From(strings));
    CheckboxOptionItem& box = Item<CheckboxOptionItem>(section, 0);
    box.HandleClick(200, 5, 0);
    EXPECT_TRUE(box.value());
    // A click beside the box still asks for a redraw, but leaves the value.
    EXPECT_EQ(owner.redraws, 1);
    box.ResetToDefault();
    EXPECT_EQ(owner.changes, 0);
    box.HandleClick(75, 5, 0);
    EXPECT_FALSE(box.value());
    box.Apply();
    EXPECT_FALSE(GetSavedOnOffConfigOption(CUnicodeString("UseToolTips")));
    // After the flip the value differs from the default, so this reset is reported as a change,
    // unlike the one above.
    box.ResetToDefault();
    EXPECT_EQ(owner.changes, 1);
    EXPECT_TRUE(box.value());
}

TEST_F(OptionItemTest, TheSwatchFillsTheArtsHolesWithTheColourAndItsLowBit) {
    std::vector<datagen::Item> art{datagen::GumpArtItem(212, datagen::RingShape(20, 20, 0x7FFF))};
    WriteGumpArt(art);
    const std::vector<std::u16string> strings = datagen::SampleOptionsSection();
    OptionsSection section = ParseOptionsSection(From(strings));
    ColorOptionItem& colour = Item<ColorOptionItem>(section, 4);
    // A pick of -1 leaves the colour as it was.
    colour.OnHuePicked(-1);
    EXPECT_EQ(colour.value(), 32767);
    // The pixels start at 0, so a hole that was not filled would read 0 at column 80, row 10.
    std::vector<std::uint16_t> pixels(200 * 40);
    colour.Draw({pixels, 200, 40}, 0, {0, 0, 200, 40});
    EXPECT_EQ(pixels[10 * 200 + 80], 0x7FFF) << "the hole in the ring's middle";
    colour.HandleClick(75, 5, 0);
    EXPECT_EQ(owner.pickers, 1);
}

}  // namespace

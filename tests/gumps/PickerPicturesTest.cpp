// The pictures the pickers, the text query and the hue picker leave, each drawn with its
// children as a frame shows it: the object strip with a hovered label, the text menu with a
// choice made, the query with typed text, the hue picker with its marker and item preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/gumps/ObjPickerGump.h"
#include "shared/base/gumps/StringPickerGump.h"
#include "shared/base/gumps/StringQueryGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/HueGump.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ToggleControl.h"
#include "support/datagen/Art.h"
#include "support/datagen/Fonts.h"
#include "support/harness/Png.h"
#include "ui/GumpFixture.h"

namespace {

// Opens four windows in turn, brings each into a telling state through its input handlers and
// keeps a picture of it. The fixture supplies small generated art, fonts and a hue table with
// known colours, so the pixels do not depend on real game files. Picture draws a whole frame, cuts
// out the window's rectangle, writes it as a PNG and returns the pixels for spot checks. Each
// window is deleted before the next one opens, so that no picture shows two of them. Art and hues
// must be in place before a window is created or drawn.
class PickerPicturesTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        datagen::WriteSampleArt(m_install);
        // The pieces are gathered in one list and handed over together by UseGumpArt at the end.
        // The panel colour 0x2108 is what the spot check on the object strip looks for later.
        std::vector<datagen::Item> arts{
            datagen::GumpArtItem(kObjPickerArt, datagen::PanelShape(300, 130, 0x2108))};
        for (datagen::Item& i : datagen::FrameArtItems(5100, 16, 20, true)) arts.push_back(std::move(i));
        // The art number also serves as the fill colour, so 5002 is drawn in 0x138A and a mixed-up
        // button picture can be seen.
        for (std::int32_t n : {5002, 5003, 5042, 5043, 5200, 5201})
            arts.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        arts.push_back(datagen::GumpArtItem(kStringQueryArt, datagen::PanelShape(300, 250, 0x2108)));
        arts.push_back(datagen::GumpArtItem(1141, datagen::PanelShape(150, 20, 0x0842)));
        for (std::int32_t n = 1142; n <= 1149; ++n)
            arts.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        arts.push_back(datagen::GumpArtItem(kHueGumpArt, datagen::PanelShape(290, 170, 0x2108)));
        arts.push_back(datagen::GumpArtItem(2117, datagen::ButtonShape(12, 16, 0x0421)));
        arts.push_back(datagen::GumpArtItem(2118, datagen::ButtonShape(12, 16, 0x0842)));
        for (std::int32_t n = 2311; n <= 2313; ++n)
            arts.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        UseGumpArt(std::move(arts));
        // Swatches in distinct colours: hue record i is a ramp of its own.
        for (std::int32_t i = 0; i < kHueCount; ++i)
            for (std::size_t k = 0; k < std::size(g_hueTable[i].colors); ++k)
                g_hueTable[i].colors[k] =
                    static_cast<std::uint16_t>(((i % 32) << 10) | (((i / 32) % 32) << 5) | k | 1);
    }
    // The hue table and the picking flag are globals and would otherwise carry over into the next
    // test.
    void TearDown() override {
        FontManager::shutdown();
        g_hueTable = {};
        huePicking = false;
        GumpFixture::TearDown();
    }
    // The frame's pixels inside the window, written as `name`.png.
    std::vector<std::uint16_t> Picture(const CGump& g, const std::string& name) {
        const std::vector<std::uint16_t> frame = DrawnFrame();
        std::vector<std::uint16_t> cut;
        const std::int32_t width = CGumpManager::WindowWidth();
        // The frame is stored row by row with the screen's width as its stride, so on a 640 wide
        // screen a window at 20,20 begins at index 20 * 640 + 20 = 12820. Nothing is clipped here:
        // the window must lie wholly on the screen, or the index leaves its row or the buffer.
        for (std::int32_t y = g.m_y; y < g.m_y + g.m_height; ++y)
            for (std::int32_t x = g.m_x; x < g.m_x + g.m_width; ++x)
                cut.push_back(frame[static_cast<std::size_t>(y) * width + x]);
        // The cut rows are packed, so the stride equals the window's width. The surface only views
        // the vector, which has to stay alive until the file is written.
        const plat::Surface16 surface{g.m_width, g.m_height, g.m_width, std::span<std::uint16_t>(cut)};
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name), surface,
                                              plat::PixelFormat::RGB555)
                        .ok());
        return cut;
    }
};

TEST_F(PickerPicturesTest, PickersQueryAndHuePicker) {
    // Items 1..3 of the sample art, the second one hued.
    auto* strip = CreateGump<CObjPickerGump>(
        nullptr, 20, 20, "Pick one", 1u, std::uint16_t{1},
        std::vector<PickerEntry>{{1, 0, "first"}, {2, 40, "second"}, {3, 0, "third"}});
    // A bare move without a press is enough to show the label of the item under the pointer.
    strip->HandleMouseMove(kStripLeft + 3, 69);
    EXPECT_EQ(strip->m_label->m_text, "first");
    const std::vector<std::uint16_t> strips = Picture(*strip, "object_picker");
    // The strip's panel is 300 wide, so this index is the point 5,5 of the cut picture, where bare
    // panel is expected.
    EXPECT_EQ(strips[5u * 300 + 5], 0x2108);
    DeleteGump(strip);

    auto* menu = CreateGump<CStringPickerGump>(
        nullptr, std::string("Choose a weapon"), 2u, std::uint16_t{2},
        std::vector<PickerEntry>{{0, 0, "Swords"}, {0x1F, 0, "Maces and hammers"}, {0x2E, 0, "Axes"}});
    // The toggle gets a press and a release at the same point, as a real click would give it.
    menu->m_toggles[1]->HandleLButtonDown(2, 2);
    menu->m_toggles[1]->HandleLButtonUp(2, 2);
    EXPECT_TRUE(menu->m_toggles[1]->m_isOn);
    Picture(*menu, "string_picker");
    DeleteGump(menu);

    auto* query = CreateGump<CStringQueryGump>(nullptr, 3u, std::uint16_t{7}, "Name your pet?",
                                               std::uint8_t{1}, std::uint8_t{1}, 20u, "Up to twenty letters");
    // The letters go in one key at a time through the entry's own handler, so the picture shows
    // text that was really typed.
    for (char c : std::string("Rex")) query->m_entry->HandleKey(c);
    Picture(*query, "string_query");
    DeleteGump(query);

    auto* hues = CreateGump<CHueGump>(nullptr, 4u, std::uint16_t{0}, std::uint16_t{2});
    // Swatches are 8 pixels apart, so this presses column 4 of row 3, two pixels inside its
    // corner. With 20 swatches to a row and five hues to a swatch, the hue becomes 5 * 64 + 3 =
    // 323.
    hues->HandleLButtonDown(kHueSwatchLeft + 8 * 4 + 2, kHueSwatchTop + 8 * 3 + 2);
    hues->HandleLButtonUp(kHueSwatchLeft + 8 * 4 + 2, kHueSwatchTop + 8 * 3 + 2);
    EXPECT_EQ(hues->m_hue, 5 * (20 * 3 + 4) + 3);
    // The rows of this picture are 290 pixels long, the width of the hue panel, and the check
    // below uses that as its stride. An offset of 4 reaches the middle of an 8 pixel swatch.
    const std::vector<std::uint16_t> picker = Picture(*hues, "hue_picker");
    // The marker's cross in the middle of the chosen swatch.
    EXPECT_EQ(picker[static_cast<std::size_t>(kHueSwatchTop + 8 * 3 + 4) * 290 + kHueSwatchLeft + 8 * 4 + 4],
              0x7FFF);
    DeleteGump(hues);
}

}  // namespace

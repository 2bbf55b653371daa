// The hue picker: its swatches and marker, the shade arrows and thumb, picking by press and
// drag, the server's one 0x95 answer and the option picker's report.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/HueGump.h"
#include "shared/base/ui/OptionItems.h"
#include "shared/base/world/TileData.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Art.h"
#include "ui/GumpFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Colour 16 of every hue-table record tells the record apart.
std::uint16_t Swatch(std::int32_t record) {
    // Record 2 gives 0x1002, for example. The values stay distinct while the record number is
    // below 0x1000.
    return static_cast<std::uint16_t>(0x1000 | record);
}

class HueGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        std::vector<datagen::Item> arts{
            datagen::GumpArtItem(kHueGumpArt, datagen::PanelShape(290, 170, 0x2108)),
            datagen::GumpArtItem(2117, datagen::ButtonShape(12, 16, 0x0421)),
            datagen::GumpArtItem(2118, datagen::ButtonShape(12, 16, 0x0842))};
        for (std::int32_t n = 2311; n <= 2313; ++n)
            arts.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        UseGumpArt(std::move(arts));
        // This has to come before a picker is created, since its swatches are drawn from these
        // entries.
        for (std::int32_t i = 0; i < kHueCount; ++i) g_hueTable[i].colors[16] = Swatch(i);
        // Drops any connection left from before, then makes the new socket the current one, which
        // the picker's answer goes to. The test holds it as well, to read its buffer.
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        Connections::shutdown();
        // These are globals. The shade test ends with the button still down on a swatch, so
        // huePicking would otherwise stay set for the next test.
        g_hueTable = {};
        huePicking = false;
        GumpFixture::TearDown();
    }
    static std::uint16_t At(const CHueGump& g, std::int32_t x, std::int32_t y) {
        return g.m_frames[0]->pixels[static_cast<std::size_t>(y) * g.m_frames[0]->width + x];
    }
    // The button is recognised by its x of 208, so a change to the picker's layout has to be
    // followed here. Null if no button stands there.
    static CButtonGump* Ok(CHueGump& g) {
        for (CGump* c = g.m_firstChild; c != nullptr; c = c->m_next)
            if (c->IsButtonGump() && c->m_x == 208) return static_cast<CButtonGump*>(c);
        return nullptr;
    }
    static void Click(CGump* button) {
        button->HandleLButtonDown(1, 1);
        button->HandleLButtonUp(1, 1);
    }
    // This is the whole buffer, so an empty string means that nothing was sent, and a second
    // answer would show up as extra bytes.
    std::string Sent() const {
        const auto sent = m_client->SendBuffer();
        return testsupport::HexBytes(Bytes(sent.begin(), sent.end()));
    }
    // Searches the manager's list instead of using the test's own pointer, which may dangle once
    // the picker has closed.
    static bool Open() {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (g->IsHueGump()) return true;
        return false;
    }

    std::shared_ptr<CClientSock> m_client;
};

// The grid starts at (34, 34) and has 10 rows of 20 cells, each 8 pixels square. A cell's hue is 2
// + shade + 5 * column + 100 * row, so the starting shade of 1 puts hue 3 into the first cell.
TEST_F(HueGumpTest, TheServerPickerDrawsItsGridAndAnswersOnceFromOk) {
    auto* g = CreateGump<CHueGump>(nullptr, 0x40000010u, std::uint16_t{0x0102}, std::uint16_t{0x0EED});
    EXPECT_EQ(g->m_x, (640 - 290) / 2);
    EXPECT_EQ(g->m_y, (480 - 170) / 2);
    EXPECT_EQ(g->m_hue, 3);
    EXPECT_EQ(g->m_shade, 1);
    EXPECT_TRUE(g->IsHueGump() && g->IsClosable() && g->IsTransparent());
    // Shade 1: cell (r, c) is hue 3 + 100 r + 5 c, record one less.
    EXPECT_EQ(At(*g, 34 + 7, 34 + 7), Swatch(2));
    EXPECT_EQ(At(*g, 34 + 8 * 19, 34 + 8 * 9 + 7), Swatch(2 + 900 + 95));
    EXPECT_EQ(At(*g, 33, 33), 0x2108);  // the frame's art around the grid
    // The marker of hue 3 in cell (0, 0): a cross around (38, 38).
    for (auto [x, y] : {std::pair{37, 38}, {38, 38}, {39, 38}, {38, 37}, {38, 39}})
        EXPECT_EQ(At(*g, x, y), 0x7FFF) << x << "," << y;
    // The pixel between two arms still shows the swatch, so the marker is no filled square.
    EXPECT_EQ(At(*g, 37, 37), Swatch(2));

    g->HandleRButtonUp(5, 5);  // a server's picker closes only through OK
    ASSERT_TRUE(Open());
    EXPECT_EQ(Sent(), "");
    g->HandleLButtonDown(34 + 8 * 19 + 2, 34 + 8 * 9 + 2);
    g->HandleLButtonUp(0, 0);
    EXPECT_EQ(g->m_hue, 998);
    ASSERT_NE(Ok(*g), nullptr);
    Click(Ok(*g));
    EXPECT_FALSE(Open());
    // The serial and the word 0x0102 come back as they were given, followed by the chosen hue: 998
    // is 0x03E6.
    EXPECT_EQ(Sent(),
              "95400000100102"
              "03E6");
}

TEST_F(HueGumpTest, TheServerPickerPreviewsItsItemInTheChosenHue) {
    // Record 2 (hue 3, the picker's first) gets a ramp of its own, colour 16 kept for its swatch.
    for (std::int32_t k = 0; k < 32; ++k)
        if (k != 16) g_hueTable[2].colors[k] = static_cast<std::uint16_t>(0x0800 | k);
    // Colour 16 counts as a match too, although it is also the swatch's colour. The search at the
    // end of the test starts at x 200, clear of the grid, whose last column of pixels is 193.
    const auto hued = [](std::uint16_t p) {
        for (std::uint16_t c : g_hueTable[2].colors)
            if (p == c) return true;
        return false;
    };
    // Item 2 of the sample art is 24 x 24: grey on its left half, red on its right half. In
    // 5-5-5 it sits 10 pixels left of the strip's middle: x 219, y 73 in a 290 x 170 frame.
    CDHDCache::shutdown();
    // The cache is down while the art is replaced and starts again afterwards, so it opens the new
    // files.
    datagen::WriteSampleArt(m_install);
    StartCache();
    const std::uint16_t red = GetArtPixel(GetArtItem(kItemArtBase + 2), 20, 12);
    ASSERT_NE(red, 0);
    struct Case {
        bool wide, partial;
        std::int32_t left;
        bool redHued;
    };
    // The partial flag spares the red half only in 5-5-5. In 5-6-5 the red half is hued in spite
    // of the flag, and the item stands 10 pixels further right.
    for (const Case c : {Case{false, false, 219, true}, Case{false, true, 219, false}, Case{true, true, 229, true}}) {
        SCOPED_TRACE(testing::Message() << "565 " << c.wide << " partial " << c.partial);
        // Mode and flag are set before CreateGump because the pixels are read from the frame right
        // after it, with no redraw between.
        Config().use565 = c.wide;
        TileData().statics[2].flags = c.partial ? StaticFlag::PartialHue : 0;
        auto* g = CreateGump<CHueGump>(nullptr, 1u, std::uint16_t{0}, std::uint16_t{2});
        const auto shown = [&](std::uint16_t p) {
            // Moves red and green up one bit and keeps blue: the frame's 0x2108 becomes 0x4208.
            return c.wide ? static_cast<std::uint16_t>(((p & 0xFFE0) << 1) | (p & 0x1F)) : p;
        };
        // The item is 24 wide, so offset 3 falls into the grey half and offset 20 into the red
        // one.
        const std::uint16_t greyPixel = At(*g, c.left + 3, 73 + 12), redPixel = At(*g, c.left + 20, 73 + 12);
        EXPECT_TRUE(std::any_of(std::begin(g_hueTable[2].colors), std::end(g_hueTable[2].colors),
                                [&](std::uint16_t h) { return shown(h) == greyPixel; }));
        if (c.redHued)
            EXPECT_TRUE(std::any_of(std::begin(g_hueTable[2].colors), std::end(g_hueTable[2].colors),
                                    [&](std::uint16_t h) { return shown(h) == redPixel; }));
        else
            EXPECT_EQ(redPixel, red);
        EXPECT_EQ(At(*g, c.left - 1, 73 + 12), shown(0x2108));  // the frame's art beside it
        DeleteGump(g);
    }
    // A graphic without art falls back to graphic 0, and without that there is no preview.
    Config().use565 = false;
    TileData().statics[2].flags = 0;
    auto* g = CreateGump<CHueGump>(nullptr, 1u, std::uint16_t{0}, std::uint16_t{0x3FFF});
    // The box covers both places the preview can take, x 219 to 252 and y 73 to 96.
    for (std::int32_t y = 50; y <= 100; ++y)
        for (std::int32_t x = 200; x <= 254; ++x) ASSERT_FALSE(hued(At(*g, x, y))) << x << "," << y;
    DeleteGump(g);
}

TEST_F(HueGumpTest, ShadeArrowsAndThumbStayWithinTheFiveShades) {
    auto* g = CreateGump<CHueGump>(nullptr, 1u, std::uint16_t{0}, std::uint16_t{0});
    // The steps share one picker and each starts where the last one ended, so their order matters.
    // The hue and shade are those expected after the act; cell (0, 0) stays chosen, which makes
    // the hue 2 + shade.
    struct Step {
        const char* name;
        void (*act)(CHueGump&);
        std::uint16_t hue, shade;
    } steps[] = {
        {"down from 1", [](CHueGump& h) { h.ShadeDown(); }, 2, 0},
        {"down at 0 does nothing", [](CHueGump& h) { h.ShadeDown(); }, 2, 0},
        {"thumb at the track's end", [](CHueGump& h) { h.HandleScroll(148, 148, nullptr); }, 6, 4},
        {"up at 4 does nothing", [](CHueGump& h) { h.ShadeUp(); }, 6, 4},
        {"thumb part way truncates", [](CHueGump& h) { h.HandleScroll(100, 148, nullptr); }, 4, 2},
        {"up", [](CHueGump& h) { h.ShadeUp(); }, 5, 3},
        {"thumb at the start", [](CHueGump& h) { h.HandleScroll(0, 148, nullptr); }, 2, 0},
    };
    // The thumb's shade is four times its position over the track length, cut to a whole number: 4
    // * 100 / 148 is 2.7 and gives 2.
    for (const Step& s : steps) {
        s.act(*g);
        EXPECT_EQ(g->m_hue, s.hue) << s.name;
        EXPECT_EQ(g->m_shade, s.shade) << s.name;
        EXPECT_EQ(At(*g, 34, 34), Swatch(1 + s.shade)) << s.name;
    }
    // Hue 2 is the lowest a press picks, 1001 the highest.
    g->HandleLButtonDown(34, 34);
    EXPECT_EQ(g->m_hue, 2);
    g->HandleScroll(148, 148, nullptr);
    // The last pixel of the grid: row 9, column 19 at shade 4 is 2 + 4 + 95 + 900 = 1001.
    g->HandleLButtonDown(193, 113);
    EXPECT_EQ(g->m_hue, 1001);
}

TEST_F(HueGumpTest, ADragPicksOnlyInsideTheSwatchesAndMovesTheWindowOtherwise) {
    auto* g = CreateGump<CHueGump>(nullptr, 1u, std::uint16_t{0}, std::uint16_t{0});
    const std::int32_t x0 = g->m_x, y0 = g->m_y;
    // The place of the press decides what the whole drag does: from a swatch it picks hues until
    // the release, from elsewhere it moves the window.
    g->HandleLButtonDown(40, 40);
    EXPECT_TRUE(huePicking);
    g->HandleMouseDrag(50, 40);
    // x 50 is in column (50 - 34) / 8 = 2, so the hue is 3 + 2 * 5 = 13.
    EXPECT_EQ(g->m_hue, 13);
    g->HandleMouseDrag(250, 150);  // outside: the last hue stays, the window too
    EXPECT_EQ(g->m_hue, 13);
    EXPECT_EQ(g->m_x, x0);
    EXPECT_EQ(g->m_y, y0);
    g->HandleLButtonUp(250, 150);
    g->HandleMouseDrag(60, 40);  // no button held
    EXPECT_EQ(g->m_hue, 13);

    g->HandleLButtonDown(250, 10);
    EXPECT_FALSE(huePicking);
    // The window moves by the distance from the press: 240 - 250 = -10 and 5 - 10 = -5.
    g->HandleMouseDrag(240, 5);
    EXPECT_EQ(g->m_x, x0 - 10);
    EXPECT_EQ(g->m_y, y0 - 5);
    EXPECT_EQ(g->m_hue, 13);
}

TEST_F(HueGumpTest, TheOptionPickerTellsItsItemTheHueOrACancel) {
    ColorOptionItem item(0, u"Speech", u"SpeechHue", true);
    const std::int32_t before = item.value();
    auto* cancelled = CreateGump<CHueGump>(nullptr, CHueGump::ForOption{}, 100, 100, 120, &item, "Speech",
                                           std::uint16_t{1001});
    // The shade follows from the hue passed in: (1001 - 2) % 5 = 4, and for the second picker (3 -
    // 2) % 5 = 1.
    EXPECT_EQ(cancelled->m_shade, 4);
    EXPECT_FALSE(cancelled->m_previewArt);
    EXPECT_EQ(cancelled->m_title, "Speech");
    // Unlike the server's picker, this one closes on a right click. The item keeps its value, and
    // the cancel flag reads false afterwards.
    cancelled->HandleRButtonUp(5, 5);
    EXPECT_FALSE(Open());
    EXPECT_EQ(item.value(), before);
    EXPECT_FALSE(huePickerCancelled);

    auto* picker = CreateGump<CHueGump>(nullptr, CHueGump::ForOption{}, 100, 100, 120, &item, "Speech",
                                        std::uint16_t{3});
    EXPECT_EQ(picker->m_shade, 1);
    // Column 1 at shade 1 is hue 3 + 5 = 8, which the item holds once OK is clicked.
    picker->HandleLButtonDown(34 + 8, 34);
    Click(Ok(*picker));
    EXPECT_FALSE(Open());
    EXPECT_EQ(item.value(), 8);
    EXPECT_EQ(Sent(), "");  // an option picker never answers the server
}

}  // namespace

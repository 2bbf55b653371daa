// Drawing effect art: the hue entry an effect reads, and rotation by exact quarter turns.
#include <gtest/gtest.h>

#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/EffectDraw.h"
#include "support/DisplayFixture.h"
#include "support/harness/Png.h"

class EffectDraw : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        MakeBuffer(640, 480);
        SetSpanTarget(GraphicManager::Buffer().Surface(), GraphicManager::Buffer().ringOffset);
        ZeroWindowRect(GetSpanTarget(), {0, 0, 200, 200});
    }
    void TearDown() override {
        g_hueTable[37] = g_hueTable[38] = HueEntry{};
        DisplayFixture::TearDown();
    }
};

// Art 1 is a grey ramp of 20 x 30 with transparent corners and a hole in the middle.
TEST_F(EffectDraw, AnEffectHueReadsTheEntryOfItsNumber) {
    g_hueTable[37].colors.fill(0x03E0);
    g_hueTable[38].colors.fill(0x7C00);
    DrawEffectArt(1, 0, {10, 10, 0, 0}, {0, 0, 640, 480}, 38, 0);
    const ArtItem art = GetArtItem(0x4000 + 1);
    ASSERT_FALSE(art.IsNull());
    int hued = 0;
    for (std::int32_t y = 0; y < art.Height(); ++y)
        for (std::int32_t x = 0; x < art.Width(); ++x) {
            if (GetArtPixel(art, x, y) == 0) continue;
            EXPECT_EQ(GetSpanTarget().PixelAt(10 + x, 10 + y), 0x7C00) << x << "," << y;
            ++hued;
        }
    EXPECT_GT(hued, 0);
}

// A half turn maps every pixel to its mirror through the centre, with no holes.
TEST_F(EffectDraw, AHalfTurnMirrorsThroughTheCentre) {
    const ArtItem art = GetArtItem(0x4000 + 1);
    ASSERT_FALSE(art.IsNull());
    const ClipRect box{50, 50, 50 + art.Width(), 50 + art.Height()};
    DrawRotatedArt(art, 128, box, {0, 0, 640, 480}, 0, 0);
    const std::int32_t hw = art.Width() / 2, hh = art.Height() / 2;
    for (std::int32_t v = 1; v < art.Height() - 1; ++v)
        for (std::int32_t u = 1; u < art.Width() - 1; ++u) {
            const std::uint16_t source = GetArtPixel(art, 2 * hw - u, 2 * hh - v);
            EXPECT_EQ(GetSpanTarget().PixelAt(box.left + u, box.top + v), source) << u << "," << v;
        }
}

// A picture to look at: art 1 as an effect draws it, in steps of a flight (plain, turned by
// 16, 32 and 48 steps), hued, blended, and hued and blended.
TEST_F(EffectDraw, LeaveASheetOfEffectFrames) {
    g_hueTable[38].colors.fill(0x7C00);
    for (std::uint32_t level = 0; level < 32; ++level)
        g_hueTable[38].colors[level] = static_cast<std::uint16_t>(level << 10 | (level / 2) << 5);
    constexpr std::int32_t kW = 420, kH = 60;
    const std::uint16_t ground = 0x2108;
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x)
            GetSpanTarget().Apply(SpanCopy, x, y, std::span<const std::uint16_t>(&ground, 1));
    struct Frame {
        std::uint8_t angle;
        std::uint32_t hue, mode;
    };
    const Frame frames[] = {{0, 0, 0}, {16, 0, 0}, {32, 0, 0}, {48, 0, 0}, {0, 38, 0}, {0, 0, 4}, {0, 38, 4}};
    const ClipRect clip{0, 0, kW, kH};
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        const std::int32_t left = 15 + static_cast<std::int32_t>(i) * 58;
        DrawEffectArt(1, frames[i].angle, {left, 15, 0, 0}, clip, frames[i].hue, frames[i].mode);
    }
    EXPECT_NE(GetSpanTarget().PixelAt(15 + 4 * 58 + 10, 15 + 3), ground);  // the hued frame drew
    std::vector<std::uint16_t> window;
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x) window.push_back(GetSpanTarget().PixelAt(x, y));
    const std::string path = velmor::harness::frameDumpPath("effect_frames");
    EXPECT_TRUE(velmor::harness::writePng(path, plat::Surface16{kW, kH, kW, window}).ok()) << path;
}

// Effects playing on a mobile: a wider or taller picture moves both sides of the box out by
// half the excess; a smaller one changes nothing; each is drawn centred on the bounds.
TEST_F(EffectDraw, AttachedEffectsWidenTheBoxAndDrawCentred) {
    struct Attached final : EffectOwner {
        EffectLook look;
        EffectLook Look() const override { return look; }
        bool GumpArtSize(std::int32_t&, std::int32_t&) const override { return false; }
        void DrawGumpArt(const ClipRect&, std::int32_t, std::int32_t) const override {}
        void DrawItemGone() override {}
    };
    const ArtItem art = GetArtItem(0x4000 + 1);  // 20 x 30
    ASSERT_FALSE(art.IsNull());
    Attached first, second;
    first.look.graphic = 1;
    second.look.graphic = 1;
    second.look.gumpArt = true;  // gump art is not an attached picture: skipped
    first.m_nextOnObject = &second;
    const struct {
        ClipRect box, widened;
    } cases[] = {
        {{100, 100, 110, 110}, {95, 90, 115, 120}},  // 10 and 20 short: 5 and 10 each side
        {{100, 100, 111, 121}, {96, 96, 115, 125}},  // odd excess rounds down on each side
        {{100, 100, 140, 140}, {100, 100, 140, 140}},
    };
    for (const auto& c : cases) {
        const ClipRect got = WidenForAttachedEffects(&first, c.box);
        EXPECT_EQ(got.left, c.widened.left);
        EXPECT_EQ(got.top, c.widened.top);
        EXPECT_EQ(got.right, c.widened.right);
        EXPECT_EQ(got.bottom, c.widened.bottom);
    }
    const ClipRect none = WidenForAttachedEffects(nullptr, {1, 2, 3, 4});
    EXPECT_EQ(none.right, 3);

    DrawAttachedEffects(&first, {40, 40, 80, 100}, {0, 0, 640, 480});  // centre (60, 70)
    for (std::int32_t y = 0; y < art.Height(); ++y) {
        for (std::int32_t x = 0; x < art.Width(); ++x) {
            if (GetArtPixel(art, x, y) == 0) continue;
            ASSERT_EQ(GetSpanTarget().PixelAt(50 + x, 55 + y), GetArtPixel(art, x, y)) << x << "," << y;
        }
    }
}

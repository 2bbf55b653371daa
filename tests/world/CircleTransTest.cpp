// The circle of transparency: its settings, its blend in both forms, its span wrapper on the
// ring back buffer, and which objects it makes transparent.
#include <gtest/gtest.h>

#include <vector>

#include "ObjectFixture.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/world/CircleTrans.h"
#include "support/harness/Png.h"

namespace {

// pixels must stay declared before target, because members are initialised in declaration order
// and target is built from pixels. The width is passed a second time as the row length, so rows
// follow each other without a gap.
struct Picture {
    Picture(std::int32_t w, std::int32_t h, std::uint16_t colour, std::uint32_t ring = 0)
        : pixels(static_cast<std::size_t>(w * h), colour), target(plat::Surface16{w, h, w, pixels}, ring) {}
    std::vector<std::uint16_t> pixels;
    SpanTarget target;
};

// Restores the one circle after a test moved it.
struct CircleGuard {
    // The copy is taken when the guard is built, so a test needs its guard before the first
    // SetRadius or SetPosition. The destructor puts the circle back even when an ASSERT leaves the
    // test early.
    CCircleTrans saved = CCircleTrans::Instance();
    ~CircleGuard() { CCircleTrans::Instance() = saved; }
};

}  // namespace

TEST(CircleTrans, RadiusAndPositionAreClampedAndChooseTheBlend) {
    CircleGuard guard;
    CCircleTrans& circle = CCircleTrans::Instance();
    struct Case {
        std::int32_t asked, radius, shift;
    };
    // The shift is the exponent of the squared radius when that is a power of two: 64 x 64 = 4096
    // = 2^12. 50 x 50 = 2500 is not one, so its shift is 0 and the blend has to divide. 1 and 300
    // are clamped to 2 and 256 first.
    for (const Case c :
         {Case{1, 2, 2}, Case{300, 256, 16}, Case{64, 64, 12}, Case{50, 50, 0}, Case{128, 128, 14}}) {
        circle.SetRadius(c.asked);
        EXPECT_EQ(circle.Radius(), c.radius) << c.asked;
        EXPECT_EQ(circle.Shift(), c.shift) << c.asked;
        EXPECT_EQ(circle.UsesShift(), c.shift != 0) << c.asked;
    }
    circle.SetRadius(50);
    circle.SetPosition(-5, 10000);
    EXPECT_EQ(circle.CenterX(), 0);
    EXPECT_EQ(circle.CenterY(), std::max(GraphicManager::GetGamePlayHeight() - 1, 0));
    // The bounds reach one pixel beyond the radius on either side of the clamped centre: 0 - 51
    // and 0 + 51.
    EXPECT_EQ(circle.Bounds().left, -51);
    EXPECT_EQ(circle.Bounds().right, 51);
}

TEST(CircleTrans, ShiftAndDivisionAgreeForEveryDistance) {
    CircleGuard guard;
    CCircleTrans& circle = CCircleTrans::Instance();
    for (const std::int32_t radius : {2, 16, 64, 256}) {
        circle.SetRadius(radius);
        const auto r2 = static_cast<std::uint32_t>(circle.RadiusSquared());
        for (std::uint32_t d2 = 0; d2 <= r2; ++d2) {
            // The first pair has the source above the destination in each channel, the second
            // below it (4, 17, 20 against 26), so both signs of the difference are compared.
            for (const auto& [a, b] :
                 {std::pair<std::uint16_t, std::uint16_t>{0x7FFF, 0x0000}, {0x1234, 0x6B5A}}) {
                ASSERT_EQ(circle.BlendShift(a, b, d2), circle.BlendDivide(a, b, d2)) << radius << " " << d2;
            }
        }
        EXPECT_EQ(circle.Blend(0x7C00, 0x001F, 0), 0x001F);   // the centre keeps the destination
        EXPECT_EQ(circle.Blend(0x7C00, 0x001F, r2), 0x7C00);  // the rim takes the source
    }
    circle.SetRadius(50);
    // 2500 is no power of two, so this is the dividing form; 15.5 is cut to 15, not rounded up.
    EXPECT_EQ(circle.Blend(0x7FFF, 0, 1250), 15 << 10 | 15 << 5 | 15);  // half-way: 31 x 1250 / 2500
}

// The span wrapper works in window pixels, so the circle stays in the same place of the window
// whatever the ring offset of the back buffer.
TEST(CircleTrans, SpansBlendInTheSameWindowPlaceAtAnyRingOffset) {
    CircleGuard guard;
    CCircleTrans& circle = CCircleTrans::Instance();
    circle.SetRadius(8);
    circle.SetPosition(20, 20);
    std::vector<std::uint16_t> reference;
    // Neither 37 nor 1234 = 19 x 64 + 18 is a multiple of the width 64, so the wrap of the ring
    // does not line up with the window's rows.
    for (const std::uint32_t ring : {0u, 37u, 1234u}) {
        Picture picture(64, 48, 0x0000, ring);
        // The span is 40 pixels wide and starts at x = 0, so columns 40 to 63 keep the black
        // ground.
        const std::vector<std::uint16_t> source(40, 0x7FFF);
        for (std::int32_t y = 0; y < 48; ++y) circle.DrawSpan(SpanCopy, picture.target, 0, y, source);
        EXPECT_EQ(picture.target.PixelAt(20, 20), 0x0000);  // the centre
        EXPECT_EQ(picture.target.PixelAt(28, 20), 0x7FFF);  // d2 = radius2
        EXPECT_EQ(picture.target.PixelAt(20, 2), 0x7FFF);   // a row above the disc
        EXPECT_EQ(picture.target.PixelAt(45, 20), 0x0000);  // past the span
        std::vector<std::uint16_t> window;
        // Read back through PixelAt in window order, because the raw pixels lie in a different
        // order for each ring offset.
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x) window.push_back(picture.target.PixelAt(x, y));
        // The pass with ring 0 sets the reference and so compares with itself; the other two
        // passes do the real check.
        if (reference.empty()) reference = window;
        EXPECT_EQ(window, reference) << "ring " << ring;
    }
}

TEST(CircleTrans, OtherOperationsBlendWhatTheyWouldDraw) {
    CircleGuard guard;
    CCircleTrans& circle = CCircleTrans::Instance();
    circle.SetRadius(8);
    // With the centre at x = 4 the disc covers x = 0 to 12 of the row. 13 is the first pixel
    // outside: 9 x 9 = 81 > 64.
    circle.SetPosition(4, 0);
    Picture picture(16, 1, 0x4210);
    const std::vector<std::uint16_t> source(16, 0x7FFF);
    circle.DrawSpan(SpanBlend25, picture.target, 0, 0, source);
    for (std::int32_t x = 0; x < 16; ++x) {
        const std::uint32_t d2 = static_cast<std::uint32_t>((x - 4) * (x - 4));
        // The span operation is applied first, and its result is then blended with the old
        // destination. Outside the disc that result stays as it is.
        const std::uint16_t drawn = Blend25(0x7FFF, 0x4210);
        const std::uint16_t want = d2 > 64 ? drawn : circle.Blend(drawn, 0x4210, d2);
        EXPECT_EQ(picture.target.PixelAt(x, 0), want) << x;
    }
}

class CircleObjects : public ObjectFixture {};

TEST_F(CircleObjects, OnlyStaticsAboveTheHeadInTheCircleAreTransparent) {
    CircleGuard guard;
    CPlayerMobile* player = MakePlayer();
    CCircleTrans::Instance().SetRadius(64);
    struct Case {
        const char* what;
        std::int32_t graphic;
        std::int16_t z;
        bool item;
        bool transparent;
    };
    const Case cases[] = {
        {"a static high above", 600, 30, false, true},
        {"a static in 6038..6066", 6040, 30, false, false},
        {"a static whose top is 5 above", 600, 5, false, false},
        {"an item", 600, 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObj* object = c.item ? NewItemObj(0x40000100, static_cast<std::uint16_t>(c.graphic), 0)
                              : NewStaticObj(c.graphic);
        const std::int32_t height = object->GetHeight();
        // In the row with z = 5 the value is the wanted top, so the height is taken off to get the
        // base. The other rows give the base itself.
        object->PlaceAt(32, 32, static_cast<std::int16_t>(c.z - (c.z == 5 ? height : 0)));
        // An object with an empty rectangle could count as opaque merely because it touches no
        // circle, which would make the false rows prove nothing.
        ASSERT_LT(object->m_left, object->m_right);
        World().viewX = object->m_left - 300;  // the object in the middle of the window
        World().viewY = object->m_top - 200;
        // The circle sits on the object's top left corner, window pixel (300, 200), so position
        // does not decide between the rows.
        CCircleTrans::Instance().SetPosition(object->m_left - World().viewX, object->m_top - World().viewY);
        EXPECT_EQ(IsInCircleTrans(*object), c.transparent);
        // Taken out of the world before the reference is given up, as the next row places its own
        // object on the same cell.
        object->RemoveFromWorld();
        object->Release();
    }
    EXPECT_FALSE(IsInCircleTrans(*player));
}

// A picture to look at: a roof of stripes drawn through the circle at radius 64 (left) and 50
// (right) over a green ground.
TEST(CircleTrans, LeaveThePictureAtBothRadii) {
    CircleGuard guard;
    CCircleTrans& circle = CCircleTrans::Instance();
    constexpr std::int32_t kW = 320, kH = 160;
    Picture picture(kW, kH, 0x0200, 999);
    std::vector<std::uint16_t> roof(160);
    for (std::size_t i = 0; i < roof.size(); ++i) roof[i] = (i / 8) % 2 ? 0x5294 : 0x6108;
    // Radius 64 blends by shift and 50 by division, so the two halves of the picture show both
    // forms side by side.
    for (const auto& [left, radius] : {std::pair{0, 64}, std::pair{160, 50}}) {
        circle.SetRadius(radius);
        circle.SetPosition(left + 80, 80);
        for (std::int32_t y = 0; y < kH; ++y) circle.DrawSpan(SpanCopy, picture.target, left, y, roof);
        EXPECT_EQ(picture.target.PixelAt(left + 80, 80), 0x0200);  // the centre shows the ground
        // (1, 2) is 79 and 78 pixels from the centre, so d2 = 12325, far beyond 64 x 64 = 4096.
        EXPECT_EQ(picture.target.PixelAt(left + 1, 2), roof[1]);   // outside: the roof
    }
    std::vector<std::uint16_t> window;
    // The ring offset of 999 is undone here, since the surface given to writePng carries none.
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x) window.push_back(picture.target.PixelAt(x, y));
    const std::string path = velmor::harness::frameDumpPath("circle_trans");
    EXPECT_TRUE(velmor::harness::writePng(path, plat::Surface16{kW, kH, kW, window}).ok()) << path;
}

// Drawing of mobiles and corpses from the sample animations: bounds with shadow room and mount,
// the worn layers in the facing's order, covered layers, 538 as 986 on body 401, the marking
// hues in their order, a ghost's grey world, corpses, tall bodies filed in bands, seated
// mobiles, and the golden picture of a clothed body in every facing.
//
// To rewrite the golden picture after a deliberate change of the drawing or the sample data:
//   VELMOR_UPDATE_GOLDEN=1 ./build/tests/velmor_tests_world --gtest_filter='MobileDraw.Golden*'
// then look at tests/world/golden/mobiles.png before committing it.
#include <gtest/gtest.h>

#include "ObjectFixture.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/CBigMobComponent.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/MobileDraw.h"
#include "shared/base/world/Seated.h"
#include "support/datagen/Animations.h"
#include "support/datagen/Hues.h"
#include "support/harness/Png.h"

namespace {

using namespace datagen::sampleanim;

constexpr std::int32_t kW = 200, kH = 200;
constexpr std::int32_t kAt = 100;  // the anchor's window position
constexpr std::uint16_t kBackground = 0x7FFF;

std::array<std::int32_t, 4> Box(const ClipRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

class MobileDraw : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        datagen::WriteSampleAnimations(m_install);
        // The cache maps the data files when it starts: start it again over the animations.
        CDHDCache::shutdown();
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        m_pixels.assign(kW * kH, kBackground);
        SetSpanTarget(plat::Surface16{kW, kH, kW, m_pixels});
        for (const std::int32_t hue : {std::int32_t{kGreyHue}, std::int32_t{kSelectedHue},
                                       std::int32_t{kMarkedSelectedHue}, std::int32_t{kMarkedHue}})
            g_hueTable[static_cast<std::size_t>(hue - 1)].colors.fill(
                Marker(static_cast<std::uint16_t>(hue)));
    }
    void TearDown() override {
        SetSpanTarget(SpanTarget{});
        g_hueTable = {};
        ObjectFixture::TearDown();
    }
    // The colour a full hue h paints every level with here.
    static std::uint16_t Marker(std::uint16_t hue) { return static_cast<std::uint16_t>(0x0400 + hue); }

    CMobile* MakeMobile(std::uint32_t serial, std::uint16_t body, std::uint8_t direction) {
        CMobile* m = AsMobile(Move(serial, body, 33, 33, 0, direction));
        m->m_atRest = 1;
        m->m_direction = direction;
        return m;
    }
    CItem* Wear(CMobile* m, std::uint32_t serial, std::int32_t graphic, std::int32_t layer,
                std::uint16_t hue = 0) {
        CItem* item = AsItem(Move(serial, static_cast<std::uint16_t>(graphic), 40, 40));
        item->m_hue = hue;
        item->UpdateDrawHue();
        item->EquipOn(m, layer);
        return item;
    }
    // Puts the mobile's anchor at window (kAt, kAt) and draws it alone.
    void Draw(CDrawItem& item, std::int32_t anchorX, std::int32_t anchorY) {
        m_pixels.assign(kW * kH, kBackground);
        World().viewX = anchorX - kAt;
        World().viewY = anchorY - kAt;
        item.DrawClip({0, 0, kW, kH});
    }
    void DrawMobile(CMobile& m) {
        std::int32_t x = 0, y = 0;
        m.GetScreenAnchor(x, y);
        Draw(m, x, y);
    }
    std::uint16_t At(std::int32_t dx, std::int32_t dy) const {
        return m_pixels[static_cast<std::size_t>((kAt + dy) * kW + kAt + dx)];
    }
    static std::uint16_t PaletteColour(std::int32_t wornIndex) {
        constexpr std::uint16_t kColours[] = {0x7C00, 0x03E0,          0x001F, 0x7FE0, 0x7C1F,
                                              0x03FF, 0x4210 | 0x7C00, 0x3DE0, 0x0210, 0x5000};
        return kColours[wornIndex];
    }

    std::vector<std::uint16_t> m_pixels;
};

TEST_F(MobileDraw, BoundsHoldTheBodyItsShadowAndTheMount) {
    MakePlayer();
    CMobile* m = MakeMobile(2, 400, 2);  // direction 2: mirrored
    m->CalcBounds();
    std::int32_t ax = 0, ay = 0;
    m->GetScreenAnchor(ax, ay);
    EXPECT_EQ(Box(m->Bounds()), Box({ax - 8, ay - 44, ax + 8 + 22, ay}));
    EXPECT_EQ(Box(m->CalcAnimBounds()), Box({ax - 8, ay - 44, ax + 8, ay}));
    EXPECT_EQ(m->m_bandStart, ay);
    EXPECT_EQ(m->m_cellOffset, 0);
    Wear(m, 0x40000010, kHorse, 25);
    m->CalcBounds();
    // The mount's frame is 48 wide: half again to its right.
    EXPECT_EQ(Box(m->Bounds()), Box({ax - 24, ay - 44, ax - 24 + 72, ay}));

    // A body of 1000 or more, or without a group, is a point.
    for (const std::uint16_t body : {std::uint16_t{1200}, std::uint16_t{450}}) {
        CMobile* other = MakeMobile(3 + body, body, 2);
        other->CalcBounds();
        other->GetScreenAnchor(ax, ay);
        EXPECT_EQ(Box(other->Bounds()), Box({ax, ay, ax, ay})) << body;
    }
}

TEST_F(MobileDraw, WornLayersFollowTheFacingsOrder) {
    MakePlayer();
    // The shirt (420, rows -34..-20) and the cloak (421, rows -36..-6) overlap at row -25: in
    // facing 3 the cloak comes first (under the shirt), in facing 4 after it.
    struct Case {
        std::uint8_t direction;
        std::uint16_t colour;
    };
    for (const Case c : {Case{3, PaletteColour(0)}, Case{4, PaletteColour(1)}, Case{6, PaletteColour(1)}}) {
        CMobile* m = MakeMobile(2, 400, c.direction);
        Wear(m, 0x40000010, kShirt, 5);
        Wear(m, 0x40000011, kCloak, 20);
        DrawMobile(*m);
        EXPECT_EQ(At(0, -25), c.colour) << int(c.direction);
        EXPECT_NE(At(0, -10), kBackground);  // body or cloak below the shirt
        m->Release();
    }
}

TEST_F(MobileDraw, TheShadowFallsToTheRightAndTheBodyAbove) {
    MakePlayer();
    CMobile* m = MakeMobile(2, 400, 4);
    DrawMobile(*m);
    // Half height, skewed right: row -20 of the body becomes row -10 shifted 10 columns.
    EXPECT_EQ(At(12, -10), (kBackground >> 1) & 0x3DEF);
    EXPECT_NE(At(0, -10), kBackground);
    EXPECT_EQ(At(0, 2), kBackground);
}

TEST_F(MobileDraw, CoveredLayersAndTheRobe) {
    std::array<CObj*, 30> layers{};
    CItem cover(0x40000001, 0x1000, 0, false), robe(0x40000002, kRobe, 0, false);
    EXPECT_FALSE(IsLayerCovered(3, layers));
    layers[24] = &cover;
    EXPECT_TRUE(IsLayerCovered(3, layers));
    EXPECT_TRUE(IsLayerCovered(4, layers));
    layers[22] = &cover;
    EXPECT_TRUE(IsLayerCovered(13, layers));
    EXPECT_TRUE(IsLayerCovered(19, layers));
    EXPECT_FALSE(IsLayerCovered(11, layers));
    layers[22] = &robe;
    EXPECT_TRUE(IsLayerCovered(11, layers));
    EXPECT_FALSE(IsLayerCovered(5, layers));

    MakePlayer();
    CMobile* m = MakeMobile(2, 400, 4);
    Wear(m, 0x40000010, kBoots, 3);
    DrawMobile(*m);
    EXPECT_EQ(At(0, -1), PaletteColour(3));
    Wear(m, 0x40000011, kRobe, 22);
    Wear(m, 0x40000012, kSkirt, 13);  // covered by the robe's layer
    DrawMobile(*m);
    EXPECT_EQ(At(0, -1), PaletteColour(3));
    EXPECT_EQ(At(0, -10), PaletteColour(8));  // the robe, not the skirt
}

TEST_F(MobileDraw, Animation538IsDrawnAs986OnBody401) {
    MakePlayer();
    for (const std::uint16_t body : {std::uint16_t{400}, std::uint16_t{401}}) {
        CMobile* m = MakeMobile(2, body, 4);
        Wear(m, 0x40000010, kSkirt, 13);
        DrawMobile(*m);
        EXPECT_EQ(At(0, -10), body == 401 ? PaletteColour(7) : PaletteColour(6)) << body;
        // 986 reaches lower than 538.
        EXPECT_EQ(At(0, -6) == PaletteColour(7), body == 401) << body;
        m->Release();
    }
}

TEST_F(MobileDraw, MarkingHuesInTheirOrder) {
    MakePlayer();
    struct Case {
        const char* what;
        bool hidden, marked, helpQueue, combatant;
        std::uint16_t hue;  // 0: the body's own grey
    };
    const Case cases[] = {
        {"plain", false, false, false, false, 0},
        {"hidden", true, false, false, false, kGreyHue},
        {"marked", false, true, false, false, kMarkedHue},
        {"marked and selected", false, true, true, false, kMarkedSelectedHue},
        {"selected", false, false, true, false, kSelectedHue},
        {"hidden and selected", true, false, true, false, kSelectedHue},
        {"combatant before hidden", true, false, false, true, 77},
    };
    struct Facts : RecordingWorldServices {
        std::uint32_t marked = 0, help = 0, combatant = 0;
        bool IsMarkedSerial(std::uint32_t s) override { return s == marked; }
        std::uint32_t HelpQueueSerial() override { return help; }
        std::uint32_t CombatantSerial() override { return combatant; }
    } facts;
    ServiceHub().world = &facts;
    CMobile* m = MakeMobile(2, 400, 4);
    for (const Case& c : cases) {
        m->m_statusFlags = c.hidden ? StatusFlag::Hidden : 0;
        facts.marked = c.marked ? 2 : 0;
        facts.help = c.helpQueue ? 2 : 0;
        facts.combatant = c.combatant ? 2 : 0;
        if (c.combatant) {
            m->m_notoriety = 1;
            const std::int32_t hue = GetNotorietyHue(m);
            ASSERT_GT(hue, 0);
            g_hueTable[static_cast<std::size_t>(hue - 1)].colors.fill(Marker(77));
        }
        DrawMobile(*m);
        if (c.hue == 0)
            EXPECT_EQ(At(0, -10) >> 10, At(0, -10) & 31) << c.what;  // still grey
        else
            EXPECT_EQ(At(0, -10), Marker(c.hue)) << c.what;
    }
    ServiceHub().world = &services;
    EXPECT_EQ(GetNotorietyHue(nullptr), 0);
    m->m_notoriety = 7;
    EXPECT_EQ(GetNotorietyHue(m), 0);
}

TEST_F(MobileDraw, AGhostSeesMobilesMountsAndCorpsesGrey) {
    MakePlayer(1, 402);
    CMobile* m = MakeMobile(2, 400, 4);
    Wear(m, 0x40000010, kHorse, 25);
    Wear(m, 0x40000011, kShirt, 5, 33);
    DrawMobile(*m);
    EXPECT_EQ(At(0, -25), Marker(kGreyHue));    // the shirt
    EXPECT_EQ(At(-20, -10), Marker(kGreyHue));  // the horse beside the rider
    EXPECT_EQ(At(0, -42), Marker(kGreyHue));    // the rider

    auto* corpse = new CCorpse(0x40000030, 400);
    corpse->m_amount = 400;
    corpse->PlaceAt(34, 34, 0);
    corpse->CalcBounds();
    Draw(*corpse, corpse->m_isoColumn * 22 + 1, corpse->m_bandStart);
    EXPECT_EQ(At(0, -5), Marker(kGreyHue));
}

TEST_F(MobileDraw, ACorpseWaitsForItsLinkAndDrawsItsEquipment) {
    MakePlayer();
    auto* corpse = new CCorpse(0x40000030, 400);
    corpse->m_amount = 400;
    corpse->m_direction = 4;
    CItem* shirt = AsItem(Move(0x40000031, kShirt, 40, 40));
    shirt->AddToContainer(corpse, 0, 0, 0);
    corpse->m_equipment[5] = shirt->m_serial;
    corpse->PlaceAt(34, 34, 0);
    corpse->CalcBounds();
    const std::int32_t ax = corpse->m_isoColumn * 22 + 1, foot = corpse->m_bandStart;
    // The corpse frame (40 x 10) and the shirt's corpse frame (36 x 6) above the foot line.
    EXPECT_EQ(Box(corpse->Bounds()), Box({ax - 20, foot - 10, ax + 20, foot}));
    Draw(*corpse, ax, foot);
    EXPECT_EQ(At(0, -9) >> 10, At(0, -9) & 31);  // the corpse's grey
    EXPECT_EQ(At(16, -5), PaletteColour(0));
    AddCorpseLink(0x40000030, 0x80000009, 0, 0);
    Draw(*corpse, ax, foot);
    EXPECT_EQ(At(0, -9), kBackground);
    ClearCorpseLinks();
}

TEST_F(MobileDraw, ATallBodyIsFiledInBandsAlongTheDiagonal) {
    MakePlayer();
    CMobile* m = MakeMobile(2, kTallBody, 4);
    m->RemoveFromDrawList();
    m->AddToDrawList();
    ASSERT_TRUE(m->m_linked);
    std::int32_t ax = 0, ay = 0;
    m->GetScreenAnchor(ax, ay);
    EXPECT_EQ(m->m_bottom, ay + 100);
    std::vector<std::array<std::int32_t, 4>> pieces;
    for (const CBigMobComponent* p = m->m_bigMobComponents; p != nullptr; p = p->nextMobComp)
        pieces.push_back({p->m_x, p->m_y, p->m_bandTop - ay, p->m_bandBottom - ay});
    const std::vector<std::array<std::int32_t, 4>> expected{
        {36, 36, 88, 100}, {35, 35, 44, 88}, {34, 34, 0, 44}};
    EXPECT_EQ(pieces, expected);
    // The body itself stops at its foot line; the pieces draw the rows below it.
    DrawMobile(*m);
    EXPECT_NE(At(0, -5), kBackground);
    EXPECT_EQ(At(0, 5), kBackground);
    m->RemoveFromDrawList();
    EXPECT_EQ(m->m_bigMobComponents, nullptr);
}

TEST_F(MobileDraw, PickingHitsTheDrawnPixelsOfBodyLayersAndCorpse) {
    MakePlayer();
    CMobile* m = MakeMobile(2, 400, 2);  // mirrored
    Wear(m, 0x40000010, kSword, 1);      // 611: columns 8..13 from the anchor, mirrored to -14..-9
    std::int32_t ax = 0, ay = 0;
    m->GetScreenAnchor(ax, ay);
    EXPECT_TRUE(m->PickedAt(ax, ay - 10));
    EXPECT_TRUE(m->PickedAt(ax - 12, ay - 20));
    EXPECT_FALSE(m->PickedAt(ax + 12, ay - 20));
    EXPECT_FALSE(m->PickedAt(ax, ay + 1));

    auto* corpse = new CCorpse(0x40000030, 400);
    corpse->m_amount = 400;
    corpse->PlaceAt(34, 34, 0);
    const std::int32_t cx = corpse->m_isoColumn * 22 + 1, foot = corpse->m_bandStart;
    EXPECT_TRUE(corpse->PickedAt(cx + 19, foot - 1));
    EXPECT_FALSE(corpse->PickedAt(cx + 21, foot - 1));
    corpse->m_amount = 1200;
    EXPECT_FALSE(corpse->PickedAt(cx, foot - 1));
}

// ---- seated mobiles ----------------------------------------------------------------------

TEST_F(MobileDraw, SeatFacingsAndWhoSits) {
    MakePlayer();
    struct Case {
        std::int32_t seat;
        std::uint8_t direction;
        std::int32_t facing;
    };
    // 2862: facing 4 only; 1113: facings 0 and 4; 2896: facing 0 only.
    for (const Case c :
         {Case{2862, 3, 4}, Case{1113, 2, 4}, Case{1113, 7, 0}, Case{2896, 4, 0}, Case{2896, 1, 0}}) {
        CObj* seat = Move(0x40000050, static_cast<std::uint16_t>(c.seat), 33, 33, 0);
        CMobile* m = MakeMobile(2, 400, c.direction);
        ASSERT_TRUE(IsSeated(*m)) << c.seat;
        EXPECT_EQ(ChooseSeatFacing(c.direction), c.facing) << c.seat << " " << int(c.direction);
        m->Release();
        seat->Release();
    }

    struct Refusal {
        const char* what;
        std::uint16_t body;
        std::int32_t seat, seatZ;
        bool mounted, midStep, atRest, seated;
    };
    const Refusal refusals[] = {
        {"sits", 400, 2862, 0, false, false, true, true},
        {"a seat one step up", 400, 2862, 1, false, false, true, true},
        {"a seat two steps up", 400, 2862, 2, false, false, true, false},
        {"mounted", 400, 2862, 0, true, false, true, false},
        {"mid-step", 400, 2862, 0, false, true, true, false},
        {"a ghost", 402, 2862, 0, false, false, true, false},
        {"an animal", 200, 2862, 0, false, false, true, false},
        {"a rest-only seat, moving", 400, 6001, 0, false, false, false, false},
        {"a rest-only seat, at rest", 400, 6001, 0, false, false, true, true},
        {"not a seat", 400, 2864, 0, false, false, true, false},
    };
    for (const Refusal& r : refusals) {
        CObj* seat =
            Move(0x40000050, static_cast<std::uint16_t>(r.seat), 33, 33, static_cast<std::int8_t>(r.seatZ));
        CMobile* m = MakeMobile(2, r.body, 4);
        if (r.mounted) Wear(m, 0x40000051, kHorse, 25);
        m->m_stepTicksLeft = r.midStep ? 1 : 0;
        m->m_atRest = r.atRest ? 1 : 0;
        EXPECT_EQ(IsSeated(*m), r.seated) << r.what;
        m->m_stepTicksLeft = 0;
        m->Release();
        seat->Release();
    }
}

TEST_F(MobileDraw, TheWarpTables) {
    EXPECT_EQ(SeatWarpSource(0, 26, 3), 0);                // lowered 26 rows, 3 columns right
    EXPECT_EQ(SeatWarpSource(0, 10, 5), -1);               // above the picture: the empty corner
    EXPECT_EQ(SeatWarpSource(3, 127, 63), 101 * 64 + 63);  // columns past the edge stay on it
    EXPECT_EQ(SeatWarpSource(1, 60, 10), 49 * 64 + 8);     // the fold: q = 4
    EXPECT_EQ(SeatWarpSource(2, 60, 10), 49 * 64 + 12);    // mirrored
    EXPECT_EQ(SeatWarpSource(1, 100, 4), 92 * 64 + 0);     // legs: 8 columns along, clamped
    EXPECT_EQ(SeatWarpSource(1, 20, 7), 8 * 64 + 7);
}

TEST_F(MobileDraw, ASeatedMobileIsDrawnAndPickedOnItsPicture) {
    MakePlayer();
    Move(0x40000050, 2862, 33, 33, 0);
    CMobile* m = MakeMobile(2, 400, 4);
    Wear(m, 0x40000010, kShirt, 5);
    m->CalcBounds();
    std::int32_t ax = 0, ay = 0;
    m->GetScreenAnchor(ax, ay);
    EXPECT_EQ(Box(m->Bounds()), Box({ax - 9 - 16, ay - 44 - 16, ax + 9 + 16, ay + 32}));
    DrawMobile(*m);
    // Facing 4 uses table 2: the top half moved 12 rows down, plus the seat's 6.
    EXPECT_EQ(At(0, -25 + 18), PaletteColour(0));
    const std::int32_t wx = kAt, wy = kAt - 25 + 18;
    EXPECT_TRUE(HitTestSeated(*m, wx, wy));
    EXPECT_FALSE(HitTestSeated(*m, wx + 40, wy));

    m->m_statusFlags = StatusFlag::Hidden;
    DrawMobile(*m);
    EXPECT_EQ(At(0, -25 + 18), kBackground);
    EXPECT_FALSE(HitTestSeated(*m, wx, wy));
    ThePlayer()->m_graphic = 987;
    DrawMobile(*m);
    EXPECT_EQ(At(0, -25 + 18), Marker(kGreyHue));
    EXPECT_TRUE(HitTestSeated(*m, wx, wy));
}

TEST_F(MobileDraw, GoldenPictureOfEveryFacingOnFootAndMounted) {
    constexpr std::int32_t kCell = 72, kCols = 8, kRows = 6;
    std::vector<std::uint16_t> picture(kCell * kCols * kCell * kRows, 0x2529);
    SetSpanTarget(plat::Surface16{kCell * kCols, kCell * kRows, kCell * kCols, picture});
    const auto hues = datagen::BuildHuesFile();
    HueManager::LoadHues(std::span<const std::uint8_t>(hues));
    MakePlayer();
    CMobile* walker = MakeMobile(2, 400, 0);
    CMobile* rider = AsMobile(Move(3, 400, 36, 36, 0, 0));
    rider->m_atRest = 1;
    std::vector<CItem*> clothes;
    std::uint32_t serial = 0x40000100;
    for (CMobile* m : {walker, rider}) {
        for (const auto& [graphic, layer] :
             {std::pair{kShirt, 5}, {kCloak, 20}, {kHelmet, 6}, {kBoots, 3}, {kSword, 1}, {kTorch, 2}})
            clothes.push_back(Wear(m, serial++, graphic, layer));
    }
    Wear(rider, serial++, kHorse, 25);
    for (std::int32_t row = 0; row < kRows; ++row) {
        CMobile* m = row < 3 ? walker : rider;
        const std::int32_t mode = row % 3;  // unhued, the body hued, everything hued (the shirt partially)
        m->m_hue = mode == 0 ? 0 : 38;
        for (CItem* item : clothes) {
            item->m_hue = mode == 2 ? 90 : 0;
            item->UpdateDrawHue();
        }
        for (std::int32_t d = 0; d < kCols; ++d) {
            m->m_direction = static_cast<std::uint8_t>(d);
            std::int32_t ax = 0, ay = 0;
            m->GetScreenAnchor(ax, ay);
            World().viewX = ax - (d * kCell + kCell / 2);
            World().viewY = ay - (row * kCell + kCell - 14);
            m->DrawClip({d * kCell, row * kCell, (d + 1) * kCell, (row + 1) * kCell});
        }
    }
    const plat::Surface16 frame{kCell * kCols, kCell * kRows, kCell * kCols, picture};
    ASSERT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("mobiles"), frame));
    const velmor::harness::RgbImage drawn = velmor::harness::toRgbImage(frame);
    const std::string golden = std::string(VELMOR_SOURCE_DIR) + "/tests/world/golden/mobiles.png";
    if (std::getenv("VELMOR_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(velmor::harness::writePng(golden, drawn));
        GTEST_SKIP() << "golden picture rewritten: " << golden;
    }
    auto kept = velmor::harness::readPng(golden);
    ASSERT_TRUE(kept.ok()) << "no golden picture at " << golden << " (see the top of this file)";
    ASSERT_EQ(kept.value().width, drawn.width);
    ASSERT_EQ(kept.value().height, drawn.height);
    std::size_t differing = 0;
    for (std::int32_t y = 0; y < drawn.height; ++y)
        for (std::int32_t x = 0; x < drawn.width; ++x) {
            const auto a = drawn.at(x, y), b = kept.value().at(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0u) << "the drawn picture is left as mobiles.png beside the other frame dumps";
}

}  // namespace

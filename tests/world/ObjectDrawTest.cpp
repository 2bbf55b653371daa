// Drawing statics and items: bounds, the hue and span operation of each mode word, what is
// never drawn, doubled stacks and the band a big-body piece draws.
#include "ObjectFixture.h"
#include "shared/base/world/CBigMobComponent.h"
#include "shared/base/world/ObjectDraw.h"
#include "support/harness/PixelProbe.h"

namespace {

using namespace datagen::sample;
using ObjectDraw = ObjectFixture;

// The first serial of each test; further items in the same test take the numbers after it, so that
// none of them updates an earlier one.
constexpr std::uint32_t kItem = 0x40000001;

TEST(ObjectDrawModes, EveryModeWordHasItsSpanOperation) {
    struct Case {
        std::uint32_t mode;
        SpanOp op;
    };
    // Bit 2 asks for the hue and bit 8 for blending. 0x40000 makes the hue partial, as in 0x40002,
    // and does nothing without bit 2. 0x20000 turns a plain blend from 75 to 25 but leaves an
    // unblended hue as it is. Hue and blend together with 0x20000 have no operation of their own
    // and fall back to a copy.
    for (const Case c :
         {Case{0, SpanCopy}, Case{0x20000, SpanCopy}, Case{0x40000, SpanCopy}, Case{0x60000, SpanCopy},
          Case{2, SpanHueAll}, Case{0x20002, SpanHueAll}, Case{8, SpanBlend75}, Case{0x40008, SpanBlend75},
          Case{0xA, SpanHueBlend75}, Case{0x20008, SpanBlend25}, Case{0x60008, SpanBlend25},
          Case{0x40002, SpanPartialHueAll}, Case{0x60002, SpanPartialHueAll},
          Case{0x4000A, SpanPartialHueBlend75}, Case{0x2000A, SpanCopy}, Case{0x6000A, SpanCopy}})
        EXPECT_EQ(SpanOpForMode(c.mode), c.op) << std::hex << c.mode;
}

TEST_F(ObjectDraw, PlansFollowHueGreyHighlightAndCensorRules) {
    CPlayerMobile* player = MakePlayer();
    CItem* column = AsItem(Move(kItem, kColumn));
    ObjectDrawPlan plan = PlanObjectDraw(*column);
    ASSERT_TRUE(plan.draw);
    EXPECT_FALSE(plan.landInstead);
    EXPECT_EQ(plan.mode, 0u);
    EXPECT_EQ(plan.op, SpanCopy);

    // The top bit is not part of the hue number, and hue numbers start at 1 while the index starts
    // at 0: 33 becomes 32.
    column->m_drawHue = 0x8000 | 33;
    plan = PlanObjectDraw(*column);
    EXPECT_EQ(plan.hueIndex, 32);
    EXPECT_EQ(plan.op, SpanHueAll);

    // The column still has hue 33 at this point, so the check also shows that grey for a hidden
    // object wins over the object's own hue.
    column->m_statusFlags = StatusFlag::Hidden;
    plan = PlanObjectDraw(*column);
    EXPECT_TRUE(plan.grey);
    EXPECT_EQ(plan.hueIndex, kGreyHue - 1);
    column->m_statusFlags = 0;

    services.highlighted = column;
    // The highlight replaces the index as well: without it the column would still give 32 from its
    // own hue.
    EXPECT_EQ(PlanObjectDraw(*column).hueIndex, 53);
    services.highlighted = nullptr;

    column->m_drawHue = 60001;
    EXPECT_FALSE(PlanObjectDraw(*column).draw);
    column->m_drawHue = 0;

    player->m_graphic = 402;  // a ghost sees everything grey
    EXPECT_TRUE(PlanObjectDraw(*column).grey);
    player->m_graphic = 400;

    CItem* blood = AsItem(Move(kItem + 1, 4380));
    blood->m_displayGraphic = 3;  // drawn from the sample's splash
    EXPECT_EQ(PlanObjectDraw(*blood).op, SpanCopy);
    Config().censorBlood = true;
    // Only the setting differs from the check before, so the change of operation comes from it.
    // The rule follows m_graphic, 4380, and not the display graphic 3.
    EXPECT_EQ(PlanObjectDraw(*blood).op, SpanCensorBlood);

    for (std::uint16_t never : {std::uint16_t{1}, std::uint16_t{8600}, std::uint16_t{8610}}) {
        CObj* o = NewStaticObj(never);
        EXPECT_FALSE(PlanObjectDraw(*o).draw) << never;
        o->Release();
    }
    CObj* noArt = Move(kItem + 2, kBackpack);  // the sample has no art for it
    EXPECT_TRUE(PlanObjectDraw(*noArt).landInstead);
}

TEST_F(ObjectDraw, BoundsComeFromTheArtAndGrowForDoubledStacks) {
    MakePlayer();
    CObj* column = Move(kItem, kColumn, 33, 34, 2);
    const ArtItem art = GetArtItem(0x4000 + kColumn);
    ASSERT_TRUE(art);
    // Cell 33, 34 lies in diagonal row 67. The bottom edge is 67 * 22 + 43, less 8 for z 2, so
    // each step of z lifts an object by 4 pixels. Sideways the art is centred on the column's
    // position.
    const std::int32_t c = 33 - 34 + World().mapWidth, r = 33 + 34;
    EXPECT_EQ(column->m_bottom, r * 22 - 8 + 43);
    EXPECT_EQ(column->m_top, column->m_bottom - art.Height());
    EXPECT_EQ(column->m_left, c * 22 - art.Width() / 2);
    EXPECT_EQ(column->m_right, column->m_left + art.Width());

    CObj* bag = Move(kItem + 1, kBackpack, 33, 33);
    // Without art the bounds are those of a 44 by 44 land tile, in keeping with landInstead in the
    // plan.
    EXPECT_EQ(bag->m_right - bag->m_left, 44);
    EXPECT_EQ(bag->m_bottom - bag->m_top, 44);

    // A stack of a stackable graphic with art: the sample's leaf uses art 2.
    CObj* leaves = Move(kItem + 2, kLeaf, 33, 33, 0, 0, 3);
    const ArtItem leafArt = GetArtItem(0x4000 + kLeaf);
    ASSERT_TRUE(leafArt);
    // The second copy adds 5 pixels each way, and only once: an amount of 3 grows the bounds no
    // further than two copies need.
    EXPECT_EQ(leaves->m_right - leaves->m_left, leafArt.Width() + 5);
    EXPECT_EQ(leaves->m_bottom - leaves->m_top, leafArt.Height() + 5);
}

TEST_F(ObjectDraw, DrawsItsArtAndADoubledStackTwice) {
    MakePlayer();
    World().viewX = (32 - 32 + World().mapWidth) * 22 - 320;
    World().viewY = 64 * 22 - 240;
    SetSpanTarget(GraphicManager::Buffer().Surface());
    CObj* leaves = Move(kItem, kLeaf, 32, 32, 0, 0, 1);
    const ClipRect all{0, 0, 640, 480};
    auto count = [&] {
        const auto surface = GraphicManager::Buffer().Surface();
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < 480; ++y)
            for (std::int32_t x = 0; x < 640; ++x) n += surface.pixels[y * surface.pitch + x] != 0;
        return n;
    };
    auto clear = [&] {
        auto surface = GraphicManager::Buffer().Surface();
        std::fill(surface.pixels.begin(), surface.pixels.end(), 0);
    };
    clear();
    leaves->DrawClip(all);
    const std::int32_t single = count();
    EXPECT_GT(single, 0);
    clear();
    leaves->m_amount = 2;
    // The amount was written straight into the field, so the leaf is taken off the draw list and
    // filed again before it is drawn as a stack.
    leaves->RemoveFromDrawList();
    leaves->AddToDrawList();
    leaves->DrawClip(all);
    EXPECT_GT(count(), single);
    // Cut to a clip, nothing lands outside it.
    clear();
    // The bounds are in world pixels and the clip in screen pixels, hence the subtraction of the
    // view. The corner is 3 by 3, so at most 9 pixels can be set.
    const ClipRect corner{leaves->m_left - World().viewX, leaves->m_top - World().viewY,
                          leaves->m_left - World().viewX + 3, leaves->m_top - World().viewY + 3};
    leaves->DrawClip(corner);
    EXPECT_LE(count(), 9);
}

TEST_F(ObjectDraw, ABigBodyPieceDrawsOnlyItsBand) {
    MakePlayer();
    World().viewX = (32 - 32 + World().mapWidth) * 22 - 320;
    World().viewY = 64 * 22 - 240;
    SetSpanTarget(GraphicManager::Buffer().Surface());
    // A container drawn from art stands in for a large body.
    CContainerObj* owner = AsContainer(Move(kItem, kBackpack, 32, 32));
    owner->SetGraphic(kColumn);
    owner->RemoveFromDrawList();
    owner->AddToDrawList();
    const std::int32_t bandTop = owner->m_top + 4, bandBottom = owner->m_top + 10;
    // Creating the piece links it to its owner, and releasing the owner frees it, so the test
    // never deletes it. It stands in cell 33, 33 but takes its left edge and sort key from the
    // owner.
    auto* piece = new CBigMobComponent(33, 33, bandTop, bandBottom, owner);
    EXPECT_EQ(owner->m_bigMobComponents, piece);
    EXPECT_EQ(piece->m_left, owner->m_left);
    EXPECT_EQ(piece->m_sortKey, owner->m_sortKey);
    piece->AddToDrawList();
    EXPECT_TRUE(piece->m_linked);

    auto surface = GraphicManager::Buffer().Surface();
    std::fill(surface.pixels.begin(), surface.pixels.end(), 0);
    piece->DrawClip({0, 0, 640, 480});
    std::int32_t inBand = 0, outside = 0;
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x) {
            if (surface.pixels[y * surface.pitch + x] == 0) continue;
            // The band is given in world lines, so the screen line is converted back. It includes
            // its top line and excludes its bottom one, which makes 6 lines here. Both counts are
            // needed: a piece that drew nothing would also have nothing outside.
            const std::int32_t worldY = y + World().viewY;
            (worldY >= bandTop && worldY < bandBottom ? inBand : outside) += 1;
        }
    EXPECT_GT(inBand, 0);
    EXPECT_EQ(outside, 0);
    // The mark that a piece is being drawn must be off again after DrawClip, or whatever is drawn
    // next would be taken for a piece.
    EXPECT_FALSE(DrawingBigMobPiece());
    // The owner takes its pieces with it.
    owner->Release();
    EXPECT_TRUE(WorldLists().objects.Front() == ThePlayer());
}

}  // namespace

// Lighting: the light files, the darkness, the kernels, the two passes over blocks of the ring
// back buffer, and which light sources of the world light the view.
#include <gtest/gtest.h>

#include <vector>

#include "ObjectFixture.h"
#include "core/ByteReader.h"
#include "platform/MessageBox.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/LightFiles.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/WorldLayerServices.h"
#include "support/datagen/Art.h"
#include "support/datagen/Light.h"
#include "support/harness/Png.h"

namespace {

std::vector<std::uint8_t> Entry(std::uint32_t offset, std::uint32_t length, std::uint16_t w,
                                std::uint16_t h) {
    // Builds one 12-byte index record: offset, length, width and height, low byte first. No check
    // is made, so that the tests can put together records that contradict their shape data.
    velmor::ByteWriter out;
    out.u32le(offset);
    out.u32le(length);
    out.u16le(w);
    out.u16le(h);
    return out.take();
}

// A plain 16-bit picture and the target over it, with a ring start.
struct Picture {
    Picture(std::int32_t w, std::int32_t h, std::uint16_t colour, std::uint32_t ring = 0)
        : pixels(static_cast<std::size_t>(w * h), colour), target(plat::Surface16{w, h, w, pixels}, ring) {}
    // The pixels must be declared before the target. Members are initialised in the order of
    // declaration, and the target is built over the storage of this vector.
    std::vector<std::uint16_t> pixels;
    SpanTarget target;
};

std::uint16_t Darkened(std::uint16_t c, std::int32_t dr, std::int32_t dg, std::int32_t db) {
    // Scales the three five-bit channels separately and packs them again. At darkness 16 a channel
    // of 31 becomes 15, so 0x7FFF turns into 0x3DEF.
    return static_cast<std::uint16_t>(g_channelScale[dr][(c >> 10) & 31] << 10 |
                                      g_channelScale[dg][(c >> 5) & 31] << 5 | g_channelScale[db][c & 31]);
}

}  // namespace

TEST(LightFiles, MalformedFilesGiveNoLightForTheBadTypesOnly) {
    const datagen::LightFiles sample = datagen::SampleLightFiles();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> index, shapes;
        std::int32_t type;
        bool hasShape;
    };
    // 50 whole records and 5 bytes of the next. Type 30 is still there, and type 50 is the one
    // that was cut.
    std::vector<std::uint8_t> shortIndex(sample.index.begin(), sample.index.begin() + 12 * 50 + 5);
    std::vector<std::uint8_t> signedValues = {0x20, 0x7F, 0x80, 0xFF, 5, 31};
    // The offset 0xFFFFFFF0 plus 81 would wrap to 65 in 32 bits and seem to lie inside the file,
    // so the bounds check must not be made with such a sum. The clamping case has to stay last,
    // because the shape it installs is examined after the loop.
    const Case cases[] = {
        {"short index keeps the entries before the cut", shortIndex, sample.shapes, 30, true},
        {"a type past a short index", shortIndex, sample.shapes, 50, false},
        {"empty index", {}, sample.shapes, 0, false},
        {"shape past the end", Entry(0, 81, 9, 9), std::vector<std::uint8_t>(80, 1), 0, false},
        {"offset past the end", Entry(0xFFFFFFF0u, 81, 9, 9), sample.shapes, 0, false},
        {"zero width", Entry(0, 0, 0, 9), sample.shapes, 0, false},
        {"zero height", Entry(0, 0, 9, 0), sample.shapes, 0, false},
        {"out-of-range values are clamped", Entry(0, 6, 6, 1), signedValues, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        thelightthingie::UseShapes(ReadLightShapes(c.index, c.shapes));
        const LightShape* shape = thelightthingie::Shape(c.type);
        EXPECT_EQ(shape != nullptr, c.hasShape);
        if (shape != nullptr) {
            for (const std::uint8_t v : shape->values) EXPECT_LE(v, 31);
        }
    }
    const LightShape* clamped = thelightthingie::Shape(0);
    ASSERT_NE(clamped, nullptr);
    // Shape bytes are signed: 0x20 and 0x7F are 32 and 127 and come down to 31, while 0x80 and
    // 0xFF are -128 and -1 and go up to 0. Values in 0..31 are kept.
    EXPECT_EQ(clamped->values, (std::vector<std::uint8_t>{31, 31, 0, 0, 5, 31}));
    // The shapes are shared by the whole program, so they are emptied again for the tests that
    // follow.
    thelightthingie::UseShapes({});
}

TEST(LightFiles, TheSampleHoldsTheTestShapeAndRoundShapes) {
    const datagen::LightFiles sample = datagen::SampleLightFiles();
    // 1200 bytes are 100 records of 12 bytes, types 0 to 99.
    EXPECT_EQ(sample.index.size(), 1200u);
    const LightShapes shapes = ReadLightShapes(sample.index, sample.shapes);
    ASSERT_TRUE(shapes.shapes[0]);
    EXPECT_EQ(shapes.shapes[0]->width, 9);
    EXPECT_EQ(shapes.shapes[0]->At(4, 4), 31);
    EXPECT_EQ(shapes.shapes[0]->At(0, 8), 19);
    ASSERT_TRUE(shapes.shapes[5]);
    EXPECT_EQ(shapes.shapes[5]->At(15, 15), 31);
    EXPECT_EQ(shapes.shapes[5]->At(0, 0), 0);
    ASSERT_TRUE(shapes.shapes[60]);  // an unused type: a shape without pixels
    // Finding a shape does not mean that it has values, so a reader must cope with an empty one.
    EXPECT_TRUE(shapes.shapes[60]->values.empty());
}

TEST(LightLevels, AmbientDarkness) {
    struct Case {
        std::int32_t global, personal;
        bool darkNights, ghost;
        std::int32_t darkness;
    };
    // Without dark nights the darkness is the global level less the personal one, held to 0..31:
    // 40 gives 31, and 5 less 10 gives 0. With dark nights the result is either that difference or
    // a jump to 24: global 12 stays 12, but 13 gives 24. A ghost gets 0 in both modes.
    const Case cases[] = {
        {10, 0, false, false, 10}, {40, 0, false, false, 31},
        {5, 10, false, false, 0},  {13, 0, true, false, 24},
        {12, 0, true, false, 12},  {20, 15, true, false, 5},  // 5 x 2 = 10: not dark
        {20, 14, true, false, 24},                            // 6 x 3 = 18
        {30, 0, true, true, 0},    {30, 0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.global << " " << c.personal << " " << c.darkNights << c.ghost);
        EXPECT_EQ(AmbientDarkness(c.global, c.personal, c.darkNights, c.ghost), c.darkness);
    }
}

TEST(LightKernels, ByGraphic) {
    struct Case {
        std::int32_t graphic;
        std::uint8_t level;
        ChannelLight light;
    };
    // Kernels turn one shape level into three channel amounts, and they saturate. The torch's red
    // is 30 at level 13 and 31 at level 14, and level 31 adds no more, while its green stands at
    // 15 in all three rows. Graphic 3628 passes the level through unchanged, 12 to 12, 12, 12.
    const Case cases[] = {
        {4012, 14, {31, 15, 0}},  {4012, 13, {30, 15, 0}},  {4012, 31, {31, 15, 0}},  // the torch
        {7885, 20, {0, 6, 0}},    {14633, 31, {0, 28, 0}},  {3948, 9, {4, 4, 9}},    {3690, 31, {8, 0, 28}},
        {3553, 16, {1, 0, 0}},    {3633, 7, {7, 0, 0}},     {4017, 31, {28, 28, 0}}, {5703, 8, {1, 1, 0}},
        {3629, 31, {27, 27, 27}}, {3628, 12, {12, 12, 12}}, {7891, 5, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.graphic << " at " << int{c.level});
        const ChannelLight light = KernelLight(KernelForGraphic(c.graphic), c.level);
        EXPECT_EQ(light.red, c.light.red);
        EXPECT_EQ(light.green, c.light.green);
        EXPECT_EQ(light.blue, c.light.blue);
    }
}

// A light across the corners of the blocks of a 100 x 100 rectangle (cut into 64 + 36 columns and
// 48 + 48 + 4 rows) brightens every pixel by its own shape value, whatever block it falls in, at
// every ring offset.
TEST(LightPasses, BlocksMeetWithoutSeams) {
    // Copies the shape out, because the set returned by ReadLightShapes() is gone at the end of
    // this statement and the lights below keep pointers to the shape.
    const LightShape shape =
        *ReadLightShapes(datagen::SampleLightFiles().index, datagen::SampleLightFiles().shapes).shapes[0];
    const std::uint16_t white = 0x7FFF;
    const std::int32_t darkness = 20;
    // The first light covers columns 60 to 68 and rows 44 to 52, across the block borders at 64
    // and 48. The second starts 4 pixels left of the rectangle and covers rows 92 to 100, so it
    // crosses the border at 96 and is cut at the left and at the bottom.
    const PlacedLight lights[] = {{60, 44, &shape, LightKernel::Fire}, {-4, 92, &shape, LightKernel::White}};
    for (const std::uint32_t ring : {0u, 777u}) {
        for (const bool colored : {true, false}) {
            SCOPED_TRACE(testing::Message() << "ring " << ring << (colored ? " coloured" : " plain"));
            Picture picture(120, 110, white, ring);
            const ClipRect r{0, 0, 100, 100};
            if (colored)
                LightRectColored(picture.target, r, darkness, lights, false);
            else
                LightRectPlain(picture.target, r, darkness, lights, false);
            for (std::int32_t y = 0; y < 110; ++y) {
                for (std::int32_t x = 0; x < 120; ++x) {
                    // Works out the expected pixel without blocks. Every light takes its amount
                    // from the darkness of each channel, which stops at 0. At the centre of a
                    // light in the plain pass, 20 less 31 stops at 0 and the white stays as it
                    // was.
                    std::int32_t dr = darkness, dg = darkness, db = darkness;
                    for (const PlacedLight& l : lights) {
                        if (x < l.left || x >= l.left + 9 || y < l.top || y >= l.top + 9) continue;
                        const std::uint8_t L = shape.At(x - l.left, y - l.top);
                        const ChannelLight c = colored ? KernelLight(l.kernel, L) : ChannelLight{L, L, L};
                        dr = std::max(dr - c.red, 0);
                        dg = std::max(dg - c.green, 0);
                        db = std::max(db - c.blue, 0);
                    }
                    // The picture is larger than the lit rectangle, so columns 100 to 119 and rows
                    // 100 to 109 show any write outside it.
                    const bool inside = x < 100 && y < 100;
                    const std::uint16_t want = inside ? Darkened(white, dr, dg, db) : white;
                    ASSERT_EQ(picture.target.PixelAt(x, y), want) << x << "," << y;
                }
            }
        }
    }
}

TEST(LightPasses, Use565DarkensInTheBackBuffersLayout) {
    Picture picture(4, 1, 0xFFFF);
    LightRectColored(picture.target, {0, 0, 2, 1}, 16, {}, true);
    LightRectPlain(picture.target, {2, 0, 4, 1}, 16, {}, true);
    // Each channel of 31 is halved to 15. Green is handled with five bits here too, placed in the
    // upper part of its six-bit field, hence the shift by 6 and a lowest green bit of zero. The
    // coloured pass fills the first two pixels and the plain pass the other two, and both must
    // agree.
    const std::uint16_t half = 15 << 11 | 15 << 6 | 15;
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(picture.target.PixelAt(x, 0), half) << x;
}

TEST(LightPasses, DarknessZeroWithoutLightsLeavesThePicture) {
    // 70 x 50 is just over one block of 64 x 48, so the narrow blocks at the right and bottom are
    // covered as well.
    Picture picture(70, 50, 0x1234);
    LightRectColored(picture.target, {0, 0, 70, 50}, 0, {}, false);
    LightRectPlain(picture.target, {0, 0, 70, 50}, 0, {}, false);
    for (const std::uint16_t p : picture.pixels) ASSERT_EQ(p, 0x1234);
}

class WorldLights : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // The light files have to exist before startup() reads them. The light levels outlive a
        // test, so they are cleared here and again in TearDown().
        datagen::WriteSampleLights(m_install);
        thelightthingie::startup();
        ClearLightLevels();
    }
    void TearDown() override {
        thelightthingie::shutdown();
        ClearLightLevels();
        ObjectFixture::TearDown();
    }
    CObj* Light(std::int32_t graphic, std::int16_t x, std::int16_t y, std::int16_t z, std::uint8_t type) {
        CObj* light = NewStaticObj(graphic);
        // A light source carries its light type in m_direction. It is set before PlaceAt(), so the
        // object already has its type when it enters the world.
        light->m_direction = type;
        light->PlaceAt(x, y, z);
        return light;
    }
};

TEST_F(WorldLights, SourcesLightFromTheirPlaceUnlessBlockedOrOfNoType) {
    MakePlayer();
    CObj* fire = Light(15875, 34, 34, 0, 0);
    // These checks go through the conditions for a source to give light one by one, so that a
    // failure names the condition and not just an empty list.
    ASSERT_TRUE(fire->m_inLightList);
    ASSERT_NE(fire->m_linked, 0);
    ASSERT_FALSE(fire->IsCulled());
    ASSERT_FALSE(IsLightBlocked(*fire));
    ASSERT_EQ(LightTypeOf(*fire), 0);
    ASSERT_NE(thelightthingie::Shape(0), nullptr);
    std::vector<PlacedLight> lights = GatherLights(false);
    ASSERT_EQ(lights.size(), 1u);
    std::int32_t x = 0, y = 0;
    LightCenter(*fire, x, y);
    EXPECT_EQ(x, fire->m_isoColumn * 22 - World().viewX);
    EXPECT_EQ(y, fire->m_isoRow * 22 + 21 - World().viewY);
    // Shape 0 is 9 pixels wide and high, and 9 / 2 is 4, so its middle pixel falls on the centre.
    EXPECT_EQ(lights[0].left, x - 4);
    EXPECT_EQ(lights[0].top, y - 4);
    EXPECT_EQ(lights[0].kernel, LightKernel::Green);

    // In colour this graphic always takes the shape of type 2.
    lights = GatherLights(true);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].shape, thelightthingie::Shape(2));

    // The index has types 0 to 99, so 100 has no shape and the source is left out. The type is
    // then put back, or the blocking checks below would find an empty list for the wrong reason.
    fire->m_direction = 100;
    EXPECT_TRUE(GatherLights(false).empty());
    fire->m_direction = 0;

    // Both objects stand one cell further along x and y than the light, which is at height 0.
    // Height 4 still lets the light through and height 5 does not, so the limit lies between them.
    CObj* low = NewStaticObj(3629);  // four above the light: does not block
    low->PlaceAt(35, 35, 4);
    EXPECT_EQ(GatherLights(false).size(), 1u);
    CObj* high = NewStaticObj(3629);  // five above on the front diagonal: blocks
    high->PlaceAt(35, 35, 5);
    EXPECT_TRUE(GatherLights(false).empty());
}

TEST_F(WorldLights, LevelsFromThePacketsAndThePlayerMakeTheDarkness) {
    CPlayerMobile* player = MakePlayer();
    SetGlobalLightLevel(20);
    EXPECT_EQ(CurrentDarkness(), 20);
    WorldLayerServices lighting;
    lighting.AddOverallLight(6);
    // The light added for the player counts against the global level: 20 less 6 is 14.
    EXPECT_EQ(CurrentDarkness(), 14);
    player->SetGraphic(402);  // a ghost sees no darkness
    EXPECT_EQ(CurrentDarkness(), 0);
    // The player must stop being a ghost before the levels are cleared, since a ghost would give 0
    // whatever the levels were.
    player->SetGraphic(400);
    lighting.ClearLightLevels();
    EXPECT_EQ(CurrentDarkness(), 0);
}

TEST(LightStartup, MissingFilesMeanNoLightsAndNoBox) {
    datagen::TempInstall install{"nolights"};
    // The folder has to be named before the file manager starts, so that it looks there, where no
    // light files were written.
    plat::setCommandLineInstall(install.folder(), std::nullopt);
    FileManager::startup();
    plat::clearRecordedBoxes();
    thelightthingie::startup();
    EXPECT_EQ(thelightthingie::Shape(0), nullptr);
    EXPECT_TRUE(plat::recordedBoxes().empty());
    thelightthingie::shutdown();
    // The second call checks that shutdown() may be repeated after it has already released
    // everything.
    thelightthingie::shutdown();
    FileManager::shutdown();
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
}

// A picture to look at: a dusk-coloured pattern at darkness 24 under one light of each kernel
// (the torch first), coloured on top and plain below.
TEST(LightPasses, LeaveALitNightScene) {
    const datagen::LightFiles files = datagen::SampleLightFiles();
    const LightShapes shapes = ReadLightShapes(files.index, files.shapes);
    // Points into shapes, which therefore has to live until both passes are done.
    const LightShape* round = &*shapes.shapes[20];  // radius 30
    constexpr std::int32_t kW = 660, kH = 160;
    Picture picture(kW, kH, 0, 4321);
    for (std::int32_t y = 0; y < kH; ++y) {
        for (std::int32_t x = 0; x < kW; ++x) {
            const bool check = ((x / 22) + (y / 22)) % 2 == 0;
            const std::uint16_t c = check ? datagen::Rgb555(20, 26, 12) : datagen::Rgb555(26, 22, 16);
            // Pixels are written through the target and not straight into the vector, because the
            // ring start of 4321 shifts where each one is stored.
            picture.target.Apply(SpanCopy, x, y, std::span<const std::uint16_t>(&c, 1));
        }
    }
    std::vector<PlacedLight> top, bottom;
    const std::int32_t graphics[] = {4012, 7885, 3948, 3676, 3553, 3633, 4017, 5703, 3629, 1};
    for (std::int32_t i = 0; i < 10; ++i) {
        const LightKernel kernel = KernelForGraphic(graphics[i]);
        top.push_back({i * 66, 10, round, kernel});
        bottom.push_back({i * 66, 90, round, kernel});
    }
    // The coloured pass gets rows 0 to 79 and the plain pass rows 80 to 159. The plain lights
    // start at row 90, so the two sets do not reach into each other's half.
    LightRectColored(picture.target, {0, 0, kW, 80}, 24, top, false);
    LightRectPlain(picture.target, {0, 80, kW, kH}, 24, bottom, false);
    // The torch's centre: red fully lit, green half, blue dark.
    const std::uint16_t centre = picture.target.PixelAt(30, 40);
    const std::uint16_t base = picture.target.PixelAt(2, 2);  // a far corner keeps darkness 24
    EXPECT_GT((centre >> 10) & 31, (base >> 10) & 31);
    std::vector<std::uint16_t> window;
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x) window.push_back(picture.target.PixelAt(x, y));
    const std::string path = velmor::harness::frameDumpPath("light_scene");
    EXPECT_TRUE(velmor::harness::writePng(path, plat::Surface16{kW, kH, kW, window}).ok()) << path;
}

// A light source that is placed, moved or taken away marks the rectangle its light covers.
TEST_F(WorldLights, PlacingMovingAndRemovingALightMarksItsArea) {
    MakePlayer();
    // Works out the expected rectangle from the source's present place, the shape of its type and
    // half the shape's size. It must be called while the source is placed.
    const auto lit = [](const CObj& source) {
        std::int32_t x = 0, y = 0;
        LightCenter(*LightHolderOf(source), x, y);
        const LightShape* shape = thelightthingie::Shape(LightTypeOf(source));
        EXPECT_NE(shape, nullptr);
        if (shape == nullptr) return ClipRect{};
        const std::int32_t left = x - shape->width / 2, top = y - shape->height / 2;
        return ClipRect{left, top, left + shape->width, top + shape->height};
    };
    const auto covered = [](const ClipRect& r) {
        // The dirty list is kept disjoint: the area is covered when every pixel of r is in it.
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                bool in = Render().whollyDirty;
                for (const ClipRect& d : Render().dirtyList)
                    in = in || (x >= d.left && x < d.right && y >= d.top && y < d.bottom);
                if (!in) return false;
            }
        return true;
    };
    // The light is placed once just to learn its column and row, and is taken away again after the
    // view has been set. The first check then starts from a light that is not in the world.
    CObj* fire = Light(15875, 34, 34, 0, 0);
    // The view over the light, so that its area lies in the game area.
    ASSERT_GT(GraphicManager::GetGamePlayWidth(), 100);
    // Puts the light's centre at x = 60 and y = 60 + 21 = 81. Its shape of 9 x 9 then covers
    // columns 56 to 64 and rows 77 to 85, well inside the game area.
    World().viewX = fire->m_isoColumn * 22 - 60;
    World().viewY = fire->m_isoRow * 22 - 60;
    fire->RemoveFromWorld();

    // The marks are cleared before each step, so that an area marked by an earlier step cannot
    // satisfy the next check.
    ResetRenderState();
    fire->PlaceAt(34, 34, 0);
    EXPECT_TRUE(covered(lit(*fire)));

    ResetRenderState();
    fire->PlaceAt(35, 34, 0);
    EXPECT_TRUE(covered(lit(*fire)));

    ResetRenderState();
    // Taken before the removal, because afterwards the source has no place to work the rectangle
    // out from.
    const ClipRect last = lit(*fire);
    fire->RemoveFromWorld();
    EXPECT_TRUE(covered(last));
    fire->Release();
}

// The container windows and the dragged item: the tables, drawing and picking, the press, drag
// and tick machine, drops into containers, and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/chat/MessengerStore.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BarkGumps.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/ContainerTables.h"
#include "shared/base/gumps/DragGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/StackGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/MacroRunner.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/world/Walking.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/ItemArt.h"
#include "support/datagen/RemapFiles.h"
#include "support/harness/Png.h"
#include "support/testshard/WorldPackets.h"
#include "world/ObjectFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The low bytes of these serials reappear in the raw packets the tests expect: 0x40000020 is
// written 40 00 00 20, most significant byte first. Changing a value here means changing the byte
// lists written out by hand as well.
constexpr std::uint32_t kBag = 0x40000010, kPouch = 0x40000011, kApple = 0x40000020, kCoins = 0x40000021;
// The animation numbers choose the worn pictures: a paperdoll piece is gump art 50000 plus the
// animation, so the shirt is drawn from 50100 and the backpack from 50200. SetUp writes those two
// pictures and WriteTileData puts the numbers into the tile records.
constexpr std::uint16_t kShirt = 5399, kShirtAnimation = 100, kPackAnimation = 200;
constexpr std::uint32_t kShirtSerial = 0x40000040, kPackSerial = 0x40000041, kOther = 2;
// Each picture is filled with a flat colour of its own, so reading a single pixel of a window
// tells which layer ended up on top there. Keep the values distinct and nonzero, since 0 is a
// transparent pixel.
constexpr std::uint16_t kOwnDollColour = 0x0A0A, kOtherDollColour = 0x0B0B, kBodyColour = 0x0C0C,
                        kShirtColour = 0x7C00, kPackColour = 0x0D0D;
constexpr std::uint16_t kIconColour = 0x1212, kMailbagColour = 0x1313, kMinimisedColour = 0x1414;
constexpr std::uint16_t kUnreadMailColour = 0x1515, kFemaleBodyColour = 0x0E0E, kPlainBodyColour = 0x0F0F;
constexpr std::uint16_t kBagArtColour = 0x1111, kAppleColour = 0x2222, kPouchColour = 0x3333;

// Checks the lookup tables without any fixture: container graphic to window art, window art to the
// area items may lie in, and window art to its opening and closing sounds. The window tests below
// build on some of the same rows, such as 3701 with art 60.
TEST(ContainerTablesTest, ArtAreaAndSoundsByTable) {
    struct ArtCase {
        std::int32_t graphic, art;
    };
    for (const ArtCase c : {ArtCase{3701, 60}, ArtCase{2448, 65}, ArtCase{3645, 68}, ArtCase{2625, 81},
                            ArtCase{4006, 2330}, ArtCase{4013, 2350}, ArtCase{16057, 76}, ArtCase{3702, 61},
                            ArtCase{1, 9}, ArtCase{2636, 78}, ArtCase{2643, 79}})
        EXPECT_EQ(GetContainerGumpArt(c.graphic), c.art) << c.graphic;
    struct AreaCase {
        std::int32_t art;
        ClipRect area;
    };
    // The areas are left, top, right, bottom in window pixels, not a corner with a size. Art 60
    // therefore holds items between x 44 and 186 and between y 65 and 159, which is what the
    // clamping tests compute with.
    for (const AreaCase c : {AreaCase{9, {20, 85, 124, 196}}, AreaCase{60, {44, 65, 186, 159}},
                             AreaCase{74, {18, 105, 162, 178}}, AreaCase{2330, {0, 0, 282, 230}},
                             AreaCase{5, {0, 0, 200, 200}}}) {
        const ClipRect a = GetContainerItemArea(c.art);
        EXPECT_EQ(a.left, c.area.left) << c.art;
        EXPECT_EQ(a.top, c.area.top) << c.art;
        EXPECT_EQ(a.right, c.area.right) << c.art;
        EXPECT_EQ(a.bottom, c.area.bottom) << c.art;
    }
    struct SoundCase {
        std::int32_t art, open, close;
    };
    // A sound of -1 marks an art that has none. Art 60 opens with 72 and closes with 88, and those
    // two numbers come back in the tests that open and close the bag.
    for (const SoundCase c : {SoundCase{60, 72, 88}, SoundCase{65, 79, 88}, SoundCase{77, 47, 46},
                              SoundCase{79, 45, 44}, SoundCase{9, -1, -1}}) {
        EXPECT_EQ(GetContainerSounds(c.art).open, c.open) << c.art;
        EXPECT_EQ(GetContainerSounds(c.art).close, c.close) << c.art;
    }
}

// Builds a picture of one colour. Colour 0 gives a wholly transparent one, on which the backpack
// pictures are then painted as a small opaque square.
datagen::Picture Solid(std::int32_t w, std::int32_t h, std::uint16_t colour) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), colour)};
}

// The base of the window tests: an install with flat-coloured art, the gump and mouse managers
// running, a player with serial 1, and hooks that record packets and sounds instead of sending and
// playing them. Tests call the mouse handlers of a window directly with window coordinates, then
// compare m_sent, m_sounds and single frame pixels.
class ItemWindowTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // Item art: the apple 10 x 10 with a transparent top-left pixel, the pouch 30 x 20,
        // the coin piles 8 x 8; the bag's window art 200 x 180 and the board's 100 x 50.
        datagen::Picture apple = Solid(10, 10, kAppleColour);
        // Pixel value 0 is transparent, so this corner tests both drawing and picking: the bag
        // must show through it and a click there must miss the apple.
        apple.pixels[0] = 0;
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        art.push_back({0x4000 + datagen::sample::kApple, datagen::EncodeRleArt(apple), 0});
        art.push_back({0x4000 + kShirt, datagen::EncodeRleArt(Solid(10, 10, kShirtColour)), 0});
        art.push_back({0x4000 + 3702, datagen::EncodeRleArt(Solid(30, 20, kPouchColour)), 0});
        // Three consecutive graphics get the same 8 x 8 picture, so a coin stack covers the same
        // pixels whichever of the three it is drawn with.
        for (std::int32_t i = 0; i < 3; ++i)
            art.push_back(
                {0x4000 + datagen::sample::kGoldCoin + i, datagen::EncodeRleArt(Solid(8, 8, 0x4444)), 0});
        datagen::WriteArt(m_install, art);
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        // The art numbers are those the container table gives: 60 for the bag (3701), 61 for the
        // pouch (3702) and 2330 for the board (4006). Without a picture under the right number the
        // window would have no size to test.
        gumps.push_back(datagen::GumpArtItem(60, Solid(200, 180, kBagArtColour)));
        gumps.push_back(datagen::GumpArtItem(61, Solid(150, 140, kBagArtColour)));
        gumps.push_back(datagen::GumpArtItem(80, Solid(30, 20, kMinimisedColour)));
        gumps.push_back(datagen::GumpArtItem(2330, Solid(100, 50, kBagArtColour)));
        // 2000 is the background of the player's own paperdoll and 2001 that of another mobile's.
        // 12 and 13 are the male and female bodies, and 50987 is the picture that body 987 lays
        // over one of them.
        gumps.push_back(datagen::GumpArtItem(2000, Solid(262, 324, kOwnDollColour)));
        gumps.push_back(datagen::GumpArtItem(2001, Solid(262, 324, kOtherDollColour)));
        gumps.push_back(datagen::GumpArtItem(12, Solid(100, 200, kBodyColour)));
        gumps.push_back(datagen::GumpArtItem(13, Solid(100, 200, kFemaleBodyColour)));
        gumps.push_back(datagen::GumpArtItem(50987, Solid(100, 100, kPlainBodyColour)));
        gumps.push_back(datagen::GumpArtItem(2002, Solid(10, 10, kIconColour)));
        gumps.push_back(datagen::GumpArtItem(4001, Solid(20, 12, kMailbagColour)));
        gumps.push_back(datagen::GumpArtItem(4000, Solid(20, 12, kUnreadMailColour)));
        gumps.push_back(datagen::GumpArtItem(50000 + kShirtAnimation, Solid(40, 40, kShirtColour)));
        // The worn backpack is opaque only in its lower right 30 x 30 pixels. Worn pictures lie at
        // (8, 19) in the paperdoll, so that square covers 78 to 107 across and 89 to 118 down,
        // clear of the shirt.
        datagen::Picture pack = Solid(100, 100, 0);
        for (std::int32_t y = 70; y < 100; ++y)
            for (std::int32_t x = 70; x < 100; ++x)
                pack.pixels[static_cast<std::size_t>(y * 100 + x)] = kPackColour;
        gumps.push_back(datagen::GumpArtItem(50000 + kPackAnimation, pack));
        gumps.push_back(datagen::GumpArtItem(4200, Solid(40, 10, 0x0421)));
        // The width of 34 is the full length of a target bar's fill; the expected widths in the
        // fill test are fractions of it.
        gumps.push_back(datagen::GumpArtItem(4201, Solid(34, 6, 0x0842)));
        // The width of 229 is deliberately no multiple of 8, which lets the chooser test see the
        // window width rounded up to 232.
        gumps.push_back(datagen::GumpArtItem(kStackArt, Solid(229, 60, 0x5555)));
        gumps.push_back(datagen::GumpArtItem(2117, Solid(12, 12, 0x6666)));
        gumps.push_back(datagen::GumpArtItem(2141, Solid(30, 20, 0x7777)));
        gumps.push_back(datagen::GumpArtItem(2142, Solid(30, 20, 0x7778)));
        datagen::WriteGumpArt(m_install, gumps);
        // The cache is taken down and started again after the art files are written, so that the
        // managers started below work from the new pictures. The same sequence is repeated
        // wherever a test rewrites the gump art.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        ServiceHub().world = &m_services;
        HueManager::startup();
        CGumpManager::startup();
        RegisterItemWindows();
        RegisterStandInGumps();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        // Records each packet as plain bytes in sending order. A packet that could not be built is
        // dropped here, so it shows up in a test as a missing entry rather than as an error.
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) m_sent.emplace_back(p->bytes().begin(), p->bytes().end());
        };
        TheItemWindowHooks().playSound = [this](std::int32_t id) { m_sounds.push_back(id); };
        m_player = MakePlayer(1);
    }
    // The gumps are shut down first, while the hooks and the recording vectors are still there for
    // whatever a closing window sends or plays. The hooks are then reset because their lambdas
    // hold a pointer to this fixture, which is about to be destroyed.
    void TearDown() override {
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        HueManager::shutdown();
        ObjectFixture::TearDown();
    }
    // Extends the sample tile data. Flag 0x400000 makes an item wearable on the layer in the
    // fourth field, 5 for the shirt; 0x200000 makes it a container. The backpack record is given
    // the animation that the paperdoll art is numbered by.
    void WriteTileData() override {
        auto statics = datagen::SampleStaticTiles();
        for (datagen::StaticTileRecord& r : statics)
            if (r.tile == datagen::sample::kBackpack) r.animation = kPackAnimation;
        statics.push_back({kShirt, 0x400000, 1, 5, 0, kShirtAnimation, 0, 0, 1, "shirt"});
        statics.push_back({4006, 0x200000, 1, 0, 0, 0, 0, 0, 2, "board"});
        statics.push_back({3702, 0x200000, 1, 0, 0, 0, 0, 0, 2, "pouch"});
        // Hair: wearable on layer 11.
        statics.push_back({0x203B, 0x400000, 0, 11, 0, 0, 0, 0, 0, "hair"});
        datagen::WriteTileData(m_install, datagen::SampleLandTiles(), statics);
    }

    // Puts the container one cell diagonally from the player at (32, 32), within reach, and opens
    // its window. The window is then moved to (100, 100), so a screen point is the window point
    // plus 100. Returns null when the opened gump is no container window, which callers must
    // check.
    CContainerGump* OpenBag(std::uint32_t serial = kBag, std::uint16_t graphic = 3701) {
        CObj* bag = Move(serial, graphic, 33, 33);
        CGump* gump = CGumpManager::OpenGump(bag, GetContainerGumpArt(graphic), nullptr, true, false);
        auto* window = dynamic_cast<CContainerGump*>(gump);
        if (window != nullptr) {
            window->m_x = 100;
            window->m_y = 100;
        }
        return window;
    }
    // Builds the 14 bytes of the expected drop packet: id, item, x, y, z and the target, with the
    // wide fields big-endian. A drop into the bag at (95, 95) ends in 00 5F 00 5F 00 40 00 00 10.
    // Tests pass 0xFFFF for both coordinates when the target container chooses the place, and
    // 0xFFFFFFFF as target for the ground.
    static Bytes Drop(std::uint32_t item, std::uint16_t x, std::uint16_t y, std::int8_t z, std::uint32_t to) {
        return {0x08,
                static_cast<std::uint8_t>(item >> 24),
                static_cast<std::uint8_t>(item >> 16),
                static_cast<std::uint8_t>(item >> 8),
                static_cast<std::uint8_t>(item),
                static_cast<std::uint8_t>(x >> 8),
                static_cast<std::uint8_t>(x),
                static_cast<std::uint8_t>(y >> 8),
                static_cast<std::uint8_t>(y),
                static_cast<std::uint8_t>(z),
                static_cast<std::uint8_t>(to >> 24),
                static_cast<std::uint8_t>(to >> 16),
                static_cast<std::uint8_t>(to >> 8),
                static_cast<std::uint8_t>(to)};
    }
    // The five-byte packets that carry just a serial: 0x09 for a single click and 0x06 for using
    // an item.
    static Bytes Serial(std::uint8_t id, std::uint32_t serial) {
        return {id, static_cast<std::uint8_t>(serial >> 24), static_cast<std::uint8_t>(serial >> 16),
                static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial)};
    }
    // Reads the first frame by its pitch, which can be wider than the window. The point is not
    // checked against the frame, and the value is whatever the last redraw left, so redraw after
    // changing the contents.
    std::uint16_t FramePixel(const CGump& g, std::int32_t x, std::int32_t y) const {
        return g.m_frames[0]->pixels[static_cast<std::size_t>(y * g.m_pitch + x)];
    }
    // Lifts the item at (x, y) of the window by pressing there and dragging 5 pixels.
    void LiftAt(CContainerGump& window, std::int32_t x, std::int32_t y) {
        window.HandleLButtonDown(x, y);
        // Five pixels is the smallest movement that lifts. A single item goes onto the pointer at
        // once, while a stack opens the amount chooser instead.
        window.HandleMouseDrag(x + 5, y);
    }

    ItemWindowWorldServices m_services;
    CPlayerMobile* m_player = nullptr;
    // Packets since the last clear, oldest first. Tests clear it after the setup steps, because
    // lifting an item already sends one.
    std::vector<Bytes> m_sent;
    std::vector<std::int32_t> m_sounds;
};

TEST_F(ItemWindowTest, OpeningDrawsArtAndItemsAndPlaysItsSound) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(m_sounds, (std::vector<std::int32_t>{72}));
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    // The apple was put in after the window had been drawn, so the frame has to be redrawn before
    // its pixels are read.
    m_services.RedrawGump(m_services.FindGumpForObject(*CObjectManager::FindObj(kBag)));
    EXPECT_EQ(FramePixel(*bag, 10, 10), kBagArtColour);
    EXPECT_EQ(FramePixel(*bag, 65, 85), kAppleColour);
    // The apple's transparent corner shows the art beneath, and picks nothing there.
    EXPECT_EQ(FramePixel(*bag, 60, 80), kBagArtColour);
    EXPECT_EQ(bag->ItemAt(60, 80), nullptr);
    ASSERT_NE(bag->ItemAt(61, 80), nullptr);
    EXPECT_EQ(bag->ItemAt(61, 80)->Serial(), kApple);
    // The apple is 10 wide and starts at x 60, so 69 is its last column and 70 is already outside.
    EXPECT_EQ(bag->ItemAt(70, 80), nullptr);
}

TEST_F(ItemWindowTest, BoardWindowIsTwentyRowsTallerWithItsArtDrawnLower) {
    CContainerGump* board = OpenBag(kBag, 4006);
    ASSERT_NE(board, nullptr);
    // The art is 50 high and the window adds 20 rows above it, so row 19 is still empty and row 20
    // is the first row of the art.
    EXPECT_EQ(board->m_height, 70);
    EXPECT_EQ(FramePixel(*board, 5, 19), 0);
    EXPECT_EQ(FramePixel(*board, 5, 20), kBagArtColour);
}

// The item's graphic is one the tile data places on the hair layer, 11. The point (62, 82) is just
// inside where its picture would begin, so the bag's own colour there shows that nothing was
// drawn.
TEST_F(ItemWindowTest, HairIsNeitherDrawnNorPicked) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, 0x203B, kBag, 60, 80);
    bag->Redraw({0, 0, bag->m_width, bag->m_height});
    EXPECT_EQ(bag->ItemAt(62, 82), nullptr);
    EXPECT_EQ(FramePixel(*bag, 62, 82), kBagArtColour);
}

// A draw hue of 0 leaves the colours alone, and a hue n up to 60000 uses table entry n - 1, so 5
// gives entry 4. From 60001 on, entry 1 is used whatever the number. The expected pixel is made
// with the same span function the client has, so the test fixes the choice of entry and not the
// colour arithmetic.
TEST_F(ItemWindowTest, HuedItemsUseHueLessOneAndHueOneFromSixtyThousandAndOne) {
    struct Case {
        std::uint16_t drawHue;
        std::int32_t hueIndex;  // -1: unhued
    };
    for (const Case c : {Case{0, -1}, Case{5, 4}, Case{60000, 59999}, Case{60001, 1}, Case{65000, 1}}) {
        CContainerGump* bag = OpenBag();
        ASSERT_NE(bag, nullptr);
        CObj* apple = AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
        apple->m_drawHue = c.drawHue;
        bag->Redraw({0, 0, bag->m_width, bag->m_height});
        std::uint16_t expected = kAppleColour;
        if (c.hueIndex >= 0) {
            // The output starts as the bag's art because the hued span is drawn over it. The check
            // that the result is not 0 keeps a transparent result from passing as a hued one.
            std::vector<std::uint16_t> out{kBagArtColour};
            const std::vector<std::uint16_t> in{kAppleColour};
            SetHueIndex(c.hueIndex);
            SpanHue(out, in);
            expected = out[0];
            EXPECT_NE(expected, 0) << c.drawHue;
        }
        EXPECT_EQ(FramePixel(*bag, 65, 85), expected) << c.drawHue;
        // The window is closed and the bag released so that the next round can create both again
        // under the same serials, with a newly drawn frame.
        m_services.CloseGump(m_services.FindGumpForObject(*CObjectManager::FindObj(kBag)));
        CObjectManager::FindObj(kBag)->Release();
    }
}

TEST_F(ItemWindowTest, FourPixelsLiftNothingAndFivePixelsLift) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    bag->HandleLButtonDown(65, 85);
    // The pointer has moved 4 pixels on both axes. Nothing is lifted, so the distance counts per
    // axis and is not summed: a sum would be 8 and a straight line about 5.7, both past the limit
    // of 5.
    bag->HandleMouseDrag(69, 89);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(CurrentDragGump(), nullptr);
    bag->HandleMouseDrag(65, 90);
    ASSERT_EQ(m_sent.size(), 1u);
    // The lift packet is the id 0x07, the item's serial and an amount in two bytes, here 1.
    EXPECT_EQ(m_sent[0], (Bytes{0x07, 0x40, 0x00, 0x00, 0x20, 0x00, 0x01}));
    EXPECT_NE(CurrentDragGump(), nullptr);
    // From the lift on, the item is no longer in the object table and is represented by the drag
    // gump alone. This is why later tests can create a new item under the same serial.
    EXPECT_EQ(CObjectManager::FindObj(kApple), nullptr);
}

// A single click cannot be sent at release, because a second click might still turn it into a
// double click. It waits for a tick later than the double-click time: at exactly d milliseconds
// nothing is sent, and at d + 1 the 0x09 packet goes out.
TEST_F(ItemWindowTest, SingleClickWaitsPastTheDoubleClickTime) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    const std::uint32_t d = MouseManager::GetDoubleClickTime();
    bag->HandleLButtonDown(65, 85);
    bag->HandleLButtonUp(65, 85);
    m_session.clock().advance(d);
    bag->HandleMouseTick();
    EXPECT_TRUE(m_sent.empty());
    m_session.clock().advance(1);
    bag->HandleMouseTick();
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Serial(0x09, kApple)}));
}

// With a target cursor up, the delayed single click gives the item's serial to the cursor instead
// of sending a packet. The double click that follows adds neither a second answer nor a use
// request, so the list still holds one entry.
TEST_F(ItemWindowTest, UnderATargetCursorAClickAnswersItAndADoubleClickDoesNothing) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    std::vector<std::uint32_t> answered;
    TheStatusGumpHooks().targeting = [] { return true; };
    TheStatusGumpHooks().targetMobile = [&answered](std::uint32_t serial) { answered.push_back(serial); };
    const std::uint32_t d = MouseManager::GetDoubleClickTime();
    bag->HandleLButtonDown(65, 85);
    bag->HandleLButtonUp(65, 85);
    m_session.clock().advance(d + 1);
    bag->HandleMouseTick();
    for (int i = 0; i < 2; ++i) {
        bag->HandleLButtonDown(65, 85);
        bag->HandleLButtonUp(65, 85);
    }
    EXPECT_EQ(answered, (std::vector<std::uint32_t>{kApple}));
    EXPECT_TRUE(m_sent.empty());
    // The hook captures a local vector by reference, so it has to be replaced before the test
    // returns.
    TheStatusGumpHooks() = StatusGumpHooks{};
}

// Two clicks without advancing the clock count as a double click and send 0x06. The same clicks
// with the player's graphic set to 402, a ghost, send nothing.
TEST_F(ItemWindowTest, DoubleClickUsesTheItemUnlessAGhost) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    for (int i = 0; i < 2; ++i) {
        bag->HandleLButtonDown(65, 85);
        bag->HandleLButtonUp(65, 85);
    }
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Serial(0x06, kApple)}));
    m_sent.clear();
    m_player->m_graphic = 402;
    for (int i = 0; i < 2; ++i) {
        bag->HandleLButtonDown(65, 85);
        bag->HandleLButtonUp(65, 85);
    }
    EXPECT_TRUE(m_sent.empty());
}

// The item goes away between the press and everything that follows. The tick, the release and a
// drag of more than 5 pixels must each notice that the pressed serial no longer names an object,
// and must neither use it nor send anything.
TEST_F(ItemWindowTest, ItemDeletedBetweenPressAndTickSendsNothing) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    bag->HandleLButtonDown(65, 85);
    CObjectManager::FindObj(kApple)->Release();
    m_session.clock().advance(MouseManager::GetDoubleClickTime() + 1);
    bag->HandleMouseTick();
    bag->HandleLButtonUp(65, 85);
    bag->HandleMouseDrag(80, 100);
    EXPECT_TRUE(m_sent.empty());
}

// A board line belongs to the object with the same serial. Releasing the object has to remove the
// line and also bring m_lineCount back in step with the list.
TEST_F(ItemWindowTest, AMessageThatLeavesTheWorldLeavesItsBoard) {
    ASSERT_NE(OpenBag(), nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    auto* board = CreateGump<CBBGump>(nullptr, kBag, "Board");
    board->AddMessageLine(kApple, 0, "A", "S", "T");
    ASSERT_EQ(board->Lines().size(), 1u);
    CObjectManager::FindObj(kApple)->Release();
    EXPECT_TRUE(board->Lines().empty());
    EXPECT_EQ(board->m_lineCount, 0);
}

// The request is sent when an item enters a container that has an open board window. It is 12
// bytes long: 0x71, the length 00 0C, the subcommand 03, the board's serial and the message's
// serial.
TEST_F(ItemWindowTest, AMessagePutIntoAnOpenBoardAsksForItAndNothingElseDoes) {
    Move(kPouch, 3702);
    AddTo(kApple, datagen::sample::kApple, kPouch);
    EXPECT_TRUE(m_sent.empty()) << "no board window: nothing is asked for";
    auto* board = CreateGump<CBBGump>(nullptr, kPouch, "Board");
    AddTo(kCoins, datagen::sample::kGoldCoin, kPouch);
    EXPECT_EQ(m_sent,
              (std::vector<Bytes>{{0x71, 0x00, 0x0C, 0x03, 0x40, 0x00, 0x00, 0x11, 0x40, 0x00, 0x00, 0x21}}));
    m_sent.clear();
    // Closing the window must also end the board's link to it. If the link stayed, the next item
    // put into the pouch would reach a deleted window.
    DeleteGump(board);
    AddTo(kShirtSerial, kShirt, kPouch);
    EXPECT_TRUE(m_sent.empty()) << "the closed window is forgotten by its board";
}

// The drop place is the pointer minus half the item's size, clamped so that the whole picture
// stays in the area. With a 10 x 10 apple, (100, 100) gives (95, 95). The point (199, 170) gives
// (194, 165), which is limited to 186 - 10 = 176 and 159 - 10 = 149. DropItem leaves the drag
// alive, so one lifted apple serves all three cases.
TEST_F(ItemWindowTest, DroppingIntoTheWindowSendsTheClampedPlace) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    LiftAt(*bag, 65, 85);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(drag->m_width, 10);
    m_sent.clear();
    // The area of art 60 is 44, 65 to 186, 159: window point (2, 3) is far outside it.
    struct Case {
        std::int32_t x, y;
        std::uint16_t dropX, dropY;
    };
    for (const Case c : {Case{100, 100, 95, 95}, Case{2, 3, 44, 65}, Case{199, 170, 176, 149}}) {
        EXPECT_TRUE(bag->DropItem(c.x, c.y));
        ASSERT_FALSE(m_sent.empty());
        EXPECT_EQ(m_sent.back(), Drop(kApple, c.dropX, c.dropY, 0, kBag)) << c.x << "," << c.y;
    }
}

TEST_F(ItemWindowTest, ReleasingTheDragOverTheWindowDropsAndEndsTheDrag) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    LiftAt(*bag, 65, 85);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    m_sent.clear();
    // Over the window at its point (100, 100).
    drag->m_x = 200 - 5;
    // The release comes at the drag window's point (5, 5), so its corner is placed 5 pixels up and
    // left of screen point (200, 200).
    drag->m_y = 200 - 5;
    drag->HandleLButtonUp(5, 5);
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 95, 95, 0, kBag)}));
    EXPECT_EQ(CurrentDragGump(), nullptr);
    EXPECT_TRUE(m_sounds.size() == 1);  // the opening sound alone
}

// Screen point (605, 15) has no window under it. A release there is no refusal: nothing is sent
// and the same drag gump stays current.
TEST_F(ItemWindowTest, ReleasingOverNothingKeepsTheItemOnThePointer) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    LiftAt(*bag, 65, 85);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    m_sent.clear();
    drag->m_x = 600;
    drag->m_y = 10;
    drag->HandleLButtonUp(5, 5);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(CurrentDragGump(), drag);
}

TEST_F(ItemWindowTest, DropOnAContainerOutOfReachIsRefusedWithTheItemKept) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    LiftAt(*bag, 65, 85);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    m_sent.clear();
    m_sounds.clear();
    // The bag itself moves 13 cells away while its window stays open. Reach must therefore be
    // judged from the container's place in the world at the time of the drop, and not from the
    // window being there.
    CObjectManager::FindObj(kBag)->PlaceAt(45, 45, 0);
    drag->m_x = 195;
    drag->m_y = 195;
    drag->HandleLButtonUp(5, 5);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_sounds, (std::vector<std::int32_t>{kRefuseDropSound}));
    EXPECT_EQ(CurrentDragGump(), drag);
}

// The spot is an ordinary child button, found by its place at (103, 161), and its callback is run
// directly as a click would. Minimised, the window is hit by the 30 x 20 picture alone, so (29,
// 19) is inside and (31, 19) outside. A double click on that picture brings the full window back.
TEST_F(ItemWindowTest, TheBackpackWindowMinimisesByItsSpotAndADoubleClickRestoresIt) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    CButtonGump* spot = nullptr;
    for (CGump* g = bag->m_firstChild; g != nullptr; g = g->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(g); b != nullptr && b->m_x == 103 && b->m_y == 161) spot = b;
    ASSERT_NE(spot, nullptr);
    spot->m_callback(*spot);
    EXPECT_NE(bag->m_minimized, 0);
    EXPECT_EQ(bag->m_minimizedWidth, 30);
    EXPECT_TRUE(bag->HitTest(29, 19));
    EXPECT_FALSE(bag->HitTest(31, 19)) << "the minimised picture is hit, not the window";
    for (int i = 0; i < 2; ++i) {
        bag->HandleLButtonDown(5, 5);
        bag->HandleLButtonUp(5, 5);
    }
    EXPECT_EQ(bag->m_minimized, 0);
    EXPECT_TRUE(bag->HitTest(150, 150));
}

// A bare parent window that records the right clicks its children pass up, in its own coordinates.
struct PlainTradeWindow : CGump {
    PlainTradeWindow() : CGump(50, 50, nullptr, nullptr, 1, 300, 300) {}
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override { rightUps.push_back({x, y}); }
    std::vector<std::pair<std::int32_t, std::int32_t>> rightUps;
};

// A container window can sit inside a trade window. Its right click belongs to the parent and is
// translated by its place there: (5, 6) in a side at (10, 20) arrives as (15, 26). While
// m_foreignSide is set, the side neither lets an item be lifted nor accepts a drop.
TEST_F(ItemWindowTest, ATradeSidePassesRightClicksUpAndAForeignSideTakesAndGivesNothing) {
    auto* trade = CreateGump<PlainTradeWindow>(nullptr);
    CObj* box = Move(kBag, 3701, 33, 33);
    auto* side = CreateGump<CContainerGump>(trade, 10, 20, trade, box, 1, 200, 180, 60);
    side->m_tradeOwner = trade;
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    side->HandleRButtonUp(5, 6);
    EXPECT_EQ(trade->rightUps, (std::vector<std::pair<std::int32_t, std::int32_t>>{{15, 26}}));
    side->m_foreignSide = true;
    LiftAt(*side, 65, 85);
    EXPECT_EQ(CurrentDragGump(), nullptr);
    EXPECT_TRUE(m_sent.empty());
    side->m_foreignSide = false;
    // Ends the press left over from the refused lift, so that the next LiftAt starts afresh.
    side->HandleLButtonUp(70, 85);
    LiftAt(*side, 65, 85);
    ASSERT_NE(CurrentDragGump(), nullptr);
    side->m_foreignSide = true;
    m_sent.clear();
    EXPECT_FALSE(side->DropItem(100, 100));
    EXPECT_TRUE(m_sent.empty());
    // The refused drop left the item on the pointer, so the drag is removed by hand.
    DeleteGump(CurrentDragGump());
}

// The point (60, 75) lies on the pouch's picture, which covers 50 to 79 across and 70 to 89 down,
// so the pouch is the target and not the bag. The drop names no place inside it. It is refused
// when the carried picture is wider than the item area of the pouch's own window, even though that
// window is not open.
TEST_F(ItemWindowTest, DropOnAContainedContainerNeedsRoomInItsArea) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kPouch, 3702, kBag, 50, 70);
    AddTo(kApple, datagen::sample::kApple, kBag, 120, 120);
    LiftAt(*bag, 125, 125);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    m_sent.clear();
    EXPECT_TRUE(bag->DropItem(60, 75));
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 0xFFFF, 0xFFFF, 0, kPouch)}));
    // A picture wider than the pouch's area (art 61: 108 wide) is refused.
    drag->m_width = 109;
    m_sent.clear();
    EXPECT_FALSE(bag->DropItem(60, 75));
    EXPECT_TRUE(m_sent.empty());
}

// Dropping on a stack of the same graphic and hue sends the stack's serial with the stack's own
// place, (50, 70). After the hue is changed, the drop falls back to the bag at the pointer minus
// half the 8 x 8 coin: 53 - 4 = 49 and 73 - 4 = 69.
TEST_F(ItemWindowTest, DropOnAStackOfTheSameKindMergesAndAnotherHueDoesNot) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kCoins, datagen::sample::kGoldCoin, kBag, 50, 70, 3);
    // A whole stack lifted with its amount, as the stack chooser lifts it.
    CObjectManager::GetObject(AddTo(kApple, datagen::sample::kGoldCoin, kBag, 120, 120, 2), 2);
    ASSERT_NE(CurrentDragGump(), nullptr);
    m_sent.clear();
    EXPECT_TRUE(bag->DropItem(53, 73));
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 50, 70, 0, kCoins)}));
    CObjectManager::FindObj(kCoins)->m_hue = 7;
    m_sent.clear();
    EXPECT_TRUE(bag->DropItem(53, 73));
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 49, 69, 0, kBag)}));
}

// Over the world view, two hooks answer what lies under the pointer: objectAt gives the object
// that may take the item, and drawItemAt gives the drawn thing whose cell is used for a ground
// drop. The test changes the two local variables between releases, so every case goes through the
// same release path.
TEST_F(ItemWindowTest, OnTheWorldTheObjectUnderTheItemDecidesWhereItGoes) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    LiftAt(*bag, 65, 85);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    CMapGump* view = CreateGump<CMapGump>(nullptr);
    CObj* under = nullptr;
    CDrawItem* spot = nullptr;
    TheMapGumpHooks().objectAt = [&](std::int32_t, std::int32_t) { return under; };
    TheMapGumpHooks().drawItemAt = [&](std::int32_t, std::int32_t, bool) { return spot; };
    const auto release = [&] {
        m_sent.clear();
        m_sounds.clear();
        drag->m_x = 400;  // over the world view, away from the bag's window
        drag->m_y = 300;
        drag->HandleLButtonUp(5, 5);
    };
    release();  // nothing drawn there: the item stays on the pointer, silently
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(m_sounds.empty());
    EXPECT_EQ(CurrentDragGump(), drag);

    // The player is at (32, 32), so this cell is one step beyond the three-cell reach. Ground that
    // is there but too far is refused with the sound, unlike the silent case above where nothing
    // was drawn.
    spot = Move(0x40000040, datagen::sample::kApple, 36, 32);  // ground 4 cells from the player
    release();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_sounds, (std::vector<std::int32_t>{kRefuseDropSound}));
    EXPECT_EQ(CurrentDragGump(), drag);

    // A bag on the ground with room in its window's item area takes it; a pile of the same kind
    // takes it at its own place, where the server merges the two.
    under = Move(0x40000041, 3701, 33, 32);
    release();
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 0xFFFF, 0xFFFF, 0, 0x40000041)}));
    EXPECT_EQ(CurrentDragGump(), nullptr);
    // A successful drop ends the drag, so the next case needs a new apple. A failed assertion in
    // here leaves the lambda and not the whole test.
    const auto liftAgain = [&] {
        CObjectManager::GetObject(AddTo(kApple, datagen::sample::kApple, kBag, 60, 80), 0);
        drag = CurrentDragGump();
        ASSERT_NE(drag, nullptr);
    };
    liftAgain();
    // A pile on the ground is named as the target with its world cell as the place, (32, 33),
    // rather than with the 0xFFFF pair used for containers.
    under = Move(0x40000042, datagen::sample::kApple, 32, 33, 0, 0, 3);
    release();
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 32, 33, 0, 0x40000042)}));
    EXPECT_EQ(CurrentDragGump(), nullptr);

    liftAgain();
    // A mobile, here serial 0x50 with graphic 400, takes the item as a container does: its serial
    // is the target and the coordinates are 0xFFFF.
    under = Move(0x00000050, 400, 33, 33);
    release();
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 0xFFFF, 0xFFFF, 0, 0x50)}));
    EXPECT_EQ(CurrentDragGump(), nullptr);
    // The hooks refer to locals of this test, so they are reset before those go out of scope.
    TheMapGumpHooks() = MapGumpHooks{};
    DeleteGump(view);
}

// A drop on the ground in reach, three cells off along a clear line: the item goes to that cell,
// at the top of the surface it lands on. A column on the line refuses it.
TEST_F(ItemWindowTest, AGroundDropInReachAlongAClearLineSendsTheCellAndTheSurfaceHeight) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    CMapGump* view = CreateGump<CMapGump>(nullptr);
    CDrawItem* spot = nullptr;
    TheMapGumpHooks().objectAt = [](std::int32_t, std::int32_t) -> CObj* { return nullptr; };
    TheMapGumpHooks().drawItemAt = [&](std::int32_t, std::int32_t, bool) { return spot; };
    // Declared outside the lambda so that the checks after a refused drop can compare the current
    // drag with the one that was lifted.
    CDragGump* drag = nullptr;
    const auto liftAndRelease = [&] {
        CObjectManager::GetObject(AddTo(kApple, datagen::sample::kApple, kBag, 60, 80), 0);
        drag = CurrentDragGump();
        ASSERT_NE(drag, nullptr);
        m_sent.clear();
        m_sounds.clear();
        drag->m_x = 400;  // over the world view, away from the bag's window
        drag->m_y = 300;
        drag->HandleLButtonUp(5, 5);
    };
    // A bridge (a surface 10 high) at z 2, three cells east and two north of the player at 32,32.
    spot = Move(0x40000043, datagen::sample::kBridge, 35, 30, 2);
    liftAndRelease();
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 35, 30, 12, 0xFFFFFFFF)}));
    EXPECT_TRUE(m_sounds.empty());
    EXPECT_EQ(CurrentDragGump(), nullptr);

    Move(0x40000044, datagen::sample::kColumn, 33, 31);  // on the line from the player's eyes
    // The bridge is still the drawn thing and is still in reach, so the column added in between is
    // the one difference from the drop that worked.
    liftAndRelease();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_sounds, (std::vector<std::int32_t>{kRefuseDropSound}));
    EXPECT_EQ(CurrentDragGump(), drag);
    TheMapGumpHooks() = MapGumpHooks{};
    DeleteGump(view);
}

// A world view that counts its ticks.
class TickCountingView : public CGump {
public:
    TickCountingView() : CGump(0, 0, nullptr, nullptr, 0, 640, 480) {}
    bool IsMapGump() const override { return true; }
    bool IsTransparent() const override { return false; }
    void HandleMouseTick() override { ++ticks; }
    int ticks = 0;
};

// While an item is carried the right button still walks through the world view: the drag window
// passes the press and each update's tick on, once an update though it is ticked twice (as the
// gump under the pointer and as the capture).
TEST_F(ItemWindowTest, TheRightButtonWalksOnWhileAnItemIsCarried) {
    auto connection = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = connection;
    auto* counter = CreateGump<TickCountingView>(nullptr);  // at the bottom
    CMapGump* view = CreateGump<CMapGump>(nullptr);         // under the bag and the carried item
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    // The screen point (165, 185) is the window point (65, 85) of a bag at (100, 100), so the
    // mouse manager and the direct calls in LiftAt agree on where the pointer is.
    MouseManager::SetMousePosition(165, 185);
    LiftAt(*bag, 65, 85);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    MouseManager::SetMousePosition(560, 240);  // east of the play area's centre
    // This update brings the carried item under the new pointer position. The checks after it
    // confirm that the drag gump is both the capture and the gump under the pointer, which is the
    // case in which a tick could be passed on twice.
    MouseManager::Update();
    ASSERT_EQ(MouseManager::Capture(), drag);
    ASSERT_EQ(CGumpManager::GetGumpAt(560, 240, nullptr, false), drag);
    EXPECT_EQ(TheWalkState().length, 0);
    MouseManager::OnRButtonDown(560, 240);
    MouseManager::Update();
    // The walk state must hold exactly one step after one update, and the request in the buffer
    // starts with the id 0x02. A length of 2 would mean that the tick had been passed on twice.
    EXPECT_EQ(TheWalkState().length, 1);
    const std::size_t sent = connection->SendBuffer().size();
    ASSERT_GT(sent, 0u);
    EXPECT_EQ(connection->SendBuffer()[0], 0x02);
    MouseManager::OnRButtonUp(560, 240);
    EXPECT_EQ(MouseManager::Capture(), drag) << "the carried item keeps the pointer";
    EXPECT_EQ(CurrentDragGump(), drag);
    ResetWalkState();
    // With the real view gone, the counting gump is the map gump that remains to receive the
    // ticks.
    DeleteGump(view);

    // The counting view in its place: ticked once an update under the item's picture, and once
    // where the picture lets the pointer through to the view.
    for (int update = 1; update <= 2; ++update) {
        MouseManager::Update();
        EXPECT_EQ(counter->ticks, update);
    }
    // Hiding the drag gump lets the pointer reach the view directly while the drag still holds the
    // capture. The view is now ticked as the gump under the pointer and must not get a second tick
    // through the capture, so the count goes from 2 to 3.
    drag->m_visible = 0;
    MouseManager::Update();
    ASSERT_EQ(CGumpManager::mouseonGump, counter);
    EXPECT_EQ(counter->ticks, 3);
    drag->m_visible = 1;
    DeleteGump(counter);
    Connections::CurrentConnection().reset();
}

// Closing an ordinary container forgets its contents but keeps the container itself, so a later
// opening depends on its contents being put in again. A corpse is the exception, and its items
// stay when its window closes.
TEST_F(ItemWindowTest, ClosingABagReleasesItsContentsAndACorpseKeepsThem) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    m_sounds.clear();
    bag->HandleRButtonUp(10, 10);
    EXPECT_EQ(CObjectManager::FindObj(kApple), nullptr);
    EXPECT_NE(CObjectManager::FindObj(kBag), nullptr);
    EXPECT_EQ(m_sounds, (std::vector<std::int32_t>{88}));

    // Releasing the apple with the bag freed its serial, so the corpse can be given an apple with
    // the same number. Art 9 has no sounds in the table.
    CObj* corpse = Move(0x40000030, kCorpseGraphic, 33, 33);
    ASSERT_TRUE(corpse->IsCorpse());
    AddTo(kApple, datagen::sample::kApple, 0x40000030, 60, 80);
    CGump* window = CGumpManager::OpenGump(corpse, 9, nullptr, true, false);
    ASSERT_NE(dynamic_cast<CContainerGump*>(window), nullptr);
    window->HandleRButtonUp(10, 10);
    EXPECT_NE(CObjectManager::FindObj(kApple), nullptr);
}

// Windows are passed around as numbers and not as pointers, and 0 means no window. A number kept
// past the closing of its window must resolve to nothing, so a second close or a redraw with it
// has no effect.
TEST_F(ItemWindowTest, AClosedWindowsNumberFindsNothing) {
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    const GumpRef ref = m_services.FindGumpForObject(*CObjectManager::FindObj(kBag));
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(m_services.KindOf(ref), ObjectGumpKind::Container);
    m_services.CloseGump(ref);
    EXPECT_EQ(m_services.KindOf(ref), ObjectGumpKind::None);
    m_services.CloseGump(ref);
    m_services.RedrawGump(ref);
    EXPECT_EQ(m_services.FindGumpForObject(*CObjectManager::FindObj(kBag)), 0u);
}

// Hostile packets of the item windows through their handlers into the real windows: each is
// bounded by its field and the packet, the windows stay sound, and what the client puts right
// leaves a log line.
TEST_F(ItemWindowTest, MalformedItemWindowPacketsAreBoundedAndLogged) {
    RegisterHandlers();
    ItemWindowGameWindows windows;
    ServiceHub().gameWindows = &windows;
    auto socket = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = socket;
    Connections::Append(socket);
    std::vector<std::string> log;
    // The observer writes into a local vector by reference, so it has to be removed before the
    // test ends.
    const int observer = QZReport::addObserver([&](const QZReport::Line& line) { log.push_back(line.text); });
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    Move(kPouch, 3702, 33, 33);
    // This container is given no window on purpose, and a later case puts contents into it.
    Move(0x40000030, 3702, 33, 33);
    ASSERT_NE(CGumpManager::OpenGump(m_player, 8, nullptr, false, true), nullptr);
    // Builds one item-in-container packet, where x and y are unsigned 16-bit fields. A place such
    // as (30000, 40000) fits the wire format and has to be brought back into the item area by the
    // client.
    const auto item = [](std::uint32_t serial, std::uint16_t x, std::uint16_t y, std::uint32_t into) {
        return testshard::Wire(0x25, false)
            .u32(serial)
            .u16(static_cast<std::uint16_t>(datagen::sample::kApple))
            .u8(0)
            .u16(1)
            .u16(x)
            .u16(y)
            .u32(into)
            .u16(0)
            .done();
    };
    // The count in the header and the number of records written are separate arguments, so a
    // packet can claim more records than it carries. Serials count up from 0x40000040.
    const auto contents = [](std::uint16_t count, std::uint32_t into, std::size_t records) {
        testshard::Wire w(0x3C, true);
        w.u16(count);
        for (std::size_t i = 0; i < records; ++i)
            w.u32(0x40000040 + static_cast<std::uint32_t>(i))
                .u16(0x0EED)
                .u8(0)
                .u16(1)
                .u16(60)
                .u16(80)
                .u32(into)
                .u16(0);
        return w.done();
    };
    testshard::Status longName;
    longName.serial = 1;
    // The name field holds 30 bytes, so 40 letters fill it and leave no room for the terminating
    // zero. The reader must stop at the end of the field, which gives a name of 30 letters.
    longName.name = std::string(40, 'N');  // 30 bytes, no terminator
    longName.hits = 5;
    longName.maxHits = 9;
    testshard::Status stranger = longName;
    // No mobile has the serial 0x999, so an update for it must not create a window. The player's
    // status window, opened above, stays the only one.
    stranger.serial = 0x999;
    stranger.name = "Stranger";
    struct Case {
        const char* name;
        Bytes packet;
        const char* logged;  // a piece of the log line, or nothing logged
        std::function<bool()> holds;
    };
    // Finds a container window by the serial it shows, walking the top-level gumps. The null
    // checks cover gumps of other kinds and windows without a container.
    const auto windowOf = [](std::uint32_t serial) -> CContainerGump* {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* w = dynamic_cast<CContainerGump*>(g);
                w != nullptr && w->Container() != nullptr && w->Container()->Serial() == serial)
                return w;
        return nullptr;
    };
    // The order of the rows matters. The packet that counts 3 records but holds 1 must be dropped
    // whole: item 0x40000040, put into 0x40000030 by the row before it, has to be there still. In
    // the same way, the status cut inside its name must leave the 30-letter name set by the row
    // above it.
    const std::vector<Case> cases = {
        {"a window art in no table", testshard::Wire(0x24, false).u32(kPouch).u16(9999).done(),
         "no item area", [&] { return windowOf(kPouch) != nullptr && windowOf(kPouch)->m_artId == 9999; }},
        {"contents far off the window", item(kApple, 30000, 40000, kBag), "off its window",
         [&] {
             const CObj* apple = CObjectManager::FindObj(kApple);
             return apple != nullptr && apple->m_x > 44 && apple->m_x < 186 && apple->m_y > 65 &&
                    apple->m_y < 159;
         }},
        {"contents for a container with no window", contents(1, 0x40000030, 1), nullptr,
         [&] { return windowOf(0x40000030) == nullptr && CObjectManager::FindObj(0x40000040) != nullptr; }},
        {"contents counted past the packet", contents(3, kBag, 1), "dropped",
         [&] { return CObjectManager::FindObj(0x40000040)->Parent()->Serial() == 0x40000030; }},
        {"a paperdoll title with no terminator",
         testshard::Wire(0x88, false).u32(1).text(std::string(60, 'T'), 60).u8(0).done(),
         "HandleOpenPaperdollPacket: the title has no terminator",
         [&] {
             for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
                 if (auto* doll = dynamic_cast<CPaperdollGump*>(g))
                     return doll->m_title == std::string(59, 'T');
             return false;
         }},
        {"a status name with no terminator", testshard::MobileStatusPacket(longName),
         "HandleMobileStatusPacket: the name has no terminator",
         [&] {
             const CStatusGump* status = FindStatusGump(1);
             return status != nullptr && status->m_status.name == std::string(30, 'N') &&
                    status->m_status.hitPoints == 5;
         }},
        {"a status cut inside its name", testshard::Wire(0x11, true).u32(1).text("abc", 10).done(), "dropped",
         [&] { return FindStatusGump(1)->m_status.name == std::string(30, 'N'); }},
        {"the status of an unknown serial", testshard::MobileStatusPacket(stranger), nullptr,
         [&] { return FindStatusGump(0x999) == nullptr && StatusGumpCount() == 1; }},
        {"hits of an unknown serial", testshard::Wire(0xA1, false).u32(0x999).u16(10).u16(1).done(), nullptr,
         [&] { return FindStatusGump(0x999) == nullptr; }},
        {"a combatant that is not there", testshard::Wire(0xAA, false).u32(0x999).done(), nullptr,
         [&] { return FindTargetGump(0x999) == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so a row with no expected text demands complete
        // silence, and a row with text needs one line that contains it.
        log.clear();
        socket->DispatchPacket(c.packet);
        if (c.logged == nullptr) {
            EXPECT_TRUE(log.empty()) << log.front();
        } else {
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
                return l.find(c.logged) != std::string::npos;
            })) << (log.empty() ? std::string("no log line") : log.front());
        }
        EXPECT_TRUE(c.holds());
    }
    QZReport::removeObserver(observer);
    // The windows are closed here, while the local game-window service they were opened through
    // still exists. The hub's pointer is cleared afterwards so that it does not outlive the
    // object.
    CGumpManager::shutdown();
    Connections::shutdown();
    ServiceHub().gameWindows = nullptr;
    UnregisterHandlers();
}

// A container named in the saved desktop is opened by the server's own packet, and the restore
// must recognise it by serial and put it at the saved place. That was the last thing awaited, so
// DesktopRestored changes from false to true. The second half repeats this for the default
// desktop, where the saved place is not used.
TEST_F(ItemWindowTest, AContainerTheRestoredDesktopWaitsForOpensAtItsSavedPlaceAndEndsTheWait) {
    RegisterHandlers();
    CGumpManagerService gumps;
    // The hub's service is remembered and put back at the end, because the replacement is a local
    // object.
    GumpService* const before = ServiceHub().gumps;
    ServiceHub().gumps = &gumps;
    auto socket = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = socket;
    Connections::Append(socket);
    ItemWindowGameWindows windows;
    ServiceHub().gameWindows = &windows;
    Move(kPouch, 3702, 33, 33);
    DesktopRecord saved;
    saved.type = DesktopType::Container;
    saved.serial = kPouch;
    saved.x = 210;
    saved.y = 120;
    TheDesktopRestore().Load({saved}, false, 0, false, 0);
    ASSERT_FALSE(gumps.DesktopRestored());
    socket->DispatchPacket(testshard::Wire(0x24, false).u32(kPouch).u16(60).done());
    CContainerGump* window = nullptr;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* w = dynamic_cast<CContainerGump*>(g); w != nullptr && w->Container() != nullptr &&
                                                       w->Container()->Serial() == kPouch)
            window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ((std::pair{window->m_x, window->m_y}), (std::pair{210, 120}));
    EXPECT_TRUE(gumps.DesktopRestored()) << "nothing is asked for again";

    // The default desktop's container is the backpack, put beside the game area.
    DeleteGump(window);
    // The same record is loaded as the default desktop, with the pouch given as the backpack.
    TheDesktopRestore().Load({saved}, true, kPouch, false, 0);
    socket->DispatchPacket(testshard::Wire(0x24, false).u32(kPouch).u16(60).done());
    window = nullptr;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* w = dynamic_cast<CContainerGump*>(g); w != nullptr && w->Container() != nullptr &&
                                                       w->Container()->Serial() == kPouch)
            window = w;
    ASSERT_NE(window, nullptr);
    // A plain gump of the same size and art is run through the same placing function, so the
    // expected position is computed instead of written out. The later check against (210, 120)
    // makes sure that the two rules really give different places.
    CGump* beside = CreateGump<CGump>(nullptr, 210, 120, nullptr, nullptr, 0, window->m_width, window->m_height);
    beside->m_artId = window->m_artId;
    beside->PlaceBesideGameArea();
    EXPECT_EQ((std::pair{window->m_x, window->m_y}), (std::pair{beside->m_x, beside->m_y}));
    DeleteGump(beside);
    EXPECT_NE((std::pair{window->m_x, window->m_y}), (std::pair{210, 120}));
    ServiceHub().gumps = before;
    TheDesktopRestore().ClearRestoreQueue();
    CGumpManager::shutdown();
    Connections::shutdown();
    ServiceHub().gameWindows = nullptr;
    UnregisterHandlers();
}

// Adds the opening of the amount chooser to the window fixture. Lifting part of a stack has two
// stages: the drag opens the chooser, and the lift packet follows when an amount is confirmed.
class StackGumpTest : public ItemWindowTest {
protected:
    // The coin stack of 7 in the bag, lifted without an amount: the chooser opens.
    CStackGump* LiftStack() {
        CContainerGump* bag = OpenBag();
        if (bag == nullptr) return nullptr;
        AddTo(kCoins, datagen::sample::kGoldCoin, kBag, 60, 80, 7);
        // The coins cover 60 to 67 across and 80 to 87 down, so the press at (63, 83) is on them.
        // With 7 in the stack, the 5-pixel drag opens the chooser and not a drag gump.
        LiftAt(*bag, 63, 83);
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* chooser = dynamic_cast<CStackGump*>(g)) return chooser;
        return nullptr;
    }
    void Type(CStackGump& chooser, const char* keys) {
        // Gives the chooser one character at a time, as the keyboard would, so backspace and Enter
        // can be part of the string.
        for (const char* k = keys; *k != 0; ++k) chooser.HandleKey(*k);
    }
};

TEST_F(StackGumpTest, OpensOnAStackHangingOnThePointerShowingTheWholeAmount) {
    CStackGump* chooser = LiftStack();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(chooser->m_width, 232);  // 229 rounded up to a multiple of 8
    EXPECT_EQ(chooser->m_amountText, "7");
    // The chooser takes the pointer and is in its dragging state from the start, because the
    // button that opened it is still held down.
    EXPECT_EQ(MouseManager::Capture(), chooser);
    EXPECT_TRUE(chooser->m_dragging);
}

// The first digit replaces the amount shown, so 4 gives "4" and not "74". A digit that would
// exceed the stack of 7 is ignored, which turns "49" into 4. A letter changes nothing and the
// whole stack is lifted. A lone 0 shows an empty text, and Enter then closes the chooser without a
// packet.
TEST_F(StackGumpTest, TypedAmountsAndEnter) {
    struct Case {
        const char* keys;
        const char* shown;
        std::vector<Bytes> sent;
    };
    const Bytes liftFour{0x07, 0x40, 0x00, 0x00, 0x21, 0x00, 0x04};
    for (const Case& c : {Case{"4\r", "4", {liftFour}}, Case{"0\r", "", {}}, Case{"49\r", "4", {liftFour}},
                          Case{"5\b4\r", "4", {liftFour}},
                          Case{"x\r", "7", {Bytes{0x07, 0x40, 0x00, 0x00, 0x21, 0x00, 0x07}}}}) {
        CStackGump* chooser = LiftStack();
        ASSERT_NE(chooser, nullptr);
        std::string keys = c.keys;
        // Everything before the Enter is typed first, so that the text shown can be checked before
        // the last key closes the chooser.
        Type(*chooser, keys.substr(0, keys.size() - 1).c_str());
        EXPECT_EQ(chooser->m_amountText, c.shown) << c.keys;
        chooser->HandleKey(13);
        EXPECT_EQ(m_sent, c.sent) << c.keys;
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            EXPECT_EQ(dynamic_cast<CStackGump*>(g), nullptr);
        m_sent.clear();
        // The rows that lift leave an item on the pointer and the row with 0 does not, so the drag
        // is removed if there is one. The bag is then closed and released so that LiftStack can
        // build the same scene again.
        if (CDragGump* drag = CurrentDragGump()) DeleteGump(drag);
        m_services.CloseGump(m_services.FindGumpForObject(*CObjectManager::FindObj(kBag)));
        CObjectManager::FindObj(kBag)->Release();
    }
}

TEST_F(StackGumpTest, SliderEndsGiveNoneAndAllAndAnEmptyRangeIsIgnored) {
    CStackGump* chooser = LiftStack();
    ASSERT_NE(chooser, nullptr);
    chooser->HandleScroll(0, 96, nullptr);
    EXPECT_EQ(chooser->m_amount, 0);
    chooser->HandleScroll(96, 96, nullptr);
    EXPECT_EQ(chooser->m_amount, 7);
    // The amount is the share of the range times the stack, rounded down: 48 of 96 with 7 coins is
    // 3.5, which gives 3.
    chooser->HandleScroll(48, 96, nullptr);
    EXPECT_EQ(chooser->m_amount, 3);
    // A range of 0 would mean dividing by zero, so such a call must be ignored and the amount
    // stays at 3.
    chooser->HandleScroll(5, 0, nullptr);
    EXPECT_EQ(chooser->m_amount, 3);
}

// Closing by the right button must also give up the capture. Otherwise the mouse would stay tied
// to a window that is gone.
TEST_F(StackGumpTest, RightClickClosesWithoutLifting) {
    CStackGump* chooser = LiftStack();
    ASSERT_NE(chooser, nullptr);
    chooser->HandleRButtonUp(5, 5);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_NE(CObjectManager::FindObj(kCoins), nullptr);
}

// Adds a dressed mobile and its paperdoll to the window fixture. The doll stands at (300, 0), so
// it does not overlap the bag at (100, 100), which is 200 wide, and each can be the sole target of
// a release.
class PaperdollTest : public ItemWindowTest {
protected:
    static constexpr std::int32_t kDollX = 300, kDollY = 0;
    // The mobile wearing the shirt (layer 5) and the backpack (layer 21); its paperdoll at
    // (300, 0). The shirt covers doll pixels 8..47 x 19..58, the backpack 78..107 x 89..118.
    CPaperdollGump* Dress(CMobile& mobile, bool shirt = true) {
        // Leaving out the shirt keeps layer 5 free, which the tests of wearing a carried shirt
        // need.
        if (shirt) Wear(mobile, kShirtSerial, kShirt, 5);
        Wear(mobile, kPackSerial, static_cast<std::uint16_t>(datagen::sample::kBackpack), 21);
        auto* doll = CreateGump<CPaperdollGump>(nullptr, kDollX, kDollY, &mobile, std::string("the Tester"));
        doll->Rebuild();
        return doll;
    }
    void Wear(CMobile& mobile, std::uint32_t serial, std::uint16_t graphic, std::int32_t layer) {
        // The item is made directly in the object table and then equipped, so it never has a place
        // on the ground or in a container.
        CItem* item = CObjectManager::NewItemOfClass(serial, graphic, 0);
        item->m_amount = 1;
        item->EquipOn(&mobile, layer);
    }
    // Releases the carried item at window point (x, y).
    void ReleaseAt(std::int32_t x, std::int32_t y) {
        CDragGump* drag = CurrentDragGump();
        ASSERT_NE(drag, nullptr);
        // The drag window's corner is put on the point and the release is given at its (0, 0), so
        // both name the same screen point. No mouse movement is simulated, so a wear highlight has
        // to be set up by DragTo first.
        drag->m_x = x;
        drag->m_y = y;
        drag->HandleLButtonUp(0, 0);
    }
    // Moves the carried item to window point (x, y).
    void DragTo(std::int32_t x, std::int32_t y) {
        CDragGump* drag = CurrentDragGump();
        ASSERT_NE(drag, nullptr);
        // Mouse positions reach a gump relative to its own corner, so the gump's present position
        // is subtracted. Going through the real drag handler also updates which paperdoll shows
        // the highlight.
        drag->HandleMouseDrag(x - drag->m_x, y - drag->m_y);
    }
};

// Graphic 200 is no human body. At (20, 30), where the shirt would be, and at (60, 100), where the
// body would be, the background must show. The backpack is still drawn.
TEST_F(PaperdollTest, ANonHumanBodyShowsOnlyBackgroundAndBackpack) {
    auto* beast = new CMobile(kOther, 200, 0);
    beast->PlaceAt(33, 32, 0);
    CPaperdollGump* doll = Dress(*beast);
    EXPECT_EQ(FramePixel(*doll, 20, 30), kOtherDollColour);
    EXPECT_EQ(FramePixel(*doll, 60, 100), kOtherDollColour);
    EXPECT_EQ(FramePixel(*doll, 90, 100), kPackColour);
    EXPECT_EQ(doll->GetLayerAt(20, 30, true), 5);  // hit tests do not depend on the body
}

TEST_F(PaperdollTest, AHumanBodyIsDressedInLayerOrder) {
    CPaperdollGump* doll = Dress(*m_player);
    EXPECT_EQ(FramePixel(*doll, 2, 2), kOwnDollColour);
    EXPECT_EQ(FramePixel(*doll, 60, 150), kBodyColour);
    EXPECT_EQ(FramePixel(*doll, 20, 30), kShirtColour);
    EXPECT_EQ(FramePixel(*doll, 90, 100), kPackColour);
    // The last argument says whether the backpack counts. Without it the same point finds no
    // layer, and with it layer 21. The shirt starts at column 8, so column 7 misses it.
    EXPECT_EQ(doll->GetLayerAt(90, 100, false), -1);
    EXPECT_EQ(doll->GetLayerAt(90, 100, true), 21);
    EXPECT_EQ(doll->GetLayerAt(7, 30, true), -1);
}

// Lifting a worn item leaves its layer highlighted, and the doll blends the carried picture over
// the body there. Dropping it back sends the wear packet 0x13 with the item, the layer 5 and the
// wearer's serial 1, and it clears the highlight.
TEST_F(PaperdollTest, ALiftedItemShowsAsAPreviewAndDroppedBackIsWornAgain) {
    CPaperdollGump* doll = Dress(*m_player);
    doll->HandleLButtonDown(20, 30);
    doll->HandleMouseDrag(25, 30);
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Bytes{0x07, 0x40, 0x00, 0x00, 0x40, 0x00, 0x01}}));
    ASSERT_NE(CurrentDragGump(), nullptr);
    EXPECT_EQ(CurrentDragGump()->WearTarget(), doll);
    EXPECT_EQ(doll->m_wearLayer, 5);
    doll->Rebuild();
    // Three quarters shirt (31, 0, 0), one quarter body (3, 0, 12 of 0x0C0C).
    const std::uint16_t body = kBodyColour;
    // Works out one 5-bit channel and moves it back into position. Red is (31 * 3 + 3) / 4 = 24,
    // green is 0 and blue is (0 * 3 + 12) / 4 = 3, which makes the expected pixel 0x6003.
    const auto mix = [&](int shift) {
        return ((((kShirtColour >> shift) & 31) * 3 + ((body >> shift) & 31)) / 4) << shift;
    };
    EXPECT_EQ(FramePixel(*doll, 20, 30), static_cast<std::uint16_t>(mix(10) | mix(5) | mix(0)));
    m_sent.clear();
    ReleaseAt(kDollX + 20, kDollY + 30);
    EXPECT_EQ(m_sent,
              (std::vector<Bytes>{Bytes{0x13, 0x40, 0x00, 0x00, 0x40, 0x05, 0x00, 0x00, 0x00, 0x01}}));
    EXPECT_EQ(CurrentDragGump(), nullptr);
    EXPECT_EQ(doll->m_wearLayer, -1);
}

TEST_F(PaperdollTest, DroppingOnTheBackpackSendsOneDropAndNoSound) {
    CPaperdollGump* doll = Dress(*m_player);
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, datagen::sample::kApple, kBag, 60, 80);
    LiftAt(*bag, 65, 85);
    m_sent.clear();
    m_sounds.clear();
    // The point (90, 100) of the doll is on the backpack picture. The drop goes into the worn
    // backpack by its serial, and exactly one packet is expected even though the doll could also
    // take the item.
    ReleaseAt(kDollX + 90, kDollY + 100);
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Drop(kApple, 0xFFFF, 0xFFFF, 0, kPackSerial)}));
    EXPECT_TRUE(m_sounds.empty());
    EXPECT_EQ(CurrentDragGump(), nullptr);
    (void)doll;
}

// The carried item is a second shirt while layer 5 is already taken. No highlight appears, so the
// drag has no wear target, and the release is refused with the item kept.
TEST_F(PaperdollTest, AnOccupiedLayerShowsNoHighlightAndTheDropIsRefused) {
    CPaperdollGump* doll = Dress(*m_player);
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, kShirt, kBag, 60, 80);
    ASSERT_NE(bag->ItemAt(61, 81), nullptr);
    CObjectManager::GetObject(bag->ItemAt(61, 81), 0);
    DragTo(kDollX + 150, kDollY + 150);
    EXPECT_EQ(CurrentDragGump()->WearTarget(), nullptr);
    m_sent.clear();
    m_sounds.clear();
    ReleaseAt(kDollX + 150, kDollY + 150);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_sounds, (std::vector<std::int32_t>{kRefuseDropSound}));
    EXPECT_NE(CurrentDragGump(), nullptr);
    (void)doll;
}

TEST_F(PaperdollTest, AFreeLayerHighlightsWhileOverTheDollAndWears) {
    CPaperdollGump* doll = Dress(*m_player, false);
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    AddTo(kApple, kShirt, kBag, 60, 80);
    CObjectManager::GetObject(bag->ItemAt(61, 81), 0);
    DragTo(kDollX + 150, kDollY + 150);
    EXPECT_EQ(CurrentDragGump()->WearTarget(), doll);
    EXPECT_EQ(doll->m_wearLayer, 5);
    // This point is below the doll, which is 324 high. Leaving the doll must clear both sides of
    // the link: the drag's wear target and the doll's highlighted layer.
    DragTo(10, 400);
    EXPECT_EQ(CurrentDragGump()->WearTarget(), nullptr);
    EXPECT_EQ(doll->m_wearLayer, -1);
    DragTo(kDollX + 150, kDollY + 150);
    m_sent.clear();
    ReleaseAt(kDollX + 150, kDollY + 150);
    EXPECT_EQ(m_sent,
              (std::vector<Bytes>{Bytes{0x13, 0x40, 0x00, 0x00, 0x20, 0x05, 0x00, 0x00, 0x00, 0x01}}));
}

// The drag remembers the doll it is previewed on. When that window closes during the drag,
// WearTarget must give null and not a pointer to the deleted window.
TEST_F(PaperdollTest, AClosedPaperdollIsForgottenByTheDrag) {
    CPaperdollGump* doll = Dress(*m_player);
    doll->HandleLButtonDown(20, 30);
    doll->HandleMouseDrag(25, 30);
    ASSERT_NE(CurrentDragGump(), nullptr);
    doll->HandleRButtonUp(5, 5);
    EXPECT_EQ(CurrentDragGump()->WearTarget(), nullptr);
    DeleteGump(CurrentDragGump());
}

TEST_F(PaperdollTest, AGhostLiftsNothingAndUsingBarks) {
    CPaperdollGump* doll = Dress(*m_player);
    m_player->m_graphic = 402;
    doll->HandleLButtonDown(20, 30);
    doll->HandleMouseDrag(25, 30);
    EXPECT_EQ(CurrentDragGump(), nullptr);
    // The refused drag leaves the button down, so it is released before the double clicks begin.
    // With graphic 400 the same clicks do send the use packet, which shows that the ghost graphic
    // was what held them back.
    doll->HandleLButtonUp(25, 30);
    for (int i = 0; i < 2; ++i) {
        doll->HandleLButtonDown(20, 30);
        doll->HandleLButtonUp(20, 30);
    }
    EXPECT_TRUE(m_sent.empty());
    m_player->m_graphic = 400;
    for (int i = 0; i < 2; ++i) {
        doll->HandleLButtonDown(20, 30);
        doll->HandleLButtonUp(20, 30);
    }
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Serial(0x06, kShirtSerial)}));
}

// Collects the direct children that are buttons, in list order. Buttons nested deeper are not
// found.
std::vector<CButtonGump*> Buttons(CGump& parent) {
    std::vector<CButtonGump*> buttons;
    for (CGump* g = parent.m_firstChild; g != nullptr; g = g->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(g)) buttons.push_back(b);
    return buttons;
}

CButtonGump* ButtonAt(CGump& parent, std::int32_t x, std::int32_t y) {
    for (CButtonGump* b : Buttons(parent))
        if (b->m_x == x && b->m_y == y) return b;
    return nullptr;
}

// The own doll has eight buttons in the column at x 185 and one more elsewhere, while another
// mobile's doll has two. The last constructor argument gives the war state at opening: the war
// button's hover art is 2023 in peace and 2026 in war.
TEST_F(PaperdollTest, TheOwnPaperdollHasEveryButtonAnotherOnlyStatusAndMinimise) {
    CPaperdollGump* own = Dress(*m_player);
    EXPECT_EQ(Buttons(*own).size(), 9u);
    for (const std::int32_t y : {44, 71, 98, 124, 151, 179, 205, 233})
        EXPECT_NE(ButtonAt(*own, 185, y), nullptr) << y;
    EXPECT_EQ(ButtonAt(*own, 185, 205), own->m_warButton);
    EXPECT_EQ(own->m_warButton->m_artHover, 2023);
    auto* other = new CMobile(kOther, 400, 0);
    other->PlaceAt(33, 32, 0);
    auto* doll = CreateGump<CPaperdollGump>(nullptr, 0, 0, other, std::string(), true);
    EXPECT_EQ(Buttons(*doll).size(), 2u);
    EXPECT_NE(ButtonAt(*doll, 185, 233), nullptr);
    auto* warDoll = CreateGump<CPaperdollGump>(nullptr, 0, 0, m_player, std::string(), true);
    EXPECT_EQ(warDoll->m_warButton->m_artHover, 2026);
    // A change of the war flag shows on every paperdoll's war button.
    m_player->m_warMode = 0;
    // After m_warMode changes, the service refreshes the war buttons of the open dolls whatever
    // state they were opened in. The doll opened in war therefore changes to art 2021, and the one
    // opened in peace changes to 2024.
    CGumpManagerService().RedrawWarModeGumps();
    EXPECT_EQ(warDoll->m_warButton->m_artId, 2021);
    m_player->m_warMode = 1;
    CGumpManagerService().RedrawWarModeGumps();
    EXPECT_EQ(own->m_warButton->m_artId, 2024);
    EXPECT_EQ(own->m_warButton->m_artHover, 2026);
}

TEST_F(PaperdollTest, SkillsChatAndLogOutButtons) {
    CPaperdollGump* doll = Dress(*m_player);
    auto press = [&](std::int32_t y) {
        CButtonGump* b = ButtonAt(*doll, 185, y);
        ASSERT_NE(b, nullptr);
        b->m_callback(*b);
    };
    // Clears the note that the skill window has already been asked for, so that the press starts
    // from a known state.
    GameWindows().SetSkillGumpRequested(false);
    press(151);
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0, 0, 0, 1}}));
    m_sent.clear();
    // Without the chat feature the button does nothing; with it, the empty-name request.
    SetFeatureFlags(0);
    press(179);
    EXPECT_TRUE(m_sent.empty());
    SetFeatureFlags(1);
    press(179);
    // The chat request has a fixed length of 64 bytes: the id 0xB5 followed by an empty name,
    // which is all zeros.
    Bytes chat(64, 0);
    chat[0] = 0xB5;
    EXPECT_EQ(m_sent, (std::vector<Bytes>{chat}));
    SetFeatureFlags(0);
    // The log-out button sends nothing by itself. It opens a modal yes or no box that asks first.
    press(98);
    auto* box = dynamic_cast<CYesNoGump*>(CGumpManager::modalGump);
    EXPECT_NE(box, nullptr);
}

// The first press opens the full form of the window. The second finds the same window and raises
// it to the front of the gump list rather than opening another. Both presses ask the server for
// the status, so two equal packets are expected.
TEST_F(PaperdollTest, TheStatusButtonOpensOrRaisesTheStatusWindowAndAsks) {
    CPaperdollGump* doll = Dress(*m_player);
    CButtonGump* status = ButtonAt(*doll, 185, 233);
    ASSERT_NE(status, nullptr);
    const Bytes ask{0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0, 0, 0, 1};
    status->m_callback(*status);
    CStatusGump* window = FindStatusGump(1);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsBarForm());
    status->m_callback(*status);
    EXPECT_EQ(FindStatusGump(1), window);
    EXPECT_EQ(StatusGumpCount(), 1u);
    EXPECT_EQ(CGumpManager::firstGump, window);
    EXPECT_EQ(m_sent, (std::vector<Bytes>{ask, ask}));
}

// The icons are told apart by the point clicked. One click, once the double-click time has passed,
// attaches a text label to the doll and sends nothing. A double click asks the server for the
// profile with 0xB8, the length 8, a 0 byte and the mobile's serial, 2.
TEST_F(PaperdollTest, IconsLabelOnAClickAndActOnADoubleClick) {
    auto* other = new CMobile(kOther, 400, 0);
    other->PlaceAt(33, 32, 0);
    CPaperdollGump* doll = Dress(*other);
    const std::uint32_t d = MouseManager::GetDoubleClickTime();
    doll->HandleLButtonDown(25, 200);
    doll->HandleLButtonUp(25, 200);
    m_session.clock().advance(d + 1);
    doll->HandleMouseTick();
    CBarkGump* label = nullptr;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* b = dynamic_cast<CBarkGump*>(g); b != nullptr && b->m_attachedTo == doll) label = b;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->DisplayText(), "Character Profile");
    EXPECT_EQ(label->m_hue, 995);
    EXPECT_EQ(label->m_font, 3);
    EXPECT_TRUE(m_sent.empty());
    for (int i = 0; i < 2; ++i) {
        doll->HandleLButtonDown(25, 200);
        doll->HandleLButtonUp(25, 200);
    }
    EXPECT_EQ(m_sent, (std::vector<Bytes>{Bytes{0xB8, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x02}}));
    // Another's paperdoll has no party icon.
    m_sent.clear();
    for (int i = 0; i < 2; ++i) {
        doll->HandleLButtonDown(40, 200);
        doll->HandleLButtonUp(40, 200);
    }
    EXPECT_TRUE(m_sent.empty());
}

// The list text decides the picture: "Read: 0" shows the unread bag and "Read: 1" the plain one.
// The arriving list just marks the doll for redrawing, so the frame keeps the old picture until
// the hit test has drawn it again.
TEST_F(PaperdollTest, TheMailbagShowsUnreadMailWhenAListArrives) {
    CPaperdollGump* doll = Dress(*m_player);
    EXPECT_EQ(FramePixel(*doll, 85, 10), kMailbagColour);
    HandleMessengerListLine(u"5\nRead: 0\n");
    EXPECT_TRUE(doll->HitTest(85, 10));  // the redraw it asked for
    EXPECT_EQ(FramePixel(*doll, 85, 10), kUnreadMailColour);
    HandleMessengerListLine(u"5\nRead: 1\n");
    EXPECT_TRUE(doll->HitTest(85, 10));
    EXPECT_EQ(FramePixel(*doll, 85, 10), kMailbagColour);
}

TEST_F(PaperdollTest, ADoubleClickOnTheMailbagOpensTheMailWindow) {
    struct WindowsAsked : MacroWorld {
        std::vector<MacroWindow> opened;
        void OpenWindow(MacroWindow window) override { opened.push_back(window); }
    } world;
    SetMacroWorld(&world);
    CPaperdollGump* doll = Dress(*m_player);
    for (int i = 0; i < 2; ++i) {
        doll->HandleLButtonDown(85, 10);
        doll->HandleLButtonUp(85, 10);
    }
    // The recording object is a local, so the global pointer to it is cleared as soon as the
    // clicks are done.
    SetMacroWorld(nullptr);
    EXPECT_EQ(world.opened, (std::vector<MacroWindow>{MacroWindow::Mail}));
    EXPECT_TRUE(m_sent.empty());
}

// The mailbag is no item, so its drag is kept in the doll's own m_mailbagDrag and never becomes
// the current item drag. Released where no world view lies, it simply ends, without a packet. An
// item would stay on the pointer there.
TEST_F(PaperdollTest, TheMailbagIsLiftedAsAnArtDragThatEndsWhereNoWorldViewIs) {
    CPaperdollGump* doll = Dress(*m_player);
    EXPECT_EQ(FramePixel(*doll, 85, 10), kMailbagColour);
    doll->HandleLButtonDown(85, 10);
    EXPECT_EQ(doll->m_wearLayer, kMailbagLayer);
    doll->HandleMouseDrag(91, 10);
    CDragGump* drag = dynamic_cast<CDragGump*>(ItemWindowOf(doll->m_mailbagDrag));
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->m_mailbag);
    EXPECT_EQ(drag->m_width, 20);
    EXPECT_EQ(CurrentDragGump(), nullptr);  // the item drag is another thing
    doll->HandleLButtonUp(91, 10);
    EXPECT_FALSE(doll->m_mailbagPressed);
    drag->m_x = 10;
    drag->m_y = 400;
    drag->HandleLButtonUp(0, 0);
    EXPECT_EQ(ItemWindowOf(doll->m_mailbagDrag), nullptr);
    EXPECT_TRUE(m_sent.empty());
}

// The world view as the mailbag drop sees it: everywhere, taking drops.
struct WorldViewStandIn : CGump {
    WorldViewStandIn() : CGump(0, 0, nullptr, nullptr, 1, 640, 480) {}
    bool IsMapGump() const override { return true; }
    bool IsDropTarget() const override { return true; }
    bool HitTest(std::int32_t, std::int32_t) override { return true; }
};

TEST_F(PaperdollTest, TheMailbagDroppedOnAMobileOfTheWorldViewSendsItsSerialAndNothingElse) {
    auto* view = CreateGump<WorldViewStandIn>(nullptr);
    CPaperdollGump* doll = Dress(*m_player);
    doll->BringToFront(false);
    auto* other = new CMobile(kOther, 400, 0);
    other->PlaceAt(33, 32, 0);
    CObj* under = other;
    TheMapGumpHooks().objectAt = [&under](std::int32_t, std::int32_t) { return under; };
    // The second round puts a worn shirt under the pointer. It is an object but no mobile, so the
    // drag ends without sending anything.
    for (const bool onMobile : {true, false}) {
        under =
            onMobile ? static_cast<CObj*>(other) : static_cast<CObj*>(CObjectManager::FindObj(kShirtSerial));
        m_sent.clear();
        doll->HandleLButtonDown(85, 10);
        doll->HandleMouseDrag(91, 10);
        auto* drag = dynamic_cast<CDragGump*>(ItemWindowOf(doll->m_mailbagDrag));
        ASSERT_NE(drag, nullptr);
        doll->HandleLButtonUp(91, 10);
        drag->m_x = 10;
        drag->m_y = 400;
        drag->HandleLButtonUp(0, 0);
        EXPECT_EQ(ItemWindowOf(doll->m_mailbagDrag), nullptr);
        if (onMobile) {
            // Both serial fields after the id 0xBB carry the mobile it was dropped on, 2, and not
            // the player's own serial, 1.
            EXPECT_EQ(m_sent, (std::vector<Bytes>{Bytes{0xBB, 0, 0, 0, 2, 0, 0, 0, 2}}));
        } else {
            EXPECT_TRUE(m_sent.empty());
        }
    }
    TheMapGumpHooks() = MapGumpHooks{};
    (void)view;
}

TEST_F(PaperdollTest, TheBodyIsRemappedWithTheTablesHue) {
    datagen::WriteEmptyDefs(m_install);
    // The line maps body 300 to body 400 in hue 5, and hue 5 is table entry 4. The expected pixel
    // is the male body's colour passed through the partial-hue span with that entry.
    datagen::WriteDef(m_install, "body.def", "300 {400} 5\n");
    ASSERT_TRUE(DefManager::startup());
    auto* beast = new CMobile(kOther, 300, 0);
    beast->PlaceAt(33, 32, 0);
    CPaperdollGump* doll = Dress(*beast, false);
    std::vector<std::uint16_t> expected(1, 0);
    SetHueIndex(4);
    SpanPartialHueNonZero(expected, std::vector<std::uint16_t>{kBodyColour});
    EXPECT_EQ(FramePixel(*doll, 60, 150), expected[0]);
    DefManager::shutdown();
}

// Every kind of drop target with one item lifted from the bag: what the server is sent, or the
// refusal sound with the item still on the pointer. The bag's window is at (100, 100), the
// player's paperdoll (backpack, no shirt) at (300, 0), the world view under both.
TEST_F(PaperdollTest, TheDropMatrix) {
    CMapGump* view = CreateGump<CMapGump>(nullptr);
    CPaperdollGump* doll = Dress(*m_player, false);
    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    CObj* under = nullptr;
    CDrawItem* spot = nullptr;
    TheMapGumpHooks().objectAt = [&](std::int32_t, std::int32_t) { return under; };
    TheMapGumpHooks().drawItemAt = [&](std::int32_t, std::int32_t, bool) { return spot; };
    // The release point (405, 420) is below the bag's window, which ends at y 280, and below the
    // doll, which ends at 324, so the world view alone can answer.
    constexpr std::int32_t kWorldX = 405, kWorldY = 420;  // over the world view alone
    constexpr std::uint32_t kMob = 0x50, kThing = 0x40000070, kOtherThing = 0x40000071;
    constexpr std::uint32_t kGround = 0xFFFFFFFF;
    const Bytes wear{0x13, 0x40, 0x00, 0x00, 0x20, 0x05, 0x00, 0x00, 0x00, 0x01};
    struct Row {
        const char* target;
        std::uint16_t graphic;  // of the lifted item
        // Runs after the lift, because some rows change the drag itself or move it over the doll.
        // The records are cleared after it, so its own packets and sounds do not count.
        std::function<void(CDragGump&)> arrange;
        std::int32_t x, y;
        std::vector<Bytes> sent;
        bool refused;  // sound 81 and the item kept; else kept only when nothing was sent
    };
    const std::uint16_t apple = datagen::sample::kApple;
    const std::vector<Row> rows = {
        {"nothing drawn under the pointer", apple, nullptr, kWorldX, kWorldY, {}, false},
        {"the ground 4 cells away",
         apple,
         [&](CDragGump&) { spot = Move(kThing, apple, 36, 32); },
         kWorldX,
         kWorldY,
         {},
         true},
        {"the ground 3 cells away, on a bridge",
         apple,
         [&](CDragGump&) { spot = Move(kThing, datagen::sample::kBridge, 35, 30, 2); },
         kWorldX,
         kWorldY,
         {Drop(kApple, 35, 30, 12, kGround)},
         false},
        {"a blocked line",
         apple,
         [&](CDragGump&) {
             // The bridge is the one from the accepted ground drop above, so the column is the
             // sole reason for the refusal.
             spot = Move(kThing, datagen::sample::kBridge, 35, 30, 2);
             Move(kOtherThing, datagen::sample::kColumn, 33, 31);
         },
         kWorldX,
         kWorldY,
         {},
         true},
        {"a mobile",
         apple,
         [&](CDragGump&) { under = Move(kMob, 400, 33, 33); },
         kWorldX,
         kWorldY,
         {Drop(kApple, 0xFFFF, 0xFFFF, 0, kMob)},
         false},
        {"a container on the ground",
         apple,
         [&](CDragGump&) { under = Move(kThing, 3701, 33, 32); },
         kWorldX,
         kWorldY,
         {Drop(kApple, 0xFFFF, 0xFFFF, 0, kThing)},
         false},
        {"a container on the ground too small",
         apple,
         [&](CDragGump& drag) {
             under = Move(kThing, 3702, 33, 32);
             drag.m_width = 109;  // the pouch's area (art 61) is 108 wide
         },
         kWorldX,
         kWorldY,
         {},
         true},
        {"a pile of the same kind",
         apple,
         [&](CDragGump&) { under = Move(kThing, apple, 32, 33, 0, 0, 3); },
         kWorldX,
         kWorldY,
         {Drop(kApple, 32, 33, 0, kThing)},
         false},
        {"a pile of another hue",
         apple,
         [&](CDragGump&) {
             under = Move(kThing, apple, 32, 33, 0, 0, 3);
             // Unlike a stack inside a window, where the drop falls back to the bag, a pile of
             // another hue on the ground refuses the item outright.
             under->m_hue = 7;
         },
         kWorldX,
         kWorldY,
         {},
         true},
        {"the bag's window", apple, nullptr, 200, 200, {Drop(kApple, 95, 95, 0, kBag)}, false},
        {"the bag's window by its edge, clamped",
         apple,
         nullptr,
         102,
         103,
         {Drop(kApple, 44, 65, 0, kBag)},
         false},
        {"the bag out of reach",
         apple,
         [&](CDragGump&) { CObjectManager::FindObj(kBag)->PlaceAt(45, 45, 0); },
         200,
         200,
         {},
         true},
        {"a foreign trade side", apple, [&](CDragGump&) { bag->m_foreignSide = true; }, 200, 200, {}, true},
        {"the paperdoll's backpack",
         apple,
         nullptr,
         kDollX + 90,
         kDollY + 100,
         {Drop(kApple, 0xFFFF, 0xFFFF, 0, kPackSerial)},
         false},
        {"the paperdoll, the shirt's layer free and highlighted",
         kShirt,
         [&](CDragGump&) { DragTo(kDollX + 150, kDollY + 150); },
         kDollX + 150,
         kDollY + 150,
         {wear},
         false},
        {"the paperdoll, the shirt's layer taken",
         kShirt,
         [&](CDragGump&) {
             // The shirt is put on after the lift and before the move over the doll, so no
             // highlight can appear for the taken layer.
             Wear(*m_player, kShirtSerial, kShirt, 5);
             DragTo(kDollX + 150, kDollY + 150);
         },
         kDollX + 150,
         kDollY + 150,
         {},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        AddTo(kApple, row.graphic, kBag, 60, 80);
        ASSERT_NE(bag->ItemAt(61, 81), nullptr);
        CObjectManager::GetObject(bag->ItemAt(61, 81), 0);
        CDragGump* drag = CurrentDragGump();
        ASSERT_NE(drag, nullptr);
        if (row.arrange) row.arrange(*drag);
        m_sent.clear();
        m_sounds.clear();
        ReleaseAt(row.x, row.y);
        EXPECT_EQ(m_sent, row.sent);
        EXPECT_EQ(m_sounds,
                  row.refused ? std::vector<std::int32_t>{kRefuseDropSound} : std::vector<std::int32_t>{});
        // A packet and a finished drag always go together: the item leaves the pointer exactly in
        // the rows that sent something.
        EXPECT_EQ(CurrentDragGump() != nullptr, row.sent.empty());
        // Back to the starting arrangement.
        if (CurrentDragGump() != nullptr) DeleteGump(CurrentDragGump());
        under = nullptr;
        spot = nullptr;
        // Releases what the row created, including a worn shirt, so that the same serials can be
        // used again. The bag's place and its foreign flag are put back too, or the rows after
        // would fail for the wrong reason.
        for (std::uint32_t serial : {kMob, kThing, kOtherThing, kShirtSerial})
            if (CObj* o = CObjectManager::FindObj(serial)) o->Release();
        CObjectManager::FindObj(kBag)->PlaceAt(33, 33, 0);
        bag->m_foreignSide = false;
    }
    TheMapGumpHooks() = MapGumpHooks{};
    DeleteGump(view);
    (void)doll;
}

// Paints a window and its children, each under the ones in front of it, onto a canvas `width`
// pixels wide.
void Paint(const CGump& g, std::int32_t originX, std::int32_t originY, std::vector<std::uint16_t>& canvas,
           std::int32_t width = 640) {
    if (g.m_visible == 0) return;
    const std::int32_t height = static_cast<std::int32_t>(canvas.size()) / width;
    const std::int32_t x0 = originX + g.m_x, y0 = originY + g.m_y;
    if (const PixelBlock* frame = g.CurrentFrame();
        frame != nullptr && frame->width != 0 && frame->height != 0) {
        const std::size_t pitch = frame->pixels.size() / frame->height;
        for (std::int32_t y = 0; y < frame->height; ++y)
            for (std::int32_t x = 0; x < frame->width; ++x) {
                const std::uint16_t px = frame->pixels[static_cast<std::size_t>(y) * pitch + x];
                if (px != 0 && x0 + x >= 0 && x0 + x < width && y0 + y >= 0 && y0 + y < height)
                    canvas[static_cast<std::size_t>((y0 + y) * width + x0 + x)] = px;
            }
    }
    std::vector<const CGump*> children;
    for (const CGump* c = g.m_firstChild; c != nullptr; c = c->m_next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) Paint(**it, x0, y0, canvas, width);
}

// The picture the item windows leave, drawn with the sample install's item-window art and fonts
// over a plain ground: the bag with a pouch, an apple (pressed: drawn hovered) and coins, the
// pouch's window, the paperdoll with a shirt carried over it (its preview on the free layer),
// the player's full status window, a docked group of three bars, the amount chooser and the
// last target's and the combatant's bars.
TEST_F(PaperdollTest, ThePictureOfTheItemWindows) {
    std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
    for (datagen::Item& item : datagen::ItemWindowArtItems()) gumps.push_back(std::move(item));
    // The fixture's wearables are drawn with the sample's shirt and a backpack of its own.
    datagen::Item shirt = datagen::PaperdollWornArtItems().front();
    // The sample shirt is renumbered to the picture that the fixture's tile data asks for, 50000 +
    // 100.
    shirt.number = 50000 + kShirtAnimation;
    gumps.push_back(shirt);
    datagen::Picture pack = Solid(190, 240, 0);
    for (std::int32_t y = 120; y < 160; ++y)
        for (std::int32_t x = 140; x < 175; ++x)
            pack.pixels[static_cast<std::size_t>(y * 190 + x)] = kPackColour;
    gumps.push_back(datagen::GumpArtItem(50000 + kPackAnimation, pack));
    datagen::WriteGumpArt(m_install, gumps);
    CDHDCache::shutdown();
    CDHDCache::SetSettings({true, 0, false});
    CDHDCache::SetExiting(false);
    CDHDCache::startup();
    CDHDCache::Init();
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    constexpr std::int32_t W = 800, H = 600;
    // The fixture made a drawing surface of 640 x 480, which is too small for this layout.
    CGumpManager::CreateDrawDC(W, H);

    CContainerGump* bag = OpenBag();
    ASSERT_NE(bag, nullptr);
    bag->m_x = 10;
    bag->m_y = 10;
    AddTo(kPouch, 3702, kBag, 50, 70);
    AddTo(kApple, datagen::sample::kApple, kBag, 120, 120);
    AddTo(kCoins, datagen::sample::kGoldCoin, kBag, 90, 130, 7);
    // Only pressed and not moved, so the apple stays in the bag and is marked as the hovered item.
    // The redraw that follows paints it in that state.
    bag->HandleLButtonDown(125, 125);  // pressed, not moved: the apple shows hovered
    EXPECT_EQ(bag->m_hoverItem, kApple);
    bag->Redraw({0, 0, bag->m_width, bag->m_height});
    CGump* pouch = CGumpManager::OpenGump(CObjectManager::FindObj(kPouch), GetContainerGumpArt(3702), nullptr,
                                          true, false);
    ASSERT_NE(pouch, nullptr);
    pouch->m_x = 10;
    pouch->m_y = 215;

    CPaperdollGump* doll = Dress(*m_player, false);
    CObjectManager::GetObject(AddTo(kShirtSerial, kShirt, kBag, 150, 60), 0);
    DragTo(kDollX + 100, kDollY + 90);
    ASSERT_EQ(doll->m_wearLayer, 5);
    // Draws the doll again so that the blended shirt is in its frame before the picture is taken.
    doll->Rebuild();

    ItemWindowGameWindows windows;
    auto* status = dynamic_cast<CStatusGump*>(CGumpManager::OpenGump(m_player, 8, nullptr, false, true));
    ASSERT_NE(status, nullptr);
    ASSERT_FALSE(status->IsBarForm());
    status->m_x = 10;
    status->m_y = 440;
    StatusRecord record;
    record.name = "Tester";
    record.hitPoints = 25;
    record.maxHitPoints = 30;
    record.mana = 10;
    record.maxMana = 20;
    record.stamina = 30;
    record.maxStamina = 30;
    windows.UpdateStatusWindows(1, record, false);

    std::vector<CStatusGump*> group;
    for (std::uint32_t serial = 2; serial <= 4; ++serial) {
        auto* mobile = new CMobile(serial, 400, 0);
        mobile->PlaceAt(33 + static_cast<std::int32_t>(serial), 32, 0);
        auto* bar = dynamic_cast<CStatusGump*>(CGumpManager::OpenGump(mobile, 8, nullptr, false, true));
        ASSERT_NE(bar, nullptr);
        bar->m_x = 300 + 160 * static_cast<std::int32_t>(serial - 2);
        bar->m_y = 340;
        record.name = serial == 2 ? "orc" : serial == 3 ? "troll" : "ettin";
        // The hits come from the serial, giving 10, 15 and 20 of 30, so the three bars show
        // different fills.
        record.hitPoints = static_cast<std::int32_t>(serial * 5);
        windows.UpdateStatusWindows(serial, record, false);
        group.push_back(bar);
    }
    // The second and third bars dragged against the right side of the one before them.
    for (std::size_t i = 1; i < group.size(); ++i) {
        CStatusGump& bar = *group[i];
        // The offset that would leave the bar 6 pixels short of the one before it, overlapping its
        // right end. On release the docking closes that gap, and the bar must stand exactly at the
        // neighbour's right edge.
        const std::int32_t dx = group[i - 1]->m_x + group[i - 1]->m_barWidth - 6 - bar.m_x;
        bar.HandleLButtonDown(10, 10);
        bar.HandleMouseDrag(10 + dx, 12);
        bar.HandleLButtonUp(10 + dx, 12);
        EXPECT_EQ(bar.m_x, group[i - 1]->m_x + group[i - 1]->m_barWidth);
    }
    ASSERT_EQ(group[0]->Group().size(), 3u);

    auto* chooser = CreateGump<CStackGump>(nullptr, 300, 420, CObjectManager::FindObj(kCoins));
    chooser->HandleKey('4');

    windows.OpenLastTargetGump(2);
    windows.OpenCombatantGump(3);
    // The arguments are the serial, the maximum and the current hits, so the last target's bar is
    // half full.
    windows.UpdateTargetBarHits(2, 10, 5);
    windows.UpdateTargetBarHits(3, 10, 9);
    CTargetGump* last = FindTargetGump(2);
    CTargetGump* combatant = FindTargetGump(3);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(combatant, nullptr);
    last->m_x = 600;
    last->m_y = 430;
    combatant->m_x = 660;
    combatant->m_y = 430;

    // The frame as the gump manager draws it over a plain ground, taken before the pixels
    // under the windows are put back.
    GraphicManager::SetGamePlayWindowSize(W, H);
    // With the ring offset at 0, row y of the picture starts at y times the pitch, which the
    // copying loop below relies on.
    BackBuffer& buffer = GraphicManager::Buffer();
    buffer.ringOffset = 0;
    std::fill(buffer.pixels.begin(), buffer.pixels.end(), datagen::Rgb555(6, 12, 4));
    std::vector<std::uint16_t> canvas;
    // The cursor hook runs during the frame, when the windows are already in the buffer, so it
    // serves as the moment to copy it. The pixels are appended, so the size check after the
    // drawing also shows that the hook ran exactly once.
    GraphicManagerHooks().drawCursor = [&] {
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x)
                canvas.push_back(buffer.pixels[static_cast<std::size_t>(y * buffer.pitch + x)]);
    };
    CGumpManager::DrawAllGumps({0, 0, W, H}, true);
    // The hook captures locals by reference and must not stay set after this test.
    GraphicManagerHooks().drawCursor = nullptr;
    ASSERT_EQ(canvas.size(), static_cast<std::size_t>(W * H));
    EXPECT_EQ(canvas[15 * W + 15], datagen::ContainerArtColour(GetContainerGumpArt(3701)));
    EXPECT_EQ(canvas[(440 + 5) * W + 15], datagen::Rgb555(18, 16, 10)) << "the full status window";
    const plat::Surface16 surface{W, H, W, std::span<std::uint16_t>(canvas)};
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("item_windows"), surface,
                                          plat::PixelFormat::RGB555)
                    .ok());
    DeleteGump(CurrentDragGump());
    // The windows go before the fonts they are drawn with, and the play window size returns to the
    // 640 x 480 that the fixture's surface uses.
    CGumpManager::shutdown();
    FontManager::shutdown();
    GraphicManager::SetGamePlayWindowSize(640, 480);
}

// The other mobile's doll is opened first, to show that it neither takes the saved place nor uses
// it up. The player's doll then opens minimised with (40, 50) as its kept place. Opened a second
// time, it appears full size at the ordinary place, the same as the other doll's.
TEST_F(PaperdollTest, TheRestoredDesktopPlacesThePlayersPaperdollOnceAndNoOtherMobiles) {
    DesktopRecord saved{DesktopType::Paperdoll, 40, 50};
    saved.minimised = 1;
    TheDesktopRestore().Load({saved}, false, 0, false, 0);
    auto* other = new CMobile(kOther, 400, 0);
    other->PlaceAt(33, 32, 0);
    CGump* another = CGumpManager::OpenGump(other, 10, nullptr, false, false);
    ASSERT_NE(dynamic_cast<CPaperdollGump*>(another), nullptr);
    const std::pair fresh{another->m_x, another->m_y};  // where kind 10 puts a paperdoll
    CGump* own = CGumpManager::OpenGump(m_player, 10, nullptr, false, false);
    ASSERT_NE(dynamic_cast<CPaperdollGump*>(own), nullptr);
    EXPECT_TRUE(own->m_minimized);
    EXPECT_EQ((std::pair{own->m_keptX, own->m_keptY}), (std::pair{40, 50})) << "restored there";
    DeleteGump(own);
    own = CGumpManager::OpenGump(m_player, 10, nullptr, false, false);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->m_minimized) << "the saved place is used once";
    EXPECT_EQ((std::pair{own->m_x, own->m_y}), fresh);
    // Loading an empty desktop leaves nothing waiting for later tests.
    TheDesktopRestore().Load({}, false, 0, false, 0);
}

// The picture for 987 is 100 x 100 and the body under it is 100 x 200, both drawn from (8, 19). At
// (60, 150) the overlay has ended and the hued body shows, and at (60, 60) the overlay covers it
// in its plain colour.
TEST_F(PaperdollTest, BodyNineEightySevenLiesOverTheBodyItsFemaleFlagChooses) {
    for (const bool female : {false, true}) {
        auto* mobile = new CMobile(kOther, 987, 0);
        mobile->PlaceAt(33, 32, 0);
        mobile->m_female = female;
        CPaperdollGump* doll = Dress(*mobile, false);
        std::vector<std::uint16_t> under(1, 0);
        SetHueIndex(1001);  // hue 1002
        SpanPartialHueNonZero(under, std::vector<std::uint16_t>{female ? kFemaleBodyColour : kBodyColour});
        EXPECT_EQ(FramePixel(*doll, 60, 150), under[0]) << "female " << female;
        EXPECT_EQ(FramePixel(*doll, 60, 60), kPlainBodyColour) << "the overlay in the body's own hue (none)";
        // The doll and the mobile are both removed so that the second round can use the same
        // serial with the other flag.
        DeleteGump(doll);
        mobile->Release();
    }
}

// Covers the small hit bars for the last target and the combatant. They are opened and updated
// through m_windows, the service that also remembers which mobile is the last target.
class TargetBarTest : public ItemWindowTest {
protected:
    CMobile* Mobile(std::uint32_t serial) {
        auto* mobile = new CMobile(serial, 400, 0);
        mobile->PlaceAt(34, 32, 0);
        return mobile;
    }
    // The expected notice that a mobile's bar was closed: 0xBF, the length 00 09, the subcommand
    // 00 0C and the mobile's serial.
    static Bytes CloseNotice(std::uint32_t serial) {
        return {0xBF,
                0x00,
                0x09,
                0x00,
                0x0C,
                static_cast<std::uint8_t>(serial >> 24),
                static_cast<std::uint8_t>(serial >> 16),
                static_cast<std::uint8_t>(serial >> 8),
                static_cast<std::uint8_t>(serial)};
    }
    std::vector<CTargetGump*> Bars() {
        std::vector<CTargetGump*> bars;
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* bar = dynamic_cast<CTargetGump*>(g)) bars.push_back(bar);
        return bars;
    }
    ItemWindowGameWindows m_windows;
};

// Opening a bar asks the server for the mobile's status. Mobile 2 becomes both last target and
// combatant; when the last target changes to 3, the bar of kind 1 is replaced and the combatant's
// bar of kind 2 stays on mobile 2.
TEST_F(TargetBarTest, OpeningAsksForTheStatusAndANewLastTargetReplacesOnlyItsBar) {
    CMobile* first = Mobile(2);
    CMobile* second = Mobile(3);
    m_windows.OpenLastTargetGump(2);
    EXPECT_EQ(m_sent,
              (std::vector<Bytes>{Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0x00, 0x00, 0x00, 0x02}}));
    m_windows.OpenCombatantGump(2);
    m_windows.OpenLastTargetGump(3);
    const std::vector<CTargetGump*> bars = Bars();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(FindTargetGump(3)->m_kind, 1);
    EXPECT_EQ(FindTargetGump(2)->m_kind, 2);
    EXPECT_EQ(m_windows.LastTargetSerial(), 3u);
    (void)first;
    (void)second;
}

TEST_F(TargetBarTest, FillFollowsHitsAndIsFullWithoutAMaximumOrAboveIt) {
    Mobile(2);
    m_windows.OpenLastTargetGump(2);
    struct Case {
        std::int32_t max, hits, width;
    };
    // The width is 34 * hits / max, rounded down: 5 of 10 gives 17, and 1 of 3 gives 11. With a
    // maximum of 0 there is nothing to divide by and the bar is full, and hits above the maximum
    // are held at 34.
    for (const Case c : {Case{10, 5, 17}, Case{10, 10, 34}, Case{10, 0, 0}, Case{0, 0, 34}, Case{10, 12, 34},
                         Case{3, 1, 11}}) {
        m_windows.UpdateTargetBarHits(2, c.max, c.hits);
        CTargetGump* bar = FindTargetGump(2);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->FillWidth(), c.width) << c.max << " " << c.hits;
        // The filled part ends exactly there.
        if (c.width > 0 && c.width < 34) {
            // The fill covers columns 0 to width - 1. The last filled column must match column 0,
            // and the one after it must differ, which catches an error of one pixel.
            EXPECT_EQ(FramePixel(*bar, c.width - 1, 2), FramePixel(*bar, 0, 2));
            EXPECT_NE(FramePixel(*bar, c.width, 2), FramePixel(*bar, 0, 2));
        }
    }
}

// Releasing the mobile does not close its bar at once. The bar notices at the next update of the
// gump manager, and closes itself then with the usual notice to the server.
TEST_F(TargetBarTest, AVanishedMobilesBarGoesAtTheNextUpdateWithItsCloseNotice) {
    CMobile* mobile = Mobile(2);
    m_windows.OpenCombatantGump(2);
    m_sent.clear();
    mobile->Release();
    CGumpManager::Update();
    EXPECT_TRUE(Bars().empty());
    EXPECT_EQ(FindTargetGump(2), nullptr);
    EXPECT_EQ(m_sent, (std::vector<Bytes>{CloseNotice(2)}));
}

// The close notice tells the server that the client no longer shows the mobile's hits. A status
// bar still shows them here, so closing the target bar must stay silent, though it does reset the
// last target's serial to 0.
TEST_F(TargetBarTest, ClosingSendsNoNoticeWhileAStatusBarShowsTheMobile) {
    CMobile* mobile = Mobile(2);
    m_windows.OpenLastTargetGump(2);
    ASSERT_NE(CGumpManager::OpenGump(mobile, 8, nullptr, false, true), nullptr);
    m_sent.clear();
    m_windows.CloseTargetGump(TargetBar::LastTarget);
    EXPECT_TRUE(Bars().empty());
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_windows.LastTargetSerial(), 0u);
    // No third kind of bar is ever made: closing it finds nothing.
    m_windows.CloseTargetGump(TargetBar::Third);
}

}  // namespace

// The far bag is opened within reach and then moved 13 cells away, so its window is open when the
// check runs. The reach check must close that window and leave the near one, and the bank box is
// closed separately through the number kept for it.
TEST_F(ItemWindowTest, AStepClosesTheBankBoxAndTheContainersOutOfReach) {
    constexpr std::uint32_t kFarBag = 0x40000070;
    CContainerGump* near = OpenBag();
    CContainerGump* far = OpenBag(kFarBag);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    // The numbers are taken while both windows exist. Once a window is closed its pointer is no
    // longer usable, but its number can still be looked up.
    const GumpRef nearRef = near->Ref(), farRef = far->Ref();
    CObjectManager::FindObj(kFarBag)->PlaceAt(45, 45, 0);
    CloseOutOfReachContainerGumps();
    EXPECT_NE(ItemWindowOf(nearRef), nullptr);
    EXPECT_EQ(ItemWindowOf(farRef), nullptr);
    CloseBankBoxGump();  // no bank box open: nothing closes
    EXPECT_NE(ItemWindowOf(nearRef), nullptr);
    // Marks the near bag's window as the bank box. Closing it must also set the number back to 0,
    // so that a later call finds no bank box.
    CContainerGump::bankBox = nearRef;
    CloseBankBoxGump();
    EXPECT_EQ(ItemWindowOf(nearRef), nullptr);
    EXPECT_EQ(CContainerGump::bankBox, 0u);
}

// The cursor: the table and its art ranges, hot spots and pictures from the sample cursor art,
// the tint and the facet colours, choosing the entry from the kind, the direction and the war
// mode, the cursor drawn into the ring and taken out again, and the recorded colour cursor.
#include <memory>

#include "GumpFixture.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/ObjectService.h"
#include "support/datagen/Art.h"
#include "support/datagen/CursorArt.h"
#include "support/datagen/Hues.h"

namespace {

// Only the war flag holds state here; the other calls do nothing or answer false. It starts at
// peace, and a test sets `war` directly to switch the cursor between its peace and war entries.
class WarObjects final : public ObjectService {
public:
    void ExpireSavedBarks() override {}
    void UpdateMovement() override {}
    std::optional<bool> PlayerWarFlag() override { return war; }
    void ApplyPlayerWarFlag(bool w) override { war = w; }
    bool PlayerIsGhost() override { return false; }
    void FreeObjLinkList() override {}
    bool ObjectExists(std::uint32_t) override { return false; }
    bool SetPlayerWalkKey(std::size_t, std::uint32_t) override { return false; }
    bool AddPlayerWalkKey(std::uint32_t) override { return false; }
    bool war = false;
};

class CursorTest : public GumpFixture {
protected:
    // The order matters. The cache is shut down while the sample art and hues are written, then
    // started again so that it reads the new files. LoadCursors comes last because it builds its
    // entries and pictures from that art.
    void SetUp() override {
        GumpFixture::SetUp();
        CDHDCache::shutdown();
        datagen::WriteSampleArt(m_install);
        datagen::WriteSampleHues(m_install);
        StartCache();
        HueManager::startup();
        ServiceHub().objects = &m_objects;
        MouseManager::LoadCursors();
    }
    // The service hub keeps a plain pointer to `m_objects`, so it is cleared before the fixture is
    // destroyed. Shutting the connections down removes what OnMap added, so a later test can again
    // count on having no connection.
    void TearDown() override {
        ServiceHub().objects = nullptr;
        Connections::shutdown();
        GumpFixture::TearDown();
    }
    // The main connection's record on map `map`.
    void OnMap(std::uint8_t map) {
        // Creates the connection on the first call only; a later call just changes the map number
        // of the existing record. Append has to come before the Find below, whose result is used
        // without a check.
        if (!Connections::CurrentConnection()) {
            Connections::CurrentConnection() = std::make_shared<CClientSock>();
            Connections::Append(Connections::CurrentConnection());
        }
        Connections::Find(Connections::CurrentConnection().get())->mapNumber = map;
    }

    // The system's pointer and the mouse point at (x, y), as a mouse move leaves them.
    void MoveTo(std::int32_t x, std::int32_t y) {
        m_session.input().mouseMove(x, y);
        plat::Event event;
        // Empties the event queue, so that the move just made is not left waiting for later code
        // to handle.
        while (m_session.window().pollEvent(event)) {
        }
        MouseManager::SetMousePosition(x, y);
    }

    WarObjects m_objects;
};

TEST_F(CursorTest, TheTableNamesTheArtsOfEachKindInBothModes) {
    // `first` and `last` are art numbers, both inclusive.
    struct Row {
        std::int32_t entry, first, last;
    };
    // Entries 0 to 7 and 8 to 15 share their arts, so 8 repeats 0 and 15 repeats 7. Peace entries
    // lie 23 after the war ones, and so do their arts: entry 17 starts at 0x605C, and entry 40 at
    // 0x605C + 0x17 = 0x6073. Entries 17 and 40 span two arts.
    for (const Row& row : {Row{0, 0x6053, 0x6053}, Row{7, 0x605A, 0x605A}, Row{8, 0x6053, 0x6053},
                           Row{15, 0x605A, 0x605A}, Row{16, 0x605B, 0x605B}, Row{17, 0x605C, 0x605D},
                           Row{18, 0x605E, 0x605E}, Row{20, 0x6060, 0x6060}, Row{22, 0x6062, 0x6062},
                           Row{23, 0x606A, 0x606A}, Row{40, 0x6073, 0x6074}, Row{45, 0x6079, 0x6079}}) {
        SCOPED_TRACE(row.entry);
        EXPECT_EQ(MouseManager::Entry(row.entry).firstArt, row.first);
        EXPECT_EQ(MouseManager::Entry(row.entry).lastArt, row.last);
        EXPECT_EQ(MouseManager::Entry(row.entry).loaded, 1);
    }
}

TEST_F(CursorTest, HotSpotsComeFromTheGreenMarkersAndPicturesLeaveThemOut) {
    EXPECT_EQ(MouseManager::Entry(17).hotX, 1);  // the pointer
    EXPECT_EQ(MouseManager::Entry(17).hotY, 1);
    EXPECT_EQ(MouseManager::Entry(19).hotX, 10);  // the target
    EXPECT_EQ(MouseManager::Entry(19).hotY, 10);
    EXPECT_EQ(MouseManager::Entry(16).hotX, 0);  // an art without a marker
    EXPECT_EQ(MouseManager::Entry(16).hotY, 0);
    // The entry keeps the size of the art itself, 21 wide, while the picture below is cut to an
    // even width.
    EXPECT_EQ(MouseManager::Entry(19).maxWidth, 21);
    EXPECT_EQ(MouseManager::Entry(19).maxHeight, 21);

    // Pictures are counted from art 0x6053, not by entry. Entry 19 uses art 0x605F, which is
    // picture 12; its peace picture is 12 + 23. The first argument of Picture is false for set A
    // and true for set B.
    const datagen::CursorShape target = datagen::SampleCursorShape(12);
    const CursorPicture& picture = MouseManager::Picture(false, 12);
    ASSERT_EQ(picture.width, 20);  // 21 rounded down to even
    ASSERT_EQ(picture.height, 21);
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x) {
            // Row 0 and column 0 carry the markers, so they are blanked, and so is the last
            // column, 19. The bottom row is kept: (10, 20) must match the art, while (10, 0) and
            // (19, 5) must be 0.
            const bool kept = x >= 1 && x < picture.width - 1 && y >= 1;
            EXPECT_EQ(picture.pixels[static_cast<std::size_t>(y * 20 + x)],
                      kept ? target.picture.at(x, y) : 0)
                << x << "," << y;
        }
}

TEST_F(CursorTest, HostileArtGivesEmptyPicturesAndClampedHotSpots) {
    EXPECT_TRUE(MakeCursorPicture(ArtItem{}).Empty());
    const CursorHotSpot none = FindCursorHotSpot(ArtItem{});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    // A marker in row 0 gives the hot spot's x and one in column 0 gives its y. Here they sit at
    // column 280 and row 290, both past 255, so each coordinate must be held at 255.
    datagen::Picture wide{300, 300, std::vector<std::uint16_t>(300 * 300, 0)};
    wide.pixels[280] = kCursorMarker;
    wide.pixels[290 * 300] = kCursorMarker;
    auto art = ArtItem::Parse(datagen::EncodeRleArt(wide));
    ASSERT_TRUE(art.ok());
    const CursorHotSpot hot = FindCursorHotSpot(*art);
    EXPECT_EQ(hot.x, 255);
    EXPECT_EQ(hot.y, 255);
    // A missing cursor art leaves its picture empty and its entry at size 0.
    CDHDCache::shutdown();
    // Writes art files without a single item, so the reload finds no art for any cursor.
    datagen::WriteArt(m_install, std::vector<datagen::Item>{});
    StartCache();
    MouseManager::LoadCursors();
    EXPECT_TRUE(MouseManager::Picture(false, 0).Empty());
    EXPECT_EQ(MouseManager::Entry(0).maxWidth, 0);
    // Enabled first, because a disabled cursor is not drawn and the empty picture would never be
    // reached. The two calls after it have no expectation of their own; they only have to return.
    MouseManager::SetCursorEnabled(true);
    MouseManager::DrawCursor();  // nothing to draw, nothing saved
    MouseManager::RestoreCursorBackground();
}

TEST_F(CursorTest, CombatTintColoursOnlyTheWarPicturesOfSetA) {
    // The tint is applied while the pictures are loaded, so the colour has to be set before
    // LoadCursors runs again.
    Config().combatHueColor = datagen::Rgb555(31, 16, 0);
    MouseManager::LoadCursors();
    const datagen::CursorShape plain = datagen::SampleCursorShape(12);
    const CursorPicture& war = MouseManager::Picture(false, 12);
    const std::uint16_t grey = plain.picture.at(10, 5);
    // The red bits of the grey pixel serve as its brightness, which scales each channel of the
    // tint with the fraction cut off. A brightness of 20 with the tint (31, 16, 0) gives red 20 *
    // 31 / 32 = 19, green 20 * 16 / 32 = 10 and blue 0.
    const std::uint32_t r = grey >> 10 & 31;
    EXPECT_EQ(war.pixels[5 * 20 + 10], static_cast<std::uint16_t>((r * 31 / 32) << 10 | (r * 16 / 32) << 5));
    EXPECT_EQ(MouseManager::Picture(true, 12).pixels[5 * 20 + 10], grey);  // set B untouched
    EXPECT_EQ(MouseManager::Picture(false, 23 + 12).pixels[5 * 20 + 10],
              datagen::SampleCursorShape(23 + 12).picture.at(10, 5));  // the peace pictures too
}

// Set B needs both a map other than 0 and peace mode, so the war flag alone switches back to set
// A.
TEST_F(CursorTest, SetBIsForPeaceOnOtherMapsAndIsRecolouredOnce) {
    EXPECT_FALSE(MouseManager::UsesSetB());  // no connection: map 0
    OnMap(1);
    EXPECT_TRUE(MouseManager::UsesSetB());
    m_objects.war = true;
    EXPECT_FALSE(MouseManager::UsesSetB());
    m_objects.war = false;
    EXPECT_FALSE(MouseManager::FacetColoursMade());
    const std::uint16_t grey = MouseManager::Picture(true, 35).pixels[5 * 20 + 10];
    // A pixel of 0 is blank and would prove nothing about the recolouring.
    ASSERT_NE(grey, 0);
    MouseManager::SetCursorEnabled(true);
    // The first draw with set B in use is what makes the facet colours; the load left the pictures
    // grey.
    MouseManager::DrawCursor();
    MouseManager::RestoreCursorBackground();
    EXPECT_TRUE(MouseManager::FacetColoursMade());
    const std::uint16_t facet = MouseManager::Picture(true, 35).pixels[5 * 20 + 10];
    // HueColor counts hues from 0, hence the - 1. The brightness comes from the pixel's red bits
    // as they were before the recolouring.
    EXPECT_EQ(facet, HueColor(kFacetCursorHue - 1, grey >> 10 & 31));
    // A second pass would take its brightness from pixels already coloured and shift them again,
    // so the call must change nothing.
    MouseManager::MakeFacetCursorColours();  // once only
    EXPECT_EQ(MouseManager::Picture(true, 35).pixels[5 * 20 + 10], facet);
    EXPECT_EQ(MouseManager::Picture(false, 35).pixels[5 * 20 + 10], grey);
}

TEST_F(CursorTest, TheWorldCursorPointsFromTheCentreNearOrFar) {
    // Kind 0 leaves the entry to be chosen from the mouse position.
    MouseManager::SetCursorKind(0);
    struct Case {
        std::int32_t x, y, direction, entry;
    };
    // The play area is 640 x 480: the centre is (320, 240). Peace mode adds 23.
    for (const Case& c :
         {Case{320, 140, 0, 8 + 23}, Case{320, 70, 0, 0 + 23}, Case{420, 240, 2, 10 + 23},
          Case{320, 400, 4, 12 + 23}, Case{100, 240, 6, 6 + 23}, Case{700, 10, -1, 17 + 23}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        MouseManager::SetMousePosition(c.x, c.y);
        EXPECT_EQ(MouseManager::GetMouseDirection(false), c.direction);
        EXPECT_EQ(MouseManager::CurrentEntry(), c.entry);
    }
    MouseManager::SetMousePosition(320, 140);
    EXPECT_TRUE(MouseManager::IsNearCenter());  // 16 * 100^2 < 409601
    MouseManager::SetMousePosition(320, 70);
    EXPECT_FALSE(MouseManager::IsNearCenter());
    EXPECT_EQ(MouseManager::GetMouseDirection(true), 0);
    // In war mode nothing is added to the kind, so 19 stays 19. The size reported is that of the
    // art, 21 wide, not the picture's 20.
    m_objects.war = true;
    MouseManager::SetCursorKind(19);
    MouseManager::SelectCursor();
    EXPECT_EQ(MouseManager::CurrentEntry(), 19);
    std::int32_t w = 0, h = 0;
    MouseManager::GetCursorSize(w, h);
    EXPECT_EQ(w, 21);
    EXPECT_EQ(h, 21);
}

TEST_F(CursorTest, TheMousePointIsThePicturePlusTheHotSpot) {
    // The target's hot spot is (10, 10), so its picture starts at (90, 70) when the mouse is at
    // (100, 80). GetMousePos has to give back the mouse point and not that corner.
    MouseManager::SetCursorKind(19);
    MouseManager::SelectCursor();
    MouseManager::SetMousePosition(100, 80);
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 80);
}

// Drawing the cursor and putting the background back leaves the back buffer as it was, with
// the ring's start anywhere, also where the seam runs through the cursor.
TEST_F(CursorTest, DrawThenRestoreLeavesTheRingUnchangedAtEveryOffset) {
    // A small ring, so that every offset can be tried.
    BackBuffer& buffer = GraphicManager::Buffer();
    // The pixel count must equal pitch times height, as the ring wraps at the end of this store.
    // At (40, 30) the target covers columns 30 to 49 and rows 20 to 40, so it fits without being
    // clipped.
    buffer.pixels.assign(64 * 48, 0);
    buffer.pitch = 64;
    buffer.height = 48;
    const std::size_t total = buffer.pixels.size();
    PaintWorld();
    // A copy of the raw store, independent of the ring's start, so the comparison below also
    // catches a write that landed outside the cursor.
    const std::vector<std::uint16_t> world = buffer.pixels;
    MouseManager::SetCursorEnabled(true);
    MouseManager::SetCursorKind(19);
    MoveTo(40, 30);
    ASSERT_EQ(total, 64u * 48u);
    const CursorPicture& target = MouseManager::Picture(false, 12 + 23);
    std::size_t drawnFrames = 0;
    // The world is not repainted between offsets: each round starts from what the last restore
    // left. That is why the first difference ends the test.
    for (std::size_t offset = 0; offset < total; ++offset) {
        buffer.ringOffset = static_cast<std::uint32_t>(offset);
        MouseManager::DrawCursor();
        // The target's centre (its hot spot) is drawn at the mouse point.
        if (Pixel(40, 30) == target.pixels[10 * 20 + 10]) ++drawnFrames;
        MouseManager::RestoreCursorBackground();
        if (buffer.pixels != world) FAIL() << "ring offset " << offset;
    }
    EXPECT_EQ(drawnFrames, total);
}

TEST_F(CursorTest, TheCursorIsInTheFrameAtItsHotSpotAndOffWhileDisabled) {
    PaintWorld();
    MouseManager::SetCursorKind(17);
    MoveTo(200, 150);
    // Picture 9 is the first art of entry 17, and 23 more gives the peace one.
    const CursorPicture& pointer = MouseManager::Picture(false, 9 + 23);
    MouseManager::DrawCursor();  // disabled: nothing
    // This relies on the painted world having another colour than the pointer at that place.
    EXPECT_NE(Pixel(201, 151), pointer.pixels[2 * 20 + 2]);
    MouseManager::SetCursorEnabled(true);
    MouseManager::DrawCursor();
    // Hot spot (1, 1): picture pixel (2, 2) lies at (201, 151).
    EXPECT_EQ(Pixel(201, 151), pointer.pixels[2 * 20 + 2]);
    MouseManager::RestoreCursorBackground();
    // Once the background is back, no saved area may be left waiting to be restored.
    EXPECT_FALSE(MouseManager::IsCursorDirty());
}

TEST_F(CursorTest, HeadlessRecordsTheColourCursorAndDrawsItsOwn) {
    // The mouse code needs a window to hand its colour cursor to. The headless window records the
    // picture, which the test then reads.
    DisplayWindow().window = &m_session.window();
    MouseManager::SetCursorKind(19);
    MouseManager::SetCursorEnabled(true);
    EXPECT_FALSE(MouseManager::UsesSystemCursor());
    // Read before any DrawCursor: choosing the kind and enabling the cursor are enough to hand the
    // picture over.
    const auto image = m_session.window().cursorImage();
    const CursorPicture& target = MouseManager::Picture(false, 12 + 23);
    EXPECT_EQ(image.pixels, target.pixels);
    EXPECT_EQ(image.size.width, 20);
    EXPECT_EQ(image.size.height, 21);
    EXPECT_EQ(image.hotSpot.x, 10);
    EXPECT_EQ(image.hotSpot.y, 10);
    // A new kind gives a new picture; the same one is not given again.
    const std::uint32_t count = m_session.window().cursorImageCount();
    MouseManager::DrawCursor();
    MouseManager::RestoreCursorBackground();
    EXPECT_EQ(m_session.window().cursorImageCount(), count);
    MouseManager::SetCursorKind(17);
    MouseManager::DrawCursor();
    MouseManager::RestoreCursorBackground();
    EXPECT_EQ(m_session.window().cursorImageCount(), count + 1);
    EXPECT_EQ(m_session.window().cursorImage().hotSpot.x, 1);
    // The timer has nothing to do headless.
    MouseManager::CursorTimerProc();
    EXPECT_FALSE(MouseManager::TakeRefreshRequest());
    // 500 is the answer until the window is given a time of its own; after that the window's value
    // is used.
    EXPECT_EQ(MouseManager::GetDoubleClickTime(), 500u);
    m_session.window().setDoubleClickTimeMs(300);
    EXPECT_EQ(MouseManager::GetDoubleClickTime(), 300u);
}

}  // namespace

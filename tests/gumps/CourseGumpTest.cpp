// The course window: its picture, adding and inserting points with a click, the pin drag and
// its drop inside or outside, server edits and closing in the middle of a drag, and 0x56.
#include "shared/base/gumps/CourseGump.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/objects.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Hues.h"
#include "support/datagen/Multimap.h"
#include "support/harness/Png.h"
#include "world/ObjectFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Plot and the packets written out below carry this serial as the bytes 40 00 00 30, so they have
// to change with it.
constexpr std::uint32_t kMapSerial = 0x40000030;
constexpr std::uint16_t kPinColour = datagen::kCoursePinColour;

// Each test starts with a map object and its open course window, not yet editable. Input goes
// straight to the window's handlers, and the results are read from the map's list of points, the
// recorded packets and the pixels of the window's first frame.
class CourseGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        datagen::WriteSampleFonts(m_install);
        datagen::WriteSampleHues(m_install);
        datagen::WriteSampleMultimap(m_install);
        std::vector<datagen::Item> arts = datagen::CourseMapArtItems();
        // This art stands for a map that is not 5021: its 120 x 90 size is checked against the
        // window that shows it.
        arts.push_back(datagen::GumpArtItem(5100, datagen::SolidShape(120, 90, 0x1111)));
        datagen::WriteGumpArt(m_install, arts);
        // The data files are all written by now; the cache starts afresh on them before fonts,
        // hues and windows are brought up.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        // With a clock moved by hand, the wait that tells a click from a double click passes
        // without any real delay.
        plat::installClock(&m_ticks);
        HueManager::startup();
        FontManager::startup();
        CGumpManager::startup();
        RegisterItemWindows();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        // The packet is lent for the length of the call, so its bytes are copied out. Failed
        // packets are not recorded.
        TheItemWindowHooks().send = [this](const velmor::Result<Packet>& p) {
            if (p.ok()) m_sent.emplace_back(p->bytes().begin(), p->bytes().end());
        };
        m_map = dynamic_cast<CMapObj*>(Move(kMapSerial, static_cast<std::uint16_t>(datagen::sample::kMap)));
        ASSERT_NE(m_map, nullptr);
        // The last two numbers are the size of the map area, 200 x 100. The window adds its frame
        // to them: 24 pixels on the left and 31 on top, 44 and 61 in all.
        m_gump = OpenCourseGump(*m_map, 5021, {0, 0, 5120, 4096, 200, 100});
        ASSERT_NE(m_gump, nullptr);
    }
    void TearDown() override {
        // The windows go first, while the map, hooks, fonts and clock they may still use are in
        // place.
        CGumpManager::shutdown();
        MouseManager::shutdown();
        TheItemWindowHooks() = ItemWindowHooks{};
        FontManager::shutdown();
        HueManager::shutdown();
        // The clock is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture dies.
        plat::installClock(nullptr);
        ObjectFixture::TearDown();
    }
    // This stands in for the server's permission to edit. Packets sent so far are dropped, so a
    // test counts from zero afterwards.
    void Grant() {
        m_gump->SetEditable(true);
        m_sent.clear();
    }
    // A release alone does not complete a click, because a second press might follow. The clock is
    // moved one tick past the double-click time, and the mouse tick then lets the click take
    // effect.
    void Click(std::int32_t x, std::int32_t y) {
        m_gump->HandleLButtonDown(x, y);
        m_gump->HandleLButtonUp(x, y);
        m_ticks.advance(MouseManager::GetDoubleClickTime() + 1);
        m_gump->HandleMouseTick();
    }
    // The list is replaced behind the window's back and nothing is sent, so the count has to be
    // set to match and the window told to redraw. Points are in window pixels, frame included.
    void Course(std::vector<CoursePoint> points) {
        m_map->m_course = std::move(points);
        m_map->m_pointCount = static_cast<std::int32_t>(m_map->m_course.size());
        m_gump->Redraw();
    }
    // There is no range check: x and y must lie inside the window, which is 244 x 161 for the one
    // made in SetUp.
    std::uint16_t Pixel(std::int32_t x, std::int32_t y) const {
        const PixelBlock& frame = *m_gump->m_frames[0];
        return frame.pixels[static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)];
    }
    static Bytes Plot(std::uint8_t action, std::uint8_t position, std::int32_t x, std::int32_t y) {
        // The wire counts from the corner of the map area, not of the window: (50, 50) goes out as
        // (26, 19), or 00 1A 00 13. A point of (0, 0) wraps round to FF E8 FF E1, which the
        // packets without a point carry.
        const auto px = static_cast<std::uint16_t>(x - 24), py = static_cast<std::uint16_t>(y - 31);
        return {0x56,
                0x40,
                0x00,
                0x00,
                0x30,
                action,
                position,
                static_cast<std::uint8_t>(px >> 8),
                static_cast<std::uint8_t>(px),
                static_cast<std::uint8_t>(py >> 8),
                static_cast<std::uint8_t>(py)};
    }

    plat::ManualClock m_ticks{5000};
    std::vector<Bytes> m_sent;
    CMapObj* m_map = nullptr;
    // This pointer dangles once the window is deleted or a second one is opened for the same map.
    CCourseGump* m_gump = nullptr;
};

TEST_F(CourseGumpTest, TheFramedMapIsSizedByItsAreaWithLandFromTheOverviewAndButtons) {
    EXPECT_EQ(m_gump->m_width, 244);
    EXPECT_EQ(m_gump->m_height, 161);
    EXPECT_EQ(CourseGumpOf(*m_map), m_gump);
    EXPECT_EQ(m_gump->m_frames[1]->width, 40);
    EXPECT_EQ(m_gump->m_frames[1]->pixels[0], 0x1414);
    // The sample overview (64 x 32) has land in its left half only; each of its pixels falls
    // on area pixel (c x 800 >> 8, r x 800 >> 8): map pixel (6, 16) on (18, 50).
    EXPECT_NE(Pixel(24 + 18, 31 + 50), Pixel(24 + 156, 31 + 50));
    // Column 6 of the overview falls on 18 and column 7 on 21 (7 x 800 >> 8), so 19 lies between
    // two painted pixels and still shows the same as the right half.
    EXPECT_EQ(Pixel(24 + 19, 31 + 50), Pixel(24 + 156, 31 + 50));
    ASSERT_NE(m_gump->m_clearButton, nullptr);
    EXPECT_EQ(m_gump->m_clearButton->m_x, 244 / 2 - 55);
    EXPECT_EQ(m_gump->m_clearButton->m_y, 161 - 24);
    EXPECT_EQ(m_gump->m_clearButton->m_visible, 0);
    // The edit button starts at x 52, goes to 107 while editing is granted and to 112 once it is
    // withdrawn, so it does not return to its first place.
    EXPECT_EQ(m_gump->m_editButton->m_x, 244 / 2 - 70);
    // Art 5021 stands in the bottom-right corner.
    EXPECT_EQ(Pixel(244 - 10 - 26, 161 - 10 - 34), 0x03E0);

    m_gump->SetEditable(true);
    EXPECT_EQ(m_gump->m_clearButton->m_visible, 1);
    EXPECT_EQ(m_gump->m_editButton->m_currentFrame, 1);
    EXPECT_EQ(m_gump->m_editButton->m_x, 244 / 2 - 15);
    m_gump->SetEditable(false);
    EXPECT_EQ(m_gump->m_clearButton->m_visible, 0);
    EXPECT_EQ(m_gump->m_editButton->m_x, 244 / 2 - 10);
}

TEST_F(CourseGumpTest, AnotherArtIsShownAsItStands) {
    CCourseGump* plain = OpenCourseGump(*m_map, 5100, {0, 0, 100, 100, 50, 50});
    ASSERT_NE(plain, nullptr);
    // Any frame would make the window larger than its 50 x 50 area by 44 and 61; here the size is
    // that of the art alone.
    EXPECT_EQ(plain->m_width, 120);
    EXPECT_EQ(plain->m_height, 90);
    EXPECT_EQ(CourseGumpOf(*m_map), plain);  // the older window went
    // An area of 65535 x 65535 is refused with null.
    EXPECT_EQ(OpenCourseGump(*m_map, 5021, {0, 0, 100, 100, 65535, 65535}), nullptr);
}

TEST_F(CourseGumpTest, PinsAndLinesAreDrawnAndLinesStayInsideTheImage) {
    // 0xFFF0 is taken as -16, so the line from (120, 60) runs left across the whole row and over
    // the first pin. That pin still shows its own colour, so pins lie on top of lines.
    Course({{60, 60}, {120, 60}, {0xFFF0, 60}});
    EXPECT_EQ(Pixel(60, 60), kPinColour);
    EXPECT_EQ(Pixel(90, 60), 0x7FFF);  // the white line between the first two pins
    EXPECT_EQ(Pixel(30, 60), 0x7FFF);  // the line to a point left of the image is clipped
}

TEST_F(CourseGumpTest, ClicksAddPointsOnlyWhileEditingIsGranted) {
    Click(50, 50);
    EXPECT_TRUE(m_map->m_course.empty());
    EXPECT_TRUE(m_sent.empty());
    Grant();
    Click(50, 50);
    ASSERT_EQ(m_sent.size(), 1u);
    // Action 1 adds a point; a click with no line near it goes to the end of the list, here
    // position 0.
    EXPECT_EQ(m_sent[0], Plot(1, 0, 50, 50));
    ASSERT_EQ(m_map->m_course.size(), 1u);
    // A double click adds nothing.
    m_gump->HandleLButtonDown(150, 80);
    m_gump->HandleLButtonUp(150, 80);
    m_gump->HandleLButtonDown(150, 80);
    m_gump->HandleLButtonUp(150, 80);
    // The wait is run out here as well, to show that the first of the two presses is not acted on
    // late.
    m_ticks.advance(MouseManager::GetDoubleClickTime() + 1);
    m_gump->HandleMouseTick();
    EXPECT_EQ(m_map->m_course.size(), 1u);
    // A quick click on a pin appends at the press point once the wait is over.
    Click(50, 50);
    EXPECT_EQ(m_map->m_course.size(), 2u);
}

TEST_F(CourseGumpTest, AClickNearASegmentInsertsItsMidpointAndFiftyPointsTakeNoMore) {
    Grant();
    Course({{40, 40}, {140, 40}, {140, 120}});
    // The click is 5 pixels below the line from (40, 40) to (140, 40). The new point takes the
    // middle of that line, (90, 40), and not the place clicked; action 2 names position 1, between
    // the two ends.
    Click(101, 45);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0], Plot(2, 1, 90, 40));
    ASSERT_EQ(m_map->m_course.size(), 4u);
    EXPECT_EQ(m_map->m_course[1].x, 90);
    EXPECT_EQ(m_map->m_course[1].y, 40);

    // The marker follows the pointer to the nearest segment's midpoint.
    m_gump->HandleMouseMove(141, 100);
    EXPECT_TRUE(m_gump->m_markerShown);
    EXPECT_EQ(m_gump->m_markerX, 140);
    EXPECT_EQ(m_gump->m_markerY, 80);

    std::vector<CoursePoint> full;
    // Fifty points is the limit. They lie in one row at y 130, so the click at (200, 60) is far
    // from them and the pointer at (55, 131) is right beside them: neither adds a point or shows a
    // marker.
    for (std::uint16_t i = 0; i < 50; ++i) full.push_back({static_cast<std::uint16_t>(30 + i), 130});
    Course(full);
    m_sent.clear();
    Click(200, 60);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_map->m_course.size(), 50u);
    m_gump->HandleMouseMove(55, 131);
    EXPECT_FALSE(m_gump->m_markerShown);
}

TEST_F(CourseGumpTest, APinDroppedInsideMovesItAndOutsideRemovesIt) {
    Grant();
    Course({{40, 40}, {100, 40}, {160, 40}});
    // The press is one pixel off the pin and still takes hold of it.
    m_gump->HandleLButtonDown(100, 41);
    ASSERT_TRUE(m_gump->m_pressedPin.has_value());
    EXPECT_EQ(*m_gump->m_pressedPin, 1);
    m_gump->HandleMouseDrag(100, 60);
    EXPECT_TRUE(m_gump->m_dragging);
    EXPECT_EQ(m_map->m_course.size(), 2u);  // the pin is out of the course while dragged
    EXPECT_TRUE(m_gump->m_hideSegment);
    // A pin in the middle of the course has a neighbour on either side; the pin at an end would
    // have one.
    EXPECT_EQ(m_gump->m_neighbourCount, 2);
    m_gump->HandleMouseDrag(100, 80);
    m_gump->HandleLButtonUp(100, 80);
    ASSERT_EQ(m_sent.size(), 1u);
    // Action 3 moves a point. The two drags send nothing by themselves; the release reports the
    // last place, and the pin goes back to its old position in the list.
    EXPECT_EQ(m_sent[0], Plot(3, 1, 100, 80));
    ASSERT_EQ(m_map->m_course.size(), 3u);
    EXPECT_EQ(m_map->m_course[1].y, 80);
    EXPECT_FALSE(m_gump->m_pressedPin.has_value());
    EXPECT_FALSE(m_gump->m_hideSegment);

    // Dropped outside the window: removed, with no point in the packet.
    m_sent.clear();
    m_gump->HandleLButtonDown(160, 40);
    m_gump->HandleMouseDrag(170, 50);
    // The window is 244 wide, so x 400 is outside it. Action 4 then removes position 2, the last
    // of the three.
    m_gump->HandleLButtonUp(400, 50);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0], (Bytes{0x56, 0x40, 0x00, 0x00, 0x30, 4, 2, 0xFF, 0xE8, 0xFF, 0xE1}));
    EXPECT_EQ(m_map->m_course.size(), 2u);

    // A press off every pin after that leaves none selected: the drag moves the window.
    const std::int32_t x = m_gump->m_x;
    m_gump->HandleLButtonDown(200, 100);
    m_gump->HandleMouseDrag(210, 100);
    EXPECT_EQ(m_gump->m_x, x + 10);
}

TEST_F(CourseGumpTest, AServerEditOrACloseDuringAPinDragPutsThePinBackAndSendsNothing) {
    Grant();
    Course({{40, 40}, {100, 40}, {160, 40}});
    m_gump->HandleLButtonDown(100, 40);
    m_gump->HandleMouseDrag(100, 60);
    ASSERT_EQ(m_map->m_course.size(), 2u);
    // The dragged pin is put back at position 1 before the edit is applied, and the server's point
    // is added after it: 2 + 1 + 1 = 4. Without that order the positions the server names would
    // not match the list.
    m_gump->ApplyServerEdit(1, 0, 30, 100);
    ASSERT_EQ(m_map->m_course.size(), 4u);
    EXPECT_EQ(m_map->m_course[1].x, 100);
    EXPECT_EQ(m_map->m_course[1].y, 40);
    EXPECT_FALSE(m_gump->m_pressedPin.has_value());
    EXPECT_FALSE(m_gump->m_nodeAfterPin.has_value());
    // The edit has let go of the pin, so the release that ends the drag has nothing left to drop.
    m_gump->HandleLButtonUp(100, 90);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_map->m_course.size(), 4u);

    // A server edit naming a position past the list changes nothing.
    m_gump->ApplyServerEdit(4, 30, 0, 0);
    EXPECT_EQ(m_map->m_course.size(), 4u);

    // Closed mid-drag: the pin returns and only the end of editing is sent.
    m_gump->HandleLButtonDown(160, 40);
    m_gump->HandleMouseDrag(160, 70);
    ASSERT_EQ(m_map->m_course.size(), 3u);
    DeleteGump(m_gump);
    EXPECT_EQ(m_map->m_course.size(), 4u);
    // The map forgets its window on closing, so no stale reference to it remains there.
    EXPECT_EQ(m_map->m_courseGump, 0u);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0], (Bytes{0x56, 0x40, 0x00, 0x00, 0x30, 6, 0, 0xFF, 0xE8, 0xFF, 0xE1}));
}

TEST_F(CourseGumpTest, TheButtonsClearTheCourseAndAskForEditing) {
    // Action 6 asks the server to switch editing; Grant below plays the part of the answer.
    m_gump->ToggleEdit();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0], (Bytes{0x56, 0x40, 0x00, 0x00, 0x30, 6, 0, 0xFF, 0xE8, 0xFF, 0xE1}));
    Grant();
    Course({{40, 40}, {100, 40}});
    m_gump->ClearCourse();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0], (Bytes{0x56, 0x40, 0x00, 0x00, 0x30, 5, 0, 0xFF, 0xE8, 0xFF, 0xE1}));
    // Action 5 is sent and the list emptied at once, without waiting for an answer.
    EXPECT_TRUE(m_map->m_course.empty());
}

TEST_F(CourseGumpTest, LeavesAPictureWithTheOverviewPinsLinesAndTheMarker) {
    Grant();
    Course({{40, 50}, {110, 45}, {150, 100}, {80, 110}});
    // This pixel is clear of the pins and lines and is read before the marker is drawn, for
    // comparison with the marker's colour below.
    const std::uint16_t before = Pixel(115, 73);
    m_gump->HandleMouseMove(131, 73);  // near the second segment: its midpoint is marked
    ASSERT_TRUE(m_gump->m_markerShown);
    EXPECT_EQ(m_gump->m_markerX, 130);
    // The middle of (110, 45) and (150, 100) is (130, 72.5), and the half is cut off.
    EXPECT_EQ(m_gump->m_markerY, 72);
    EXPECT_NE(Pixel(m_gump->m_markerX, m_gump->m_markerY), before);
    EXPECT_EQ(Pixel(40, 50), kPinColour);
    PixelBlock& frame = *m_gump->m_frames[0];
    // The frame's pixels follow the screen's format, so the writer has to be told which of the two
    // it is or the colours would come out wrong.
    const plat::PixelFormat format =
        GraphicManager::SurfaceIs565() ? plat::PixelFormat::RGB565 : plat::PixelFormat::RGB555;
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("course_map"),
                                          plat::Surface16{frame.width, frame.height, frame.width, frame.pixels},
                                          format)
                    .ok());
}

}  // namespace

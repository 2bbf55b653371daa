// The object picker: the entry at a point, the animated scroll and where it stops, the click
// machine's double click, and the one answer every way of closing it sends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/base/gumps/ObjPickerGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/InputControl.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Art.h"
#include "support/datagen/Fonts.h"
#include "ui/GumpFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::HexBytes;

// Item art is stored this far above the item's own graphic, so the art written as kItem + 10 is
// what an entry with graphic 10 shows.
constexpr std::int32_t kItem = 0x4000;

// Runs the picker against art of known widths and a client socket that is not connected, so
// whatever the picker sends stays in the send buffer, where Sent() reads it.
class ObjPickerTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        // Graphics 10, 11 and 12 are 30, 20 and 9 wide; 20 + w is w wide for w = 1..9.
        std::vector<datagen::Item> art{{kItem + 10, datagen::EncodeRleArt(datagen::GreyRampShape(30, 40)), 0},
                                       {kItem + 11, datagen::EncodeRleArt(datagen::GreyRampShape(20, 20)), 0},
                                       {kItem + 12, datagen::EncodeRleArt(datagen::GreyRampShape(9, 60)), 0}};
        // The scroll test opens graphic 20 + w for these widths, so a step that overshoots a
        // narrow entry shows up as a scroll without an end.
        for (std::int32_t w = 1; w <= 9; ++w)
            art.push_back({kItem + 20 + w, datagen::EncodeRleArt(datagen::GreyRampShape(w, 10)), 0});
        datagen::WriteArt(m_install, art);
        UseGumpArt({datagen::GumpArtItem(kObjPickerArt, datagen::PanelShape(300, 130, 0x2108))});
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        Connections::shutdown();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }
    CObjPickerGump* Open(std::vector<std::uint16_t> graphics) {
        std::vector<PickerEntry> entries;
        // The hue is the graphic plus 100, so graphic 11 must come back with hue 111 (0x6F) and a
        // mixed-up pair shows in the answer.
        for (std::uint16_t g : graphics) entries.push_back({g, static_cast<std::uint16_t>(g + 100), "item"});
        // The ids 0x51 and 6 are echoed at the head of the answer, as 00000051 and 0006.
        return CreateGump<CObjPickerGump>(nullptr, 0, 0, "Pick one", 0x51u, std::uint16_t{6}, entries);
    }
    std::string Sent() const {
        // Reading does not empty the buffer, so a second call returns the earlier answers as well.
        return HexBytes(Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()));
    }

    std::shared_ptr<CClientSock> m_client;
};

TEST_F(ObjPickerTest, TheEntryAtAPoint) {
    // The entry without art still keeps its index: graphic 12 is entry 3, not 2. At x 95 the
    // hovering flag decides between the two, giving 2 with it and 3 without.
    CObjPickerGump* p = Open({10, 11, 99, 12});  // 99 has no art at all
    struct Case {
        std::int32_t x, y;
        bool hovering;
        std::int32_t entry;
    } cases[] = {
        {40, 60, true, -1},  {41, 60, true, 0},  {69, 60, true, 0},  {70, 60, true, -1},
        {71, 60, true, 1},   {95, 60, true, 2},  {95, 60, false, 3}, {140, 60, true, 3},
        {200, 60, true, -1}, {50, 46, true, -1}, {50, 92, true, -1}, {258, 60, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p->EntryAt(c.x, c.y, c.hovering), c.entry) << c.x << "," << c.y << " " << c.hovering;
    p->HandleMouseMove(75, 60);
    EXPECT_EQ(p->m_hovered, 1);
    EXPECT_EQ(p->m_label->m_text, "item");
}

TEST_F(ObjPickerTest, ScrollsEndForEveryWidthAndStopAtTheEnds) {
    for (std::uint16_t w = 1; w <= 9; ++w) {
        CObjPickerGump* p = Open({static_cast<std::uint16_t>(20 + w), 10});
        p->ScrollRight();
        int frames = 0;
        // The bound of 100 frames turns a scroll that does not end into a failed expectation
        // instead of a hang.
        while (p->m_scrolling && frames < 100) {
            EXPECT_EQ(p->EntryAt(45, 60, true), -1);  // no hovering while it moves
            p->Update();
            ++frames;
        }
        EXPECT_FALSE(p->m_scrolling) << "width " << w;
        EXPECT_EQ(p->m_firstShown, 1);
        p->ScrollRight();  // the last entry is first: nothing
        EXPECT_FALSE(p->m_scrolling);
        p->ScrollLeft();
        for (frames = 0; p->m_scrolling && frames < 100; ++frames) p->Update();
        EXPECT_FALSE(p->m_scrolling) << "width " << w;
        EXPECT_EQ(p->m_firstShown, 0);
        p->ScrollLeft();  // the first entry is first: nothing
        EXPECT_FALSE(p->m_scrolling);
        // The picker is deleted here so that the next width does not start with it still open.
        DeleteGump(p);
    }
}

TEST_F(ObjPickerTest, ADoubleClickChoosesWithTheReceivedGraphicAndHue) {
    CObjPickerGump* p = Open({10, 11, 12});
    p->HandleLButtonDown(75, 60);
    p->HandleLButtonUp(75, 60);
    // The clock has not moved since the first click, so this press counts as the second half of a
    // double click. x 75 hits index 1, which is sent counted from one as 0002, since 0 stands for
    // nothing chosen.
    p->HandleLButtonDown(75, 60);
    p->HandleLButtonUp(75, 60);
    // entry 2, graphic 11, hue 111
    EXPECT_EQ(Sent(),
              "7D00000051000600020"
              "00B006F");
}

TEST_F(ObjPickerTest, EveryOtherWayOutAnswersNothingChosenOnce) {
    Open({10})->HandleRButtonUp(5, 5);
    EXPECT_EQ(Sent(), "7D000000510006000000000000");
    Open({10});
    // Closing from outside must answer too. The buffer then holds two answers, one for each
    // picker, so neither was sent twice.
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(Sent(),
              "7D000000510006000000000000"
              "7D000000510006000000000000");
}

TEST_F(ObjPickerTest, AHeldPressChoosesNothing) {
    CObjPickerGump* p = Open({10, 11});
    p->HandleLButtonDown(75, 60);
    // One tick past the double click time makes the next mouse tick treat the press as held, and
    // the release must then reset the click state without an answer.
    m_session.clock().advance(MouseManager::GetDoubleClickTime() + 1);
    p->HandleMouseTick();
    EXPECT_TRUE(p->m_held);
    p->HandleLButtonUp(75, 60);
    EXPECT_EQ(p->m_clickState, 0);
    EXPECT_EQ(Sent(), "");
}

}  // namespace

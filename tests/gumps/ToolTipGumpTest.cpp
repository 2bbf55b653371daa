// The tooltip box: the art check, the width search, the frame, the text, and how it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/MessageBox.h"
#include "shared/base/gumps/ToolTipGump.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "support/DisplayFixture.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"

namespace {

// Builds tooltips directly and checks their measured size, the pixels of their frame and the way
// they are removed. The fixture writes sample fonts and nine frame pieces to the install folder
// and starts the art cache on them, because the constructor checks the art and draws the whole box
// at once. Message boxes are recorded instead of shown and are cleared around each test, so a test
// can count those its own tips raised. The expected size is worked out with the same font
// functions on the same text.
class ToolTipGumpTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        datagen::WriteSampleUnicodeFonts(m_install);
        UseFrame(true);
        CGumpManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        plat::clearRecordedBoxes();
    }
    void TearDown() override {
        CGumpManager::shutdown();
        UnloadUnicodeFont();
        plat::clearRecordedBoxes();
        DisplayFixture::TearDown();
    }
    void UseFrame(bool rightSizes) {
        datagen::WriteGumpArt(m_install, datagen::ToolTipFrameArtItems(rightSizes));
        // The cache is restarted after the files are written, so that a second call within a test,
        // with the wrong sizes, is not answered from art already loaded.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
    }
    static std::uint16_t At(const CGump& g, std::int32_t x, std::int32_t y) {
        // Rows are m_pitch pixels apart, so the index uses the pitch and not the visible width.
        return g.m_frames[0]->pixels[static_cast<std::size_t>(y * g.m_pitch + x)];
    }
};

TEST_F(ToolTipGumpTest, AOneWordTipWidensInStepsOfSixteenToTwiceItsHeight) {
    const char16_t* word = u"Ok";
    ToolTipGump tip(0, 0, word);
    // Measuring works on the currently selected font, so the tooltip's font has to be chosen
    // before any width is taken.
    UnicodeSetFont(Config().toolTipFont);
    const std::int32_t first = UnicodeFirstWordWidth(word);
    std::int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfoWrap(word, first, w, h, third);
    // The search starts at the width of the first word and grows by 16 until the whole-number
    // ratio to the height reaches 2. With a first width of 18 and a height of 20 the ratios are
    // 18/20 = 0, 34/20 = 1 and 50/20 = 2, so it stops at 50. The height is not measured again on
    // the way.
    std::int32_t W = first;
    while (W / h < 2) W += 16;
    std::int32_t fw = 0, fh = 0;
    UnicodeCalcInfoWrap(word, W, fw, fh, third);
    EXPECT_GT(W, first);  // the search took some steps
    EXPECT_EQ(tip.m_textWidth, fw + 2);
    EXPECT_EQ(tip.m_textHeight, fh + 2);
    // The measured text gains 2 pixels, then 4 on each side for the frame, so 10 in all.
    EXPECT_EQ(tip.m_width, fw + 10);
    EXPECT_EQ(tip.m_height, fh + 10);
    EXPECT_EQ(plat::recordedBoxCount(), 0u);
}

TEST_F(ToolTipGumpTest, TheFramePiecesStandAroundTheTextAndTheTextIsOutlined) {
    ToolTipGump tip(0, 0, u"A long tooltip of several words for the frame");
    // The left and top pieces take 4 pixels, so the right and bottom ones begin just after the
    // text area.
    const std::int32_t right = 4 + tip.m_textWidth, bottom = 4 + tip.m_textHeight;
    EXPECT_EQ(At(tip, 0, 0), datagen::ToolTipPieceColour(0));
    EXPECT_EQ(At(tip, 5, 0), datagen::ToolTipPieceColour(1));
    EXPECT_EQ(At(tip, right, 0), datagen::ToolTipPieceColour(2));
    EXPECT_EQ(At(tip, 0, 5), datagen::ToolTipPieceColour(3));
    EXPECT_EQ(At(tip, right, 5), datagen::ToolTipPieceColour(5));
    EXPECT_EQ(At(tip, 0, bottom), datagen::ToolTipPieceColour(6));
    EXPECT_EQ(At(tip, 5, bottom), datagen::ToolTipPieceColour(7));
    EXPECT_EQ(At(tip, right, bottom), datagen::ToolTipPieceColour(8));
    const auto& px = tip.m_frames[0]->pixels;
    // Glyph shapes decide the exact counts, so the test asks for more than 10 pixels each of text,
    // outline (value 1) and the middle piece.
    EXPECT_GT(std::count(px.begin(), px.end(), static_cast<std::uint16_t>(Config().toolTipTextColor)), 10);
    EXPECT_GT(std::count(px.begin(), px.end(), std::uint16_t{1}), 10);
    EXPECT_GT(std::count(px.begin(), px.end(), datagen::ToolTipPieceColour(4)), 10);
}

TEST_F(ToolTipGumpTest, WrongArtSizesAreToldInABoxAndTheTipIsBuiltAnyway) {
    UseFrame(false);
    ToolTipGump tip(0, 0, u"Hi");
    // Stops the test here if no box was recorded, since the next lines read entry 0.
    ASSERT_EQ(plat::recordedBoxes().size(), 1u);
    EXPECT_EQ(plat::recordedBoxes()[0].text, "Gump Tooltip art is wrong size!");
    EXPECT_EQ(plat::recordedBoxes()[0].caption, "ToolTipGump::ToolTipGump:");
    // The frame and margin alone make 10, so anything wider shows that the text was still
    // measured.
    EXPECT_GT(tip.m_width, 10);
}

TEST_F(ToolTipGumpTest, TheTipGoesOnLeavingAndOnARightClick) {
    RegisterToolTipGump();
    for (const bool rightClick : {false, true}) {
        // Ownership leaves the unique_ptr because the tip deletes itself when it goes; the test
        // must not delete it again.
        CGump* tip = std::make_unique<ToolTipGump>(0, 0, u"Hello").release();
        tip->AddTo(nullptr);
        CGumpManager::toolTipGump = tip;
        if (rightClick)
            tip->HandleRButtonUp(1, 1);
        else
            tip->HandleMouseMoveAway();
        EXPECT_EQ(CGumpManager::firstGump, nullptr);
        // The manager's pointer must be cleared along with the list, or it would still point to
        // the deleted tip.
        EXPECT_EQ(CGumpManager::toolTipGump, nullptr);
    }
    GumpFactoryTable().toolTip = nullptr;
}

TEST_F(ToolTipGumpTest, AGumpWithoutATextNumberReportsItsArtId) {
    CGump plain(0, 0, nullptr, nullptr, 1, 10, 10);
    plain.m_artId = 2435;
    // Without a text number of its own the gump answers with its art number; once m_tooltip is
    // set, that number wins.
    EXPECT_EQ(plain.GetTooltip(0, 0), 2435);
    plain.m_tooltip = 1061000;
    EXPECT_EQ(plain.GetTooltip(0, 0), 1061000);
}

TEST_F(ToolTipGumpTest, HostileTextsMakeABoundedBox) {
    std::u16string longText(2000, u'x');
    ToolTipGump tall(0, 0, longText.c_str());
    EXPECT_LE(tall.m_width, 4096 + 10);
    const std::u16string oneWord(20000, u'W');  // wider than a frame can be
    ToolTipGump word(0, 0, oneWord.c_str());
    EXPECT_LE(word.m_width, 4096 + 10);
    // Even when the text is cut to fit, the pixel buffer must match the reported size exactly.
    EXPECT_EQ(word.m_frames[0]->pixels.size(),
              static_cast<std::size_t>(word.m_width) * static_cast<std::size_t>(word.m_height));
    // Control characters and two unpaired surrogates: a high half without its low one, and a low
    // half alone.
    const std::u16string odd{u'\u0001', u'\u0002', char16_t(0xD800), u' ', char16_t(0xDFFF)};
    ToolTipGump controls(0, 0, odd.c_str());
    ToolTipGump empty(0, 0, u"");
    EXPECT_GT(empty.m_width, 0);
}

}  // namespace

// The help-text popup: its parts inside a size raised to fit them, the text in the popup
// colour, the drag that a sticky popup remembers; and the language rule of object help texts.
#include "GumpFixture.h"
#include "HtmlFixture.h"
#include "shared/base/resources/Directives.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CHelpTextGump.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/ChatScrollBar.h"

namespace {

// Borders 6 high across and 4 wide down; the bar (art 252) is 10 wide.
class HelpTextGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        LoadHtmlTestFonts(m_fonts);
        UseGumpArt({datagen::GumpArtItem(kHelpBorderAcrossArt, datagen::SolidShape(20, 6, 0x0155)),
                    datagen::GumpArtItem(kHelpBorderDownArt, datagen::SolidShape(4, 20, 0x02AA))});
        CHelpTextGump::stickyPlace.reset();
        ForgetHelpTextLanguageCheck();
    }
    void TearDown() override {
        CHelpTextGump::stickyPlace.reset();
        ForgetHelpTextLanguageCheck();
        GumpFixture::TearDown();
        UnloadUnicodeFont();
    }
    static CHelpTextGump* Open(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               std::u16string_view text) {
        // The popup joins the manager's list, which owns it from then on.
        return std::make_unique<CHelpTextGump>(x, y, w, h, text).release();
    }
    std::vector<std::uint8_t> m_fonts[3];
};

TEST_F(HelpTextGumpTest, HostileTinySizeIsRaisedToFitEveryPart) {
    CHelpTextGump* popup = Open(10, 10, 0, -5, u"help");
    EXPECT_EQ(CGumpManager::helpTextGump, popup);
    EXPECT_EQ(popup->m_width, 2 * 4 + 10 + 1);
    EXPECT_EQ(popup->m_height, 2 * 6 + 1);
    EXPECT_EQ(popup->m_textBox->m_x, 14);
    EXPECT_EQ(popup->m_textBox->m_y, 6);
    EXPECT_EQ(popup->m_textBox->m_width, 1);
    EXPECT_EQ(popup->m_textBox->m_height, 1);
    for (ChatBorder* border : popup->m_borders) {
        EXPECT_GE(border->m_width, 1);
        EXPECT_GE(border->m_height, 1);
    }
    EXPECT_EQ(popup->m_borders[1]->m_y, 7);
    EXPECT_EQ(popup->m_borders[3]->m_x, 15);
    DrawFrame();
    DeleteGump(popup);
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);
}

TEST_F(HelpTextGumpTest, TextTakesThePopupColourAndScrolls) {
    Config().popupHelpTextColor = 0x7C00;
    // Five words of 20 pixels in a 30-pixel text box: five lines in a box of two.
    CHelpTextGump* popup = Open(10, 10, 48, 48, u"aaaa aaaa aaaa aaaa aaaa");
    ChatTextBox& box = *popup->m_textBox;
    EXPECT_EQ(box.m_width, 30);
    // Text starts 2 pixels in from the box's edge.
    EXPECT_EQ(box.m_frames[0]->pixels[static_cast<std::size_t>(kGlyphTop * box.m_width + 2)], 0x7C00);
    EXPECT_EQ(box.m_frames[0]->pixels[static_cast<std::size_t>(kGlyphTop * box.m_width)], 0);
    EXPECT_EQ(box.ContentHeight(), 90);
    popup->ScrollStep(1, *popup->m_scrollBar);
    EXPECT_EQ(box.m_scroll, 18);
    popup->ScrollTo(100, 100, *popup->m_scrollBar);
    EXPECT_EQ(box.m_scroll, 90 - 36);
    popup->ScrollTo(5, 0, *popup->m_scrollBar);  // a bar without a range leaves the view
    EXPECT_EQ(box.m_scroll, 90 - 36);
}

TEST_F(HelpTextGumpTest, DragMovesAndStickyPopupsReopenThere) {
    CHelpTextGump* popup = Open(100, 100, 80, 40, u"x");
    popup->m_borders[0]->HandleLButtonDown(5, 2);  // the top border passes the press on
    popup->m_borders[0]->HandleMouseDrag(25, 12);
    popup->HandleLButtonUp(0, 0);
    EXPECT_EQ(popup->m_x, 120);
    EXPECT_EQ(popup->m_y, 110);
    DeleteGump(popup);

    EXPECT_EQ(Open(300, 300, 80, 40, u"x")->m_x, 300);  // not sticky
    DeleteGump(CGumpManager::helpTextGump);
    Config().popupHelpSticky = true;
    CHelpTextGump* sticky = Open(300, 300, 80, 40, u"x");
    EXPECT_EQ(sticky->m_x, 120);
    EXPECT_EQ(sticky->m_y, 110);
}

TEST_F(HelpTextGumpTest, LanguageDecidesObjectHelpUnlessConfigured) {
    struct Case {
        const char* code;
        const char* configured;  // null: not in the configuration
        bool enabled;
    };
    for (const Case& c : {Case{"enu", nullptr, false}, Case{"deu", nullptr, true}, Case{"deu", "off", false},
                          Case{"enu", "on", true}}) {
        SCOPED_TRACE(c.code);
        ResetConfig();
        ResetConfigRunMarks();
        if (c.configured) ApplyDirective(*FindSetting("PopupHelpEnabled"), c.configured);
        LanguageSources sources;
        const std::string code = c.code;
        sources.systemLanguageCode = [code] { return code; };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        ForgetHelpTextLanguageCheck();
        CheckLanguageForHelpText();
        m_languageStarted = true;
        EXPECT_EQ(Config().popupHelpEnabled, c.enabled);
        // Once per run: a second call changes nothing.
        Config().popupHelpEnabled = !c.enabled;
        CheckLanguageForHelpText();
        EXPECT_EQ(Config().popupHelpEnabled, !c.enabled);
        LanguageManager::shutdown();
    }
}

}  // namespace

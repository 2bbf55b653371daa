// Loading "fonts.mul": the 25 slots, the partial-hue fonts, the verdata patch of a slot, and
// truncated and hostile files that must leave fonts absent instead of read past the end.
#include <gtest/gtest.h>

#include "render/FontFixture.h"
#include "platform/InstallConfig.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/IndexedFiles.h"
#include "support/datagen/Install.h"

namespace {

using FontLoadTest = FontFixture;

// Loads fonts from an install folder through FileManager, where FontLoadTest passes the bytes
// straight to LoadFontsFrom.
class FontStartupTest : public FontFixture {
protected:
    // Runs before the install member is destroyed, so both managers stop while it still exists.
    // The command-line folder is reset so that later tests do not inherit it. The base calls
    // FontManager::shutdown again, which is harmless after the first.
    void TearDown() override {
        FontManager::shutdown();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
        FontFixture::TearDown();
    }
    // The order matters: the folder must be set before FileManager starts, and FontManager loads
    // through FileManager. A test writes its files before calling this.
    void Start() {
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        FontManager::startup();
    }
    datagen::TempInstall install{"fonts"};
};

TEST_F(FontStartupTest, LoadsTheSampleFontsThroughTheFileManager) {
    datagen::WriteSampleFonts(install);
    Start();
    EXPECT_EQ(LogCount("FontManager::startup: starting..."), 1);
    EXPECT_EQ(LogCount("CFont::CFont(): begin."), datagen::kSampleFontCount);
    EXPECT_EQ(LogCount("FontManager::startup: started."), 1);
    // The range goes one past each end of the slots 0..24, so -1 and 25 must be rejected as
    // indexes.
    for (std::int32_t font = -1; font <= 25; ++font) {
        const bool sample = font >= 0 && font < datagen::kSampleFontCount;
        EXPECT_EQ(FontManager::IsValidFont(font), sample) << font;
        // The checks below dereference GetFont, so they run for loaded fonts only.
        if (!sample) continue;
        EXPECT_EQ(FontManager::GetFont(font)->PartialHue(), font <= 3 || font == 7) << font;
        // Every glyph measures as its record in the file says.
        const datagen::BitmapFont& expected = datagen::SampleFont(font);
        for (std::int32_t c = 32; c <= 255; ++c) {
            ASSERT_EQ(FontManager::GetCharWidth(font, c), expected.glyph(c).width) << font << " " << c;
            ASSERT_EQ(FontManager::GetFont(font)->Height(c), expected.glyph(c).height);
            ASSERT_EQ(FontManager::GetFont(font)->Descent(c), expected.glyph(c).descent);
        }
        EXPECT_TRUE(FontManager::IsValidChar(font, 'A'));
        EXPECT_FALSE(FontManager::IsValidChar(font, 31));
        EXPECT_FALSE(FontManager::IsValidChar(font, 256));
        EXPECT_EQ(FontManager::GetCharWidth(font, 300), 0);
    }
    EXPECT_FALSE(FontManager::IsValidChar(25, 'A'));

    // Clearing the log makes the counts below belong to the shutdown alone. The second shutdown
    // must add no line, so its count stays at 1.
    m_log.clear();
    FontManager::shutdown();
    EXPECT_EQ(LogCount("CFont::~CFont()"), datagen::kSampleFontCount);
    EXPECT_EQ(LogCount("FontManager::shutdown: stopped."), 1);
    EXPECT_FALSE(FontManager::IsValidFont(0));
    FontManager::shutdown();
    EXPECT_EQ(LogCount("FontManager::shutdown: stopped."), 1);
}

TEST_F(FontStartupTest, VerdataPatchReplacesAWholeSlot) {
    datagen::WriteSampleFonts(install);
    datagen::BitmapFont patched = CodeFont();
    // 'A' is 9 wide here while 'B' keeps the code font's width of 1, so the two widths together
    // show that the slot took the patch.
    patched.glyph('A') = datagen::SolidGlyph(9, 4, 0, 0x7FFF);
    // The second patch is 677 bytes of value 3. Read as glyph headers they claim 3 x 3 pixels
    // each, 9 * 224 = 2016 in all, more than the patch could hold even at one byte a pixel.
    const std::vector<datagen::Patch> patches = {
        {kVerdataFonts, 4, datagen::EncodeFont(patched), 0},
        {kVerdataFonts, 2, std::vector<std::uint8_t>(3 * 224 + 5, 3), 0},  // glyph pixels missing
    };
    datagen::WriteVerdata(install, patches);
    // The fonts are loaded from the file first; LoadVersionFile then applies the patches over
    // them, which is why a rejected patch can leave the old font in place.
    Start();
    CDHDCache::SetSettings({true, 0, true});
    LoadVersionFile();
    EXPECT_EQ(FontManager::GetCharWidth(4, 'A'), 9);
    EXPECT_EQ(FontManager::GetCharWidth(4, 'B'), 1);
    EXPECT_FALSE(FontManager::GetFont(4)->PartialHue());
    // The broken patch leaves font 2 as the file had it.
    EXPECT_EQ(FontManager::GetCharWidth(2, 'A'), datagen::SampleFont(2).glyph('A').width);
    EXPECT_EQ(LogCount("the patch of font 2 is not a whole font"), 1);
    // The fixture's TearDown does not stop this cache, so the test does.
    CDHDCache::shutdown();
}

TEST_F(FontStartupTest, MissingFileIsFatal) {
    // The call runs in a child process that must end with status 1, so the exit does not take the
    // test program with it. No font file was written to the folder.
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(1), "");
}

// Font slots 0 and 2 hold the code font; the cases cut or corrupt the file after slot 0.
TEST_F(FontLoadTest, TruncatedAndHostileFilesLeaveFontsAbsent) {
    std::vector<std::optional<datagen::BitmapFont>> slots(25);
    slots[0] = CodeFont();
    slots[2] = CodeFont();
    const std::vector<std::uint8_t> whole = datagen::EncodeFontsFile(slots);
    const std::size_t fontBytes = datagen::EncodeFont(*slots[0]).size();
    // A slot is a flag byte followed by its glyphs, or the flag alone when empty. This is
    // therefore the index of slot 2's flag, and the glyph ' ' has its width and height in the two
    // bytes after it.
    const std::size_t slot2 = 1 + fontBytes + 1;  // flag 0, font 0, flag 1 (empty), flag 2
    std::vector<std::uint8_t> hugeGlyph = whole;
    // 255 x 255 is 65025 pixels, while the whole code font has 227, so the claim runs far past the
    // end of the file.
    hugeGlyph[slot2 + 1] = 255;  // glyph ' ' of font 2 claims 255 x 255 pixels
    hugeGlyph[slot2 + 2] = 255;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool font0;
        const char* log;
    };
    auto cut = [&](std::size_t size) {
        return std::vector<std::uint8_t>(whole.begin(), whole.begin() + size);
    };
    // The first cuts end after 2 of the 3 header bytes and after 1 pixel byte. Dropping 30 bytes
    // removes the 22 flags of slots 3..24 and the last 8 bytes of font 2. Fonts read before the
    // break stay loaded.
    const std::vector<Case> cases = {
        {"empty file", {}, false, "ends before font slot 0"},
        {"flag only", {1}, false, "font 0 of 'fonts.mul' is cut short"},
        {"inside a glyph header", cut(1 + 2), false, "font 0 of 'fonts.mul' is cut short"},
        {"inside the pixels", cut(1 + 3 + 1), false, "font 0 of 'fonts.mul' is cut short"},
        {"before slot 2's flag", cut(slot2), true, "ends before font slot 2"},
        {"inside font 2", cut(whole.size() - 30), true, "font 2 of 'fonts.mul' is cut short"},
        {"glyph past the end", hugeGlyph, true, "font 2 of 'fonts.mul' is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        FontManager::LoadFontsFrom(c.bytes);
        EXPECT_EQ(FontManager::IsValidFont(0), c.font0);
        EXPECT_FALSE(FontManager::IsValidFont(2));
        EXPECT_EQ(LogCount(c.log), 1);
        // A fresh window for each case, so the pixel count below covers only these draws. An
        // absent font must return 0 or false and leave no pixel.
        UseRing(0);
        for (std::int32_t font : {0, 2}) {
            if (FontManager::IsValidFont(font)) continue;
            EXPECT_EQ(FontManager::DrawstringBuf(0, 0, font, 0, "text", 50, m_target, All(), 0, 0, false), 0);
            EXPECT_FALSE(FontManager::DrawString(0, 5, font, 0, "text", m_target, All()));
        }
        EXPECT_EQ(PixelsSet(), 0u);
    }
    // The whole file loads after all the rejected ones, so a failed load leaves nothing behind
    // that blocks the next.
    FontManager::LoadFontsFrom(whole);
    EXPECT_TRUE(FontManager::IsValidFont(2));
}

TEST_F(FontLoadTest, GlyphsOfZeroSizeMeasureAndDrawAsTheirRecordSays) {
    datagen::BitmapFont font = CodeFont();
    // Width decides whether a character exists: 'a' has 5 rows but no width and is not valid,
    // while 'b' has no rows but a width of 4 and is.
    font.glyph('a') = datagen::SolidGlyph(0, 5, 0, 0);  // no glyph
    font.glyph('b') = datagen::SolidGlyph(4, 0, 0, 0);  // advance without rows
    std::vector<std::optional<datagen::BitmapFont>> slots(1, font);
    m_file = datagen::EncodeFontsFile(slots);
    FontManager::LoadFontsFrom(m_file);
    EXPECT_FALSE(FontManager::IsValidChar(0, 'a'));
    EXPECT_TRUE(FontManager::IsValidChar(0, 'b'));
    const CFont& f = *FontManager::GetFont(0);
    EXPECT_EQ(f.DrawChar(0, 0, 0, 'a', m_target, All()), 0);
    EXPECT_EQ(f.DrawChar(0, 0, 0, 'b', m_target, All()), 4);
    EXPECT_EQ(PixelsSet(), 0u);
    // A line stops at the missing glyph.
    FontManager::DrawString(0, 3, 0, 0, "xbyaz", m_target, All());
    // 'x' is at column 0, 'b' advances 4 without a pixel, 'y' lands at column 5, and the width 0
    // of 'a' ends the line before 'z'. RowText skips the empty columns between.
    EXPECT_EQ(RowText(3), "xy");
}

}  // namespace

// Shared pieces of the Unicode font tests: three small made-up fonts with glyphs a test can
// count pixels of, and a ring buffer from the bitmap font fixture.
#pragma once

#include <vector>

#include "render/FontFixture.h"
#include "shared/base/render/UnicodeFont.h"
#include "support/datagen/FontsUnicode.h"

class UnicodeFixture : public FontFixture {
protected:
    // Glyph 'A' is as wide as 3, 5 and 7 in fonts 0, 1 and 2, so a width tells the font.
    static constexpr std::int32_t kAWidth[3] = {5, 3, 7};

    void SetUp() override {
        FontFixture::SetUp();
        for (std::int32_t font = 0; font < 3; ++font) {
            datagen::UnicodeGlyphs glyphs;
            glyphs[u'A'] =
                datagen::GlyphFromPicture(0, 0, {std::string(static_cast<std::size_t>(kAWidth[font]), '#')});
            // 'L': two columns, four rows; the top row only on the right.
            glyphs[u'L'] = datagen::GlyphFromPicture(1, 2, {".#", ".#", ".#", "##"});
            glyphs[u'x'] = datagen::GlyphFromPicture(0, 0, {"#"});
            glyphs[u'^'] = datagen::GlyphFromPicture(0, 0, {"#"});
            glyphs[u'M'] = datagen::GlyphFromPicture(0, 0, {"#"});
            // Chinese characters 4 wide, and a closing full stop no line may start with.
            for (char16_t c : {u'\u4E00', u'\u4E01', u'\u4E03', u'\u3002'})
                glyphs[c] = datagen::GlyphFromPicture(0, 0, {"####"});
            m_fonts[static_cast<std::size_t>(font)] = datagen::EncodeUnicodeFont(glyphs);
            UnicodeUseFontData(font, m_fonts[static_cast<std::size_t>(font)]);
        }
        UnicodeSetStyle(0);  // font 1
    }
    void TearDown() override {
        UnloadUnicodeFont();
        FontFixture::TearDown();
    }

    std::vector<std::uint8_t> m_fonts[3];
};

// Unicode fonts whose layout a test can compute: every printable ASCII character and a few
// Chinese ones are blocks 4 pixels wide and 10 high (rows 2..11 of the line) in font 1, 6 in
// font 0 and 2 in font 2; '.' is a 2 x 2 dot on rows 10..11. Plain advances: 7, 5 and 3.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/HTMLDocument.h"
#include "support/datagen/FontsUnicode.h"

constexpr std::int32_t kGlyphTop = 2;

// Makes the three fonts into `fonts` (kept by the caller) and selects the plain style.
inline void LoadHtmlTestFonts(std::vector<std::uint8_t> (&fonts)[3]) {
    constexpr std::int32_t kGlyphWidth[3] = {6, 4, 2};
    for (std::int32_t font = 0; font < 3; ++font) {
        datagen::UnicodeGlyphs glyphs;
        const std::vector<std::string> block(10,
                                             std::string(static_cast<std::size_t>(kGlyphWidth[font]), '#'));
        for (char16_t c = 0x21; c < 0x7F; ++c) glyphs[c] = datagen::GlyphFromPicture(0, kGlyphTop, block);
        for (char16_t c : {u'\u4E00', u'\u4E01', u'\u3002'})
            glyphs[c] = datagen::GlyphFromPicture(0, kGlyphTop, block);
        glyphs[u'.'] = datagen::GlyphFromPicture(0, 10, {"##", "##"});
        fonts[static_cast<std::size_t>(font)] = datagen::EncodeUnicodeFont(glyphs);
        UnicodeUseFontData(font, fonts[static_cast<std::size_t>(font)]);
    }
    UnicodeSetStyle(0);
}

class HtmlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LoadHtmlTestFonts(m_fonts);
        ForgetVisitedLinks();
    }
    void TearDown() override {
        ForgetVisitedLinks();
        UnloadUnicodeFont();
    }

    // A width x height buffer to render into.
    struct Canvas {
        std::int32_t width, height;
        std::vector<std::uint16_t> pixels;
        Canvas(std::int32_t w, std::int32_t h)
            : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0) {}
        std::uint16_t At(std::int32_t x, std::int32_t y) const {
            return pixels[static_cast<std::size_t>(y * width + x)];
        }
        std::int32_t Render(HTMLDocument& doc, std::int32_t scroll = 0, std::int32_t caret = -1,
                            std::int32_t selEnd = -1) {
            return doc.Render(pixels, width, height, nullptr, scroll, caret, selEnd, true);
        }
        // The leftmost column of row y with a pixel of `colour`, or -1.
        std::int32_t FirstColumn(std::int32_t y, std::uint16_t colour) const {
            for (std::int32_t x = 0; x < width; ++x)
                if (At(x, y) == colour) return x;
            return -1;
        }
    };

    std::vector<std::uint8_t> m_fonts[3];
};

// Fuzz target: an HTML text (the input's 16-bit units) parsed with fuzzed flags, drawn with a
// fuzzed clip, scroll, caret and selection, and asked for links and characters at fuzzed points.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/HTMLDocument.h"
#include "support/datagen/FontsUnicode.h"

namespace {

// One small font: printable ASCII, a space-free CJK pair and '.', enough to lay out real lines.
const std::vector<std::uint8_t>& Font() {
    static const std::vector<std::uint8_t> font = [] {
        datagen::UnicodeGlyphs glyphs;
        for (char16_t c = 0x21; c < 0x7F; ++c)
            glyphs[c] = datagen::GlyphFromPicture(0, 2, {"###", "# #", "###"});
        for (char16_t c : {u'\u4E00', u'\u3002'}) glyphs[c] = datagen::GlyphFromPicture(0, 0, {"####"});
        return datagen::EncodeUnicodeFont(glyphs);
    }();
    return font;
}

std::int32_t Take(const std::uint8_t*& data, std::size_t& size) {
    if (size < 2) return 0;
    const std::int32_t v = static_cast<std::int16_t>(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::int32_t f = 0; f < kUnicodeFontCount; ++f) UnicodeUseFontData(f, Font());
    const auto flags = static_cast<std::uint32_t>(Take(data, size)) & 0x1FFF;
    const std::int32_t width = 1 + (Take(data, size) & 127), height = 1 + (Take(data, size) & 63);
    const ClipRect clip{Take(data, size), Take(data, size), Take(data, size), Take(data, size)};
    const std::int32_t scroll = Take(data, size) * 7, caret = Take(data, size), selection = Take(data, size);
    const std::int32_t px = Take(data, size) & 255, py = Take(data, size) & 255;

    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        // Mostly ASCII, so that tags and attributes come up often.
        text.push_back(unit < 0x8000 ? static_cast<char16_t>(unit & 0x7F) : unit);
    }
    HTMLDocument doc(text, flags, 0x7FFF);
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(width * height));
    doc.Render(buffer, width, height, &clip, scroll, caret, selection, true);
    doc.Render(buffer, width, height, nullptr, 0, caret, selection, false);
    std::u16string target;
    (void)doc.LinkAt(px, py, target);
    (void)doc.CharIndexAt(px, py, &clip, scroll);
    std::int32_t x = 0, y = 0;
    (void)doc.CaretPos(caret, x, y, &clip, scroll);
    UnloadUnicodeFont();
    return 0;
}

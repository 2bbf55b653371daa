// Fuzz target: a Unicode font file, then measuring, wrapping and drawing text made of the
// input's own 16-bit units in every style, and the same units as HTML colour texts.
#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/render/HtmlColor.h"
#include "shared/base/render/UnicodeFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (std::int32_t font = 0; font < kUnicodeFontCount; ++font) UnicodeUseFontData(font, bytes);

    // The text: the units of the first bytes, then characters the table may name.
    std::vector<char16_t> text;
    for (std::size_t i = 0; i + 1 < size && text.size() < 120; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit != 0) text.push_back(unit);
    }
    for (char16_t c : u"A b\r\n\x4E2D\x3002 ^M^n x") text.push_back(c);
    text.push_back(0);

    std::vector<std::uint16_t> ring(48 * 40, 0);
    const SpanTarget target(plat::Surface16{44, 40, 48, ring}, static_cast<std::uint32_t>(size * 13));
    for (std::uint32_t style : {0x0u, 0x2u, 0x4u, 0x8u | 0x10u | 0x20u}) {
        UnicodeSetStyle(style);
        UnicodeSetAntiAlias((style & 0x8) != 0);
        UnicodeSetColorCodes(style != 0);
        std::int32_t w = 0, h = 0, t = 0;
        UnicodeCalcInfo(text.data(), w, h, t);
        UnicodeCalcInfoWrap(text.data(), 30, w, h, t);
        UnicodeCaretPos(7, text.data(), 30, w, h);
        (void)UnicodeCharIndexAt(text.data(), 30, 10, 18);
        (void)UnicodeFirstWordWidth(text.data());
        UnicodeDrawString(target, text.data(), -6, 3, 0x7FFF, {-10, -10, 50, 50});
        UnicodeDrawStringWrap(target, 25, text.data(), 2, -5, 0x1234, target.Bounds(), true);
        UnicodeDrawStringWrapSelected(target, 25, text.data(), 0, 0, 1, {5, 5, 30, 30}, 2, 3, 9);
        UnicodeRestoreStyle();
    }
    (void)ColorFromHtmlName(text.data());
    (void)ColorFromHtmlValue(text.data());
    UnloadUnicodeFont();
    return 0;
}

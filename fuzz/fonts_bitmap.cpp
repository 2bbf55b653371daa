// Fuzz target: "fonts.mul" (and the same bytes as a verdata font patch), then measuring,
// wrapping and drawing every loaded font into a small ring buffer.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/render/FontManager.h"

// The bytes serve as font data and hue, while the input's length picks the patched slot, the ring
// start argument and the drawing settings, so equal inputs repeat exactly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    FontManager::LoadFontsFrom(bytes);
    // The remainder keeps the slot below kFontCount for any length.
    FontManager::ReplaceFont(size % FontManager::kFontCount, bytes);

    std::vector<std::uint16_t> ring(40 * 24, 0);
    const SpanTarget target(plat::Surface16{36, 24, 40, ring}, static_cast<std::uint32_t>(size * 7));
    std::string text;
    // Starting at 1 keeps a zero out, which would end the c_str() early. Steps of 3 hit 10 and 13
    // but miss 32, so the tail below supplies the only spaces.
    for (int c = 1; c < 256; c += 3) text += static_cast<char>(c);
    text += " a bb ccc dddd";
    const std::uint16_t hue = size > 1 ? static_cast<std::uint16_t>(data[0] | data[1] << 8) : 0;
    // Four consecutive lengths cover every pairing of the two settings; length 6 gives unshaded
    // with 565.
    Config().shadedFonts = (size & 1) != 0;
    Config().use565 = (size & 2) != 0;
    for (std::int32_t font = 0; font < FontManager::kFontCount; ++font) {
        if (!FontManager::IsValidFont(font)) continue;
        std::int32_t w = 0, h = 0, b = 0;
        FontManager::CalcInfo(font, text.c_str(), w, h, b);
        FontManager::CalcInfoWrap(font, text.c_str(), 20, w, h, b, 3);
        // Negative positions and clip edges outside the surface exercise the clipping.
        FontManager::DrawString(-3, 10, font, hue, text.c_str(), target, {-5, -5, 30, 30});
        FontManager::DrawstringBuf(0, -4, font, hue, text.c_str(), 12, target, target.Bounds(), 2, 0, true);
        FontManager::DrawStringBufEllips(2, 20, font, hue, text.c_str(), target, {0, 0, 20, 24});
        FontManager::GetStringWrapEndXY(font, 40, text.c_str(), 15, w, h);
        FontManager::GetWrapFitLength(font, "some words to fit", 10, 8, 8);
    }
    // The settings outlive this call, and the fuzzer runs many inputs in one process.
    Config().shadedFonts = false;
    Config().use565 = false;
    FontManager::shutdown();
    return 0;
}

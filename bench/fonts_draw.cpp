// Benchmarks: glyphs drawn per second into an 800 x 600 ring back buffer, with a bitmap font
// plain, hued and shaded, and with a Unicode font plain, bold and italic, each against a plain
// copy of as many pixels as the glyph boxes cover.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/Hues.h"

namespace {

// Fills the buffer with lines of text and measures the drawing per glyph and per pixel. Each
// benchmark first walks its line of text untimed to count the glyphs that fit and the area of
// their boxes, then passes that count and a drawing lambda to CompareWithCopy, which alternates it
// with a pixel copy. The fonts, hues and buffers live in one static scene, so GetScene must run
// before a font is looked up or measured. Shading and text style are global settings that each
// benchmark puts back at its end.
constexpr std::int32_t kWidth = 800, kHeight = 600, kPitch = 800;
const std::string kText = "The quick brown fox jumps over the lazy dog, 0123456789 times. ";
const std::u16string kWideText =
    u"The quick brown fox \u03B1\u03B2\u03B3 \u0416\u0438\u0440 \u4E2D\u6587\u5B57 jumps. ";

struct Scene {
    std::vector<std::uint16_t> ring = std::vector<std::uint16_t>(kPitch * kHeight, 0x1084);
    std::vector<std::uint16_t> copySource = std::vector<std::uint16_t>(kPitch * kHeight, 0x4210);
    std::vector<std::uint16_t> copyTarget = std::vector<std::uint16_t>(kPitch * kHeight, 0);
    std::vector<std::uint8_t> hues = datagen::BuildHuesFile();
    // Declared after ring because it is built from it. The start lies at row 250, column 333, so
    // the buffer's end falls inside a drawn row: row 349 begins at 200333 + 349 * 800 = 479533 and
    // wraps after 467 pixels.
    SpanTarget target{plat::Surface16{kWidth, kHeight, kPitch, ring}, kPitch * 250 + 333};

    Scene() {
        HueManager::LoadHues(std::span<const std::uint8_t>(hues));
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        const auto& unifont = datagen::SampleUnicodeFontFile();
        for (std::int32_t font = 0; font < kUnicodeFontCount; ++font) UnicodeUseFontData(font, unifont);
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

// The amounts for one call of the drawing lambda, not for the whole run.
struct Work {
    std::size_t glyphs = 0;
    std::size_t pixels = 0;  // the glyph boxes' area
};

// Times `draw` and a plain copy of the same pixel count alternately.
template <typename Draw>
void CompareWithCopy(benchmark::State& state, Work work, Draw draw) {
    Scene& scene = GetScene();
    // The copy buffers hold 480000 pixels, so a larger glyph area is capped here. The ratio stays
    // fair because each side is divided by its own count: with 600000 glyph pixels, drawing is
    // divided by 600000 and copying by 480000. Both counts must be above zero.
    const std::size_t copied = std::min(work.pixels, scene.copySource.size());
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            draw();
            benchmark::DoNotOptimize(scene.ring.data());
        },
        [&] { CopyPixels(scene.copyTarget, scene.copySource, copied); });
    const double iterations = static_cast<double>(state.iterations());
    const double drawSeconds = times.workSeconds;
    const double copySeconds = times.baselineSeconds;
    state.counters["glyphs_per_s"] =
        drawSeconds > 0 ? iterations * static_cast<double>(work.glyphs) / drawSeconds : 0;
    state.counters["draw_ns_per_px"] = drawSeconds * 1e9 / (iterations * static_cast<double>(work.pixels));
    state.counters["copy_ns_per_px"] = copySeconds * 1e9 / (iterations * static_cast<double>(copied));
    state.counters["ratio"] = copySeconds > 0 ? (drawSeconds / static_cast<double>(work.pixels)) /
                                                    (copySeconds / static_cast<double>(copied))
                                              : 0;
}

// A screen of bitmap text: line after line of font 3 from the top of the buffer.
void BM_BitmapFont(benchmark::State& state, std::uint16_t hue, bool shaded) {
    Scene& scene = GetScene();
    const std::int32_t font = 3;
    const CFont& f = *FontManager::GetFont(font);
    std::int32_t width = 0, height = 0, baseline = 0;
    FontManager::CalcInfo(font, kText.c_str(), width, height, baseline);
    Work work;
    // One repeat more than the whole number that fits, so the line reaches the right edge: a text
    // 350 wide gives 800 / 350 + 1 = 3 repeats, 1050 pixels.
    const std::int32_t perLine = kWidth / std::max(width, 1) + 1;
    std::string line;
    for (std::int32_t i = 0; i < perLine; ++i) line += kText;
    // Must step exactly like the drawing loop below, or the counts would not match what is drawn.
    // A height of 20 gives 30 lines, the last at y = 580.
    for (std::int32_t y = 0; y + height <= kHeight; y += height) {
        std::int32_t x = 0;
        for (char c : line) {
            const std::int32_t w = f.Width(static_cast<std::uint8_t>(c));
            // A glyph that would cross the right edge is left out of the count, along with the
            // rest of the line.
            if (x + w > kWidth) break;
            ++work.glyphs;
            work.pixels += static_cast<std::size_t>(w * f.Height(static_cast<std::uint8_t>(c)));
            x += w;
        }
    }
    Config().shadedFonts = shaded;
    const ClipRect clip = scene.target.Bounds();
    CompareWithCopy(state, work, [&] {
        for (std::int32_t y = 0; y + height <= kHeight; y += height)
            FontManager::DrawString(0, y + baseline, font, hue, line.c_str(), scene.target, clip);
    });
    Config().shadedFonts = false;
}

// A screen of Unicode text in the given style, 18-pixel lines.
void BM_UnicodeFont(benchmark::State& state, std::uint32_t style) {
    Scene& scene = GetScene();
    UnicodeSetStyle(style);
    // Repeats the text until it is at least as wide as the buffer, which relies on the text having
    // some width in this style.
    std::u16string line;
    while (UnicodeStringWidth(line.c_str()) < kWidth) line += kWideText;
    Work work;
    std::int32_t x = 0;
    for (char16_t c : line) {
        std::int32_t xo = 0, yo = 0, w = 0, h = 0;
        // Characters without a glyph add nothing to the counts but still advance x. The box starts
        // at x + xo, so with x = 790 and xo = 1 a width of 8 counts and a width of 10 does not.
        if (UnicodeGetGlyph(c, xo, yo, w, h) != nullptr && x + xo + w <= kWidth) {
            ++work.glyphs;
            work.pixels += static_cast<std::size_t>(w * h);
        }
        x += UnicodeCharWidth(c);
    }
    const std::int32_t lines = kHeight / kUnicodeLineHeight;
    // Only one line was counted, and the same line is drawn in each row, so the totals are
    // multiples of it.
    work.glyphs *= static_cast<std::size_t>(lines);
    work.pixels *= static_cast<std::size_t>(lines);
    const ClipRect clip = scene.target.Bounds();
    CompareWithCopy(state, work, [&] {
        for (std::int32_t k = 0; k < lines; ++k)
            UnicodeDrawString(scene.target, line.c_str(), 0, k * kUnicodeLineHeight, 0x7FFF, clip);
    });
    UnicodeRestoreStyle();
}

BENCHMARK_CAPTURE(BM_BitmapFont, plain, 0, false);
BENCHMARK_CAPTURE(BM_BitmapFont, hue, 38, false);
// Differs from the hue run only in shading, so the two together show what shading costs.
BENCHMARK_CAPTURE(BM_BitmapFont, shaded_hue, 38, true);
BENCHMARK_CAPTURE(BM_UnicodeFont, plain, 0);
BENCHMARK_CAPTURE(BM_UnicodeFont, bold, 0x10);
BENCHMARK_CAPTURE(BM_UnicodeFont, italic, 0x8);

}  // namespace

BENCHMARK_MAIN();

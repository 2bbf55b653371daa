// Benchmark: the chat window's conversation box, a 640 x 480 box holding its 256 lines, taking
// one more line (the oldest recycled), a burst of 100 lines, and measuring all its lines again
// after a resize; each against the Unicode string drawer alone drawing the lines the box shows,
// in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/ChatControls.h"
#include "support/datagen/FontsUnicode.h"

namespace {

// Builds one full chat box on first use and lets three benchmarks work on it: adding a line,
// adding a hundred, and switching the width. Each hands its operation and DrawShownLines as the
// baseline to TimeAlternately, and Report turns the summed times into counters. The scene is
// static, so a run starts with the lines and width the last one left.
constexpr std::int32_t kWidth = 640, kHeight = 480, kLines = 256;

std::u16string LineText(int n) {
    std::u16string text = u"Speaker" + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)) +
                          u": the quick brown fox jumps over the lazy dog, line ";
    for (char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
    return text;
}

struct Scene {
    std::unique_ptr<ChatTextBox> box;
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight, 0);
    std::vector<std::u16string> texts;

    Scene() {
        ResetConfig();
        const auto& unifont = datagen::SampleUnicodeFontFile();
        for (std::int32_t font = 0; font < kUnicodeFontCount; ++font) UnicodeUseFontData(font, unifont);
        // Made beforehand, so that building strings stays out of the timings. With 400 texts, any
        // 256 consecutive values of n give 256 different lines.
        for (int i = 0; i < 400; ++i) texts.push_back(LineText(i));
        box = std::make_unique<ChatTextBox>(nullptr);
        box->Configure(kLines, 2);
        box->SetGeometry(0, 0, kWidth, kHeight);
        for (int i = 0; i < kLines; ++i) Add(i);
    }
    void Add(int n) { box->AddLine(texts[static_cast<std::size_t>(n) % texts.size()], 0x7FFF, 0x03E0, 0, 7, "ENU"); }
    // What the box shows, drawn by the string drawer alone: the newest lines that fill it.
    void DrawShownLines() {
        const ChatFontScope font;
        const SpanTarget target(plat::Surface16{kWidth, kHeight, kWidth, pixels});
        std::int32_t y = kHeight;
        for (std::size_t i = box->m_lines.size(); i-- > 0 && y > -kUnicodeLineHeight;) {
            y -= box->m_lines[i].height;
            UnicodeDrawStringWrap(target, kWidth - 4, box->m_lines[i].text.c_str(), 2, y, 0x7FFF,
                                  target.Bounds(), false);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

// The callers pass 1 for perIteration, so in the burst benchmark ms_per_op covers all 100 lines
// together.
void Report(benchmark::State& state, const AlternateTimes& times, double perIteration) {
    const double seconds = times.workSeconds / static_cast<double>(state.iterations());
    state.counters["ms_per_op"] = seconds * 1e3 / perIteration;
    state.counters["ratio_to_drawer"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}

void BM_AddLineIntoAFullBox(benchmark::State& state) {
    Scene& scene = GetScene();
    int n = kLines;
    const AlternateTimes times = TimeAlternately(state, [&] { scene.Add(n++); }, [&] { scene.DrawShownLines(); });
    Report(state, times, 1);
}
BENCHMARK(BM_AddLineIntoAFullBox)->Unit(benchmark::kMicrosecond);

void BM_BurstOfAHundredLines(benchmark::State& state) {
    Scene& scene = GetScene();
    int n = kLines;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            for (int i = 0; i < 100; ++i) scene.Add(n++);
        },
        [&] {
            // A hundred drawings for a hundred adds keep the ratio at one add against one drawing,
            // as in the single-line benchmark.
            for (int i = 0; i < 100; ++i) scene.DrawShownLines();
        });
    Report(state, times, 1);
    const double burstMs = times.workSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["within_50ms"] = burstMs <= 50.0 ? 1 : 0;
}
BENCHMARK(BM_BurstOfAHundredLines)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterAResize(benchmark::State& state) {
    Scene& scene = GetScene();
    bool narrow = false;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            // Alternates between 320 and 640 pixels, so consecutive calls never ask for the same
            // width.
            narrow = !narrow;
            scene.box->SetGeometry(0, 0, narrow ? kWidth / 2 : kWidth, kHeight);
        },
        [&] { scene.DrawShownLines(); });
    Report(state, times, 1);
}
BENCHMARK(BM_RelayoutAfterAResize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

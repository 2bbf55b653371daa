// Benchmarks: an HTML document made and drawn for 1k, 10k and 30k characters of plain,
// tag-heavy and Chinese text, with the shrink and the dots, each against the same characters
// drawn by the Unicode string drawer alone; one keystroke of a 30000-character box; following a
// link among 500 links of 50 rectangles.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/HTMLDocument.h"
#include "support/datagen/FontsUnicode.h"

namespace {

constexpr std::int32_t kWidth = 400, kHeight = 600;

struct Scene {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight, 0);
    SpanTarget target{plat::Surface16{kWidth, kHeight, kWidth, pixels}};
    Scene() {
        const auto& unifont = datagen::SampleUnicodeFontFile();
        for (std::int32_t font = 0; font < kUnicodeFontCount; ++font) UnicodeUseFontData(font, unifont);
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

enum class Kind { Plain, Tags, Chinese, Shrink, Dots };

// `count` characters of text, and the same characters without their tags.
struct Texts {
    std::u16string html, shown;
};
Texts MakeTexts(Kind kind, std::size_t count) {
    Texts t;
    const std::u16string words = u"The quick brown fox jumps over the lazy dog. ";
    std::size_t i = 0;
    while (t.html.size() < count) {
        if (kind == Kind::Tags) {
            const std::u16string piece = (i % 3 == 0)   ? u"<B>bold</B> "
                                         : (i % 3 == 1) ? u"<A HREF=\"http://x\">link</A> "
                                                        : u"<I><U>slanted</U></I> ";
            t.html += piece;
            t.shown += (i % 3 == 0) ? u"bold " : (i % 3 == 1) ? u"link " : u"slanted ";
        } else if (kind == Kind::Chinese) {
            t.html += static_cast<char16_t>(0x4E00 + i % 500);
            t.shown = t.html;
        } else {
            t.html += words[i % words.size()];
            t.shown = t.html;
        }
        ++i;
    }
    if (kind == Kind::Shrink) t.html = u"<BIG>" + t.html + u"</BIG>";
    return t;
}

void BM_Document(benchmark::State& state, Kind kind) {
    Scene& scene = GetScene();
    const Texts texts = MakeTexts(kind, static_cast<std::size_t>(state.range(0)));
    const std::uint32_t flags = kind == Kind::Shrink ? kHtmlShrink : kind == Kind::Dots ? kHtmlDots : 0;
    UnicodeSetStyle(0);
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            HTMLDocument doc(texts.html, flags, 0x7FFF);
            benchmark::DoNotOptimize(doc.Render(scene.pixels, kWidth, kHeight, nullptr, 0, -1, -1, true));
        },
        [&] {
            UnicodeDrawStringWrap(scene.target, kWidth, texts.shown.c_str(), 0, 0, 0x7FFF,
                                  scene.target.Bounds(), false);
            benchmark::DoNotOptimize(scene.pixels.data());
        });
    state.counters["ratio_to_drawer"] =
        times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}

// One keystroke of a box holding 30000 characters: the insert, a drawing pass and the caret's
// place for scrolling to it.
void BM_Keystroke(benchmark::State& state) {
    Scene& scene = GetScene();
    const Texts texts = MakeTexts(Kind::Plain, 30000);
    HTMLDocument doc(texts.html, kHtmlPlain, 0x7FFF);
    const ClipRect area{0, 0, kWidth, kHeight};
    std::int32_t caret = 15000;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            std::u16string& text = doc.Runs()[0].text;
            text.insert(static_cast<std::size_t>(caret), 1, u'x');
            ++caret;
            std::int32_t x = 0, y = 0;
            doc.CaretPos(caret, x, y, &area, 0);
            benchmark::DoNotOptimize(
                doc.Render(scene.pixels, kWidth, kHeight, nullptr, y, caret, caret, true));
        },
        [&] {
            UnicodeDrawStringWrap(scene.target, kWidth, texts.shown.c_str(), 0, 0, 0x7FFF,
                                  scene.target.Bounds(), false);
            benchmark::DoNotOptimize(scene.pixels.data());
        });
    state.counters["ms_per_key"] = times.workSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_to_drawer"] =
        times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}

// 500 links whose words each wrap to a line of their own: 50 rectangles a link. The point
// misses them all, so every rectangle is looked at.
void BM_LinkAt(benchmark::State& state) {
    Scene& scene = GetScene();
    std::u16string html;
    for (int link = 0; link < 500; ++link) {
        html += u"<A HREF=\"http://x\">";
        for (int word = 0; word < 50; ++word) html += u"ab ";
        html += u"</A>";
    }
    HTMLDocument doc(html, 0, 0x7FFF);
    doc.Render(scene.pixels, 20, kHeight, nullptr, 0, -1, -1, false);
    std::u16string target;
    for (auto _ : state) benchmark::DoNotOptimize(doc.LinkAt(-5, -5, target));
    std::size_t rects = 0;
    for (const HtmlLink& link : doc.Links()) rects += link.rects.size();
    state.counters["rectangles"] = static_cast<double>(rects);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Document, plain, Kind::Plain)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK_CAPTURE(BM_Document, tags, Kind::Tags)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK_CAPTURE(BM_Document, chinese, Kind::Chinese)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK_CAPTURE(BM_Document, shrink, Kind::Shrink)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK_CAPTURE(BM_Document, dots, Kind::Dots)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(BM_Keystroke);
BENCHMARK(BM_LinkAt);
BENCHMARK_MAIN();

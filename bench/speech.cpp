// The cost of a line's speech work: the keyword match of a 200-character line against a
// 10,000-keyword file of all four forms, and the word filter with 80 words over a 2048-unit
// text. Each runs alternately with a plain baseline: the line lowered and compared with
// memcmp at every offset, once per keyword (or per word). A line must cost well under 1 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "shared/base/chat/SpeechKeywords.h"
#include "shared/base/chat/SpeechLists.h"
#include "support/datagen/Speech.h"

namespace {
std::vector<SpeechKeyword> GeneratedKeywords() {
    std::vector<datagen::SpeechKeywordSpec> specs;
    for (int i = 0; i < 10000; ++i) {
        std::string word = "word" + std::to_string(i);
        switch (i % 4) {
            case 0:
                break;
            case 1:
                word = "*" + word;
                break;
            case 2:
                word += "*";
                break;
            default:
                word = "*" + word + "*";
                break;
        }
        specs.push_back({static_cast<std::uint16_t>(i % 4096), word});
    }
    return *ReadSpeechKeywords(datagen::EncodeSpeechKeywords(specs));
}

std::u16string Line(std::size_t units) {
    std::u16string line;
    while (line.size() < units) line += u"Hello there, WORD42 at the bank ";
    line.resize(units);
    return line;
}

// The baseline: every pattern compared at every offset of the lowered line.
template <typename Patterns>
std::size_t PlainScan(const std::string& lowered, const Patterns& patterns) {
    std::size_t hits = 0;
    for (const auto& p : patterns)
        for (std::size_t at = 0; at + p.size() <= lowered.size(); ++at)
            hits += std::memcmp(lowered.data() + at, p.data(), p.size()) == 0;
    return hits;
}

void MatchKeywords(benchmark::State& state) {
    const std::vector<SpeechKeyword> keywords = GeneratedKeywords();
    std::vector<std::string> texts;
    for (const auto& k : keywords) texts.push_back(k.text);
    const std::u16string line = Line(200);
    const auto times = TimeAlternately(
        state, [&] { benchmark::DoNotOptimize(MatchedKeywordIds(line, keywords)); },
        [&] {
            std::string lowered = UnicodeToUtf8(line);
            for (char& c : lowered)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            benchmark::DoNotOptimize(PlainScan(lowered, texts));
        });
    const double n = static_cast<double>(state.iterations());
    state.counters["match_us_per_line"] = times.workSeconds / n * 1e6;
    state.counters["plain_us_per_line"] = times.baselineSeconds / n * 1e6;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}
BENCHMARK(MatchKeywords);

void FilterWords(benchmark::State& state) {
    ObsceneWordList = {};
    std::vector<std::string> words;
    for (int i = 0; i < 80; ++i) {
        const std::string w = "bad" + std::to_string(i);
        words.push_back(w);
        AddObsceneWord(ObsceneWordList, std::u16string(w.begin(), w.end()));
    }
    const std::u16string text = Line(2048);
    std::string narrow(text.begin(), text.end());
    const auto times = TimeAlternately(
        state,
        [&] {
            std::u16string copy = text;
            FilterObsceneWordsW(copy.data());
            benchmark::DoNotOptimize(copy.data());
        },
        [&] { benchmark::DoNotOptimize(PlainScan(narrow, words)); });
    const double n = static_cast<double>(state.iterations());
    state.counters["filter_us_per_text"] = times.workSeconds / n * 1e6;
    state.counters["plain_us_per_text"] = times.baselineSeconds / n * 1e6;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}
BENCHMARK(FilterWords);
}  // namespace

BENCHMARK_MAIN();

// Benchmarks: localised messages by number (found, and in a section no file holds) and filling
// a 511-character text with 64 arguments, against a plain copy of a text of the same length.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/LanguageTranslationServer.h"
#include "support/datagen/Install.h"
#include "support/datagen/LanguageFiles.h"

namespace {

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// An install with "textloc00" of 1000 strings, the language manager started over it.
struct Languages {
    datagen::TempInstall install{"bench-lang"};
    std::u16string message;
    std::u16string arguments;

    Languages() {
        datagen::WriteLanguageCodes(install, datagen::SampleLanguageCodes());
        datagen::LanguageSectionDescription section;
        section.name = "textloc00";
        for (int i = 0; i < 1000; ++i)
            section.strings.push_back(Widen("message number " + std::to_string(i)));
        datagen::WriteLanguageSection(install, section);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        LanguageTranslationServer::setEnabled(false);
        LanguageSources sources;
        sources.systemLanguageCode = [] { return std::string("enu"); };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        LanguageManager::startup();
        for (int i = 1; i <= 64; ++i) {
            message += Widen("~" + std::to_string(i) + "_ARG~ ");
            arguments += Widen("value" + std::to_string(i)) + (i < 64 ? u"\t" : u"");
        }
        message.resize(511, u'x');
    }
};

Languages& GetLanguages() {
    static Languages languages;
    return languages;
}

void TextlocFound(benchmark::State& state) {
    GetLanguages();
    std::int32_t n = 0;
    for (auto _ : state) {
        CUnicodeString out;
        LanguageManager::getTextlocString(out, 1000000 + (n++ % 1000));
        benchmark::DoNotOptimize(out.GetBuffer());
    }
}
BENCHMARK(TextlocFound);

// Numbers in sections no file holds: after the first miss no file is searched again.
void TextlocMissingSection(benchmark::State& state) {
    GetLanguages();
    for (auto _ : state) {
        CUnicodeString out;
        LanguageManager::getTextlocString(out, 1500000);
        benchmark::DoNotOptimize(out.GetBuffer());
    }
}
BENCHMARK(TextlocMissingSection);

void Format511With64Arguments(benchmark::State& state) {
    Languages& languages = GetLanguages();
    for (auto _ : state) {
        CUnicodeString text(languages.message.c_str());
        LanguageManager::formatTextlocString(text, languages.arguments.c_str(), 1000000);
        benchmark::DoNotOptimize(text.GetBuffer());
    }
}
BENCHMARK(Format511With64Arguments);

// The baseline: copying a text of the formatted length into a string object.
void PlainCopyOfTheFilledText(benchmark::State& state) {
    Languages& languages = GetLanguages();
    CUnicodeString filled(languages.message.c_str());
    LanguageManager::formatTextlocString(filled, languages.arguments.c_str(), 1000000);
    const std::u16string source(filled.GetBuffer());
    for (auto _ : state) {
        CUnicodeString text(source.c_str());
        benchmark::DoNotOptimize(text.GetBuffer());
    }
}
BENCHMARK(PlainCopyOfTheFilledText);

}  // namespace

BENCHMARK_MAIN();

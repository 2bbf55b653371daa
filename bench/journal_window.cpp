// Benchmarks of the journal window, each against a plain copy of the windows' pixels in the
// same run: one line appended to a full journal with three journal windows open (each refreshed:
// scrolled to the newest line and redrawn), and the thumb swept over a journal of 100 lines.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/gumps/TextGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {

struct Install {
    datagen::TempInstall install{"bench-journal"};
    Install() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleGumpArt(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        for (std::int32_t font = 0; font < 3; ++font)
            UnicodeUseFontData(font, datagen::SampleUnicodeFontFile());
        CGumpManager::startup();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        TextManager::startup();
        RegisterCommunityWindows();
        // A full journal: 8-bit lines and every fifth a wide one.
        for (std::size_t i = 0; i < kJournalLines; ++i) AddLine(i);
    }
    static void AddLine(std::size_t i) {
        const std::string text = "journal line " + std::to_string(i) + " with a few words on it";
        if (i % 5 == 4) {
            const std::u16string wide(text.begin(), text.end());
            TextManager::AddTextUnicode(wide.c_str(), 40);
        } else {
            TextManager::AddText(text.c_str(), 5 + static_cast<std::int32_t>(i % 7));
        }
    }
};

Install& GetInstall() {
    static Install install;
    return install;
}

std::vector<CTextGump*> OpenJournals(std::size_t count) {
    std::vector<CTextGump*> shown;
    for (std::size_t i = 0; i < count; ++i)
        shown.push_back(CreateGump<CTextGump>(nullptr, 20 + static_cast<std::int32_t>(i) * 180, 40));
    return shown;
}

std::size_t Area(const std::vector<CTextGump*>& windows) {
    std::size_t area = 0;
    for (const CTextGump* j : windows) area += static_cast<std::size_t>(j->m_width * j->m_height);
    return area;
}

void BM_JournalLineWithThreeWindows(benchmark::State& state) {
    GetInstall();
    const std::vector<CTextGump*> windows = OpenJournals(3);
    std::size_t next = kJournalLines;
    CompareWithPixelCopy(state, Area(windows), [&] { Install::AddLine(next++); });
    CGumpManager::CloseAllGumps();
}

// The thumb's position swept over its whole range in 100 steps, as a drag of the thumb does.
void BM_JournalHandleScroll(benchmark::State& state) {
    GetInstall();
    const std::vector<CTextGump*> windows = OpenJournals(1);
    CTextGump& journal = *windows.front();
    constexpr std::int32_t kRange = 1000;
    // Each step redraws the window: the baseline copies its pixels once a step.
    CompareWithPixelCopy(state, 101 * Area(windows), [&] {
        for (std::int32_t p = 0; p <= kRange; p += kRange / 100)
            journal.HandleScroll(p, kRange, journal.m_thumb);
        benchmark::DoNotOptimize(journal.m_firstLine);
    });
    CGumpManager::CloseAllGumps();
}

}  // namespace

BENCHMARK(BM_JournalLineWithThreeWindows);
BENCHMARK(BM_JournalHandleScroll);
BENCHMARK_MAIN();

// The cost of overhead text: a frame of 100 speakers with 3 barks each (the covered test and
// the drawing of every bark), making and removing a bark, and sizing a 500-character tooltip.
// Each runs alternately with a plain copy of the same pixels (every bark's picture copied
// into the back buffer row by row, or the made picture copied once).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "platform/InstallConfig.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/BarkGumps.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"

namespace {

// Everything the text benchmarks need, started once. The sample files are written first, because
// the managers started later load from that folder.
struct BenchWorld {
    datagen::TempInstall install{"bench-overhead-text"};
    ItemWindowWorldServices services;
    BenchWorld() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleFonts(install);
        datagen::WriteSampleUnicodeFonts(install);
        std::vector<datagen::Item> arts = datagen::SampleGumpArtItems();
        for (datagen::Item& frame : datagen::ToolTipFrameArtItems(true)) {
            // Tooltip frame pieces replace sample art of the same number, so no number is handed
            // to the writer twice. The move comes after the erase, which still reads frame.number.
            std::erase_if(arts, [&](const datagen::Item& a) { return a.number == frame.number; });
            arts.push_back(std::move(frame));
        }
        datagen::WriteGumpArt(install, arts);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        HueManager::startup();
        FontManager::startup();
        TextManager::startup();
        // The hub keeps a bare pointer to this member, so the BenchWorld has to outlive its use;
        // the static in TheWorld sees to that.
        ServiceHub().world = &services;
        // Tile data is built in memory and read straight into the table, not by way of a file in
        // the install.
        ReadTileData(datagen::BuildTileData(datagen::SampleLandTiles(), datagen::SampleStaticTiles()),
                     TileData());
        World().centerX = World().centerY = 32;
        World().roofCutZ = World().rawRoofZ = kNoRoofZ;
        CGumpManager::startup();
        RegisterItemWindows();
        // The screen size appears again as plain numbers in PlainCopy and in the frame benchmark's
        // clip, and they must change together.
        CGumpManager::CreateDrawDC(640, 480);
        GraphicManager::SetGamePlayWindowSize(640, 480);
        UnicodeSetFont(0);
    }
};

// The benchmarks call this for its side effect: the first call builds the world, later ones find
// it ready.
BenchWorld& TheWorld() {
    static BenchWorld world;
    return world;
}

// Every bark's picture copied into the back buffer, clipped to the screen.
void PlainCopy(const std::vector<CGump*>& gumps) {
    for (const CGump* g : gumps) {
        // Just the first frame of a gump is copied; one without a picture is passed over.
        const PixelBlock* frame = g->m_frames.empty() ? nullptr : g->m_frames[0].get();
        if (frame == nullptr) continue;
        for (std::int32_t y = 0; y < g->m_height; ++y) {
            const std::int32_t sy = g->m_y + y;
            // Rows above or below the screen are skipped before a row of the back buffer is asked
            // for.
            if (sy < 0 || sy >= 480) continue;
            // Clips the row to the 640 pixels of the screen. A bark at m_x = -5 and 40 wide gives
            // left = 0 and right = 35.
            const std::int32_t left = std::max(g->m_x, 0), right = std::min(g->m_x + g->m_width, 640);
            if (right <= left) continue;
            auto row = CGumpManager::BackRow(sy, left, right);
            // Assumes that the picture's rows are m_width apart. For the bark at -5, row 2 starts
            // at 2 * 40 + 0 + 5 = 85, so the five pixels off the screen are skipped.
            const auto from =
                frame->pixels.begin() + static_cast<std::ptrdiff_t>(y * g->m_width + left - g->m_x);
            std::copy(from, from + (right - left), row.begin());
        }
    }
}

void FrameOfThreeHundredBarks(benchmark::State& state) {
    TheWorld();
    std::vector<CGump*> barks;
    for (std::uint32_t i = 0; i < 100; ++i) {
        const std::uint32_t serial = 0x40001000 + i;
        CObjectManager::HandleMove({serial, 0x1363, 0, 1, static_cast<std::int16_t>(20 + i % 10),
                                    static_cast<std::int16_t>(20 + i / 10), 0, 0, 0, 0});
        CObj* speaker = CObjectManager::FindObj(serial);
        // Gives each speaker a screen box by hand in a grid of 64 x 48 slots, ten to a row, and
        // adds the view offset to make them world positions. Speaker 37 gets left = 7 * 64 = 448
        // and top = 3 * 48 + 40 = 184.
        speaker->m_left = static_cast<std::int32_t>(i % 10) * 64 + World().viewX;
        speaker->m_top = static_cast<std::int32_t>(i / 10) * 48 + 40 + World().viewY;
        speaker->m_right = speaker->m_left + 40;
        speaker->m_bottom = speaker->m_top + 40;
        for (int k = 0; k < 3; ++k) {
            BarkText bark;
            // The text differs for each line and speaker, so no two barks ask for the same
            // picture.
            bark.text = "line " + std::to_string(k) + " of speaker " + std::to_string(i);
            bark.hue = 33;
            speaker->AddBark(bark, true, false);  // kept: all three stay
        }
    }
    // Other gumps may be in the list too, so the type is tested. Collecting the barks here keeps
    // the list walk out of the timing.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (dynamic_cast<CBarkGump*>(g) != nullptr) barks.push_back(g);
    const ClipRect all{0, 0, 640, 480};
    const auto times = TimeAlternately(
        state,
        [&] {
            std::size_t covered = 0;
            // Each bark is tested in every pass, but the result does not decide what is drawn:
            // covered barks are painted as well, so the work stays the same.
            for (CGump* bark : barks) covered += IsCovered(*bark) ? 1 : 0;
            // Draws from the end of the list to its front, so the first gump is painted last and
            // lies on top.
            for (auto it = barks.rbegin(); it != barks.rend(); ++it) (*it)->Draw(all);
            benchmark::DoNotOptimize(covered);
        },
        [&] { PlainCopy(barks); });
    const double n = static_cast<double>(state.iterations());
    // Reports how many barks were really found, so a run where some were dropped shows in the
    // figures.
    state.counters["barks"] = static_cast<double>(barks.size());
    state.counters["frame_us"] = times.workSeconds / n * 1e6;
    state.counters["plain_us"] = times.baselineSeconds / n * 1e6;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
    // Removes the barks and speakers so that the next run, which uses the same serials, starts
    // afresh. The pointers in barks are dead from here on. The gump side is then set up again by
    // hand, because the static BenchWorld does not run its constructor twice.
    CGumpManager::shutdown();
    CObjectManager::shutdown();
    CGumpManager::startup();
    RegisterItemWindows();
    CGumpManager::CreateDrawDC(640, 480);
}
BENCHMARK(FrameOfThreeHundredBarks);

void MakeAndRemoveABark(benchmark::State& state) {
    TheWorld();
    const std::string text = "Welcome to Velmor, traveller. The inn is to the north.";
    std::vector<std::uint16_t> copy;
    const auto times = TimeAlternately(
        state,
        [&] {
            CGump* line = ShowSystemMessage(33, 3, text.c_str());
            if (line != nullptr) {
                // The picture has to be taken before the gump is deleted. This copy counts towards
                // the timed work and is also what the baseline copies.
                copy = line->m_frames[0]->pixels;
                DeleteGump(line);
            }
        },
        [&] { benchmark::DoNotOptimize(std::vector<std::uint16_t>(copy)); });
    const double n = static_cast<double>(state.iterations());
    state.counters["barks_per_s"] = times.workSeconds > 0 ? n / times.workSeconds : 0;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}
BENCHMARK(MakeAndRemoveABark);

void SizeALongTooltip(benchmark::State& state) {
    TheWorld();
    std::u16string text;
    while (text.size() < 500) text += u"Opens the journal of what was said. ";
    // The sentence has 36 characters, so the loop stops at 14 repeats, 504 characters, and this
    // cuts the text to exactly 500.
    text.resize(500);
    std::vector<std::uint16_t> copy;
    const auto times = TimeAlternately(
        state,
        [&] {
            // The tooltip belongs to this pointer and is destroyed at the end of the pass, so the
            // time covers making and freeing it.
            std::unique_ptr<CGump> tip = GumpFactoryTable().toolTip(text.c_str());
            // The factory may give no gump or one without a picture; copy then keeps what it held
            // before.
            if (tip && !tip->m_frames.empty() && tip->m_frames[0]) copy = tip->m_frames[0]->pixels;
        },
        [&] { benchmark::DoNotOptimize(std::vector<std::uint16_t>(copy)); });
    const double n = static_cast<double>(state.iterations());
    state.counters["tooltip_us"] = times.workSeconds / n * 1e6;
    state.counters["plain_us"] = times.baselineSeconds / n * 1e6;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
}
BENCHMARK(SizeALongTooltip);

}  // namespace

BENCHMARK_MAIN();

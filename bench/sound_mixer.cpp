// Benchmarks: the mixer with eight looping voices at other rates and pans, over 60 s of
// output, against a plain int32 sum and clamp of the same samples in the same run; and
// SoundManager::Update with eight busy channels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "AlternateTiming.h"
#include "platform/AudioOut.h"
#include "platform/InstallConfig.h"
#include "platform/Platform.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/RemapFiles.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/Sound.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kSeconds = 60;
constexpr std::size_t kChunk = 1024;  // frames a device callback asks for

// The sample bytes of item 300 + voice without the header, so the mixer and the baseline both
// start at the first sample.
std::vector<std::uint8_t> VoiceBytes(int voice) {
    const auto item = datagen::SoundItem(300 + voice);
    return {item.data.begin() + datagen::kSoundHeaderBytes, item.data.end()};
}

// Starts eight voices on the mixer and keeps the same samples as int16 for the baseline, then
// times both over the same number of chunks.
void BM_MixerEightVoices(benchmark::State& state) {
    plat::AudioOut out;
    plat::AudioOptions options;
    options.rate = kRate;
    out.open(options);
    std::array<std::vector<std::int16_t>, 8> plain;
    for (int v = 0; v < 8; ++v) {
        const auto bytes = VoiceBytes(v);
        out.createVoice(v);
        // Rates run from 19,248 for voice 0 to 24,148 for voice 7, all different and none equal to
        // the output rate, so no voice can be copied through sample for sample.
        out.start(v, bytes, 22048 + (v - 4) * 700, true, (v - 4) * 600, -v * 100);
        // Joins two bytes, low one first: 0x34, 0x12 becomes 0x1234. The i + 1 test drops an odd
        // last byte.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            plain[v].push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    std::vector<std::int16_t> buffer(kChunk * 2);
    std::vector<std::int32_t> sum(kChunk * 2);
    // Kept outside the baseline's lambda, so each voice goes on where the last chunk or iteration
    // left it.
    std::array<std::size_t, 8> position{};
    // Whole chunks only: 2,646,000 / 1024 gives 2,583, which is 59.98 s of output.
    const std::size_t chunks = kSeconds * kRate / kChunk;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            for (std::size_t c = 0; c < chunks; ++c) out.mix(buffer);
            benchmark::DoNotOptimize(buffer.data());
        },
        [&] {
            for (std::size_t c = 0; c < chunks; ++c) {
                // The sums must start from zero for each chunk, or the one before would be added
                // in again.
                std::fill(sum.begin(), sum.end(), 0);
                for (int v = 0; v < 8; ++v) {
                    const auto& samples = plain[v];
                    for (std::size_t f = 0; f < kChunk; ++f) {
                        const std::int32_t s = samples[position[v]];
                        // Wraps to the first sample after the last, which makes the voice loop.
                        // This needs at least one sample per voice.
                        position[v] = position[v] + 1 == samples.size() ? 0 : position[v] + 1;
                        // The same sample goes to both sides, with no resampling or pan, so the
                        // ratio shows what those add.
                        sum[2 * f] += s;
                        sum[2 * f + 1] += s;
                    }
                }
                // Eight 16-bit samples reach at most 262,144 in size, which fits an int32. The
                // clamp must come before the narrowing: 40,000 becomes 32,767 instead of wrapping
                // to a negative value.
                for (std::size_t k = 0; k < sum.size(); ++k)
                    buffer[k] = static_cast<std::int16_t>(std::clamp(sum[k], -32768, 32767));
            }
            benchmark::DoNotOptimize(buffer.data());
        });
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = times.workSeconds / times.baselineSeconds;
    // Seconds of sound per second of work: three iterations that take 0.9 s in all give 180 / 0.9
    // = 200.
    state.counters["times_real_time"] = kSeconds * iterations / times.workSeconds;
    state.counters["baseline_times_real_time"] = kSeconds * iterations / times.baselineSeconds;
}
// The count is fixed because one iteration already makes a minute of sound twice, once on each
// side.
BENCHMARK(BM_MixerEightVoices)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes an install with sounds 300 to 307, opens the audio output and sets those eight playing.
// The folder member is made before the constructor body runs and lasts as long as the struct.
struct SoundInstall {
    datagen::TempInstall folder{"bench-sound"};
    SoundInstall() {
        datagen::WriteSampleDataFiles(folder);
        datagen::WriteEmptyDefs(folder);
        std::vector<datagen::Item> items;
        for (int v = 0; v < 8; ++v) items.push_back(datagen::SoundItem(300 + v));
        datagen::WriteSounds(folder, items);
        plat::setCommandLineInstall(folder.folder(), std::nullopt);
        plat::startup(true, nullptr);
        FileManager::startup();
        CDHDCache::SetSettings({true, 1, false});
        CDHDCache::startup();
        CDHDCache::Init();
        plat::AudioOptions options;
        options.rate = kRate;
        plat::audioOut().open(options);
        SoundManager::CSoundManager();
        SoundManager::InitDirectSound(nullptr);
        for (int v = 0; v < 8; ++v) SoundManager::PlaySound(300 + v, 0, -100 * v, true, 0, true);
        SoundManager::SetAmbientSound(300);
    }
};

void BM_SoundManagerUpdateEightBusy(benchmark::State& state) {
    // Static, because the framework may call this function several times while it settles the
    // iteration count; the setup then runs once.
    static SoundInstall install;
    for (auto _ : state) SoundManager::Update();
    state.counters["busy"] = 0;
    // Counted after the loop: a result under 8 means that some channels had gone idle and the time
    // covers less work than the name says.
    for (int v = 0; v < 8; ++v) state.counters["busy"] += SoundManager::Channel(v).soundId != 0xFFFF;
}
BENCHMARK(BM_SoundManagerUpdateEightBusy);

}  // namespace

BENCHMARK_MAIN();

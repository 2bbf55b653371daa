// Benchmarks: one movie frame of each kind at 320 x 240 with the intro's double width and line
// doubling and at 640 x 480, the key-image decompressor, the transform and the colour
// conversion, each against a plain copy of the same frame's pixels in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "AlternateTiming.h"
#include "shared/base/media/MovieVideo.h"
#include "support/datagen/Movie.h"

namespace {

struct Sized {
    std::int32_t width, height;
    std::uint32_t flags;
};
// The two sizes differ in width, which the frame cache in BM_Frame relies on to tell them apart.
constexpr Sized kIntro{320, 240, MovieFlag::DoubleWidth | MovieFlag::LineDouble};
constexpr Sized kFull{640, 480, 0};

// The frames of one kind: a key frame first where the kind needs one, then the timed frame.
struct Frames {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> frame;
};

// Encodes the test frames for one kind. Kinds 1 and 2 work from palette images, the others from
// sample images; images 0 and 1 serve as two successive pictures.
Frames MakeFrames(std::int32_t kind, std::int32_t width, std::int32_t height) {
    Frames f;
    if (kind <= 2) {
        const datagen::PaletteImage a = datagen::MakeMoviePaletteImage(width, height, 0);
        const datagen::PaletteImage b = datagen::MakeMoviePaletteImage(width, height, 1);
        f.key = datagen::EncodeMovieKind1(a);
        // Kind 1 stands alone, so its key is timed again as the frame. Kind 2 is encoded from both
        // a and b, so a must have been decoded before it.
        f.frame = kind == 1 ? f.key : datagen::EncodeMovieKind2(a, b);
    } else {
        const datagen::SampleImage a = datagen::MakeMovieSampleImage(width, height, 0);
        const datagen::SampleImage b = datagen::MakeMovieSampleImage(width, height, 1);
        f.key =
            kind == 3 ? datagen::EncodeMovieKind3(a, 85).payload : datagen::EncodeMovieKind4(a, 85).payload;
        // Kind 4 is also handed image a, the picture its key frame carries, while kind 3 encodes b
        // by itself.
        f.frame = kind == 3 ? datagen::EncodeMovieKind3(b, 85).payload
                            : datagen::EncodeMovieKind4(b, 85, false, &a).payload;
    }
    return f;
}

// Turns the summed seconds into milliseconds a pass under the caller's counter name. With 100
// passes in 0.5 s and one item a pass, that is 5 ms and 200 items per second. The tests for zero
// keep a time of zero from being divided by.
void Report(benchmark::State& state, const AlternateTimes& times, double items, const char* unit) {
    const double n = static_cast<double>(state.iterations());
    state.counters[std::string(unit)] = times.workSeconds * 1e3 / n;
    state.counters["copy_ms"] = times.baselineSeconds * 1e3 / n;
    state.counters["ratio"] = times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
    state.counters["per_second"] = times.workSeconds > 0 ? items * n / times.workSeconds : 0;
}

void BM_Frame(benchmark::State& state, std::int32_t kind, Sized size) {
    // Static, because the library may call the function several times while it settles the number
    // of iterations, and the frames need encoding just once. The key holds kind and width but not
    // height, so two sizes of equal width would share an entry.
    static std::map<std::pair<std::int32_t, std::int32_t>, Frames> cache;
    const auto key = std::make_pair(kind, size.width);
    if (!cache.count(key)) cache[key] = MakeFrames(kind, size.width, size.height);
    // References into a std::map stay valid when other entries are added.
    const Frames& frames = cache[key];
    MovieParams params;
    params.flags = size.flags;
    auto context = std::make_unique<MovieContext>();
    MovieVideoInit(*context, params);
    // The key of a kind 2 stream is a kind 1 image and has to be decoded as such. Kinds 1, 3 and 4
    // decode their key as their own kind.
    if (!MovieDecodeFrame(*context, params, frames.key, kind == 2 ? 1 : kind))
        state.SkipWithError("key frame");
    MovieSwapFrames(params);
    // Read after the key frame is decoded and swapped, so the baseline copies as many pixels as
    // the decoder's own output holds, whatever the size flags make of it.
    const std::size_t pixels = params.current.pixels.size();
    std::vector<std::uint16_t> source(pixels, 0x1234), target(pixels);
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            // The same frame is decoded in every pass without going back to the key, so just the
            // first pass follows the key frame directly. The swap after each decode is the same
            // step that followed the key.
            benchmark::DoNotOptimize(MovieDecodeFrame(*context, params, frames.frame, kind));
            MovieSwapFrames(params);
        },
        [&] { CopyPixels(target, source, pixels); });
    Report(state, times, 1, "frame_ms");
}

void BM_Lz77(benchmark::State& state) {
    const datagen::PaletteImage image = datagen::MakeMoviePaletteImage(640, 480, 3);
    const std::vector<std::uint8_t> packed = datagen::EncodeMovieLz77(image.indexes);
    std::vector<std::uint8_t> out(image.indexes.size());
    // Half as many 16-bit elements as there are unpacked bytes, so the copy moves the same number
    // of bytes as the decompressor writes.
    std::vector<std::uint16_t> source(out.size() / 2, 1), target(out.size() / 2);
    const AlternateTimes times = TimeAlternately(
        state, [&] { benchmark::DoNotOptimize(MovieLz77Decompress(packed, out).ok()); },
        [&] { CopyPixels(target, source, source.size()); });
    Report(state, times, static_cast<double>(out.size()), "unpack_ms");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(out.size()));
}

void BM_InverseDct(benchmark::State& state) {
    constexpr int kBlocks = 1200;  // one 320 x 240 frame of 4:2:0 blocks
    std::vector<std::array<std::int64_t, 64>> blocks(kBlocks);
    const auto& prescale = MovieDctPrescale();
    // The first ten coefficients of a block are filled and about one in seven of the rest, at
    // places that shift with the block. For b = 3, i = 5 the value is (8 % 31 - 15) * 8 = -56
    // times the prescale. Index 15 is zero in block 0 (15 % 7 = 1) but filled in block 6 (21 % 7 =
    // 0).
    for (int b = 0; b < kBlocks; ++b)
        for (std::size_t i = 0; i < 64; ++i)
            blocks[static_cast<std::size_t>(b)][i] =
                (i < 10 || (i + static_cast<std::size_t>(b)) % 7 == 0)
                    ? static_cast<std::int64_t>((b + i) % 31 - 15) * 8 * prescale[i]
                    : 0;
    std::array<std::int32_t, 64> out{};
    std::vector<std::uint16_t> source(kBlocks * 64, 1), target(kBlocks * 64);
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            // Each block overwrites the result of the one before; the escape of out after the loop
            // keeps the compiler from dropping the work.
            for (const auto& block : blocks) MovieInverseDct(block, out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] { CopyPixels(target, source, source.size()); });
    Report(state, times, kBlocks, "blocks_ms");
}

void BM_Colour(benchmark::State& state, bool bt601) {
    MovieVideoState video;
    // The tables are built before the timing starts, so their cost is not part of the conversion.
    MovieBuildColourTables(video, 100);
    constexpr std::size_t kPixels = 320 * 240;
    std::vector<std::uint16_t> out(kPixels), source(kPixels, 1);
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            for (std::size_t i = 0; i < kPixels; ++i) {
                // Sweeps y over -48 to 48 and c over -11 to 11 with periods 97 and 23, so the
                // pairs keep changing. For i = 100, y = 3 - 48 = -45 and c = 8 - 11 = -3, and the
                // second chroma argument is 3.
                const std::int32_t y = static_cast<std::int32_t>(i % 97) - 48,
                                   c = static_cast<std::int32_t>(i % 23) - 11;
                out[i] = bt601 ? MovieColourVariant1(video, y, c, -c, false)
                               : MovieColourVariant0(video, y, c, -c, false);
            }
            benchmark::DoNotOptimize(out.data());
        },
        [&] { CopyPixels(out, source, kPixels); });
    Report(state, times, kPixels, "convert_ms");
}

// The last two arguments are passed on to BM_Frame as kind and size; the first one just names the
// run.
BENCHMARK_CAPTURE(BM_Frame, kind1_320x240_intro, 1, kIntro);
BENCHMARK_CAPTURE(BM_Frame, kind2_320x240_intro, 2, kIntro);
BENCHMARK_CAPTURE(BM_Frame, kind3_320x240_intro, 3, kIntro);
BENCHMARK_CAPTURE(BM_Frame, kind4_320x240_intro, 4, kIntro);
BENCHMARK_CAPTURE(BM_Frame, kind1_640x480, 1, kFull);
BENCHMARK_CAPTURE(BM_Frame, kind2_640x480, 2, kFull);
BENCHMARK_CAPTURE(BM_Frame, kind3_640x480, 3, kFull);
BENCHMARK_CAPTURE(BM_Frame, kind4_640x480, 4, kFull);
BENCHMARK(BM_Lz77);
BENCHMARK(BM_InverseDct);
BENCHMARK_CAPTURE(BM_Colour, variant0, false);
BENCHMARK_CAPTURE(BM_Colour, variant1, true);

}  // namespace

BENCHMARK_MAIN();

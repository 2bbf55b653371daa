// The movie's audio decoders, its stream and the feeder.
#include "shared/base/media/MovieAudio.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/MovieAudioSink.h"

namespace {

constexpr std::array<std::int32_t, 4> kXaK0{0, 240, 460, 392};
// Both rows are weights in 1/256, the first for the last sample and this one for the sample before
// it: filter 2 predicts 460/256 of the last minus 208/256 of the earlier one.
constexpr std::array<std::int32_t, 4> kXaK1{0, 0, -208, -220};
constexpr std::uint32_t kFeederPassMs = 15;
// A clock that jumps far ahead (a test, a stopped process) catches up at most this many passes.
constexpr int kMaxInlinePasses = 64;

constexpr std::array<std::int32_t, 89> kImaSteps{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three bits of a nibble: small differences lower the step index by one, large
// ones raise it by up to eight.
constexpr std::array<std::int32_t, 8> kImaIndexAdjust{-1, -1, -1, -1, 2, 4, 6, 8};

// The difference of every step and nibble, worked out once.
struct ImaDifferences {
    // Bit 8 is the sign, the other bits add fractions of the step. With step 7, nibble 5 gives 0 +
    // 7 + 1 = 8 and nibble 13 gives -8.
    std::array<std::array<std::int32_t, 16>, 89> table{};
    constexpr ImaDifferences() {
        for (std::size_t s = 0; s < 89; ++s) {
            for (std::int32_t n = 0; n < 16; ++n) {
                const std::int32_t step = kImaSteps[s];
                std::int32_t diff = step >> 3;
                if (n & 4) diff += step;
                if (n & 2) diff += step >> 1;
                if (n & 1) diff += step >> 2;
                table[s][static_cast<std::size_t>(n)] = (n & 8) ? -diff : diff;
            }
        }
    }
};
constexpr ImaDifferences kImaDifferences;

std::int16_t Clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// Two's complement of four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
std::int32_t SignedNibble(std::uint8_t nibble) {
    return nibble >= 8 ? nibble - 16 : nibble;
}

bool UseInlineFeeder(const MovieParams& params) {
    if (params.feederMode == MovieFeederMode::Inline) return true;
    if (params.feederMode == MovieFeederMode::Thread) return false;
    // On a clock that tests move by hand a second thread would only race it.
    return plat::clockInstalled();
}

// Both devices are borrowed pointers that are only stored and handed out here. The movie's stream
// takes its sink from MovieParams::audioDevice, not from this variable.
MovieAudioSink* g_soundDevice = nullptr;
plat::PcmStreamSink* g_mpegSound = nullptr;

}  // namespace

MovieAudioSink* MovieSoundDevice() {
    return g_soundDevice;
}
void SetMovieSoundDevice(MovieAudioSink* sink) {
    g_soundDevice = sink;
}
plat::PcmStreamSink* MpegSoundDevice() {
    return g_mpegSound;
}
void SetMpegSoundDevice(plat::PcmStreamSink* sink) {
    g_mpegSound = sink;
}

// Adds the scaled nibble to a prediction from the last two samples, then shifts the histories. The
// filter must be 0 to 3, as it indexes the weights unchecked; the block decoders test it before
// they call.
std::int32_t DecodeXaNibble(std::int32_t nibble, std::int32_t filter, std::int32_t range,
                            std::int32_t& history1, std::int32_t& history2) {
    // The nibble sits in the top of a 32-bit word and is shifted down by the range.
    const std::int32_t scaled =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(nibble) << 28) >> (range + 8);
    // The sum is in 1/256 units and 128 rounds it. Nibble -8 with range 0 and empty histories
    // scales to -8388608, which comes out as -32768.
    const std::int32_t s = (scaled + kXaK0[filter] * history1 + kXaK1[filter] * history2 + 128) >> 8;
    // The clamped value goes into the history, so an overshoot is not carried into later
    // predictions.
    const std::int32_t clamped = Clamp16(s);
    history2 = history1;
    history1 = clamped;
    return clamped;
}

// A block is 15 bytes: one with filter and range, then 14 with two samples each, high nibble
// first. The count is rounded up to whole blocks, so 29 samples ask for two. Decoding stops before
// a block that the input cannot supply or the output cannot hold, and the return value counts the
// values written.
std::size_t DecodeXaMono(std::int32_t count, std::int32_t& blockPosition, std::int32_t& history1,
                         std::int32_t& history2, std::span<const std::uint8_t> input,
                         std::span<std::int16_t> output) {
    const std::int32_t blocks = (count + 27) / 28;
    std::size_t out = 0;
    for (std::int32_t b = 0; b < blocks; ++b) {
        const std::size_t at = static_cast<std::size_t>(b) * 15;
        if (at + 15 > input.size() || out + 56 > output.size()) break;
        const std::int32_t filter = input[at] >> 4, range = input[at] & 0x0F;
        for (std::size_t i = 0; i < 14; ++i) {
            const std::uint8_t byte = input[at + 1 + i];
            for (const std::uint8_t nibble :
                 {static_cast<std::uint8_t>(byte >> 4), static_cast<std::uint8_t>(byte & 15)}) {
                // Filters past the four the format has decode their block as silence.
                const std::int16_t s = filter < 4
                                           ? static_cast<std::int16_t>(DecodeXaNibble(
                                                 SignedNibble(nibble), filter, range, history1, history2))
                                           : std::int16_t{0};
                // Each mono sample goes to left and right, so 28 samples make 56 values.
                output[out++] = s;
                output[out++] = s;
            }
        }
        // The block after a silent one then predicts from zero and not from sound heard before the
        // gap.
        if (filter >= 4) history1 = history2 = 0;
        blockPosition += 28;
    }
    return out;
}

// A block is 30 bytes: the two filters share the first byte and the two ranges the second, left in
// the high half. Each of the 28 bytes after them holds one left and one right sample, which again
// makes 56 values.
std::size_t DecodeXaStereo(std::int32_t count, std::int32_t& blockPosition, std::int32_t& left1,
                           std::int32_t& left2, std::int32_t& right1, std::int32_t& right2,
                           std::span<const std::uint8_t> input, std::span<std::int16_t> output) {
    const std::int32_t blocks = (count + 27) / 28;
    std::size_t out = 0;
    for (std::int32_t b = 0; b < blocks; ++b) {
        const std::size_t at = static_cast<std::size_t>(b) * 30;
        if (at + 30 > input.size() || out + 56 > output.size()) break;
        const std::int32_t leftFilter = input[at] >> 4, rightFilter = input[at] & 0x0F;
        const std::int32_t leftRange = input[at + 1] >> 4, rightRange = input[at + 1] & 0x0F;
        for (std::size_t i = 0; i < 28; ++i) {
            const std::uint8_t byte = input[at + 2 + i];
            output[out++] = leftFilter < 4
                                ? static_cast<std::int16_t>(DecodeXaNibble(
                                      SignedNibble(byte >> 4), leftFilter, leftRange, left1, left2))
                                : std::int16_t{0};
            output[out++] = rightFilter < 4
                                ? static_cast<std::int16_t>(DecodeXaNibble(
                                      SignedNibble(byte & 15), rightFilter, rightRange, right1, right2))
                                : std::int16_t{0};
        }
        if (leftFilter >= 4) left1 = left2 = 0;
        if (rightFilter >= 4) right1 = right2 = 0;
        blockPosition += 28;
    }
    return out;
}

// Each byte gives one stereo pair, left from the high nibble and right from the low one.
// Predictors and step indexes are written back at the end, so the next call must get the same
// arrays for the sound to go on without a jump.
std::size_t DecodeImaStereo(std::span<const std::uint8_t> input, std::span<std::int16_t> output,
                            std::array<std::int32_t, 2>& predictors, std::array<std::int32_t, 2>& steps) {
    std::int32_t predictor[2] = {predictors[0], predictors[1]};
    // The index selects a row of an 89-row table, so a value from outside is brought into range
    // before its first use.
    std::int32_t step[2] = {std::clamp(steps[0], 0, 88), std::clamp(steps[1], 0, 88)};
    std::size_t out = 0;
    for (const std::uint8_t byte : input) {
        if (out + 2 > output.size()) break;
        const std::uint8_t nibbles[2] = {static_cast<std::uint8_t>(byte >> 4),
                                         static_cast<std::uint8_t>(byte & 15)};
        for (int c = 0; c < 2; ++c) {
            const std::uint8_t n = nibbles[c];
            // The difference is taken with the present step; the index moves only afterwards, for
            // the next nibble of this channel.
            predictor[c] = std::clamp(
                predictor[c] + kImaDifferences.table[static_cast<std::size_t>(step[c])][n], -32768, 32767);
            step[c] = std::clamp(step[c] + kImaIndexAdjust[n & 7], 0, 88);
            output[out++] = static_cast<std::int16_t>(predictor[c]);
        }
    }
    predictors = {predictor[0], predictor[1]};
    steps = {step[0], step[1]};
    return out;
}

// Works out the decoded size without decoding; -1 means the payload is too short for its own
// header or frame count. The size is for stereo output in every codec, also when the movie is
// mono.
std::int64_t MovieDecodedAudioBytes(std::span<const std::uint8_t> payload, std::int32_t codec,
                                    std::int32_t channels) {
    const std::int64_t n = static_cast<std::int64_t>(payload.size());
    switch (codec) {
        case 0: {
            velmor::ByteReader reader(payload);
            const auto frames = reader.readU32LE();
            if (!frames) return -1;
            // Reckoned in 64 bits, since a large frame count would overflow 32. A count of 100 in
            // mono needs 200 bytes of samples and decodes to 400.
            const std::int64_t need = static_cast<std::int64_t>(*frames) * 2 * channels;
            if (need > static_cast<std::int64_t>(reader.remaining())) return -1;
            return static_cast<std::int64_t>(*frames) * 4;
        }
        case 7:
            if (n < 12) return -1;
            // The first 12 bytes are four skipped ones and four 16-bit histories. Dividing first
            // drops a partial block: 43 bytes of mono leave 31, which is two blocks, or 224 bytes.
            return channels == 2 ? (n - 12) / 30 * 112 : (n - 12) / 15 * 112;
        case 10:
            // One byte holds two nibbles and each becomes a 16-bit value.
            return n * 4;
        default:
            return 0;  // an unknown codec decodes nothing
    }
}

void MovieDecodeAudio(MovieContext& context, std::span<const std::uint8_t> payload,
                      std::span<std::uint8_t> output) {
    // Samples are built in a local run and copied: the ring holds plain bytes.
    std::array<std::int16_t, 2048> run{};
    std::size_t written = 0;
    // The copy is cut at the end of the output, so an output that is too small loses the tail of
    // the sound and is not overrun.
    const auto flush = [&](std::size_t values) {
        const std::size_t bytes = std::min(values * 2, output.size() - written);
        std::memcpy(output.data() + written, run.data(), bytes);
        written += bytes;
    };
    MovieAudioState& a = context.audio;
    switch (context.codec) {
        case 0: {
            velmor::ByteReader reader(payload);
            const std::uint32_t frames = reader.readU32LE().valueOr(0);
            for (std::uint32_t f = 0; f < frames;) {
                std::size_t values = 0;
                // The run has an even size, so a left and right pair is not split between two
                // rounds.
                for (; f < frames && values < run.size(); ++f) {
                    const std::int16_t left = reader.readI16LE().valueOr(0);
                    const std::int16_t right = context.channels == 2 ? reader.readI16LE().valueOr(0) : left;
                    run[values++] = left;
                    run[values++] = right;
                }
                flush(values);
            }
            break;
        }
        case 7: {
            velmor::ByteReader reader(payload);
            (void)reader.skip(4);
            // Every payload of this codec brings its own histories, so it decodes without the
            // chunk before it. The reading order is left then right, while xaHistory is stored
            // with the channels interleaved.
            std::int32_t left1 = reader.readI16LE().valueOr(0), left2 = reader.readI16LE().valueOr(0);
            std::int32_t right1 = reader.readI16LE().valueOr(0), right2 = reader.readI16LE().valueOr(0);
            a.xaHistory = {left1, right1, left2, right2};
            const std::span<const std::uint8_t> blocks = reader.rest();
            const std::size_t blockBytes = context.channels == 2 ? 30 : 15;
            std::int32_t position = 0;
            // 36 blocks of 56 values fill the run exactly.
            constexpr std::size_t kBlocksPerRun = 36;
            // 36 blocks make 2016 values; a 37th would pass the run's 2048. The histories live
            // outside the loop, so the sound continues from one run to the next.
            for (std::size_t b = 0; b + 1 <= blocks.size() / blockBytes; b += kBlocksPerRun) {
                const std::size_t count = std::min(kBlocksPerRun, blocks.size() / blockBytes - b);
                const auto in = blocks.subspan(b * blockBytes, count * blockBytes);
                const std::int32_t samples = static_cast<std::int32_t>(count * 28);
                const std::size_t values =
                    context.channels == 2
                        ? DecodeXaStereo(samples, position, left1, left2, right1, right2, in, run)
                        : DecodeXaMono(samples, position, left1, left2, in, run);
                flush(values);
            }
            a.xaHistory = {left1, right1, left2, right2};
            break;
        }
        case 10:
            // 1024 bytes decode to 2048 values, which fill the run exactly.
            for (std::size_t at = 0; at < payload.size(); at += run.size() / 2) {
                const auto in = payload.subspan(at, std::min(run.size() / 2, payload.size() - at));
                flush(DecodeImaStereo(in, run, a.imaPredictor, a.imaStep));
            }
            break;
        default:
            break;
    }
}

void MovieAudioInit(MovieContext& context, MovieParams& params) {
    MovieAudioState& a = context.audio;
    a.requestSize = 32768;
    // Without the Audio flag the sink stays null, and opening the stream then falls back to the
    // virtual one.
    a.sink = (params.flags & MovieFlag::Audio) ? params.audioDevice : nullptr;
}

void MovieAudioOpenStream(MovieContext& context) {
    MovieAudioState& a = context.audio;
    a.streamWrite = 0;
    a.slotCopied = 0;
    a.isVirtual = true;
    if (a.sink) {
        // Rounded down to whole 4-byte stereo frames, so a wrap at the end of the stream cannot
        // split a pair. Less than one frame counts as a failure, and the sink is closed again.
        const std::uint32_t size = a.sink->open(context.sampleRate, a.requestSize) & ~3u;
        if (size >= 4) {
            a.streamSize = size;
            a.isVirtual = false;
        } else {
            QZReport::message(
                "MovieAudioOpenStream: no stream at %d Hz; the movie plays on the virtual clock.\n",
                context.sampleRate);
            a.sink->close();
        }
    }
    if (a.isVirtual) a.streamSize = a.virtualStream.open(context.sampleRate, a.requestSize);
    a.streamReady = true;
}

// Needs the feeder stopped, because a step checks streamReady only at its start and would go on
// writing to a closed stream.
void MovieAudioCloseStream(MovieContext& context) {
    MovieAudioState& a = context.audio;
    // When opening fell back to the virtual stream the sink was closed there, and the isVirtual
    // test keeps it from being closed twice.
    if (a.streamReady && !a.isVirtual && a.sink) a.sink->close();
    a.virtualStream.close();
    a.streamReady = false;
    a.isVirtual = true;
}

void MovieAudioRelease(MovieContext& context, MovieParams&) {
    // The device is the caller's: it is never released here.
    context.audio.sink = nullptr;
}

// One pass does one of two things: with a slot queued it copies that slot, or a piece of it, and
// sets the clock to the slot's frame; with an empty queue it writes silence and counts the clock
// on by one.
void MovieAudioFeederStep(MovieContext& context) {
    MovieAudioState& a = context.audio;
    if (!a.streamReady || a.streamSize == 0) return;
    const std::uint32_t size = a.streamSize;
    MovieAudioSink& stream = a.isVirtual ? static_cast<MovieAudioSink&>(a.virtualStream) : *a.sink;
    const std::uint32_t play = stream.playPosition() % size;
    const std::uint32_t write = a.streamWrite;
    // The feeder writes behind the play position, into what has just been heard.
    const std::uint32_t space = play >= write ? play - write : play + size - write;
    const auto put = [&](std::uint32_t at, std::span<const std::uint8_t> bytes) {
        if (bytes.empty()) return;
        // A failed write is not retried: the sound of this piece is lost, the clock goes on.
        (void)stream.write(at, bytes);
    };

    if (context.audioQueued.load() > 0) {
        const std::int32_t index = context.audioReadIndex.load();
        const MovieAudioSlot& slot = context.audioRing[static_cast<std::size_t>(index) % kMovieRingSlots];
        // A slot larger than half the stream could never find that much room: it goes in
        // pieces as space frees.
        const bool inPieces = slot.bytes > size / 2;
        const std::uint32_t left = slot.bytes - a.slotCopied;
        // A slot of ordinary size waits until it fits whole, and the clock stands still meanwhile.
        if (!inPieces && space < slot.bytes) return;
        const std::uint32_t count = inPieces ? std::min(space, left) : left;
        const std::uint8_t* data = context.audioBuffer.data() + slot.offset + a.slotCopied;
        // The part up to the end of the stream goes first and the rest to its start: 4768 bytes at
        // 30000 split into 2768 and 2000.
        const std::uint32_t first = std::min(count, size - write);
        put(write, {data, first});
        put(0, {data + first, count - first});
        a.streamWrite = (write + count) % size;
        a.slotCopied += count;
        // An unfinished slot stays at the head of the queue, and slotCopied tells the next pass
        // where to go on.
        if (a.slotCopied < slot.bytes) return;
        a.slotCopied = 0;
        // Copied out before the read index moves on, so the slot is not read once it has been
        // given up.
        const std::int32_t frame = slot.frame;
        context.audioReadIndex.fetch_add(1);
        context.audioClock.store(frame);
        context.audioQueued.fetch_sub(1);
        return;
    }
    // Silence replaces what was already played, which the circular stream would otherwise repeat.
    // The virtual stream skips the writing but moves its position just the same.
    if (space > 0 && !a.isVirtual) {
        static constexpr std::array<std::uint8_t, 4096> kSilence{};
        std::uint32_t done = 0;
        while (done < space) {
            const std::uint32_t at = (write + done) % size;
            // A piece ends at the free room, at the end of the stream or at the size of the
            // silence block, whichever comes first.
            const std::uint32_t piece = std::min<std::uint32_t>({space - done, size - at, kSilence.size()});
            put(at, {kSilence.data(), piece});
            done += piece;
        }
    }
    a.streamWrite = (write + space) % size;
    // The clock also moves when there is no sound to play, so whatever is paced by it does not
    // stall.
    context.audioClock.fetch_add(1);
}

void MovieAudioFeeder(MovieContext& context) {
    MovieAudioState& a = context.audio;
    plat::sleepMs(kFeederPassMs);
    // Each pass puts a 1 in the flag and looks at what was there. A 0 means that a stop was asked
    // for, and the 1 just written is the answer MovieAudioStopFeeder waits for.
    if (a.runFlag.exchange(1) == 0) return;
    for (;;) {
        MovieAudioFeederStep(context);
        plat::sleepMs(kFeederPassMs);
        if (a.runFlag.exchange(1) == 0) return;
    }
}

// Returns 0 when the feeder runs and 1 when its thread could not be made. The flag is set before
// the thread starts, or the first exchange could take the initial 0 for a stop.
int MovieAudioStartFeeder(MovieContext& context, MovieParams& params) {
    MovieAudioState& a = context.audio;
    a.runFlag.store(1);
    if (UseInlineFeeder(params)) {
        a.inlineFeeder = true;
        a.inlineStarted = true;
        a.lastInlineStep = plat::tickMs();
        return 0;
    }
    try {
        // The thread holds the context by reference, so the context must outlive it and
        // MovieAudioStopFeeder has to join it first.
        a.feeder = std::thread([&context] { MovieAudioFeeder(context); });
    } catch (const std::system_error& e) {
        QZReport::error("MovieAudioStartFeeder: the feeder thread could not start: %s\n", e.what());
        a.runFlag.store(0);
        return 1;
    }
    return 0;
}

// Makes up the passes that have come due since the last call, and does nothing when the feeder has
// its own thread. After 50 ms it runs three passes and keeps the remaining 5 ms for the next call.
// The unsigned subtraction stays right when the tick counter wraps.
void MovieAudioFeederPoll(MovieContext& context) {
    MovieAudioState& a = context.audio;
    if (!a.inlineFeeder || !a.inlineStarted) return;
    const std::uint32_t now = plat::tickMs();
    for (int pass = 0; pass < kMaxInlinePasses && now - a.lastInlineStep >= kFeederPassMs; ++pass) {
        a.lastInlineStep += kFeederPassMs;
        MovieAudioFeederStep(context);
    }
    // Reached with time left only after 64 passes, which is 960 ms; the rest is dropped so that
    // later calls do not keep chasing it.
    if (now - a.lastInlineStep >= kFeederPassMs) a.lastInlineStep = now;
}

// Returns 0 once a feeder of either kind has stopped, and 1 when there was none to stop, so a
// second call does no harm.
int MovieAudioStopFeeder(MovieContext& context) {
    MovieAudioState& a = context.audio;
    if (a.inlineFeeder) {
        a.inlineFeeder = false;
        a.inlineStarted = false;
        a.runFlag.store(0);
        return 0;
    }
    if (!a.feeder.joinable()) return 1;
    // A pass under way is finished first, as the thread looks at the flag only between passes.
    a.runFlag.store(0);
    // The feeder writes its 1 only on its way out: once an exchange finds it, the thread is
    // leaving, and the join below is short.
    while (a.runFlag.exchange(0) == 0) plat::sleepMs(10);
    a.feeder.join();
    a.runFlag.store(0);
    return 0;
}

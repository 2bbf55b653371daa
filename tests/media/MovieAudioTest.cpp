// The movie's audio: the codecs' arithmetic, the decoders against the encoder, and the feeder
// with its stream on the manual clock.
#include <gtest/gtest.h>

#include <chrono>

#include "MovieFixture.h"
#include "shared/base/media/MovieAudio.h"
#include "support/datagen/Movie.h"

namespace {

// Checks the movie's audio code from single nibbles up to whole streams, against worked values or
// the sound the encoder helpers expect. Decode is the path for whole payloads: it asks for the
// output size first, hands the decoder a buffer of just that size and reads the bytes back as
// 16-bit samples; a refused size of -1 fails the test and leaves an empty buffer. The feeder tests
// open a stream, queue slots of known bytes and step the feeder, by hand or on its thread. They
// then read the queue, the audio clock and what reached the sink.
std::vector<std::int16_t> Decode(MovieContext& context, const std::vector<std::uint8_t>& payload) {
    const std::int64_t bytes = MovieDecodedAudioBytes(payload, context.codec, context.channels);
    EXPECT_GE(bytes, 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)));
    MovieDecodeAudio(context, payload, out);
    std::vector<std::int16_t> samples(out.size() / 2);
    std::memcpy(samples.data(), out.data(), out.size());
    return samples;
}

TEST(MovieXa, NibblesDecodeAsTheFormulaSays) {
    // With filter 0 the result is the nibble shifted up 12 bits and then down by the range: 7 at
    // range 0 gives 7 * 4096 = 28672, 1 at range 4 gives 4096 >> 4 = 256, and -8 at range 0 just
    // reaches the 16-bit minimum.
    const struct {
        std::int32_t nibble, range, expected;
    } cases[] = {{7, 0, 28672}, {7, 12, 7}, {-8, 0, -32768}, {1, 4, 256}, {0, 0, 0}};
    for (const auto& c : cases) {
        std::int32_t h1 = 0, h2 = 0;
        EXPECT_EQ(DecodeXaNibble(c.nibble, 0, c.range, h1, h2), c.expected) << c.nibble << " at " << c.range;
        EXPECT_EQ(h1, c.expected);
    }
    // The filters predict from the histories: 460 * h1 - 208 * h2, over 256.
    std::int32_t h1 = 1000, h2 = 500;
    // A zero nibble leaves only the prediction: (460000 - 104000 + 128) >> 8 = 1391. The call also
    // ages the histories, so the old h1 of 1000 moves into h2.
    EXPECT_EQ(DecodeXaNibble(0, 2, 0, h1, h2), (460 * 1000 - 208 * 500 + 128) >> 8);
    EXPECT_EQ(h2, 1000);
}

TEST(MovieXa, MonoAndStereoChunksDecodeAsTheEncoderExpects) {
    for (const std::int32_t channels : {1, 2}) {
        MovieContext context;
        context.codec = 7;
        context.channels = channels;
        // A block codes 28 samples a channel, so 28 * 9 frames fill nine blocks with no padding to
        // compare.
        const std::vector<std::int16_t> tone = datagen::MakeTone(28 * 9, channels, 700.0, 22050);
        const std::vector<std::uint8_t> payload = datagen::EncodeMovieXaAudio(tone, channels);
        const std::vector<std::int16_t> samples = Decode(context, payload);
        EXPECT_EQ(samples, datagen::ExpectedXaAudio(payload, channels)) << channels;
        // Both layouts give 56 samples a block: stereo has 28 for each side, and mono writes each
        // of its 28 twice.
        EXPECT_EQ(samples.size(), 9u * 56u);
        // The tone comes through: the decoded peak is near the input's.
        std::int32_t peak = 0;
        for (const std::int16_t s : samples) peak = std::max<std::int32_t>(peak, std::abs(s));
        EXPECT_NEAR(peak, 9000, 1500);
    }
}

TEST(MovieXa, AMonoChunkOf12Plus15kBytesGives112kBytes) {
    for (const std::int64_t k : {0, 1, 7, 100}) {
        const std::vector<std::uint8_t> payload(static_cast<std::size_t>(12 + 15 * k), 0);
        // After the 12-byte head a mono block is 15 bytes: one for filter and range, 14 for 28
        // nibbles. Each sample takes two bytes and goes to two channels, so a block gives 28 * 2 *
        // 2 = 112 bytes; a head alone gives none.
        EXPECT_EQ(MovieDecodedAudioBytes(payload, 7, 1), 112 * k);
    }
    // The bytes past the last whole block count for nothing.
    EXPECT_EQ(MovieDecodedAudioBytes(std::vector<std::uint8_t>(12 + 30 + 29, 0), 7, 2), 112);
}

TEST(MovieXa, FiltersPastTheFourDecodeAsSilence) {
    // Every nibble is 7, so silence can come only from the filter check and not from empty data.
    // The context keeps its default channel count, which has to be mono for these 15 bytes to make
    // a block.
    std::vector<std::uint8_t> payload(12 + 15, 0x77);
    payload[4] = 0x10;   // a history that would otherwise leak into the block
    payload[12] = 0x90;  // filter 9, range 0
    MovieContext context;
    context.codec = 7;
    const std::vector<std::int16_t> samples = Decode(context, payload);
    ASSERT_EQ(samples.size(), 56u);
    for (const std::int16_t s : samples) EXPECT_EQ(s, 0);
}

TEST(MovieIma, TheFirstStepOfTheStandardTable) {
    std::array<std::int32_t, 2> predictors{}, steps{};
    std::array<std::int16_t, 2> out{};
    const std::uint8_t byte = 0x70;  // 7 left, 0 right
    // From step size 7, a nibble of 7 adds 7 + 3 + 1 + 0 = 11 and raises the step index by 8. One
    // byte holds a nibble for each side, so two samples come out.
    EXPECT_EQ(DecodeImaStereo(std::span(&byte, 1), out, predictors, steps), 2u);
    EXPECT_EQ(predictors[0], 11);
    EXPECT_EQ(steps[0], 8);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(predictors[1], 0);  // 7 >> 3 = 0
    // A nibble of 0 lowers the step index, which stops at 0 instead of going negative.
    EXPECT_EQ(steps[1], 0);
}

TEST(MovieIma, SplittingTheSoundAtAnyChunkBoundaryDecodesTheSame) {
    const std::vector<std::int16_t> tone = datagen::MakeTone(600, 2, 523.0, 22050);
    datagen::ImaEncoderState encoder;
    const std::vector<std::uint8_t> whole = datagen::EncodeMovieImaAudio(tone, encoder);
    datagen::ImaEncoderState expect;
    const std::vector<std::int16_t> expected = datagen::ExpectedImaAudio(whole, expect);
    for (const std::size_t cut : {1u, 17u, 299u, 599u}) {
        // One context serves both halves, since the predictors and step indexes have to carry over
        // the cut. A new one for each cut keeps the runs apart. A stereo frame is one byte, so any
        // byte is a valid place to cut.
        MovieContext context;
        context.codec = 10;
        context.channels = 2;
        std::vector<std::int16_t> samples =
            Decode(context, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)});
        const std::vector<std::int16_t> rest =
            Decode(context, {whole.begin() + static_cast<std::ptrdiff_t>(cut), whole.end()});
        samples.insert(samples.end(), rest.begin(), rest.end());
        EXPECT_EQ(samples, expected) << cut;
    }
}

TEST(MovieRaw, MonoGoesToBothChannelsAndStereoAsItIs) {
    const std::vector<std::int16_t> mono{1, -2, 32767, -32768};
    const std::vector<std::int16_t> stereo{5, 6, -7, 8};
    MovieContext context;
    context.codec = 0;
    context.channels = 1;
    EXPECT_EQ(Decode(context, datagen::EncodeMovieRawAudio(mono, 1)),
              (std::vector<std::int16_t>{1, 1, -2, -2, 32767, 32767, -32768, -32768}));
    context.channels = 2;
    EXPECT_EQ(Decode(context, datagen::EncodeMovieRawAudio(stereo, 2)), stereo);
    // A frame count that the payload does not hold is refused before anything is decoded.
    std::vector<std::uint8_t> unbacked = datagen::EncodeMovieRawAudio(stereo, 2);
    // The first byte belongs to the frame count: it now claims 200 frames where the payload holds
    // 2.
    unbacked[0] = 200;
    EXPECT_EQ(MovieDecodedAudioBytes(unbacked, 0, 2), -1);
    EXPECT_EQ(MovieDecodedAudioBytes(std::vector<std::uint8_t>{1, 0}, 0, 2), -1);
    // An XA payload shorter than its 12-byte head is an error (-1), while a codec nobody knows is
    // just no sound (0).
    EXPECT_EQ(MovieDecodedAudioBytes(std::vector<std::uint8_t>(11, 0), 7, 1), -1);
    EXPECT_EQ(MovieDecodedAudioBytes(std::vector<std::uint8_t>(40, 0), 5, 1), 0);  // unknown codec
}

// A sound output that records what reaches it and moves its play position when told.
class RecordingSink final : public MovieAudioSink {
public:
    std::uint32_t open(std::int32_t rate, std::uint32_t request) override {
        this->rate = rate;
        // The 0xEE fill makes bytes that were never written differ from silence and from the slot
        // values. open() has to run before write(), which wraps by the stream's size.
        stream.assign(request, 0xEE);
        return request;
    }
    std::uint32_t playPosition() override { return position; }
    bool write(std::uint32_t at, std::span<const std::uint8_t> bytes) override {
        // Counted before the failure check, so a refused write still shows up as an attempt.
        ++writes;
        if (failWrites) return false;
        for (std::size_t i = 0; i < bytes.size(); ++i) stream[(at + i) % stream.size()] = bytes[i];
        written += bytes.size();
        return true;
    }
    void close() override { closed = true; }

    std::int32_t rate = 0;
    std::vector<std::uint8_t> stream;
    std::uint32_t position = 0;
    std::size_t written = 0;
    int writes = 0;
    bool failWrites = false;
    bool closed = false;
};

// A context with `slots` queued audio slots of `bytes` each, frame numbers 10, 11, ...
void QueueSlots(MovieContext& context, std::int32_t slots, std::uint32_t bytes) {
    // The slots lie end to end in this buffer, so slots * bytes must not exceed its size.
    context.audioBuffer.assign(kMovieAudioBufferBytes, 0);
    for (std::int32_t i = 0; i < slots; ++i) {
        const std::size_t offset = static_cast<std::size_t>(i) * bytes;
        // Slot i is filled with i + 1, so a byte found in the sink tells which slot it came from.
        std::fill_n(context.audioBuffer.begin() + static_cast<std::ptrdiff_t>(offset), bytes,
                    static_cast<std::uint8_t>(i + 1));
        context.audioRing[static_cast<std::size_t>(i)] = {offset, bytes, 10 + i, i, true};
    }
    context.audioWriteIndex = slots;
    context.audioQueued = slots;
}

TEST(MovieFeeder, SilenceMovesTheAudioClock) {
    MovieContext context;
    MovieAudioOpenStream(context);  // no device: the virtual stream
    ASSERT_TRUE(context.audio.streamReady);
    EXPECT_TRUE(context.audio.isVirtual);
    for (int pass = 1; pass <= 5; ++pass) {
        MovieAudioFeederStep(context);
        EXPECT_EQ(context.audioClock.load(), pass);
        // Each pass puts 882 bytes of silence into the stream, so the write position is 882 after
        // the first pass and 4410 after the fifth.
        EXPECT_EQ(context.audio.streamWrite, static_cast<std::uint32_t>(pass) * 882 % 32768);
    }
}

TEST(MovieFeeder, SlotsGoOutInOrderWhenTheyFitAndPublishTheirFrame) {
    MovieContext context;
    RecordingSink sink;
    context.audio.sink = &sink;
    context.sampleRate = 44100;
    MovieAudioOpenStream(context);
    ASSERT_FALSE(context.audio.isVirtual);
    EXPECT_EQ(sink.rate, 44100);
    QueueSlots(context, 2, 1000);
    sink.position = 500;  // not room for a slot yet
    MovieAudioFeederStep(context);
    EXPECT_EQ(context.audioQueued.load(), 2);
    // 1200 bytes have played, which makes room for the first slot of 1000; the 200 left over are
    // too few for the second, so one slot goes out.
    sink.position = 1200;
    MovieAudioFeederStep(context);
    EXPECT_EQ(context.audioQueued.load(), 1);
    // The clock takes the frame number stored with the slot, 10 for the first and 11 for the
    // second.
    EXPECT_EQ(context.audioClock.load(), 10);
    EXPECT_EQ(sink.stream[999], 1);
    sink.position = 2400;
    MovieAudioFeederStep(context);
    EXPECT_EQ(context.audioClock.load(), 11);
    // The second slot follows the first directly, in bytes 1000 to 1999, with no gap or silence
    // between them.
    EXPECT_EQ(sink.stream[1999], 2);
    MovieAudioCloseStream(context);
    EXPECT_TRUE(sink.closed);
}

TEST(MovieFeeder, ASlotLargerThanTheStreamGoesInPiecesAndTheClockMoves) {
    MovieContext context;
    MovieAudioOpenStream(context);
    QueueSlots(context, 1, 100000);  // three times the stream
    int passes = 0;
    // The pass limit turns a feeder that stalls into a failed test instead of an endless loop.
    while (context.audioQueued.load() > 0 && passes < 1000) {
        MovieAudioFeederStep(context);
        ++passes;
    }
    EXPECT_EQ(context.audioQueued.load(), 0);
    // Rounded up this is 114 passes: 113 full pieces of 882 bytes make 99666, and the last carries
    // 334.
    EXPECT_EQ(passes, (100000 + 881) / 882);
    EXPECT_EQ(context.audioClock.load(), 10);
    MovieAudioFeederStep(context);
    EXPECT_EQ(context.audioClock.load(), 11);  // then silence
}

TEST(MovieFeeder, AFailedWriteIsNotRetried) {
    MovieContext context;
    RecordingSink sink;
    sink.failWrites = true;
    context.audio.sink = &sink;
    MovieAudioOpenStream(context);
    QueueSlots(context, 1, 400);
    sink.position = 1000;
    MovieAudioFeederStep(context);
    EXPECT_EQ(sink.writes, 1);
    // The slot leaves the queue and its frame number is published even though the write failed. If
    // the slot stayed, the frames that wait for the clock would wait with it.
    EXPECT_EQ(context.audioQueued.load(), 0);
    EXPECT_EQ(context.audioClock.load(), 10);
}

TEST(MovieFeeder, AThreadStoppedBeforeItsLoopEndsAtOnce) {
    MovieContext context;
    MovieParams params;
    params.feederMode = MovieFeederMode::Thread;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(MovieAudioStartFeeder(context, params), 0);
    EXPECT_EQ(MovieAudioStopFeeder(context), 0);
    // The time limit catches a stop that has to wait for the thread to come round.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(context.audio.feeder.joinable());
    EXPECT_EQ(context.audioClock.load(), 0);      // no pass ran
    EXPECT_EQ(MovieAudioStopFeeder(context), 1);  // none runs any more
}

TEST(MovieFeeder, AThreadFeedsTheStreamOnTheRealClock) {
    MovieContext context;
    MovieParams params;
    params.feederMode = MovieFeederMode::Thread;
    MovieAudioOpenStream(context);
    ASSERT_EQ(MovieAudioStartFeeder(context, params), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Nothing is queued, so silence alone has to bring the clock to 3. The five-second limit keeps
    // a dead thread from hanging the test.
    while (context.audioClock.load() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The thread works on the local context, so it has to be stopped before the context goes out
    // of scope.
    MovieAudioStopFeeder(context);
    EXPECT_GE(context.audioClock.load(), 3);
}

}  // namespace

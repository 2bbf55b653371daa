// The movie container and player on the manual clock with the virtual stream: what has
// audio, the look-ahead rules, tags in both orders, pacing and dropping, the abort hook,
// subtitles, and malformed movies that end cleanly.
#include <gtest/gtest.h>

#include "LanguageSection.h"
#include "MovieFixture.h"
#include "shared/base/media/MovieAudio.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/Movie.h"

namespace {

// Builds small movies in memory, plays them to the end and checks what the player showed, how much
// clock time passed and what state it left behind. Most tests go through Play, which installs a
// manual clock, counts the presents and returns the parameters as the player left them. Tests that
// look into the player during a present or a subtitle draw set up the clock and the hooks
// themselves, and the clock has to be in place before MoviePlayBytes runs. The container tests
// read audio headers directly and feed in broken movies, watching the log for the reason.
std::vector<std::uint8_t> Frame1(std::int32_t n) {
    return datagen::EncodeMovieKind1(datagen::MakeMoviePaletteImage(16, 16, n));
}
std::vector<std::uint8_t> Sound(std::int32_t frames = 100) {
    return datagen::EncodeMovieRawAudio(datagen::MakeTone(frames, 1, 300.0, 22050), 1);
}

// The outcome of one Play. The present hook inside params refers to locals of Play, so the
// parameters are for reading only once Play has returned.
struct Played {
    MovieParams params;
    std::int32_t presents = 0;
    std::uint32_t ticks = 0;
};

// Plays `movie` on the manual clock; `advanceOnPresent` makes each shown frame cost that
// many milliseconds.
Played Play(const std::vector<std::uint8_t>& movie, std::uint32_t flags = 0,
            std::uint32_t advanceOnPresent = 0, MovieAudioSink* device = nullptr,
            std::function<int()> abort = {}) {
    // Installed before the first tick is read, so that the start and end times come from the same
    // clock. The feeder then steps inline, which makes the timing repeatable.
    ManualClockScope clock;
    Played played;
    played.params.flags = flags;
    played.params.audioDevice = device;
    played.params.abortHook = std::move(abort);
    played.params.present = [&](const MovieFrameSurface&, std::span<const MovieBlit>) {
        ++played.presents;
        // With the default of 0 a present costs no time, and the ticks measured are just those the
        // player spent waiting.
        clock.clock.advance(advanceOnPresent);
    };
    const std::uint32_t start = plat::tickMs();
    MoviePlayBytes(movie, played.params);
    played.ticks = plat::tickMs() - start;
    return played;
}

TEST(MoviePlayer, AFirstChunkThatIsAFrameMeansNoAudioAndNoPacing) {
    datagen::MovieWriter movie;
    // The audio header comes second here, which is too late: the first chunk alone decides, and
    // the sound chunks that follow do not turn audio on.
    movie.video(1, Frame1(0)).audioHeader(0, 1, 22050);
    for (int i = 1; i < 30; ++i) movie.audio(Sound()).video(1, Frame1(i));
    movie.end();
    const Played played = Play(movie.bytes());
    EXPECT_FALSE(played.params.hasAudio);
    EXPECT_EQ(played.presents, 30);
    EXPECT_EQ(played.ticks, 0u);  // as fast as frames decode
    EXPECT_EQ(played.params.frameCounter, 30);
}

TEST(MoviePlayer, WithAudioTheFramesFollowTheAudioClock) {
    datagen::MovieWriter movie;
    movie.audioHeader(0, 1, 22050);
    for (int i = 0; i < 30; ++i) movie.audio(Sound()).video(1, Frame1(i));
    movie.end();
    const Played played = Play(movie.bytes());
    EXPECT_TRUE(played.params.hasAudio);
    EXPECT_EQ(played.presents, 30);
    // About one 15 ms feeder pass a frame.
    EXPECT_GE(played.ticks, 30u * 15u);
    // 30 frames at 15 ms take 450 ms; the upper limit of 750 ms leaves 20 passes of slack for
    // starting and ending.
    EXPECT_LE(played.ticks, 50u * 15u);
}

TEST(MoviePlayer, TwoFramesInARowSwitchTheAudioOff) {
    datagen::MovieWriter movie;
    movie.audioHeader(0, 1, 22050);
    for (int i = 0; i < 24; ++i) movie.audio(Sound()).video(1, Frame1(i));
    // These frames have no sound between them, so the look-ahead meets two in a row.
    for (int i = 0; i < 10; ++i) movie.video(1, Frame1(i));
    movie.audio(Sound()).end();
    const Played played = Play(movie.bytes());
    // The sound chunk at the end does not switch audio on again, and all 24 + 10 frames are still
    // shown.
    EXPECT_FALSE(played.params.hasAudio);
    EXPECT_EQ(played.presents, 34);
}

TEST(MoviePlayer, TagsInTheirSecondOrderWorkAndUnknownTagsAreSkipped) {
    std::vector<std::int32_t> presents;
    for (const datagen::MovieTagOrder order :
         {datagen::MovieTagOrder::Forward, datagen::MovieTagOrder::Reversed}) {
        datagen::MovieWriter movie(order);
        // Only a first tag in the first order says the movie has audio.
        if (order == datagen::MovieTagOrder::Reversed) movie.fixedAudioHeader();
        movie.audioHeader(10, 2, 22050);
        // The same 20 bytes fill every chunk that has to be passed over. They are neither a
        // picture nor a sound, so the play gets to its two real frames only by stepping over each
        // chunk by its size.
        const std::vector<std::uint8_t> junk(20, 0x55);
        movie.chunk(order == datagen::MovieTagOrder::Forward ? "SCCl" : "lCCS", junk);
        movie.chunk(order == datagen::MovieTagOrder::Forward ? "SCLl" : "lLCS", junk);
        for (const char* unknown : {"lDCS", "lECS", "dNS1", "pQGT", "XXXX"})
            if (order == datagen::MovieTagOrder::Reversed || std::string_view(unknown) == "XXXX")
                movie.chunk(unknown, junk);  // reversed kind-3 is "pQGT" read backwards: unknown here too
        const datagen::PaletteImage a = datagen::MakeMoviePaletteImage(32, 32, 0),
                                    b = datagen::MakeMoviePaletteImage(32, 32, 1);
        // One encoder state runs through both sound chunks of a movie, because the decoder also
        // carries its state from chunk to chunk. The next movie starts with a new one.
        datagen::ImaEncoderState ima;
        const std::vector<std::int16_t> tone = datagen::MakeTone(200, 2, 300.0, 22050);
        movie.audio(datagen::EncodeMovieImaAudio(tone, ima)).video(1, datagen::EncodeMovieKind1(a));
        // The second picture is coded as a change from the first, so it needs the first one
        // decoded before it.
        movie.audio(datagen::EncodeMovieImaAudio(tone, ima)).video(2, datagen::EncodeMovieKind2(a, b));
        movie.end();
        // Past the end tag nothing is read.
        movie.video(1, Frame1(3));
        const Played played = Play(movie.bytes());
        EXPECT_TRUE(played.params.hasAudio);
        presents.push_back(played.presents);
    }
    // Two for each order: the frame after the end tag would have made it three.
    EXPECT_EQ(presents, (std::vector<std::int32_t>{2, 2}));
}

TEST(MoviePlayer, WhenTheClockLeadsDctFramesAreDroppedAndPaletteFramesDecodedUnshown) {
    datagen::MovieWriter movie;
    movie.audioHeader(0, 1, 22050);
    datagen::PaletteImage last = datagen::MakeMoviePaletteImage(32, 32, 0);
    movie.audio(Sound()).video(1, datagen::EncodeMovieKind1(last));
    std::vector<std::vector<std::uint16_t>> pictures;
    for (int i = 1; i < 40; ++i) {
        const datagen::PaletteImage image = datagen::MakeMoviePaletteImage(32, 32, i);
        std::vector<std::uint16_t> picture;
        for (const std::uint8_t index : image.indexes) {
            const std::uint8_t* c = &image.palette[3 * index];
            // Packs a colour into 5-5-5 bits as the surface stores it: red 255, green 128 and blue
            // 8 become 31 << 10 | 16 << 5 | 1 = 32257.
            picture.push_back(static_cast<std::uint16_t>((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3)));
        }
        pictures.push_back(picture);
        movie.audio(Sound()).video(2, datagen::EncodeMovieKind2(last, image));
        // Each delta builds on the picture before it, shown or not. Skipping the decoding of one
        // would spoil the pictures after it.
        last = image;
    }
    const datagen::SampleImage samples = datagen::MakeMovieSampleImage(32, 32, 0);
    for (int i = 0; i < 20; ++i)
        movie.audio(Sound()).video(3, datagen::EncodeMovieKind3(samples, 80).payload);
    movie.end();
    // Each shown frame costs 100 ms: the audio clock runs ahead.
    std::vector<std::uint16_t> lastShown;
    // Set up by hand instead of through Play, because the present hook has to look into the
    // player's context while it runs.
    ManualClockScope clock;
    MovieParams params;
    std::int32_t presents = 0, dctPresents = 0;
    params.present = [&](const MovieFrameSurface& frame, std::span<const MovieBlit>) {
        ++presents;
        // The kind of the frame being shown is read from its slot in the ring of 24. This relies
        // on the read index still pointing at that frame during the present.
        if (frame.width == 32 && params.movieWidth == 32 && params.context &&
            params.context->videoRing[static_cast<std::size_t>(params.context->videoReadIndex.load()) % 24]
                    .kind == 3)
            ++dctPresents;
        if (params.context->videoRing[static_cast<std::size_t>(params.context->videoReadIndex.load()) % 24]
                .kind == 2)
            lastShown = frame.pixels;
        // 100 ms is more than six feeder passes of 15 ms, so the clock gains several frames on
        // each one shown.
        clock.clock.advance(100);
    };
    MoviePlayBytes(movie.bytes(), params);
    EXPECT_LT(presents, 60);
    EXPECT_LT(dctPresents, 20);
    EXPECT_GT(presents, 1);
    // Every delta was decoded, so a shown one still has the right picture.
    ASSERT_FALSE(lastShown.empty());
    // Which delta is shown last depends on the drops, so any of the 39 pictures will do. It has to
    // match in every pixel, which a missed delta would prevent.
    EXPECT_NE(std::find(pictures.begin(), pictures.end(), lastShown), pictures.end());
}

TEST(MoviePlayer, AnAbortAfterTheFirstFrameEndsThePlayAndReleases) {
    datagen::MovieWriter movie;
    movie.audioHeader(0, 1, 22050);
    for (int i = 0; i < 10; ++i) movie.audio(Sound()).video(1, Frame1(i));
    movie.end();
    int calls = 0;
    const Played played =
        Play(movie.bytes(), MovieFlag::AbortHook, 0, nullptr, [&] { return ++calls == 1 ? 1 : 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(played.presents, 1);
    // An aborted play has to release as much as a finished one: the context and both surfaces are
    // gone afterwards.
    EXPECT_EQ(played.params.context, nullptr);
    EXPECT_FALSE(played.params.current.Exists());
    EXPECT_FALSE(played.params.previous.Exists());
    // Without the flag the hook is never asked.
    calls = 0;
    // This hook would return nonzero if called, so all ten frames can appear only when it is left
    // alone.
    const Played unasked = Play(movie.bytes(), 0, 0, nullptr, [&] { return ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(unasked.presents, 10);
}

TEST(MoviePlayer, SoundThatEndsEarlyLeavesSilenceAndTheFramesGoOn) {
    datagen::MovieWriter movie;
    movie.audioHeader(0, 1, 22050).audio(Sound()).audio(Sound());
    // Frames alone from here: the first look-ahead of two frames switches audio off, but the
    // two chunks already queued still play.
    for (int i = 0; i < 25; ++i) movie.video(1, Frame1(i));
    movie.end();
    const Played played = Play(movie.bytes());
    // The two sound chunks cover only the start, yet no frame is dropped or held back once they
    // run out.
    EXPECT_EQ(played.presents, 25);
}

TEST(MoviePlayer, TheSoundReachesTheDeviceInOrder) {
    class Sink final : public MovieAudioSink {
    public:
        std::uint32_t open(std::int32_t r, std::uint32_t request) override {
            rate = r;
            return request;
        }
        // Each question moves the play position on by 1764 bytes, more than the 1600 of one sound
        // chunk, so room for the next slot appears without a real device. The position wraps at
        // the stream's 32768 bytes.
        std::uint32_t playPosition() override { return position = (position + 1764) % 32768; }
        bool write(std::uint32_t, std::span<const std::uint8_t> bytes) override {
            // Ignores the write position and appends, so the data can be compared in the order in
            // which it was handed over.
            data.insert(data.end(), bytes.begin(), bytes.end());
            return true;
        }
        void close() override { closed = true; }
        std::int32_t rate = 0;
        std::uint32_t position = 0;
        std::vector<std::uint8_t> data;
        bool closed = false;
    } sink;
    datagen::MovieWriter movie;
    movie.audioHeader(0, 1, 44100);
    const std::vector<std::int16_t> tone = datagen::MakeTone(400, 1, 440.0, 44100);
    for (int i = 0; i < 5; ++i) movie.audio(datagen::EncodeMovieRawAudio(tone, 1)).video(1, Frame1(i));
    movie.end();
    Play(movie.bytes(), MovieFlag::Audio, 0, &sink);
    EXPECT_EQ(sink.rate, 44100);
    EXPECT_TRUE(sink.closed);
    // Each chunk is 400 mono samples widened to two channels of 2 bytes, 1600 bytes in all.
    // Silence may add more, hence the lower limit. The check has to stop the test here, because
    // the copies below read from the data.
    ASSERT_GE(sink.data.size(), 5u * 1600u);
    std::int16_t first = 0, second = 0;
    // Bytes 0 to 3 hold the first sample for left and right, so the second sample starts at byte 4
    // on the left and byte 6 on the right.
    std::memcpy(&first, sink.data.data() + 4, 2);
    std::memcpy(&second, sink.data.data() + 6, 2);
    EXPECT_EQ(first, tone[1]);
    EXPECT_EQ(second, tone[1]);  // the mono sample in both channels
    // Without the audio flag the device is left alone.
    Sink unused;
    Play(movie.bytes(), 0, 0, &unused);
    // The rate is set only in open(), so a rate still at 0 means the device was never opened.
    EXPECT_EQ(unused.rate, 0);
}

TEST(MoviePlayer, SubtitlesOfTheFrameAreDrawnInsideTheSurface) {
    datagen::LanguageSectionDescription description;
    description.name = "intro";
    description.strings = {u"first words", u"later words"};
    // One range for each string, both ends included: the first covers frames 1 and 2, the second
    // only frame 5. That makes three draws over the eight frames.
    description.frames = {{1, 2}, {5, 5}};
    LanguageSection section;
    ASSERT_TRUE(section.parse(datagen::EncodeLanguageSection(description), "intro.enu").ok());
    struct Call {
        std::int32_t frame, x, y;
        std::uint16_t colour;
        MovieClip clip;
        std::u16string text;
    };
    std::vector<Call> calls;
    MovieParams* current = nullptr;
    MovieSetSubtitleSection(&section);
    // A fixed text size keeps the expected position independent of a real font.
    MovieSetSubtitleMeasureHook([](const char16_t*, std::int32_t& w, std::int32_t& h, std::int32_t& third) {
        w = 100, h = 18, third = 0;
    });
    MovieSetSubtitleDrawHook([&](MovieFrameSurface&, const char16_t* text, std::int32_t x, std::int32_t y,
                                 std::uint16_t colour, const MovieClip& clip) {
        // Reads the frame counter at the moment of the draw, through a pointer that has to be set
        // before the play starts. The text is copied so that it outlasts the call.
        calls.push_back({current->frameCounter, x, y, colour, clip, text});
    });
    datagen::MovieWriter movie;
    for (int i = 0; i < 8; ++i)
        movie.video(1, datagen::EncodeMovieKind1(datagen::MakeMoviePaletteImage(160, 96, i)));
    movie.end();
    ManualClockScope clock;
    MovieParams params;
    params.flags = MovieFlag::DoubleWidth | MovieFlag::LineDouble;
    current = &params;
    MoviePlayBytes(movie.bytes(), params);
    // The section and the hooks outlive a single play and refer to locals of this test. They are
    // taken away before the first ASSERT, which could leave the test early and keep them in place.
    MovieSetSubtitleSection(nullptr);
    MovieSetSubtitleDrawHook({});
    MovieSetSubtitleMeasureHook({});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].frame, 1);
    EXPECT_EQ(calls[1].frame, 2);
    EXPECT_EQ(calls[2].frame, 5);
    EXPECT_EQ(calls[2].text, u"later words");
    // 270 is (640 - 100) / 2: the measured width centred on 640, not on the narrower surface. The
    // position can thus lie past the surface's edges, which is why the clip matters.
    EXPECT_EQ(calls[0].x, 270);
    EXPECT_EQ(calls[0].y, 200);
    // 31 sets the five lowest bits, full blue in a 5-5-5 pixel.
    EXPECT_EQ(calls[0].colour, 31);
    // The surface is 320 x 96: the text is clipped to it, not to 640 x 470.
    EXPECT_EQ(calls[0].clip.right, 320);
    EXPECT_EQ(calls[0].clip.bottom, 96);
}

TEST(MovieContainer, AudioHeadersReadTheirRecords) {
    const auto header = [](const std::vector<std::uint8_t>& records) {
        // Puts four zero bytes before the records, the part of the payload that the reader skips.
        std::vector<std::uint8_t> p(4 + records.size(), 0);
        std::copy(records.begin(), records.end(), p.begin() + 4);
        return p;
    };
    const auto good = MovieReadAudioHeader(datagen::EncodeMovieAudioHeader(7, 2, 44100));
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good->codec, 7);
    EXPECT_EQ(good->channels, 2);
    EXPECT_EQ(good->sampleRate, 44100);
    // Keys before 0xFD are skipped whatever they are; defaults stand for keys not given.
    const auto defaults = MovieReadAudioHeader(header({0x82, 1, 2, 0xFD, 0x8A}));
    ASSERT_TRUE(defaults.ok());
    // The record before 0xFD asked for two channels; getting 1 shows that it was skipped and the
    // default used.
    EXPECT_EQ(defaults->channels, 1);
    EXPECT_EQ(defaults->sampleRate, 22050);
    EXPECT_EQ(defaults->codec, 0);
    const struct {
        const char* name;
        std::vector<std::uint8_t> payload;
    } bad[] = {
        {"a 44100 rate in 2 bytes reads as negative", datagen::EncodeMovieAudioHeader(0, 1, 44100, 16, 2)},
        {"no 0xFD", header({0x82, 1, 2, 0x8A})},
        {"no 0x8A", header({0xFD, 0x82, 1, 2})},
        {"a value of 5 bytes", header({0xFD, 0x84, 5, 0, 0, 0, 0x56, 0x22, 0x8A})},
        {"a record past the chunk", header({0xFD, 0x84, 3, 0x00})},
        {"three channels", header({0xFD, 0x82, 1, 3, 0x8A})},
        {"shorter than its skipped bytes", {0, 0}},
    };
    // Each case breaks one rule of the header: both marks present, a value length that is accepted
    // and fits the chunk, one or two channels, a positive rate, and at least the skipped bytes.
    for (const auto& c : bad) EXPECT_FALSE(MovieReadAudioHeader(c.payload).ok()) << c.name;
}

TEST(MovieContainer, MalformedMoviesEndCleanlyWithALogLine) {
    // Appends a chunk head by hand, so that it can carry a size the movie writer would not
    // produce. The size is stored lowest byte first and counts the 8 bytes of the head itself.
    const auto withHead = [](std::vector<std::uint8_t> bytes, const char* tag, std::uint32_t size) {
        bytes.insert(bytes.end(), tag, tag + 4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        return bytes;
    };
    datagen::MovieWriter start;
    start.audioHeader(0, 1, 22050).audio(Sound()).video(1, Frame1(0));
    const std::vector<std::uint8_t> head = start.bytes();
    std::vector<std::uint8_t> unbacked = Sound();
    unbacked[1] = 0x40;  // 16384 frames claimed
    datagen::MovieWriter unbackedMovie;
    unbackedMovie.audioHeader(0, 1, 22050).audio(unbacked).video(1, Frame1(0)).end();
    std::vector<std::uint8_t> hugeVideo = withHead(head, "kVGT", 700009 + 8);
    // The payload is really there, so the size limit is what stops the play. Without these bytes
    // the file would end inside the chunk, which counts as a quiet end and logs nothing.
    hugeVideo.resize(hugeVideo.size() + 700009, 0);
    // One byte over the limit of 32768, plus the head.
    std::vector<std::uint8_t> hugeAudio = withHead(head, "SCDl", 32769 + 8);
    hugeAudio.resize(hugeAudio.size() + 32769, 0);
    std::vector<std::uint8_t> hugeHeader = withHead({}, "SCHl", 40000 + 8);
    hugeHeader.resize(hugeHeader.size() + 40000, 0);
    datagen::MovieWriter negativeRate;
    negativeRate.chunk("SCHl", datagen::EncodeMovieAudioHeader(0, 1, 44100, 16, 2))
        .audio(Sound())
        .video(1, Frame1(0));
    // The bad frame stands between two good ones, so the two presents allowed leave no room for it
    // to be shown.
    datagen::MovieWriter badFrame;
    badFrame.video(1, Frame1(0))
        .video(2, std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 26, 0, 0, 0, 0, 0})
        .video(1, Frame1(1))
        .end();
    std::vector<std::uint8_t> cutInside = head;
    // The last chunk is the only frame, and cutting 10 bytes off leaves it incomplete, so nothing
    // can be shown.
    cutInside.resize(cutInside.size() - 10);
    const struct {
        const char* name;
        std::vector<std::uint8_t> movie;
        const char* logged;
        // An upper limit, because the player looks ahead and may meet the bad chunk before it has
        // shown the good frame in front of it.
        std::int32_t presents;  // at most
    } cases[] = {
        {"a chunk under 8 bytes", withHead(head, "kVGT", 4), "shorter than its own head", 1},
        {"a video payload over 700000 bytes", hugeVideo, "larger than 700000", 1},
        {"an audio payload over 32768 bytes", hugeAudio, "larger than 32768", 1},
        {"an audio header over 32768 bytes", hugeHeader, "larger than 32768", 0},
        {"a raw frame count past its payload", unbackedMovie.bytes(), "holds less than its header says", 1},
        {"a rate coded negative", negativeRate.bytes(), "sample rate", 0},
        {"a frame the decoder refuses", badFrame.bytes(), "refused", 2},
    };
    for (const auto& c : cases) {
        // A new watcher for each case, made before the play, so that a line logged by an earlier
        // case cannot satisfy a later one.
        LogWatch log;
        const Played played = Play(c.movie);
        EXPECT_GE(log.count(c.logged), 1u) << c.name << ": " << log.all();
        EXPECT_LE(played.presents, c.presents) << c.name;
    }
    // A file that ends inside a chunk plays what it has, without a complaint.
    const Played cut = Play(cutInside);
    EXPECT_EQ(cut.presents, 0);
    const Played empty = Play({});
    EXPECT_EQ(empty.presents, 0);
}

}  // namespace

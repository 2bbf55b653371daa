// The movies' sound in the sound output: the movie stream read as the output's stereo input
// at the output's rate, its play position, the film's queue, and the input handed back.
#include "shared/base/media/MovieSoundOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A stereo input that holds the output before a movie takes it (the music).
struct ConstantInput final : plat::AudioInput {
    void pullFrames(std::span<std::int16_t> out, std::uint32_t) override {
        for (std::int16_t& s : out) s = 7;
    }
};

class MovieSoundOutput : public ::testing::Test {
protected:
    void SetUp() override {
        plat::AudioOptions options;
        options.rate = 44100;
        ASSERT_TRUE(plat::audioOut().open(options));
        plat::audioOut().setMusicInput(&music);
    }
    void TearDown() override {
        RemoveMovieSoundOutput();
        plat::audioOut().close();
    }
    ConstantInput music;
};

std::vector<std::uint8_t> StereoBytes(std::int16_t left, std::int16_t right, std::size_t frames) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < frames; ++i)
        for (std::int16_t s : {left, right}) {
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
        }
    return bytes;
}

TEST_F(MovieSoundOutput, StreamPlaysAtTheOutputRateAndGivesTheInputBack) {
    MovieStreamInput input;
    MovieAudioSink* stream = &input;
    const std::uint32_t size = stream->open(22050, 22050 * 4);  // a second at the movie's rate
    ASSERT_EQ(size, 22050u * 4);
    ASSERT_TRUE(stream->write(0, StereoBytes(1000, -2000, 22050)));
    const std::vector<std::int16_t> mixed = plat::audioOut().render(4410);  // 0.1 s of output
    ASSERT_EQ(mixed.size(), 2u * 4410);
    EXPECT_EQ(mixed[100], 1000);
    EXPECT_EQ(mixed[101], -2000);
    // Half as many movie frames as output frames went by.
    EXPECT_EQ(stream->playPosition(), 2205u * 4);
    stream->close();
    EXPECT_EQ(plat::audioOut().musicInput(), &music);
    EXPECT_FALSE(stream->write(0, StereoBytes(1, 1, 4))) << "a closed stream takes nothing";
}

TEST_F(MovieSoundOutput, FilmQueueIsPlayedOnceThenSilenceAndIsBounded) {
    FilmSoundInput input;
    plat::PcmStreamSink* film = &input;
    EXPECT_EQ(film->open(32000), 44100) << "the film is resampled to the output's rate";
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 10; ++i) samples.insert(samples.end(), {static_cast<std::int16_t>(i), -5});
    ASSERT_TRUE(film->write(samples));
    const std::vector<std::int16_t> mixed = plat::audioOut().render(20);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(mixed[2 * i], i);
    EXPECT_EQ(mixed[2 * 15], 0) << "silence once the queue is empty";
    const std::vector<std::int16_t> tooMuch(2 * (FilmSoundInput::kMaxQueuedFrames + 1), 1);
    EXPECT_FALSE(film->write(tooMuch));
    film->close();
    EXPECT_EQ(plat::audioOut().musicInput(), &music);
}

TEST_F(MovieSoundOutput, HeadlessOrWithoutADeviceTheMovieKeepsItsVirtualStream) {
    InstallMovieSoundOutput();  // headless: the output is mixed only as the main loop pumps it
    EXPECT_EQ(MovieSoundDevice(), nullptr);
    EXPECT_EQ(MpegSoundDevice(), nullptr);
    plat::audioOut().close();
    InstallMovieSoundOutput();
    EXPECT_EQ(MovieSoundDevice(), nullptr);
    EXPECT_EQ(MpegSoundDevice(), nullptr);
}

}  // namespace

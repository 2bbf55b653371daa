// The portable mixer: resampling, gain and pan, the sum and its clamp, the music input, the
// headless capture driven by the clock, and the SDL device through SDL's disk driver.
#include "platform/AudioOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "platform/Log.h"
#include "platform/MidiPlayer.h"
#include "support/harness/AudioProbe.h"
#include "support/harness/ScopedManualClock.h"
#include "support/harness/TempDir.h"

namespace {

using velmor::harness::Side;

// Makes mono 16-bit samples, low byte first, so the result holds twice as many bytes as the count.
// The amplitude has to stay within 32767 or the cast to 16 bits would spoil the wave.
std::vector<std::uint8_t> ToneBytes(double frequency, double rate, std::size_t count,
                                    double amplitude = 8000) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const auto s = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate)));
        // The sample goes through an unsigned type first, so that a negative value is split by its
        // bit pattern: -2 is 0xFFFE and gives FE, then FF.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return bytes;
}

class AudioOutTest : public ::testing::Test {
protected:
    // A failed ASSERT in a helper only leaves the helper. The test body would go on, and its own
    // checks would then fail.
    void Open(std::uint32_t rate, bool clockDriven = false) {
        plat::AudioOptions options;
        options.rate = rate;
        options.clockDriven = clockDriven;
        ASSERT_TRUE(out.open(options));
        for (int v = 0; v < plat::AudioOut::kVoiceCount; ++v) ASSERT_TRUE(out.createVoice(v));
    }
    plat::AudioOut out;
};

TEST_F(AudioOutTest, ResamplesToTheOutputRateKeepingThePitch) {
    for (std::uint32_t rate : {11025u, 22048u, 44100u, 48000u}) {
        // The same output object is used for every rate, so the one from the last round must be
        // closed before it is opened again.
        out.close();
        Open(rate);
        ASSERT_TRUE(out.start(0, ToneBytes(551.2, 22048, 22048), 22048, false, 0, 0));
        // The tone lasts one second and half of it is rendered, so the voice is still playing
        // during the whole measurement.
        const auto mix = out.render(rate / 2);
        const auto left = velmor::harness::sideOf(mix, Side::Left);
        EXPECT_NEAR(velmor::harness::strongestFrequency(left, rate, 500, 600), 551.2, 2.5) << rate;
        EXPECT_NEAR(velmor::harness::goertzelLevel(left, 551.2, rate), 8000, 300) << rate;
        // A voice at twice its rate plays an octave up and ends in half the time.
        out.start(1, ToneBytes(551.2, 22048, 22048), 44096, false, 0, 0);
        // Voice 0 has half its tone left. Without the stop it would sound along with voice 1 in
        // the next mix.
        out.stop(0);
        const auto up = velmor::harness::sideOf(out.render(rate / 4), Side::Left);
        EXPECT_NEAR(velmor::harness::strongestFrequency(up, rate, 1050, 1150), 1102.4, 5) << rate;
        // At double rate the 22048 samples last half a second. A quarter was rendered above and
        // this is the rest, with 2 frames more because rate / 4 rounds down: at 11025 it is 2756 +
        // 2758 = 5514 frames, just over the 5512.5 needed.
        out.render(rate / 4 + 2);
        EXPECT_TRUE(out.ended(1)) << rate;
        EXPECT_FALSE(out.playing(1));
    }
}

TEST_F(AudioOutTest, GainIsTenToTheCentibelsOver2000AndPanCutsTheFarSide) {
    EXPECT_EQ(plat::centibelGain(0), 1.0f);
    // The formula gives 10^(-2000/2000), which is 0.1.
    EXPECT_NEAR(plat::centibelGain(-2000), 0.1f, 1e-6);
    // The formula would give 0.00001 here, but the lowest volume has to be true silence, so the
    // value is exactly 0.
    EXPECT_EQ(plat::centibelGain(-10000), 0.0f);
    Open(22048);
    struct Case {
        std::int32_t volume, pan;
        double left, right;  // decibels
    };
    // Volume and pan are in hundredths of a decibel and add up on the side that is cut. With
    // volume -300 and pan 700 the left side gets -3 - 7 = -10 and the right side only -3.
    const Case cases[] = {
        {0, 0, 0, 0}, {-600, 0, -6, -6}, {0, 1000, -10, 0}, {0, -2500, 0, -25}, {-300, 700, -10, -3}};
    for (const Case& c : cases) {
        // The pan comes before the volume in this call, the other way round than in the case
        // table.
        out.start(0, ToneBytes(551.2, 22048, 22048), 22048, true, c.pan, c.volume);
        const auto mix = out.render(11024);
        for (auto [side, want] : {std::pair{Side::Left, c.left}, std::pair{Side::Right, c.right}}) {
            const double level =
                velmor::harness::goertzelLevel(velmor::harness::sideOf(mix, side), 551.2, 22048);
            EXPECT_NEAR(velmor::harness::decibels(level, 8000), want, 0.1) << c.volume << "/" << c.pan;
        }
    }
    // The looping voice of the last case is still playing, so this shows that new settings reach a
    // running voice. A negative pan cuts the right side, here by 10 dB.
    out.setPan(0, -1000);
    out.setVolume(0, 0);
    const auto mix = out.render(11024);
    EXPECT_NEAR(velmor::harness::decibels(velmor::harness::rmsOf(mix, Side::Right),
                                          velmor::harness::rmsOf(mix, Side::Left)),
                -10, 0.1);
}

TEST_F(AudioOutTest, LoopsWrapWithoutAGapAndTheSumClampsWithTheMusicInput) {
    Open(22048);
    const std::vector<std::uint8_t> ramp{0x10, 0, 0x20, 0, 0x30, 0};  // 16, 32, 48
    // The voice rate equals the output rate, so each output frame is exactly one sample of the
    // ramp and the values can be compared directly.
    out.start(0, ramp, 22048, true, 0, 0);
    const auto mix = out.render(7);
    const std::int16_t want[] = {16, 32, 48, 16, 32, 48, 16};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(mix[2 * i], want[i]) << i;

    struct Constant : plat::AudioInput {
        void pullFrames(std::span<std::int16_t> frames, std::uint32_t) override {
            // Left and right samples alternate, so even indexes are the left side. The opposite
            // signs push the left over the limit and leave the right in range.
            for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = i % 2 == 0 ? 32760 : -32760;
        }
    } music;
    out.setMusicInput(&music);
    // Seven frames are played, so the ramp goes on with 32, 48, 16. The clamp has to act on the
    // sum of voice and music: 32 + 32760 is 32792, above 32767.
    const auto loud = out.render(3);
    EXPECT_EQ(loud[0], 32767) << "32 + 32760, clamped";
    EXPECT_EQ(loud[1], 32 - 32760);
    EXPECT_EQ(loud[2], 32767) << "48 + 32760, clamped";
    // The input is a local object and the output outlives the test body, so the pointer has to be
    // taken back before the object is gone.
    out.setMusicInput(nullptr);
    // Ten frames are played by now, and 10 modulo 3 is 1, so the second ramp value follows.
    EXPECT_EQ(out.render(1)[0], 32);
}

TEST_F(AudioOutTest, PausedStoppedLostAndRefusedVoices) {
    Open(22048);
    const auto tone = ToneBytes(551.2, 22048, 1000);
    out.start(2, tone, 22048, false, 0, 0);
    out.render(100);
    out.pause(2);
    EXPECT_TRUE(out.paused(2));
    // A paused voice still counts as playing; only the paused flag tells the two states apart.
    EXPECT_TRUE(out.playing(2));
    EXPECT_EQ(velmor::harness::rms(out.render(200)), 0.0);
    out.resume(2);
    const auto resumed = out.render(1);
    // Sample 100 lies in bytes 200 and 201. The 200 silent frames rendered during the pause must
    // not have moved the voice on.
    EXPECT_EQ(resumed[0], static_cast<std::int16_t>(tone[200] | tone[201] << 8)) << "sample 100 comes next";
    out.loseDevice();
    EXPECT_TRUE(out.lost(2));
    out.restore(2);
    EXPECT_FALSE(out.lost(2));
    // Restoring makes the voice usable again but does not restart it, so the caller has to call
    // start once more.
    EXPECT_FALSE(out.playing(2));
    out.refuseVoice(5);
    EXPECT_FALSE(out.createVoice(5));
    EXPECT_FALSE(out.usable(5));
    EXPECT_FALSE(out.start(5, tone, 22048, false, 0, 0));
    // Indexes outside the range of voices must come back as false, above it as well as below.
    EXPECT_FALSE(out.start(8, tone, 22048, false, 0, 0));
    EXPECT_FALSE(out.start(-1, tone, 22048, false, 0, 0));
}

TEST_F(AudioOutTest, AHeadlessClientRunMixesWhatTheClockSaysIsDueIntoABoundedCapture) {
    // The manual clock is set up before the output opens, so that the mixing is measured from a
    // time the test controls.
    velmor::harness::ScopedManualClock clock;
    Open(22048, true);
    out.start(0, ToneBytes(551.2, 22048, 22048 * 30), 22048, false, 0, 0);
    clock.advance(500);
    out.pump();
    // Half a second at 22048 frames per second is 11024 frames, with two samples each.
    EXPECT_EQ(out.capture().size(), 2u * 11024);
    clock.advance(60000);  // far more than the capture keeps
    out.pump();
    // A minute is due at once, over 1.3 million frames, and the capture must stay at its limit
    // instead of growing with the time that passed.
    EXPECT_EQ(out.capture().size(), 2u * plat::AudioOut::kCaptureFrames);
}

TEST(MidiFileInfo, AcceptsWholeFilesAndRefusesBrokenOnes) {
    const std::vector<std::uint8_t> minimal{
        0x4D, 0x54, 0x68, 0x64, 0,    0,    0,    6,    0,    0,    0,    1,    0,    0x60, 0x4D, 0x54, 0x72,
        0x6B, 0,    0,    0,    0x0C, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    auto info = plat::ReadMidiFileInfo(minimal);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->tracks, 1);
    EXPECT_EQ(info->division, 96);
    // Overwrites bytes in a copy of the good file without changing its size, so each bad case
    // differs from it in one field. The patch has to fit inside the file.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        auto copy = minimal;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
        return copy;
    };
    auto extra = minimal;
    extra.insert(extra.begin() + 14, {'X', 'Y', 'Z', 'W', 0, 0, 0, 1, 0});  // an unknown chunk is skipped
    EXPECT_TRUE(plat::ReadMidiFileInfo(extra).ok());
    auto unnamed = minimal;
    unnamed.insert(unnamed.begin() + 14, {0, 0, 0, 0, 0, 0, 0, 0});  // the synth spins on such chunks
    EXPECT_FALSE(plat::ReadMidiFileInfo(unnamed).ok());
    // The lengths at offset 18 show the limits: 12 bytes follow that field, so 13 is one too many,
    // and 0xFFFFFFFF would wrap around if it were added to an offset in 32 bits.
    const std::vector<std::vector<std::uint8_t>> bad{
        {},
        {0x4D, 0x54, 0x68},
        with(0, {'R', 'I', 'F', 'F'}),
        with(4, {0, 0, 0, 5}),
        with(4, {0xFF, 0xFF, 0xFF, 0xFF}),
        with(8, {0, 3}),
        with(10, {0, 0}),
        with(10, {0, 2}),  // two tracks counted, one there
        with(18, {0, 0, 0, 0x0D}),
        with(18, {0xFF, 0xFF, 0xFF, 0xFF}),
        std::vector<std::uint8_t>(minimal.begin(), minimal.begin() + 20),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(plat::ReadMidiFileInfo(bad[i]).ok()) << i;
}

#if VELMOR_HAVE_SDL
// The sink is a plain function and cannot carry state, so the lines go into a global. A test must
// clear it first or it counts the lines of another one.
std::vector<std::string> g_lines;
void Capture(plat::LogLevel, std::string_view line) {
    g_lines.emplace_back(line);
}

TEST(SdlAudio, TheCallbackMixesIntoSdlsDiskDriver) {
    velmor::harness::TempDir folder;
    const std::string file = folder.path() + "/out.raw";
    // SDL reads these variables when the audio device is opened, so they have to be set before
    // open().
    velmor::harness::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    velmor::harness::ScopedEnv where("SDL_DISKAUDIOFILE", file);
    plat::AudioOut out;
    plat::AudioOptions options;
    options.backend = plat::AudioBackend::Sdl;
    options.rate = 44100;
    if (!out.open(options)) GTEST_SKIP() << "SDL's disk audio driver cannot run here";
    ASSERT_TRUE(out.createVoice(0));
    ASSERT_TRUE(out.start(0, ToneBytes(551.2, 22048, 22048 * 4), 22048, true, 0, 0));
    // The device writes as its thread gets the processor: wait for enough sound, bounded.
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        // 44100 frames of two 16-bit samples are 176400 bytes. While the file does not exist,
        // file_size returns the largest possible number, which would pass the comparison, so the
        // error has to be checked as well.
        if (std::filesystem::file_size(file, error) >= 176400u && !error) break;  // 1 s of output
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Closing stops the device before the file is read, so it no longer grows underneath the
    // reader.
    out.close();
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 4u * 4096);
    // A file that ends in half a sample loses its odd byte here, and the copy below then stays
    // inside the buffer.
    std::vector<std::int16_t> mix(bytes.size() / 2);
    std::memcpy(mix.data(), bytes.data(), mix.size() * 2);
    const auto left = velmor::harness::sideOf(mix, Side::Left);
    // The device runs from open, so silence comes before the voice starts; when the machine is busy
    // that can be a good part of the file. Measure a window that starts at the tone.
    const auto first = std::find_if(left.begin(), left.end(), [](std::int16_t s) { return s != 0; });
    const std::size_t window = 8192;
    ASSERT_GE(static_cast<std::size_t>(left.end() - first), window) << "too little of the tone was written";
    const std::vector<std::int16_t> tone(first, first + window);
    // The level may be off by 500 rather than 300: the window is only 8192 frames, under 0.2
    // seconds, and begins wherever the tone does.
    EXPECT_NEAR(velmor::harness::goertzelLevel(tone, 551.2, out.outputRate()), 8000, 500);
}

TEST(SdlAudio, WithoutADeviceTheOutputIsSilentWithOneLogLine) {
    velmor::harness::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    g_lines.clear();
    plat::setLogSink(Capture);
    plat::AudioOut out;
    plat::AudioOptions options;
    options.backend = plat::AudioBackend::Sdl;
    EXPECT_FALSE(out.open(options));
    // The sink is taken back before the checks, because a failing ASSERT leaves the test at once
    // and would otherwise keep Capture installed for later tests.
    plat::setLogSink(nullptr);
    EXPECT_FALSE(out.available());
    EXPECT_FALSE(out.createVoice(0));
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_NE(g_lines[0].find("AudioOut: no sound device"), std::string::npos);
}
#endif

}  // namespace

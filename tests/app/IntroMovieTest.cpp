// The intro in the headless client: both movies found in the install, the cursor and music
// around them, the events that end them, a quit during them, and a real MPEG-1 film made by
// the ffmpeg program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shared/base/app/IntroMovie.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/IntroHook.h"
#include "shared/base/media/MovieAudioSink.h"
#include "shared/base/media/MusicManager.h"
#include "support/ClientFixture.h"

namespace {

// Plays the intro in a headless window and judges it by the number of frames presented, the calls
// to the cursor hook, the state seen by a fake sound output and the log text. Events are queued
// before PlayIntroMovie is called, as it returns only when the movies have ended or been skipped.
// The fixture installs the hooks and devices and takes them back after each test. The MPEG tests
// remove the .wve sample first, so that what they measure comes from the film alone. ThreadCount
// reads one /proc entry per thread, to show that playing leaves no thread behind.
std::size_t ThreadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Records what the intro does to the sound output and the state around it while it plays.
class WatchingSink final : public MovieAudioSink {
public:
    // Called while the movie is being played, which makes it the place to sample the music and
    // playing flags. The request is granted unchanged.
    std::uint32_t open(std::int32_t, std::uint32_t request) override {
        musicDuring = MusicManager::IsEnabled();
        playingDuring = IsMoviePlaying();
        opened = true;
        return request;
    }
    // Moves on by 882 at each query and wraps at 32768, so 32634 is followed by 748. The player
    // sees a position that advances without a real device.
    std::uint32_t playPosition() override { return position = (position + 882) % 32768; }
    bool write(std::uint32_t, std::span<const std::uint8_t> bytes) override {
        bytes_ += bytes.size();
        return true;
    }
    void close() override {}
    // The flags start at the opposite of what the test expects, so a sink that is never opened
    // fails the checks.
    bool opened = false, musicDuring = true, playingDuring = false;
    std::uint32_t position = 0;
    std::size_t bytes_ = 0;
};

class PcmRecorder final : public plat::PcmStreamSink {
public:
    // Answers 22050 whatever the film's rate is, so the two rates can differ as they may on a real
    // device.
    std::int32_t open(std::int32_t rate) override {
        sourceRate = rate;
        return 22050;
    }
    bool write(std::span<const std::int16_t> stereo) override {
        // The peak is 32 bits wide because the magnitude of -32768 does not fit in 16.
        for (const std::int16_t s : stereo) peak = std::max<std::int32_t>(peak, std::abs(s));
        // Counts the values of both channels, so one stereo moment adds two.
        samples += stereo.size();
        return true;
    }
    void close() override { closed = true; }
    std::int32_t sourceRate = 0;
    std::int32_t peak = 0;
    std::size_t samples = 0;
    bool closed = false;
};

class IntroMovieTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        headless = &OpenWindow();
        IntroMovieHooks().setCursorEnabled = [this](bool on) { cursorCalls.push_back(on); };
        // The device is kept as a plain pointer to a member of this fixture, so TearDown must
        // clear it before the sink is destroyed.
        SetMovieSoundDevice(&sink);
        // Music is on at the start, so that a test can see it go off and come back.
        MusicManager::Enable(true);
        // The observer captures this fixture and is removed in TearDown through the number kept
        // here; it must not outlive the fixture.
        m_log = QZReport::addObserver([this](const QZReport::Line& line) { log += line.text; });
    }
    void TearDown() override {
        QZReport::removeObserver(m_log);
        SetMovieSoundDevice(nullptr);
        // The recorder is a local of its test and is gone by now, so the pointer to it must not
        // stay.
        SetMpegSoundDevice(nullptr);
        IntroMovieHooks() = {};
        ClientFixture::TearDown();
    }
    // Total since the window was opened; a test that plays more than once subtracts the count
    // taken before.
    std::uint32_t presents() const { return headless->headlessDisplay().presentCount(); }
    // Right only as the first playing in a test, because it returns the total and not a
    // difference.
    std::uint32_t FullLength() {
        PlayIntroMovie();
        const std::uint32_t n = presents();
        return n;
    }
    plat::Event Button(plat::MouseButton button) {
        plat::Event e = MakeEvent(plat::EventType::MouseDown);
        e.button = button;
        return e;
    }

    plat::HeadlessWindow* headless = nullptr;
    std::vector<bool> cursorCalls;
    WatchingSink sink;
    std::string log;

private:
    int m_log = 0;
};

TEST_F(IntroMovieTest, PlaysToItsEndWithTheCursorHiddenAndMusicOffThenSetsThemBack) {
    const std::size_t threads = ThreadCount();
    const std::uint32_t shown = FullLength();
    EXPECT_EQ(shown, 25u);  // the 24 frames of the sample intro, and the black fill
    EXPECT_TRUE(sink.opened);
    EXPECT_FALSE(sink.musicDuring);
    EXPECT_TRUE(sink.playingDuring);
    EXPECT_GT(sink.bytes_, 0u);
    // Exactly one hide and one show, in that order; a repeated call would fail too.
    EXPECT_EQ(cursorCalls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(MusicManager::IsEnabled());
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(ThreadCount(), threads);
    // The last frame shows the picture, not a black screen.
    const plat::Surface16 frame = headless->headlessDisplay().lastFrame();
    EXPECT_TRUE(
        std::any_of(frame.pixels.begin(), frame.pixels.end(), [](std::uint16_t p) { return p != 0; }));
}

// The intro must put back the state it found, not simply switch music on.
TEST_F(IntroMovieTest, MusicThatWasOffStaysOff) {
    MusicManager::Enable(false);
    PlayIntroMovie();
    EXPECT_FALSE(MusicManager::IsEnabled());
}

TEST_F(IntroMovieTest, KeysButtonsAndTheRestoreCommandEndIt) {
    // One undisturbed playing gives the length that the middle button case has to reach.
    const std::uint32_t full = FullLength();
    plat::Event restore = MakeEvent(plat::EventType::Command);
    restore.command = plat::kRestoreCommand;
    const struct {
        const char* name;
        plat::Event event;
        bool ends;
    } cases[] = {{"key", KeyDown('A'), true},
                 {"left button", Button(plat::MouseButton::Left), true},
                 {"right button", Button(plat::MouseButton::Right), true},
                 {"restore", restore, true},
                 {"middle button", Button(plat::MouseButton::Middle), false}};
    for (const auto& c : cases) {
        // Three events that do not end it first: the ending one is taken after frame 3.
        for (int i = 0; i < 3; ++i) headless->injectEvent(MakeEvent(plat::EventType::MouseMove));
        headless->injectEvent(c.event);
        const std::uint32_t before = presents();
        PlayIntroMovie();
        const std::uint32_t shown = presents() - before;
        if (c.ends) {
            EXPECT_LE(shown, 5u) << c.name;  // four frames and the black fill
        } else {
            // The full count shows that the middle button did not shorten the movie at all.
            EXPECT_EQ(shown, full) << c.name;
        }
        // The ending event is used up, so the key or click that skips the intro does not also act
        // on the screen after it.
        EXPECT_EQ(headless->pendingEvents(), 0u) << c.name;
    }
}

TEST_F(IntroMovieTest, AQuitDuringItEndsItAndReachesTheMainLoop) {
    headless->injectEvent(MakeEvent(plat::EventType::Quit));
    PlayIntroMovie();
    // The quit is already waiting when the movie starts, so at most one picture and the black fill
    // are shown.
    EXPECT_LE(presents(), 2u);
    EXPECT_FALSE(IsMoviePlaying());
    plat::Event next;
    // Unlike a key or a button, the quit must still be in the queue after the intro, or the main
    // loop would never see it.
    ASSERT_TRUE(headless->pollEvent(next));
    EXPECT_EQ(next.type, plat::EventType::Quit);
    MainWindowProc(next);
    EXPECT_TRUE(MainWindow().quitPosted);
}

TEST_F(IntroMovieTest, MinimisedItIsSkipped) {
    headless->setMinimised(true);
    PlayIntroMovie();
    EXPECT_EQ(presents(), 0u);
    // The skip is decided before the cursor is touched, so there is nothing to restore.
    EXPECT_TRUE(cursorCalls.empty());
}

TEST_F(IntroMovieTest, WithBothFilesMissingNothingHappens) {
    // The sample install has no intro.mpg, so removing this file leaves neither movie.
    std::filesystem::remove(install.path("music/intro.wve"));
    PlayIntroMovie();
    EXPECT_EQ(presents(), 0u);
    EXPECT_TRUE(cursorCalls.empty());
    EXPECT_TRUE(MusicManager::IsEnabled());
}

TEST_F(IntroMovieTest, TheMoviesAreFoundIgnoringCase) {
    std::filesystem::rename(install.path("music/intro.wve"), install.path("music/INTRO.WVE"));
    const IntroMovieFiles files = FindIntroMovies();
    // The path must carry the name as it is on disk, since a file system that minds case could not
    // open it otherwise.
    EXPECT_NE(files.wve.find("INTRO.WVE"), std::string::npos);
    EXPECT_TRUE(files.mpg.empty());
}

TEST_F(IntroMovieTest, TheLoginScreensReplayItThroughTheHook) {
    ReplayIntroMovie();
    EXPECT_EQ(presents(), 0u);  // no hook: a log line only
    InstallIntroMovieHook();
    ReplayIntroMovie();
    EXPECT_GT(presents(), 0u);
    // Takes the hook out again, so that it does not stay installed for a later test.
    RemoveIntroMovieHook();
}

// The ffmpeg program makes a film of one colour with a tone, as no one here wrote it.
class IntroMpegTest : public IntroMovieTest {
protected:
    // Makes one second of film at 25 frames per second with a 440 Hz tone. Returns false if the
    // program is missing or fails; the callers then skip or stop, so a machine without it does not
    // report a failure.
    bool MakeFilm(const std::string& target, const char* size = "320x240") {
        if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return false;
        const std::string command = std::string("ffmpeg -v quiet -y -f lavfi -i color=c=0x3080E0:size=") +
                                    size +
                                    ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 "
                                    "-c:v mpeg1video -q:v 2 -c:a mp2 -f mpeg '" +
                                    target + "'";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(IntroMpegTest, ARealFilmPlaysWithItsColoursAndSound) {
    if (!plat::mpegPlayerAvailable()) GTEST_SKIP() << "this build has no MPEG decoders";
    // Without this the sample's 25 frames would count as well, and the frame check could pass with
    // no film shown.
    std::filesystem::remove(install.path("music/intro.wve"));
    if (!MakeFilm(install.path("music/intro.mpg"))) GTEST_SKIP() << "the ffmpeg program is missing";
    PcmRecorder pcm;
    SetMpegSoundDevice(&pcm);
    PlayIntroMovie();
    EXPECT_GT(presents(), 10u);
    const plat::Surface16 frame = headless->headlessDisplay().lastFrame();
    // Drawn at its own size from the top left: the colour inside, black outside.
    const std::uint16_t inside = frame.pixels[static_cast<std::size_t>(100 * frame.pitch + 100)];
    // Pixels have 5 bits per colour with red at bit 10, so 0x30, 0x80 and 0xE0 become 6, 16 and
    // 28. The margin of 2 allows for lossy video and colour conversion.
    EXPECT_NEAR((inside >> 10) & 31, 0x30 >> 3, 2);
    EXPECT_NEAR((inside >> 5) & 31, 0x80 >> 3, 2);
    EXPECT_NEAR(inside & 31, 0xE0 >> 3, 2);
    // Row 300, column 400 lies outside the 320x240 picture on both axes.
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(300 * frame.pitch + 400)], 0);
    EXPECT_EQ(pcm.sourceRate, 44100);
    // At the recorder's rate one second of stereo is 44100 values, so this asks for more than half
    // of the sound.
    EXPECT_GT(pcm.samples, 22050u);
    EXPECT_GT(pcm.peak, 1000);
    EXPECT_TRUE(pcm.closed);
    EXPECT_EQ(cursorCalls, (std::vector<bool>{false, true}));
}

TEST_F(IntroMpegTest, AKeyEndsTheFilmAtOnceAndTheMiddleButtonToo) {
    if (!plat::mpegPlayerAvailable()) GTEST_SKIP() << "this build has no MPEG decoders";
    std::filesystem::remove(install.path("music/intro.wve"));
    if (!MakeFilm(install.path("music/intro.mpg"))) GTEST_SKIP() << "the ffmpeg program is missing";
    // The middle button ends an MPEG film, though it does not end the .wve movie.
    for (const plat::Event& e : {KeyDown('Q'), Button(plat::MouseButton::Middle)}) {
        headless->injectEvent(e);
        const std::uint32_t before = presents();
        PlayIntroMovie();
        EXPECT_LE(presents() - before, 2u);
    }
}

TEST_F(IntroMpegTest, ALargerFilmShowsItsCentre) {
    if (!plat::mpegPlayerAvailable()) GTEST_SKIP() << "this build has no MPEG decoders";
    std::filesystem::remove(install.path("music/intro.wve"));
    if (!MakeFilm(install.path("music/intro.mpg"), "800x608"))
        GTEST_SKIP() << "the ffmpeg program is missing";
    PlayIntroMovie();
    const plat::Surface16 frame = headless->headlessDisplay().lastFrame();
    ASSERT_EQ(frame.width, 640);
    // The last pixel of the 640x480 screen; the film is larger both ways and must cover it,
    // leaving no black edge.
    const std::uint16_t corner = frame.pixels[static_cast<std::size_t>(479 * frame.pitch + 639)];
    EXPECT_NEAR(corner & 31, 0xE0 >> 3, 2);
}

TEST_F(IntroMpegTest, ATruncatedOrGarbageFilmIsSkippedWithOneLine) {
    if (!plat::mpegPlayerAvailable()) GTEST_SKIP() << "this build has no MPEG decoders";
    std::filesystem::remove(install.path("music/intro.wve"));
    const std::string path = install.path("music/intro.mpg");
    std::vector<std::uint8_t> garbage(5000);
    // A fixed pattern, 7, 138, 13 and so on, so that each run sees the same bytes.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    install.writeFile("music/intro.mpg", garbage);
    PlayIntroMovie();
    EXPECT_EQ(presents(), 0u);
    // Counts the places where the text occurs, as the observer joins the log lines without a
    // separator.
    const auto lines = [&](std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    // Either opening or playing may refuse the data, but only one of them may report it, so the
    // sum must be 1.
    EXPECT_EQ(lines("OpenMultiMediaStream:") + lines("PlayMultiMediaStream:"), 1u) << log;
    // The garbage half has been checked by now, so a missing program ends the test here without
    // marking it skipped.
    if (!MakeFilm(path)) return;
    std::filesystem::resize_file(path, 2000);
    log.clear();
    PlayIntroMovie();
    // A film cut to 2000 bytes may still open, so no message is accepted as well as one.
    EXPECT_LE(lines("OpenMultiMediaStream:") + lines("PlayMultiMediaStream:"), 1u) << log;
    EXPECT_FALSE(IsMoviePlaying());
}

}  // namespace

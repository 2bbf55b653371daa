// The music player over FluidSynth into the headless mixer: songs named by their pitch, the
// end notice, the volume, the fade, the guard, the combat switch and broken song files.
#include <cstdlib>

#include "media/MediaFixture.h"
#include "resources/LogCapture.h"
#include "support/harness/AudioProbe.h"

namespace {

using velmor::harness::Side;
// Both the rate the mixer is opened with and the factor that turns seconds into frames, so
// rendered lengths are exact only while the two agree.
constexpr std::uint32_t kRate = 44100;

// Puts the level in the top byte of each 16-bit half, one half per side: 64 becomes 0x40004000 and
// 255 becomes 0xFF00FF00. Pass 0 to 255 only, since a larger level would spill from the lower half
// into the upper one.
std::uint32_t Mapper(std::uint32_t level) {
    return (level << 24) | (level << 8);
}

// Tests that need a config value or a music.def at start set it before StartMusic, because that
// call opens the files and the player in one go.
class MusicManagerTest : public MediaFixture {
protected:
    // The 49 songs of `seconds` each, the mixer at 44100 Hz, a main window, the player started.
    void StartMusic(double seconds = 1.0) {
        datagen::WriteSampleMusic(install, seconds);
        StartFiles(kRate);
        OpenWindow();
        MusicManager::CMusicManager();
    }

    // The frame count is truncated, and each frame is a left and a right value, so half a second
    // gives 22050 frames and 44100 values.
    std::vector<std::int16_t> RenderSeconds(double seconds) {
        return Render(static_cast<std::size_t>(seconds * kRate));
    }

    // The song whose key is the sound's fundamental: the lowest of the songs' pitches heard at
    // more than a third of the loudest one (the higher ones are its overtones).
    int SongHeard(const std::vector<std::int16_t>& mix) {
        // The left side alone is enough, as a song is told by its pitch and not by its place.
        const auto left = velmor::harness::sideOf(mix, Side::Left);
        std::vector<double> levels;
        for (int song = 0; song < MusicManager::kSongCount; ++song)
            levels.push_back(velmor::harness::goertzelLevel(left, datagen::SongFrequency(song), kRate));
        const double loudest = *std::max_element(levels.begin(), levels.end());
        // Scanning upwards returns the lowest strong pitch. The loudest song passes its own
        // threshold, so -1 comes back only when nothing was heard: with all levels 0, none is
        // greater than 0.
        for (int song = 0; song < MusicManager::kSongCount; ++song)
            if (levels[song] > loudest / 3) return song;
        return -1;
    }
};

TEST_F(MusicManagerTest, AGeneratedSongPlaysEndsWithOneNoticeAndTheNextRequestStartsNothing) {
    StartMusic(1.0);
    ASSERT_TRUE(MusicManager::PlaySong(8, true, false));
    EXPECT_EQ(MusicManager::CurrentSong(), 8);
    EXPECT_TRUE(plat::midiPlayer().playing());
    const auto first = RenderSeconds(0.5);
    EXPECT_GT(velmor::harness::rmsOf(first, Side::Left), 300.0);
    // Drops the first 8820 values, which are 4410 frames or 0.1 s, so the onset of the note does
    // not blur the pitch. The offset must stay even, or left and right would change places.
    EXPECT_EQ(SongHeard(std::vector<std::int16_t>(first.begin() + 8820, first.end())), 8);
    EXPECT_TRUE(velmor::harness::writeWav(velmor::harness::soundDumpPath("music_song"), first, kRate));
    EXPECT_EQ(TakeEvents(plat::EventType::MusicEnded), 0);
    // Brings the total to 0.95 s of a 1.0 s song, so no notice may have come yet. The next 0.2 s
    // carries it past the end to 1.15 s.
    RenderSeconds(0.45);
    EXPECT_EQ(TakeEvents(plat::EventType::MusicEnded), 0) << "not before its length";
    RenderSeconds(0.2);
    EXPECT_EQ(TakeEvents(plat::EventType::MusicEnded), 1);
    EXPECT_FALSE(plat::midiPlayer().playing());
    RenderSeconds(0.5);
    EXPECT_EQ(TakeEvents(plat::EventType::MusicEnded), 0) << "one notice only";

    // The ended song keeps its device: the non-replacing request of the notice fails.
    MusicManager::PlayNextSong();
    EXPECT_FALSE(plat::midiPlayer().playing());
    EXPECT_EQ(MusicManager::State().nextSong, 0);
    EXPECT_TRUE(MusicManager::State().deviceOpen);
    // A replacing request closes it and plays.
    clock.advance(1000);
    // The request is not forced and the clock has moved only one second, yet the song starts at
    // once, because the previous one has ended and there is nothing to fade out.
    EXPECT_TRUE(MusicManager::PlaySong(12, true, false));
    EXPECT_TRUE(plat::midiPlayer().playing());
}

TEST_F(MusicManagerTest, VolumeGoesToThePlayerOnBothSidesAndScalesTheSound) {
    // Set before the start, so that 128 (0x80 on both sides) can only reach the player from the
    // saved config; no SetVolume call comes before the first check.
    Config().musicVol = 128;
    StartMusic(3.0);
    ASSERT_TRUE(MusicManager::PlaySong(20, true, false));
    EXPECT_EQ(plat::midiPlayer().volume(), 0x80008000u) << "the first song applies the saved volume";
    // This stretch is thrown away so that the onset does not count in the level. All the rendering
    // here adds up to 1.35 s of a 3 s song, so both measurements hear it playing.
    RenderSeconds(0.3);
    const double half = velmor::harness::rmsOf(RenderSeconds(0.5), Side::Left);
    MusicManager::SetVolume(255);
    EXPECT_EQ(plat::midiPlayer().volume(), 0xFF00FF00u);
    // Lets the new volume take effect before measuring, as sound from the change itself would pull
    // the ratio away from 128/255, about 0.50.
    RenderSeconds(0.05);
    const double full = velmor::harness::rmsOf(RenderSeconds(0.5), Side::Left);
    EXPECT_NEAR(half / full, 128.0 / 255.0, 0.05);
    // 320 modulo 256 is 64, so both sides get 0x40.
    MusicManager::SetVolume(256 + 64);
    EXPECT_EQ(plat::midiPlayer().volume(), Mapper(64)) << "taken modulo 256";
}

TEST_F(MusicManagerTest, ARequestWhileASongPlaysFadesItOutThenStartsThePendingSongAtFullVolume) {
    StartMusic(5.0);
    ASSERT_TRUE(MusicManager::PlaySong(1, true, false));
    // Past the ten second guard, so the unforced request below is taken. No audio has been
    // rendered, so song 1 is still playing and has to be faded out.
    clock.advance(11000);
    ASSERT_TRUE(MusicManager::PlaySong(2, true, false));
    EXPECT_TRUE(MusicManager::State().fading);
    EXPECT_EQ(MusicManager::State().pendingFile, "dragflit.mid");
    EXPECT_EQ(MusicManager::CurrentSong(), 2) << "counted as current once queued";
    ASSERT_TRUE(MusicManager::PlaySong(3, true, true)) << "a later request in the same fade";
    // One update takes 10 off the level, from 245 down to 5 in 25 updates. The level is unsigned,
    // so taking 10 from 5 would wrap to a huge value and the loop would never end; the break below
    // prevents that.
    for (std::uint32_t level = 245; level >= 5; level -= 10) {
        MusicManager::Update();
        ASSERT_EQ(plat::midiPlayer().volume(), Mapper(level));
        if (level == 5) break;
    }
    EXPECT_TRUE(MusicManager::State().fading);
    // The 26th update finds no step left: it closes the old song, opens the pending file and puts
    // the volume back to 255.
    MusicManager::Update();
    EXPECT_FALSE(MusicManager::State().fading);
    EXPECT_EQ(plat::midiPlayer().volume(), Mapper(255));
    EXPECT_TRUE(plat::midiPlayer().playing());
    EXPECT_EQ(TakeEvents(plat::EventType::MusicEnded), 1) << "the faded song was closed while it played";
    // Skips the onset of the new song, so the pitch is judged on its steady part.
    RenderSeconds(0.2);
    EXPECT_EQ(SongHeard(RenderSeconds(0.5)), 3) << "only the later file opens";
    // The notice of the faded song arrives within the new song's guard: it only counts on.
    MusicManager::PlayNextSong();
    EXPECT_EQ(MusicManager::State().nextSong, 1);
    EXPECT_TRUE(plat::midiPlayer().playing());
}

TEST_F(MusicManagerTest, TheGuardHoldsTenSecondsUnlessForcedAndTheTableEndsAt48) {
    // Remaps song 5 to 7, which exists, and song 6 to 60, which lies past the last song, 48. The
    // checks below show that the range applies to the number after remapping.
    datagen::WriteDef(install, "music.def", "5 {7} 0\n6 {60} 0\n");
    StartMusic(5.0);
    ASSERT_TRUE(MusicManager::PlaySong(1, true, false));
    // One millisecond short of the guard. The ignored request still returns true, so the result
    // alone does not tell whether a song was taken; the fading flag and the current song do.
    clock.advance(9999);
    EXPECT_TRUE(MusicManager::PlaySong(4, true, false));
    EXPECT_FALSE(MusicManager::State().fading) << "ignored within the guard";
    EXPECT_EQ(MusicManager::CurrentSong(), 1);
    EXPECT_TRUE(MusicManager::PlaySong(42, true, true)) << "the death song always interrupts";
    EXPECT_EQ(MusicManager::State().pendingFile, "death.mid");
    MusicManager::Stop();
    EXPECT_FALSE(MusicManager::PlaySong(49, true, true));
    EXPECT_FALSE(MusicManager::PlaySong(1000, true, true));
    EXPECT_FALSE(MusicManager::PlaySong(6, true, true)) << "remapped past the table";
    // Thirty updates are more than a whole fade, which takes 25 volume steps and one more update
    // to switch, so no fade can be left over for the next request.
    for (int step = 0; step < 30; ++step) MusicManager::Update();
    EXPECT_TRUE(MusicManager::PlaySong(5, true, true));
    EXPECT_EQ(MusicManager::CurrentSong(), 7) << "remapped";
    EXPECT_TRUE(MusicManager::PlaySong(7, true, true)) << "the current song is not restarted";
}

TEST_F(MusicManagerTest, WarModeSwitchesToACombatSongAtTheNextCheckAndPeaceBack) {
    StartMusic(30.0);
    world.exists = true;
    MusicManager::Update();  // the first call checks at once: peace, nothing plays
    ASSERT_TRUE(plat::midiPlayer().playing());
    const int peace = MusicManager::CurrentSong();
    EXPECT_LE(peace, 8);
    world.war = true;
    int steps = 0;
    // The cap of 100 makes a switch that never comes fail the check below instead of hanging the
    // test. The song number changes as soon as the combat song is queued, before the fade is over.
    while (!(MusicManager::CurrentSong() >= 38 && MusicManager::CurrentSong() <= 40) && steps < 100) {
        MusicManager::Update();
        ++steps;
    }
    EXPECT_LE(steps, 36) << "within one check interval, without waiting for the guard";
    for (int step = 0; step < 30; ++step) MusicManager::Update();  // the fade
    EXPECT_TRUE(plat::midiPlayer().playing());
    EXPECT_FALSE(MusicManager::State().fading);

    world.war = false;
    // Up to 36 updates until the next check sees peace, then 30 for the fade, which needs 26.
    for (int step = 0; step < 36 + 30; ++step) MusicManager::Update();
    EXPECT_LE(MusicManager::CurrentSong(), 8) << "back to a peace song";
}

TEST_F(MusicManagerTest, WithCombatMusicOffWarModeChangesNothing) {
    Config().combatMusic = false;
    StartMusic(30.0);
    world.exists = true;
    MusicManager::Update();
    const int peace = MusicManager::CurrentSong();
    world.war = true;
    // 200 updates cover more than five check intervals of 36, so a switch that was merely late
    // would show as well.
    for (int step = 0; step < 200; ++step) MusicManager::Update();
    EXPECT_EQ(MusicManager::CurrentSong(), peace);
    EXPECT_FALSE(MusicManager::State().fading);
}

TEST_F(MusicManagerTest, MusicOffClosesAtOnceAndOnStartsNothingByItself) {
    StartMusic(5.0);
    ASSERT_TRUE(MusicManager::PlaySong(3, true, false));
    // Unlike a request for another song, this does not fade: the player is closed when the call
    // returns, without an update in between.
    MusicManager::Enable(false);
    EXPECT_FALSE(plat::midiPlayer().isOpen());
    EXPECT_FALSE(MusicManager::State().deviceOpen);
    EXPECT_TRUE(MusicManager::PlaySong(4, true, true)) << "requests do nothing while off";
    EXPECT_FALSE(plat::midiPlayer().isOpen());
    MusicManager::Enable(true);
    EXPECT_FALSE(plat::midiPlayer().isOpen());
    EXPECT_EQ(velmor::harness::rms(RenderSeconds(0.2)), 0.0);
}

TEST_F(MusicManagerTest, TheNextSongWrapsByThePlayersState) {
    StartMusic(5.0);
    struct Case {
        bool exists, war, combat;
        int calls;
        int next;
    };
    // The counter runs up from 0 and wraps at the end of the range for the state: 0 to 48 without
    // a world, 0 to 8 in peace or with combat music off, and back to 38 after 40 in war. With 41
    // calls in war it passes 40 and lands on 38.
    const Case cases[] = {{false, false, true, 48, 48},
                          {false, false, true, 49, 0},
                          {true, false, true, 9, 0},
                          {true, true, true, 41, 38},
                          {true, true, false, 9, 0}};
    for (const Case& c : cases) {
        // A fresh player puts the counter back to 0, so the call counts of one case do not run on
        // into the next.
        MusicManager::shutdown();
        MusicManager::CMusicManager();
        clock.advance(20000);
        ASSERT_TRUE(MusicManager::PlaySong(9, true, false));  // within its guard every request succeeds
        world.exists = c.exists;
        world.war = c.war;
        Config().combatMusic = c.combat;
        for (int i = 0; i < c.calls; ++i) MusicManager::PlayNextSong();
        EXPECT_EQ(MusicManager::State().nextSong, c.next) << c.exists << c.war << c.combat << " " << c.calls;
    }
}

TEST_F(MusicManagerTest, AfterTheExitBeganRequestsAreRefusedWithTheirLogLine) {
    StartMusic();
    LogCapture log;
    SetExitingFlag();
    EXPECT_FALSE(MusicManager::PlaySong(3, true, true));
    // The flag is global and has to be cleared before the test ends, or later tests would be
    // refused too. The check above is an EXPECT, which goes on after a failure; an ASSERT there
    // would skip this line.
    ClearExitingFlag();
    EXPECT_EQ(
        log.count("MusicManager::PlaySong: 'shutdownSequenceStarted'. program would probably crash if we did "
                  "not 'return FALSE'!",
                  LogCapture::Kind::Error),
        1);
}

TEST_F(MusicManagerTest, WithoutASoundFontMusicIsSilentSaysSoOnceAndTheClientRunsOn) {
    velmor::harness::ScopedEnv font("VELMOR_SOUNDFONT", install.path("none.sf2"));
    // Drops a sound font that an earlier test may have loaded, so that the next request has to
    // look for one at the missing path.
    plat::midiPlayer().unload();
    StartMusic();
    LogCapture log;
    EXPECT_FALSE(MusicManager::PlaySong(3, true, false));
    EXPECT_FALSE(MusicManager::PlaySong(4, true, false));
    EXPECT_EQ(
        log.count("MidiPlayer: no sound font (tried " + install.path("none.sf2") + "): music is silent."), 1);
    EXPECT_EQ(velmor::harness::rms(RenderSeconds(0.2)), 0.0);
    EXPECT_EQ(TakeEvents(plat::EventType::MusicEnded), 0);
    // Unloaded once more, so that the next test does not inherit the state reached with the
    // missing font.
    plat::midiPlayer().unload();
}

// Broken or missing song files: the request fails (or a song without notes ends at once),
// nothing is read past an end, and the program goes on.
TEST_F(MusicManagerTest, BrokenSongFilesAreRefused) {
    StartMusic();
    const datagen::MidiTrack empty{datagen::MidiEndOfTrack()};
    auto truncated = datagen::SongFile(0, 1.0);
    // The end-of-track event takes four bytes with its delta time, so cutting five also breaks the
    // event before it, and the track is shorter than its chunk length says.
    truncated.resize(truncated.size() - 5);
    auto noHeader = datagen::SongFile(0, 1.0);
    noHeader[0] = 'X';
    struct Case {
        int song;
        std::vector<std::uint8_t> bytes;
        bool opens;
    };
    // In order: an empty file, a wrong first tag, a track cut short, a header that announces 6
    // bytes but holds 2, and a valid file whose only event is the end of the track. Only the last
    // one opens.
    const Case cases[] = {
        {3, {}, false},
        {4, noHeader, false},
        {5, truncated, false},
        {6, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, false},
        {7, datagen::EncodeMidiFile(0, 96, std::span(&empty, 1)), true},
    };
    for (const Case& c : cases)
        install.writeFile("music/" + std::string(MusicManager::SongFile(c.song)), c.bytes);
    install.removeFile("music/" + std::string(MusicManager::SongFile(2)));
    EXPECT_FALSE(MusicManager::PlaySong(2, true, true)) << "missing, and no CD folder to look in";
    for (const Case& c : cases) {
        EXPECT_EQ(MusicManager::PlaySong(c.song, true, true), c.opens) << c.song;
        // Gives an opened song time to reach its end; the empty one does so here, and its notice
        // is counted after the loop.
        RenderSeconds(0.1);
    }
    EXPECT_EQ(TakeEvents(plat::EventType::MusicEnded), 1) << "the song without notes ended";
    EXPECT_EQ(MusicManager::GetSongPath("nothing.mid"), "");
    EXPECT_EQ(MusicManager::GetSongPath("STONES2.MID"), install.path("music/stones2.mid")) << "case ignored";
}

TEST(MidiWriter, WritesTheMinimalFileByteForByte) {
    // The header says format 0, one track and 0x60 = 96 ticks per quarter note. The track length
    // 0x0C covers 12 bytes: note on (4), note off 96 ticks later (4) and the end of the track (4).
    const std::vector<std::uint8_t> expected{
        0x4D, 0x54, 0x68, 0x64, 0,    0,    0,    6,    0,    0,    0,    1,    0,    0x60, 0x4D, 0x54, 0x72,
        0x6B, 0,    0,    0,    0x0C, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(datagen::MinimalMidiFile(), expected);
    EXPECT_EQ(datagen::EncodeVarLen(0x7F), (std::vector<std::uint8_t>{0x7F}));
    // Seven bits go in each byte, with the top bit set on all but the last: 0x80 is 1 * 128 + 0,
    // hence 0x81 0x00. The value below fills 28 bits, the most that four bytes can hold.
    EXPECT_EQ(datagen::EncodeVarLen(0x80), (std::vector<std::uint8_t>{0x81, 0x00}));
    EXPECT_EQ(datagen::EncodeVarLen(0x0FFFFFFF), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));
    const auto song = datagen::SongFile(4, 1.0);
    // The header fields are big endian, so bytes 9 and 11 are the low halves of the format and the
    // track count.
    EXPECT_EQ(song[9], 1) << "format 1";
    EXPECT_EQ(song[11], 2) << "a tempo track and a note track";
}

}  // namespace

// The sound player heard through the headless mixer: what plays, how loud, on which side, on
// which channel, and how the ambient sound cross-fades.
#include <cmath>

#include "media/MediaFixture.h"
#include "shared/base/media/CStreamBuf.h"
#include "shared/base/media/DirectSoundError.h"
#include "shared/base/media/SoundNameTable.h"
#include "support/harness/AudioProbe.h"

namespace {

using velmor::harness::Side;

// A tone item for sound `id`, `period` samples a cycle.
datagen::Item ToneItem(std::int32_t id, std::int32_t period, std::int32_t periods,
                       std::int16_t amplitude = 8000) {
    // The length in samples is period times periods: 40 and 2000 give 80000 samples, about 3.6 s
    // at 22048 Hz.
    const datagen::Tone tone{period, periods, amplitude};
    return {id, datagen::EncodeSoundItem(datagen::ToneSamples(tone)), 0};
}

double ToneLevel(const std::vector<std::int16_t>& mix, Side side, std::int32_t period, double rate) {
    // The pitch follows from the rate of the samples and not from that of the mixer, which is
    // passed separately: a period of 40 is 22048 / 40 = 551.2 Hz in a mix of any rate.
    return velmor::harness::goertzelLevel(velmor::harness::sideOf(mix, side),
                                          datagen::kSoundRate / double(period), rate);
}

class SoundManagerTest : public MediaFixture {};

TEST_F(SoundManagerTest, ASoundPlaysItsSamplesOnceFromTheFirstFrameAndNeverItsHeader) {
    StartSound();
    const auto samples = datagen::ToneSamples(datagen::SoundTone(81));
    // In the calls of these tests the third argument is the level in hundredths of a decibel, the
    // fourth loops the sound, the fifth sets the pitch range and the last allows a second copy.
    // The result is the channel, or -1.
    ASSERT_EQ(SoundManager::PlaySound(81, 0, 0, false, 0, false), 0);
    std::vector<std::int16_t> mix;
    for (int piece = 0; piece < 4; ++piece) {  // pieces that do not fall on the mixer's own
        // Four pieces of a third plus 7 frames each run past the end of the sound, so the silence
        // after it is compared too.
        const auto part = Render(samples.size() / 3 + 7);
        mix.insert(mix.end(), part.begin(), part.end());
    }
    ASSERT_GT(mix.size() / 2, samples.size());
    for (std::size_t i = 0; i < mix.size() / 2; ++i) {
        // At full level and volume the samples must come out unchanged on both sides. A header
        // played as sound would shift the whole sequence and fail at the first frames.
        const std::int16_t want = i < samples.size() ? samples[i] : 0;
        ASSERT_EQ(mix[2 * i], want) << "left frame " << i;
        ASSERT_EQ(mix[2 * i + 1], want) << "right frame " << i;
    }
    // The channel is free at the first update after its voice ended, and only then.
    EXPECT_EQ(SoundManager::PlaySound(81, 0, 0, false, 0, false), 0) << "still held until the update";
    SoundManager::Update();
    // 0xFFFF is the sound id of a free channel.
    EXPECT_EQ(SoundManager::Channel(0).soundId, 0xFFFF);
    EXPECT_TRUE(
        velmor::harness::writeWav(velmor::harness::soundDumpPath("sound_mix"), mix, datagen::kSoundRate));
}

TEST_F(SoundManagerTest, LevelAndMasterVolumeMapToTheMixersGain) {
    StartSound({ToneItem(300, 40, 2000)});
    struct Case {
        std::int32_t level;
        int volume;
        std::int32_t mapped;
    };
    // The mapped value is -2500 + (level + 2500) * volume / 255, cut toward zero: -1000 at 128
    // gives 1500 * 0.50196 = 752.9, so -1747. At 255 the single precision factor is a hair above
    // 1, which turns -1000 into -999. Volume 0 gives -2500, which is 25 dB down and not silence.
    const Case cases[] = {{0, 255, 0},        {0, 128, -1245},     {0, 0, -2500},
                          {-1000, 255, -999}, {-2500, 255, -2500}, {-1000, 128, -1747}};
    for (const Case& c : cases) {
        SoundManager::SetVolume(c.volume);
        const int channel = SoundManager::PlaySound(300, 0, c.level, true, 0, true);
        ASSERT_GE(channel, 0);
        EXPECT_EQ(SoundManager::Channel(channel).volume, c.mapped) << c.level << " at " << c.volume;
        const auto mix = Render(8000);
        const double heard = ToneLevel(mix, Side::Left, 40, datagen::kSoundRate);
        // Values are hundredths of a decibel against the tone's amplitude of 8000, so -1245 has to
        // be heard at -12.45 dB.
        EXPECT_NEAR(velmor::harness::decibels(heard, 8000.0), c.mapped / 100.0, 0.1)
            << c.level << " at " << c.volume;
        // Stopping ends only the voice; the update after it frees the channel. Without the pair,
        // the looping sounds would pile up and be measured together.
        plat::audioOut().stop(channel);
        SoundManager::Update();
    }
}

TEST_F(SoundManagerTest, SettingTheSameMasterVolumeTwiceEqualsOnce) {
    StartSound();
    const int channel = SoundManager::PlaySound(500, 0, -600, false, 0, false);
    SoundManager::SetVolume(128);
    const std::int32_t once = SoundManager::Channel(channel).volume;
    // The mapping starts from the kept level each time. Starting from the mapped volume would
    // compound: at 128, level 0 goes to -1245 and then to -1870.
    SoundManager::SetVolume(128);
    EXPECT_EQ(SoundManager::Channel(channel).volume, once);
    SoundManager::SetVolume(255);
    EXPECT_EQ(SoundManager::Channel(channel).volume, -600) << "the level is kept, not the mapped volume";
}

TEST_F(SoundManagerTest, PanTakesItsAmountOffTheFarSideAndReverseSpeakersSwapsIt) {
    StartSound({ToneItem(300, 40, 2000)});
    world.position = {100, 100};
    struct Case {
        bool reverse;
        std::int16_t x, y;
        std::int32_t pan;
    };
    // 18 tiles east on the screen: x - y 36 more than the player's.
    const Case cases[] = {
        {false, 118, 82, 2500}, {true, 118, 82, -2500}, {false, 82, 118, -2500}, {false, 100, 100, 0}};
    for (const Case& c : cases) {
        Config().reverseSpeakers = c.reverse;
        // Loudness 0 multiplies the distance part of the level away, so the two sides differ by
        // the pan alone.
        const int channel = SoundManager::PlaySoundAt(300, c.x, c.y, 0, 0.0f, true, 0, true);
        ASSERT_GE(channel, 0);
        EXPECT_EQ(SoundManager::Channel(channel).pan, c.pan);
        const auto mix = Render(8000);
        const double left = ToneLevel(mix, Side::Left, 40, datagen::kSoundRate);
        const double right = ToneLevel(mix, Side::Right, 40, datagen::kSoundRate);
        // With pan 2500 the left side has to be 25 dB below the right, hence the minus sign.
        EXPECT_NEAR(velmor::harness::decibels(left, right), -c.pan / 100.0, 0.1);
        plat::audioOut().stop(channel);
        SoundManager::Update();
    }
}

TEST_F(SoundManagerTest, DistanceQuietensBySteps18TilesToTheQuietestTimesLoudness) {
    StartSound();
    world.position = {1000, 1000};
    struct Case {
        std::int16_t x;
        float loudness;
        std::int32_t level;
    };
    // Distance counts up to 18 tiles and is then multiplied by the loudness: 9 tiles give -1250,
    // and 40 tiles stop at -2500, which 0.5 halves to -1250. The factor is applied after that
    // limit, so 2.0 reaches -5000, and a larger loudness makes the sound quieter.
    const Case cases[] = {{1000, 1.0f, 0},     {1009, 1.0f, -1250}, {1018, 1.0f, -2500},
                          {1040, 1.0f, -2500}, {1040, 0.5f, -1250}, {1018, 2.0f, -5000}};
    for (const Case& c : cases) {
        const int channel = SoundManager::PlaySoundAt(81, c.x, 1000, 7, c.loudness, false, 0, true);
        ASSERT_GE(channel, 0);
        EXPECT_EQ(SoundManager::Channel(channel).level, c.level) << c.x << " x" << c.loudness;
        plat::audioOut().stop(channel);
        SoundManager::Update();
    }
}

TEST_F(SoundManagerTest, PitchRangeStaysWithinItsPercentAndScalesTheTone) {
    StartSound({ToneItem(300, 40, 2000)}, 44100);
    for (std::uint32_t seed : {1u, 7u, 99u, 12345u}) {
        // The rate is drawn at random, so fixed seeds make a failure repeatable.
        SeedRandom(seed);
        for (int i = 0; i < 20; ++i) {
            const int channel = SoundManager::PlaySound(300, 0, 0, true, 14, true);
            ASSERT_GE(channel, 0);
            const std::uint32_t rate = SoundManager::Channel(channel).rate;
            // A range of 14 moves the rate by at most 13 percent either way: 22048 * 0.13 is 2866.
            EXPECT_GE(rate, 22048u - 2866u);
            EXPECT_LE(rate, 22048u + 2866u);
            if (i == 0) {
                const auto mix = Render(44100 / 2);
                // This comes down to rate / 40, since a tone of 40 samples a cycle rises and falls
                // with its playing rate: 551.2 Hz at 22048.
                const double expected = 22048.0 / 40 * rate / 22048.0;
                const double heard = velmor::harness::strongestFrequency(
                    velmor::harness::sideOf(mix, Side::Left), 44100, expected - 40, expected + 40);
                EXPECT_NEAR(heard, expected, 2.0) << "rate " << rate;
            }
            plat::audioOut().stop(channel);
            SoundManager::Update();
        }
    }
}

TEST_F(SoundManagerTest, EightTonesMixAtOnceAndFullScaleVoicesClamp) {
    std::vector<datagen::Item> items;
    // Eight tones of 3000 add up to 24000 at most, below the 16-bit limit, so no clamping disturbs
    // the levels. The shortest is 20 * 400 = 8000 samples, so it has to loop to fill the 11024
    // frames rendered.
    for (int i = 0; i < 8; ++i) items.push_back(ToneItem(300 + i, 20 + 4 * i, 400, 3000));
    items.push_back(ToneItem(400, 50, 100, 32767));
    StartSound(items);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(SoundManager::PlaySound(300 + i, 0, 0, true, 0, false), i);
    const auto mix = Render(11024);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(ToneLevel(mix, Side::Right, 20 + 4 * i, datagen::kSoundRate), 3000, 150) << i;

    for (int i = 0; i < 8; ++i) plat::audioOut().stop(i);
    SoundManager::Update();
    // The same id eight times needs the duplicate flag. The stops and the update before it freed
    // the channels, so they are handed out from 0 again.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(SoundManager::PlaySound(400, 0, 0, true, 0, true), i);
    const auto loud = Render(1000);
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
    EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32768);
    // The period is 50, so the peak lies near frame 12; doubling the index picks the left side. A
    // sum that wrapped instead of clamping would not stay at 32767 here.
    EXPECT_EQ(loud[2 * 12], 32767) << "a quarter period in, eight full voices sum far past the top";
}

TEST_F(SoundManagerTest, ANinthSoundTakesTheQuietestChannelButNeverTheAmbientOne) {
    std::vector<datagen::Item> items;
    for (int i = 0; i < 10; ++i) items.push_back(ToneItem(300 + i, 40, 1000));
    StartSound(items);
    SoundManager::SetAmbientSound(300);  // channel 0, at -2500: the quietest of all
    ASSERT_EQ(SoundManager::Slots().ambientChannel, 0);
    // These go to channels 1 to 7, so -1500 sits on channels 3 and 5. The tie goes to the higher
    // channel, and channel 0 is passed over although it is quieter than both.
    const std::int32_t levels[] = {0, -800, -1500, -800, -1500, -200, -100};
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(SoundManager::PlaySound(301 + i, 0, levels[i], true, 0, false), i + 1);
    EXPECT_EQ(SoundManager::PlaySound(308, 0, 0, false, 0, false), 5) << "the later of the two at -1500";
    EXPECT_EQ(SoundManager::Channel(5).soundId, 308);
    EXPECT_EQ(SoundManager::Channel(0).soundId, 300);
}

TEST_F(SoundManagerTest, ATakenFadingChannelKeepsItsNewSoundsLevelAndPlaysOn) {
    std::vector<datagen::Item> items;
    for (int i = 0; i < 10; ++i) items.push_back(ToneItem(300 + i, 40, 3000));
    StartSound(items);
    SoundManager::SetAmbientSound(300);
    SoundManager::SetAmbientSound(301);  // 300 fades out on channel 0, 301 fades in on 1
    for (int i = 2; i < 8; ++i) ASSERT_EQ(SoundManager::PlaySound(300 + i, 0, 0, true, 0, false), i);
    ASSERT_EQ(SoundManager::Slots().fadingChannel, 0);
    // All eight channels are in use. The ambient one is protected but the fading one is not, so
    // the quietest free to take is channel 0, where 300 is still fading.
    ASSERT_EQ(SoundManager::PlaySound(309, 0, -300, false, 0, false), 0);
    // Far more updates than a fade needs. If the fade still owned the channel, it would lower the
    // new sound's level and then free it.
    for (int step = 0; step < 200; ++step) SoundManager::Update();
    EXPECT_EQ(SoundManager::Channel(0).soundId, 309) << "the fade let go of the channel";
    EXPECT_EQ(SoundManager::Channel(0).level, -300);
    EXPECT_EQ(SoundManager::Slots().fadingChannel, -1);
    EXPECT_EQ(SoundManager::Slots().fadingId, 0);
}

TEST_F(SoundManagerTest, ASoundAlreadyPlayingIsNotStartedAgainUnlessDuplicatesAreAllowed) {
    StartSound();
    ASSERT_EQ(SoundManager::PlaySound(500, 0, 0, false, 0, false), 0);
    Render(1000);
    // A refused duplicate returns the channel that already holds the sound, not -1, and the new
    // level of -900 is dropped.
    EXPECT_EQ(SoundManager::PlaySound(500, 0, -900, false, 0, false), 0);
    EXPECT_EQ(SoundManager::Channel(0).level, 0) << "not restarted";
    EXPECT_EQ(SoundManager::PlaySound(500, 0, 0, false, 0, true), 1);
}

TEST_F(SoundManagerTest, SoundOffPausesAndSoundOnResumesWhereItStopped) {
    StartSound({ToneItem(300, 40, 100)});
    const auto samples = datagen::ToneSamples({40, 100, 8000});
    ASSERT_EQ(SoundManager::PlaySound(300, 0, 0, false, 0, false), 0);
    auto first = Render(1000);
    SoundManager::Enable(false);
    EXPECT_EQ(SoundManager::PlaySound(81, 0, 0, false, 0, false), -1);
    // The 500 silent frames must not use up any of the sound.
    const auto silent = Render(500);
    EXPECT_EQ(velmor::harness::rms(silent), 0.0);
    SoundManager::Enable(true);
    SoundManager::Update();
    const auto rest = Render(4000 - 1000);
    // The sound has 40 * 100 = 4000 samples, of which 1000 were heard before the pause, so sample
    // 1000 has to come next, with none lost or repeated.
    for (std::size_t i = 0; i < 3000; ++i) ASSERT_EQ(rest[2 * i], samples[1000 + i]) << i;
}

TEST_F(SoundManagerTest, TheAmbientSoundRisesTo2200InFifteenUpdatesAndStays) {
    StartSound();
    SoundManager::SetAmbientSound(1);
    const int channel = SoundManager::Slots().ambientChannel;
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(SoundManager::Channel(channel).loop);
    for (int step = 1; step <= 15; ++step) {
        SoundManager::Update();
        // The ambient sound starts at the quietest level and gains 20 an update: -2500 + 20 * 15 =
        // -2200, where it stays.
        EXPECT_EQ(SoundManager::Channel(channel).level, -2500 + 20 * step);
    }
    for (int step = 0; step < 30; ++step) SoundManager::Update();
    EXPECT_EQ(SoundManager::Channel(channel).level, -2200);
    SoundManager::SetAmbientSound(1);  // the same id again: nothing
    EXPECT_EQ(SoundManager::Slots().ambientLevel, -2200);
    // Off and on: it stays on its channel and fades in again from the quietest.
    SoundManager::Enable(false);
    SoundManager::Enable(true);
    SoundManager::Update();
    EXPECT_EQ(SoundManager::Slots().ambientChannel, channel);
    // One update after coming back on, the level is -2500 + 20, so the fade-in began anew instead
    // of going on from -2200.
    EXPECT_EQ(SoundManager::Channel(channel).level, -2480);
}

TEST_F(SoundManagerTest, SwitchingAmbientABackToASwapsWithoutStartingAAgain) {
    StartSound();
    SoundManager::SetAmbientSound(1);
    for (int step = 0; step < 10; ++step) SoundManager::Update();
    SoundManager::SetAmbientSound(2);
    for (int step = 0; step < 3; ++step) SoundManager::Update();
    auto slots = SoundManager::Slots();
    EXPECT_EQ(slots.fadingId, 1);
    // Ten updates brought sound 1 to -2300. In the three after the switch it lost 60 while sound 2
    // gained 60, as both fades move by 20 an update.
    EXPECT_EQ(slots.fadingLevel, -2300 - 60);
    EXPECT_EQ(slots.ambientLevel, -2500 + 60);
    SoundManager::SetAmbientSound(1);
    slots = SoundManager::Slots();
    EXPECT_EQ(slots.ambientId, 1);
    // Returning to sound 1 exchanges the two slots with their channels and levels: 1 goes on
    // rising from -2360 on channel 0, and 2 sinks from -2440 on channel 1.
    EXPECT_EQ(slots.ambientChannel, 0);
    EXPECT_EQ(slots.ambientLevel, -2360);
    EXPECT_EQ(slots.fadingLevel, -2440);
    EXPECT_EQ(slots.fadingId, 2);
    EXPECT_EQ(slots.fadingChannel, 1);
    // A third sound while one still fades: the fading one is cut off.
    SoundManager::SetAmbientSound(0);
    SoundManager::Update();
    EXPECT_EQ(SoundManager::Channel(1).soundId, 0xFFFF);
    EXPECT_EQ(SoundManager::Slots().fadingId, 1);
    // The fade ends at the quietest level and frees the channel.
    for (int step = 0; step < 40; ++step) SoundManager::Update();
    EXPECT_EQ(SoundManager::Channel(0).soundId, 0xFFFF);
    EXPECT_EQ(SoundManager::Slots().fadingChannel, -1);
    // Any 16-bit id is kept as the ambient one, even past the sounds.
    SoundManager::SetAmbientSound(4000);
    EXPECT_EQ(SoundManager::Slots().ambientId, 4000);
    EXPECT_EQ(SoundManager::Slots().ambientChannel, -1);
}

TEST_F(SoundManagerTest, AVoiceThatCouldNotBeMadeIsNeverChosen) {
    datagen::WriteSounds(install, std::vector<datagen::Item>{datagen::SoundItem(81)});
    StartFiles();
    // The voices are made in InitDirectSound, so the refusal has to be in place before that call.
    plat::audioOut().refuseVoice(0);
    SoundManager::CSoundManager();
    SoundManager::InitDirectSound(nullptr);
    ASSERT_EQ(plat::recordedBoxes().size(), 1u);
    EXPECT_EQ(plat::recordedBoxes()[0].text, "Failed to create sound buffer (DSERR_ALLOCATED) ");
    EXPECT_EQ(plat::recordedBoxes()[0].caption, "DirectSound Error");
    EXPECT_FALSE(SoundManager::Channel(0).usable);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(SoundManager::PlaySound(81, 0, 0, true, 0, true), i);
    // All seven usable channels are at level 0, so the tie goes to the highest, channel 7.
    EXPECT_EQ(SoundManager::PlaySound(81, 0, 0, true, 0, true), 7) << "taken over, never channel 0";
}

TEST_F(SoundManagerTest, ALostDeviceFreesItsChannels) {
    StartSound();
    ASSERT_EQ(SoundManager::PlaySound(500, 0, 0, false, 0, false), 0);
    plat::audioOut().loseDevice();
    SoundManager::Update();
    // The update is what notices the loss. After it the channel is free, and the same sound can
    // start there and be heard again.
    EXPECT_EQ(SoundManager::Channel(0).soundId, 0xFFFF);
    EXPECT_EQ(SoundManager::PlaySound(500, 0, 0, false, 0, false), 0);
    EXPECT_GT(velmor::harness::rms(Render(1000)), 0.0);
}

TEST_F(SoundManagerTest, OnACdInstallAPlayingSoundKeepsItsSamplesWhileOtherItemsAreFetched) {
    datagen::Install cdClient{install.root() / "cd" / "client"};
    datagen::WriteSampleDataFiles(cdClient);
    std::vector<datagen::Item> items;
    for (int i = 0; i < 8; ++i) items.push_back(ToneItem(300 + i, 30 + i, 3000));  // about 0.2 MB each
    datagen::WriteSounds(cdClient, items);
    // With the index and data gone from the install folder, the sounds can only come from the CD
    // folder, which puts the item cache in use.
    for (const char* name : {"soundidx.mul", "sound.mul"}) install.removeFile(name);
    plat::setCommandLineInstall(install.folder(), cdClient.root().parent_path().string() + "/");
    FileManager::startup();
    CDHDCache::SetSettings({false, 1, false});
    CDHDCache::SetExiting(false);
    CDHDCache::startup();
    CDHDCache::Init();
    ASSERT_FALSE(CDHDCache::IsOnHD(kFileSound));
    ASSERT_TRUE(plat::audioOut().open({}));
    SoundManager::CSoundManager();
    SoundManager::InitDirectSound(nullptr);
    // Started before the other seven items are fetched, so its samples were read while they were
    // still in the cache. What follows checks that the voice does not depend on that memory.
    const int channel = SoundManager::PlaySound(300, 0, 0, false, 0, false);
    ASSERT_EQ(channel, 0);
    const std::uint8_t* first = CDHDCache::GetCacheItem(kFileSoundIdx, kFileSound, 300).bytes.data();
    for (int i = 1; i < 8; ++i)
        ASSERT_FALSE(CDHDCache::GetCacheItem(kFileSoundIdx, kFileSound, 300 + i).bytes.empty());
    EXPECT_NE(CDHDCache::GetCacheItem(kFileSoundIdx, kFileSound, 301).bytes.data(), first)
        << "the first item's block went to others";
    const auto mix = Render(44100);
    // One second is rendered from a sound of 90000 samples, so it has not run out. Had the voice
    // gone on reading reused cache memory, its own tone would weaken and one of the others, tested
    // below, would be heard.
    EXPECT_NEAR(ToneLevel(mix, Side::Left, 30, 44100), 8000, 200);
    for (int i = 1; i < 8; ++i) EXPECT_LT(ToneLevel(mix, Side::Left, 30 + i, 44100), 100) << i;
}

// Broken sound data: nothing crashes, nothing is read past an end; each case returns -1 or
// plays the whole samples there are and then frees its channel.
TEST_F(SoundManagerTest, BrokenItemsAndIdsAreRefusedOrPlayWhatTheyHold) {
    std::vector<IndexRecord> index(30);  // ids from 30 on lie past the index
    std::vector<std::uint8_t> data(1000, 0x11);
    struct Case {
        const char* name;
        std::int32_t id;
        IndexRecord record;
        bool plays;
    };
    // Records hold the offset first and the length second. An item opens with a 40 byte header, so
    // it has to be longer than 40 to play: 41 holds no whole sample, 42 holds one, and 145 holds
    // 105 bytes, which make 52 samples with one byte left over. Offset 990 plus 100 passes the
    // 1000 bytes of the file.
    const Case cases[] = {
        {"length 0", 10, {0, 0, 0}, false},
        {"length 40", 11, {0, 40, 0}, false},
        {"negative length", 12, {0, -5, 0}, false},
        {"huge length", 13, {0, 0x7FFFFFF0, 0}, false},
        {"past the end", 14, {990, 100, 0}, false},
        {"offset -1", 15, {-1, 100, 0}, false},
        {"negative offset", 16, {-50, 100, 0}, false},
        {"length 41", 17, {0, 41, 0}, true},
        {"length 42", 18, {0, 42, 0}, true},
        {"odd length", 19, {0, 145, 0}, true},
    };
    for (const Case& c : cases) index[c.id] = c.record;
    install.writeFile("soundidx.mul", datagen::EncodeIndex(index));
    install.writeFile("sound.mul", data);
    // Sounds 20 and 21 are sent past the last id, 1145, and have to be refused; 22 is sent to 17,
    // which holds exactly one sample.
    datagen::WriteDef(install, "sound.def", "20 {1146} 0\n21 {5000} 0\n22 {17} 0\n");
    StartFiles();
    SoundManager::CSoundManager();
    SoundManager::InitDirectSound(nullptr);
    for (const Case& c : cases) {
        const int channel = SoundManager::PlaySound(c.id, 0, 0, false, 0, true);
        EXPECT_EQ(channel >= 0, c.plays) << c.name;
        if (channel < 0) continue;
        Render(100);
        SoundManager::Update();
        EXPECT_EQ(SoundManager::Channel(channel).soundId, 0xFFFF)
            << c.name << ": free once its samples played";
    }
    // 30 is the first id past the index, 1145 the last one in the name table and 1146 the first
    // beyond it. The last two ids are refused for what they are remapped to.
    for (std::int32_t id : {-1, 30, 100, 1145, 1146, 1147, 70000, 20, 21})
        EXPECT_EQ(SoundManager::PlaySound(id, 0, 0, false, 0, true), -1) << id;
    EXPECT_EQ(SoundManager::PlaySound(22, 0, 0, false, 0, true), 0) << "remapped to 17";
    // The channel keeps the id after remapping, not the one that was asked for.
    EXPECT_EQ(SoundManager::Channel(0).soundId, 17);
    EXPECT_TRUE(plat::recordedBoxes().empty());
}

TEST_F(SoundManagerTest, WithoutADeviceNothingPlaysAndNothingFails) {
    datagen::WriteSounds(install, std::vector<datagen::Item>{datagen::SoundItem(81)});
    StartFiles();
    // InitDirectSound is left out on purpose, so each call below has to cope without any voices
    // and without showing an error box.
    SoundManager::CSoundManager();
    EXPECT_EQ(SoundManager::PlaySound(81, 0, 0, false, 0, false), -1) << "no device made yet";
    SoundManager::Update();
    SoundManager::SetAmbientSound(1);
    SoundManager::Enable(false);
    SoundManager::Enable(true);
    SoundManager::SetVolume(10);
    EXPECT_TRUE(plat::recordedBoxes().empty());
}

TEST(DirectSoundError, TextNamesTheResultAndIsCutTo2048Bytes) {
    EXPECT_EQ(DirectSoundErrorText("Failed to set cooperative level", 0x80070057, "Window Handle == 5"),
              "Failed to set cooperative level (DSERR_INVALIDPARAM) Window Handle == 5");
    // An unknown code has an empty name, but the spaces around it stay, hence two at the end.
    EXPECT_EQ(DirectSoundErrorText("DirectSound SetPan failed.", 0x1234, ""), "DirectSound SetPan failed.  ");
    // The limit of 2048 bytes includes the closing zero, which leaves 2047 characters.
    EXPECT_EQ(DirectSoundErrorText(std::string(3000, 'x'), 0x88780096, "").size(), 2047u);
    int named = 0;
    for (std::uint32_t code :
         {0x80004001u, 0x80004005u, 0x80040110u, 0x8007000Eu, 0x80070057u, 0x8878000Au, 0x8878001Eu,
          0x88780032u, 0x88780046u, 0x88780064u, 0x88780078u, 0x88780082u, 0x88780096u, 0x887800A0u})
        named += DirectSoundErrorName(code).starts_with("(DSERR_");
    EXPECT_EQ(named, 14);
}

TEST(SoundNameTable, HoldsTheNamesByIdInTheirHashBuckets) {
    SoundNameTable table;
    table.InsertAll();
    EXPECT_EQ(table.size(), 1146u);
    EXPECT_EQ(SoundNameTable::NameOf(0), "aaaenvir_d_frst01");
    EXPECT_EQ(SoundNameTable::NameOf(1), "aaaenvir_d_frst02");
    EXPECT_EQ(SoundNameTable::NameOf(1146), "");
    std::int32_t h = 0;
    // Each step multiplies by 64, adds the character and takes the remainder by 293: 'a' gives 97,
    // and 97 * 64 + 98 = 6306 leaves 153.
    for (char c : std::string("ab")) h = (h * 64 + c) % 293;
    EXPECT_EQ(SoundNameTable::Hash("ab"), h);
    // 0x90 is -112 as a signed char, and the remainder keeps the sign, so a hash can be negative.
    EXPECT_EQ(SoundNameTable::Hash("\x90"), -112) << "bytes read as signed chars";
    const auto chain = table.Chain(SoundNameTable::Hash(SoundNameTable::NameOf(5)));
    EXPECT_NE(std::find(chain.begin(), chain.end(), 5), chain.end());
    table.Insert("\x90", 2000);  // a negative hash lands inside the table
    // A negative hash is moved up by the table size, here to bucket 293 - 112 = 181.
    EXPECT_EQ(table.Chain(293 - 112).back(), 2000);
    // A name that is already there is neither replaced nor refused; the second entry goes behind
    // the first.
    table.Insert(SoundNameTable::NameOf(5), 3000);
    EXPECT_EQ(table.Chain(SoundNameTable::Hash(SoundNameTable::NameOf(5))).back(), 3000)
        << "appended at the end";
}

TEST(SoundLevel, MapsInSinglePrecisionTruncatedTowardZero) {
    EXPECT_EQ(MapSoundLevel(0, 255 * 0.003921569f), 0);
    // 2500 * 0.50196 is 1254.9, so the exact result is about -1245.1. Cutting toward zero gives
    // -1245, where rounding down would give -1246.
    EXPECT_EQ(MapSoundLevel(0, 128 * 0.003921569f), -1245);
    EXPECT_EQ(MapSoundLevel(-1245, 128 * 0.003921569f), -1870) << "what reading the volume back compounds to";
    EXPECT_EQ(MapSoundLevel(-2500, 1.0f), -2500);
    EXPECT_EQ(MapSoundLevel(0, 0.0f), -2500);
    EXPECT_EQ(MapSoundLevel(-1, 1.0f), -1);
}

}  // namespace

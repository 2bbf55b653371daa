// The MIDI player on FluidSynth: the song's events drive the synth as the mixer pulls its
// frames, so a song's time is the audio rendered, on the device or in headless memory.
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "platform/AudioOut.h"
#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/MidiPlayer.h"
#include "platform/Window.h"

namespace plat {
namespace {

// Plays one song at a time through a synth that is kept from song to song. open() checks the file,
// builds or reuses the synth and loads a player; play() starts it and makes this object the audio
// output's music input. From then on pullFrames() both renders the sound and moves the song
// forward, and posts MusicEnded when it is over. close() drops the song, unload() the synth as
// well, and both take the objects away under the audio output's lock. The MidiPlayer methods at
// the end forward to the single FluidSong.
constexpr std::size_t kMaxSongBytes = 16u << 20;  // a song file larger than this is refused
// The synth's gain at full volume: one General MIDI voice then peaks near a third of full scale.
constexpr float kFullGain = 0.5f;

enum class SongState { Closed, Opened, Playing, Ended };

// The library's callback for its own messages: a null message becomes an empty one, and levels not
// named here are dropped.
void ToLog(int level, const char* message, void*) {
    const std::string line = std::string("FluidSynth: ") + (message ? message : "") + "\n";
    switch (level) {
        case FLUID_PANIC:
        case FLUID_ERR:
            log(LogLevel::Error, line);
            break;
        case FLUID_WARN:
            log(LogLevel::Warning, line);
            break;
        case FLUID_INFO:
            log(LogLevel::Message, line);
            break;
        default:
            break;  // debug chatter
    }
}

class FluidSong final : public AudioInput {
public:
    ~FluidSong() override { unload(); }  // the sound output outlives the song (see Song())

    bool open(const std::string& path) {
        // The old song goes before the new file is even looked at, so a failed open() leaves
        // nothing open, and a song cut off here still posts its MusicEnded.
        close();
        std::vector<std::uint8_t> bytes;
        if (!readSong(path, bytes)) return false;
        if (!audioOut().available()) {
            if (!m_loggedNoDevice) log(LogLevel::Warning, "MidiPlayer: no sound output: music is silent.\n");
            m_loggedNoDevice = true;
            return false;
        }
        // This comes before the lock below, because ensureSynth() takes the same lock itself when
        // it replaces a synth.
        if (!ensureSynth()) return false;
        auto held = audioOut().lock();
        m_player = new_fluid_player(m_synth);
        // FluidSynth copies the song data, so `bytes` may go out of scope while the player lives
        // on.
        if (m_player == nullptr || fluid_player_add_mem(m_player, bytes.data(), bytes.size()) != FLUID_OK) {
            if (m_player) delete_fluid_player(m_player);
            m_player = nullptr;
            log(LogLevel::Error, "MidiPlayer: the synth refused " + path + "\n");
            return false;
        }
        m_state = SongState::Opened;
        return true;
    }

    bool play() {
        auto held = audioOut().lock();
        // Only a freshly opened song can start: a second play(), or one after the song has ended,
        // returns false until open() is called again.
        if (m_state != SongState::Opened || m_player == nullptr) return false;
        if (fluid_player_play(m_player) != FLUID_OK) return false;
        m_state = SongState::Playing;
        audioOut().setMusicInput(this);
        return true;
    }

    void close() {
        bool wasPlaying = false;
        {
            auto held = audioOut().lock();
            // Read under the lock, so a song that pullFrames() has already marked Ended is not
            // announced a second time.
            wasPlaying = m_state == SongState::Playing;
            if (m_player) {
                // The player is bound to the synth and must go first; unload() and ensureSynth()
                // delete the synth only after close() has run.
                fluid_player_stop(m_player);
                delete_fluid_player(m_player);
                m_player = nullptr;
            }
            if (m_synth) {
                // The synth is kept for the next song, so held notes and the channels' programs
                // and controllers must be cleared or they would carry over.
                fluid_synth_all_sounds_off(m_synth, -1);
                fluid_synth_system_reset(m_synth);
            }
            m_state = SongState::Closed;
            if (audioOut().musicInput() == this) audioOut().setMusicInput(nullptr);
        }
        // The sequencer told of a song cut off by a close as of one that ended.
        if (wasPlaying) postEnded();
    }

    void unload() {
        close();
        auto held = audioOut().lock();
        // The synth was built from the settings object, so it is deleted before the settings.
        if (m_synth) delete_fluid_synth(m_synth);
        if (m_settings) delete_fluid_settings(m_settings);
        m_synth = nullptr;
        m_settings = nullptr;
        m_font.clear();
        m_rate = 0;
        // Clearing the flags lets the missing font and missing device warnings appear once more
        // after an unload. The volume is not reset and is applied to the next synth.
        m_loggedNoFont = false;
        m_loggedNoDevice = false;
    }

    bool isOpen() const { return m_state != SongState::Closed; }
    bool playing() const { return m_state == SongState::Playing; }

    void setVolume(std::uint32_t value) {
        m_volume = value;
        applyGain();
    }
    std::uint32_t volume() const { return m_volume; }

    // Fills interleaved stereo: 1024 values are 512 frames, with left at offset 0, right at offset
    // 1 and a step of 2 for each. Without a synth, `out` is left untouched.
    void pullFrames(std::span<std::int16_t> out, std::uint32_t) override {
        if (m_synth == nullptr) return;
        const int frames = static_cast<int>(out.size() / 2);
        fluid_synth_write_s16(m_synth, frames, out.data(), 0, 2, out.data(), 1, 2);
        // Tested after rendering, since that is what advances the player's ticks. Moving to Ended
        // makes the event go out once; the object stays the music input, so later pulls still
        // render the dying notes until close().
        if (m_state == SongState::Playing && m_player && songOver()) {
            m_state = SongState::Ended;
            postEnded();
        }
    }

private:
    // The song is over at its last tick: the synth's own "done" comes seconds later, once it
    // has waited for every voice to die away.
    bool songOver() const {
        if (fluid_player_get_status(m_player) == FLUID_PLAYER_DONE) return true;
        return fluid_player_get_current_tick(m_player) >= fluid_player_get_total_ticks(m_player);
    }

    static void postEnded() {
        Event event;
        event.type = EventType::MusicEnded;
        postToMainWindow(event);
    }

    bool readSong(const std::string& path, std::vector<std::uint8_t>& bytes) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            log(LogLevel::Warning, "MidiPlayer: cannot open " + path + "\n");
            return false;
        }
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        // The limit is 16 << 20 = 16,777,216 bytes, and a file of exactly that size passes. The
        // test for a negative size comes first, because a failed tellg() gives -1, which as an
        // unsigned number would be huge.
        if (size < 0 || static_cast<std::uint64_t>(size) > kMaxSongBytes) {
            log(LogLevel::Warning, "MidiPlayer: " + path + " is too large for a song\n");
            return false;
        }
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        // A short read trims the buffer to what arrived, so the check below does not see zero
        // padding as song data.
        if (in.gcount() != size)
            bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        auto info = ReadMidiFileInfo(bytes);
        if (!info) {
            log(LogLevel::Warning,
                "MidiPlayer: " + path + " is not a Standard MIDI File (" + info.error().message + ")\n");
            return false;
        }
        return true;
    }

    // Leaves a synth ready for the current sound font and output rate, and keeps the one it has if
    // neither changed. The font is looked up on each call, so a font added or replaced by another
    // path is picked up at the next open().
    bool ensureSynth() {
        std::vector<std::string> tried;
        const std::string font = FindSoundFont(&tried);
        if (font.empty()) {
            if (!m_loggedNoFont) {
                std::string list;
                for (const std::string& path : tried) list += (list.empty() ? "" : ", ") + path;
                log(LogLevel::Warning, "MidiPlayer: no sound font (tried " + list + "): music is silent.\n");
            }
            m_loggedNoFont = true;
            return false;
        }
        const std::uint32_t rate = audioOut().outputRate();
        if (m_synth && font == m_font && rate == m_rate) return true;
        // A new font or rate: the old synth goes first, out of the mixer's reach.
        {
            auto held = audioOut().lock();
            if (m_synth) delete_fluid_synth(m_synth);
            if (m_settings) delete_fluid_settings(m_settings);
            m_synth = nullptr;
            m_settings = nullptr;
        }
        // The log functions are global to the library, so the static initialiser installs them
        // once, before the first settings object is made.
        static const bool logRouted = [] {
            for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
                fluid_set_log_function(level, ToLog, nullptr);
            return true;
        }();
        (void)logRouted;
        // Settings and synth stay in locals until the font has loaded. On failure they are freed
        // here and the members remain null, so the next open() tries again.
        fluid_settings_t* settings = new_fluid_settings();
        if (settings == nullptr) return false;
        fluid_settings_setnum(settings, "synth.sample-rate", static_cast<double>(rate));
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        // The player counts time by rendered samples instead of the system clock, so the song
        // advances only as pullFrames() is called, at whatever speed that happens.
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        fluid_synth_t* synth = new_fluid_synth(settings);
        if (synth == nullptr || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
            log(LogLevel::Error, "MidiPlayer: cannot load the sound font " + font + ": music is silent.\n");
            if (synth) delete_fluid_synth(synth);
            delete_fluid_settings(settings);
            return false;
        }
        m_settings = settings;
        m_synth = synth;
        m_font = font;
        m_rate = rate;
        // A new synth starts at the library's own gain, so the stored volume has to be applied
        // again.
        applyGain();
        return true;
    }

    // Uses the low 16 bits of the volume, where 65280 (0xFF00) is full. 0xFF00 gives a gain of 0.5
    // and 0x8000 about 0.25, while 0xFFFF would come to 1.004 and is capped at 1 before scaling.
    void applyGain() {
        if (m_synth == nullptr) return;
        const float left = static_cast<float>(m_volume & 0xFFFFu) / 65280.0f;
        fluid_synth_set_gain(m_synth, kFullGain * std::min(left, 1.0f));
    }

    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
    std::string m_font;
    std::uint32_t m_rate = 0;
    // Atomic because isOpen() and playing() read it without the lock, while pullFrames() may
    // change it as the mixer runs.
    std::atomic<SongState> m_state{SongState::Closed};
    std::atomic<std::uint32_t> m_volume{MidiPlayer::kFullVolume};
    bool m_loggedNoFont = false;
    bool m_loggedNoDevice = false;
};

FluidSong& Song() {
    // The output is made first so that it goes last: the mixer never pulls a freed synth.
    audioOut();
    static FluidSong song;
    return song;
}

}  // namespace

// No MidiPlayer holds state here: each instance would act on the same song.
bool MidiPlayer::open(const std::string& path) {
    return Song().open(path);
}
bool MidiPlayer::play() {
    return Song().play();
}
bool MidiPlayer::isOpen() const {
    return Song().isOpen();
}
bool MidiPlayer::playing() const {
    return Song().playing();
}
void MidiPlayer::close() {
    Song().close();
}
void MidiPlayer::setVolume(std::uint32_t mapperVolume) {
    Song().setVolume(mapperVolume);
}
std::uint32_t MidiPlayer::volume() const {
    return Song().volume();
}
void MidiPlayer::unload() {
    Song().unload();
}

MidiPlayer& midiPlayer() {
    static MidiPlayer player;
    return player;
}

}  // namespace plat

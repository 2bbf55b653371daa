// The sound output: eight mono voices and one stereo input mixed into one stereo stream. The
// mixer is portable; the SDL backend only moves its buffer to the device, the headless one
// keeps it in memory.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace plat {

// A source of stereo frames pulled by the mixer (music, a movie's sound track). It runs on
// the mixing thread, under AudioOut's lock, and must not block.
class AudioInput {
public:
    virtual ~AudioInput() = default;
    // Writes `out.size() / 2` interleaved stereo frames at `rate` Hz into `out`.
    virtual void pullFrames(std::span<std::int16_t> out, std::uint32_t rate) = 0;
};

enum class AudioBackend { Headless, Sdl };

struct AudioOptions {
    AudioBackend backend = AudioBackend::Headless;
    std::uint32_t rate = 44100;  // output frames per second
    // Headless only: mix the frames that the clock says are due at each pump() into a bounded
    // capture (a client run); off, nothing mixes but render() (tests).
    bool clockDriven = false;
};

class AudioOut {
public:
    static constexpr int kVoiceCount = 8;
    // Headless capture in clock mode: the newest frames kept.
    static constexpr std::size_t kCaptureFrames = 10 * 48000;

    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the output; true when a device (or the headless memory) takes the sound. Without a
    // device available() stays false and one line goes to the log. Opening again while open
    // keeps the open output.
    bool open(const AudioOptions& options);
    // Stops the device and forgets every voice and the input; safe to call twice.
    void close();
    bool available() const;
    std::uint32_t outputRate() const;
    AudioBackend backend() const;

    // Voices. A voice must be made before use; one that could not be made is not usable.
    bool createVoice(int voice);
    void releaseVoice(int voice);
    bool usable(int voice) const;
    // Copies `samples` (s16le mono, an odd last byte dropped) into the voice's own memory and
    // plays them from the first output frame mixed after this call. `rate` is the samples'
    // rate in Hz, `pan` and `volume` in hundredths of a decibel.
    bool start(int voice, std::span<const std::uint8_t> s16le, std::uint32_t rate, bool loop,
               std::int32_t pan, std::int32_t volume);
    bool setPan(int voice, std::int32_t pan);
    bool setVolume(int voice, std::int32_t volume);
    bool setRate(int voice, std::uint32_t rate);
    void stop(int voice);
    void pause(int voice);
    void resume(int voice);
    bool playing(int voice) const;  // started, not ended, not stopped; a paused voice counts
    bool paused(int voice) const;
    bool ended(int voice) const;  // a one-shot that ran out of samples
    // A voice of a removed device is lost until restored (restoring stops it).
    bool lost(int voice) const;
    void restore(int voice);

    // The one stereo input (music); null detaches it. The input is pulled under the lock.
    void setMusicInput(AudioInput* input);
    AudioInput* musicInput() const;

    // The portable mixer: fills `out` (interleaved stereo) with the voices and the input.
    void mix(std::span<std::int16_t> out);
    // Headless, for tests: mixes and returns `frames` stereo frames.
    std::vector<std::int16_t> render(std::size_t frames);
    // Headless clock mode: mixes the frames due by the clock since the last pump into the
    // capture. Elsewhere nothing.
    void pump();
    std::vector<std::int16_t> capture() const;
    // Headless, for tests: the next createVoice of `voice` fails; a removed device.
    void refuseVoice(int voice, bool refuse = true);
    void loseDevice();

    // The lock the mixer runs under; the main thread holds it only to change state.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(m_lock); }

private:
    struct Voice {
        bool made = false, refused = false, lost = false;
        bool active = false, paused = false, ended = false, loop = false;
        std::vector<std::int16_t> samples;  // the voice's own copy; capacity kept
        std::uint64_t position = 0;         // 32.32 fixed point, in samples
        std::uint32_t rate = 22048;
        std::uint64_t step = 0;  // 32.32 samples per output frame
        float gainLeft = 1.0f, gainRight = 1.0f;
        std::int32_t pan = 0, volume = 0;
    };
    void updateGains(Voice& v);
    void updateStep(Voice& v);
    bool valid(int voice) const { return voice >= 0 && voice < kVoiceCount; }
    void mixLocked(std::span<std::int16_t> out);
    void deviceLost();
    friend struct AudioOutSdl;

    mutable std::recursive_mutex m_lock;
    std::array<Voice, kVoiceCount> m_voices;
    std::vector<std::int16_t> m_staging;  // the main thread's conversion buffer, swapped in
    std::vector<std::int32_t> m_sum;      // the mixer's accumulator, made at open
    std::vector<std::int16_t> m_inputFrames;
    AudioInput* m_input = nullptr;
    AudioOptions m_options;
    bool m_open = false;
    std::uint32_t m_deviceId = 0;  // SDL's device
    std::uint32_t m_lastPumpMs = 0;
    std::uint64_t m_pumpRemainder = 0;
    std::vector<std::int16_t> m_capture;  // ring of kCaptureFrames stereo frames
    std::size_t m_captureNext = 0;
    bool m_captureFull = false;
};

// The process's sound output.
AudioOut& audioOut();

// Gain of a level in hundredths of a decibel: 10^(cB / 2000).
float centibelGain(std::int32_t centibels);

}  // namespace plat

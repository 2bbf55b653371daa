// The movies' sound in the sound output: the movie stream (a looping ring of 16-bit stereo at
// the movie's rate, written behind its play position) and the film's sound (a queue of
// samples) each become the output's stereo input while they play, resampled to its rate.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "platform/AudioOut.h"
#include "shared/base/media/MovieAudioSink.h"

class MovieStreamInput final : public MovieAudioSink, public plat::AudioInput {
public:
    std::uint32_t open(std::int32_t rate, std::uint32_t requestBytes) override;
    std::uint32_t playPosition() override;
    bool write(std::uint32_t position, std::span<const std::uint8_t> bytes) override;
    void close() override;
    void pullFrames(std::span<std::int16_t> out, std::uint32_t rate) override;

private:
    std::mutex m_lock;  // the feeder writes while the mixer pulls
    std::vector<std::uint8_t> m_ring;
    std::uint32_t m_rate = 0;
    std::uint64_t m_position = 0;  // in 1/65536 frames
    plat::AudioInput* m_previous = nullptr;
};

class FilmSoundInput final : public plat::PcmStreamSink, public plat::AudioInput {
public:
    // A second of sound at most waits in the queue; more is dropped (the film runs ahead).
    static constexpr std::size_t kMaxQueuedFrames = 48000;

    std::int32_t open(std::int32_t sourceRate) override;
    bool write(std::span<const std::int16_t> stereo) override;
    void close() override;
    void pullFrames(std::span<std::int16_t> out, std::uint32_t rate) override;

private:
    std::mutex m_lock;
    std::deque<std::int16_t> m_queue;
    std::uint32_t m_rate = 0;
    std::uint64_t m_fraction = 0;  // position between queued frames, in 1/65536
    plat::AudioInput* m_previous = nullptr;
};

// Makes the two the movies' sound devices when the sound output has a device that plays by
// itself (the SDL device pulls from its own thread). Without one, or headless, where the
// output is mixed only as the main loop pumps it and a movie holds the main loop, the movie
// keeps its virtual stream and the film plays silently.
void InstallMovieSoundOutput();
void RemoveMovieSoundOutput();

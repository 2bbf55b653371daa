// Where a movie's sound goes: a looping stream of 16-bit stereo frames at the movie's rate,
// written behind its play position. The sound output offers one such stream input; without
// a device the virtual stream stands in, whose play position moves 882 bytes a feeder pass.
#pragma once

#include <cstdint>
#include <span>

#include "platform/MpegPlayer.h"

class MovieAudioSink {
public:
    virtual ~MovieAudioSink() = default;

    // Opens the stream: `rate` frames a second of 16-bit stereo, about `requestBytes` long.
    // Returns the stream's size in bytes (a multiple of 4), 0 when it cannot be opened.
    virtual std::uint32_t open(std::int32_t rate, std::uint32_t requestBytes) = 0;
    // The byte position that is being heard, 0 <= position < size.
    virtual std::uint32_t playPosition() = 0;
    // Writes bytes at `position` (wrapping at the size). False when the write failed; the
    // caller does not retry it.
    virtual bool write(std::uint32_t position, std::span<const std::uint8_t> bytes) = 0;
    virtual void close() = 0;
};

// The stream without a device: nothing is heard, and the play position moves 882 bytes at
// each ask (the feeder asks once a 15 ms pass), so a movie keeps its pace.
class VirtualMovieStream final : public MovieAudioSink {
public:
    static constexpr std::uint32_t kBytesPerPass = 882;

    std::uint32_t open(std::int32_t, std::uint32_t requestBytes) override {
        m_size = requestBytes & ~3u;
        m_position = 0;
        return m_size;
    }
    std::uint32_t playPosition() override {
        if (m_size == 0) return 0;
        m_position += kBytesPerPass;
        if (m_position >= m_size) m_position -= m_size;
        return m_position;
    }
    bool write(std::uint32_t, std::span<const std::uint8_t>) override { return true; }
    void close() override { m_size = 0; }

private:
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
};

// The sink that movies play to; null (the default) plays on the virtual stream. The sound
// output installs its stream input here once it exists.
MovieAudioSink* MovieSoundDevice();
void SetMovieSoundDevice(MovieAudioSink* sink);
// The same for the intro's MPEG film: its sound goes to this stream input; null: silent.
plat::PcmStreamSink* MpegSoundDevice();
void SetMpegSoundDevice(plat::PcmStreamSink* sink);

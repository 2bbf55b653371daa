// Playing an MPEG-1 file with its sound (the multimedia streams of the original platform):
// frames come out converted to the display's 16-bit form at their own size, sound as 16-bit
// stereo to a stream sink, both kept in step by the file's timestamps on the platform clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/Display.h"

namespace plat {

// Where the film's sound goes: a stream input of the sound output.
class PcmStreamSink {
public:
    virtual ~PcmStreamSink() = default;
    // Opens the stream for sound of `sourceRate` Hz; returns the rate the sink takes (the sound
    // is resampled to it), or 0 when it cannot play.
    virtual std::int32_t open(std::int32_t sourceRate) = 0;
    // Queues interleaved stereo samples at the rate open returned; false when they were lost.
    virtual bool write(std::span<const std::int16_t> stereo) = 0;
    virtual void close() = 0;
};

struct MpegPlayHooks {
    PixelFormat format = PixelFormat::RGB555;
    // Each frame when it is due, at the film's own size, in `format`.
    std::function<void(const Surface16& frame)> showFrame;
    // Asked after every frame and while waiting for the next: true stops the film.
    std::function<bool()> shouldStop;
    PcmStreamSink* sound = nullptr;  // none: the film plays silently
};

enum class MpegPlayResult { Ended, Stopped, Failed };

class MpegPlayer {
public:
    virtual ~MpegPlayer() = default;
    // The film's picture size.
    virtual Size videoSize() const = 0;
    // Plays to the end or until shouldStop; Failed (with `why`) when nothing could be decoded.
    virtual MpegPlayResult play(const MpegPlayHooks& hooks, std::string* why) = 0;
};

// Opens a film; none (with `why`) when the file cannot be opened or holds no video stream
// the decoders know.
std::unique_ptr<MpegPlayer> openMpegPlayer(std::string_view path, std::string* why);
// False when this build has no MPEG decoders.
bool mpegPlayerAvailable();

}  // namespace plat

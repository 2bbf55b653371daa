// The SDL2 audio device under AudioOut: it only moves the mixer's buffer.
#pragma once

#include <cstdint>
#include <string>

namespace plat {
class AudioOut;
}

namespace plat::sdl {

// Opens the default device (signed 16-bit stereo near `rate`), paused, with a callback that
// mixes `out`; the rate the device took goes to `obtained`.
bool openAudio(AudioOut& out, std::uint32_t rate, std::uint32_t& deviceId, std::uint32_t& obtained,
               std::string* why);
void startAudio(std::uint32_t deviceId);
void closeAudio(std::uint32_t deviceId);
// True once the device was removed.
bool audioDeviceGone(std::uint32_t deviceId);

}  // namespace plat::sdl

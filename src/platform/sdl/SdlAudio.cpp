// The SDL2 audio device: the callback runs the portable mixer into SDL's buffer.
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <span>

#include "platform/AudioOut.h"

namespace plat::sdl {
namespace {

// Feeds the mixer's samples to an SDL playback device. openAudio leaves the device paused with the
// AudioOut's address as user data, startAudio lets SDL call Callback from its audio thread, and
// closeAudio ends those calls. The AudioOut must therefore outlive the open device.
void Callback(void* user, Uint8* stream, int length) {
    // The device was opened for AUDIO_S16SYS: SDL's buffer holds 16-bit samples.
    std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                static_cast<std::size_t>(length) / 2);
    static_cast<AudioOut*>(user)->mix(out);
}

}  // namespace

bool openAudio(AudioOut& out, std::uint32_t rate, std::uint32_t& deviceId, std::uint32_t& obtained,
               std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = &out;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request; SDL converts format and channels itself, so
    // Callback can count on 16-bit stereo.
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        if (why) *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceId = id;
    obtained = static_cast<std::uint32_t>(have.freq);
    return true;
}

void startAudio(std::uint32_t deviceId) {
    SDL_PauseAudioDevice(deviceId, 0);
}

void closeAudio(std::uint32_t deviceId) {
    // The device goes first; then the subsystem reference taken in openAudio is given back.
    SDL_CloseAudioDevice(deviceId);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool audioDeviceGone(std::uint32_t deviceId) {
    return SDL_GetAudioDeviceStatus(deviceId) == SDL_AUDIO_STOPPED;
}

}  // namespace plat::sdl

// SoundManager: the game's sound effects on eight channels: sounds by id, sounds placed in
// the world, and one looping ambient sound that cross-fades when it changes.
#pragma once

#include <cstdint>

class SoundNameTable;

namespace plat {
class Window;
}

namespace SoundManager {

constexpr int kChannelCount = 8;
constexpr std::int32_t kSoundCount = 1146;  // valid ids are 0..1145
constexpr std::uint32_t kSampleRate = 22048;
constexpr std::int32_t kQuietLevel = -2500;  // the quietest level in use
constexpr std::int32_t kAmbientTop = -2200;  // an ambient sound never plays louder

// Start-up of the player: settings, the sound names, eight empty channel slots.
void CSoundManager();
// Releases the channels and the device; safe to call twice.
void shutdown();
// Opens the sound output and makes the eight channels (after the main window exists).
void InitDirectSound(plat::Window* window);
// One step: frees the channels whose sounds ended, one step of the ambient cross-fade.
void Update();

// Plays sound `id` at `pan` and `level` (hundredths of a decibel); `pitchRange` percent of
// random pitch (0 none). Returns the channel, or -1.
int PlaySound(std::int32_t id, std::int32_t pan, std::int32_t level, bool loop, std::int32_t pitchRange,
              bool allowDuplicate);
// A sound placed at tile (x, y), panned and quietened by its distance from the player; z is
// not used.
int PlaySoundAt(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z, float loudness, bool loop,
                std::int32_t pitchRange, bool allowDuplicate);
// An interface sound, when sound is on.
void PlayEffect(std::int32_t id, std::int32_t pan, std::int32_t level);
// The looping ambient sound (0 or 0xFFFF: none), cross-fading from the last.
void SetAmbientSound(std::uint16_t id);
void SetVolume(int volume);
void Enable(bool on);
bool IsEnabled();
int Volume();

// What a channel holds, for tests and whoever shows it.
struct ChannelView {
    std::int32_t soundId = 0xFFFF;
    std::int32_t level = 0;
    std::int32_t pan = 0;
    std::uint32_t rate = kSampleRate;
    std::int32_t volume = 0;  // the mapped volume the mixer applies
    bool usable = false;
    bool loop = false;
};
ChannelView Channel(int index);

struct SlotsView {
    std::uint16_t ambientId = 0;
    std::int32_t ambientChannel = -1;
    std::int32_t ambientLevel = 0;
    std::uint16_t fadingId = 0;
    std::int32_t fadingChannel = -1;
    std::int32_t fadingLevel = -10000;
};
SlotsView Slots();
bool HasPrimaryBuffer();
const SoundNameTable& Names();

}  // namespace SoundManager

// The sound player: channel choice and take-over, sounds in the world, the ambient
// cross-fade, the master volume and the on/off switch.
#include "shared/base/media/SoundManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/AudioOut.h"
#include "platform/Platform.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/media/CStreamBuf.h"
#include "shared/base/media/MediaWorldService.h"
#include "shared/base/media/PlatformLog.h"
#include "shared/base/media/SoundNameTable.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DataFileTable.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/SettingWatchers.h"

namespace {

constexpr const char* kOwner = "SoundManager";
// Marks a fading slot that holds nothing. It lies below kQuietLevel, the level at which Update
// ends a fade.
constexpr std::int32_t kClearedLevel = -10000;
// Hundredths of a decibel per Update. The way from kQuietLevel to kAmbientTop, -2500 to -2200,
// therefore takes 15 steps.
constexpr std::int32_t kFadeStep = 20;
constexpr float kVolumeToScale = 0.003921569f;  // 1 / 255
constexpr float kPerTile = 1.0f / 18.0f;        // 18 tiles take a sound to its quietest, or fully aside

// One of the two slots of the cross-fade: a sound id and the channel it plays on. `serial` is
// the channel's serial when the slot took it: once the channel plays something else, the
// slot no longer holds it.
struct Slot {
    std::uint16_t id = 0;
    std::int32_t channel = -1;
    std::int32_t level = 0;
    std::uint32_t serial = 0;
};

// The channels are optional because they are built only when InitDirectSound has an open output;
// until then each slot is empty and ChannelAt gives null.
struct State {
    bool enabled = true;
    std::uint8_t volume = 255;
    bool primary = false;  // the output is open and the channels exist
    std::array<std::optional<CStreamBuf>, SoundManager::kChannelCount> channels;
    Slot ambient{0, -1, SoundManager::kQuietLevel, 0};
    Slot fading{0, -1, kClearedLevel, 0};
    SoundNameTable names;
};

State& S() {
    static State state;
    return state;
}

bool IsNone(std::uint16_t id) {
    return id == 0 || id == 0xFFFF;
}

// Null for an index outside the table, for a channel not yet built and for an unusable one. Slots
// use -1 for "no channel", so their index can be passed in unchecked.
CStreamBuf* ChannelAt(std::int32_t index) {
    if (index < 0 || index >= SoundManager::kChannelCount || !S().channels[index]) return nullptr;
    CStreamBuf* channel = &*S().channels[index];
    return channel->usable() ? channel : nullptr;
}

// Whether the slot's channel still plays the sound the slot put (or found) there.
bool Holds(const Slot& slot) {
    const CStreamBuf* channel = ChannelAt(slot.channel);
    return channel != nullptr && !channel->free() && channel->serial() == slot.serial;
}

// The 0 for a missing channel is never compared: Holds looks up the channel first and fails there.
std::uint32_t SerialOf(std::int32_t index) {
    const CStreamBuf* channel = ChannelAt(index);
    return channel ? channel->serial() : 0;
}

void ClearFading() {
    S().fading = Slot{0, -1, kClearedLevel, 0};
}

// A slot whose channel went to another sound, or whose sound ended, lets go of it first: the
// fading slot entirely, the ambient slot only of its channel (it keeps its id).
void ForgetLostSlots() {
    // Without this check the cross-fade would change the level of, or stop, an unrelated sound
    // that took the channel over. The ambient slot keeps its id so that Enable can start the sound
    // again.
    if (S().fading.channel != -1 && !Holds(S().fading)) ClearFading();
    if (S().ambient.channel != -1 && !Holds(S().ambient)) S().ambient.channel = -1;
}

void ApplyVolumeToChannels() {
    // Maps 0..255 to 0..1: volume 255 gives about 1.0, volume 128 about 0.5.
    const float scale = static_cast<float>(S().volume) * kVolumeToScale;
    for (auto& channel : S().channels)
        if (channel && channel->usable()) channel->SetVolumeScale(scale);
}

std::int32_t TruncateLevel(float value) {
    // Only a NaN differs from itself. It is caught here because clamp would let it through and
    // converting it to an integer is undefined.
    if (!(value == value)) return SoundManager::kQuietLevel;  // not a number
    return static_cast<std::int32_t>(std::clamp(value, -10000.0f, 10000.0f));
}

// Takes the lowest free channel, else one to cut off, or -1 when no usable channel is left. The
// fading sound's channel is not spared; its slot notices the loss by the serial.
int ChooseChannel() {
    for (int i = 0; i < SoundManager::kChannelCount; ++i)
        if (CStreamBuf* channel = ChannelAt(i); channel && channel->free()) return i;
    // All busy: the quietest one that is not the ambient sound's; of equals the last.
    int chosen = -1;
    for (int i = 0; i < SoundManager::kChannelCount; ++i) {
        CStreamBuf* channel = ChannelAt(i);
        if (channel == nullptr || i == S().ambient.channel) continue;
        // The <= lets a later equal win: with volumes 5, 3, 3 the choice moves from index 0 to 1
        // and then to 2.
        if (chosen == -1 || channel->volume() <= ChannelAt(chosen)->volume()) chosen = i;
    }
    return chosen;
}

void SettingWatchers() {
    // A change from either source runs the same function. Each watcher is registered under kOwner,
    // the name shutdown uses to drop them.
    for (SettingSource source : {SettingSource::Options, SettingSource::File}) {
        WatchSetting("Sound", source, kOwner,
                     [](const SettingValue& value) { SoundManager::Enable(value.flag); });
        WatchSetting("SoundVol", source, kOwner,
                     [](const SettingValue& value) { SoundManager::SetVolume(value.number); });
    }
}

}  // namespace

namespace SoundManager {

void CSoundManager() {
    QZReport::message("SoundManager::CSoundManager(): begin.\n");
    RoutePlatformLog();
    State& s = S();
    for (auto& channel : s.channels) channel.reset();
    s.primary = false;
    s.enabled = Config().sound;
    // Clamped before the narrowing, since a setting of 256 would otherwise wrap to 0 and mute
    // everything.
    s.volume = static_cast<std::uint8_t>(std::clamp(Config().soundVol, 0, 255));
    s.ambient = Slot{0, -1, kQuietLevel, 0};
    ClearFading();
    s.names.InsertAll();
    SettingWatchers();
}

void shutdown() {
    QZReport::message("SoundManager::shutdown: begin.\n");
    // The watchers go first, so that no setting change calls into a player that is being taken
    // down.
    ForgetSettingWatchers(kOwner);
    State& s = S();
    if (s.primary) {
        // The channels are destroyed while the output is still open, the reverse of the order in
        // InitDirectSound. The flag keeps a second call from closing the output again.
        for (auto& channel : s.channels) channel.reset();
        s.primary = false;
        plat::audioOut().close();
    }
    s.ambient = Slot{0, -1, kQuietLevel, 0};
    ClearFading();
    s.names.Clear();
}

void InitDirectSound(plat::Window*) {
    State& s = S();
    if (s.primary) return;
    plat::AudioOut& out = plat::audioOut();
    // An output that is already open is used as it stands; the options below matter only when this
    // call opens it.
    if (!out.available()) {
        plat::AudioOptions options;
        options.backend = plat::isHeadless() ? plat::AudioBackend::Headless : plat::AudioBackend::Sdl;
        options.clockDriven = options.backend == plat::AudioBackend::Headless;
        // No device: no box and no sound until the program ends (the output logged why).
        if (!out.open(options)) return;
    }
    s.primary = true;
    for (int i = 0; i < kChannelCount; ++i) s.channels[i].emplace(i);
    // New channels have not had the master volume yet. With sound off this is left to Enable,
    // which applies it when sound comes on.
    if (s.enabled) ApplyVolumeToChannels();
}

void Update() {
    // Pumped before the checks below, so the output is served even while sound is switched off.
    plat::audioOut().pump();
    State& s = S();
    if (!s.enabled || !s.primary) return;
    for (auto& channel : s.channels)
        if (channel) channel->Update();
    // Has to follow the channel updates, which may have just freed a channel. After it, a slot
    // whose channel is not -1 has a live one, and the code below uses ChannelAt without a null
    // check.
    ForgetLostSlots();
    if (s.fading.channel != -1) {
        // A sound that leaves at -2200 is set to -2220, -2240 and so on down to -2480; the 15th
        // step reaches -2500 and stops it.
        s.fading.level -= kFadeStep;
        CStreamBuf* channel = ChannelAt(s.fading.channel);
        if (s.fading.level > kQuietLevel) {
            channel->SetLevel(s.fading.level);
        } else {
            channel->Stop();
            ClearFading();
        }
    }
    if (s.ambient.channel != -1) {
        // Rises from -2500 by 20 a step and stays at kAmbientTop from the 15th step on.
        s.ambient.level = std::min(s.ambient.level + kFadeStep, kAmbientTop);
        ChannelAt(s.ambient.channel)->SetLevel(s.ambient.level);
    }
}

int PlaySound(std::int32_t id, std::int32_t pan, std::int32_t level, bool loop, std::int32_t pitchRange,
              bool allowDuplicate) {
    State& s = S();
    // Negative ids skip the remap table, where the unsigned cast would turn them into huge keys.
    // The range check comes after the remap because the table may change the id.
    if (id >= 0) {
        const CDefTable* remap = DefManager::GetTable(DefManager::kSoundDef);
        if (remap != nullptr && remap->Find(static_cast<std::uint32_t>(id)) != nullptr)
            id = static_cast<std::int32_t>(remap->Remap(static_cast<std::uint32_t>(id), 0));
    }
    if (!s.enabled || id < 0 || id >= kSoundCount || !s.primary) return -1;
    // Compares the remapped id. A match returns that channel as it is: the new pan, level and loop
    // are not applied to it.
    if (!allowDuplicate) {
        for (int i = 0; i < kChannelCount; ++i)
            if (CStreamBuf* channel = ChannelAt(i); channel && channel->soundId == id) return i;
    }
    const int chosen = ChooseChannel();
    if (chosen < 0) return -1;
    // Looked up before the chosen channel is touched, so an id without data does not cut off the
    // sound playing there. A record no longer than the header holds no samples.
    auto record = CDHDCache::ReadIndexRecord(CDHDCache::GetCacheRecord(kFileSoundIdx, id));
    if (!record || record->offset == -1 || record->length <= CStreamBuf::kHeaderBytes) return -1;

    std::uint32_t frequency = 0;
    if (pitchRange != 0) {
        // With a draw of 5 the delta is 5 * 0.01 * 22048 = 1102, and the second draw picks 23150
        // or 20946 as the rate.
        const int r = RandomInt(pitchRange);
        const auto delta =
            static_cast<std::int32_t>(static_cast<float>(r) * 0.01f * static_cast<float>(kSampleRate));
        frequency = static_cast<std::uint32_t>(static_cast<std::int32_t>(kSampleRate) +
                                               (RandomInt(2) == 1 ? delta : -delta));
    }
    if (!ChannelAt(chosen)->Play(id, pan, level, loop, frequency)) return -1;
    return chosen;
}

int PlaySoundAt(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t /*z*/, float loudness,
                bool loop, std::int32_t pitchRange, bool allowDuplicate) {
    MediaWorldService& world = MediaWorld();
    const TilePoint player = world.PlayerPosition();
    const TilePoint where{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    const std::int32_t distance = world.GetTileDistance(where, player);
    // At 9 tiles this is 0.5, which with loudness 1 gives level -1250; from 18 tiles on it stays
    // at 1 and gives -2500. The loudness multiplies the attenuation, so a smaller value means less
    // loss with distance.
    const float far = std::min(1.0f, static_cast<float>(distance) * kPerTile);
    const std::int32_t level = TruncateLevel(static_cast<float>(kQuietLevel) * far * loudness);
    // Left and right follow x - y, so a sound displaced equally in x and y stays centred. An
    // offset of 12 gives 12 * 0.5 / 18 = 0.33 and a pan of 833; 36 or more is fully aside.
    const std::int32_t offset = (where.x - where.y) - (player.x - player.y);
    const float side = std::clamp(static_cast<float>(offset) * 0.5f * kPerTile, -1.0f, 1.0f);
    std::int32_t pan = static_cast<std::int32_t>(side * 2500.0f);
    if (Config().reverseSpeakers) pan = -pan;
    return PlaySound(id, pan, level, loop, pitchRange, allowDuplicate);
}

void PlayEffect(std::int32_t id, std::int32_t pan, std::int32_t level) {
    if (S().enabled) PlaySound(id, pan, level, false, 0, false);
}

void SetAmbientSound(std::uint16_t id) {
    State& s = S();
    // Asking again for the current id changes nothing, so a caller may repeat its request without
    // restarting the sound.
    if (id == s.ambient.id) return;
    ForgetLostSlots();
    if (id == s.fading.id && !IsNone(id) && s.fading.channel != -1) {
        // Back to the sound that fades out: it fades in again from where it is.
        std::swap(s.ambient, s.fading);
        return;
    }
    // A sound still fading out when a third one comes is cut off rather than left playing.
    if (CStreamBuf* fading = ChannelAt(s.fading.channel); fading && Holds(s.fading)) fading->Stop();
    // The old sound takes its channel and level along, and Update fades it from where it stood,
    // even if its own fade-in was unfinished.
    s.fading = s.ambient;
    if (s.fading.channel == -1) s.fading.level = kClearedLevel;
    // From here the old ambient's channel is no longer spared by ChooseChannel, so the PlaySound
    // below may take it when all channels are busy.
    s.ambient = Slot{id, -1, kQuietLevel, 0};
    if (!IsNone(id)) {
        s.ambient.channel = PlaySound(id, 0, kQuietLevel, true, 0, false);
        s.ambient.serial = SerialOf(s.ambient.channel);
    }
    // The new sound took over the old one's channel. Keeping both slots on it would have Update
    // lower and then stop the new sound.
    if (s.ambient.channel != -1 && s.ambient.channel == s.fading.channel) ClearFading();
}

void SetVolume(int volume) {
    State& s = S();
    // Kept even before the output is open; InitDirectSound hands it to the channels later.
    s.volume = static_cast<std::uint8_t>(std::clamp(volume, 0, 255));
    if (s.primary) ApplyVolumeToChannels();
}

void Enable(bool on) {
    State& s = S();
    if (on) {
        // Set before the PlaySound below, which refuses while sound is off.
        s.enabled = true;
        if (s.primary) ApplyVolumeToChannels();
        if (!IsNone(s.ambient.id) && s.ambient.channel == -1) {
            s.ambient.channel = PlaySound(s.ambient.id, 0, s.ambient.level, true, 0, false);
            s.ambient.serial = SerialOf(s.ambient.channel);
        }
        return;
    }
    s.enabled = false;
    // The fading sound is stopped, not paused, so that it does not come back when sound is
    // switched on again.
    if (s.primary && s.fading.channel != -1 && Holds(s.fading)) ChannelAt(s.fading.channel)->Stop();
    ClearFading();
    // The ambient sound keeps its id and channel but starts over from the quietest level, so it
    // fades in after the next Enable(true).
    s.ambient.level = kQuietLevel;
    if (s.primary) {
        // The sounds stay on their channels and go on when sound comes back on.
        for (auto& channel : s.channels)
            if (channel) channel->Pause();
    }
}

bool IsEnabled() {
    return S().enabled;
}

int Volume() {
    return S().volume;
}

ChannelView Channel(int index) {
    ChannelView view;
    if (index < 0 || index >= kChannelCount || !S().channels[index]) return view;
    // Read directly and not through ChannelAt, so that an unusable channel can be shown too, with
    // usable false.
    const CStreamBuf& channel = *S().channels[index];
    view.soundId = channel.soundId;
    view.level = channel.level();
    view.pan = channel.pan();
    view.rate = channel.rate();
    view.volume = channel.volume();
    view.usable = channel.usable();
    view.loop = channel.loop;
    return view;
}

SlotsView Slots() {
    const State& s = S();
    // Filled by position: the order must match the fields of SlotsView.
    return {s.ambient.id, s.ambient.channel, s.ambient.level, s.fading.id, s.fading.channel, s.fading.level};
}

bool HasPrimaryBuffer() {
    return S().primary;
}

const SoundNameTable& Names() {
    return S().names;
}

}  // namespace SoundManager

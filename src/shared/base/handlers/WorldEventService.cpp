// The world-event service in the hub, and its media form.
#include "shared/base/handlers/WorldEventService.h"

#include "shared/base/foundation/Services.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/world/objects.h"

void MediaWorldEventService::SetAmbientSound(std::uint16_t id) {
    SoundManager::SetAmbientSound(id);
}

void MediaWorldEventService::PlaySoundAt(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) {
    SoundManager::PlaySoundAt(id, x, y, z, 1.0f, false, 0, false);
}

void MediaWorldEventService::PlayAction(CMobile& mobile, std::uint16_t action, std::uint16_t frames,
                                        std::uint8_t delay, std::uint16_t repeat, bool backward,
                                        bool backAndForth) {
    mobile.PlayAction(action, frames, delay, repeat, backward ? 1 : 0, backAndForth ? 1 : 0);
}

void MediaWorldEventService::PlaySong(std::uint16_t song) {
    MusicManager::PlaySong(song, true, false);
}

WorldEventService& WorldEvents() {
    static MediaWorldEventService media;
    WorldEventService* installed = ServiceHub().worldEvents;
    return installed != nullptr ? *installed : media;
}

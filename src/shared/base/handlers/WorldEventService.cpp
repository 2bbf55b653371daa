// The world-event service in the hub, and its media form.
#include "shared/base/handlers/WorldEventService.h"

#include "shared/base/foundation/Services.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/ui/MissileGump.h"
#include "shared/base/world/Walking.h"
#include "shared/base/world/WeatherService.h"
#include "shared/base/world/objects.h"

void MediaWorldEventService::SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t temperature) {
    Weather().SetWeather(type, count, temperature);
}

// The six effect bytes have meaning by position only, so their order here must follow the order in
// which the request's array was filled. Hue and render mode are copied for every request, and the
// hued flag alone picks the factory.
void MediaWorldEventService::CreateEffect(const EffectRequest& request) {
    EffectCall call;
    call.type = request.type;
    call.source = request.source;
    call.target = request.target;
    call.graphic = request.graphic;
    call.sourcePosition = request.sourcePosition;
    call.sourceZ = request.sourceZ;
    call.targetPosition = request.targetPosition;
    call.targetZ = request.targetZ;
    call.speed = request.bytes[0];
    call.duration = request.bytes[1];
    call.startBackward = request.bytes[2];
    call.backAndForth = request.bytes[3];
    call.fixedDirection = request.bytes[4];
    call.explode = request.bytes[5];
    call.hue = request.hue;
    call.renderMode = request.renderMode;
    if (request.hued)
        CreateHuedGraphicalEffect(call);
    else
        CreateGraphicalEffect(call);
}

void MediaWorldEventService::PathfindTo(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    ::PathfindTo(x, y, static_cast<std::int16_t>(z));
}

void MediaWorldEventService::SetAmbientSound(std::uint16_t id) {
    SoundManager::SetAmbientSound(id);
}

void MediaWorldEventService::PlaySoundAt(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) {
    SoundManager::PlaySoundAt(id, x, y, z, 1.0f, false, 0, false);
}

void MediaWorldEventService::PlayAction(CMobile& mobile, std::uint16_t action, std::uint16_t frames,
                                        std::uint8_t delay, std::uint16_t repeat, bool backward,
                                        bool backAndForth) {
    // Delay goes before repeat here, while packet 0x6E carries repeat earlier and delay last.
    mobile.PlayAction(action, frames, delay, repeat, backward ? 1 : 0, backAndForth ? 1 : 0);
}

void MediaWorldEventService::PlaySong(std::uint16_t song) {
    MusicManager::PlaySong(song, true, false);
}

WorldEventService& WorldEvents() {
    static MediaWorldEventService media;
    // The hub is asked on every call, so a service installed later takes over from the next call.
    // Until then the static media service, built on first use, answers.
    WorldEventService* installed = ServiceHub().worldEvents;
    return installed != nullptr ? *installed : media;
}

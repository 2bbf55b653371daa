// WorldEventService: what the world-event and effect handlers call in the subsystems that
// own the game clock, the weather, path finding, mobile actions and the
// effect factories. Sounds and songs go to the media managers; the rest does nothing until
// its owner installs the real service in the hub at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CMobile;

// The fields an effect factory is handed; positions packed as (y << 16) | x.
struct EffectRequest {
    std::uint8_t type = 0;      // 0 moving, 1 lightning, 2 at a location, 3 on an object
    CMobile* source = nullptr;  // only a mobile; else the source position stands for it
    CMobile* target = nullptr;
    std::uint16_t graphic = 0;
    std::uint32_t sourcePosition = 0;
    std::int8_t sourceZ = 0;
    std::uint32_t targetPosition = 0;
    std::int8_t targetZ = 0;
    std::array<std::uint8_t, 6> bytes{};
    bool hued = false;
    std::uint32_t hue = 0;
    std::uint32_t renderMode = 0;
};

class WorldEventService {
public:
    virtual ~WorldEventService() = default;

    // The game clock's hour, minute and second, which the frame tick then advances.
    virtual void SetGameTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) = 0;
    // `WeatherManager::SetWeather`.
    virtual void SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t temperature) = 0;
    // `SoundManager::SetAmbientSound`.
    virtual void SetAmbientSound(std::uint16_t id) = 0;
    // `SoundManager::PlaySoundAt` at full volume, no loop, no pitch change.
    virtual void PlaySoundAt(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    // `MusicManager::PlaySong` (song, replace, no force).
    virtual void PlaySong(std::uint16_t song) = 0;
    // `PathfindTo`.
    virtual void PathfindTo(std::uint16_t x, std::uint16_t y, std::uint16_t z) = 0;
    // `CMobile::PlayAction`.
    virtual void PlayAction(CMobile& mobile, std::uint16_t action, std::uint16_t frames, std::uint8_t delay,
                            std::uint16_t repeat, bool backward, bool backAndForth) = 0;
    // `CreateGraphicalEffect` or, for a hued request, `CreateHuedGraphicalEffect`.
    virtual void CreateEffect(const EffectRequest& request) = 0;
};

// Sounds and songs through the media managers, the weather through its service, effects through
// their factories, actions to the mobile, path finding to walking; the rest is dropped until its
// owner lands.
class MediaWorldEventService final : public WorldEventService {
public:
    void SetGameTime(std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t temperature) override;
    void SetAmbientSound(std::uint16_t id) override;
    void PlaySoundAt(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) override;
    void PlaySong(std::uint16_t song) override;
    void PathfindTo(std::uint16_t x, std::uint16_t y, std::uint16_t z) override;
    void PlayAction(CMobile& mobile, std::uint16_t action, std::uint16_t frames, std::uint8_t delay,
                    std::uint16_t repeat, bool backward, bool backAndForth) override;
    void CreateEffect(const EffectRequest& request) override;
};

// The world-event service in the hub, else the media one.
WorldEventService& WorldEvents();

// The weather: rain and snow as small particle pictures falling over the play area, and the
// thunder and lightning of storms, driven by the weather packet and the world step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "shared/base/ui/SimpleGumps.h"
#include "shared/base/world/WeatherService.h"

// A particle: a 3 x 3 picture at the top level of the gump manager.
class CWeatherParticle : public CDumbGump {
public:
    CWeatherParticle(std::int32_t x, std::int32_t y, std::span<const std::uint16_t> picture);
    std::int32_t m_life = 0;
    std::int32_t m_driftX = 0;
    std::int32_t m_fallY = 0;
};

// What the weather does outside itself; the defaults play through the sound manager, show the
// system line and make no lightning until the effects exist.
struct WeatherHooks {
    std::function<void(std::int32_t sound, std::int32_t x, std::int32_t y)> playSoundAt;
    std::function<void(std::int32_t sound)> playSound;
    std::function<void(std::uint32_t position, std::int16_t z)> createLightningAt;
    std::function<void(const char* text)> systemMessage;
};
WeatherHooks& TheWeatherHooks();

class WeatherManager {
public:
    static constexpr std::size_t kMaxParticles = 70;
    enum State : std::uint8_t { Rain = 0, FierceStorm = 1, Snow = 2, None = 255 };

    struct Wind {
        bool on = false;
        std::int32_t current = 0, maximum = 0, step = 0, duration = 0, counter = 0;
    };

    static void startup();
    // The exit step: every particle that still lives goes.
    static void shutdown();
    static void SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t temperature);
    static void Update();
    static void Clear();
    static void Shift(std::int32_t dx, std::int32_t dy);

    static State CurrentState();
    static std::int32_t LiveCount();
    static std::int32_t TargetCount();
    static std::int32_t CurrentCount();
    static const Wind& CurrentWind();
    static std::span<CWeatherParticle* const> Particles();
};

// The weather as the frame tick and the packets reach it.
class WeatherManagerService final : public WeatherService {
public:
    void Update() override { WeatherManager::Update(); }
    void Clear() override { WeatherManager::Clear(); }
    void SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t temperature) override {
        WeatherManager::SetWeather(type, count, temperature);
    }
    void Shift(std::int32_t dx, std::int32_t dy) override { WeatherManager::Shift(dx, dy); }
};

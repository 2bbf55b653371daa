// WeatherService: the frame tick's call into the weather (`WeatherManager`), with a null
// implementation until the weather exists.
#pragma once

#include <cstdint>

class WeatherService {
public:
    virtual ~WeatherService() = default;

    // The world step (`WeatherManager::Update`).
    virtual void Update() = 0;
    // The sky clears at once (`WeatherManager::Clear`).
    virtual void Clear() = 0;
    // The weather packet (`WeatherManager::SetWeather`).
    virtual void SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t temperature) = 0;
    // The view scrolled by (dx, dy) pixels: the particles follow (`WeatherManager::Shift`).
    virtual void Shift(std::int32_t dx, std::int32_t dy) = 0;
};

// Without weather the sky stays clear.
class NullWeatherService final : public WeatherService {
public:
    void Update() override {}
    void Clear() override {}
    void SetWeather(std::uint8_t, std::uint8_t, std::int8_t) override {}
    void Shift(std::int32_t, std::int32_t) override {}
};

// The weather service in the hub, else the null one.
WeatherService& Weather();

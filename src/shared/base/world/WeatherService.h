// WeatherService: the frame tick's call into the weather (`WeatherManager`), with a null
// implementation until the weather exists.
#pragma once

class WeatherService {
public:
    virtual ~WeatherService() = default;

    // The world step (`WeatherManager::Update`).
    virtual void Update() = 0;
    // The sky clears at once (`WeatherManager::Clear`).
    virtual void Clear() = 0;
};

// Without weather the sky stays clear.
class NullWeatherService final : public WeatherService {
public:
    void Update() override {}
    void Clear() override {}
};

// The weather service in the hub, else the null one.
WeatherService& Weather();

// The weather service's accessor.
#include "shared/base/world/WeatherService.h"

#include "shared/base/foundation/Services.h"

// Looks up the hub slot on each call; an empty slot yields one shared do-nothing service.
WeatherService& Weather() {
    static NullWeatherService none;
    WeatherService* service = ServiceHub().weather;
    return service != nullptr ? *service : none;
}

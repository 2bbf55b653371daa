// The live settings.
#include "shared/base/resources/ConfigSettings.h"

namespace {
ConfigSettings MakeDefaults() {
    ConfigSettings settings;
    // Notoriety hues start as the hue numbers of the six kinds.
    const std::int32_t hues[6] = {89, 63, 946, 946, 144, 34};
    for (int i = 0; i < 6; ++i) settings.notorietyHue[90 + i] = hues[i];
    return settings;
}
}  // namespace

ConfigSettings& Config() {
    static ConfigSettings settings = MakeDefaults();
    return settings;
}

void ResetConfig() {
    Config() = MakeDefaults();
}

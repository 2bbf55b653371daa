// The world services as the running client answers them: what the world layer answers itself,
// and the system lines, which the text manager shows above the world layer.
#pragma once

#include <string>

#include "shared/base/ui/TextManager.h"
#include "shared/base/world/WorldLayerServices.h"

class AppWorldServices final : public WorldLayerServices {
public:
    void SystemMessage(std::string_view text, std::int16_t hue, std::int16_t font) override {
        const std::string line(text);
        ShowSystemMessage(hue, font, line.c_str());
    }
};

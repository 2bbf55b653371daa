// The world services as the running client answers them: what the world layer and the item
// windows answer, and the system lines, which the text manager shows.
#pragma once

#include <string>

#include "shared/base/ui/TextManager.h"
#include "shared/base/gumps/ItemWindows.h"

class AppWorldServices final : public ItemWindowWorldServices {
public:
    void SystemMessage(std::string_view text, std::int16_t hue, std::int16_t font) override {
        const std::string line(text);
        ShowSystemMessage(hue, font, line.c_str());
    }
};

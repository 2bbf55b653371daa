// The speech line's service in the hub, answered by the input window.
#pragma once

#include "shared/base/ui/InputLineService.h"

class InputWindowService final : public InputLineService {
public:
    bool OnKeyDown(std::uint32_t key, std::uint8_t modifiers, bool repeat) override;
    void OnChar(std::uint32_t code) override;
    void Redraw(std::uint16_t hue, std::uint16_t font) override;
    bool PromptPending() override;
    void SendPromptResponse(std::int32_t type, const char* text) override;
};

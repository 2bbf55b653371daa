// The speech line's service on the input window (nothing while it does not exist).
#include "shared/base/ui/InputWindowService.h"

#include "shared/base/ui/CInputWindow.h"

// Forwards speech line requests to the input window, which is looked up again on each call, so it
// may appear or vanish in between. Without it no key is taken and no prompt is pending.
bool InputWindowService::OnKeyDown(std::uint32_t key, std::uint8_t modifiers, bool repeat) {
    CInputWindow* line = InputWindow();
    return line != nullptr && line->OnKeyDown(key, modifiers, repeat);
}

void InputWindowService::OnChar(std::uint32_t code) {
    if (CInputWindow* line = InputWindow()) line->OnChar(code);
}

void InputWindowService::Redraw(std::uint16_t hue, std::uint16_t font) {
    CInputWindow* line = InputWindow();
    if (line == nullptr) return;
    // The style is stored first because the repaint after it takes no hue or font.
    line->SetSpeechStyle(hue, font);
    line->Redraw();
}

bool InputWindowService::PromptPending() {
    CInputWindow* line = InputWindow();
    return line != nullptr && line->Prompt().pending;
}

void InputWindowService::SendPromptResponse(std::int32_t type, const char* text) {
    // A null answer goes out as an empty string.
    if (CInputWindow* line = InputWindow()) line->SendPromptResponse(type, text != nullptr ? text : "");
}

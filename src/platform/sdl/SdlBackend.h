// The SDL2 backend's entry points. Only the platform layer's own dispatch code includes this.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace plat::sdl {

// Initialises SDL's video and events; false with `why` when no display can be opened.
bool startup(std::string* why);
void shutdown();

std::unique_ptr<Window> createWindow(std::string_view title, Size clientSize, std::string* why);

// Shows a modal box; false when SDL cannot show one (the caller then records it).
bool messageBox(std::string_view text, std::string_view caption, BoxButtons buttons, BoxIcon icon,
                BoxResult* result);

std::u16string clipboardText();
void setClipboardText(const std::u16string& text);

}  // namespace plat::sdl

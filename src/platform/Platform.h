// The platform layer's start and stop, and the choice between the SDL and headless backends.
#pragma once

#include <string>

namespace plat {

enum class Backend { Headless, Sdl };

// Picks the backend: headless when asked (or VELMOR_HEADLESS=1), else SDL when it was built
// and a display (DISPLAY or WAYLAND_DISPLAY) is present. Returns false with `why` filled
// when the window backend was wanted but cannot run.
bool startup(bool wantHeadless, std::string* why);
void shutdown();
Backend backend();
bool isHeadless();

// True when VELMOR_HEADLESS=1 is set in the environment.
bool headlessRequestedByEnvironment();

}  // namespace plat

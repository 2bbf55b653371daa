// The platform layer's start and stop: picks the window backend or the headless one.
#include "platform/Platform.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if VELMOR_HAVE_SDL
#include "platform/sdl/SdlBackend.h"
#endif

namespace plat {
namespace {
// Headless until startup succeeds with SDL, so backend() has a usable answer before that call and
// after a failed one.
std::atomic<Backend> g_backend{Backend::Headless};

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // One variable is enough, and an empty value counts as unset.
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}
}  // namespace

bool headlessRequestedByEnvironment() {
    const char* value = std::getenv("VELMOR_HEADLESS");
    // Only the exact text "1" counts; "true" or "01" does not.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool startup(bool wantHeadless, std::string* why) {
    // Ends a backend left from an earlier call, so startup can be repeated.
    shutdown();
    if (wantHeadless || headlessRequestedByEnvironment()) return true;
#if VELMOR_HAVE_SDL
    if (!HasDisplay()) {
        if (why) *why = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); use --headless";
        return false;
    }
    std::string reason;
    if (!sdl::startup(&reason)) {
        if (why) *why = "the window backend cannot start: " + reason;
        return false;
    }
    // Set only after sdl::startup succeeds, since shutdown uses this value to decide whether SDL
    // has to be stopped.
    g_backend = Backend::Sdl;
    return true;
#else
    (void)HasDisplay;
    if (why) *why = "this build has no window backend; use --headless";
    return false;
#endif
}

void shutdown() {
#if VELMOR_HAVE_SDL
    // The exchange reads the old value and resets it in one step, so repeated or simultaneous
    // calls stop SDL just once.
    if (g_backend.exchange(Backend::Headless) == Backend::Sdl) sdl::shutdown();
#endif
    g_backend = Backend::Headless;
}

Backend backend() {
    return g_backend;
}

bool isHeadless() {
    return g_backend == Backend::Headless;
}

}  // namespace plat

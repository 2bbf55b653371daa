// Creating the main window on the current backend, and remembering which one it is.
#include "platform/Window.h"

#include <atomic>

#include "platform/Platform.h"
#include "platform/headless/HeadlessWindow.h"

#if VELMOR_HAVE_SDL
#include "platform/sdl/SdlBackend.h"
#endif

namespace plat {
namespace {
std::atomic<Window*> g_mainWindow{nullptr};
}  // namespace

Window::~Window() {
    Window* self = this;
    g_mainWindow.compare_exchange_strong(self, nullptr);
}

std::unique_ptr<Window> createWindow(std::string_view title, Size clientSize, std::string* why) {
    std::unique_ptr<Window> window;
#if VELMOR_HAVE_SDL
    if (backend() == Backend::Sdl) {
        window = sdl::createWindow(title, clientSize, why);
        if (!window) return nullptr;
    }
#endif
    (void)why;
    if (!window) window = std::make_unique<HeadlessWindow>(title, clientSize);
    g_mainWindow = window.get();
    return window;
}

Window* mainWindow() {
    return g_mainWindow;
}

}  // namespace plat

// Creating the main window on the current backend, and remembering which one it is.
#include "platform/Window.h"

#include <atomic>
#include <mutex>

#include "platform/Platform.h"
#include "platform/headless/HeadlessWindow.h"

#if VELMOR_HAVE_SDL
#include "platform/sdl/SdlBackend.h"
#endif

namespace plat {
namespace {
std::atomic<Window*> g_mainWindow{nullptr};
std::mutex g_postLock;  // held while an event is posted from outside the main thread
}  // namespace

Window::~Window() {
    leaveMainWindow();
}

void Window::leaveMainWindow() {
    std::lock_guard lock(g_postLock);
    Window* self = this;
    g_mainWindow.compare_exchange_strong(self, nullptr);
}

bool postToMainWindow(const Event& event) {
    std::lock_guard lock(g_postLock);
    Window* window = g_mainWindow;
    if (window == nullptr) return false;
    window->postEvent(event);
    return true;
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

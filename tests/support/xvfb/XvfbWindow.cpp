// The SDL window on a private X server.
#include "XvfbWindow.h"

#include <SDL.h>

#include <cstdlib>

#include "ResidentLibraries.h"
#include "platform/Event.h"
#include "platform/sdl/SdlBackend.h"

namespace velmor::test {

// Starts an X server, then SDL on its x11 driver, then the window, and takes them down in reverse;
// showUntil presents into that window and compares what the server shows. m_sdl is set once SDL
// has started, so close() also cleans up after an open() that failed halfway.
bool XvfbWindow::open(int width, int height, std::string* why) {
    if (!m_server.start(why)) return false;
    ::unsetenv("VELMOR_HEADLESS");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    if (!plat::sdl::startup(why)) return false;
    m_sdl = true;
    m_window = plat::sdl::SdlWindow::create("Velmor Online", {width, height}, why);
    m_width = width;
    m_height = height;
    return m_window != nullptr;
}

void XvfbWindow::close() {
    if (m_sdl) {
        // The libraries SDL loaded stay, so that the leak checker can still name them.
        keepLoadedLibrariesResident();
        m_window.reset();
        plat::sdl::shutdown();
        m_sdl = false;
    }
    m_server.stop();
    ::setenv("VELMOR_HEADLESS", "1", 1);
}

std::vector<Rgb8> XvfbWindow::showUntil(const std::function<void()>& present,
                                        const std::vector<Rgb8>& expected, std::string* why) {
    std::vector<Rgb8> shown;
    for (int attempt = 0; attempt < 5 && m_window; ++attempt) {
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        plat::Event event;
        while (m_window->pollEvent(event)) {
        }
        present();
        shown = screenshotWindow(m_window->sdlWindow(), m_width, m_height, why);
        // A match ends the loop early. Otherwise the fifth picture is returned although it
        // differs, and without a window the result is empty.
        if (shown == expected) break;
    }
    return shown;
}

}  // namespace velmor::test

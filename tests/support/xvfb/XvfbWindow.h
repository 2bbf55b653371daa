// An SDL window on a private X server, for the tests that present a frame into it and read it
// back: Xvfb, SDL with its x11 driver and the window, ended again backwards with the headless
// setting put back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "XScreenshot.h"
#include "XvfbServer.h"
#include "platform/sdl/SdlWindow.h"

namespace velmor::test {

class XvfbWindow {
public:
    XvfbWindow() = default;
    XvfbWindow(const XvfbWindow&) = delete;
    XvfbWindow& operator=(const XvfbWindow&) = delete;
    ~XvfbWindow() { close(); }

    // False with `why` when the server, SDL or the window does not come up.
    bool open(int width, int height, std::string* why);
    // Safe twice; whoever presents into the window lets go of it first.
    void close();
    plat::sdl::SdlWindow* window() const { return m_window.get(); }

    // Presents with `present` and reads the window back until it shows `expected`, five times
    // at most (the X server may need a few frames); the last picture read.
    std::vector<Rgb8> showUntil(const std::function<void()>& present, const std::vector<Rgb8>& expected,
                                std::string* why);

private:
    XvfbServer m_server;
    std::unique_ptr<plat::sdl::SdlWindow> m_window;
    bool m_sdl = false;
    int m_width = 0, m_height = 0;
};

}  // namespace velmor::test

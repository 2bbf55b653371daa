// A private X server for the tests of the SDL window: started on a free display, ended
// with the test.
#pragma once

#include <sys/types.h>

#include <string>

namespace velmor::test {

class XvfbServer {
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { stop(); }

    // True when an Xvfb program is on PATH.
    static bool available();
    // Starts Xvfb with a 1024x768x24 screen and points DISPLAY at it; false with `why`
    // when it does not come up within a few seconds.
    bool start(std::string* why);
    void stop();
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

}  // namespace velmor::test

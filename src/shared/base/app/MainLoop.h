// The main loop: every pending event, the connection polls and the 50 ms frame gate, with
// a wait for the next event, packet or deadline in place of spinning.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Net.h"

namespace plat {
class Window;
}

class MainLoop {
public:
    using Tick = std::function<void(bool skipDrawing)>;
    using AfterEvent = std::function<void()>;

    // `tick` is the frame tick (CApp::Update unless a test counts ticks); `afterEvent` runs
    // after each event (the translation link's service unless a test counts them).
    explicit MainLoop(plat::Window& window, Tick tick = {}, AfterEvent afterEvent = {});

    // Runs until the window procedure posts the quit message; returns its exit code.
    int Run();
    // One pass: events, connections, the frame gate. False once the quit message came.
    bool RunPass();
    // Waits until the next event, packet or frame deadline.
    void Wait();

    // The frame gate alone, at the present tick.
    void FrameGate();
    void SetReference(std::uint32_t now) { m_reference = now; }
    // How many times the loop has gone to sleep in Wait and woken again: an idle client
    // wakes once a frame and no more.
    std::uint64_t WakeUps() const { return m_wakeUps; }
    std::uint32_t Reference() const { return m_reference; }

private:
    bool PumpEvents();

    plat::Window& m_window;
    Tick m_tick;
    AfterEvent m_afterEvent;
    std::uint32_t m_reference = 0;
    std::uint64_t m_wakeUps = 0;
    std::vector<plat::PollEntry> m_sockets;  // kept between waits so a pass does not allocate
};

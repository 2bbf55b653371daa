// One headless client session for a test: the platform started headless, a window, the
// manual clock and scripted input; everything is undone when it goes.
#pragma once

#include <memory>

#include "platform/Window.h"
#include "platform/headless/HeadlessWindow.h"
#include "support/harness/Input.h"
#include "support/harness/ScopedManualClock.h"

namespace velmor::harness {

class HeadlessSession {
public:
    explicit HeadlessSession(plat::Size clientSize = {640, 480}, std::uint32_t startMs = 100000);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    plat::HeadlessWindow& window() { return *m_headless; }
    plat::HeadlessDisplay& display() { return m_headless->headlessDisplay(); }
    Input& input() { return m_input; }
    ScopedManualClock& clock() { return m_clock; }
    // The window as the client owns it, for code that takes a unique_ptr<plat::Window>;
    // window() and display() stay valid only while the taken window lives.
    std::unique_ptr<plat::Window> takeWindow() { return std::move(m_window); }

private:
    ScopedManualClock m_clock;
    std::unique_ptr<plat::Window> m_window;
    plat::HeadlessWindow* m_headless = nullptr;
    Input m_input;
};

}  // namespace velmor::harness

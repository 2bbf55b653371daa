// One headless client session for a test: the platform started headless, a window, the
// manual clock and scripted input; everything is undone when it goes. The session has its own
// folder, holding the runtime folder (named locks), the log folder and the config home, so
// that tests running side by side never meet in each other's locks or logs.
#pragma once

#include <memory>

#include "platform/Window.h"
#include "platform/headless/HeadlessWindow.h"
#include "support/harness/Input.h"
#include "support/harness/ScopedManualClock.h"
#include "support/harness/TempDir.h"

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
    const TempDir& folder() const { return m_folder; }
    // The window as the client owns it, for code that takes a unique_ptr<plat::Window>;
    // window() and display() stay valid only while the taken window lives.
    std::unique_ptr<plat::Window> takeWindow() { return std::move(m_window); }

private:
    TempDir m_folder;
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_folder.path() + "/run"};
    ScopedEnv m_logs{"VELMOR_LOGDIR", m_folder.path() + "/logs"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_folder.path() + "/config"};
    ScopedManualClock m_clock;
    std::unique_ptr<plat::Window> m_window;
    plat::HeadlessWindow* m_headless = nullptr;
    Input m_input;
};

}  // namespace velmor::harness

// A headless session for tests.
#include "support/harness/HeadlessSession.h"

#include <filesystem>
#include <stdexcept>

#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/Process.h"

namespace velmor::harness {
namespace {
// Starts the headless platform, makes the session's window and clears the recorded boxes and URLs,
// so a test starts with none left from an earlier one.
plat::HeadlessWindow* StartHeadless(const TempDir& folder, std::unique_ptr<plat::Window>& window,
                                    plat::Size clientSize) {
    for (const char* sub : {"run", "logs", "config"}) std::filesystem::create_directories(folder.file(sub));
    if (!plat::startup(true, nullptr)) throw std::runtime_error("the headless platform did not start");
    window = plat::createWindow("Velmor Online", clientSize, nullptr);
    auto* headless = dynamic_cast<plat::HeadlessWindow*>(window.get());
    if (headless == nullptr) throw std::runtime_error("the headless platform made no headless window");
    plat::clearRecordedBoxes();
    plat::clearRecordedUrls();
    return headless;
}
}  // namespace

// The initialisers run in the order of the members' declaration: folder, environment and clock are
// ready before the platform starts, and m_window already exists when StartHeadless fills it.
HeadlessSession::HeadlessSession(plat::Size clientSize, std::uint32_t startMs)
    : m_clock(startMs), m_headless(StartHeadless(m_folder, m_window, clientSize)), m_input(*m_headless) {}

HeadlessSession::~HeadlessSession() {
    // The window must go before the platform shuts down; left to the member destructors, it would
    // go afterwards.
    m_window.reset();
    plat::clearRecordedBoxes();
    plat::clearRecordedUrls();
    plat::shutdown();
}

}  // namespace velmor::harness

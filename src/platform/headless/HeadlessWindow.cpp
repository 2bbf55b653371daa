// The headless window: events from tests (and quit signals), waits through plat::poll.
#include "platform/headless/HeadlessWindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/Clock.h"
#include "platform/posix/QuitSignals.h"

namespace plat {

HeadlessWindow::HeadlessWindow(std::string_view title, Size clientSize)
    : m_title(title), m_display(clientSize) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

HeadlessWindow::~HeadlessWindow() {
    leaveMainWindow();
    if (m_wakeRead >= 0) ::close(m_wakeRead);
    if (m_wakeWrite >= 0) ::close(m_wakeWrite);
}

void HeadlessWindow::setTitle(std::string_view title) {
    std::lock_guard lock(m_mutex);
    m_title = title;
}

std::string HeadlessWindow::title() const {
    std::lock_guard lock(m_mutex);
    return m_title;
}

bool HeadlessWindow::setCursorImage(std::span<const std::uint16_t> pixels, Size size, Point hotSpot) {
    std::lock_guard lock(m_mutex);
    m_cursorImage = {std::vector<std::uint16_t>(pixels.begin(), pixels.end()), size, hotSpot};
    ++m_cursorImages;
    return false;
}

HeadlessWindow::CursorImage HeadlessWindow::cursorImage() const {
    std::lock_guard lock(m_mutex);
    return m_cursorImage;
}

std::uint32_t HeadlessWindow::cursorImageCount() const {
    std::lock_guard lock(m_mutex);
    return m_cursorImages;
}

std::size_t HeadlessWindow::pendingEvents() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void HeadlessWindow::postEvent(const Event& event) {
    Event stamped = event;
    if (stamped.timeMs == 0) stamped.timeMs = tickMs();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(stamped);
    }
    if (m_wakeWrite >= 0) {
        const char byte = 'e';
        // A full pipe is already readable: the byte only wakes the waiter.
        [[maybe_unused]] ssize_t written = ::write(m_wakeWrite, &byte, 1);
        m_wakeBytes = true;
    }
}

bool HeadlessWindow::hasPending() {
    // Only the main window turns a quit signal into its Quit event.
    if (mainWindow() == this && takeQuitSignal()) {
        Event quit;
        quit.type = EventType::Quit;
        postEvent(quit);
    }
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

bool HeadlessWindow::pollEvent(Event& event) {
    if (!hasPending()) return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty()) return false;
        event = m_queue.front();
        m_queue.pop_front();
    }
    applyToState(event);
    return true;
}

void HeadlessWindow::applyToState(const Event& event) {
    switch (event.type) {
        case EventType::MouseMove:
        case EventType::MouseDown:
        case EventType::MouseUp:
        case EventType::MouseDoubleClick:
            m_cursor = {event.x, event.y};
            break;
        case EventType::Activate:
            m_focus = event.active;
            break;
        case EventType::Resize:
            m_display.setWindowSize({event.width, event.height});
            break;
        default:
            break;
    }
}

void HeadlessWindow::waitForActivity(std::span<PollEntry> sockets, std::uint32_t timeoutMs) {
    for (PollEntry& entry : sockets) entry.readable = entry.writable = entry.failed = false;
    // Drain before looking at the queue: a post after this point leaves a fresh byte. With no
    // post since the last drain the pipe is empty and is not read (the loop waits here every
    // frame); a byte whose flag is not yet set only ends the poll early, with its event queued.
    if (m_wakeRead >= 0 && m_wakeBytes.exchange(false)) {
        char drain[64];
        while (::read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
    if (hasPending()) return;

    const bool manualClock = clockInstalled();
    // The caller's sockets, then the wake pipe and the signal pipe.
    // The list is kept between calls: the main loop waits here every frame.
    std::vector<PollEntry>& entries = m_waitEntries;
    entries.assign(sockets.begin(), sockets.end());
    PollEntry wake;
    wake.handle = m_wakeRead;
    wake.wantRead = true;
    entries.push_back(wake);
    PollEntry signal;
    signal.handle = mainWindow() == this ? quitSignalHandle() : -1;
    signal.wantRead = true;
    entries.push_back(signal);

    const int timeout = manualClock ? 0 : static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF));
    const int ready = poll(entries, timeout);
    for (std::size_t i = 0; i < sockets.size(); ++i) sockets[i] = entries[i];
    if (entries.back().readable) drainQuitSignalPipe();
    if (manualClock && ready == 0 && !hasPending()) sleepMs(timeoutMs);
}

HeadlessWindow* headlessMainWindow() {
    return dynamic_cast<HeadlessWindow*>(mainWindow());
}

}  // namespace plat

// The headless window: an event queue that tests fill, and a display that keeps its frames.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/headless/HeadlessDisplay.h"

namespace plat {

class HeadlessWindow : public Window {
public:
    HeadlessWindow(std::string_view title, Size clientSize);
    ~HeadlessWindow() override;

    void setTitle(std::string_view title) override;
    std::string title() const override;
    void setClientSize(Size size) override { m_display.setWindowSize(size); }
    Size clientSize() const override { return {m_display.mode().width, m_display.mode().height}; }
    void setMinimumSize(Size size) override { m_minimumSize = size; }
    Point position() const override { return m_position; }
    void setPosition(Point where) override { m_position = where; }
    bool hasFocus() const override { return m_focus; }
    void showSystemCursor(bool show) override { m_cursorShown = show; }
    void captureMouse(bool capture) override { m_captured = capture; }
    Point cursorInClient() const override { return m_cursor; }
    void startTextInput(bool on) override { m_textInput = on; }
    bool isMinimisedOrHidden() const override { return m_minimised; }
    // Headless there is no system pointer: the picture is recorded and the game draws its own.
    bool setCursorImage(std::span<const std::uint16_t> pixels, Size size, Point hotSpot) override;
    std::uint32_t doubleClickTimeMs() const override { return m_doubleClickMs; }

    // Polling an event also applies it to the window's state as the system would: a mouse
    // event moves the cursor, Activate sets the focus, Resize the client size.
    bool pollEvent(Event& event) override;
    // Returns at once while events wait; else polls `sockets` up to `timeoutMs`. With a
    // manual clock installed it does not wait: it checks the sockets and, when nothing
    // arrived, moves the clock on by `timeoutMs`.
    void waitForActivity(std::span<PollEntry> sockets, std::uint32_t timeoutMs) override;
    void postEvent(const Event& event) override;
    Display& display() override { return m_display; }

    // For tests.
    HeadlessDisplay& headlessDisplay() { return m_display; }
    void injectEvent(const Event& event) { postEvent(event); }
    std::size_t pendingEvents() const;
    Size minimumSize() const { return m_minimumSize; }
    bool systemCursorShown() const { return m_cursorShown; }
    bool mouseCaptured() const { return m_captured; }
    bool textInputOn() const { return m_textInput; }
    void setMinimised(bool minimised) { m_minimised = minimised; }
    void setDoubleClickTimeMs(std::uint32_t ms) { m_doubleClickMs = ms; }
    // The last picture given to setCursorImage, and how many were given.
    struct CursorImage {
        std::vector<std::uint16_t> pixels;
        Size size;
        Point hotSpot;
    };
    CursorImage cursorImage() const;
    std::uint32_t cursorImageCount() const;

private:
    void applyToState(const Event& event);
    bool hasPending();

    mutable std::mutex m_mutex;  // guards m_queue and m_title: postEvent comes from any thread
    std::deque<Event> m_queue;
    std::string m_title;
    HeadlessDisplay m_display;
    Size m_minimumSize;
    Point m_position;
    Point m_cursor;
    bool m_focus = true;
    bool m_cursorShown = true;
    bool m_captured = false;
    bool m_textInput = false;
    bool m_minimised = false;
    std::uint32_t m_doubleClickMs = 500;
    CursorImage m_cursorImage;         // guarded by m_mutex
    std::uint32_t m_cursorImages = 0;  // guarded by m_mutex
    int m_wakeRead = -1;               // a pipe that postEvent writes to, so a waiting thread wakes up
    int m_wakeWrite = -1;
    // Set after a byte went into the pipe: a wait reads the pipe empty only then.
    std::atomic<bool> m_wakeBytes{false};
    std::vector<PollEntry> m_waitEntries;  // waitForActivity's poll list, reused
};

// The main window when it is a headless one, else null.
HeadlessWindow* headlessMainWindow();

}  // namespace plat

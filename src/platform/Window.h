// The main window: its title and size, full screen, the cursor, focus, and the event queue.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Net.h"

namespace plat {

struct Point {
    std::int32_t x = 0, y = 0;
};

class Window {
public:
    // Out of line: a window that goes away stops being mainWindow().
    virtual ~Window();

    virtual void setTitle(std::string_view title) = 0;
    virtual std::string title() const = 0;
    // The client area; the frame is the desktop's business.
    virtual void setClientSize(Size size) = 0;
    virtual Size clientSize() const = 0;
    virtual void setMinimumSize(Size size) = 0;
    virtual Point position() const = 0;
    virtual void setPosition(Point where) = 0;
    virtual bool hasFocus() const = 0;
    virtual void showSystemCursor(bool show) = 0;
    virtual void captureMouse(bool capture) = 0;
    virtual Point cursorInClient() const = 0;
    virtual void startTextInput(bool on) = 0;
    // True while the window is minimised or hidden (then there is nothing to play a film in).
    virtual bool isMinimisedOrHidden() const { return false; }

    // The next pending event, without waiting; false when none is pending.
    virtual bool pollEvent(Event& event) = 0;
    // Waits until an event is pending, an entry of `sockets` has something to report, or
    // `timeoutMs` has passed. Socket results are left in the entries.
    virtual void waitForActivity(std::span<PollEntry> sockets, std::uint32_t timeoutMs) = 0;
    // Queues an event as if the system had sent it; safe from any thread. Signal handlers
    // never call it: they go through installQuitSignals.
    virtual void postEvent(const Event& event) = 0;

    // The surface frames are presented to.
    virtual Display& display() = 0;

protected:
    // Stops being mainWindow(), waiting for a postToMainWindow in progress: the first thing a
    // window's destructor does, before its queue goes.
    void leaveMainWindow();
};

// Creates the window of the current backend; none (with `why`) when it cannot. The new
// window becomes mainWindow().
std::unique_ptr<Window> createWindow(std::string_view title, Size clientSize, std::string* why);

// The window created last, or null: used by message boxes and the signal path.
Window* mainWindow();
// Posts `event` to the main window when there is one; false without. Safe from any thread,
// also while the window goes away (the music player's end notice comes from the mixer).
bool postToMainWindow(const Event& event);

// SIGINT and SIGTERM become a Quit event of the main window (installed once).
void installQuitSignals();
// True once a quit signal arrived (for loops that run before the window exists).
bool quitSignalled();

}  // namespace plat

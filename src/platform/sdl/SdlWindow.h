// The main window on SDL: its properties, SDL events as plat::Events, and waiting.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"
#include "platform/sdl/SdlDisplay.h"

namespace plat::sdl {

class SdlWindow final : public Window {
public:
    // Needs startup(); null with `why` when SDL cannot make the window or its renderer.
    static std::unique_ptr<SdlWindow> create(std::string_view title, Size clientSize, std::string* why);
    // Use create(); takes ownership of `window`.
    explicit SdlWindow(SDL_Window* window);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void setTitle(std::string_view title) override;
    std::string title() const override;
    void setClientSize(Size size) override;
    Size clientSize() const override;
    void setMinimumSize(Size size) override;
    Point position() const override;
    void setPosition(Point where) override;
    bool hasFocus() const override;
    void showSystemCursor(bool show) override;
    void captureMouse(bool capture) override;
    Point cursorInClient() const override;
    void startTextInput(bool on) override;
    bool isMinimisedOrHidden() const override;

    bool pollEvent(Event& event) override;
    void waitForActivity(std::span<PollEntry> sockets, std::uint32_t timeoutMs) override;
    void postEvent(const Event& event) override;

    Display& display() override { return *m_display; }

    SDL_Window* sdlWindow() const { return m_window; }
    SdlDisplay& sdlDisplay() { return *m_display; }
    // The last window created that still exists, or null (message boxes take it as parent).
    static SdlWindow* latest();

private:
    // Appends the plat::Events that `event` stands for (none, one or several).
    void translate(const SDL_Event& event);
    void translateKey(const SDL_KeyboardEvent& key);
    void translateWindowEvent(const SDL_WindowEvent& window);
    void takePosted();
    bool postedWaiting();
    void push(Event event);
    bool mine(Uint32 windowId) const;

    SDL_Window* m_window;
    Uint32 m_windowId;
    std::unique_ptr<SdlDisplay> m_display;
    std::deque<Event> m_pending;
    std::mutex m_postedLock;
    std::deque<Event> m_posted;  // guarded by m_postedLock
    Point m_lastMouse;
    // The last key went down with Alt (not AltGr): the text SDL sends for it is a menu
    // key's on Windows, not typing.
    bool m_menuKeyDown = false;
    std::vector<PollEntry> m_waitEntries;  // waitForActivity's poll list, reused
};

}  // namespace plat::sdl

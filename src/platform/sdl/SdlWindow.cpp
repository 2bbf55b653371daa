// The SDL window behind plat::Window and the translation of SDL's events.
#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/posix/QuitSignals.h"
#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/SdlText.h"

namespace plat::sdl {
namespace {

// How long one wait for SDL's events lasts before the sockets are looked at again.
constexpr std::uint32_t kSocketSliceMs = 5;

// The SDL event that carries postEvent's events across threads (they wait in m_posted).
Uint32 postedEventType() {
    // Registered once, on the first call; later calls return the same number. The window's
    // constructor makes that first call, so the number exists before a post to the window can need
    // it.
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

std::vector<SdlWindow*>& liveWindows() {
    // In order of creation, which is why latest() can take the back. The constructor adds a window
    // and the destructor removes it. There is no lock here, unlike for the posted events.
    static std::vector<SdlWindow*> windows;
    return windows;
}

MouseButton translateButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        default:
            // Also the side buttons; translate() drops their events.
            return MouseButton::None;
    }
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(std::string_view title, Size clientSize, std::string* why) {
    auto fail = [why](std::string reason) {
        // The caller may pass null when it does not want the reason.
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return fail("the SDL backend was not started");
    // A size of zero or less is raised to one pixel; the display gets the same corrected numbers.
    const int width = std::max(clientSize.width, 1), height = std::max(clientSize.height, 1);
    SDL_Window* window = SDL_CreateWindow(toDesktopText(title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
    if (!window) return fail(std::string("SDL_CreateWindow: ") + SDL_GetError());
    // From here the object owns the window, so a failing display needs no cleanup of its own:
    // leaving the function destroys the result, and its destructor destroys the SDL window.
    auto result = std::make_unique<SdlWindow>(window);
    auto display = SdlDisplay::create(window, width, height);
    if (!display) return fail(display.error().message);
    result->m_display = std::move(display.value());
    return result;
}

SdlWindow::SdlWindow(SDL_Window* window) : m_window(window), m_windowId(SDL_GetWindowID(window)) {
    (void)postedEventType();
    liveWindows().push_back(this);
}

SdlWindow::~SdlWindow() {
    leaveMainWindow();
    auto& windows = liveWindows();
    // Removed by value, not popped from the back, since windows may be destroyed in another order
    // than they were created.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    // The display was made from this window, so it has to go before SDL_DestroyWindow.
    m_display.reset();
    if (m_cursor != nullptr) {
        // Puts the default cursor in place first, so that the one being freed is no longer the
        // current one.
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(m_cursor);
    }
    SDL_DestroyWindow(m_window);
    // Wake-ups meant for this window must not reach the next one.
    SDL_FlushEvent(postedEventType());
}

SdlWindow* SdlWindow::latest() {
    const auto& windows = liveWindows();
    return windows.empty() ? nullptr : windows.back();
}

void SdlWindow::setTitle(std::string_view title) {
    SDL_SetWindowTitle(m_window, toDesktopText(title).c_str());
}

std::string SdlWindow::title() const {
    // Gives back what SDL holds, which is UTF-8: a title that was set as Latin-1 bytes comes back
    // converted by toDesktopText.
    return SDL_GetWindowTitle(m_window);
}

void SdlWindow::setClientSize(Size size) {
    SDL_SetWindowSize(m_window, std::max(size.width, 1), std::max(size.height, 1));
}

Size SdlWindow::clientSize() const {
    // In full screen the client area is the frame, whatever the desktop's size.
    if (m_display && m_display->mode().fullScreen)
        return Size{m_display->mode().width, m_display->mode().height};
    Size size;
    SDL_GetWindowSize(m_window, &size.width, &size.height);
    return size;
}

void SdlWindow::setMinimumSize(Size size) {
    SDL_SetWindowMinimumSize(m_window, std::max(size.width, 1), std::max(size.height, 1));
}

Point SdlWindow::position() const {
    Point where;
    SDL_GetWindowPosition(m_window, &where.x, &where.y);
    return where;
}

void SdlWindow::setPosition(Point where) {
    SDL_SetWindowPosition(m_window, where.x, where.y);
}

bool SdlWindow::hasFocus() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlWindow::showSystemCursor(bool show) {
    // SDL keeps one cursor visibility for the whole program, so this is not limited to this
    // window.
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::captureMouse(bool capture) {
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

Point SdlWindow::cursorInClient() const {
    int x = 0, y = 0;
    // SDL_GetMouseState is relative to the window with the mouse focus, so its numbers only fit
    // when that window is this one.
    if (SDL_GetMouseFocus() == m_window) {
        SDL_GetMouseState(&x, &y);
    } else {
        // Outside the window: from the desktop position, so that the cursor still gets its
        // (negative or too large) client coordinates.
        SDL_GetGlobalMouseState(&x, &y);
        const Point origin = position();
        x -= origin.x, y -= origin.y;
    }
    Point where;
    // Window pixels to frame pixels. This needs the display, which create() sets before it hands
    // the window out.
    m_display->windowToFrame(x, y, &where.x, &where.y);
    return where;
}

void SdlWindow::startTextInput(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool SdlWindow::setCursorImage(std::span<const std::uint16_t> pixels, Size size, Point hotSpot) {
    // Refuses a picture with fewer pixels than its size claims, since the loops below read width
    // times height of them. The product is formed in size_t, so it does not overflow int.
    if (size.width <= 0 || size.height <= 0 ||
        pixels.size() < static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height))
        return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return false;
    // 5-5-5 to 8-8-8 with the top bits repeated below, so that 31 becomes 255; colour 0 is
    // the transparent colour of the pictures.
    const auto expand = [](std::uint32_t v) { return (v << 3) | (v >> 2); };
    std::vector<std::uint32_t> row(static_cast<std::size_t>(size.width));
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const std::uint16_t p = pixels[static_cast<std::size_t>(y) * size.width + x];
            // Only the whole value 0 is transparent. 0x8000 has the same zero colour bits but
            // comes out as opaque black, 0xFF000000; 0x7C00 comes out as opaque red, 0xFFFF0000.
            row[static_cast<std::size_t>(x)] = p == 0 ? 0u
                                                      : 0xFF000000u | expand((p >> 10) & 31) << 16 |
                                                            expand((p >> 5) & 31) << 8 | expand(p & 31);
        }
        // Copied row by row because the surface's pitch may be larger than width times four bytes.
        std::memcpy(
            static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
            row.data(), row.size() * sizeof(std::uint32_t));
    }
    // Keeps the hot spot inside the picture: for a width of 32, x ends up between 0 and 31.
    const int hotX = std::clamp(hotSpot.x, 0, size.width - 1),
              hotY = std::clamp(hotSpot.y, 0, size.height - 1);
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    // On this and the earlier failures the previous cursor stays in use, as m_cursor has not been
    // touched.
    if (cursor == nullptr) return false;
    SDL_SetCursor(cursor);
    // The old cursor is freed only after the new one has replaced it on screen.
    if (m_cursor != nullptr) SDL_FreeCursor(m_cursor);
    m_cursor = cursor;
    return true;
}

// Events of other windows are theirs; 0 is an event no window was named for.
bool SdlWindow::mine(Uint32 windowId) const {
    return windowId == m_windowId || windowId == 0;
}

void SdlWindow::push(Event event) {
    // Stamps the time of translation, over whatever the event carried. Posted events do not pass
    // through here: takePosted() appends them directly, so they keep the time postEvent() gave
    // them.
    event.timeMs = tickMs();
    m_pending.push_back(event);
}

void SdlWindow::translate(const SDL_Event& e) {
    Event out;
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (!mine(e.motion.windowID)) return;
            out.type = EventType::MouseMove;
            out.x = e.motion.x, out.y = e.motion.y;
            // Remembered for the wheel events below, which are reported at the last place a motion
            // or button event named.
            m_lastMouse = Point{out.x, out.y};
            out.modifiers = translateModifiers(static_cast<std::uint16_t>(SDL_GetModState()));
            return push(out);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!mine(e.button.windowID)) return;
            out.button = translateButton(e.button.button);
            // Returns before m_lastMouse is updated, so an ignored button leaves no trace.
            if (out.button == MouseButton::None) return;
            // Windows turns every second click of a quick series into a double click.
            if (e.type == SDL_MOUSEBUTTONUP)
                out.type = EventType::MouseUp;
            else
                out.type = e.button.clicks >= 2 && e.button.clicks % 2 == 0 ? EventType::MouseDoubleClick
                                                                            : EventType::MouseDown;
            out.x = e.button.x, out.y = e.button.y;
            m_lastMouse = Point{out.x, out.y};
            out.modifiers = translateModifiers(static_cast<std::uint16_t>(SDL_GetModState()));
            return push(out);
        case SDL_MOUSEWHEEL: {
            if (!mine(e.wheel.windowID)) return;
            // A flipped wheel reports the opposite sign, so it is negated: -1 from such a wheel
            // becomes 1.
            const Sint32 steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (steps == 0) return;  // sideways only: the client has no use for it
            out.type = EventType::MouseWheel;
            out.wheel = steps;
            out.x = m_lastMouse.x, out.y = m_lastMouse.y;
            out.modifiers = translateModifiers(static_cast<std::uint16_t>(SDL_GetModState()));
            return push(out);
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!mine(e.key.windowID)) return;
            return translateKey(e.key);
        case SDL_TEXTINPUT:
            // m_menuKeyDown was set by the key press that came before this text. Alt+F thus gives
            // the client its KeyDown but no Char for the letter.
            if (m_menuKeyDown) return;
            // One Char per UTF-16 unit, so a character past U+FFFF arrives as two events, high
            // surrogate first.
            for (char16_t unit : utf8ToUtf16(e.text.text)) {
                out.type = EventType::Char;
                out.character = unit;
                push(out);
            }
            return;
        case SDL_WINDOWEVENT:
            if (!mine(e.window.windowID)) return;
            return translateWindowEvent(e.window);
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The display drops the frame; the client has to paint everything again.
            out.type = EventType::Expose;
            return push(out);
        case SDL_QUIT:
            out.type = EventType::Quit;
            return push(out);
        default:
            // The number is handed out at run time, so it cannot be a case label. The wake-up
            // itself carries no data; the events wait in m_posted.
            if (e.type == postedEventType()) takePosted();
            return;
    }
}

void SdlWindow::translateKey(const SDL_KeyboardEvent& key) {
    // Qualified because the member of the same name hides the free function.
    const KeyCode code = sdl::translateKey(key.keysym);
    const std::uint8_t modifiers = translateModifiers(key.keysym.mod);
    // Set on presses only and before the return below: a key without a Windows counterpart can
    // still produce text, and that text has to be judged by its own modifiers. With Ctrl held as
    // well it does not count as a menu key.
    if (key.type == SDL_KEYDOWN)
        m_menuKeyDown = (key.keysym.mod & KMOD_LALT) && !(key.keysym.mod & KMOD_CTRL);
    if (code.virtualKey == 0) return;
    Event out;
    out.type = key.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
    out.virtualKey = code.virtualKey;
    out.scanCode = code.scanCode;
    out.repeat = key.repeat != 0;
    out.modifiers = modifiers;
    push(out);
    if (key.type != SDL_KEYDOWN) return;
    // The Char follows its KeyDown, in the order Windows programs expect. Ctrl+A gives KeyDown and
    // then Char 1. Held keys repeat both.
    if (const char16_t typed = controlCharacter(code.virtualKey, modifiers)) {
        Event character;
        character.type = EventType::Char;
        character.character = typed;
        character.modifiers = modifiers;
        push(character);
    }
}

bool SdlWindow::isMinimisedOrHidden() const {
    return (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void SdlWindow::translateWindowEvent(const SDL_WindowEvent& window) {
    Event out;
    switch (window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // Asks clientSize() instead of using the event's own numbers, so that in full screen
            // the client is told the frame's size, not the desktop's.
            const Size size = clientSize();
            out.type = EventType::Resize;
            out.width = size.width, out.height = size.height;
            return push(out);
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.type = EventType::Activate;
            out.active = window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            return push(out);
        case SDL_WINDOWEVENT_EXPOSED:
            out.type = EventType::Expose;
            return push(out);
        case SDL_WINDOWEVENT_CLOSE:
            // Closing the window only asks: the client gets a Quit and the SDL window stays until
            // the destructor runs.
            out.type = EventType::Quit;
            return push(out);
        case SDL_WINDOWEVENT_RESTORED:
            // Coming back from the taskbar: the system's restore command.
            out.type = EventType::Command;
            out.command = kRestoreCommand;
            return push(out);
        default:
            return;
    }
}

void SdlWindow::takePosted() {
    std::lock_guard lock(m_postedLock);
    // Keeps the order of posting. One wake-up takes everything that waits, so later wake-ups may
    // find the list empty, which does no harm.
    for (const Event& event : m_posted) m_pending.push_back(event);
    m_posted.clear();
}

bool SdlWindow::postedWaiting() {
    std::lock_guard lock(m_postedLock);
    return !m_posted.empty();
}

bool SdlWindow::pollEvent(Event& event) {
    // Only the main window turns SIGINT and SIGTERM into its Quit.
    if (mainWindow() == this && takeQuitSignal()) {
        Event quit;
        quit.type = EventType::Quit;
        push(quit);
    }
    SDL_Event e;
    while (m_pending.empty() && SDL_PollEvent(&e)) translate(e);
    // A post whose wake-up SDL could not queue still arrives, only later.
    if (m_pending.empty()) takePosted();
    if (m_pending.empty()) return false;
    event = m_pending.front();
    m_pending.pop_front();
    return true;
}

void SdlWindow::waitForActivity(std::span<PollEntry> sockets, std::uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A fixed end time, so that several short sleeps together do not exceed the timeout.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The caller's sockets, then the quit-signal pipe, so that SIGTERM ends any wait.
    // The list is kept between calls: the main loop waits here every frame.
    std::vector<PollEntry>& entries = m_waitEntries;
    entries.assign(sockets.begin(), sockets.end());
    PollEntry signal;
    // -1 stands for no pipe: only the main window watches it, as only that window turns the signal
    // into a Quit in pollEvent().
    signal.handle = mainWindow() == this ? quitSignalHandle() : -1;
    signal.wantRead = true;
    // Must stay the last entry: pollNow copies back only the first sockets.size() entries and
    // finds the pipe at the back.
    if (signal.handle >= 0) entries.push_back(signal);
    auto pollNow = [&] {
        // A timeout of 0 looks without sleeping; the sleeping is left to SDL further down.
        const int ready = entries.empty() ? 0 : poll(entries, 0);
        std::copy_n(entries.begin(), sockets.size(), sockets.begin());
        // Emptied once seen, or the pipe would stay readable and end every later wait at once.
        if (signal.handle >= 0 && entries.back().readable) drainQuitSignalPipe();
        return ready > 0;
    };
    for (;;) {
        // Gathers the system's input into SDL's queue, which SDL_HasEvents then looks at without
        // taking anything out.
        SDL_PumpEvents();
        const bool eventWaiting =
            !m_pending.empty() || postedWaiting() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // pollNow() comes first so that the caller's sockets are filled in even when an event
        // already ends the wait.
        if (pollNow() || eventWaiting) return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Tested after one full look, so a timeout of 0 still checks events and sockets once. Less
        // than a millisecond left counts as none.
        if (left <= 0) return;
        // SDL sleeps on the display connection and wakes for posts from other threads; the
        // sockets are looked at between slices.
        auto slice = std::min<std::int64_t>(left, 0x7FFFFFFF);
        // With sockets and a timeout of 20 ms the sleep is cut into slices of at most 5 ms, so a
        // socket is noticed about 5 ms late at worst. With nothing to poll, SDL may sleep for all
        // the time left.
        if (!entries.empty()) slice = std::min<std::int64_t>(slice, kSocketSliceMs);
        // The null pointer leaves the event in SDL's queue, where pollEvent() finds it.
        if (SDL_WaitEventTimeout(nullptr, static_cast<int>(slice)) == 1) {
            // Sockets may have become ready during the sleep, so their flags are refreshed before
            // returning.
            pollNow();
            return;
        }
    }
}

void SdlWindow::postEvent(const Event& event) {
    Event stamped = event;
    // Keeps a time the sender has set; 0 means not stamped yet.
    if (stamped.timeMs == 0) stamped.timeMs = tickMs();
    std::lock_guard lock(m_postedLock);
    // Stored before the wake-up is pushed, so that whoever handles the wake-up finds the event in
    // m_posted.
    m_posted.push_back(stamped);
    SDL_Event wake{};
    wake.type = postedEventType();
    SDL_PushEvent(&wake);
}

}  // namespace plat::sdl

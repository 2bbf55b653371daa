// Scripted input: mouse, keys, typed text and window events queued on a headless window.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Event.h"
#include "platform/headless/HeadlessWindow.h"

namespace velmor::harness {

// Each call queues the events a person's action makes, in the order the system sends them.
// Events are stamped with plat::tickMs() when queued, so a manual clock orders them.
class Input {
public:
    explicit Input(plat::HeadlessWindow& window) : m_window(window) {}

    void mouseMove(std::int32_t x, std::int32_t y, std::uint8_t modifiers = plat::ModNone);
    void mouseDown(plat::MouseButton button, std::int32_t x, std::int32_t y,
                   std::uint8_t modifiers = plat::ModNone);
    void mouseUp(plat::MouseButton button, std::int32_t x, std::int32_t y,
                 std::uint8_t modifiers = plat::ModNone);
    // Move, press and release at one place.
    void click(std::int32_t x, std::int32_t y, plat::MouseButton button = plat::MouseButton::Left);
    // A click, then the second press as the system reports it (double click), then its release.
    void doubleClick(std::int32_t x, std::int32_t y, plat::MouseButton button = plat::MouseButton::Left);
    // Drags with the button held from one point to another in `steps` moves.
    void drag(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY, int steps = 4,
              plat::MouseButton button = plat::MouseButton::Left);
    void wheel(std::int32_t steps, std::int32_t x, std::int32_t y);

    void keyDown(std::uint32_t virtualKey, std::uint8_t modifiers = plat::ModNone, bool repeat = false);
    void keyUp(std::uint32_t virtualKey, std::uint8_t modifiers = plat::ModNone);
    // Down and up of one key.
    void keyPress(std::uint32_t virtualKey, std::uint8_t modifiers = plat::ModNone);
    // One Char event per UTF-16 unit.
    void type(std::u16string_view text);

    void command(std::uint32_t id);
    void resize(std::int32_t width, std::int32_t height);
    void activate(bool active);
    void expose();
    void quit();
    void musicEnded();

    void post(const plat::Event& event) { m_window.injectEvent(event); }

private:
    void mouse(plat::EventType type, plat::MouseButton button, std::int32_t x, std::int32_t y,
               std::uint8_t modifiers);
    void key(plat::EventType type, std::uint32_t virtualKey, std::uint8_t modifiers, bool repeat);

    plat::HeadlessWindow& m_window;
};

}  // namespace velmor::harness

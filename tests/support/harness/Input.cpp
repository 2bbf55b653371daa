// Scripted input events for the headless window.
#include "support/harness/Input.h"

namespace velmor::harness {
namespace {
// Turns scripted user actions into platform events and queues them on the headless window.
// Compound actions such as click, drag and keyPress are made of the single ones, which fill an
// event through mouse or key and hand it to post. No call advances the clock or waits for the
// client, so a test that needs time between two events must move the clock itself between the
// calls.
plat::Event Make(plat::EventType type) {
    plat::Event event;
    event.type = type;
    return event;
}
}  // namespace

void Input::mouse(plat::EventType type, plat::MouseButton button, std::int32_t x, std::int32_t y,
                  std::uint8_t modifiers) {
    plat::Event event = Make(type);
    event.button = button;
    event.x = x;
    event.y = y;
    event.modifiers = modifiers;
    post(event);
}

void Input::mouseMove(std::int32_t x, std::int32_t y, std::uint8_t modifiers) {
    // A move names no button, even in the middle of a drag; the receiver has to remember the
    // earlier press.
    mouse(plat::EventType::MouseMove, plat::MouseButton::None, x, y, modifiers);
}

void Input::mouseDown(plat::MouseButton button, std::int32_t x, std::int32_t y, std::uint8_t modifiers) {
    mouse(plat::EventType::MouseDown, button, x, y, modifiers);
}

void Input::mouseUp(plat::MouseButton button, std::int32_t x, std::int32_t y, std::uint8_t modifiers) {
    mouse(plat::EventType::MouseUp, button, x, y, modifiers);
}

void Input::click(std::int32_t x, std::int32_t y, plat::MouseButton button) {
    mouseMove(x, y);
    mouseDown(button, x, y);
    mouseUp(button, x, y);
}

void Input::doubleClick(std::int32_t x, std::int32_t y, plat::MouseButton button) {
    click(x, y, button);
    // The second press is sent as MouseDoubleClick in place of a MouseDown, so the whole action is
    // move, down, up, double click, up.
    mouse(plat::EventType::MouseDoubleClick, button, x, y, plat::ModNone);
    mouseUp(button, x, y);
}

void Input::drag(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY, int steps,
                 plat::MouseButton button) {
    // At least one move is needed, or the release would come at a point the mouse was never moved
    // to.
    if (steps < 1) steps = 1;
    mouseMove(fromX, fromY);
    mouseDown(button, fromX, fromY);
    // Multiplying before dividing makes the last move land exactly on the target: from 0 to 10 in
    // 4 steps gives 2, 5, 7, 10.
    for (int i = 1; i <= steps; ++i)
        mouseMove(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    mouseUp(button, toX, toY);
}

void Input::wheel(std::int32_t steps, std::int32_t x, std::int32_t y) {
    plat::Event event = Make(plat::EventType::MouseWheel);
    event.wheel = steps;
    event.x = x;
    event.y = y;
    post(event);
}

void Input::key(plat::EventType type, std::uint32_t virtualKey, std::uint8_t modifiers, bool repeat) {
    plat::Event event = Make(type);
    event.virtualKey = virtualKey;
    event.modifiers = modifiers;
    event.repeat = repeat;
    post(event);
}

void Input::keyDown(std::uint32_t virtualKey, std::uint8_t modifiers, bool repeat) {
    key(plat::EventType::KeyDown, virtualKey, modifiers, repeat);
}

void Input::keyUp(std::uint32_t virtualKey, std::uint8_t modifiers) {
    // A release is never marked as a repeat.
    key(plat::EventType::KeyUp, virtualKey, modifiers, false);
}

void Input::keyPress(std::uint32_t virtualKey, std::uint8_t modifiers) {
    keyDown(virtualKey, modifiers);
    keyUp(virtualKey, modifiers);
}

void Input::type(std::u16string_view text) {
    // Only Char events are sent, with no key down or up around them. A character outside the basic
    // plane arrives as two events, one per surrogate.
    for (char16_t unit : text) {
        plat::Event event = Make(plat::EventType::Char);
        event.character = unit;
        post(event);
    }
}

void Input::command(std::uint32_t id) {
    plat::Event event = Make(plat::EventType::Command);
    event.command = id;
    post(event);
}

void Input::resize(std::int32_t width, std::int32_t height) {
    plat::Event event = Make(plat::EventType::Resize);
    event.width = width;
    event.height = height;
    post(event);
}

void Input::activate(bool active) {
    plat::Event event = Make(plat::EventType::Activate);
    event.active = active;
    post(event);
}

void Input::expose() {
    post(Make(plat::EventType::Expose));
}
void Input::quit() {
    post(Make(plat::EventType::Quit));
}
void Input::musicEnded() {
    post(Make(plat::EventType::MusicEnded));
}

}  // namespace velmor::harness

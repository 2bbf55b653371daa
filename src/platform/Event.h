// One input event type for the whole client: mouse, keys, characters, commands, window
// changes and quit. Both backends produce these; tests inject them.
#pragma once

#include <cstdint>

namespace plat {

enum class EventType : std::uint8_t {
    None,
    MouseMove,
    MouseDown,
    MouseUp,
    MouseDoubleClick,
    MouseWheel,
    KeyDown,
    KeyUp,
    Char,        // one UTF-16 unit of typed text
    Command,     // an accelerator's command id
    Resize,      // the client area's new size
    Activate,    // focus gained or lost
    Expose,      // the window must be repainted
    Quit,        // close button, SIGINT, SIGTERM
    MusicEnded,  // the music player finished its song
};

enum class MouseButton : std::uint8_t { None, Left, Right, Middle };

enum KeyModifier : std::uint8_t { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct Event {
    EventType type = EventType::None;
    std::uint32_t timeMs = 0;       // the tick when it happened
    std::int32_t x = 0, y = 0;      // mouse position in client pixels
    MouseButton button = MouseButton::None;
    std::int32_t wheel = 0;         // wheel steps, positive away from the user
    std::uint32_t virtualKey = 0;   // Windows virtual-key code (VK_*) of KeyDown / KeyUp
    std::uint32_t scanCode = 0;
    bool repeat = false;
    std::uint8_t modifiers = ModNone;
    char16_t character = 0;         // Char
    std::uint32_t command = 0;      // Command
    std::int32_t width = 0, height = 0;  // Resize
    bool active = false;            // Activate
};

// The Command of a window brought back from its minimised state (the system's restore).
constexpr std::uint32_t kRestoreCommand = 0xF120;

// Virtual-key codes the client tests by number (the Windows values).
namespace vk {
constexpr std::uint32_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
                        Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22,
                        End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
                        Insert = 0x2D, Delete = 0x2E, Key0 = 0x30, KeyA = 0x41, Numpad0 = 0x60,
                        Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F,
                        F1 = 0x70, F12 = 0x7B, NumLock = 0x90, Scroll = 0x91;
}  // namespace vk

}  // namespace plat

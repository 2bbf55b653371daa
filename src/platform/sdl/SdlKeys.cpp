// The table from SDL's (USB) scan codes to Windows virtual keys and PC scan codes.
#include "platform/sdl/SdlKeys.h"

#include <array>

#include "platform/Event.h"

namespace plat::sdl {
namespace {

// Virtual keys beyond the ones Event.h names.
constexpr std::uint32_t kClear = 0x0C, kSnapshot = 0x2C, kLWin = 0x5B, kRWin = 0x5C, kApps = 0x5D,
                        kSeparator = 0x6C, kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD,
                        kOemPeriod = 0xBE, kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC,
                        kOem6 = 0xDD, kOem7 = 0xDE, kOem102 = 0xE2;

// One key: its SDL position, the Windows virtual key and the PC scan code. A scan code with 0xE0
// in its high byte is an extended key, which tells apart keys that share a virtual key: Return is
// 0x1C and keypad Enter 0xE01C, though both are vk::Return.
struct Entry {
    SDL_Scancode sdl;
    std::uint32_t virtualKey;
    std::uint32_t scanCode;
};

// Letters and digits follow the US positions here; letters are then taken from the layout
// (see translateKey) as Windows does.
constexpr Entry kEntries[] = {
    {SDL_SCANCODE_ESCAPE, vk::Escape, 0x01},
    {SDL_SCANCODE_1, vk::Key0 + 1, 0x02},
    {SDL_SCANCODE_2, vk::Key0 + 2, 0x03},
    {SDL_SCANCODE_3, vk::Key0 + 3, 0x04},
    {SDL_SCANCODE_4, vk::Key0 + 4, 0x05},
    {SDL_SCANCODE_5, vk::Key0 + 5, 0x06},
    {SDL_SCANCODE_6, vk::Key0 + 6, 0x07},
    {SDL_SCANCODE_7, vk::Key0 + 7, 0x08},
    {SDL_SCANCODE_8, vk::Key0 + 8, 0x09},
    {SDL_SCANCODE_9, vk::Key0 + 9, 0x0A},
    {SDL_SCANCODE_0, vk::Key0, 0x0B},
    {SDL_SCANCODE_MINUS, kOemMinus, 0x0C},
    {SDL_SCANCODE_EQUALS, kOemPlus, 0x0D},
    {SDL_SCANCODE_BACKSPACE, vk::Back, 0x0E},
    {SDL_SCANCODE_TAB, vk::Tab, 0x0F},
    {SDL_SCANCODE_Q, 'Q', 0x10},
    {SDL_SCANCODE_W, 'W', 0x11},
    {SDL_SCANCODE_E, 'E', 0x12},
    {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_T, 'T', 0x14},
    {SDL_SCANCODE_Y, 'Y', 0x15},
    {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19},
    {SDL_SCANCODE_LEFTBRACKET, kOem4, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, kOem6, 0x1B},
    {SDL_SCANCODE_RETURN, vk::Return, 0x1C},
    {SDL_SCANCODE_LCTRL, vk::Control, 0x1D},
    {SDL_SCANCODE_A, 'A', 0x1E},
    {SDL_SCANCODE_S, 'S', 0x1F},
    {SDL_SCANCODE_D, 'D', 0x20},
    {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22},
    {SDL_SCANCODE_H, 'H', 0x23},
    {SDL_SCANCODE_J, 'J', 0x24},
    {SDL_SCANCODE_K, 'K', 0x25},
    {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_SEMICOLON, kOem1, 0x27},
    {SDL_SCANCODE_APOSTROPHE, kOem7, 0x28},
    {SDL_SCANCODE_GRAVE, kOem3, 0x29},
    {SDL_SCANCODE_LSHIFT, vk::Shift, 0x2A},
    {SDL_SCANCODE_BACKSLASH, kOem5, 0x2B},
    {SDL_SCANCODE_NONUSHASH, kOem5, 0x2B},
    {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_V, 'V', 0x2F},
    {SDL_SCANCODE_B, 'B', 0x30},
    {SDL_SCANCODE_N, 'N', 0x31},
    {SDL_SCANCODE_M, 'M', 0x32},
    {SDL_SCANCODE_COMMA, kOemComma, 0x33},
    {SDL_SCANCODE_PERIOD, kOemPeriod, 0x34},
    {SDL_SCANCODE_SLASH, kOem2, 0x35},
    {SDL_SCANCODE_RSHIFT, vk::Shift, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, vk::Multiply, 0x37},
    {SDL_SCANCODE_LALT, vk::Menu, 0x38},
    {SDL_SCANCODE_SPACE, vk::Space, 0x39},
    {SDL_SCANCODE_CAPSLOCK, vk::Capital, 0x3A},
    {SDL_SCANCODE_F1, vk::F1, 0x3B},
    {SDL_SCANCODE_F2, vk::F1 + 1, 0x3C},
    {SDL_SCANCODE_F3, vk::F1 + 2, 0x3D},
    {SDL_SCANCODE_F4, vk::F1 + 3, 0x3E},
    {SDL_SCANCODE_F5, vk::F1 + 4, 0x3F},
    {SDL_SCANCODE_F6, vk::F1 + 5, 0x40},
    {SDL_SCANCODE_F7, vk::F1 + 6, 0x41},
    {SDL_SCANCODE_F8, vk::F1 + 7, 0x42},
    {SDL_SCANCODE_F9, vk::F1 + 8, 0x43},
    {SDL_SCANCODE_F10, vk::F1 + 9, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::NumLock, 0xE045},
    {SDL_SCANCODE_SCROLLLOCK, vk::Scroll, 0x46},
    {SDL_SCANCODE_KP_MINUS, vk::Subtract, 0x4A},
    {SDL_SCANCODE_KP_PLUS, vk::Add, 0x4E},
    {SDL_SCANCODE_NONUSBACKSLASH, kOem102, 0x56},
    {SDL_SCANCODE_F11, vk::F1 + 10, 0x57},
    {SDL_SCANCODE_F12, vk::F12, 0x58},
    {SDL_SCANCODE_F13, vk::F1 + 12, 0x64},
    {SDL_SCANCODE_F14, vk::F1 + 13, 0x65},
    {SDL_SCANCODE_F15, vk::F1 + 14, 0x66},
    {SDL_SCANCODE_F16, vk::F1 + 15, 0x67},
    {SDL_SCANCODE_F17, vk::F1 + 16, 0x68},
    {SDL_SCANCODE_F18, vk::F1 + 17, 0x69},
    {SDL_SCANCODE_F19, vk::F1 + 18, 0x6A},
    {SDL_SCANCODE_F20, vk::F1 + 19, 0x6B},
    {SDL_SCANCODE_F21, vk::F1 + 20, 0x6C},
    {SDL_SCANCODE_F22, vk::F1 + 21, 0x6D},
    {SDL_SCANCODE_F23, vk::F1 + 22, 0x6E},
    {SDL_SCANCODE_F24, vk::F1 + 23, 0x76},
    {SDL_SCANCODE_KP_ENTER, vk::Return, 0xE01C},
    {SDL_SCANCODE_RCTRL, vk::Control, 0xE01D},
    {SDL_SCANCODE_KP_DIVIDE, vk::Divide, 0xE035},
    {SDL_SCANCODE_PRINTSCREEN, kSnapshot, 0xE037},
    {SDL_SCANCODE_RALT, vk::Menu, 0xE038},
    {SDL_SCANCODE_PAUSE, vk::Pause, 0x45},
    {SDL_SCANCODE_HOME, vk::Home, 0xE047},
    {SDL_SCANCODE_UP, vk::Up, 0xE048},
    {SDL_SCANCODE_PAGEUP, vk::Prior, 0xE049},
    {SDL_SCANCODE_LEFT, vk::Left, 0xE04B},
    {SDL_SCANCODE_RIGHT, vk::Right, 0xE04D},
    {SDL_SCANCODE_END, vk::End, 0xE04F},
    {SDL_SCANCODE_DOWN, vk::Down, 0xE050},
    {SDL_SCANCODE_PAGEDOWN, vk::Next, 0xE051},
    {SDL_SCANCODE_INSERT, vk::Insert, 0xE052},
    {SDL_SCANCODE_DELETE, vk::Delete, 0xE053},
    {SDL_SCANCODE_LGUI, kLWin, 0xE05B},
    {SDL_SCANCODE_RGUI, kRWin, 0xE05C},
    {SDL_SCANCODE_APPLICATION, kApps, 0xE05D},
    {SDL_SCANCODE_KP_COMMA, kSeparator, 0x7E},
};

// The keypad's digits and point: with Num Lock on they type, with it off they are the
// navigation keys, but keep their own (non-extended) scan codes.
struct PadEntry {
    SDL_Scancode sdl;
    std::uint32_t numLockOn;
    std::uint32_t numLockOff;
    std::uint32_t scanCode;
};
// The low bytes match those of the separate navigation keys: keypad 7 is 0x47 where Home is
// 0xE047, so the two stay distinct even when Num Lock is off and both give vk::Home. These keys
// have no row in kEntries, because their virtual key depends on the Num Lock state and a fixed
// table cannot hold it.
constexpr PadEntry kPad[] = {
    {SDL_SCANCODE_KP_7, vk::Numpad0 + 7, vk::Home, 0x47},
    {SDL_SCANCODE_KP_8, vk::Numpad0 + 8, vk::Up, 0x48},
    {SDL_SCANCODE_KP_9, vk::Numpad0 + 9, vk::Prior, 0x49},
    {SDL_SCANCODE_KP_4, vk::Numpad0 + 4, vk::Left, 0x4B},
    {SDL_SCANCODE_KP_5, vk::Numpad0 + 5, kClear, 0x4C},
    {SDL_SCANCODE_KP_6, vk::Numpad0 + 6, vk::Right, 0x4D},
    {SDL_SCANCODE_KP_1, vk::Numpad0 + 1, vk::End, 0x4F},
    {SDL_SCANCODE_KP_2, vk::Numpad0 + 2, vk::Down, 0x50},
    {SDL_SCANCODE_KP_3, vk::Numpad0 + 3, vk::Next, 0x51},
    {SDL_SCANCODE_KP_0, vk::Numpad0, vk::Insert, 0x52},
    {SDL_SCANCODE_KP_PERIOD, vk::Decimal, vk::Delete, 0x53},
};

using Table = std::array<KeyCode, SDL_NUM_SCANCODES>;

// Spreads kEntries into an array indexed by SDL scan code, once, on the first call, so that later
// lookups need no search. Positions without a row keep the default KeyCode. If two rows named the
// same SDL key, the later one would win.
const Table& table() {
    static const Table built = [] {
        Table t{};
        for (const Entry& e : kEntries) t[e.sdl] = KeyCode{e.virtualKey, e.scanCode};
        return t;
    }();
    return built;
}

}  // namespace

// Tries the keypad list first, then the table, and last lets the layout rename letters. The scan
// code depends only on the key's position, while the virtual key may also follow Num Lock or the
// layout.
KeyCode translateKey(const SDL_Keysym& key) {
    // The scan code indexes the table below, so anything outside the array is turned away here
    // with an empty KeyCode.
    if (key.scancode < 0 || key.scancode >= SDL_NUM_SCANCODES) return {};
    // Num Lock is read from the modifiers that came with this key event. Keypad 7 gives
    // vk::Numpad0 + 7 with it on and vk::Home with it off, with scan code 0x47 both times.
    for (const PadEntry& pad : kPad) {
        if (pad.sdl == key.scancode)
            return KeyCode{(key.mod & KMOD_NUM) ? pad.numLockOn : pad.numLockOff, pad.scanCode};
    }
    // A copy, since the shared table must keep its US letters. On a German keyboard the key marked
    // Z sits at SDL_SCANCODE_Y: the table gives 'Y' and 0x15, then SDLK_z is 25 past SDLK_a, so
    // the virtual key becomes 'A' + 25 = 'Z' and 0x15 stays. A key without a virtual key in the
    // table is not given one by its letter.
    KeyCode code = table()[key.scancode];
    // Windows names letter keys after the layout (the key marked Z on a German keyboard
    // is VK 'Z'); the scan code stays the position.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z && code.virtualKey != 0)
        code.virtualKey = static_cast<std::uint32_t>('A' + (key.sym - SDLK_a));
    return code;
}

// Each SDL mask covers the left and the right key, so either side sets the flag: left Ctrl with
// right Shift gives ModCtrl | ModShift. Bits outside these three masks, such as Num Lock and Caps
// Lock, are dropped.
std::uint8_t translateModifiers(std::uint16_t sdlModifiers) {
    std::uint8_t mods = ModNone;
    if (sdlModifiers & KMOD_SHIFT) mods |= ModShift;
    if (sdlModifiers & KMOD_CTRL) mods |= ModCtrl;
    if (sdlModifiers & KMOD_ALT) mods |= ModAlt;
    return mods;
}

// Works on a virtual key and Mod flags in the form translateKey and translateModifiers produce. A
// result of 0 means the key makes no control character.
char16_t controlCharacter(std::uint32_t virtualKey, std::uint8_t modifiers) {
    // Alt turns a key into a menu key on Windows: it types nothing.
    if (modifiers & ModAlt) return 0;
    switch (virtualKey) {
        case vk::Back:
            // Backspace gives the backspace character, and Ctrl turns it into delete.
            return (modifiers & ModCtrl) ? 0x7F : 0x08;
        case vk::Tab:
            return (modifiers & ModCtrl) ? 0 : 0x09;
        case vk::Return:
            // Enter gives a carriage return, and with Ctrl a line feed. Keypad Enter has the same
            // virtual key and so acts alike.
            return (modifiers & ModCtrl) ? 0x0A : 0x0D;
        case vk::Escape:
            return 0x1B;
        default:
            break;
    }
    // Ctrl with a letter gives its place in the alphabet: A is 1, C is 3, Z is 26. Shift is not
    // looked at, so it changes nothing. Some results equal those of the keys above: Ctrl+H is 0x08
    // like Backspace, and Ctrl+M is 0x0D like Enter.
    if ((modifiers & ModCtrl) && virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<char16_t>(virtualKey - 'A' + 1);
    // Plain letters, digits and the other keys end up here, as they make no control character.
    return 0;
}

}  // namespace plat::sdl

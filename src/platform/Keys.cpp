/*
 * Translates between scan codes, virtual keys and US key names through one constant table whose
 * index is the scan code. Going from a scan code is a bounds check and an array read; going from a
 * virtual key is a search from the start of the table. Nothing here changes at run time, so the
 * lookups need no lock and no set-up call.
 */
#include "platform/Keys.h"

#include <array>

#include "platform/Event.h"

namespace plat {
namespace {

struct KeyEntry {
    std::uint32_t virtualKey;
    std::string_view name;
};

constexpr std::uint32_t kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD, kOemPeriod = 0xBE,
                        kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE,
                        kOem102 = 0xE2, kClear = 0x0C, kSnapshot = 0x2C;

// The position of an entry is its scan code, so order matters: inserting or removing a line shifts
// each key after it. Counting from 0, Esc is 1, "1" is 2, "0" is 11 and F12 is 88. A gap such as
// 85 needs its {0, ""} placeholder to keep F11 at 87.
constexpr std::array<KeyEntry, kScanCodeCount> kKeys{{
    {0, ""},
    {vk::Escape, "Esc"},
    {vk::Key0 + 1, "1"},
    {vk::Key0 + 2, "2"},
    {vk::Key0 + 3, "3"},
    {vk::Key0 + 4, "4"},
    {vk::Key0 + 5, "5"},
    {vk::Key0 + 6, "6"},
    {vk::Key0 + 7, "7"},
    {vk::Key0 + 8, "8"},
    {vk::Key0 + 9, "9"},
    {vk::Key0, "0"},
    {kOemMinus, "-"},
    {kOemPlus, "="},
    {vk::Back, "Backspace"},
    {vk::Tab, "Tab"},
    {'Q', "Q"},
    {'W', "W"},
    {'E', "E"},
    {'R', "R"},
    {'T', "T"},
    {'Y', "Y"},
    {'U', "U"},
    {'I', "I"},
    {'O', "O"},
    {'P', "P"},
    {kOem4, "["},
    {kOem6, "]"},
    {vk::Return, "Enter"},
    {vk::Control, "Ctrl"},
    {'A', "A"},
    {'S', "S"},
    {'D', "D"},
    {'F', "F"},
    {'G', "G"},
    {'H', "H"},
    {'J', "J"},
    {'K', "K"},
    {'L', "L"},
    {kOem1, ";"},
    {kOem7, "'"},
    {kOem3, "`"},
    {vk::Shift, "Shift"},
    {kOem5, "\\"},
    {'Z', "Z"},
    {'X', "X"},
    {'C', "C"},
    {'V', "V"},
    {'B', "B"},
    {'N', "N"},
    {'M', "M"},
    {kOemComma, ","},
    {kOemPeriod, "."},
    {kOem2, "/"},
    {vk::Shift, "Right Shift"},
    {vk::Multiply, "Num *"},
    {vk::Menu, "Alt"},
    {vk::Space, "Space"},
    {vk::Capital, "Caps Lock"},
    {vk::F1, "F1"},
    {vk::F1 + 1, "F2"},
    {vk::F1 + 2, "F3"},
    {vk::F1 + 3, "F4"},
    {vk::F1 + 4, "F5"},
    {vk::F1 + 5, "F6"},
    {vk::F1 + 6, "F7"},
    {vk::F1 + 7, "F8"},
    {vk::F1 + 8, "F9"},
    {vk::F1 + 9, "F10"},
    {vk::Pause, "Pause"},
    {vk::Scroll, "Scroll Lock"},
    {vk::Home, "Num 7"},
    {vk::Up, "Num 8"},
    {vk::Prior, "Num 9"},
    {vk::Subtract, "Num -"},
    {vk::Left, "Num 4"},
    {kClear, "Num 5"},
    {vk::Right, "Num 6"},
    {vk::Add, "Num +"},
    {vk::End, "Num 1"},
    {vk::Down, "Num 2"},
    {vk::Next, "Num 3"},
    {vk::Insert, "Num 0"},
    {vk::Delete, "Num Del"},
    {kSnapshot, "Sys Req"},
    {0, ""},
    {kOem102, "Oem 102"},
    {vk::F1 + 10, "F11"},
    {vk::F12, "F12"},
}};

}  // namespace

std::uint32_t VirtualKeyForScanCode(std::uint32_t scanCode) {
    return scanCode < kKeys.size() ? kKeys[scanCode].virtualKey : 0;
}

std::uint32_t ScanCodeForVirtualKey(std::uint32_t virtualKey) {
    // Zero marks the entries without a key, so it is answered here and not searched for.
    if (virtualKey == 0) return 0;
    // The lowest scan code wins when two keys share a virtual key. Both Shift keys hold vk::Shift,
    // so scan code 54 (Right Shift) becomes vk::Shift and comes back as 42.
    for (std::uint32_t scan = 0; scan < kKeys.size(); ++scan)
        if (kKeys[scan].virtualKey == virtualKey) return scan;
    return 0;
}

std::string_view BuiltInKeyName(std::uint32_t scanCode) {
    // The view points at a string literal in the table, so it stays valid for the whole run.
    return scanCode < kKeys.size() ? kKeys[scanCode].name : std::string_view{};
}

}  // namespace plat

// The PC keyboard's set-1 scan codes 0..88 as virtual keys and names, for the key bindings
// kept in text files (the macro keys).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

// Scan codes 0..88 name a key of their own; the extended (0xE0) keys are not among them.
constexpr std::size_t kScanCodeCount = 89;

// The virtual key the scan code sends on its own (without Num Lock: the keypad gives the
// cursor keys); 0 for a code out of range or without a key.
std::uint32_t VirtualKeyForScanCode(std::uint32_t scanCode);

// The first scan code (0..88) that sends the virtual key; 0 for none.
std::uint32_t ScanCodeForVirtualKey(std::uint32_t virtualKey);

// The name a US keyboard gives the key, for use when no key-name file names it; empty for a
// code out of range or without a key.
std::string_view BuiltInKeyName(std::uint32_t scanCode);

}  // namespace plat

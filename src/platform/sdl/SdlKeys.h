// SDL keys as the Windows virtual-key codes and PC scan codes the client tests.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace plat::sdl {

struct KeyCode {
    std::uint32_t virtualKey = 0;  // 0: the key has no Windows counterpart
    // The PC (set 1) make code; keys that send the 0xE0 prefix carry it as 0xE0xx.
    std::uint32_t scanCode = 0;
};

KeyCode translateKey(const SDL_Keysym& key);

// Shift, Ctrl and Alt of an SDL modifier state as plat::KeyModifier bits.
std::uint8_t translateModifiers(std::uint16_t sdlModifiers);

// The character a Windows key press types on its own although SDL's text input leaves it
// out: Backspace, Tab, Enter and Escape, and Ctrl+A..Ctrl+Z as 1..26. 0 for other keys
// and for anything typed with Alt (Windows makes those menu keys).
char16_t controlCharacter(std::uint32_t virtualKey, std::uint8_t modifiers);

}  // namespace plat::sdl

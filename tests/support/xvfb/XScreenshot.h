// Reading a window's pixels back from the X server, kept apart because Xlib's macros
// (None, Bool, Status) collide with the platform's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace velmor::test {

struct Rgb8 {
    std::uint8_t r, g, b;
    bool operator==(const Rgb8&) const = default;
};

// The top-left width x height pixels of the window's client area as the X server shows
// them, row by row; empty with `why` when they cannot be read.
std::vector<Rgb8> screenshotWindow(SDL_Window* window, int width, int height, std::string* why);

// The pointer's picture as the X server shows it (XFixes), ARGB row by row, with its hot spot;
// empty with `why` when it cannot be read.
struct CursorShot {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<std::uint32_t> argb;
};
CursorShot currentCursor(SDL_Window* window, std::string* why);

}  // namespace velmor::test

// Presenting the client's 16-bit back buffer in the window or full screen (GDI / DirectDraw).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace plat {

enum class PixelFormat { RGB555, RGB565 };

// A 16-bit surface: `pitch` is in pixels; pixels holds pitch * height entries.
struct Surface16 {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    std::span<std::uint16_t> pixels;
};

struct Size {
    std::int32_t width = 0, height = 0;
};

struct DisplayMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool fullScreen = false;
};

class Display {
public:
    virtual ~Display() = default;

    // Bits per pixel of the desktop (the colour-mode check); headless reports 16.
    virtual int desktopBitsPerPixel() const = 0;
    // The size of the screen the window is on; 0 x 0 when the desktop does not say.
    virtual Size desktopSize() const = 0;
    // Switches between window and full screen. Full screen tries the asked size, then
    // 640x480 when that is smaller; the mode that took effect is returned.
    virtual DisplayMode setMode(DisplayMode wanted) = 0;
    virtual DisplayMode mode() const = 0;

    // Direct access in the style of a locked surface: the frame to fill, in `format()`,
    // of the current mode's size. endFrame() shows it; false means the frame was lost.
    virtual Surface16 beginFrame() = 0;
    virtual bool endFrame() = 0;
    virtual PixelFormat format() const = 0;
    // Chooses the frame's pixel format (RGB555 by default).
    virtual void setFormat(PixelFormat format) = 0;

    // Shows a ring back buffer: window pixel (c, r) is ring.pixels[(r * pitch + c + start)
    // mod (pitch * height)], in RGB555; converted to format() when that is RGB565. Returns
    // false when the present was lost (the frame is dropped, nothing else changes).
    bool present(const Surface16& ring, std::uint32_t start);
};

// The full-screen modes to try for `wanted`, best first: the asked size, then 640x480 when that
// is smaller. A backend takes the first its screen accepts, else stays windowed.
std::vector<DisplayMode> fullScreenTries(DisplayMode wanted);

// 5-5-5 to 5-6-5: green's 5 bits become 6 by repeating the top bit.
constexpr std::uint16_t rgb555To565(std::uint16_t c) {
    std::uint16_t r = (c >> 10) & 0x1F, g = (c >> 5) & 0x1F, b = c & 0x1F;
    return static_cast<std::uint16_t>((r << 11) | (((g << 1) | (g >> 4)) << 5) | b);
}

}  // namespace plat

// Screenshots of an SDL window through Xlib's XGetImage.
#include "XScreenshot.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#if VELMOR_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

#include <bit>

namespace velmor::test {

// Reads back what the X server holds, once for a window's pixels and once for the pointer's
// picture. Both functions first ask SDL for the native X11 handles and give an empty result with a
// reason if the window is not an X11 one. The pixels are then turned into plain bytes or ARGB
// values and the server's image is freed, so callers own ordinary vectors. Here `why` must not be
// null, while currentCursor accepts null.
std::vector<Rgb8> screenshotWindow(SDL_Window* window, int width, int height, std::string* why) {
    SDL_SysWMinfo info;
    // SDL checks this version, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        *why = std::string("not an X11 window: ") + SDL_GetError();
        return {};
    }
    ::Display* x = info.info.x11.display;
    // Waits until the server has handled the requests sent so far on this connection; False keeps
    // queued events.
    XSync(x, False);
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        *why = "XGetImage failed";
        return {};
    }
    // Shifts a channel down by the zero bits below its mask: with mask 0xFF0000, pixel 0x123456
    // gives 0x12.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
    };
    std::vector<Rgb8> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x0 = 0; x0 < width; ++x0) {
            const unsigned long p = XGetPixel(image, x0, y);
            pixels.push_back(
                {channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)});
        }
    XDestroyImage(image);
    return pixels;
}

CursorShot currentCursor(SDL_Window* window, std::string* why) {
    CursorShot shot;
#if VELMOR_HAVE_XFIXES
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        if (why) *why = "not an X11 window";
        return shot;
    }
    ::Display* x = info.info.x11.display;
    int event = 0, error = 0;
    // The extension has to be queried before other XFixes calls are made.
    if (!XFixesQueryExtension(x, &event, &error)) {
        if (why) *why = "the X server has no XFixes";
        return shot;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(x);
    if (image == nullptr) {
        if (why) *why = "XFixesGetCursorImage gave nothing";
        return shot;
    }
    shot.width = image->width;
    shot.height = image->height;
    shot.hotX = image->xhot;
    shot.hotY = image->yhot;
    // Each pixel comes in an unsigned long, of which the low 32 bits are ARGB.
    for (int i = 0; i < shot.width * shot.height; ++i)
        shot.argb.push_back(static_cast<std::uint32_t>(image->pixels[i] & 0xFFFFFFFFul));
    // One call frees the picture and its pixels together, so it must follow the copying.
    XFree(image);
#else
    (void)window;
    if (why) *why = "built without XFixes (package libxfixes-dev)";
#endif
    return shot;
}

}  // namespace velmor::test

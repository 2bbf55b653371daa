// The SDL renderer behind plat::Display.
#include "platform/sdl/SdlDisplay.h"

#include <algorithm>
#include <cmath>

namespace plat::sdl {
namespace {

// Each 16-bit colour as the 32-bit pixel the desktop shows, channels widened by repeating
// their top bits (31 -> 255, 16 -> 132), so a frame reads back the same on every renderer.
// SDL's own conversions of 16-bit textures differ between its code paths (its 5-6-5 path
// never reaches full green), hence the table of our own.
std::vector<std::uint32_t> expansionTable(PixelFormat format) {
    auto widen = [](std::uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
    std::vector<std::uint32_t> table(65536);
    for (std::uint32_t c = 0; c < table.size(); ++c) {
        std::uint32_t r, g, b;
        if (format == PixelFormat::RGB565) {
            r = widen((c >> 11) & 31, 5), g = widen((c >> 5) & 63, 6), b = widen(c & 31, 5);
        } else {
            r = widen((c >> 10) & 31, 5), g = widen((c >> 5) & 31, 5), b = widen(c & 31, 5);
        }
        table[c] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    return table;
}

std::string sdlError(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

}  // namespace

velmor::Result<std::unique_ptr<SdlDisplay>> SdlDisplay::create(SDL_Window* window, std::int32_t width,
                                                               std::int32_t height) {
    auto display = std::make_unique<SdlDisplay>(window);
    TRY(display->createRenderer());
    const Size largest = display->largestFrame();
    display->applyMode(
        DisplayMode{std::clamp(width, 1, largest.width), std::clamp(height, 1, largest.height), false});
    if (!display->m_texture) return velmor::MakeError(sdlError("SDL_CreateTexture"));
    SDL_AddEventWatch(&SdlDisplay::onEvent, display.get());
    return display;
}

SdlDisplay::~SdlDisplay() {
    SDL_DelEventWatch(&SdlDisplay::onEvent, this);
    destroyRenderer();
}

int SdlDisplay::onEvent(void* self, SDL_Event* event) {
    auto* display = static_cast<SdlDisplay*>(self);
    if (event->type == SDL_RENDER_TARGETS_RESET) display->m_targetsLost.store(true);
    if (event->type == SDL_RENDER_DEVICE_RESET) display->m_deviceLost.store(true);
    return 0;
}

velmor::Status SdlDisplay::createRenderer() {
    // Frames are copied 1:1 or scaled by whole pixels: no smoothing of the game's art.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // No vertical sync: the client paces its own frames and must not block in present.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) return velmor::MakeError(sdlError("SDL_CreateRenderer"));
    return {};
}

velmor::Status SdlDisplay::createTexture() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  m_mode.width, m_mode.height);
    if (!m_texture) return velmor::MakeError(sdlError("SDL_CreateTexture"));
    return {};
}

void SdlDisplay::destroyRenderer() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    m_texture = nullptr;
    m_renderer = nullptr;
}

void SdlDisplay::applyMode(DisplayMode mode) {
    m_mode = mode;
    m_frame.assign(static_cast<std::size_t>(mode.width) * static_cast<std::size_t>(mode.height), 0);
    configureRenderer();
}

void SdlDisplay::configureRenderer() {
    // Full screen scales the frame to the desktop, keeping its shape; windowed shows it at
    // the client area's top left, pixel for pixel, like a copy into the window.
    if (m_mode.fullScreen)
        SDL_RenderSetLogicalSize(m_renderer, m_mode.width, m_mode.height);
    else
        SDL_RenderSetLogicalSize(m_renderer, 0, 0);
    (void)createTexture();
}

Size SdlDisplay::largestFrame() const {
    SDL_RendererInfo info{};
    if (m_renderer) SDL_GetRendererInfo(m_renderer, &info);
    constexpr int kNoLimit = 16384;  // a sane bound where the renderer names none
    Size largest{info.max_texture_width > 0 ? info.max_texture_width : kNoLimit,
                 info.max_texture_height > 0 ? info.max_texture_height : kNoLimit};
    // Nor is a frame larger than the desktop any use.
    const Size desktop = desktopSize();
    if (desktop.width > 0 && desktop.height > 0) {
        largest.width = std::min(largest.width, desktop.width);
        largest.height = std::min(largest.height, desktop.height);
    }
    return largest;
}

Size SdlDisplay::desktopSize() const {
    SDL_DisplayMode desktop;
    const int index = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    if (SDL_GetDesktopDisplayMode(index, &desktop) != 0) return Size{};
    return Size{desktop.w, desktop.h};
}

int SdlDisplay::desktopBitsPerPixel() const {
    SDL_DisplayMode desktop;
    const int index = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    if (SDL_GetDesktopDisplayMode(index, &desktop) != 0) return 0;
    // Counted as a device context counts them: the bits each pixel takes, so a 5-5-5
    // desktop is 16 and a 24-bit one stored in 32-bit words is 32.
    const int bytes = SDL_BYTESPERPIXEL(desktop.format);
    return bytes >= 2 ? bytes * 8 : static_cast<int>(SDL_BITSPERPIXEL(desktop.format));
}

DisplayMode SdlDisplay::setMode(DisplayMode wanted) {
    // A size from a settings file may be anything: nothing, or more than any texture holds.
    if (wanted.width <= 0 || wanted.height <= 0) wanted.width = 640, wanted.height = 480;
    const Size largest = largestFrame();
    if (!wanted.fullScreen) {
        wanted.width = std::min(wanted.width, largest.width);
        wanted.height = std::min(wanted.height, largest.height);
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_SetWindowSize(m_window, wanted.width, wanted.height);
        applyMode(wanted);
        return m_mode;
    }

    // The first mode that fits the desktop.
    for (const DisplayMode& c : fullScreenTries(wanted)) {
        if (c.width > largest.width || c.height > largest.height) continue;
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) break;
        applyMode(c);
        return m_mode;
    }
    // No full-screen mode took: stay in (or go back to) a window of the current size.
    SDL_SetWindowFullscreen(m_window, 0);
    DisplayMode windowed{m_mode.width, m_mode.height, false};
    SDL_SetWindowSize(m_window, windowed.width, windowed.height);
    applyMode(windowed);
    return m_mode;
}

void SdlDisplay::setFormat(PixelFormat format) {
    if (format == m_format && !m_expand.empty()) return;
    m_format = format;
    m_expand = expansionTable(format);
}

Surface16 SdlDisplay::beginFrame() {
    return Surface16{m_mode.width, m_mode.height, m_mode.width, std::span<std::uint16_t>(m_frame)};
}

bool SdlDisplay::endFrame() {
    if (m_deviceLost.exchange(false)) {
        // The device took the textures with it: build the renderer anew and drop this frame.
        m_targetsLost.store(false);
        destroyRenderer();
        if (createRenderer().ok()) configureRenderer();
        return false;
    }
    if (m_targetsLost.exchange(false)) return false;
    if (!m_renderer || !m_texture) return false;
    if (!upload()) return false;
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(m_renderer);
    const SDL_Rect whole{0, 0, m_mode.width, m_mode.height};
    if (SDL_RenderCopy(m_renderer, m_texture, nullptr, m_mode.fullScreen ? nullptr : &whole) != 0)
        return false;
    SDL_RenderPresent(m_renderer);
    return true;
}

bool SdlDisplay::upload() {
    if (m_expand.empty()) m_expand = expansionTable(m_format);
    void* pixels = nullptr;
    int pitchBytes = 0;
    if (SDL_LockTexture(m_texture, nullptr, &pixels, &pitchBytes) != 0) return false;
    const std::size_t width = static_cast<std::size_t>(m_mode.width);
    auto* base = static_cast<std::uint8_t*>(pixels);
    for (std::int32_t y = 0; y < m_mode.height; ++y) {
        // The locked rows are 32-bit pixels on SDL's own pitch.
        auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * pitchBytes);
        const std::uint16_t* in = m_frame.data() + static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) out[x] = m_expand[in[x]];
    }
    SDL_UnlockTexture(m_texture);
    return true;
}

void SdlDisplay::windowToFrame(int x, int y, std::int32_t* frameX, std::int32_t* frameY) const {
    if (!m_mode.fullScreen || !m_renderer) {
        *frameX = x, *frameY = y;
        return;
    }
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(m_renderer, x, y, &lx, &ly);
    *frameX = static_cast<std::int32_t>(std::floor(lx));
    *frameY = static_cast<std::int32_t>(std::floor(ly));
}

}  // namespace plat::sdl

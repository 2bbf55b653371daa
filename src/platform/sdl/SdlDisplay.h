// Presenting frames through an SDL renderer: the 16-bit frame widened into a streaming
// texture, window or desktop full screen, and lost renderers reported as lost frames.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "platform/Display.h"
#include "platform/Window.h"

namespace plat::sdl {

class SdlDisplay final : public Display {
public:
    // A renderer for `window` and a frame of width x height in windowed mode.
    static velmor::Result<std::unique_ptr<SdlDisplay>> create(SDL_Window* window, std::int32_t width,
                                                              std::int32_t height);
    // Use create(): the display needs its renderer before it can be used.
    explicit SdlDisplay(SDL_Window* window) : m_window(window) {}
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    int desktopBitsPerPixel() const override;
    Size desktopSize() const override;
    DisplayMode setMode(DisplayMode wanted) override;
    DisplayMode mode() const override { return m_mode; }
    Surface16 beginFrame() override;
    bool endFrame() override;
    PixelFormat format() const override { return m_format; }
    void setFormat(PixelFormat format) override;

    SDL_Renderer* renderer() const { return m_renderer; }
    // Window coordinates to frame coordinates (they differ only in full screen, where the
    // frame is scaled to the desktop).
    void windowToFrame(int x, int y, std::int32_t* frameX, std::int32_t* frameY) const;

private:
    velmor::Status createRenderer();
    velmor::Status createTexture();
    void destroyRenderer();
    // Widens the frame into the texture.
    bool upload();
    // Sizes the frame (cleared) and the texture and sets how the frame maps to the window.
    void applyMode(DisplayMode mode);
    // The texture and the frame's place in the window, for the current mode.
    void configureRenderer();
    // The largest frame the renderer can show that fits the desktop.
    Size largestFrame() const;
    static int onEvent(void* self, SDL_Event* event);

    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    // The frame lives in our memory, not in a locked texture, so that it keeps its pixels
    // from one frame to the next the way a locked surface does.
    std::vector<std::uint16_t> m_frame;
    DisplayMode m_mode;
    PixelFormat m_format = PixelFormat::RGB555;
    std::vector<std::uint32_t> m_expand;  // 16-bit colour in m_format -> XRGB8888
    // Set from SDL's event watch, which runs on whichever thread queues the event.
    std::atomic<bool> m_targetsLost{false};
    std::atomic<bool> m_deviceLost{false};
};

}  // namespace plat::sdl

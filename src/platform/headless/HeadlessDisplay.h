// The display of the headless backend: frames go to memory, where tests read them back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Display.h"
#include "platform/Window.h"

namespace plat {

class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(Size windowSize);

    int desktopBitsPerPixel() const override { return m_desktopBits; }
    Size desktopSize() const override { return m_desktopSize; }
    DisplayMode setMode(DisplayMode wanted) override;
    DisplayMode mode() const override { return m_mode; }
    Surface16 beginFrame() override;
    bool endFrame() override;
    PixelFormat format() const override { return m_format; }
    void setFormat(PixelFormat format) override { m_format = format; }

    // The window's client size: the mode's size while windowed, kept for later in full screen.
    void setWindowSize(Size size);
    Size windowSize() const { return m_windowSize; }

    // For tests: the last frame that endFrame() showed (pitch == width; empty before the first).
    Surface16 lastFrame();
    PixelFormat lastFrameFormat() const { return m_lastFormat; }
    // The next endFrame() reports a lost frame and shows nothing.
    void failNextPresent() { m_failNext = true; }
    std::uint32_t presentCount() const { return m_presentCount; }
    std::uint32_t lostCount() const { return m_lostCount; }
    // What the colour-mode check sees (16 unless a test says otherwise).
    void setDesktopBitsPerPixel(int bits) { m_desktopBits = bits; }
    // The pretend screen's size (1024x768 unless a test says otherwise).
    void setDesktopSize(Size size) { m_desktopSize = size; }
    // The full-screen sizes the pretend screen accepts (by default 640x480, 800x600, 1024x768).
    void setFullScreenSizes(std::vector<Size> sizes) { m_fullScreenSizes = std::move(sizes); }

private:
    bool acceptsFullScreen(Size size) const;

    DisplayMode m_mode;
    Size m_windowSize;
    PixelFormat m_format = PixelFormat::RGB555;
    PixelFormat m_lastFormat = PixelFormat::RGB555;
    std::vector<std::uint16_t> m_frame;
    std::vector<std::uint16_t> m_last;
    Size m_lastSize;
    std::vector<Size> m_fullScreenSizes{{640, 480}, {800, 600}, {1024, 768}};
    bool m_failNext = false;
    std::uint32_t m_presentCount = 0;
    std::uint32_t m_lostCount = 0;
    int m_desktopBits = 16;
    Size m_desktopSize{1024, 768};
};

}  // namespace plat

// The headless display: modes with the full-screen fallbacks, frames kept in memory.
#include "platform/headless/HeadlessDisplay.h"

#include <algorithm>

namespace plat {
namespace {
// Keeps a current mode and two pixel buffers, one being drawn and one last shown. setMode()
// settles the size, beginFrame() hands out a cleared buffer of that size, and endFrame() turns it
// into the picture lastFrame() returns. A width or height of zero or less counts as no pixels, so
// beginFrame() then gives an empty surface.
std::size_t PixelCount(Size size) {
    if (size.width <= 0 || size.height <= 0) return 0;
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
}
}  // namespace

HeadlessDisplay::HeadlessDisplay(Size windowSize) : m_windowSize(windowSize) {
    m_mode = {windowSize.width, windowSize.height, false};
}

void HeadlessDisplay::setWindowSize(Size size) {
    m_windowSize = size;
    if (!m_mode.fullScreen) m_mode = {size.width, size.height, false};
}

bool HeadlessDisplay::acceptsFullScreen(Size size) const {
    return std::any_of(m_fullScreenSizes.begin(), m_fullScreenSizes.end(),
                       [&](Size s) { return s.width == size.width && s.height == size.height; });
}

DisplayMode HeadlessDisplay::setMode(DisplayMode wanted) {
    if (!wanted.fullScreen) {
        m_windowSize = {wanted.width, wanted.height};
        m_mode = {wanted.width, wanted.height, false};
        return m_mode;
    }
    // The candidates are tried in the order given and the first accepted size wins, so the result
    // may differ from `wanted`.
    for (DisplayMode tried : fullScreenTries(wanted)) {
        if (acceptsFullScreen({tried.width, tried.height})) {
            m_mode = tried;
            return m_mode;
        }
    }
    // No full-screen mode took: the window stays as it was.
    m_mode = {m_windowSize.width, m_windowSize.height, false};
    return m_mode;
}

Surface16 HeadlessDisplay::beginFrame() {
    Size size{m_mode.width, m_mode.height};
    m_frame.assign(PixelCount(size), 0);
    if (m_frame.empty()) return {};
    return {size.width, size.height, size.width, std::span<std::uint16_t>(m_frame)};
}

bool HeadlessDisplay::endFrame() {
    if (m_failNext) {
        m_failNext = false;
        ++m_lostCount;
        return false;
    }
    // Swapping avoids a copy and gives the older picture's storage to m_frame. Each endFrame()
    // therefore needs its own beginFrame(), or that older picture would come back.
    m_last.swap(m_frame);
    m_lastSize = m_last.empty() ? Size{} : Size{m_mode.width, m_mode.height};
    m_lastFormat = m_format;
    ++m_presentCount;
    return true;
}

Surface16 HeadlessDisplay::lastFrame() {
    if (m_last.empty()) return {};
    return {m_lastSize.width, m_lastSize.height, m_lastSize.width, std::span<std::uint16_t>(m_last)};
}

}  // namespace plat

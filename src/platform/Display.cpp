// The portable half of presenting: undoing the ring offset and converting to the frame's format.
#include "platform/Display.h"

#include <algorithm>
#include <cstring>

namespace plat {

bool Display::present(const Surface16& ring, std::uint32_t start) {
    Surface16 frame = beginFrame();
    if (frame.pixels.empty() || ring.pitch <= 0 || ring.height <= 0) return endFrame();
    const std::size_t total = static_cast<std::size_t>(ring.pitch) * static_cast<std::size_t>(ring.height);
    if (ring.pixels.size() < total) return endFrame();
    const std::int32_t width = std::min(frame.width, ring.width);
    const std::int32_t height = std::min(frame.height, ring.height);
    const bool convert = format() == PixelFormat::RGB565;
    start %= total;
    for (std::int32_t r = 0; r < height; ++r) {
        std::uint16_t* out = frame.pixels.data() + static_cast<std::size_t>(r) * frame.pitch;
        std::size_t index = (static_cast<std::size_t>(r) * ring.pitch + start) % total;
        // A row may cross the end of the ring once: copy it as at most two runs.
        std::int32_t done = 0;
        while (done < width) {
            std::size_t run = std::min<std::size_t>(width - done, total - index);
            const std::uint16_t* in = ring.pixels.data() + index;
            if (convert) {
                for (std::size_t i = 0; i < run; ++i) out[done + i] = rgb555To565(in[i]);
            } else {
                std::memcpy(out + done, in, run * sizeof(std::uint16_t));
            }
            done += static_cast<std::int32_t>(run);
            index = (index + run) % total;
        }
    }
    return endFrame();
}

std::vector<DisplayMode> fullScreenTries(DisplayMode wanted) {
    std::vector<DisplayMode> tries{{wanted.width, wanted.height, true}};
    // A size the screen refuses falls back straight to 640x480, the size every screen has.
    const DisplayMode fallback{640, 480, true};
    const bool smaller = fallback.width <= wanted.width && fallback.height <= wanted.height &&
                         (fallback.width != wanted.width || fallback.height != wanted.height);
    if (smaller) tries.push_back(fallback);
    return tries;
}

}  // namespace plat

// The frame the gump manager draws over a 640 x 480 back buffer, taken where the cursor would
// be drawn (after every gump, before the saves go back): what the screen shows.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/CGumpManager.h"

namespace testsupport {

// Empty when the back buffer is not a plain 640 x 480 one.
inline std::vector<std::uint16_t> DrawnScreen() {
    std::vector<std::uint16_t> pixels;
    GraphicManagerHooks().drawCursor = [&] {
        const BackBuffer& b = GraphicManager::Buffer();
        if (b.pitch == 640 && b.ringOffset == 0 && b.pixels.size() >= std::size_t{640} * 480)
            pixels.assign(b.pixels.begin(), b.pixels.begin() + 640 * 480);
    };
    CGumpManager::DrawAllGumps({0, 0, CGumpManager::WindowWidth(), CGumpManager::WindowHeight()}, true);
    GraphicManagerHooks().drawCursor = nullptr;
    return pixels;
}

}  // namespace testsupport

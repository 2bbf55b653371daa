// The check of the tests that show a headless frame in an SDL window on a private X server:
// the window shows the picture pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "XvfbWindow.h"
#include "shared/base/render/DisplayWindow.h"
#include "support/harness/Png.h"

namespace velmor::test {

// Opens the window, makes it the one the display presents into while `present` runs (the
// X server may need a few frames) and expects the server to show `expected`.
inline void ExpectSdlWindowShows(const velmor::harness::RgbImage& expected, const std::function<void()>& present) {
    std::vector<Rgb8> wanted;
    wanted.reserve(expected.pixels.size());
    for (const auto& p : expected.pixels) wanted.push_back({p.r, p.g, p.b});

    XvfbWindow screen;
    std::string why;
    ASSERT_TRUE(screen.open(expected.width, expected.height, &why)) << why;
    plat::Window* before = DisplayWindow().window;
    DisplayWindow().window = screen.window();
    const std::vector<Rgb8> shown = screen.showUntil(present, wanted, &why);
    DisplayWindow().window = before;
    screen.close();

    ASSERT_EQ(shown.size(), wanted.size()) << why;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!(shown[i] == wanted[i]) && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i % static_cast<std::size_t>(expected.width) << ","
                          << i / static_cast<std::size_t>(expected.width) << " differs";
    EXPECT_EQ(wrong, 0u);
}

}  // namespace velmor::test

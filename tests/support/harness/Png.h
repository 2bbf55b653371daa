// PNG pictures of 16-bit frames, so that a test can leave a frame behind to look at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "platform/Display.h"
#include "support/harness/PixelProbe.h"

namespace velmor::harness {

// An 8-bit RGB picture, rows top to bottom.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Rgb> pixels;  // width * height

    Rgb at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The surface in 8-bit RGB, each channel expanded as toRgb() does.
RgbImage toRgbImage(const plat::Surface16& surface, plat::PixelFormat format = plat::PixelFormat::RGB555);

velmor::Status writePng(const std::string& path, const plat::Surface16& surface,
                        plat::PixelFormat format = plat::PixelFormat::RGB555);
velmor::Status writePng(const std::string& path, const RgbImage& image);
velmor::Result<RgbImage> readPng(const std::string& path);

// Where a test leaves a picture named `name`.png: $VELMOR_FRAME_DIR when set, else the
// current folder (ctest's working folder in the build tree). The name is kept to one plain
// file name.
std::string frameDumpPath(std::string_view name);

}  // namespace velmor::harness

// PNG writing and reading through libpng's simplified interface.
#include "support/harness/Png.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velmor::harness {

// Carries 16-bit frames to PNG files and back by way of an 8-bit RGB picture. A surface is packed
// without its row padding, expanded pixel by pixel, then flattened to three bytes a pixel for
// libpng; reading runs the last step backwards. A surface whose buffer is too short becomes an
// empty picture, which the writer refuses with an error, so the failure surfaces there.
RgbImage toRgbImage(const plat::Surface16& surface, plat::PixelFormat format) {
    RgbImage image;
    std::vector<std::uint16_t> packed = packedPixels(surface);
    if (packed.size() != static_cast<std::size_t>(std::max(surface.width, 0)) * std::max(surface.height, 0))
        return image;
    image.width = surface.width;
    image.height = surface.height;
    image.pixels.reserve(packed.size());
    for (std::uint16_t pixel : packed) image.pixels.push_back(toRgb(pixel, format));
    return image;
}

velmor::Status writePng(const std::string& path, const RgbImage& image) {
    // libpng trusts the given width and height when it reads the buffer, so the pixel count must
    // match them exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        return velmor::MakeError("no picture to write to " + path);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (const Rgb& c : image.pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    png_image png;
    // The simplified interface needs a zeroed structure with its version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are tightly packed.
    if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr))
        return velmor::MakeError("cannot write " + path + ": " + png.message);
    return {};
}

velmor::Status writePng(const std::string& path, const plat::Surface16& surface, plat::PixelFormat format) {
    return writePng(path, toRgbImage(surface, format));
}

velmor::Result<RgbImage> readPng(const std::string& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return velmor::MakeError("cannot read " + path + ": " + png.message);
    // Must be set between the two read calls: the first fills in the file's own format, and
    // PNG_IMAGE_SIZE works from this field, here giving 3 bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        // The message is an array inside `png` itself, so it can still be read after the free.
        return velmor::MakeError("cannot decode " + path + ": " + png.message);
    }
    RgbImage image;
    image.width = static_cast<std::int32_t>(png.width);
    image.height = static_cast<std::int32_t>(png.height);
    image.pixels.reserve(bytes.size() / 3);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        image.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return image;
}

// Every character other than ASCII letters, digits, '-' and '_' becomes '_', so "a/b.c" ends as
// a_b_c.png and cannot leave the folder. Names differing only in replaced characters share one
// path.
std::string frameDumpPath(std::string_view name) {
    std::string clean;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_';
        clean.push_back(plain ? c : '_');
    }
    const char* dir = std::getenv("VELMOR_FRAME_DIR");
    std::string folder = dir != nullptr && dir[0] != '\0' ? dir : ".";
    return folder + "/" + clean + ".png";
}

}  // namespace velmor::harness

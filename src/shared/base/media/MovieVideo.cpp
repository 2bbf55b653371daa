// The movie's frame surfaces, colour tables, presenting, and the palette kinds 1 and 2.
#include "shared/base/media/MovieVideo.h"

#include <algorithm>
#include <cmath>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/MovieBits.h"

namespace {

// Decodes movie frames into a 16-bit surface and hands that surface to a present callback.
// MovieVideoInit comes first and sets the pixel layout and colour tables; MovieDecodeFrame then
// checks the size, remakes the surfaces if needed and picks the decoder for the kind. Kinds 1 and
// 2 work on two 8-bit images held in the video state, a key image being needed before a delta, and
// WriteVqFrame turns the result into pixels through the palette. MoviePresentFrame shows the
// current surface, and MovieSwapFrames exchanges it with the previous one.
std::uint32_t Pack(const MoviePixelLayout& layout, std::int32_t r, std::int32_t g, std::int32_t b) {
    const std::int32_t c[3] = {r, g, b};
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i)
        pixel |= static_cast<std::uint32_t>(std::clamp(c[i], 0, 255) >> (8 - layout.bits[i]))
                 << layout.shift[i];
    return pixel;
}

// One field's share of a signed 8-bit-scale contribution, rounded to its width.
std::int32_t FieldShare(const MoviePixelLayout& layout, int component, double value) {
    // One step of a 5-bit field is worth 8 on the 8-bit scale, so a value of 20 gives 2.5, rounded
    // to 3, and -20 gives -3.
    const double step = static_cast<double>(1 << (8 - layout.bits[component]));
    // Multiplied into place rather than shifted, because the share may be negative.
    // MovieColourVariant0 adds it to a packed pixel, where it lowers its own field as long as that
    // field stays at zero or above.
    return static_cast<std::int32_t>(std::lround(value / step)) * (1 << layout.shift[component]);
}

void MakeSurface(MovieFrameSurface& surface, std::int32_t width, std::int32_t height) {
    surface.width = width;
    surface.height = height;
    // The pitch counts pixels, not bytes: rows follow each other without padding.
    surface.pitch = width;
    surface.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

// Returns false so that a decoder can log and leave in one return statement.
bool RefuseFrame(const char* why, std::int32_t kind) {
    QZReport::warning("MovieDecodeFrame: a frame of kind %d is refused: %s.\n", kind, why);
    return false;
}

bool ValidSide(std::int32_t side) {
    return side > 0 && side <= kMovieMaxFrameSide;
}

// Writes the 8-bit image through the palette pixels into the current surface.
void WriteVqFrame(MovieContext& context, MovieParams& params) {
    MovieVideoState& v = context.video;
    const std::vector<std::uint8_t>& image = v.images[static_cast<std::size_t>(v.currentImage)];
    // With double width the surface has two columns per image column; MovieDecodeFrame sized it by
    // the same flag, so the two must agree.
    const bool pairs = (params.flags & MovieFlag::DoubleWidth) != 0;
    for (std::int32_t y = 0; y < v.imageHeight; ++y) {
        const std::uint8_t* in = image.data() + static_cast<std::size_t>(y) * v.imageWidth;
        std::span<std::uint16_t> row = params.current.Row(y);
        if (pairs) {
            for (std::int32_t x = 0; x < v.imageWidth; ++x) {
                // The low half is the left pixel and the high half the right one.
                // MovieDecodeVqKeyFrame stored the colour in both, so one lookup fills two
                // columns.
                const std::uint32_t pair = v.palettePixels[in[x]];
                row[2 * static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(pair);
                row[2 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint16_t>(pair >> 16);
            }
        } else {
            for (std::int32_t x = 0; x < v.imageWidth; ++x)
                row[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(v.palettePixels[in[x]]);
        }
    }
}

}  // namespace

// Formats other than RGB565 keep the layout's default field widths and shifts.
MoviePixelLayout MovieLayoutOf(plat::PixelFormat format) {
    MoviePixelLayout layout;
    if (format == plat::PixelFormat::RGB565) {
        layout.bits = {5, 6, 5};
        layout.shift = {11, 5, 0};
    }
    return layout;
}

// Fills the tables of both colour variants for the layout already set in the video state.
// Brightness enters only the luma table of variant 1; the variant 0 tables do not use it.
void MovieBuildColourTables(MovieVideoState& video, std::int32_t brightness) {
    MovieVideoState::Colours& t = video.colours;
    const MoviePixelLayout& layout = video.layout;
    for (std::int32_t i = 0; i < 128; ++i) {
        // The table is indexed by the low 7 bits of a signed sample, so the upper half stands for
        // negatives: index 127 is -1 and index 64 is -64.
        const std::int32_t value = i >= 64 ? i - 128 : i;  // the 7-bit sample
        // Maps -64..63 onto the odd values 1..255, so no grey needs clamping at either end.
        const std::int32_t grey = 2 * value + 129;
        const std::size_t at = static_cast<std::size_t>(i);
        t.grey[at] = Pack(layout, grey, grey, grey);
        // The second pixel of a pair rounds where the first cuts.
        std::uint32_t second = 0;
        for (int c = 0; c < 3; ++c) {
            // Half a step of the field: 4 for 5 bits. A grey of 13 is cut to 13 >> 3 = 1 for the
            // first pixel but becomes 17 >> 3 = 2 for the second.
            const std::int32_t half = (1 << (8 - layout.bits[c])) / 2;
            second |= static_cast<std::uint32_t>(std::min(grey + half, 255) >> (8 - layout.bits[c]))
                      << layout.shift[c];
        }
        t.greySecond[at] = second;
        const double k = 2.0 * value + 1.0;
        // Cb touches only green and blue, Cr only red and green. Each entry sums two shares in
        // packed form, so one addition later adjusts both fields.
        t.cbPart[at] = FieldShare(layout, 1, -0.344 * k) + FieldShare(layout, 2, 1.772 * k);
        t.crPart[at] = FieldShare(layout, 0, 1.402 * k) + FieldShare(layout, 1, -0.714 * k);
        t.cbPartSecond[at] = t.cbPart[at];
        t.crPartSecond[at] = t.crPart[at];
    }
    // Variant 1: index = 8-bit luma + chroma offset (in luma steps) + 128, saturated by the table.
    for (int c = 0; c < 3; ++c) {
        for (std::int32_t i = 0; i < 512; ++i) {
            // The 128 undoes the bias that keeps the index from going negative, and 16 is the
            // black level. Luma 235 without chroma is index 363: 1.164 * 219 = 254.9, stored as
            // 255 at brightness 100.
            const double value = 1.164 * static_cast<double>(i - 128 - 16) * brightness / 100.0;
            t.lumaTable[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        }
    }
    for (std::int32_t i = 0; i < 256; ++i) {
        const double chroma = static_cast<double>(i - 128);
        const std::size_t at = static_cast<std::size_t>(i);
        // Divided by 1.164 because the offset is added to the index before the luma table
        // multiplies by 1.164. Chroma 100 above the middle gives 1.596 * 100 / 1.164, or 137 luma
        // steps for red.
        t.crToR[at] = static_cast<std::int32_t>(std::lround(1.596 * chroma / 1.164));
        t.cbToG[at] = static_cast<std::int32_t>(std::lround(-0.391 * chroma / 1.164));
        t.crToG[at] = static_cast<std::int32_t>(std::lround(-0.813 * chroma / 1.164));
        t.cbToB[at] = static_cast<std::int32_t>(std::lround(2.018 * chroma / 1.164));
    }
    t.built = true;
}

std::uint16_t MovieColourVariant0(const MovieVideoState& video, std::int32_t y, std::int32_t cb,
                                  std::int32_t cr, bool second) {
    const MovieVideoState::Colours& t = video.colours;
    // Masking gives a negative sample its place in the upper half of the tables: -1 & 127 is 127.
    const std::size_t yi = static_cast<std::size_t>(y & 127), bi = static_cast<std::size_t>(cb & 127),
                      ri = static_cast<std::size_t>(cr & 127);
    // The sum is not saturated: the tables keep in range what real pictures hold.
    const std::int32_t sum =
        second ? static_cast<std::int32_t>(t.greySecond[yi]) + t.cbPartSecond[bi] + t.crPartSecond[ri]
               : static_cast<std::int32_t>(t.grey[yi]) + t.cbPart[bi] + t.crPart[ri];
    return static_cast<std::uint16_t>(sum);
}

std::uint16_t MovieColourVariant1(const MovieVideoState& video, std::int32_t y, std::int32_t cb,
                                  std::int32_t cr, bool second) {
    const MovieVideoState::Colours& t = video.colours;
    const MoviePixelLayout& layout = video.layout;
    // The 7-bit sample becomes an 8-bit one around 128, so 0 gives 128. The clamps keep samples
    // outside 7 bits from indexing past the chroma tables.
    const std::int32_t luma = std::clamp(2 * y + 128, 0, 255);
    const std::size_t cbi = static_cast<std::size_t>(std::clamp(2 * cb + 128, 0, 255));
    const std::size_t cri = static_cast<std::size_t>(std::clamp(2 * cr + 128, 0, 255));
    const std::int32_t index[3] = {luma + 128 + t.crToR[cri], luma + 128 + t.cbToG[cbi] + t.crToG[cri],
                                   luma + 128 + t.cbToB[cbi]};
    std::uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) {
        std::int32_t value =
            t.lumaTable[static_cast<std::size_t>(c)][static_cast<std::size_t>(std::clamp(index[c], 0, 511))];
        // The second pixel adds half a field step before the cut, capped at 255 so that the field
        // cannot overflow into its neighbour.
        if (second) value = std::min(255, value + (1 << (8 - layout.bits[c])) / 2);
        pixel |= static_cast<std::uint32_t>(value >> (8 - layout.bits[c])) << layout.shift[c];
    }
    return static_cast<std::uint16_t>(pixel);
}

void MovieVideoInit(MovieContext& context, MovieParams& params) {
    params.current = {};
    params.previous = {};
    context.screenWidth = params.screenWidth;
    context.screenHeight = params.screenHeight;
    MovieVideoState& v = context.video;
    // A fresh state also forgets any key image, so a delta frame is refused until a new key frame
    // arrives. The layout is set after this reset and before the tables, which are packed with it.
    v = MovieVideoState{};
    v.layout = MovieLayoutOf(params.format);
    params.brightness = 100;
    MovieBuildColourTables(v, params.brightness);
    v.released = false;
}

// Header errors and short input leave through TRY. Each command may copy a few literals and then a
// back-reference, in that order, so the reference can reach the literals just copied. The loop
// ends only at a command of 0xFC or above, or at an error.
velmor::Result<std::size_t> MovieLz77Decompress(std::span<const std::uint8_t> input,
                                                std::span<std::uint8_t> output) {
    velmor::ByteReader reader(input);
    const std::uint8_t first = TRY(reader.readU8());
    TRY(reader.skip(1));
    if (first & 1) TRY(reader.skip(3));
    const auto sizeBytes = TRY(reader.readBytes(3));
    // Bytes 01 2C 00 give 0x012C00 = 76800, the pixel count of a 320 by 240 image.
    const std::size_t size = (static_cast<std::size_t>(sizeBytes[0]) << 16) |
                             (static_cast<std::size_t>(sizeBytes[1]) << 8) | sizeBytes[2];
    if (size > output.size()) return velmor::MakeError("the image is larger than its frame");
    std::size_t out = 0;
    const auto literals = [&](std::size_t count) -> velmor::Status {
        // Since out never passes size, the subtraction cannot wrap; comparing this way also avoids
        // adding to out before the check.
        if (count > size - out) return velmor::MakeError("literals past the image's end");
        const auto bytes = TRY(reader.readBytes(count));
        std::copy(bytes.begin(), bytes.end(), output.begin() + static_cast<std::ptrdiff_t>(out));
        out += count;
        return {};
    };
    const auto reference = [&](std::size_t length, std::size_t offset) -> velmor::Status {
        // Offset 1 is the byte written last, so a reference with offset 1 repeats that byte. The
        // commands add 1 to the coded offset, which rules out 0.
        if (offset > out) return velmor::MakeError("a reference before the image's start");
        if (length > size - out) return velmor::MakeError("a reference past the image's end");
        // Byte by byte: a reference may overlap what it writes.
        for (std::size_t i = 0; i < length; ++i, ++out) output[out] = output[out - offset];
        return {};
    };
    for (;;) {
        const std::uint8_t b0 = TRY(reader.readU8());
        // Two bytes: 0 to 3 literals, length 3 to 10, offset 1 to 1024. For 0x25 0x10 that is 1
        // literal, then 4 bytes from 256 + 16 + 1 = 273 back.
        if (b0 < 0x80) {
            const std::uint8_t b1 = TRY(reader.readU8());
            TRY(literals(b0 & 3));
            TRY(reference(((b0 >> 2) & 7) + 3, ((b0 & 0x60) << 3) + b1 + 1));
        } else if (b0 < 0xC0) {
            // Both operands are read before the literals, which follow the whole command in the
            // stream. This form reaches lengths 4 to 67 and offsets up to 16384.
            const std::uint8_t b1 = TRY(reader.readU8()), b2 = TRY(reader.readU8());
            TRY(literals(b1 >> 6));
            TRY(reference((b0 & 0x3F) + 4, ((b1 & 0x3F) << 8) + b2 + 1));
        } else if (b0 < 0xE0) {
            // The longest form: lengths 5 to 1028, with bit 4 of the first byte as the 17th offset
            // bit, for offsets up to 131072.
            const std::uint8_t b1 = TRY(reader.readU8()), b2 = TRY(reader.readU8()),
                               b3 = TRY(reader.readU8());
            TRY(literals(b0 & 3));
            TRY(reference(((b0 & 0x0C) << 6) + b3 + 5, ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1));
        } else if (b0 < 0xFC) {
            // Literals alone, in fours: 0xE0 copies 4 bytes and 0xFB copies 112.
            TRY(literals(((b0 & 0x1F) + 1) * 4));
        } else {
            TRY(literals(b0 & 3));
            return out;
        }
    }
}

bool MovieDecodeVqKeyFrame(MovieContext& context, MovieParams& params,
                           std::span<const std::uint8_t> payload) {
    MovieVideoState& v = context.video;
    velmor::ByteReader reader(payload);
    (void)reader.skip(6);
    const auto count = reader.readU16LE();
    if (!count || !reader.skip(4)) return RefuseFrame("its header is cut short", 1);
    if (*count > 256) return RefuseFrame("its palette has more than 256 colours", 1);
    const auto colours = reader.readBytes(static_cast<std::size_t>(*count) * 3);
    if (!colours) return RefuseFrame("its palette is cut short", 1);
    // Brightness is a percentage applied here, to the palette itself: 200 at 150 percent is 300,
    // capped at 255. Entries past the count keep their earlier colours.
    for (std::size_t i = 0; i < colours->size(); ++i)
        v.palette[i] = static_cast<std::uint8_t>(std::min(255, (*colours)[i] * params.brightness / 100));

    const std::int32_t width = params.movieWidth, height = params.movieHeight;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Buffers are rounded up to 16 bytes, so 100 by 75 = 7500 pixels take 7504. Only the exact
    // pixel count is offered to the decompressor.
    const std::size_t rounded = (pixels + 15) & ~std::size_t{15};
    // A changed size remakes both images, so that a later delta finds its reference and its target
    // equally large.
    if (v.imageWidth != width || v.imageHeight != height || v.images[0].size() != rounded) {
        for (auto& image : v.images) image.assign(rounded, 0);
        v.imageWidth = width;
        v.imageHeight = height;
        v.currentImage = 0;
    }
    std::vector<std::uint8_t>& image = v.images[static_cast<std::size_t>(v.currentImage)];
    const auto unpacked = MovieLz77Decompress(reader.rest(), std::span(image).first(pixels));
    if (!unpacked) return RefuseFrame(unpacked.error().message.c_str(), 1);
    v.haveKeyImage = true;

    const bool pairs = (params.flags & MovieFlag::DoubleWidth) != 0;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::uint32_t pixel =
            Pack(v.layout, v.palette[3 * i], v.palette[3 * i + 1], v.palette[3 * i + 2]);
        // Delta frames carry no palette and go on using these pixels. For double width the colour
        // sits in both halves: 0xF800 becomes 0xF800F800.
        v.palettePixels[i] = pairs ? (pixel | pixel << 16) : pixel;
    }
    WriteVqFrame(context, params);
    return true;
}

bool MovieDecodeVqDeltaFrame(MovieContext& context, MovieParams& params,
                             std::span<const std::uint8_t> payload) {
    MovieVideoState& v = context.video;
    if (!v.haveKeyImage) return RefuseFrame("no key image came before it", 2);
    velmor::ByteReader reader(payload);
    // The declarators run in stream order: vector count, full patterns, four-colour patterns, then
    // bits per block index. Reordering them would swap the counts.
    const auto m = reader.readU16LE(), f = reader.readU16LE(), c = reader.readU16LE(), k = reader.readU16LE();
    if (!m || !f || !c || !k || !reader.skip(4)) return RefuseFrame("its header is cut short", 2);
    if (*k > 25) return RefuseFrame("its block indexes are wider than 25 bits", 2);
    const std::int32_t width = v.imageWidth, height = v.imageHeight;

    // Vectors: 2m signed 10-bit values, least significant bit first.
    const std::size_t vectorBytes = (static_cast<std::size_t>(*m) * 20 + 31) / 32 * 4;
    const auto vectorData = reader.readBytes(vectorBytes);
    if (!vectorData) return RefuseFrame("its vectors are cut short", 2);
    v.motionX.resize(*m);
    v.motionY.resize(*m);
    LsbBits vectors(*vectorData);
    for (std::size_t i = 0; i < *m; ++i) {
        std::uint32_t x = 0, y = 0;
        (void)vectors.Read(10, x);
        (void)vectors.Read(10, y);
        // Values from 512 up are negative in 10-bit two's complement: 1023 is -1 and 512 is -512.
        v.motionX[i] = x >= 512 ? static_cast<std::int32_t>(x) - 1024 : static_cast<std::int32_t>(x);
        v.motionY[i] = y >= 512 ? static_cast<std::int32_t>(y) - 1024 : static_cast<std::int32_t>(y);
    }
    // Patterns: the full ones, then the four-colour ones made full.
    const std::size_t patternCount = static_cast<std::size_t>(*f) + *c;
    v.patterns.resize(patternCount * 16);
    const auto full = reader.readBytes(static_cast<std::size_t>(*f) * 16);
    if (!full) return RefuseFrame("its patterns are cut short", 2);
    std::copy(full->begin(), full->end(), v.patterns.begin());
    for (std::size_t p = 0; p < *c; ++p) {
        const auto colours = reader.readBytes(4);
        const auto mask = reader.readU32LE();
        if (!colours || !mask) return RefuseFrame("its four-colour patterns are cut short", 2);
        std::uint8_t* out = v.patterns.data() + (*f + p) * 16;
        // Two bits choose each pixel's colour, the first pixel in the top two. A mask of
        // 0x1B000000 gives the first four pixels colours 0, 1, 2 and 3.
        for (std::uint32_t i = 0; i < 16; ++i) out[i] = (*colours)[(*mask >> (30 - 2 * i)) & 3];
    }

    // The last image becomes the reference; the other buffer receives the new one.
    v.currentImage ^= 1;
    const std::vector<std::uint8_t>& reference = v.images[static_cast<std::size_t>(v.currentImage ^ 1)];
    std::vector<std::uint8_t>& image = v.images[static_cast<std::size_t>(v.currentImage)];
    LsbBits indexes(reader.rest());
    const std::int32_t blocksAcross = (width + 3) / 4, blocksDown = (height + 3) / 4;
    for (std::int32_t by = 0; by < blocksDown; ++by) {
        for (std::int32_t bx = 0; bx < blocksAcross; ++bx) {
            std::uint32_t e = 0;
            // With zero index bits nothing is read and every block uses entry 0.
            if (*k > 0 && !indexes.Read(*k, e)) return RefuseFrame("its block indexes are cut short", 2);
            const std::int32_t x0 = bx * 4, y0 = by * 4;
            // Blocks on the right and bottom edges are cropped: at width 322 the last of 81 blocks
            // starts at 320 and is 2 wide. The cropped size also serves the vector check below.
            const std::int32_t w = std::min(4, width - x0), h = std::min(4, height - y0);
            // One index space covers both lists: values below the vector count are motion copies,
            // the rest count into the patterns, full ones first.
            if (e < *m) {
                const std::int32_t sx = x0 + v.motionX[e], sy = y0 + v.motionY[e];
                if (sx < 0 || sy < 0 || sx + w > width || sy + h > height)
                    return RefuseFrame("a vector points outside the image", 2);
                for (std::int32_t y = 0; y < h; ++y)
                    for (std::int32_t x = 0; x < w; ++x)
                        image[static_cast<std::size_t>(y0 + y) * width + x0 + x] =
                            reference[static_cast<std::size_t>(sy + y) * width + sx + x];
            } else {
                const std::size_t pattern = e - *m;
                if (pattern >= patternCount) return RefuseFrame("a block index is past the pattern list", 2);
                const std::uint8_t* in = v.patterns.data() + pattern * 16;
                for (std::int32_t y = 0; y < h; ++y)
                    for (std::int32_t x = 0; x < w; ++x)
                        image[static_cast<std::size_t>(y0 + y) * width + x0 + x] = in[y * 4 + x];
            }
        }
    }
    WriteVqFrame(context, params);
    return true;
}

bool MovieDecodeFrame(MovieContext& context, MovieParams& params, std::span<const std::uint8_t> payload,
                      std::int32_t kind) {
    MovieVideoState& v = context.video;
    // This reader only peeks at the size; the decoder gets the whole payload and reads from its
    // start again.
    velmor::ByteReader header(payload);
    std::int32_t width = params.movieWidth, height = params.movieHeight;
    if (kind == 1) {
        const auto w = header.readU16LE(), h = header.readU16LE();
        if (!w || !h) return RefuseFrame("its header is cut short", kind);
        width = *w, height = *h;
    } else if (kind == 3 || kind == 4) {
        const auto w = header.readI16LE(), h = header.readI16LE();
        if (!w || !h) return RefuseFrame("its header is cut short", kind);
        width = *w, height = *h;
    } else if (kind == 2) {
        if (!v.haveKeyImage) return RefuseFrame("no key image came before it", kind);
        width = v.imageWidth, height = v.imageHeight;
    } else {
        return RefuseFrame("the kind is unknown", kind);
    }
    // Checked before anything is allocated. The signed sizes of kinds 3 and 4 can be negative and
    // are refused here too.
    if (!ValidSide(width) || !ValidSide(height)) return RefuseFrame("its size is out of range", kind);
    params.movieWidth = width;
    params.movieHeight = height;
    if (!v.colours.built) MovieBuildColourTables(v, params.brightness);

    // The surfaces are made at the first frame and again whenever the size changes.
    const std::int32_t surfaceWidth = (params.flags & MovieFlag::DoubleWidth) ? 2 * width : width;
    // Both surfaces are compared because MovieSwapFrames trades them; remaking them clears their
    // pixels.
    if (params.current.width != surfaceWidth || params.current.height != height || !params.current.Exists() ||
        params.previous.width != surfaceWidth || params.previous.height != height) {
        MakeSurface(params.current, surfaceWidth, height);
        MakeSurface(params.previous, surfaceWidth, height);
    }
    switch (kind) {
        case 1:
            return MovieDecodeVqKeyFrame(context, params, payload);
        case 2:
            return MovieDecodeVqDeltaFrame(context, params, payload);
        case 3:
            return MovieDecodeDctFrame(context, params, payload);
        default:
            return MovieDecodeMpegFrame(context, params, payload);
    }
}

std::vector<MovieBlit> MoviePresentBlits(const MovieParams& params) {
    std::vector<MovieBlit> blits;
    const std::int32_t width = params.current.width;  // already doubled with double width
    const std::int32_t lines = params.current.height;
    const bool doubled = (params.flags & MovieFlag::LineDouble) != 0;
    const std::int32_t shownHeight = doubled ? 2 * lines : lines;
    std::int32_t x = 0, y = 0;
    if (params.flags & MovieFlag::CentreX) x = (params.screenWidth - width) / 2;
    if (params.flags & MovieFlag::CentreY) y = (params.screenHeight - shownHeight) / 2;
    if (params.flags & MovieFlag::AddXOffset) x += params.xOffset;
    if (params.flags & MovieFlag::AddYOffset) y += params.yOffset;
    if (doubled) {
        // Every frame line on its own screen line; the lines between stay as they are.
        blits.reserve(static_cast<std::size_t>(lines));
        for (std::int32_t i = 0; i < lines; ++i) blits.push_back({i, 1, x, y + 2 * i});
    } else {
        blits.push_back({0, lines, x, y});
    }
    return blits;
}

void MoviePresentFrame(MovieContext&, MovieParams& params) {
    // Without a surface or a callback there is nothing to show, and the call does nothing.
    if (!params.current.Exists() || !params.present) return;
    const std::vector<MovieBlit> blits = MoviePresentBlits(params);
    params.present(params.current, blits);
}

// Kinds 1 and 2 are unaffected by what the swapped-in surface holds, since WriteVqFrame rewrites
// every row from its own 8-bit image.
void MovieSwapFrames(MovieParams& params) {
    std::swap(params.current, params.previous);
}

void MovieVideoRelease(MovieContext& context, MovieParams& params) {
    params.current = {};
    params.previous = {};
    context.video = MovieVideoState{};
}

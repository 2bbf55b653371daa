// Test-data writer for art.
#include "support/datagen/Art.h"

#include "support/datagen/CursorArt.h"

#include <algorithm>

#include "core/ByteReader.h"

namespace datagen {

// Runs go into a writer of their own because the row table comes before them in the item, yet its
// entries are known only once the rows are encoded. The final order is a zero 32-bit word, width,
// height, one start per row, then the runs.
std::vector<std::uint8_t> EncodeRleArt(const Picture& picture) {
    velmor::ByteWriter runs;
    std::vector<std::uint16_t> rowStarts;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        if (runs.size() / 2 > 0xFFFF) return {};  // the row table holds 16-bit word positions
        rowStarts.push_back(static_cast<std::uint16_t>(runs.size() / 2));
        std::int32_t x = 0, lastEnd = 0;
        while (x < picture.width) {
            if (picture.at(x, y) == 0) {
                ++x;
                continue;
            }
            std::int32_t end = x;
            while (end < picture.width && picture.at(end, y) != 0) ++end;
            // The first word is the gap since the previous run's end, not a column. In a row with
            // ink at columns 2..4 and 7..8, the pairs are 2, 3 and then 2, 2, each followed by its
            // pixels.
            runs.u16le(static_cast<std::uint16_t>(x - lastEnd));
            runs.u16le(static_cast<std::uint16_t>(end - x));
            for (std::int32_t i = x; i < end; ++i) runs.u16le(picture.at(i, y));
            lastEnd = x = end;
        }
        // A wholly transparent row still gets this pair, so each row takes at least two words.
        // Transparent pixels after the last run are not written.
        runs.u16le(0);
        runs.u16le(0);
    }
    velmor::ByteWriter item;
    item.u32le(0);
    item.u16le(static_cast<std::uint16_t>(picture.width));
    item.u16le(static_cast<std::uint16_t>(picture.height));
    for (auto start : rowStarts) item.u16le(start);
    item.bytes(runs.span());
    return item.take();
}

// Row 0 covers columns 21..22 and each row down to 21 gains one on either side; rows 22..43 mirror
// this. The widest rows span 0..43, so an x outside the box gives false without a check of its
// own.
bool LandCovers(std::int32_t x, std::int32_t y) {
    if (y < 0 || y >= 44) return false;
    if (y <= 21) return x >= 21 - y && x <= 22 + y;
    return x >= y - 22 && x <= 65 - y;
}

// Only the covered pixels are written, with no header, so a reader needs the same LandCovers order
// to place them. The picture must be at least 44 x 44, as at() checks no bounds.
std::vector<std::uint8_t> EncodeLandArt(const Picture& picture) {
    velmor::ByteWriter out;
    for (std::int32_t y = 0; y < 44; ++y)
        for (std::int32_t x = 0; x < 44; ++x)
            if (LandCovers(x, y)) out.u16le(picture.at(x, y));
    return out.take();
}

Picture GreyRampShape(std::int32_t width, std::int32_t height) {
    Picture p{width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width * height), 0)};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const bool corner = (x < 2 || x >= width - 2) && (y < 2 || y >= height - 2);
            const bool hole =
                x >= width / 3 && x < width - width / 3 && y >= height / 3 && y < height - height / 3;
            if (corner || hole) continue;
            // Levels start at 1 because 0 would be transparent. At width 20, column 0 gets 1 and
            // column 19 gets 31; the max() avoids a division by zero at width 1.
            const std::uint32_t level = 1 + static_cast<std::uint32_t>(x * 30 / std::max(width - 1, 1));
            p.pixels[static_cast<std::size_t>(y * width + x)] = Grey555(level);
        }
    }
    return p;
}

Picture ColouredGreyShape(std::int32_t width, std::int32_t height) {
    Picture p{width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width * height), 0)};
    const std::int32_t cx = width / 2, cy = height / 2, radius = std::min(width, height) / 2;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy > radius * radius) continue;
            const std::uint32_t level = 4 + static_cast<std::uint32_t>(y * 27 / std::max(height - 1, 1));
            // Level is at least 4 while green and blue stay at 2, so no pixel of the right half
            // has three equal channels.
            p.pixels[static_cast<std::size_t>(y * width + x)] = x < cx ? Grey555(level) : Rgb555(level, 2, 2);
        }
    }
    return p;
}

Picture LandPattern(std::uint16_t light, std::uint16_t dark) {
    Picture p{44, 44, std::vector<std::uint16_t>(44 * 44, 0)};
    for (std::int32_t y = 0; y < 44; ++y) {
        for (std::int32_t x = 0; x < 44; ++x) {
            if (!LandCovers(x, y)) continue;
            // Looking left and right is enough, since the outline consists of the two end pixels
            // of each row.
            const bool border = !LandCovers(x - 1, y) || !LandCovers(x + 1, y);
            p.pixels[static_cast<std::size_t>(y * 44 + x)] =
                border ? Rgb555(31, 31, 0) : (((x / 4) + (y / 4)) % 2 ? light : dark);
        }
    }
    return p;
}

IndexedFile WriteArt(const Install& install, std::span<const Item> items) {
    return WriteIndexed(install, kFileArtIdx, items);
}

std::vector<Item> SampleArtItems() {
    Picture splash{12, 10, std::vector<std::uint16_t>(120, 0)};
    // Doubling the vertical term flattens the splash: ink reaches columns 1..11 but only rows
    // 2..8.
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            if ((x - 6) * (x - 6) + (y - 5) * (y - 5) * 2 < 30)
                splash.pixels[y * 12 + x] = Rgb555(16 + y, 2, 1);
    constexpr std::int32_t kItem = 0x4000;
    return {
        {0, EncodeLandArt(LandPattern(Rgb555(6, 20, 4), Rgb555(4, 14, 3))), 0},
        {1, EncodeLandArt(LandPattern(Rgb555(28, 24, 14), Rgb555(24, 20, 11))), 0},
        {2, EncodeLandArt(LandPattern(Rgb555(4, 10, 28), Rgb555(3, 7, 22))), 0},
        {kItem + 1, EncodeRleArt(GreyRampShape(20, 30)), 0},
        {kItem + 2, EncodeRleArt(ColouredGreyShape(24, 24)), 0},
        {kItem + 3, EncodeRleArt(splash), 0},
        {kItem + 4, EncodeRleArt(GreyRampShape(10, 90)), 0},
    };
}

void WriteSampleArt(const Install& install) {
    auto items = SampleArtItems();
    // Cursor ids start at 0x6053, above the last sample item, so the list stays in ascending
    // order. Everything goes out in one WriteArt call because each call replaces the files.
    for (Item& cursor : SampleCursorArtItems()) items.push_back(std::move(cursor));
    WriteArt(install, items);
}

}  // namespace datagen

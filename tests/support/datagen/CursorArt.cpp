// The sample cursor art: grey shapes with green hot-spot markers.
#include "support/datagen/CursorArt.h"

#include <cmath>

namespace datagen {
namespace {

constexpr std::uint16_t kMarker = 0x03E0;
constexpr std::int32_t kSize = 21;  // odd: the pictures keep an even width of 20

enum class Shape { Arrow, Pointer, Hand, Target, Hourglass };

// Kind of each art within one set of 23 (kinds 0..7 arrows, 16 spare arrow, 17-18 the pointer's
// two arts, then a hand, the target, the hourglass and two hands).
Shape ShapeOf(std::int32_t inSet) {
    if (inSet < 9) return Shape::Arrow;
    if (inSet < 11) return Shape::Pointer;
    if (inSet == 11) return Shape::Hand;
    if (inSet == 12) return Shape::Target;
    if (inSet == 13) return Shape::Hourglass;
    return Shape::Hand;
}

std::uint16_t Level(std::int32_t x, std::int32_t y, bool war) {
    // Brighter towards the top-left; the war set is a little darker.
    const std::int32_t level = 31 - (x + y) / 3 - (war ? 4 : 0);
    return Grey555(static_cast<std::uint32_t>(level < 6 ? 6 : level));
}

bool Covers(Shape shape, std::int32_t direction, std::int32_t x, std::int32_t y) {
    const double cx = 10, cy = 10, dx = x - cx, dy = y - cy;
    switch (shape) {
        case Shape::Arrow: {
            // An arrow pointing up, turned by 45 degrees per direction (0 points up and right,
            // as the world's north does on the screen).
            const double a = -(direction * 45.0 + 45.0) * 3.14159265358979 / 180.0;
            const double u = dx * std::cos(a) - dy * std::sin(a);
            const double v = dx * std::sin(a) + dy * std::cos(a);
            if (v >= -8 && v <= -1 && std::abs(u) <= (v + 9) * 0.9) return true;  // head
            return v > -1 && v <= 7 && std::abs(u) <= 2;                          // shaft
        }
        case Shape::Pointer:
            return x >= 1 && y >= 1 && x <= y && x + y <= 24 && !(x > 6 && y < 12 && x > y - 3);
        case Shape::Hand:
            return (y >= 9 && y <= 19 && x >= 4 && x <= 16) ||
                   (y >= 2 && y < 9 && x >= 4 && x <= 16 && x % 3 != 0);
        case Shape::Target: {
            const double r = std::sqrt(dx * dx + dy * dy);
            return (r >= 6.5 && r <= 8.5) || (x == 10 && y >= 2) || (y == 10 && x >= 2);
        }
        case Shape::Hourglass:
            return y >= 2 && y <= 18 && std::abs(dx) <= std::abs(dy) * 0.8 + 1;
    }
    return false;
}

}  // namespace

CursorShape SampleCursorShape(std::int32_t index) {
    const bool war = index < 23;
    const std::int32_t inSet = war ? index : index - 23;
    const Shape shape = ShapeOf(inSet);
    CursorShape out;
    out.picture = Picture{kSize, kSize, std::vector<std::uint16_t>(kSize * kSize, 0)};
    for (std::int32_t y = 1; y < kSize; ++y)
        for (std::int32_t x = 1; x < kSize - 1; ++x)
            if (Covers(shape, inSet % 8, x, y)) out.picture.pixels[y * kSize + x] = Level(x, y, war);
    switch (shape) {
        case Shape::Pointer:
            out.hotX = 1, out.hotY = 1;
            break;
        case Shape::Hand:
            out.hotX = 6, out.hotY = 2;
            break;
        default:
            out.hotX = 10, out.hotY = 10;
            break;
    }
    // The spare arrow keeps no marker: its hot spot is (0, 0).
    if (inSet != 8) {
        out.picture.pixels[out.hotX] = kMarker;
        out.picture.pixels[out.hotY * kSize] = kMarker;
    }
    return out;
}

std::vector<Item> SampleCursorArtItems() {
    std::vector<Item> items;
    for (std::int32_t i = 0; i < kCursorArtIds; ++i)
        items.push_back({kFirstCursorArtId + i, EncodeRleArt(SampleCursorShape(i).picture), 0});
    return items;
}

}  // namespace datagen

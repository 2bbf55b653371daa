#include "support/datagen/ItemArt.h"

#include "support/datagen/GumpArt.h"

namespace datagen {
namespace {

std::uint16_t Colour(std::int32_t n) {
    return Rgb555(static_cast<std::uint8_t>(6 + n % 19), static_cast<std::uint8_t>(6 + (n / 5) % 19),
                  static_cast<std::uint8_t>(6 + (n / 11) % 19));
}

// A transparent width x height picture with the box [x0, x1) x [y0, y1) in `colour`.
Picture Region(std::int32_t width, std::int32_t height, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, std::uint16_t colour) {
    Picture p{width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width * height), 0)};
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) p.pixels[static_cast<std::size_t>(y * width + x)] = colour;
    return p;
}

// A container's panel: a notch of 12 x 12 transparent pixels in its top-right corner, which a
// press passes through to what lies under the window.
Picture ContainerShape(std::int32_t width, std::int32_t height, std::uint16_t colour) {
    Picture p = PanelShape(width, height, colour);
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = width - 12; x < width; ++x)
            p.pixels[static_cast<std::size_t>(y * width + x)] = 0;
    return p;
}

constexpr std::int32_t kDollW = 190, kDollH = 240;

}  // namespace

std::uint16_t ContainerArtColour(std::int32_t art) {
    return Rgb555(static_cast<std::uint8_t>(12 + art % 9), static_cast<std::uint8_t>(8 + art % 5), 6);
}

std::vector<Item> PaperdollWornArtItems() {
    struct Piece {
        std::int32_t animation, x0, y0, x1, y1;
    };
    // The shirt, cloak, helmet, boots, sword, torch, skirt, the other skirt and the robe.
    constexpr Piece pieces[] = {{420, 50, 60, 140, 120},  {421, 40, 55, 150, 200},  {422, 75, 12, 115, 45},
                                {423, 60, 212, 130, 238}, {611, 150, 80, 160, 180}, {577, 28, 90, 38, 150},
                                {538, 55, 120, 135, 180}, {986, 55, 120, 135, 175}, {430, 50, 55, 140, 215}};
    std::vector<Item> items;
    for (const Piece& p : pieces)
        items.push_back(GumpArtItem(50000 + p.animation,
                                    Region(kDollW, kDollH, p.x0, p.y0, p.x1, p.y1, Colour(p.animation))));
    items.push_back(GumpArtItem(60000 + 420, Region(kDollW, kDollH, 56, 62, 134, 118, Rgb555(28, 12, 20))));
    return items;
}

std::vector<Item> ItemWindowArtItems() {
    std::vector<Item> items;
    // Containers: the animated one (9) with its two lids (69, 70), the table's arts 60-81, the
    // backpack's minimised picture (80), the boards 2330 and 2350, and the board pieces
    // 2331-2349 (items 13700-13718 drawn as gump art).
    // Each art reaches 14 pixels past the right and bottom of its item area.
    struct Size {
        std::int32_t art, width, height;
    };
    constexpr Size sizes[] = {{9, 138, 210},  {60, 200, 173}, {61, 151, 142}, {62, 156, 162}, {63, 196, 137},
                              {64, 166, 139}, {65, 159, 130}, {66, 176, 192}, {67, 198, 138}, {68, 184, 114},
                              {71, 162, 152}, {72, 168, 108}, {73, 176, 192}, {74, 176, 192}, {75, 198, 138},
                              {76, 210, 198}, {77, 154, 82},  {78, 210, 166}, {79, 210, 166}, {81, 168, 108}};
    for (const Size& size : sizes)
        items.push_back(
            GumpArtItem(size.art, ContainerShape(size.width, size.height, ContainerArtColour(size.art))));
    items.push_back(GumpArtItem(69, RingShape(24, 20, Rgb555(28, 20, 6))));
    items.push_back(GumpArtItem(70, RingShape(24, 20, Rgb555(20, 28, 6))));
    items.push_back(GumpArtItem(80, ButtonShape(30, 20, Rgb555(16, 12, 6))));
    items.push_back(GumpArtItem(2330, ContainerShape(282, 230, ContainerArtColour(2330))));
    items.push_back(GumpArtItem(2350, ContainerShape(282, 210, ContainerArtColour(2350))));
    for (std::int32_t n = 2331; n <= 2349; ++n) items.push_back(GumpArtItem(n, RingShape(16, 16, Colour(n))));
    // The paperdoll: the own and another's background, the profile and party icon, the button
    // rows (three forms each, 2003-2029 and 2031-2033), the minimised picture, the bodies.
    items.push_back(GumpArtItem(2000, PanelShape(262, 324, Rgb555(20, 18, 12))));
    items.push_back(GumpArtItem(2001, PanelShape(262, 324, Rgb555(16, 16, 16))));
    items.push_back(GumpArtItem(2002, ButtonShape(20, 20, Rgb555(26, 22, 6))));
    for (std::int32_t n = 2003; n <= 2033; ++n)
        if (n != 2030) items.push_back(GumpArtItem(n, ButtonShape(60, 22, Colour(n))));
    items.push_back(GumpArtItem(2030, PanelShape(100, 24, Rgb555(20, 18, 12))));
    items.push_back(GumpArtItem(12, Region(kDollW, kDollH, 65, 10, 125, 238, Rgb555(28, 22, 16))));
    items.push_back(GumpArtItem(13, Region(kDollW, kDollH, 68, 10, 122, 238, Rgb555(30, 22, 18))));
    items.push_back(GumpArtItem(50987, Region(kDollW, kDollH, 60, 10, 130, 238, Rgb555(12, 12, 12))));
    for (Item& worn : PaperdollWornArtItems()) items.push_back(std::move(worn));
    // The status window and bars: the full window, the player's, another's and the war bar,
    // the empty, filled, poisoned and yellow strips, the party bar's strips, the party buttons.
    items.push_back(GumpArtItem(2050, PanelShape(262, 150, Rgb555(18, 16, 10))));
    items.push_back(GumpArtItem(2051, PanelShape(150, 60, Rgb555(10, 14, 18))));
    items.push_back(GumpArtItem(2052, PanelShape(150, 60, Rgb555(14, 10, 18))));
    items.push_back(GumpArtItem(2055, PanelShape(150, 60, Rgb555(22, 8, 8))));
    items.push_back(GumpArtItem(2053, SolidShape(109, 11, Rgb555(8, 8, 8))));
    items.push_back(GumpArtItem(2054, SolidShape(109, 11, Rgb555(8, 10, 28))));
    items.push_back(GumpArtItem(2056, SolidShape(109, 11, Rgb555(8, 26, 8))));
    items.push_back(GumpArtItem(2057, SolidShape(109, 11, Rgb555(28, 26, 6))));
    items.push_back(GumpArtItem(40, SolidShape(109, 11, Rgb555(6, 6, 6))));
    items.push_back(GumpArtItem(41, SolidShape(109, 11, Rgb555(24, 24, 24))));
    for (std::int32_t n = 2360; n <= 2362; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(12, 12, Colour(n))));
    // The amount chooser and its OK button (2076, its hover form, is the sample's), and the
    // target bar with its strip.
    items.push_back(GumpArtItem(2140, PanelShape(229, 60, Rgb555(22, 20, 14))));
    items.push_back(GumpArtItem(2141, ButtonShape(30, 20, Rgb555(10, 20, 10))));
    items.push_back(GumpArtItem(2142, ButtonShape(30, 20, Rgb555(10, 26, 10))));
    items.push_back(GumpArtItem(4200, PanelShape(40, 10, Rgb555(16, 16, 16))));
    items.push_back(GumpArtItem(4201, SolidShape(34, 6, Rgb555(31, 31, 31))));
    return items;
}

}  // namespace datagen

#include "support/datagen/TradeArt.h"

#include "support/datagen/GumpArt.h"

namespace datagen {

std::uint16_t ShopWindowColour() {
    return Rgb555(20, 14, 6);
}
std::uint16_t BillWindowColour() {
    return Rgb555(24, 22, 14);
}
std::uint16_t TradeWindowColour() {
    return Rgb555(12, 16, 10);
}
std::uint16_t BookWindowColour() {
    return Rgb555(26, 24, 18);
}
std::uint16_t SpellbookWindowColour() {
    return Rgb555(14, 8, 18);
}

std::vector<Item> TradeWindowArtItems() {
    std::vector<Item> items;
    const auto colour = [](std::int32_t n) {
        return Rgb555(static_cast<std::uint8_t>(5 + n % 21), static_cast<std::uint8_t>(5 + (n / 3) % 21),
                      static_cast<std::uint8_t>(5 + (n / 13) % 21));
    };
    // The shop (buy 2160, sell 2162) with its list separators 57-59, and the bill (buy 2161,
    // sell 2163): the shop's list runs down to the thumb's track end at 254, the bill's
    // signature line lies at 194.
    items.push_back(GumpArtItem(2160, PanelShape(260, 280, ShopWindowColour())));
    items.push_back(GumpArtItem(2162, PanelShape(260, 280, Rgb555(16, 14, 10))));
    items.push_back(GumpArtItem(2161, PanelShape(260, 230, BillWindowColour())));
    items.push_back(GumpArtItem(2163, PanelShape(260, 230, Rgb555(22, 24, 16))));
    items.push_back(GumpArtItem(57, SolidShape(194, 2, Rgb555(10, 6, 2))));
    items.push_back(GumpArtItem(58, SolidShape(194, 2, Rgb555(12, 8, 4))));
    items.push_back(GumpArtItem(59, SolidShape(194, 2, Rgb555(14, 10, 6))));
    // The trade window, its accept toggle (off 2151, on 2153, with the hover arts 2152 and
    // 2154) and the container boxes of both sides.
    items.push_back(GumpArtItem(2150, PanelShape(290, 200, TradeWindowColour())));
    for (std::int32_t n = 2151; n <= 2154; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(22, 22, colour(n))));
    items.push_back(GumpArtItem(82, RingShape(96, 80, Rgb555(8, 10, 6))));
    // The book's spread and its two corners.
    items.push_back(GumpArtItem(510, PanelShape(400, 240, BookWindowColour())));
    items.push_back(GumpArtItem(511, ButtonShape(30, 30, colour(511))));
    items.push_back(GumpArtItem(512, ButtonShape(30, 30, colour(512))));
    // The spellbook: its spread, the bookmarks 2221-2224, the circle tabs 2225-2232, the
    // minimised book 2234, the corners 2235/2236 and the 64 spell icons 2240-2303.
    items.push_back(GumpArtItem(2220, PanelShape(380, 200, SpellbookWindowColour())));
    for (std::int32_t n = 2221; n <= 2224; ++n)
        items.push_back(GumpArtItem(n, SolidShape(16, 24, colour(n))));
    for (std::int32_t n = 2225; n <= 2232; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(30, 20, colour(n))));
    items.push_back(GumpArtItem(2233, SolidShape(16, 16, colour(2233))));
    items.push_back(GumpArtItem(2234, PanelShape(40, 30, Rgb555(18, 10, 22))));
    items.push_back(GumpArtItem(2235, ButtonShape(20, 20, colour(2235))));
    items.push_back(GumpArtItem(2236, ButtonShape(20, 20, colour(2236))));
    for (std::int32_t n = 2240; n <= 2303; ++n)
        items.push_back(GumpArtItem(n, PanelShape(37, 40, colour(n))));
    return items;
}

}  // namespace datagen

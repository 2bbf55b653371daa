/*
 * Builds a list of small generated gump pictures, each paired with its gump number through
 * GumpArtItem. Most take their colour from that number, while a few have a fixed one. The list is
 * only returned here, so writing it to an install is left to the caller.
 */
#include "support/datagen/CommunityArt.h"

#include "support/datagen/GumpArt.h"

namespace datagen {

std::vector<Item> CommunityWindowArtItems() {
    std::vector<Item> items;
    // Each channel stays within 4..26, so no result is 0, the transparent value. Red follows n %
    // 23, which makes neighbouring numbers differ: 2081 gives (15, 25, 7) and 2082 gives (16, 25,
    // 8).
    const auto colour = [](std::int32_t n) {
        return Rgb555(static_cast<std::uint8_t>(4 + n % 23), static_cast<std::uint8_t>(4 + (n / 7) % 23),
                      static_cast<std::uint8_t>(4 + (n / 3) % 23));
    };
    // The board and its lines.
    items.push_back(GumpArtItem(2170, PanelShape(400, 360, Rgb555(18, 14, 8))));
    items.push_back(GumpArtItem(2088, ButtonShape(14, 16, colour(2088))));
    items.push_back(GumpArtItem(5401, PanelShape(14, 14, colour(5401))));
    items.push_back(GumpArtItem(5411, ButtonShape(12, 12, colour(5411))));
    // These two rings share one size, so their fixed red and green are what tells them apart.
    items.push_back(GumpArtItem(55, RingShape(12, 12, Rgb555(31, 8, 8))));
    items.push_back(GumpArtItem(56, RingShape(12, 12, Rgb555(8, 31, 8))));
    // The scroll the message, profile, journal and tips windows are drawn on, and their parts.
    items.push_back(GumpArtItem(2080, PanelShape(270, 40, Rgb555(24, 22, 14))));
    // Pieces in a numbered range share shape and size and differ by colour alone.
    for (std::int32_t n = 2081; n <= 2083; ++n)
        items.push_back(GumpArtItem(n, PanelShape(270, 30, colour(n))));
    items.push_back(GumpArtItem(2084, ButtonShape(14, 12, colour(2084))));
    items.push_back(GumpArtItem(2085, ButtonShape(14, 12, colour(2085))));
    for (std::int32_t n = 2090; n <= 2096; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(20, 16, colour(n))));
    items.push_back(GumpArtItem(2101, SolidShape(10, 2, colour(2101))));
    for (std::int32_t n = 2179; n <= 2182; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(40, 20, colour(n))));
    items.push_back(GumpArtItem(2516, PanelShape(30, 24, colour(2516))));
    items.push_back(GumpArtItem(31, ButtonShape(14, 16, colour(31))));
    for (std::int32_t n = 92; n <= 97; ++n) items.push_back(GumpArtItem(n, PanelShape(12, 20, colour(n))));
    for (std::int32_t n = 2506; n <= 2511; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(24, 16, colour(n))));
    items.push_back(GumpArtItem(2514, PanelShape(40, 16, colour(2514))));
    items.push_back(GumpArtItem(2515, PanelShape(30, 24, colour(2515))));
    return items;
}

}  // namespace datagen

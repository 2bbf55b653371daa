#include "support/datagen/PartyArt.h"

#include "support/datagen/GumpArt.h"

namespace datagen {

std::uint16_t FightingWindowColour() {
    return Rgb555(10, 8, 18);
}

std::uint16_t FightingThumbColour() {
    return Rgb555(30, 30, 4);
}

std::vector<Item> PartyWindowArtItems() {
    std::vector<Item> items;
    const auto colour = [](std::int32_t n) {
        return Rgb555(static_cast<std::uint8_t>(6 + n % 19), static_cast<std::uint8_t>(6 + (n / 5) % 19),
                      static_cast<std::uint8_t>(6 + (n / 11) % 19));
    };
    // The manifest: the loot check box (4002 off, 4009 on), the add, leave, kick and tell
    // buttons in their normal, hover and pressed arts.
    items.push_back(GumpArtItem(4002, RingShape(16, 16, Rgb555(28, 28, 28))));
    for (std::int32_t n : {4008, 4009, 4010, 4014, 4015, 4016, 4017, 4018, 4019, 4029, 4030, 4031})
        items.push_back(GumpArtItem(n, ButtonShape(20, 20, colour(n))));
    // The fighting-style window: its picture, the two toggles' three arts each, the thumb and
    // its hover art, four buttons' three arts each, and the minimised picture.
    items.push_back(GumpArtItem(2110, PanelShape(290, 210, FightingWindowColour())));
    for (std::int32_t n = 2111; n <= 2116; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(56, 20, colour(n))));
    items.push_back(GumpArtItem(2117, SolidShape(10, 14, FightingThumbColour())));
    items.push_back(GumpArtItem(2118, SolidShape(10, 14, Rgb555(31, 16, 4))));
    for (std::int32_t n = 2119; n <= 2130; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(52, 22, colour(n))));
    items.push_back(GumpArtItem(2131, RingShape(40, 30, Rgb555(24, 4, 24))));
    return items;
}

}  // namespace datagen

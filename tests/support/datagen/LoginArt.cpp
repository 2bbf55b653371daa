// Test-data writer for the login screens' arts and "credits.dat".
#include "LoginArt.h"

#include "Art.h"
#include "GumpArt.h"

namespace datagen {

namespace {
// Collects the gump art items of the login screens in one list and supplies a small credits text,
// written byte for byte. Single pictures get their shape and colour by hand, while runs of
// consecutive numbers go through a helper that derives the colour from the number.
void AddRange(std::vector<Item>& items, std::int32_t first, std::int32_t last, std::int32_t w,
              std::int32_t h) {
    // Each channel lands in 4..27 and the last one steps with the number, so up to 24 neighbours
    // have different colours; 5507 gives (9, 13, 15). A range whose last number is below its first
    // adds nothing.
    for (std::int32_t n = first; n <= last; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(w, h,
                                                   Rgb555(static_cast<std::uint32_t>(n * 7 % 24 + 4),
                                                          static_cast<std::uint32_t>(n * 3 % 24 + 4),
                                                          static_cast<std::uint32_t>(n % 24 + 4)))));
}
}  // namespace

std::vector<Item> LoginScreenArtItems() {
    std::vector<Item> items;
    items.push_back(GumpArtItem(3604, PanelShape(64, 64, Rgb555(4, 6, 10))));
    items.push_back(GumpArtItem(5500, RingShape(640, 480, Rgb555(20, 16, 6))));
    items.push_back(GumpArtItem(5536, PanelShape(200, 40, Rgb555(24, 20, 8))));
    items.push_back(GumpArtItem(1040, SolidShape(4, 4, Rgb555(1, 1, 1))));
    // One step in the last channel sets this art apart from 1040, which has the same shape and
    // size.
    items.push_back(GumpArtItem(1100, SolidShape(4, 4, Rgb555(1, 1, 2))));
    items.push_back(GumpArtItem(1418, PanelShape(120, 90, Rgb555(8, 20, 12))));
    for (const Item& piece : FrameArtItems(5054, 12, 20, false)) items.push_back(piece);
    AddRange(items, 5507, 5529, 40, 20);   // the side buttons
    AddRange(items, 5530, 5535, 60, 24);   // delete and new
    AddRange(items, 5537, 5542, 24, 24);   // back and next
    AddRange(items, 2360, 2362, 10, 10);   // the sort marks
    AddRange(items, 2363, 2371, 100, 20);  // the sort buttons
    // A range of a single number, used so that the colour is derived too; 1418 is set by hand
    // above.
    AddRange(items, 1417, 1417, 60, 40);
    AddRange(items, 5608, 5610, 20, 20);
    items.push_back(GumpArtItem(1140, PanelShape(320, 240, Rgb555(10, 8, 16))));
    AddRange(items, 1141, 1143, 200, 24);
    AddRange(items, 1144, 1149, 60, 22);
    AddRange(items, 210, 211, 16, 16);
    items.push_back(GumpArtItem(1280, PanelShape(640, 480, Rgb555(2, 2, 8))));
    return items;
}

std::string SampleCreditsText() {
    return "! defaultcolor #FFFFFF defaultfont 0 song 1 song 2\n"
           "Velmor Online\n"
           "! color #FF0000 font 1\n"
           "Red line\n"
           "\n"
           "Last\n";
}

void WriteSampleCredits(const Install& install) {
    const std::string text = SampleCreditsText();
    install.writeFile("credits.dat", std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace datagen

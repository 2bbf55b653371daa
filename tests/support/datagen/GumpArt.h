// Test-data writer for gump art ("gumpidx.mul"/"gumpart.mul"): the stored format, generated
// shapes a test can recognise (panels, bevelled buttons, nine-piece frames, ornaments, bars),
// the sample arts and a table of broken items.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Art.h"
#include "IndexedFiles.h"
#include "Install.h"

namespace datagen {

// The item of a picture: height u32 row offsets (in 32-bit words from the item's start), then
// each row as u32 runs of colour | length << 16, equal neighbours in one run.
std::vector<std::uint8_t> EncodeGumpArt(const Picture& picture);
// The index extra of a picture: width << 16 | height.
constexpr std::int32_t GumpArtExtra(std::int32_t width, std::int32_t height) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(width) << 16 |
                                     static_cast<std::uint32_t>(height));
}
Item GumpArtItem(std::int32_t number, const Picture& picture);

// Generated shapes:
// - SolidShape: every pixel `colour`;
// - PanelShape: `colour` with a one-pixel bevel (lighter top and left, darker bottom and right);
// - ButtonShape: a panel whose four corner pixels are transparent;
// - MarkedPiece: `colour` with its top-left pixel the mark colour (white), so a test can find
//   where a frame piece was put;
// - RingShape: a frame of `colour` two pixels wide around a transparent middle.
Picture SolidShape(std::int32_t width, std::int32_t height, std::uint16_t colour);
Picture PanelShape(std::int32_t width, std::int32_t height, std::uint16_t colour);
Picture ButtonShape(std::int32_t width, std::int32_t height, std::uint16_t colour);
Picture MarkedPiece(std::int32_t width, std::int32_t height, std::uint16_t colour);
Picture RingShape(std::int32_t width, std::int32_t height, std::uint16_t colour);
constexpr std::uint16_t kPieceMark = 0x7FFF;

// The colour of piece k (0..8) of the frame whose first art is `first`: distinct for every
// piece and frame, never 0 or the mark.
std::uint16_t FramePieceColour(std::int32_t first, std::int32_t k);
// The nine pieces of a frame from `first` on: corners corner x corner, edges `edge` long, the
// centre edge x edge; with ornaments, the pairs first + 11 .. first + 18 (12 x 6 and 6 x 12).
std::vector<Item> FrameArtItems(std::int32_t first, std::int32_t corner, std::int32_t edge, bool ornaments);
// A three-piece bar: ends end x height, the middle piece middle x height.
std::vector<Item> BarArtItems(std::int32_t first, std::int32_t end, std::int32_t middle, std::int32_t height);
// The chat windows' art: 2642 and 2643 (the minimised picture), 2700-2715 (borders, grips, buttons).
std::vector<Item> ChatArtItems();

// The messenger's art: the minimised icons 4000 (unread mail) and 4001 as rings in their
// colours, and the word buttons 4002-4031 (50 x 16, up, hover and down: they fit the bottom
// border of the sample frame and a 150-pixel dialog has room for two) with their words drawn
// in the sample Unicode font. Its window frame is the sample's 2600 frame, its boxes' 3500, its
// toggle 210/211.
std::vector<Item> MessengerArtItems();
std::uint16_t MessengerIconColour(bool unread);
Picture WordButtonShape(std::int32_t width, std::int32_t height, std::uint16_t colour, std::string_view word,
                        std::uint16_t ink);

// The tooltip frame 3000-3008 at the sizes the box expects (else the centre one pixel wider),
// each piece solid in its own colour. The sample's 3000 frame is a general one.
std::vector<Item> ToolTipFrameArtItems(bool rightSizes);
std::uint16_t ToolTipPieceColour(std::int32_t k);

// A radar frame, side x side: a diamond whose map window is the placeholder grey 0x0421 inside
// a ring of `colour` three pixels wide; the corners outside it transparent.
Picture RadarFrameShape(std::int32_t side, std::uint16_t colour);
constexpr std::uint16_t kRadarFrameColour = 0x4210;
// The course map window's arts: the frame 5170 with its ornaments, the edit buttons 5016 and
// 5017, the clear button 5018, the pin 5020 (8 x 8 in kCoursePinColour) and the corner art 5021.
std::vector<Item> CourseMapArtItems();
constexpr std::uint16_t kCoursePinColour = 0x001F;
// The pointer arrows 4500-4507 (24 x 24), each pointing its own way in its own colour.
std::vector<Item> PointerArrowItems();
std::uint16_t PointerArrowColour(std::int32_t k);

// Writes "gumpidx.mul" and "gumpart.mul" with these items (replacing what was there).
IndexedFile WriteGumpArt(const Install& install, std::span<const Item> items);

// The sample gump art: frames at 2600 (with ornaments), 3000 and 3500, buttons 1150-1155 and
// 2070-2076, the bar 250-252 and small pieces 253-257, panels 202-249, the options window's
// 5000/5001, the entry frames 2435-2446, and the panels 5009, 5031 and 5109 (5031 is 16 high:
// edit-list rows move by its height and one, the 17 pixels they are placed apart), and the
// pointer arrows 4500-4507, and the wide edit list's 2430/2431 (170 x 240), and the radar
// frames 5010 (256 x 256, a 128 x 128 view) and 5011 (128 x 128).
std::vector<Item> SampleGumpArtItems();
void WriteSampleGumpArt(const Install& install);

// Hostile items, each with what is wrong with it (numbered from `first` on).
struct BrokenGumpArt {
    std::string what;
    Item item;
};
std::vector<BrokenGumpArt> BrokenGumpArtItems(std::int32_t first);

}  // namespace datagen

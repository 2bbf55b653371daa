// Test-data writer for gump art.
#include "GumpArt.h"

#include <algorithm>
#include <cstdlib>

#include "FontsUnicode.h"
#include "LoginArt.h"
#include "NewCharacter.h"
#include "core/ByteReader.h"
#include "support/datagen/CommunityArt.h"
#include "support/datagen/ItemArt.h"
#include "support/datagen/PartyArt.h"
#include "support/datagen/TradeArt.h"

namespace datagen {

namespace {

// Builds 15-bit pictures in memory, encodes them as run-length rows and gathers them into numbered
// item lists for the gump index and data files. A shape function starts from Blank or SolidShape
// and paints over it, so the order of painting decides which colour stays. GumpArtItem then
// encodes the picture and puts its size into the index extra, since the encoded bytes hold no
// width. SampleGumpArtItems joins the lists of the smaller item functions, and WriteGumpArt stores
// a list. Pixel value 0 stands for transparent.
Picture Blank(std::int32_t width, std::int32_t height) {
    return {width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width) * height, 0)};
}

// Pixels lie row by row, so (3, 2) in a picture 10 wide is index 23. Nothing checks the range: an
// x of -1 would reach the end of the row above.
std::uint16_t& At(Picture& p, std::int32_t x, std::int32_t y) {
    return p.pixels[static_cast<std::size_t>(y) * p.width + x];
}

// Shift 10 gives red, 5 green and 0 blue, each 0..31.
std::uint16_t Channel(std::uint16_t colour, int shift) {
    return static_cast<std::uint16_t>((colour >> shift) & 31);
}

// Moves the three channels by the same delta to get a bevel shade. The clamp to 1..30 keeps the
// result from becoming 0, which is transparent, or the white kPieceMark: 28 + 6 gives 30, and 4 -
// 6 gives 1.
std::uint16_t Shift(std::uint16_t colour, int delta) {
    auto move = [&](int shift) {
        return static_cast<std::uint16_t>(
            std::clamp(static_cast<int>(Channel(colour, shift)) + delta, 1, 30));
    };
    return Rgb555(move(10), move(5), move(0));
}

// Takes the list by value so that the items can be moved out of it instead of copied.
void Append(std::vector<Item>& to, std::vector<Item> items) {
    to.insert(to.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

}  // namespace

// Collects the runs first, because the row table that opens the item depends on how many runs each
// row has. SolidShape(4, 2, 0x1234) becomes four words: offsets 2 and 3, then the run 0x00041234
// twice. Transparent pixels are stored as runs of colour 0.
std::vector<std::uint8_t> EncodeGumpArt(const Picture& picture) {
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(picture.height));
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width;) {
            const std::uint16_t colour = picture.at(x, y);
            // The first comparison is of the pixel with itself, so a run is at least 1 long and x
            // moves on. The 0xFFFF limit fits the 16-bit length field; a longer stretch continues
            // in a further run.
            std::int32_t end = x;
            while (end < picture.width && picture.at(end, y) == colour && end - x < 0xFFFF) ++end;
            rows[static_cast<std::size_t>(y)].push_back(colour | static_cast<std::uint32_t>(end - x) << 16);
            x = end;
        }
    }
    velmor::ByteWriter out;
    // The first row begins right after the table, at word `height`, and each later one after the
    // runs of the rows before it.
    std::uint32_t word = static_cast<std::uint32_t>(picture.height);
    for (const auto& row : rows) {
        out.u32le(word);
        word += static_cast<std::uint32_t>(row.size());
    }
    for (const auto& row : rows)
        for (std::uint32_t run : row) out.u32le(run);
    return out.take();
}

// A 4 x 2 picture gets the extra 0x00040002.
Item GumpArtItem(std::int32_t number, const Picture& picture) {
    return {number, EncodeGumpArt(picture), GumpArtExtra(picture.width, picture.height)};
}

Picture SolidShape(std::int32_t width, std::int32_t height, std::uint16_t colour) {
    Picture p = Blank(width, height);
    std::fill(p.pixels.begin(), p.pixels.end(), colour);
    return p;
}

Picture PanelShape(std::int32_t width, std::int32_t height, std::uint16_t colour) {
    Picture p = SolidShape(width, height, colour);
    for (std::int32_t x = 0; x < width; ++x) {
        At(p, x, 0) = Shift(colour, 6);
        At(p, x, height - 1) = Shift(colour, -6);
    }
    // The columns are painted after the rows and so own the corners: the top-right one ends up
    // dark and the bottom-left one light.
    for (std::int32_t y = 0; y < height; ++y) {
        At(p, 0, y) = Shift(colour, 6);
        At(p, width - 1, y) = Shift(colour, -6);
    }
    return p;
}

Picture ButtonShape(std::int32_t width, std::int32_t height, std::uint16_t colour) {
    Picture p = PanelShape(width, height, colour);
    // Has to follow the bevel, which paints the corners too.
    At(p, 0, 0) = At(p, width - 1, 0) = At(p, 0, height - 1) = At(p, width - 1, height - 1) = 0;
    return p;
}

// The mark stands out only if `colour` differs from kPieceMark; the colours passed in this file
// have no channel above 26.
Picture MarkedPiece(std::int32_t width, std::int32_t height, std::uint16_t colour) {
    Picture p = SolidShape(width, height, colour);
    At(p, 0, 0) = kPieceMark;
    return p;
}

// A shape no more than 4 pixels wide or high has no middle and comes out filled.
Picture RingShape(std::int32_t width, std::int32_t height, std::uint16_t colour) {
    Picture p = Blank(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) At(p, x, y) = colour;
    return p;
}

// Each channel is 4 plus a remainder below 23, so it stays in 4..26. The nine pieces of a frame
// have consecutive seeds and therefore different reds. For 2600 and k 0 the seed is 18200, which
// leaves 7, and the colour is (11, 16, 12).
std::uint16_t FramePieceColour(std::int32_t first, std::int32_t k) {
    const auto seed = static_cast<std::uint32_t>(first * 7 + k);
    return Rgb555(4 + seed % 23, 4 + (seed * 5) % 23, 4 + (seed * 11) % 23);
}

std::vector<Item> FrameArtItems(std::int32_t first, std::int32_t corner, std::int32_t edge, bool ornaments) {
    std::vector<Item> items;
    // Piece k stands in row k / 3 and column k % 3; widths follow the column and heights the row.
    // Piece 1 is the top edge (edge x corner), piece 4 the centre.
    const std::int32_t widths[9] = {corner, edge, corner, corner, edge, corner, corner, edge, corner};
    const std::int32_t heights[9] = {corner, corner, corner, edge, edge, edge, corner, corner, corner};
    for (std::int32_t k = 0; k < 9; ++k)
        items.push_back(
            GumpArtItem(first + k, MarkedPiece(widths[k], heights[k], FramePieceColour(first, k))));
    // The numbers first + 9 and first + 10 get no item. For the frame at 2600 the ornaments are
    // 2611..2618.
    if (ornaments) {
        // Top and bottom pairs lie along x, left and right pairs along y.
        for (std::int32_t k : {11, 12, 17, 18})
            items.push_back(GumpArtItem(first + k, ButtonShape(12, 6, Rgb555(31, 24, 0))));
        for (std::int32_t k : {13, 14, 15, 16})
            items.push_back(GumpArtItem(first + k, ButtonShape(6, 12, Rgb555(31, 24, 0))));
    }
    return items;
}

// The left end is mostly red, the middle green and the right end blue, so the two ends can be told
// apart although they are equal in size.
std::vector<Item> BarArtItems(std::int32_t first, std::int32_t end, std::int32_t middle,
                              std::int32_t height) {
    return {GumpArtItem(first, MarkedPiece(end, height, Rgb555(20, 4, 4))),
            GumpArtItem(first + 1, MarkedPiece(middle, height, Rgb555(4, 20, 4))),
            GumpArtItem(first + 2, MarkedPiece(end, height, Rgb555(4, 4, 20)))};
}

// Only the index file is named here: WriteIndexed takes the next entry of the file table as the
// data file.
IndexedFile WriteGumpArt(const Install& install, std::span<const Item> items) {
    return WriteIndexed(install, kFileGumpIdx, items);
}

// Meant for k 0..8, where red climbs from 4 to 20 and blue falls from 20 to 12; the differing reds
// alone keep the pieces apart.
std::uint16_t ToolTipPieceColour(std::int32_t k) {
    return Rgb555(static_cast<std::uint32_t>(4 + 2 * k), 6, static_cast<std::uint32_t>(20 - k));
}

// These numbers are also used by the sample's general 3000 frame. In a joined list the later item
// of a number gets the index record.
std::vector<Item> ToolTipFrameArtItems(bool rightSizes) {
    constexpr std::int32_t kSizes[9][2] = {{4, 4},   {245, 4}, {4, 4},   {4, 244}, {240, 240},
                                           {4, 244}, {4, 4},   {245, 4}, {4, 4}};
    std::vector<Item> items;
    for (std::int32_t k = 0; k < 9; ++k) {
        // With rightSizes false only piece 4 changes, from 240 x 240 to 241 x 240.
        const std::int32_t w = kSizes[k][0] + (rightSizes || k != 4 ? 0 : 1);
        items.push_back(GumpArtItem(3000 + k, SolidShape(w, kSizes[k][1], ToolTipPieceColour(k))));
    }
    return items;
}

// For k 0..7 red runs from 8 to 29 and blue from 24 down to 3, so no arrow has the colour of the
// piece mark.
std::uint16_t PointerArrowColour(std::int32_t k) {
    return Rgb555(static_cast<std::uint16_t>(8 + 3 * k), 31, static_cast<std::uint16_t>(24 - 3 * k));
}

Picture RadarFrameShape(std::int32_t side, std::uint16_t colour) {
    Picture p = Blank(side, side);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) {
            // Distance from the centre in half pixels.
            const std::int32_t d = std::abs(2 * x + 1 - side) + std::abs(2 * y + 1 - side);
            // For an even side d is even, so the ring takes the three values side - 4, side - 2
            // and side. With side 128 and y 64, x 0 has d 128 and x 2 has d 124, both ring; x 3
            // has d 122 and is the grey inside.
            if (d <= side) At(p, x, y) = d > side - 6 ? colour : 0x0421;
        }
    return p;
}

// The three button arts differ by one in their colour values, so only an exact pixel comparison
// tells them apart.
std::vector<Item> CourseMapArtItems() {
    std::vector<Item> items = FrameArtItems(5170, 8, 8, true);
    items.push_back(GumpArtItem(5016, SolidShape(20, 10, 0x0300)));
    items.push_back(GumpArtItem(5017, SolidShape(30, 10, 0x0301)));
    items.push_back(GumpArtItem(5018, SolidShape(30, 10, 0x0302)));
    items.push_back(GumpArtItem(5020, SolidShape(8, 8, kCoursePinColour)));
    items.push_back(GumpArtItem(5021, SolidShape(10, 10, 0x03E0)));
    return items;
}

std::vector<Item> PointerArrowItems() {
    // Art 4500 + k points k * 45 degrees clockwise from north-west (k 1 north, 3 east): a shaft
    // from the middle to the edge, every arrow in its own colour.
    constexpr std::int32_t kSize = 24, kMid = kSize / 2;
    // Direction k is (kDx[k], kDy[k]) with y growing downwards: k 1 is (0, -1), up, and k 3 is (1,
    // 0), right.
    constexpr std::int32_t kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    constexpr std::int32_t kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    std::vector<Item> items;
    for (std::int32_t k = 0; k < 8; ++k) {
        Picture arrow = Blank(kSize, kSize);
        // Steps 0..11 from the middle at 12 keep x and y within 1..23, inside the 24-pixel
        // picture.
        for (std::int32_t step = 0; step < kMid; ++step) {
            const std::int32_t x = kMid + kDx[k] * step, y = kMid + kDy[k] * step;
            // Each step also paints the pixel below. An arrow pointing down reaches y 23, where y
            // + 1 would index past the last row, so the row is held at 23.
            for (std::int32_t w = 0; w < 2; ++w)
                arrow.pixels[static_cast<std::size_t>(std::min(y + w, kSize - 1) * kSize + x)] =
                    PointerArrowColour(k);
        }
        items.push_back(GumpArtItem(4500 + k, arrow));
    }
    return items;
}

std::vector<Item> ChatArtItems() {
    std::vector<Item> items;
    // The minimised chat picture and its private-message form.
    items.push_back(GumpArtItem(2642, RingShape(40, 30, Rgb555(6, 14, 24))));
    items.push_back(GumpArtItem(2643, RingShape(40, 30, Rgb555(28, 8, 8))));
    // Border pieces across and down, then the grips and the window buttons.
    items.push_back(GumpArtItem(2700, MarkedPiece(16, 4, Rgb555(14, 12, 6))));
    items.push_back(GumpArtItem(2701, MarkedPiece(4, 16, Rgb555(14, 12, 6))));
    // Red rises from 10 to 23 over the fourteen numbers, giving each its own face colour.
    for (std::int32_t n = 2702; n <= 2715; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(10, 10, Rgb555(10 + (n - 2702), 16, 10))));
    return items;
}

std::uint16_t MessengerIconColour(bool unread) {
    return unread ? Rgb555(30, 6, 6) : Rgb555(6, 10, 28);
}

// Measures the word, then draws it centred on a button. UnifontGlyphs() is declared to throw when
// the font file is missing, so each list with word buttons depends on that file.
Picture WordButtonShape(std::int32_t width, std::int32_t height, std::uint16_t colour, std::string_view word,
                        std::uint16_t ink) {
    Picture p = ButtonShape(width, height, colour);
    const UnicodeGlyphs& glyphs = UnifontGlyphs();
    // This loop must advance exactly as the drawing loop below does, or the word would stand off
    // centre.
    std::int32_t textWidth = 0;
    for (char c : word) {
        const auto found = glyphs.find(static_cast<char16_t>(c));
        textWidth += found == glyphs.end() ? 4 : found->second.xOffset + found->second.width + 1;
    }
    // Two glyphs 6 wide with x offset 1 take 8 pixels each, so on a 50-pixel button they start at
    // (50 - 16) / 2 = 17. A word too wide for its button starts at 1 and is cut off on the right.
    std::int32_t x = std::max((width - textWidth) / 2, 1);
    // The glyphs' blank top rows may stand above a button lower than a line.
    const std::int32_t top = (height - 18) / 2;
    for (char c : word) {
        const auto found = glyphs.find(static_cast<char16_t>(c));
        // A space lands here, as the glyph table begins at U+0021; it gets the 4 pixels counted
        // for it above.
        if (found == glyphs.end()) {
            x += 4;
            continue;
        }
        const UnicodeGlyph& g = found->second;
        for (std::int32_t gy = 0; gy < g.height; ++gy)
            for (std::int32_t gx = 0; gx < g.width; ++gx) {
                // The limits leave the one-pixel bevel and the transparent corners untouched. They
                // also keep At within the picture: on a button 16 high `top` is -1, so py can be
                // negative.
                const std::int32_t px = x + g.xOffset + gx, py = top + g.yOffset + gy;
                if (g.bit(gx, gy) && px > 0 && py > 0 && px < width - 1 && py < height - 1)
                    At(p, px, py) = ink;
            }
        x += g.xOffset + g.width + 1;
    }
    return p;
}

std::vector<Item> MessengerArtItems() {
    std::vector<Item> items;
    items.push_back(GumpArtItem(4000, RingShape(40, 30, MessengerIconColour(true))));
    items.push_back(GumpArtItem(4001, RingShape(40, 30, MessengerIconColour(false))));
    // Up, hover and down forms of each word button; 4014 serves two kinds.
    const struct {
        std::int32_t first;
        const char* word;
    } buttons[] = {{4002, "Card"},   {4005, "Fwd"},    {4008, "Book"}, {4011, "New"},  {4014, "Reply"},
                   {4017, "Delete"}, {4020, "Cancel"}, {4023, "OK"},   {4026, "Edit"}, {4029, "Send"}};
    // Each word takes three numbers in a row, told apart by the face's red of 8, 14 and 20; ten
    // words fill 4002..4031 without a gap.
    for (const auto& button : buttons)
        for (std::int32_t form = 0; form < 3; ++form)
            items.push_back(
                GumpArtItem(button.first + form,
                            WordButtonShape(50, 16, Rgb555(static_cast<std::uint32_t>(8 + 6 * form), 14, 8),
                                            button.word, Rgb555(31, 31, 24))));
    return items;
}

// Order matters where numbers meet: BuildIndexed lets the later item of a number win, so a caller
// can replace a sample piece by appending its own.
std::vector<Item> SampleGumpArtItems() {
    std::vector<Item> items;
    Append(items, FrameArtItems(2600, 16, 20, true));
    Append(items, FrameArtItems(3000, 10, 24, false));
    Append(items, FrameArtItems(3500, 8, 16, false));
    for (std::int32_t n = 1150; n <= 1155; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(40, 20, Rgb555(6, 10 + (n - 1150) * 3, 24))));
    for (std::int32_t n = 2070; n <= 2076; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(60, 22, Rgb555(24, 10 + (n - 2070) * 2, 6))));
    Append(items, BarArtItems(250, 10, 20, 12));
    for (std::int32_t n = 253; n <= 257; ++n)
        items.push_back(GumpArtItem(n, ButtonShape(14, 14, Rgb555(18, 18, 8))));
    // Width depends on n % 8, height on n % 5 and blue on n % 24, a combination that repeats only
    // after 120 numbers, so these 48 panels differ. Panel 202 is 40 x 50 with blue 14.
    for (std::int32_t n = 202; n <= 249; ++n)
        items.push_back(
            GumpArtItem(n, PanelShape(20 + (n % 8) * 10, 30 + (n % 5) * 10, Rgb555(8, 12, n % 24 + 4))));
    items.push_back(GumpArtItem(5000, PanelShape(100, 80, Rgb555(10, 10, 20))));
    items.push_back(GumpArtItem(5001, PanelShape(100, 80, Rgb555(10, 20, 10))));
    for (std::int32_t n = 2435; n <= 2446; ++n)
        items.push_back(GumpArtItem(n, RingShape(120, 24, Rgb555(12 + (n - 2435), 12, 12))));
    items.push_back(GumpArtItem(5009, PanelShape(200, 150, Rgb555(20, 16, 8))));
    items.push_back(GumpArtItem(5031, PanelShape(160, 16, Rgb555(8, 16, 20))));
    items.push_back(GumpArtItem(5109, PanelShape(120, 90, Rgb555(16, 8, 20))));
    // The strips around the play area (2700 across, 2701 down) are the chat's border pieces.
    Append(items, LoginScreenArtItems());
    Append(items, NewCharacterArtItems());
    Append(items, PointerArrowItems());
    Append(items, ChatArtItems());
    Append(items, MessengerArtItems());
    Append(items, CommunityWindowArtItems());
    Append(items, PartyWindowArtItems());
    Append(items, TradeWindowArtItems());
    // The wide edit list's background (2431) and the art over its rows in use (2430).
    items.push_back(GumpArtItem(2430, PanelShape(170, 240, Rgb555(6, 6, 14))));
    items.push_back(GumpArtItem(2431, PanelShape(170, 240, Rgb555(14, 6, 6))));
    items.push_back(GumpArtItem(5010, RadarFrameShape(256, kRadarFrameColour)));
    items.push_back(GumpArtItem(5011, RadarFrameShape(128, kRadarFrameColour)));
    return items;
}

void WriteSampleGumpArt(const Install& install) {
    // The item windows' art comes only with the sample install: tests that build on the sample
    // list bring their own versions of these pieces, or test their absence.
    std::vector<Item> items = SampleGumpArtItems();
    // Appended last, so these pieces would take the record of any number that the sample list also
    // holds.
    Append(items, ItemWindowArtItems());
    WriteGumpArt(install, items);
}

// Most cases change one thing in a valid 16-byte item of two rows, each a single run of 4 pixels,
// or give it an extra that does not match.
std::vector<BrokenGumpArt> BrokenGumpArtItems(std::int32_t first) {
    std::vector<BrokenGumpArt> broken;
    // The count so far gives the next number, so the items are numbered without gaps in the order
    // of the calls.
    auto add = [&](std::string what, std::vector<std::uint8_t> data, std::int32_t extra) {
        broken.push_back(
            {std::move(what), {first + static_cast<std::int32_t>(broken.size()), std::move(data), extra}});
    };
    const std::vector<std::uint8_t> good = EncodeGumpArt(SolidShape(4, 2, 0x1234));
    // Overwrites one little-endian word at a byte position; at() throws if it does not fit in the
    // item.
    auto word = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    };

    // Two rows need a table of 8 bytes, but the item ends after 4.
    add("row table longer than the item", {2, 0, 0, 0}, GumpArtExtra(4, 2));
    std::vector<std::uint8_t> offset = good;
    // Byte 4 holds the offset of row 1. 0x40000000 words are 2^32 bytes, which becomes 0 if
    // computed in 32 bits.
    word(offset, 4, 0x40000000);
    add("row offset far past the item", offset, GumpArtExtra(4, 2));
    // The last run keeps its colour but loses its 16-bit length.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 2);
    add("last run cut short", cut, GumpArtExtra(4, 2));
    // Each row supplies 4 of the 9 pixels that the extra promises.
    add("runs shorter than the width", good, GumpArtExtra(9, 2));
    // 300 rows would need a table of 1200 bytes.
    add("more rows than the table", good, GumpArtExtra(4, 300));
    add("no size", good, 0);
    // The row offsets stay valid, but these runs never add up to the width of 4, so a reader has
    // to stop at the item's end.
    std::vector<std::uint8_t> zeros = good;
    word(zeros, 8, 0x1234);  // both rows: runs of length 0 up to the item's end
    word(zeros, 12, 0x1234);
    add("zero-length runs to the end", zeros, GumpArtExtra(4, 2));
    return broken;
}

}  // namespace datagen

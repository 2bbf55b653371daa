// Seated mobiles: the seat table, the warp tables, the composed picture and the seated bounds,
// drawing and hit test.
#include "shared/base/world/Seated.h"

#include <algorithm>
#include <cstdlib>

#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/world/AnimGroup.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MobileDraw.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Each row is graphic, facings, offset24, offset06, frontMargin. The facings value is a sum of
// bits: 26 is 16 + 8 + 2, so seat 3315 takes facings 2 and 6 and only a mobile at rest.
// FindSeatRow returns the first match, so the rows need no sorting, but a second row for the same
// graphic would never be reached.
constexpr std::array<SeatRow, 71> kSeats{{
    {2862, 4, 6, 6, 0},   {2863, 2, 6, 6, 0},   {2894, 2, 0, 0, 0},    {2895, 4, 0, 0, 0},
    {2898, 2, 0, 0, 0},   {2899, 4, 0, 0, 0},   {2902, 2, 4, 4, 0},    {2903, 4, 4, 4, 0},
    {2906, 2, 8, 8, 0},   {2907, 4, 8, 8, 0},   {4632, 4, 4, 4, 0},    {4633, 2, 4, 4, 0},
    {2896, 1, 0, 0, 1},   {2897, 8, 0, 0, 1},   {2900, 1, 0, 0, 1},    {2901, 8, 0, 0, 1},
    {2904, 8, 0, 8, 1},   {2905, 1, 0, 8, 1},   {2908, 1, 0, 8, 1},    {2909, 8, 0, 8, 1},
    {4634, 1, 0, 8, 3},   {4635, 8, 0, 8, 3},   {2866, 4, 0, 0, 0},    {2867, 2, 0, 0, 0},
    {5415, 2, 0, 0, 0},   {1113, 5, 2, 2, 0},   {1114, 10, 2, 2, 0},   {1115, 5, 2, 2, 0},
    {1116, 10, 2, 2, 0},  {2860, 10, 2, 2, 0},  {2861, 5, 2, 2, 0},    {15871, 5, 2, 2, 0},
    {15872, 10, 2, 2, 0}, {2911, 10, 3, 14, 0}, {2912, 10, 3, 14, 0},  {2913, 10, 3, 14, 0},
    {2914, 10, 3, 10, 0}, {2915, 10, 3, 10, 0}, {2916, 10, 3, 10, 0},  {2917, 5, 3, 10, 0},
    {2918, 5, 3, 10, 0},  {2919, 5, 3, 10, 0},  {2920, 5, 3, 10, 0},   {2921, 5, 3, 10, 0},
    {2922, 5, 3, 10, 0},  {2961, 4, 6, 6, 0},   {2962, 4, 6, 6, 0},    {2963, 2, 6, 6, 0},
    {2964, 2, 6, 6, 0},   {7623, 10, 3, 10, 0}, {7624, 10, 3, 10, 0},  {7625, 10, 3, 10, 0},
    {7626, 5, 3, 10, 0},  {7627, 5, 3, 10, 0},  {7628, 5, 3, 10, 0},   {7629, 10, 3, 10, 0},
    {7630, 10, 3, 10, 0}, {7631, 10, 3, 10, 0}, {7632, 5, 3, 10, 0},   {7633, 5, 3, 10, 0},
    {7634, 10, 3, 10, 0}, {4604, 15, 2, 7, 0},  {2602, 15, -4, -4, 0}, {2603, 15, -8, -8, 0},
    {3315, 26, 2, 8, 0},  {3316, 26, 2, 8, 0},  {3318, 21, 2, 8, 0},   {3319, 21, 2, 8, 0},
    {6001, 31, 0, 0, 0},  {6006, 31, 0, 0, 0},  {6009, 31, 0, 0, 0},
}};

// Layer numbers in drawing order: a later layer overwrites the pixels of an earlier one.
// ComposeSeated starts at index 1, so the leading 25 is never drawn, and it also passes over 21.
// The four tables differ mainly in where layers 20, 2 and 6 stand. In kSeatedBack, for example,
// layer 20 is drawn first, so everything else can cover it.
constexpr std::array<std::int32_t, 25> kSeatedFront{25, 5,  4,  3,  24, 19, 13, 8, 9, 14, 15, 7, 23,
                                                    17, 22, 12, 10, 11, 16, 18, 1, 2, 21, 20, 6};
constexpr std::array<std::int32_t, 25> kSeatedLeft{25, 5,  4,  3,  24, 19, 13, 8, 9,  14, 15, 7, 23,
                                                   17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 2,  6};
constexpr std::array<std::int32_t, 25> kSeatedBack{25, 20, 5,  4,  3,  24, 19, 13, 8, 9, 14, 15, 7,
                                                   23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2,  21};
constexpr std::array<std::int32_t, 25> kSeatedRight{25, 5,  4,  3,  24, 19, 13, 8, 9,  14, 15, 7, 23,
                                                    17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 6,  2};

// 64 * 128 = 8192 pixels, so the highest index, 8191, still fits the int16_t entries of the warp
// tables.
constexpr std::int32_t kPixels = kSeatPictureWidth * kSeatPictureHeight;
// The picture cell that stands for the mobile's screen anchor. Frame runs are placed relative to
// it, which leaves 80 rows above the anchor and 48 from it downwards.
constexpr std::int32_t kAnchorColumn = 32, kAnchorRow = 80;

// The warp tables: each entry names a pixel of the composed picture (-1: the transparent corner).
struct WarpTables {
    // Indexed by half the facing, then by row * 64 + column of the bent picture. The value is the
    // index of the unbent pixel to show there, so bending is a lookup per destination pixel and
    // leaves no holes.
    std::array<std::array<std::int16_t, kPixels>, 4> source{};
    WarpTables() {
        for (std::int32_t t = 0; t < 4; ++t)
            for (std::int32_t i = 0; i < kSeatPictureHeight; ++i)
                for (std::int32_t k = 0; k < kSeatPictureWidth; ++k)
                    source[static_cast<std::size_t>(t)][static_cast<std::size_t>(i * kSeatPictureWidth + k)] =
                        static_cast<std::int16_t>(Compute(t, i, k));
    }
    // Turns a source cell into a pixel index. Rows above the picture give -1, while columns beyond
    // either side and rows below the bottom repeat the nearest edge pixel, so the result is -1 or
    // a valid index. S(70, 10) becomes 10 * 64 + 63 = 703.
    static std::int32_t S(std::int32_t column, std::int32_t row) {
        if (row < 0) return -1;
        column = std::clamp(column, 0, kSeatPictureWidth - 1);
        row = std::min(row, kSeatPictureHeight - 1);
        return row * kSeatPictureWidth + column;
    }
    // Gives the source of destination row i, column k. A source offset moves the picture the
    // opposite way: reading from i - 26 and k - 3 shows it 26 rows lower and 3 columns further
    // right.
    static std::int32_t Compute(std::int32_t t, std::int32_t i, std::int32_t k) {
        // Row 30, column 10 reads S(7, 4) = 263. Rows 0 to 25 have a negative source row and stay
        // transparent.
        if (t == 0) return S(k - 3, i - 26);
        if (t == 3) return S(k + 3, i - 26);
        // Tables 1 and 2 fold the legs forward, to the right and (mirrored) to the left.
        const std::int32_t side = t == 1 ? -1 : 1;
        // The upper part keeps its shape and only drops 12 rows. Row 55 reads source row 43, and
        // the band below carries on at 44.
        if (i < 56) return S(k, i - 12);
        if (i < 72) {
            // In this band the source advances five rows for every four drawn, which shortens the
            // picture, while the sideways shift grows by one column every two rows. At row 71, q
            // is 15, so the source row is 44 + 15 + 3 = 62 and the shift is 7 columns.
            const std::int32_t q = i - 56;
            return S(k + side * (q / 2), 44 + q + q / 4);
        }
        // Below the band the shift stays at the full 8 columns and the drop is 8 rows instead of
        // 12. Row 72 reads source row 64.
        return S(k + side * 8, i - 8);
    }
};
// Filled during static initialization, so static initializers in other source files must not count
// on it being ready.
const WarpTables g_warp;

// One shared record for whichever mobile was handled last. IsSeated sets the seat fields,
// BeginSeatedPicture sets the picture, position and facing, and the drawing and pixel functions
// read both. The order is therefore IsSeated, compose, then draw or test, with no other mobile in
// between.
struct SeatState {
    const SeatRow* seat = nullptr;
    // Not owned. It is only compared with the items of the draw list and never followed, so a seat
    // that has left the list is simply not found.
    const CObj* seatObject = nullptr;
    // The unbent picture. A zero pixel means transparent both when copying and when picking.
    std::array<std::uint16_t, kPixels> picture{};
    std::int32_t left = 0, top = 0;
    bool mirrored = false;
    std::int32_t facing = 0;
};
SeatState g_seat;

// Numbers without an entry in the table, or with no table loaded, come back unchanged. A
// replacement is cut to its low 16 bits.
std::int32_t BodyDefRemap(std::int32_t n) {
    if (const CDefTable* table = DefManager::GetTable(DefManager::kBodyDef); table && table->Find(n))
        return static_cast<std::int32_t>(table->Remap(static_cast<std::uint32_t>(n), 0) & 0xFFFF);
    return n;
}

std::uint16_t BodyDefHue(std::int32_t body) {
    const CDefTable* table = DefManager::GetTable(DefManager::kBodyDef);
    const CDefEntry* entry = table != nullptr ? table->Find(static_cast<std::uint32_t>(body)) : nullptr;
    return entry != nullptr ? static_cast<std::uint16_t>(entry->hue) : 0;
}

// The seated group of an animation (already through "body.def" once) in the chosen facing.
AnimChoice SeatedChoice(std::int32_t animation, std::int32_t facing) {
    // Facings 0 and 6 use action 25 and the others action 4. With five facing columns to an
    // action, these start 125 and 20 groups into the body's block.
    const std::int32_t action = facing == 0 || facing == 6 ? 25 : 4;
    return {kPeopleBlock.firstGroup + (animation - kPeopleBlock.firstBody) * kPeopleBlock.groupsPerBody +
                FacingColumn(facing) + 5 * action,
            0};
}

bool PlayerBodyIs987() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->m_graphic == 987;
}

bool PlayerIsGhost() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->IsGhost();
}

// Directions 1 and 2 use the left order, 3 the back order, 4 and 5 the right order, and 0, 6 and 7
// the front order.
const std::array<std::int32_t, 25>& SeatedOrder(std::int32_t direction) {
    switch (direction & 7) {
        case 1:
        case 2:
            return kSeatedLeft;
        case 3:
            return kSeatedBack;
        case 4:
        case 5:
            return kSeatedRight;
        default:
            return kSeatedFront;
    }
}

void RenderChoice(const AnimChoice& choice, std::uint16_t hue) {
    const AnimGroupView group = AnimGroupView::FromCache(choice.group);
    const AnimFrame frame = group.Frame(choice.frame);
    // An empty frame leaves the picture as it was, so a missing piece of clothing does not stop
    // the rest.
    if (!frame.empty()) RenderSeatedFrame(hue, group.Palette(), frame.runs);
}

// The seated override hue of a mobile other than the player, or 0.
std::uint16_t SeatedOverride(const CMobile& m) {
    // The first match wins: pointed at, then hidden, then marked. The help queue check comes
    // afterwards because it replaces any of these.
    WorldServices& side = WorldSide();
    std::uint16_t hue = 0;
    if (side.PointedAtObject() == &m)
        hue = static_cast<std::uint16_t>(GetNotorietyHue(&m));
    else if (m.m_statusFlags & StatusFlag::Hidden)
        hue = static_cast<std::uint16_t>(kGreyHue);
    else if (side.IsMarkedSerial(m.m_serial))
        hue = kMarkedHue;
    // Serial 0 is excluded so that a mobile without a serial cannot match a queue serial of 0. A
    // marked mobile gets a hue of its own here, so both states stay visible.
    if (m.m_serial != 0 && side.HelpQueueSerial() == m.m_serial)
        hue = hue == kMarkedHue ? kMarkedSelectedHue : kSelectedHue;
    return hue;
}

// Composes the seated picture of the mobile; `ownHues` uses the objects' own hues (picking).
void ComposeSeated(const CMobile& m, bool ownHues) {
    // The facing depends on the seat remembered by IsSeated, so that call must come first.
    // BeginSeatedPicture must then run before any frame is rendered, because it clears the picture
    // and decides the mirroring.
    std::int32_t ax = 0, ay = 0;
    m.GetScreenAnchor(ax, ay);
    const std::int32_t facing = ChooseSeatFacing(m.m_direction);
    // Converts the world anchor to the window position of the picture's top left corner. With an
    // anchor x of 500 and a view x of 100, left is 500 - 100 - 32 = 368.
    BeginSeatedPicture(ax - World().viewX - kAnchorColumn, ay - World().viewY - kAnchorRow, facing);
    const bool player = m.IsPlayer();
    const bool hidden = (m.m_statusFlags & StatusFlag::Hidden) != 0;
    const bool ghostViewer = !player && PlayerIsGhost();
    // Zero means no override, and picking leaves it at zero. A player's own mobile is only greyed
    // when hidden, and never takes the pointed-at, marked or help queue hues.
    std::uint16_t override = 0;
    if (!ownHues) {
        if (player)
            override = hidden ? static_cast<std::uint16_t>(kGreyHue) : 0;
        else
            override = hidden && PlayerBodyIs987() ? static_cast<std::uint16_t>(kGreyHue) : SeatedOverride(m);
    }
    const std::int32_t body = BodyDefRemap(m.m_graphic);
    // The mobile's own hue wins over the table's. The table's hue is looked up with the graphic
    // before remapping, since the entry belongs to that number.
    std::uint16_t bodyHue = override != 0 ? override : (m.m_hue != 0 ? m.m_hue : BodyDefHue(m.m_graphic));
    // A ghost player sees other seated mobiles in grey, whatever override was chosen above.
    if (ghostViewer && !ownHues) bodyHue = static_cast<std::uint16_t>(kGreyHue);
    RenderChoice(SeatedChoice(BodyDefRemap(body), facing), bodyHue);

    const CObj* l13 = m.m_layers[13];
    const CObj* l19 = m.m_layers[19];
    // These two worn animations, and the player's own mobile, use the ordinary layer order instead
    // of the seated one. The player's order follows the chosen seat facing, other mobiles' the
    // direction they hold.
    const bool normalOrder = player || (l13 != nullptr && ObjectAnimation(*l13) == 538) ||
                             (l19 != nullptr && ObjectAnimation(*l19) == 528);
    const auto& order =
        normalOrder ? LayerOrder(player ? facing : m.m_direction) : SeatedOrder(m.m_direction);
    const CObj* robeLayer = m.m_layers[22];
    const bool robe = robeLayer != nullptr && robeLayer->m_graphic == kRobeGraphic;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::int32_t layer = order[i];
        if (layer == 21 || layer == kMountLayer) continue;
        const CObj* worn = m.m_layers[static_cast<std::size_t>(layer)];
        if (worn == nullptr || IsLayerCovered(layer, m.m_layers)) continue;
        if (robe && IsRobeHiddenLayerItem(*worn)) continue;
        std::int32_t animation = ObjectAnimation(*worn);
        // The range is tested before remapping, so the number the object itself gives decides
        // whether it is drawn.
        if (animation < 400 || animation > 999) continue;
        if (animation == 538 && m.m_graphic == 401) animation = 986;
        std::uint16_t hue = override != 0 ? override : worn->m_drawHue;
        if (!ownHues && (ghostViewer || (player && hidden))) hue = static_cast<std::uint16_t>(kGreyHue);
        // Flagged items get bit 0x8000 added to their hue, even when that hue is 0. Grey is left
        // without the bit.
        if (hue != kGreyHue && (worn->GetTileFlags() & 0x40000)) hue |= 0x8000;
        RenderChoice(SeatedChoice(BodyDefRemap(animation), facing), hue);
    }
}

// The picture's window row after the seat's offset; a positive offset lowers it. Seat 2904 has
// offsets 0 and 8 and takes only facing 6, so its sitter is drawn 8 rows lower. Drawing and
// picking both go through here and so agree on the position.
std::int32_t SeatTop() {
    std::int32_t top = g_seat.top;
    if (g_seat.seat != nullptr) {
        if (g_seat.facing == 2 || g_seat.facing == 4) top += g_seat.seat->offset24;
        if (g_seat.facing == 0 || g_seat.facing == 6) top += g_seat.seat->offset06;
    }
    return top;
}

}  // namespace

// The pointer leads into the constant table and stays valid for the whole run.
const SeatRow* FindSeatRow(std::int32_t graphic) {
    for (const SeatRow& row : kSeats)
        if (row.graphic == graphic) return &row;
    return nullptr;
}

bool IsSeated(const CMobile& m) {
    // Forget the previous seat first, so that every false return leaves CurrentSeat null.
    g_seat.seat = nullptr;
    g_seat.seatObject = nullptr;
    if (!m.m_inWorld || m.m_graphic < 400 || m.m_graphic > 999 || m.IsGhost() || m.m_stepTicksLeft > 0)
        return false;
    if (m.IsPlayer() && TheObjectHooks().playerStepCounter && TheObjectHooks().playerStepCounter() != 0)
        return false;
    if (m.m_layers[kMountLayer] != nullptr) return false;
    // The draw table repeats every 64 tiles: x 70 and x 6 share cell 6. That is why the exact
    // coordinates are compared below. The guard ends the walk if the list should loop back on
    // itself.
    std::int32_t guard = 0;
    for (CDrawItem* item = DrawMapThingie::table[static_cast<std::size_t>(m.m_y & 63)]
                                                [static_cast<std::size_t>(m.m_x & 63)];
         item != nullptr && guard < 100000; item = item->nextDraw, ++guard) {
        if (!item->IsObject() || item->IsMobile()) continue;
        const CObj* object = AsObject(item);
        if (object == nullptr || object->m_x != m.m_x || object->m_y != m.m_y ||
            std::abs(object->m_z - m.m_z) > 1)
            continue;
        const SeatRow* row = FindSeatRow(object->m_graphic);
        if (row == nullptr || row->facings == 0) continue;
        // Rows with bit 0x10 need the mobile to be at rest; otherwise the search goes on to other
        // objects on the tile.
        if ((row->facings & 0x10) && !m.m_atRest) continue;
        g_seat.seat = row;
        g_seat.seatObject = object;
        return true;
    }
    return false;
}

const SeatRow* CurrentSeat() {
    return g_seat.seat;
}

// Picks the allowed facing with the smallest turn from d, trying the positive turn first when two
// are equally near. Direction 1 on a seat with facings 10 fails at step 0 and takes 2 at step +1,
// though 0 is just as near but not allowed there.
std::int32_t ChooseSeatFacing(std::int32_t d) {
    static constexpr std::array<std::uint8_t, 8> kBit{1, 0, 2, 0, 4, 0, 8, 0};
    const std::uint8_t bits = g_seat.seat != nullptr ? g_seat.seat->facings : 0;
    for (const std::int32_t step : {0, 1, -1, 2, -2, 3, -3}) {
        const std::int32_t f = (d + step) & 7;
        if (kBit[static_cast<std::size_t>(f)] & bits) return f;
    }
    // Seven of the eight directions have been tried, so if the seat allows a facing it is the
    // opposite one. The same value is returned when no seat is remembered.
    return (d - 4) & 7;
}

// Resets everything about the picture but leaves the remembered seat alone, because the facing was
// chosen from it.
void BeginSeatedPicture(std::int32_t left, std::int32_t top, std::int32_t facing) {
    g_seat.picture.fill(0);
    g_seat.left = left;
    g_seat.top = top;
    g_seat.facing = facing & 7;
    g_seat.mirrored = FacingMirrored(facing);
}

void RenderSeatedFrame(std::uint16_t hue, const AnimPalette& palette, const AnimRuns& runs) {
    const bool mirrored = g_seat.mirrored;
    // Only full and partial hues: the darkening bit is not a seated mode.
    const auto word = static_cast<std::uint16_t>(hue & ~0x4000u);
    runs.ForEach([&](const AnimRun& run) {
        // Rows -80 to 47 around the anchor become picture rows 0 to 127; anything else would index
        // outside the array.
        if (run.y > 47) return false;
        if (run.y < -kAnchorRow) return true;
        const std::int32_t row = run.y + kAnchorRow;
        const auto count = static_cast<std::int32_t>(run.pixels.size());
        for (std::int32_t p = 0; p < count; ++p) {
            // Mirroring turns column c into 63 - c. A run at x 3 with 4 pixels covers columns 35
            // to 38, or 25 to 28 when mirrored, where the pixels are read from last to first.
            const std::int32_t column =
                mirrored ? kAnchorColumn - run.x - count + p : run.x + kAnchorColumn + p;
            // Columns rise along the run in both cases, so nothing after the right edge can be
            // visible, while pixels left of column 0 may be followed by visible ones.
            if (column > kSeatPictureWidth - 1) break;
            if (column < 0) continue;
            const std::uint8_t index = run.pixels[static_cast<std::size_t>(mirrored ? count - 1 - p : p)];
            g_seat.picture[static_cast<std::size_t>(row * kSeatPictureWidth + column)] =
                ApplyHueWord(word, palette[index], 0);
        }
        return true;
    });
}

// Only the table number is wrapped. The caller must keep row within 0..127 and column within
// 0..63.
std::int32_t SeatWarpSource(std::int32_t table, std::int32_t row, std::int32_t column) {
    return g_warp.source[static_cast<std::size_t>(table & 3)]
                        [static_cast<std::size_t>(row * kSeatPictureWidth + column)];
}

const std::array<std::uint16_t, kPixels>& SeatedPicture() {
    return g_seat.picture;
}

// Reads through the same warp table and top row as the drawing, so a point hits exactly the pixel
// that would be shown there.
std::uint16_t SeatedPixel(std::int32_t x, std::int32_t y) {
    const std::int32_t column = x - g_seat.left, row = y - SeatTop();
    if (column < 0 || column >= kSeatPictureWidth || row < 0 || row >= kSeatPictureHeight) return 0;
    const std::int32_t s = SeatWarpSource(g_seat.facing / 2, row, column);
    return s < 0 ? 0 : g_seat.picture[static_cast<std::size_t>(s)];
}

void DrawSeatedPicture(const CMobile& m, const ClipRect& clip) {
    const SpanTarget& target = GetSpanTarget();
    if (target.IsValid()) {
        const std::int32_t top = SeatTop();
        std::array<std::uint16_t, kSeatPictureWidth> row{};
        // Columns to draw, relative to the picture; the end is exclusive. When the clip misses the
        // picture, c0 is not below c1 and no row is copied.
        const std::int32_t c0 = std::max(0, clip.left - g_seat.left);
        const std::int32_t c1 = std::min(kSeatPictureWidth, clip.right - g_seat.left);
        for (std::int32_t r = 0; r < kSeatPictureHeight && c0 < c1; ++r) {
            const std::int32_t y = top + r;
            if (y < clip.top || y >= clip.bottom) continue;
            for (std::int32_t c = c0; c < c1; ++c) {
                const std::int32_t s = SeatWarpSource(g_seat.facing / 2, r, c);
                row[static_cast<std::size_t>(c)] = s < 0 ? 0 : g_seat.picture[static_cast<std::size_t>(s)];
            }
            target.Apply(SpanCopyNonZero, g_seat.left + c0, y,
                         std::span<const std::uint16_t>(row.data() + c0, static_cast<std::size_t>(c1 - c0)));
        }
    }
    // The seat's front is drawn again over the legs.
    const SeatRow* seat = g_seat.seat;
    // Only facings 0 and 6 on a seat with a front margin need this second pass. It must follow the
    // copy above, or the legs would cover the seat's front.
    if (seat == nullptr || seat->frontMargin <= 0 || (g_seat.facing != 0 && g_seat.facing != 6)) return;
    std::int32_t guard = 0;
    for (CDrawItem* item = DrawMapThingie::table[static_cast<std::size_t>(m.m_y & 63)]
                                                [static_cast<std::size_t>(m.m_x & 63)];
         item != nullptr && guard < 100000; item = item->nextDraw, ++guard) {
        if (item != g_seat.seatObject) continue;
        // The middle of the seat in window columns. Facing 0 redraws what lies left of the middle
        // plus the margin, facing 6 what lies right of the middle minus it. With a middle of 122
        // and a margin of 3, the cuts are at 125 and 119.
        const std::int32_t centre = (item->m_left + item->m_right) / 2 - World().viewX;
        ClipRect cut = clip;
        if (g_seat.facing == 0)
            cut.right = std::min(cut.right, centre + seat->frontMargin);
        else
            cut.left = std::max(cut.left, centre - seat->frontMargin);
        if (cut.left < cut.right) item->DrawClip(cut);
        return;
    }
}

// Needs the seat remembered by IsSeated, for the facing. A hidden mobile, or one whose body frame
// is not found, gets an empty box at its anchor.
ClipRect SeatedBounds(const CMobile& m) {
    std::int32_t ax = 0, ay = 0;
    m.GetScreenAnchor(ax, ay);
    const ClipRect point{ax, ay, ax, ay};
    if ((m.m_statusFlags & StatusFlag::Hidden) && !PlayerBodyIs987()) return point;
    const std::int32_t facing = ChooseSeatFacing(m.m_direction);
    const PlacedFrame body = PlaceFrame(SeatedChoice(BodyDefRemap(m.m_graphic), facing), facing, ax, ay);
    if (!body.found) return point;
    ClipRect box = body.box;
    // Covered layers and clothes under a robe are counted too, so the box may be larger than what
    // is drawn.
    for (std::int32_t layer = 1; layer <= 25; ++layer) {
        const CObj* worn = layer == 21 ? nullptr : m.m_layers[static_cast<std::size_t>(layer)];
        if (worn == nullptr) continue;
        const std::int32_t animation = ObjectAnimation(*worn);
        if (animation < 400 || animation > 999) continue;
        const PlacedFrame piece = PlaceFrame(SeatedChoice(BodyDefRemap(animation), facing), facing, ax, ay);
        if (!piece.found) continue;
        box.left = std::min(box.left, piece.box.left);
        box.top = std::min(box.top, piece.box.top);
        box.right = std::max(box.right, piece.box.right);
        box.bottom = std::max(box.bottom, piece.box.bottom);
    }
    // The frames were measured unbent, so the box is widened for the shifts of the warp, most of
    // all downwards. A box of 10, 20, 50, 90 becomes -6, 4, 66, 122.
    return {box.left - 16, box.top - 16, box.right + 16, box.bottom + 32};
}

void DrawSeated(const CMobile& m, const ClipRect& clip) {
    if ((m.m_statusFlags & StatusFlag::Hidden) && !PlayerBodyIs987() && !m.IsPlayer()) return;
    // The seat is kept aside and put back after composing, so the drawing uses the one found for
    // this mobile even if a call made meanwhile changes the shared state.
    const SeatRow* seat = g_seat.seat;
    const CObj* seatObject = g_seat.seatObject;
    ComposeSeated(m, false);
    g_seat.seat = seat;
    g_seat.seatObject = seatObject;
    DrawSeatedPicture(m, clip);
}

// Finds the seat itself, so it needs no earlier IsSeated, but it replaces the shared seat and
// picture. A caller still about to draw another mobile must call IsSeated for that one again.
bool HitTestSeated(const CMobile& m, std::int32_t x, std::int32_t y) {
    if (!IsSeated(m)) return false;
    if ((m.m_statusFlags & StatusFlag::Hidden) && !PlayerBodyIs987()) return false;
    // Composed with the objects' own hues, as highlighting plays no part in picking.
    ComposeSeated(m, true);
    return SeatedPixel(x, y) != 0;
}

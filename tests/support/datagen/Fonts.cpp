// Test-data writer for "fonts.mul": glyph records, and sample fonts rendered from DejaVu.
#include "support/datagen/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/ByteReader.h"
#include "support/datagen/Art.h"

namespace datagen {

FontGlyph SolidGlyph(std::uint8_t width, std::uint8_t height, std::uint8_t descent, std::uint16_t colour) {
    FontGlyph glyph{width, height, descent, {}};
    glyph.pixels.assign(std::size_t{width} * height, colour);
    return glyph;
}

// Records follow one another without an index or length, so a reader finds the next glyph only by
// multiplying width and height. A wrong pixel count would shift all later glyphs.
std::vector<std::uint8_t> EncodeFont(const BitmapFont& font) {
    velmor::ByteWriter out;
    for (const FontGlyph& glyph : font.glyphs) {
        out.u8(glyph.width);
        out.u8(glyph.height);
        out.u8(glyph.descent);
        // The box decides how many pixels are written, not the vector: a 3 x 2 glyph holding four
        // pixels gets two zeros added, and surplus pixels are dropped.
        for (std::size_t i = 0; i < std::size_t{glyph.width} * glyph.height; ++i)
            out.u16le(i < glyph.pixels.size() ? glyph.pixels[i] : 0);
    }
    return out.take();
}

std::vector<std::uint8_t> EncodeFontsFile(std::span<const std::optional<BitmapFont>> slots) {
    std::vector<std::uint8_t> file;
    // Each slot starts with a flag byte, 1 before a font and 0 for an empty slot. An empty span
    // therefore gives 25 zero bytes, and entries past the 25th are ignored.
    for (std::size_t slot = 0; slot < 25; ++slot) {
        if (slot >= slots.size() || !slots[slot]) {
            file.push_back(0);
            continue;
        }
        file.push_back(1);
        const auto font = EncodeFont(*slots[slot]);
        file.insert(file.end(), font.begin(), font.end());
    }
    return file;
}

// The array index is the font slot. The last two numbers of a row are read only for tinted fonts,
// since BodyColour returns earlier for grey ones.
const std::array<FontLook, kSampleFontCount>& SampleFontLooks() {
    static const std::array<FontLook, kSampleFontCount> looks{{
        {"DejaVuSans-Bold.ttf", 16, FontEdge::Outline, true, 0, 0},
        {"DejaVuSans.ttf", 14, FontEdge::Shadow, true, 0, 0},
        {"DejaVuSans-Bold.ttf", 13, FontEdge::None, true, 0, 0},
        {"DejaVuSans.ttf", 12, FontEdge::None, true, 0, 0},
        {"DejaVuSerif.ttf", 14, FontEdge::None, false, 25, 8},       // gold
        {"DejaVuSans.ttf", 11, FontEdge::None, false, 28, 22},       // pale rose
        {"DejaVuSerif-Bold.ttf", 16, FontEdge::None, false, 16, 4},  // orange
        {"DejaVuSansCondensed-Bold.ttf", 12, FontEdge::Outline, true, 0, 0},
        {"DejaVuSansMono.ttf", 12, FontEdge::None, false, 31, 14},  // pale yellow
        {"DejaVuSans.ttf", 10, FontEdge::None, false, 30, 27},      // warm white
    }};
    return looks;
}

namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// Windows-1252 for 128..159 (0 where that code has no character); other bytes are Latin-1.
std::uint32_t CodePoint(std::int32_t c) {
    // Indexed by c - 128, so byte 128 becomes U+20AC, the euro sign. RenderGlyph turns a 0 into an
    // empty glyph.
    static constexpr std::array<std::uint16_t, 32> k1252{
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (c >= 128 && c < 160) return k1252[static_cast<std::size_t>(c - 128)];
    return static_cast<std::uint32_t>(c);
}

struct FreeType {
    FT_Library library = nullptr;
    FreeType() {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
    }
    ~FreeType() { FT_Done_FreeType(library); }
};

// Coverage 0..255 of a rendered glyph, placed in the stored glyph's box.
struct Coverage {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> values;
    // Positions outside the box count as uncovered, which lets the edge search in RenderGlyph look
    // past the border pixels.
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return values[static_cast<std::size_t>(y * width + x)];
    }
};

constexpr std::uint8_t kInk = 80;  // coverage from which a pixel is drawn

std::uint16_t BodyColour(const FontLook& look, std::uint8_t coverage) {
    // Coverage at the ink threshold of 80 gives level 15 and full coverage gives 31, so drawn
    // pixels stay fairly bright. For the gold font, level 31 becomes (31, 25, 8) and level 15
    // becomes (15, 12, 3).
    const std::uint32_t level = std::clamp<std::uint32_t>(8 + coverage * 23u / 255u, 1, 31);
    if (look.grey) return Rgb555(level, level, level);
    return Rgb555(level, std::max(level * look.greenOf31 / 31, 1u), std::max(level * look.blueOf31 / 31, 1u));
}

// Returns a glyph of size 0 x 0 when the character has no code, the face lacks it, it fails to
// load or its box does not fit. EncodeFont still writes a record for it, so later characters keep
// their positions.
FontGlyph RenderGlyph(FT_Face face, const FontLook& look, std::int32_t c) {
    const std::uint32_t code = CodePoint(c);
    if (code == 0 || FT_Get_Char_Index(face, code) == 0) return {};
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return {};
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType gives the advance in 1/64 pixels, so 640 becomes 10.
    const std::int32_t advance = static_cast<std::int32_t>(slot->advance.x >> 6);
    const std::int32_t bw = static_cast<std::int32_t>(bitmap.width),
                       bh = static_cast<std::int32_t>(bitmap.rows);
    const std::int32_t left = slot->bitmap_left, top = slot->bitmap_top;
    // Extra columns and rows for the edge: an outline needs one on each side, a shadow only one at
    // the right and bottom.
    const std::int32_t grow = look.edge == FontEdge::Outline ? 2 : look.edge == FontEdge::Shadow ? 1 : 0;
    const std::int32_t before = look.edge == FontEdge::Outline ? 1 : 0;  // edge room above and left

    // Ink that starts left of the pen moves the origin right. With an outline and left = -1 the
    // origin is 2, so the first ink column is 1, leaving column 0 for the edge.
    const std::int32_t originX = before - std::min(0, left);
    const std::int32_t width = std::max(advance, left + bw) - std::min(0, left) + grow;
    // With an outline, top 10 and 13 bitmap rows, ascent is 11, descent 4 and height 15. A blank
    // such as the space has no bitmap, so its height is 0 while its width still carries the
    // advance.
    const std::int32_t ascent = (bw > 0 ? std::max(top, 0) : 0) + (bw > 0 ? before : 0);
    const std::int32_t descent = bw > 0 ? std::max(bh - top, 0) + (grow - before) : 0;
    const std::int32_t height = ascent + descent;
    // Width and height are stored as single bytes, so a larger box would wrap around.
    if (width <= 0 || width > 255 || height > 255) return {};

    Coverage coverage{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 0)};
    for (std::int32_t y = 0; y < bh; ++y)
        for (std::int32_t x = 0; x < bw; ++x) {
            const std::int32_t cx = originX + left + x, cy = ascent - top + y;
            if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
            // FreeType packs monochrome bitmaps eight pixels to a byte, leftmost in the high bit;
            // otherwise each byte is one pixel's coverage.
            const std::uint8_t value =
                bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                    ? ((bitmap.buffer[y * bitmap.pitch + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                    : bitmap.buffer[y * bitmap.pitch + x];
            coverage.values[static_cast<std::size_t>(cy * width + cx)] = value;
        }

    FontGlyph glyph{static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height),
                    static_cast<std::uint8_t>(descent),
                    std::vector<std::uint16_t>(coverage.values.size(), 0)};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint16_t& pixel = glyph.pixels[static_cast<std::size_t>(y * width + x)];
            const std::uint8_t value = coverage.at(x, y);
            // Ink is decided first, so an edge never paints over the glyph's body.
            if (value >= kInk) {
                pixel = BodyColour(look, value);
                continue;
            }
            bool edge = false;
            if (look.edge == FontEdge::Shadow) {
                // A pixel is shadow when the one above and to its left has ink, so the shadow
                // falls down and right.
                edge = coverage.at(x - 1, y - 1) >= kInk;
            } else if (look.edge == FontEdge::Outline) {
                for (std::int32_t dy = -1; dy <= 1 && !edge; ++dy)
                    for (std::int32_t dx = -1; dx <= 1 && !edge; ++dx)
                        edge = coverage.at(x + dx, y + dy) >= kInk;
            }
            if (edge) pixel = kFontEdgeColour;
        }
    return glyph;
}

BitmapFont RenderFont(const FontLook& look) {
    // One library serves all faces. SampleFont calls this function while holding its lock, which
    // keeps FreeType's shared library from concurrent use.
    static FreeType freeType;
    const std::string path = std::string(kDejaVuFolder) + look.file;
    FT_Face face = nullptr;
    if (FT_New_Face(freeType.library, path.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot open the DejaVu font " + path + " (package fonts-dejavu-core)");
    // Closes the face on return and also when rendering throws.
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> owner(face, FT_Done_Face);
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(look.pixels));
    BitmapFont font;
    for (std::int32_t c = 32; c <= 255; ++c) font.glyph(c) = RenderGlyph(face, look, c);
    return font;
}

}  // namespace

const BitmapFont& SampleFont(std::int32_t slot) {
    static std::mutex lock;
    static std::map<std::int32_t, BitmapFont> rendered;
    if (slot < 0 || slot >= kSampleFontCount)
        throw std::runtime_error("no sample font " + std::to_string(slot));
    std::lock_guard guard(lock);
    // References into a std::map survive later insertions, so callers may keep the result. If
    // rendering throws, nothing is stored and the next call tries again.
    auto it = rendered.find(slot);
    if (it == rendered.end())
        it = rendered.emplace(slot, RenderFont(SampleFontLooks()[static_cast<std::size_t>(slot)])).first;
    return it->second;
}

const std::vector<std::uint8_t>& SampleFontsFile() {
    static const std::vector<std::uint8_t> file = [] {
        std::vector<std::optional<BitmapFont>> slots;
        // Only ten slots are filled here; EncodeFontsFile marks the other fifteen as empty.
        for (std::int32_t slot = 0; slot < kSampleFontCount; ++slot) slots.emplace_back(SampleFont(slot));
        return EncodeFontsFile(slots);
    }();
    return file;
}

void WriteFonts(const Install& install, std::span<const std::uint8_t> fontsFile) {
    install.writeFile("fonts.mul", fontsFile);
}

void WriteSampleFonts(const Install& install) {
    WriteFonts(install, SampleFontsFile());
}

}  // namespace datagen

// Test-data writer for colour files.
#include "support/datagen/Hues.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "support/datagen/Art.h"

namespace datagen {

// Generates hue and palette files by arithmetic alone, so their contents follow from a hue number
// or a palette index. For each row BuildHuesFile calls GeneratedHue, which picks a colour on a
// wheel and has HueRamp fill the 32 levels up to it; a matching override then replaces the row
// before it is written. The palette is built separately, and the Write functions store the results
// under fixed names.
HueRow HueRamp(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::string name) {
    HueRow row;
    // Multiplying first keeps the fraction: channel 16 at level 15 gives 240 / 31 = 7. Level 31
    // gives the full colour, though red is never below 1.
    for (std::uint32_t i = 0; i < 32; ++i) {
        // Level 0 stays a little above black so a hued pixel is never the transparent 0.
        row.colors[i] = Rgb555(std::max(r * i / 31, 1u), g * i / 31, b * i / 31);
    }
    row.tableStart = row.colors[0];
    row.tableEnd = row.colors[31];
    row.name = std::move(name);
    return row;
}

// 37 shares no factor with the 186 steps, so each step comes up once before the cycle restarts.
// Hue 1 is step 37, sector 1 with t 6: (25, 31, 0). Hue 2 is step 74: (0, 31, 12).
HueRow GeneratedHue(std::int32_t hueNumber) {
    // Six sectors of the colour wheel, 31 steps each.
    const std::int32_t step = (hueNumber * 37) % (6 * 31);
    const std::int32_t sector = step / 31, t = step % 31;
    std::uint32_t r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = 31, g = t, b = 0;
            break;
        case 1:
            r = 31 - t, g = 31, b = 0;
            break;
        case 2:
            r = 0, g = 31, b = t;
            break;
        case 3:
            r = 0, g = 31 - t, b = 31;
            break;
        case 4:
            r = t, g = 0, b = 31;
            break;
        default:
            r = 31, g = 0, b = 31 - t;
            break;
    }
    return HueRamp(r, g, b, "hue " + std::to_string(hueNumber));
}

std::vector<std::uint8_t> BuildHuesFile(std::int32_t groups,
                                        const std::vector<std::pair<std::int32_t, HueRow>>& overrides) {
    velmor::ByteWriter out;
    for (std::int32_t group = 0; group < groups; ++group) {
        out.u32le(0);
        for (std::int32_t i = 0; i < 8; ++i) {
            const std::int32_t hueNumber = group * 8 + i + 1;
            HueRow row = GeneratedHue(hueNumber);
            // Numbers count from 1. The last of several overrides for a number wins; one beyond
            // groups * 8 has no effect.
            for (const auto& [number, replacement] : overrides)
                if (number == hueNumber) row = replacement;
            for (auto color : row.colors) out.u16le(color);
            out.u16le(row.tableStart);
            out.u16le(row.tableEnd);
            // Cutting at 19 leaves room for at least one zero byte in the 20-byte field.
            std::string name = row.name.substr(0, 19);
            name.resize(20, '\0');
            out.text(name);
        }
    }
    return out.take();
}

std::vector<std::uint8_t> BuildPaletteFile() {
    velmor::ByteWriter out;
    // Index 100 has the parts 3, 1 and 0 and gives (109, 36, 0).
    for (std::uint32_t i = 0; i < 256; ++i) {
        out.u8(static_cast<std::uint8_t>((i >> 5) * 255 / 7));
        out.u8(static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7));
        out.u8(static_cast<std::uint8_t>((i & 3) * 255 / 3));
    }
    return out.take();
}

void WriteHues(const Install& install, std::int32_t groups,
               const std::vector<std::pair<std::int32_t, HueRow>>& overrides) {
    install.writeFile("hues.mul", BuildHuesFile(groups, overrides));
}

void WritePalette(const Install& install) {
    install.writeFile("palette.mul", BuildPaletteFile());
}

void WriteSampleHues(const Install& install) {
    WriteHues(install);
    WritePalette(install);
}

}  // namespace datagen

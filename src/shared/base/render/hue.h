// Hues and the renderer's fixed colour tables: the hue table from "hues.mul", the notoriety hues,
// the blend, grey-level and channel-scale tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/ValueText.h"

// One row of the hue table, laid out as one 88-byte entry of "hues.mul".
struct HueEntry {
    std::array<std::uint16_t, 32> colors{};  // colour 0 the darkest, colour 31 the brightest
    std::uint16_t tableStart = 0;
    std::uint16_t tableEnd = 0;
    std::array<char, 20> name{};
};

constexpr std::int32_t kHueCount = 3000;
constexpr std::int32_t kHueGroupCount = kHueCount / 8;
constexpr std::size_t kHueEntryBytes = 88;
constexpr std::size_t kHueGroupBytes = 4 + 8 * kHueEntryBytes;

// Hue words: bits 0-13 the hue number (0 = not hued, h names entry h - 1), bit 14 asks for
// darkening, bit 15 for partial hueing.
constexpr std::uint16_t kHueNumberMask = 0x3FFF;
constexpr std::uint16_t kHueDarkenFlag = 0x4000;
constexpr std::uint16_t kHuePartialFlag = 0x8000;

using BlendTable = std::array<std::array<std::uint16_t, 32>, 32>;  // [destination][source]
using ChannelScaleTable = std::array<std::array<std::uint8_t, 32>, 32>;
using PlacedScaleTable = std::array<std::array<std::uint32_t, 32>, 32>;

// The hue table; filled by HueManager::startup. Read it through HueEntryAt/HueColor, which
// bound every index: hue words and hue indexes come from data files and the server.
extern std::array<HueEntry, kHueCount> g_hueTable;

// The notoriety hues and the pending highlight colours are settings (ConfigSettings):
// HueManager converts the pending colours into hues when the hue table is there.

// Fixed tables, built before main by BuildBlendTables and BuildColorTables.
extern std::array<BlendTable, 8> g_blendTables;       // by render mode; table 0 stays zero
extern std::array<std::uint8_t, 65536> g_greyLevels;  // (r + g + b) / 3 of any 16-bit colour
extern ChannelScaleTable g_channelScale;              // [j][i] = i * (32 - j) / 32
extern PlacedScaleTable g_channelScaleBlue;           // g_channelScale placed at bits 0-4
extern PlacedScaleTable g_channelScaleGreen;          // ... at bits 5-9
extern PlacedScaleTable g_channelScaleRed;            // ... at bits 10-14

void BuildBlendTables();
void BuildColorTables();

// The entry named by a hue index (hue number - 1); any index outside 0..2999 reads entry 0.
const HueEntry& HueEntryAt(std::int64_t index);
// Colour `level` of that entry; only the level's low five bits count, so a pixel with bit 15
// set (a 5-6-5 source) never reads beyond the entry's 32 colours.
std::uint16_t HueColor(std::int64_t index, std::uint32_t level);

// Red, green and blue equal (black is grey).
constexpr bool IsGreyPixel(std::uint16_t c) {
    return (c >> 5) == (c & 0x3FF);
}
// The 5-bit red channel: the grey level of art drawn in grey scale.
constexpr std::uint32_t GreyLevelOf(std::uint16_t c) {
    return (c >> 10) & 31;
}

// One pixel c drawn over destination d with hue word h, by the rules of every hued drawer:
// no hue: c; full hue: colour of c's level; partial (bit 15): grey c hued, others as they are;
// darkening (bit 14): d darkened by max(23 - level, 0) thirty-seconds; both bits: grey c
// darkens, others are drawn as they are.
std::uint16_t ApplyHueWord(std::uint16_t hueWord, std::uint16_t c, std::uint16_t d);
// d darkened by j thirty-seconds (j 0..31) through the channel-scale table.
std::uint16_t DarkenPixel(std::uint16_t d, std::uint32_t j);

// The hue number of notoriety n; outside 0..6 none.
std::int32_t NotorietyHue(std::int32_t notoriety);

// The hue number (2..1001) whose table end is nearest to a 15-bit colour; 0 when none qualifies.
std::uint16_t FindClosestHue(std::uint32_t color);

class HueManager {
public:
    // Loads "hues.mul" through the file manager, repairs the table and converts the pending
    // highlight colours. A missing file is an error report, not fatal: every colour becomes 1.
    static void startup();
    // Clears the hue table and restores the notoriety hues; safe to call twice.
    static void shutdown();

    // The work of startup on the file's bytes (nullopt: the file could not be opened).
    static void LoadHues(std::optional<std::span<const std::uint8_t>> file);
    // Turns each non-zero pending highlight colour into a notoriety hue and clears its slot.
    static void ConvertPendingHighlightColors();
};

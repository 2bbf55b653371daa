// Hues and the renderer's fixed colour tables.
#include "shared/base/render/hue.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"

// Holds the hue table and the precomputed tables for blending and darkening 15-bit pixels, and
// applies a hue word to a pixel. The arithmetic tables are filled during static initialisation,
// whereas the hue table is filled at start-up and may then be changed group by group by version
// patches. Colours pass a repair step after a load or a patch, so drawing code need not test for
// 0. Pending highlight colours are matched against the table, so they are converted after it has
// been loaded and repaired.
std::array<HueEntry, kHueCount> g_hueTable{};

std::array<BlendTable, 8> g_blendTables{};
std::array<std::uint8_t, 65536> g_greyLevels{};
ChannelScaleTable g_channelScale{};
PlacedScaleTable g_channelScaleBlue{};
PlacedScaleTable g_channelScaleGreen{};
PlacedScaleTable g_channelScaleRed{};

void BuildBlendTables() {
    for (std::int32_t d = 0; d < 32; ++d) {
        for (std::int32_t s = 0; s < 32; ++s) {
            // On the 0..31 scale d = 16 and s = 16 give a product of 8; table 3 then holds min(16
            // + 16 + 8, 31) = 31. The caps keep a result inside its five bits.
            const std::int32_t product = d * s / 32;
            g_blendTables[0][d][s] = 0;
            g_blendTables[1][d][s] = static_cast<std::uint16_t>(product);
            g_blendTables[2][d][s] = static_cast<std::uint16_t>(std::min(d + s, 31));
            g_blendTables[3][d][s] = static_cast<std::uint16_t>(std::min(d + s + product, 31));
            g_blendTables[4][d][s] = static_cast<std::uint16_t>(std::min((d + s) / 2 + product, 31));
            g_blendTables[5][d][s] = static_cast<std::uint16_t>(std::min((d + s) / 4 + product, 31));
            g_blendTables[6][d][s] = static_cast<std::uint16_t>(std::max(d - s, 0));
            g_blendTables[7][d][s] = static_cast<std::uint16_t>(std::max(s - d, 0));
        }
    }
}

void BuildColorTables() {
    for (std::uint32_t c = 0; c < g_greyLevels.size(); ++c)
        g_greyLevels[c] = static_cast<std::uint8_t>((((c >> 10) & 31) + ((c >> 5) & 31) + (c & 31)) / 3);
    for (std::uint32_t j = 0; j < 32; ++j) {
        for (std::uint32_t i = 0; i < 32; ++i) {
            // Integer division rounds down: i = 31 with j = 8 gives 31 * 24 / 32 = 23.
            const std::uint32_t scaled = i * (32 - j) / 32;
            g_channelScale[j][i] = static_cast<std::uint8_t>(scaled);
            g_channelScaleBlue[j][i] = scaled;
            g_channelScaleGreen[j][i] = scaled << 5;
            g_channelScaleRed[j][i] = scaled << 10;
        }
    }
}

namespace {
// The fixed tables exist before any drawing, as if they were constants.
[[maybe_unused]] const bool g_tablesBuilt = [] {
    // The arrays above start as constant zeros, so they exist before this initialiser runs. Static
    // initialisers in other files have no fixed order against it and must not read the tables.
    BuildBlendTables();
    BuildColorTables();
    return true;
}();
}  // namespace

const HueEntry& HueEntryAt(std::int64_t index) {
    if (index < 0 || index >= kHueCount) index = 0;
    return g_hueTable[static_cast<std::size_t>(index)];
}

std::uint16_t HueColor(std::int64_t index, std::uint32_t level) {
    return HueEntryAt(index).colors[level & 31];
}

std::uint16_t DarkenPixel(std::uint16_t d, std::uint32_t j) {
    // White 0x7FFF with j = 8 has its channels go from 31 to 23, giving 0x5EF7. Bit 15 of d is
    // dropped.
    const auto& row = g_channelScale[j & 31];
    return static_cast<std::uint16_t>(row[(d >> 10) & 31] << 10 | row[(d >> 5) & 31] << 5 | row[d & 31]);
}

std::uint16_t ApplyHueWord(std::uint16_t hueWord, std::uint16_t c, std::uint16_t d) {
    const std::int32_t number = hueWord & kHueNumberMask;
    // Hue number 0 wins over both flags, so a word with just flag bits set still draws c.
    if (number == 0) return c;
    const bool darken = (hueWord & kHueDarkenFlag) != 0;
    const bool partial = (hueWord & kHuePartialFlag) != 0;
    if (partial && !IsGreyPixel(c)) return c;
    const std::uint32_t level = GreyLevelOf(c);
    // Level 10 darkens d by 13 thirty-seconds. The test for 23 comes first because 23 - level is
    // unsigned and would wrap: level 24 would become a shift of 31 after masking, almost black.
    if (darken) return level >= 23 ? d : DarkenPixel(d, 23 - level);
    return HueColor(number - 1, level);
}

std::int32_t NotorietyHue(std::int32_t notoriety) {
    if (notoriety < 0 || notoriety >= kNotorietyCount) return 0;
    return Config().notorietyHues[static_cast<std::size_t>(notoriety)];
}

std::uint16_t FindClosestHue(std::uint32_t color) {
    const std::int32_t r = (color >> 10) & 31, g = (color >> 5) & 31, b = color & 31;
    // Larger than the greatest possible distance, 3 * 31 * 31 = 2883, so the first used entry is
    // taken.
    std::int32_t bestDistance = 320000;
    std::uint16_t bestHue = 0;
    // Entry 0 (hue number 1) is never a candidate.
    for (std::int32_t entry = 1; entry <= 1000; ++entry) {
        const HueEntry& hue = g_hueTable[static_cast<std::size_t>(entry)];
        // An unused entry has a table end of 0 and would otherwise be the perfect match for black.
        if (hue.tableStart == 0 && hue.tableEnd == 0) continue;
        const std::int32_t er = (hue.tableEnd >> 10) & 31, eg = (hue.tableEnd >> 5) & 31,
                           eb = hue.tableEnd & 31;
        const std::int32_t distance = (er - r) * (er - r) + (eg - g) * (eg - g) + (eb - b) * (eb - b);
        // The strict comparison keeps the lowest entry on a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestHue = static_cast<std::uint16_t>(entry + 1);
        }
    }
    return bestHue;
}

namespace {
// One 88-byte entry: u16 colors[32] | u16 table start | u16 table end | char name[20].
// A non-zero table start or end marks a used entry, whose colours must not be 0.
void ReadHueEntry(std::span<const std::uint8_t, kHueEntryBytes> bytes, HueEntry& entry) {
    // The fields add up to 64 + 2 + 2 + 20 = 88 bytes, the fixed length of the span, so these
    // reads cannot run out and are dereferenced unchecked.
    velmor::ByteReader field(bytes);
    for (auto& color : entry.colors) color = *field.readU16LE();
    entry.tableStart = *field.readU16LE();
    entry.tableEnd = *field.readU16LE();
    auto name = *field.readBytes(entry.name.size());
    std::memcpy(entry.name.data(), name.data(), name.size());
    if (entry.tableStart != 0 || entry.tableEnd != 0)
        for (auto& color : entry.colors)
            if (color == 0) color = 1;
}

// A hued pixel must never come out as the transparent value 0, nor with bit 15 set.
void RepairColors(HueEntry& entry) {
    for (auto& color : entry.colors)
        if (color == 0 || color > 0x7FFF) color = 1;
}

// "hues.mul": groups of a 4-byte header (unused) and 8 entries. A short file leaves the
// entries it does not reach all zero.
void ReadHueTable(std::span<const std::uint8_t> file) {
    velmor::ByteReader reader(file);
    for (std::int32_t i = 0; i < kHueCount; ++i) {
        // The group header stands before entries 0, 8, 16 and so on.
        if (i % 8 == 0 && !reader.skip(4)) return;
        auto bytes = reader.readBytes(kHueEntryBytes);
        if (!bytes) return;
        ReadHueEntry(bytes->first<kHueEntryBytes>(), g_hueTable[static_cast<std::size_t>(i)]);
    }
}

// A "verdata.mul" patch of group `group`: a 4-byte header, then its 8 entries, each replacing
// the entry in memory; names keep 19 characters and a terminator.
void ApplyHuePatch(std::int32_t group, std::span<const std::uint8_t> payload) {
    if (group < 0 || group >= kHueGroupCount || payload.size() < kHueGroupBytes) return;
    for (std::size_t i = 0; i < 8; ++i) {
        // Group 2 replaces entries 16 to 23. The group was bounded above, so the index stays below
        // 3000.
        HueEntry& entry = g_hueTable[static_cast<std::size_t>(group) * 8 + i];
        ReadHueEntry(payload.subspan(4 + i * kHueEntryBytes).first<kHueEntryBytes>(), entry);
        entry.name.back() = '\0';
        RepairColors(entry);
    }
}
}  // namespace

void HueManager::LoadHues(std::optional<std::span<const std::uint8_t>> file) {
    g_hueTable = {};
    if (file)
        ReadHueTable(*file);
    else
        QZReport::error(
            "File:%s, Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be "
            "correct.\n",
            __FILE__);
    // Entries that the file did not reach get colours of 1 here but keep a table start and end of
    // 0, so FindClosestHue still passes over them.
    for (auto& entry : g_hueTable) RepairColors(entry);
    ConvertPendingHighlightColors();
}

void HueManager::startup() {
    QZReport::message("HueManager::startup: begin.\n");
    // Patches of "verdata.mul", read later in the start, replace whole groups of the table.
    CDHDCache::SetVersionPatchTarget(kVerdataHues, {kHueGroupCount, kHueGroupBytes, ApplyHuePatch});
    FileStream file = FileManager::open("hues.mul", "rb");
    if (!file) {
        LoadHues(std::nullopt);
        return;
    }
    // Only the 375 groups of the table are read; anything after them is not ours.
    std::vector<std::uint8_t> bytes(kHueGroupCount * kHueGroupBytes);
    // Shrinks the buffer to what was read, so that a short file ends the table early instead of
    // supplying zero entries.
    bytes.resize(FileManager::read(bytes.data(), 1, bytes.size(), file));
    FileManager::close(file);
    LoadHues(std::span<const std::uint8_t>(bytes));
}

// A negative setting is a hue number given directly: -38 becomes 38. A positive one is a 15-bit
// colour to be matched. Negating in 64 bits keeps the smallest 32-bit value from overflowing.
void HueManager::ConvertPendingHighlightColors() {
    ConfigSettings& c = Config();
    for (std::size_t i = 0; i < c.pendingHighlightColors.size(); ++i) {
        const std::int32_t pending = c.pendingHighlightColors[i];
        if (pending == 0) continue;
        if (pending < 0)
            c.notorietyHues[i] = static_cast<std::int32_t>(-static_cast<std::int64_t>(pending) & 0xFFFF);
        else
            c.notorietyHues[i] = FindClosestHue(static_cast<std::uint32_t>(pending));
        // A cleared slot makes a second call leave the converted hue alone.
        c.pendingHighlightColors[i] = 0;
    }
}

void HueManager::shutdown() {
    // With an empty target LoadVersionFile skips hue records instead of patching a table that has
    // been cleared.
    CDHDCache::SetVersionPatchTarget(kVerdataHues, {});
    g_hueTable = {};
    Config().notorietyHues = kNotorietyHueDefaults;
    Config().pendingHighlightColors = {};
}

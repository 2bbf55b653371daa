// Span operations and the drawing state they read (main thread only).
#include "shared/base/render/SpanOp.h"

#include <algorithm>

#include "shared/base/render/PixelBlocks.h"
#include "shared/base/render/hue.h"

namespace {
// Kept exactly as set, with no range check here; HueEntryAt deals with an index outside the table
// when the colours are looked up.
std::int32_t g_hueIndex = 0;
// Always points at one of the tables, from the start on, so BlendThroughTable needs no null test.
const BlendTable* g_blendTable = &g_blendTables[0];
std::uint16_t g_censoredBloodColor = kCensoredBloodColorDefault;

// Runs `pixel(source, destination)` over the span; with kNonZero, source pixels of 0 are
// skipped and their destination pixels keep their value.
template <bool kNonZero, typename Pixel>
inline void ForEachPixel(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source,
                         Pixel pixel) {
    // The shorter span sets the length, so a cut destination ends the run early and an empty span
    // does nothing.
    const std::size_t count = std::min(destination.size(), source.size());
    std::uint16_t* d = destination.data();
    const std::uint16_t* s = source.data();
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (kNonZero) {
            // The whole word is tested: 0x8000 has no colour bits set but still counts as a pixel
            // to draw.
            if (s[i] == 0) continue;
        }
        // The old destination pixel is read before it is overwritten, which is what lets the
        // blends work in place.
        d[i] = pixel(s[i], d[i]);
    }
}

// Each hue operation calls this once per span and keeps the reference for its loop. The array has
// 32 entries and is indexed unchecked, so indexes must stay within 0..31.
const std::array<std::uint16_t, 32>& CurrentHueColors() {
    return HueEntryAt(g_hueIndex).colors;
}
}  // namespace

void SetHueIndex(std::int32_t index) {
    g_hueIndex = index;
}
std::int32_t HueIndex() {
    return g_hueIndex;
}
void SetCensoredBloodColor(std::uint16_t color) {
    // Bit 15 is dropped, leaving three 5-bit channels: 0xFFFF is kept as 0x7FFF.
    g_censoredBloodColor = color & 0x7FFF;
}

bool IsPlainRenderMode(std::uint32_t mode) {
    return (mode & 0xF) == 0;
}

void SetBlendMode(std::uint32_t mode) {
    const std::uint32_t table = mode & 0xF;
    // Modes 0..7 pick their own table and 8..15 share table 1: mode 0x13 gives table 3, mode 0x1A
    // gives 10 and so table 1. The index therefore never passes 7.
    g_blendTable = &g_blendTables[table >= 8 ? 1 : table];
}

std::uint16_t BlendThroughTable(std::uint16_t s, std::uint16_t d) {
    const BlendTable& t = *g_blendTable;
    // The destination channel picks the row and the source channel the column, so swapping the
    // arguments changes the result unless the table is symmetric. Entries must fit five bits, or
    // they would spill into the next channel. Bit 0 is not forced on here, unlike in the
    // fixed-weight blends.
    return static_cast<std::uint16_t>(t[(d >> 10) & 31][(s >> 10) & 31] << 10 |
                                      t[(d >> 5) & 31][(s >> 5) & 31] << 5 | t[d & 31][s & 31]);
}

void SpanCopy(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const std::size_t count = std::min(destination.size(), source.size());
    std::copy_n(source.data(), count, destination.data());
}

void SpanCopyNonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    // The block copy takes a bare count, so the spans are cut to the shorter one here. Skipped
    // pixels may still be written back with their own value.
    CopyNonZeroPixelBlocks(source.data(), destination.data(), std::min(destination.size(), source.size()));
}

void SpanHueAll(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const auto& colors = CurrentHueColors();
    // Source pixels of 0 are coloured too, by their grey level; SpanHue leaves them out.
    ForEachPixel<false>(destination, source,
                        [&](std::uint16_t s, std::uint16_t) { return colors[GreyLevelOf(s)]; });
}

void SpanHue(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const auto& colors = CurrentHueColors();
    ForEachPixel<true>(destination, source,
                       [&](std::uint16_t s, std::uint16_t) { return colors[GreyLevelOf(s)]; });
}

namespace {
template <bool kNonZero>
void PartialHue(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const auto& colors = CurrentHueColors();
    ForEachPixel<kNonZero>(destination, source, [&](std::uint16_t s, std::uint16_t) {
        // Only grey pixels take the hue; coloured ones are copied unchanged.
        return IsGreyPixel(s) ? colors[GreyLevelOf(s)] : s;
    });
}

template <bool kNonZero>
void HueBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const auto& colors = CurrentHueColors();
    ForEachPixel<kNonZero>(destination, source, [&](std::uint16_t s, std::uint16_t d) {
        // The zero test is made on the source before hueing, so a hue colour of 0 is still blended
        // in.
        return Blend75(colors[GreyLevelOf(s)], d);
    });
}

template <bool kNonZero>
void PartialHueBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const auto& colors = CurrentHueColors();
    ForEachPixel<kNonZero>(destination, source, [&](std::uint16_t s, std::uint16_t d) {
        // Only the grey pixels are see-through: a coloured pixel replaces the destination outright
        // instead of being blended.
        return IsGreyPixel(s) ? Blend75(colors[GreyLevelOf(s)], d) : s;
    });
}
}  // namespace

void SpanPartialHueAll(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    PartialHue<false>(destination, source);
}

void SpanPartialHueNonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    PartialHue<true>(destination, source);
}

void SpanHueGreen(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const auto& colors = CurrentHueColors();
    // The green channel is the colour index, with no grey level worked out: 0x0200 reads colour
    // 16, and a source of 0 writes colour 0.
    ForEachPixel<false>(destination, source,
                        [&](std::uint16_t s, std::uint16_t) { return colors[(s >> 5) & 31]; });
}

void SpanBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    // A source of 0 is blended as black and darkens what is there: over 0x001F it leaves 0x0007.
    ForEachPixel<false>(destination, source, Blend75);
}

void SpanBlend25(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    ForEachPixel<false>(destination, source, Blend25);
}

void SpanBlend75NonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    ForEachPixel<true>(destination, source, Blend75);
}

void SpanBlendHalf(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    ForEachPixel<true>(destination, source, BlendHalf);
}

void SpanHueBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    HueBlend75<false>(destination, source);
}

void SpanHueBlend75NonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    HueBlend75<true>(destination, source);
}

void SpanPartialHueBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    PartialHueBlend75<false>(destination, source);
}

void SpanPartialHueBlend75NonZero(std::span<std::uint16_t> destination,
                                  std::span<const std::uint16_t> source) {
    PartialHueBlend75<true>(destination, source);
}

void SpanBlendTable(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    ForEachPixel<false>(destination, source, BlendThroughTable);
}

void SpanHueGreenBlendTable(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const auto& colors = CurrentHueColors();
    // The hue colour is looked up first and then blended as the source; a 0 in the source blends
    // colour 0 and is not skipped.
    ForEachPixel<false>(destination, source, [&](std::uint16_t s, std::uint16_t d) {
        return BlendThroughTable(colors[(s >> 5) & 31], d);
    });
}

void SpanCensorBlood(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    const std::uint32_t cr = (g_censoredBloodColor >> 10) & 31, cg = (g_censoredBloodColor >> 5) & 31,
                        cb = g_censoredBloodColor & 31;
    ForEachPixel<false>(destination, source, [&](std::uint16_t s, std::uint16_t) -> std::uint16_t {
        const std::uint32_t r = (s >> 10) & 31, g = (s >> 5) & 31, b = s & 31;
        // A pixel counts as blood when its red exceeds green and blue together; the rest, 0
        // included, are copied as they are. Past this test r is at least 1.
        if (r <= g + b) return s;
        // Red sets the brightness: each channel of the set colour is scaled by (r + 1) / 32, so r
        // = 31 gives it in full and no channel can pass 31. With the default green, r = 15 gives
        // 31 * 16 / 32 = 15, stored as 0x01E0. Multiplying before dividing keeps the integer
        // division from giving 0 for every r below 31.
        return static_cast<std::uint16_t>((cr * (r + 1) / 32) << 10 | (cg * (r + 1) / 32) << 5 |
                                          cb * (r + 1) / 32);
    });
}

// Fuzz target: run-length art items from art.mul, checked, drawn clipped into a small ring
// back buffer and picked; the copy that leaves 0s out must draw what copying run by run does.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "shared/base/render/SkipDrawHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // The first four bytes place the item and choose the ring start; the rest is the item.
    const auto x = static_cast<std::int8_t>(data[0]), y = static_cast<std::int8_t>(data[1]);
    const std::uint32_t start = data[2] | data[3] << 8;
    const std::span<const std::uint8_t> bytes(data + 4, size - 4);
    auto item = ArtItem::Parse(bytes);
    if (!item) return 0;

    static std::vector<std::uint16_t> ring(40 * 30);
    SetSpanTarget(plat::Surface16{33, 30, 40, ring}, start);
    SetHueIndex(start);
    SetBlendMode(start);
    DrawArt(SpanPartialHueBlend75, *item, x, y);
    DrawArtClipped(SpanBlendTable, *item, {3, 2, 20, 25}, x, y);

    static std::vector<std::uint16_t> byRuns(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = byRuns[i] = static_cast<std::uint16_t>(i * 7 + 1);
    const ClipRect clip{1, 1, 31, 29};
    DrawArtClipped(SpanCopyNonZero, *item, clip, x, y);
    const SpanTarget runs(plat::Surface16{33, 30, 40, byRuns}, start);
    ForEachClippedArtSpan(*item, runs, clip, x, y,
                          [&](std::int32_t at, std::int32_t row, std::span<const std::uint16_t> pixels) {
                              runs.Apply(SpanCopyNonZero, at, row, pixels);
                          });
    if (ring != byRuns) std::abort();

    for (std::int32_t py = -1; py <= item->Height(); py += 3)
        for (std::int32_t px = -1; px <= item->Width(); px += 3) (void)GetArtPixel(*item, px, py);
    return 0;
}

// Span operations: the routines that write one run of source pixels onto a destination row,
// shared by every drawer of art, land, fonts, gumps and effects, and the state they read.
#pragma once

#include <cstdint>
#include <span>

// A span operation processes source.size() pixels onto the destination, left to right. The
// destination is at least as long as the source (a shorter one cuts the run). Members that say
// "NonZero" (and SpanHue, SpanBlendHalf) leave the destination alone where the source is 0.
using SpanOp = void (*)(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);

void SpanCopy(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanCopyNonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanHueAll(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanHue(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanPartialHueAll(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanPartialHueNonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanHueGreen(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanBlend25(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanBlend75NonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanBlendHalf(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanHueBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanHueBlend75NonZero(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanPartialHueBlend75(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanPartialHueBlend75NonZero(std::span<std::uint16_t> destination,
                                  std::span<const std::uint16_t> source);
void SpanBlendTable(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanHueGreenBlendTable(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);
void SpanCensorBlood(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source);

// The pixel arithmetic of the fixed-weight blends, on whole words so no channel carries into
// its neighbour; bit 0 is set so a blended pixel is never 0.
constexpr std::uint16_t kHalfMask = 0x7BDE;
constexpr std::uint16_t kQuarterMask = 0x739C;
constexpr std::uint16_t BlendHalf(std::uint16_t s, std::uint16_t d) {
    return static_cast<std::uint16_t>((((d & kHalfMask) + (s & kHalfMask)) >> 1) | 1);
}
constexpr std::uint16_t Blend75(std::uint16_t s, std::uint16_t d) {
    return static_cast<std::uint16_t>(
        (((((d & kQuarterMask) + (s & kQuarterMask)) >> 1) + (s & kHalfMask)) >> 1) | 1);
}
constexpr std::uint16_t Blend25(std::uint16_t s, std::uint16_t d) {
    return Blend75(d, s);
}

// Render modes: only the low four bits count; 0 is plain drawing, 8..15 blend as 1.
bool IsPlainRenderMode(std::uint32_t mode);
void SetBlendMode(std::uint32_t mode);
// s blended with d channel by channel through the current blend table.
std::uint16_t BlendThroughTable(std::uint16_t s, std::uint16_t d);

// The hue-table entry the hue operations read (hue number - 1); outside 0..2999 reads entry 0.
void SetHueIndex(std::int32_t index);
std::int32_t HueIndex();

// The colour of censored blood ("CensoredBloodColor", 15-bit, start value pure green).
constexpr std::uint16_t kCensoredBloodColorDefault = 0x03E0;
void SetCensoredBloodColor(std::uint16_t color);

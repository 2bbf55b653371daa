// The movie's video: two frame surfaces swapped after every frame, the four frame kinds
// (palette key images and 4x4-block deltas; DCT-coded macroblocks, the second kind with
// MPEG-1 intra coding and motion copies), the colour tables and presenting.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Result.h"
#include "shared/base/media/Movie.h"

// The largest frame side accepted; larger sizes are refused as malformed.
constexpr std::int32_t kMovieMaxFrameSide = 1024;

void MovieVideoInit(MovieContext& context, MovieParams& params);
// Decodes one frame into the current surface; false (with one log line) when the frame is
// refused: nothing of it is to be shown.
bool MovieDecodeFrame(MovieContext& context, MovieParams& params, std::span<const std::uint8_t> payload,
                      std::int32_t kind);
// The block copies that show the current surface with the size flags.
std::vector<MovieBlit> MoviePresentBlits(const MovieParams& params);
void MoviePresentFrame(MovieContext& context, MovieParams& params);
void MovieSwapFrames(MovieParams& params);
void MovieVideoRelease(MovieContext& context, MovieParams& params);
void MovieBuildColourTables(MovieVideoState& video, std::int32_t brightness);

// The key-image compression: a 2-byte header (3 more bytes when its first byte is odd), the
// size as 3 bytes big-endian, then commands of literals and back-references. Returns the
// size written; an error for output past `output`, a reference before the start or a
// stream that ends early.
velmor::Result<std::size_t> MovieLz77Decompress(std::span<const std::uint8_t> input,
                                                std::span<std::uint8_t> output);

// The DCT kinds' tables and transform, for the decoders, the tests and the encoder.
extern const std::array<std::uint8_t, 64> kMovieZigzag;             // zigzag position -> raster index
extern const std::array<std::uint8_t, 64> kMpegDefaultIntraMatrix;  // raster order
// 8192 / (f(r) f(c)), f(0) = 1, f(k) = sqrt(2) cos(k pi / 16), raster order.
const std::array<std::int32_t, 64>& MovieDctPrescale();
// The quantiser Q (raster order) and the frame table Q x prescale, per kind.
std::array<std::int32_t, 64> MovieKind3Quantiser(std::int32_t quality);
std::array<std::int32_t, 64> MovieKind4FrameQuant(std::int32_t quality);
// The inverse transform of coefficients already multiplied by the frame table (raster order);
// the samples come out at half the 8-bit scale.
void MovieInverseDct(const std::array<std::int64_t, 64>& coefficients, std::array<std::int32_t, 64>& samples);

// The MPEG-1 codes the kind-4 stream uses, for the encoder: (bits, length) of each.
struct MpegCode {
    std::uint32_t bits;
    std::uint8_t length;
};
MpegCode MpegLumaDcSizeCode(std::int32_t size);
MpegCode MpegChromaDcSizeCode(std::int32_t size);
// The code of (run, |level|) without its sign bit, or length 0 when the pair needs the escape.
MpegCode MpegCoefficientCode(std::int32_t run, std::int32_t level);
constexpr MpegCode kMpegEndOfBlock{0b10, 2};
constexpr MpegCode kMpegEscape{0b000001, 6};

// The colour conversions, for the encoder and the tests: variant 0 (7-bit samples, unsaturated)
// and variant 1 (saturated BT.601) of one pixel, first and second of a pair.
std::uint16_t MovieColourVariant0(const MovieVideoState& video, std::int32_t y, std::int32_t cb,
                                  std::int32_t cr, bool second);
std::uint16_t MovieColourVariant1(const MovieVideoState& video, std::int32_t y, std::int32_t cb,
                                  std::int32_t cr, bool second);

// The decoders of the kinds, behind MovieDecodeFrame; the current surface exists and has the
// frame's size.
bool MovieDecodeVqKeyFrame(MovieContext& context, MovieParams& params, std::span<const std::uint8_t> payload);
bool MovieDecodeVqDeltaFrame(MovieContext& context, MovieParams& params,
                             std::span<const std::uint8_t> payload);
bool MovieDecodeDctFrame(MovieContext& context, MovieParams& params, std::span<const std::uint8_t> payload);
bool MovieDecodeMpegFrame(MovieContext& context, MovieParams& params, std::span<const std::uint8_t> payload);

// The movie's audio: the three decoders (every codec gives 16-bit stereo), the stream the
// sound is heard through, and the feeder that copies queued audio into it every 15 ms and
// moves the audio clock by which the player paces its frames.
#pragma once

#include <cstdint>
#include <span>

#include "shared/base/media/Movie.h"

// Codec 7, one channel: `count` samples in 15-byte blocks (filter << 4 | range, then 14 bytes
// of two nibbles, the high one first); each sample goes to both channels of `output`.
// `blockPosition` grows by 28 a block. Returns the int16 values written.
std::size_t DecodeXaMono(std::int32_t count, std::int32_t& blockPosition, std::int32_t& history1,
                         std::int32_t& history2, std::span<const std::uint8_t> input,
                         std::span<std::int16_t> output);
// Codec 7, two channels: 30-byte blocks (left filter << 4 | right filter, left range << 4 |
// right range, then 28 bytes of one frame each, left in the high nibble).
std::size_t DecodeXaStereo(std::int32_t count, std::int32_t& blockPosition, std::int32_t& left1,
                           std::int32_t& left2, std::int32_t& right1, std::int32_t& right2,
                           std::span<const std::uint8_t> input, std::span<std::int16_t> output);
// Codec 10: one byte per stereo frame, the high nibble left; the state carries on.
std::size_t DecodeImaStereo(std::span<const std::uint8_t> input, std::span<std::int16_t> output,
                            std::array<std::int32_t, 2>& predictors, std::array<std::int32_t, 2>& steps);
// One XA sample: exposed for the tests of its arithmetic.
std::int32_t DecodeXaNibble(std::int32_t nibble, std::int32_t filter, std::int32_t range,
                            std::int32_t& history1, std::int32_t& history2);

// The decoded size of an audio payload of `length` bytes, by codec and channels; -1 when the
// payload does not hold what it says (a raw frame count past its bytes, a short XA header).
std::int64_t MovieDecodedAudioBytes(std::span<const std::uint8_t> payload, std::int32_t codec,
                                    std::int32_t channels);
// Decodes a payload into `output` (sized by MovieDecodedAudioBytes).
void MovieDecodeAudio(MovieContext& context, std::span<const std::uint8_t> payload,
                      std::span<std::uint8_t> output);

void MovieAudioInit(MovieContext& context, MovieParams& params);
void MovieAudioOpenStream(MovieContext& context);
void MovieAudioCloseStream(MovieContext& context);
void MovieAudioRelease(MovieContext& context, MovieParams& params);
// 0 on success, 1 when the thread could not be started.
int MovieAudioStartFeeder(MovieContext& context, MovieParams& params);
// Stops the feeder and waits for it; 1 when none ran.
int MovieAudioStopFeeder(MovieContext& context);
// One pass of the feeder, without its sleeps.
void MovieAudioFeederStep(MovieContext& context);
// With the inline feeder: the passes due at the present tick.
void MovieAudioFeederPoll(MovieContext& context);
// The feeder thread's body.
void MovieAudioFeeder(MovieContext& context);

// Probes of mixed sound for tests: one side of interleaved stereo, its RMS, the level of one
// frequency (Goertzel), and WAV files to listen to.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace velmor::harness {

enum class Side { Left = 0, Right = 1 };

// The samples of one side of interleaved stereo frames.
std::vector<std::int16_t> sideOf(std::span<const std::int16_t> stereo, Side side);
double rms(std::span<const std::int16_t> samples);
double rmsOf(std::span<const std::int16_t> stereo, Side side);
// The amplitude of the `frequency` component of `samples` at `rate` (a full-scale sine of that
// frequency gives about 32767).
double goertzelLevel(std::span<const std::int16_t> samples, double frequency, double rate);
// The frequency of the strongest component between `low` and `high` Hz, in steps of `step`.
double strongestFrequency(std::span<const std::int16_t> samples, double rate, double low, double high,
                          double step = 1.0);
// Decibels between two amplitudes: 20 log10(a / b).
double decibels(double a, double b);

// A 16-bit PCM WAV file of `channels` interleaved channels.
velmor::Status writeWav(const std::string& path, std::span<const std::int16_t> samples, std::uint32_t rate,
                        std::uint16_t channels = 2);
// Where a test leaves a sound named `name`.wav: $VELMOR_FRAME_DIR, else the current folder.
std::string soundDumpPath(std::string_view name);

}  // namespace velmor::harness

// Probes of mixed sound and WAV output.
#include "support/harness/AudioProbe.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "support/harness/Png.h"

namespace velmor::harness {

// Measures 16-bit samples and saves them as WAV files. A test usually splits interleaved stereo
// into one side first, then takes its RMS or searches it for a frequency, since the measuring
// functions treat their input as a single channel. The functions share no state.
std::vector<std::int16_t> sideOf(std::span<const std::int16_t> stereo, Side side) {
    std::vector<std::int16_t> out;
    out.reserve(stereo.size() / 2);
    // The enum's value is the offset of that side's first sample within a frame.
    for (std::size_t i = static_cast<std::size_t>(side); i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

double rms(std::span<const std::int16_t> samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double rmsOf(std::span<const std::int16_t> stereo, Side side) {
    return rms(sideOf(stereo, side));
}

// Runs the Goertzel recurrence, which needs just the last two states, and scales the resulting
// magnitude by 2/N to get an amplitude.
double goertzelLevel(std::span<const std::int16_t> samples, double frequency, double rate) {
    if (samples.empty()) return 0.0;
    const double omega = 2.0 * std::numbers::pi * frequency / rate;
    const double coefficient = 2.0 * std::cos(omega);
    double s1 = 0.0, s2 = 0.0;
    for (std::int16_t sample : samples) {
        const double s0 = sample + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // Rounding can push a power near zero slightly below it, which would make the root NaN.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

double strongestFrequency(std::span<const std::int16_t> samples, double rate, double low, double high,
                          double step) {
    double best = low, bestLevel = -1.0;
    // The step must be positive or the loop does not end. Equal levels keep the lower frequency,
    // so silence returns `low`.
    for (double f = low; f <= high; f += step) {
        const double level = goertzelLevel(samples, f, rate);
        if (level > bestLevel) {
            bestLevel = level;
            best = f;
        }
    }
    return best;
}

// An amplitude ratio of 10 gives 20 dB; a zero `b` does not give a finite result.
double decibels(double a, double b) {
    return 20.0 * std::log10(a / b);
}

velmor::Status writeWav(const std::string& path, std::span<const std::int16_t> samples, std::uint32_t rate,
                        std::uint16_t channels) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> bytes;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    // 36 counts the header bytes after this field: 4 for WAVE, 24 for the format chunk and 8 for
    // the data chunk's head.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    for (std::int16_t s : samples) put16(static_cast<std::uint16_t>(s));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream bad, so it is reported here too.
    if (!out) return velmor::MakeError("cannot write " + path);
    return {};
}

std::string soundDumpPath(std::string_view name) {
    std::string path = frameDumpPath(name);
    // Relies on the frame path ending in a dot and three letters.
    path.replace(path.size() - 4, 4, ".wav");
    return path;
}

}  // namespace velmor::harness

// The test-data writer's sound items: "soundidx.mul" and "sound.mul", each item a 40-byte
// header followed by s16le mono samples at 22048 Hz, here pure tones a test can recognise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "IndexedFiles.h"
#include "Install.h"

namespace datagen {

constexpr std::int32_t kSoundRate = 22048;
constexpr std::int32_t kSoundRecords = 1146;
constexpr std::int32_t kSoundHeaderBytes = 40;
// The header's bytes: loud and non-zero, so a mixer that plays them clicks.
constexpr std::uint8_t kSoundHeaderByte = 0x7F;

// A sine tone of whole periods: `period` samples a cycle (22048 / period Hz), `periods` cycles.
struct Tone {
    std::int32_t period = 40;
    std::int32_t periods = 1;
    std::int16_t amplitude = 8000;

    double frequency() const { return static_cast<double>(kSoundRate) / period; }
    std::int32_t samples() const { return period * periods; }
};

// The tone of sound `id` in the sample (any id 0..1145 has one): its pitch follows the id, so
// the sound heard names the sound asked for. Sounds 1 and 2 (the first ambient sounds) last a
// second, 500 lasts 3.5 s, the others half a second.
Tone SoundTone(std::int32_t id);
std::vector<std::int16_t> ToneSamples(const Tone& tone);
// An item: the header, then the samples little-endian.
std::vector<std::uint8_t> EncodeSoundItem(std::span<const std::int16_t> samples);
// The item of sound `id` with its tone.
Item SoundItem(std::int32_t id);

// The sounds the sample holds: 1, 2 (ambient loops), 81 and 85 (interface), 297..300, 500.
std::vector<std::int32_t> SampleSoundIds();
// Writes the 1146-record index and the data file with `items`.
IndexedFile WriteSounds(const Install& install, std::span<const Item> items);
void WriteSampleSounds(const Install& install);

}  // namespace datagen

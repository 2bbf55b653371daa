// The test-data writer's sound items.
#include "Sound.h"

#include <cmath>
#include <numbers>

namespace datagen {

// Derives a sine tone from a sound id, renders it to 16-bit samples and puts the fixed header in
// front to form an item for the index writer. The period repeats every 64 ids, so ids 1 and 65
// share a pitch, but the ids in SampleSoundIds all get different periods. A new sample id should
// keep that true if tests are to tell the sounds apart.
Tone SoundTone(std::int32_t id) {
    Tone tone;
    tone.period = 16 + (id % 64);  // 1378 Hz down to 276 Hz
    // Integer division keeps whole cycles only, so a tone can repeat without a jump at the seam.
    // Id 1 has period 17 and 1296 cycles, giving 22032 samples, just under a second.
    const std::int32_t perSecond = kSoundRate / tone.period;
    if (id == 1 || id == 2) {
        tone.periods = perSecond;
    } else if (id == 500) {
        tone.periods = perSecond * 7 / 2;
    } else {
        tone.periods = perSecond / 2;
    }
    return tone;
}

std::vector<std::int16_t> ToneSamples(const Tone& tone) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(tone.samples()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Taking the remainder first makes every cycle repeat exactly the same sample values.
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(i % tone.period) / tone.period;
        samples[i] = static_cast<std::int16_t>(std::lround(tone.amplitude * std::sin(phase)));
    }
    return samples;
}

std::vector<std::uint8_t> EncodeSoundItem(std::span<const std::int16_t> samples) {
    // The parentheses ask for 40 copies of the header byte; braces would make a two-byte vector.
    std::vector<std::uint8_t> item(kSoundHeaderBytes, kSoundHeaderByte);
    item.reserve(item.size() + samples.size() * 2);
    for (std::int16_t sample : samples) {
        // Going through unsigned keeps the sign bits: -8000 is 0xE0C0, stored as C0 E0.
        const auto bits = static_cast<std::uint16_t>(sample);
        item.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        item.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    return item;
}

Item SoundItem(std::int32_t id) {
    return Item{id, EncodeSoundItem(ToneSamples(SoundTone(id))), 0};
}

std::vector<std::int32_t> SampleSoundIds() {
    return {1, 2, 81, 85, 297, 298, 299, 300, 500};
}

IndexedFile WriteSounds(const Install& install, std::span<const Item> items) {
    return WriteIndexed(install, kFileSoundIdx, items, kSoundRecords);
}

void WriteSampleSounds(const Install& install) {
    std::vector<Item> items;
    for (std::int32_t id : SampleSoundIds()) items.push_back(SoundItem(id));
    WriteSounds(install, items);
}

}  // namespace datagen

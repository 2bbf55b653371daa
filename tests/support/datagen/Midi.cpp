// The test-data writer's MIDI files.
#include "Midi.h"

#include <cmath>
#include <string>

#include "shared/base/media/MusicManager.h"

namespace datagen {
namespace {

// Writes Standard MIDI Files from lists of events that already hold their raw bytes. The event
// helpers build those bytes, the file encoder puts a variable-length delta before each event and
// wraps the tracks in chunks with big-endian sizes. The sample songs use the same path: a song
// number becomes a key, a length in seconds becomes ticks, and the result goes into the music
// folder under the name from the player's table.
void PutU32BE(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void PutU16BE(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}
bool IsEndOfTrack(const MidiEvent& event) {
    return event.bytes.size() >= 2 && event.bytes[0] == 0xFF && event.bytes[1] == 0x2F;
}

}  // namespace

std::vector<std::uint8_t> EncodeVarLen(std::uint32_t value) {
    value &= 0x0FFFFFFF;  // four bytes of seven bits
    // The last byte is made first, without the high bit that means more bytes follow; higher
    // groups are then put in front with it set. 192 becomes 81 40 in hex, and 0 still gives one
    // byte.
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

// The tempo is cut to its low 24 bits, high byte first: 500000 is stored as 07 A1 20 in hex.
MidiEvent MidiTempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    return {delta,
            {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
             static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
             static_cast<std::uint8_t>(microsecondsPerQuarter)}};
}
MidiEvent MidiProgram(std::uint32_t delta, std::uint8_t channel, std::uint8_t program) {
    return {delta,
            {static_cast<std::uint8_t>(0xC0 | (channel & 0x0F)), static_cast<std::uint8_t>(program & 0x7F)}};
}
// The masks keep the channel in the low half of the status byte and the data bytes below 0x80,
// where they can't be read as a status.
MidiEvent MidiNoteOn(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
    return {delta,
            {static_cast<std::uint8_t>(0x90 | (channel & 0x0F)), static_cast<std::uint8_t>(key & 0x7F),
             static_cast<std::uint8_t>(velocity & 0x7F)}};
}
MidiEvent MidiNoteOff(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
    return {delta,
            {static_cast<std::uint8_t>(0x80 | (channel & 0x0F)), static_cast<std::uint8_t>(key & 0x7F),
             static_cast<std::uint8_t>(velocity & 0x7F)}};
}
MidiEvent MidiEndOfTrack(std::uint32_t delta) {
    return {delta, {0xFF, 0x2F, 0x00}};
}

std::vector<std::uint8_t> EncodeMidiFile(std::uint16_t format, std::uint16_t division,
                                         std::span<const MidiTrack> tracks) {
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    PutU32BE(out, 6);
    PutU16BE(out, format);
    PutU16BE(out, static_cast<std::uint16_t>(tracks.size()));
    PutU16BE(out, division);
    for (const MidiTrack& track : tracks) {
        // The events are gathered apart because the chunk's size stands before them.
        std::vector<std::uint8_t> body;
        for (const MidiEvent& event : track) {
            const auto delta = EncodeVarLen(event.delta);
            body.insert(body.end(), delta.begin(), delta.end());
            body.insert(body.end(), event.bytes.begin(), event.bytes.end());
        }
        // An empty track also comes here and becomes the four bytes 00 FF 2F 00.
        if (track.empty() || !IsEndOfTrack(track.back())) {
            const MidiEvent end = MidiEndOfTrack();
            body.push_back(0);
            body.insert(body.end(), end.bytes.begin(), end.bytes.end());
        }
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        PutU32BE(out, static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

std::vector<std::uint8_t> MinimalMidiFile() {
    const MidiTrack track{MidiNoteOn(0, 0, 60, 64), MidiNoteOff(96, 0, 60, 64), MidiEndOfTrack()};
    return EncodeMidiFile(0, 96, std::span(&track, 1));
}

std::uint8_t SongKey(int song) {
    return static_cast<std::uint8_t>(36 + song);
}

double SongFrequency(int song) {
    // Key 69 is 440 Hz and twelve keys double the frequency, so song 33 sounds at 440 and song 21
    // at 220.
    return 440.0 * std::pow(2.0, (SongKey(song) - 69) / 12.0);
}

std::vector<std::uint8_t> SongFile(int song, double seconds) {
    constexpr std::uint16_t kDivision = 96;  // at 120 beats a minute, 192 ticks a second
    // Two quarter notes a second of 96 ticks each: 4 seconds are 768 ticks.
    const auto ticks = static_cast<std::uint32_t>(std::lround(seconds * 2 * kDivision));
    // Both tracks end at the same tick, the tempo track by the delta of its end event and the note
    // track by its note-off.
    const MidiTrack tracks[] = {
        {MidiTempo(0, 500000), MidiEndOfTrack(ticks)},
        {MidiProgram(0, 0, kSongProgram), MidiNoteOn(0, 0, SongKey(song), 100),
         MidiNoteOff(ticks, 0, SongKey(song), 0), MidiEndOfTrack()},
    };
    return EncodeMidiFile(1, kDivision, tracks);
}

void WriteSampleMusic(const Install& install, double seconds) {
    for (int song = 0; song < MusicManager::kSongCount; ++song)
        install.writeFile("music/" + std::string(MusicManager::SongFile(song)), SongFile(song, seconds));
}

}  // namespace datagen

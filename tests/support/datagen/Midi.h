// The test-data writer's Standard MIDI Files: a small writer (formats 0 and 1, variable-length
// deltas, tempo, program change, notes, end of track) and the sample's 49 songs, each one held
// note whose pitch names the song.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Install.h"

namespace datagen {

struct MidiEvent {
    std::uint32_t delta = 0;  // ticks since the event before
    std::vector<std::uint8_t> bytes;
};
using MidiTrack = std::vector<MidiEvent>;

std::vector<std::uint8_t> EncodeVarLen(std::uint32_t value);
MidiEvent MidiTempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter);
MidiEvent MidiProgram(std::uint32_t delta, std::uint8_t channel, std::uint8_t program);
MidiEvent MidiNoteOn(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity);
MidiEvent MidiNoteOff(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity);
// The end-of-track event; EncodeMidiFile adds one to a track that lacks it.
MidiEvent MidiEndOfTrack(std::uint32_t delta = 0);

// "MThd" with the format, the track count and `division` ticks per quarter, then one "MTrk"
// chunk per track.
std::vector<std::uint8_t> EncodeMidiFile(std::uint16_t format, std::uint16_t division,
                                         std::span<const MidiTrack> tracks);
// Format 0, one track, division 96: middle C held for one quarter note.
std::vector<std::uint8_t> MinimalMidiFile();

// Song `song` of the sample: key 36 + song on a flute (program 73), held for `seconds`
// at 120 beats a minute, in format 1 (a tempo track and a note track).
constexpr std::uint8_t kSongProgram = 73;
std::uint8_t SongKey(int song);
double SongFrequency(int song);
std::vector<std::uint8_t> SongFile(int song, double seconds);
// The 49 songs under "music/", by the player's table of names.
void WriteSampleMusic(const Install& install, double seconds = 4.0);

}  // namespace datagen

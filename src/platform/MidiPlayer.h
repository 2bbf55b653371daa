// The MIDI song player in place of the system's sequencer: one Standard MIDI File at a time,
// rendered by a software synthesizer into AudioOut's music input, with the end of a song
// posted to the main window as a MusicEnded event.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"

namespace plat {

// What the player needs to know of a Standard MIDI File before it hands it to the synth.
struct MidiFileInfo {
    std::uint16_t format = 0;
    std::uint16_t tracks = 0;    // as the header says
    std::uint16_t division = 0;  // ticks per quarter note, or the SMPTE form
};

//   "MThd" | u32 BE length (>= 6) | u16 format (0..2) | u16 tracks (>= 1) | u16 division
//   then chunks: 4-byte type | u32 BE length | bytes; "MTrk" chunks hold the tracks.
// Every track the header counts must lie whole inside the file; other chunks are skipped.
velmor::Result<MidiFileInfo> ReadMidiFileInfo(std::span<const std::uint8_t> bytes);

// The sound font the synth loads: VELMOR_SOUNDFONT when set (a missing file there means
// none), else Debian's FluidR3 or TimGM6mb General MIDI fonts. Empty when none is found;
// `tried` gets the paths looked at.
std::string FindSoundFont(std::vector<std::string>* tried = nullptr);

class MidiPlayer {
public:
    // The mapper volume at full level on both sides: (255 << 24) | (255 << 8).
    static constexpr std::uint32_t kFullVolume = 0xFF00FF00u;

    // Opens a song (closing the one open). False for a file that is not a Standard MIDI File,
    // without a sound font or without a sound output: music is then silent.
    bool open(const std::string& path);
    // Starts the open song; its end posts one MusicEnded.
    bool play();
    bool isOpen() const;
    bool playing() const;
    // Closes the song; closing a song that plays also posts MusicEnded.
    void close();
    // The system sequencer's port query; nothing to ask here.
    bool queryPort() const { return isOpen(); }

    bool hasVolumeControl() const { return true; }
    // The mapper's value: left level in the low 16 bits, right in the high; the synth's gain
    // follows the left level linearly.
    void setVolume(std::uint32_t mapperVolume);
    std::uint32_t volume() const;

    // Frees the synth and the sound font (tests that change VELMOR_SOUNDFONT, the exit).
    void unload();
};

MidiPlayer& midiPlayer();

}  // namespace plat

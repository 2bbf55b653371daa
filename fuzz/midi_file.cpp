// Fuzzes the MIDI file check and, for files it lets through, the synth playing them into
// the headless mixer for a short while.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/AudioOut.h"
#include "platform/MidiPlayer.h"
#include "support/datagen/Install.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static datagen::TempInstall folder{"fuzz-midi"};
    static const bool opened = [] {
        plat::AudioOptions options;
        options.rate = 22050;
        return plat::audioOut().open(options);
    }();
    const std::span<const std::uint8_t> bytes(data, size);
    auto info = plat::ReadMidiFileInfo(bytes);
    if (!info || !opened) return 0;
    if (info->tracks < 1) __builtin_trap();
    folder.writeFile("song.mid", bytes);
    if (plat::midiPlayer().open(folder.path("song.mid")) && plat::midiPlayer().play())
        plat::audioOut().render(2205);
    plat::midiPlayer().close();
    return 0;
}

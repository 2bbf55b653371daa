// MusicManager: the background music, one MIDI song of a fixed table of 49 at a time; songs
// the server asks for, random songs of its own, combat songs in war mode, a fade-out before a
// new song, and the music volume.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace MusicManager {

constexpr int kSongCount = 49;
constexpr std::uint32_t kGuardMs = 10000;    // a song that plays is not replaced sooner, unless forced
constexpr std::int32_t kCheckInterval = 36;  // world steps between song checks
constexpr std::int32_t kFadeStep = 10;

// Start-up of the player (settings, the random seed, the saved MIDI volume).
void CMusicManager();
// Closes the song and restores the saved volume; safe to call twice.
void shutdown();
// One world step: the periodic song choice and the fade-out.
void Update();
// Requests song `song` (0..48) of the table; `replace` lets it close an ended song, `force`
// passes the ten-second guard. Refused once the program is exiting.
bool PlaySong(int song, bool replace, bool force);
// On every MusicEnded: tries the next song of the sequence.
void PlayNextSong();
// Opens and plays `file` of the "music/" folder, or queues it behind the fade-out.
bool OpenAndPlay(std::string_view file, bool replace);
// "music/" + file under the install folder, else the CD folder, ignoring case; empty when
// neither has it.
std::string GetSongPath(std::string_view file);
void SetVolume(int volume);
void Enable(bool on);
bool IsEnabled();
// Closes the song.
void Stop();

// The table's file name of song `song`, or empty.
std::string_view SongFile(int song);

struct StateView {
    bool enabled = true;
    std::int32_t volume = 255;
    bool deviceOpen = false;
    std::uint16_t currentSong = 0;
    std::uint16_t nextSong = 0;
    std::uint32_t lastPlayTick = 0;
    bool fading = false;
    std::int32_t fade = 0;
    std::string pendingFile;
    std::uint32_t savedMidiVolume = 0xFFFFFFFF;
    bool volumeApplied = false;
    std::int32_t updateCountdown = 0;
};
StateView State();
int CurrentSong();

}  // namespace MusicManager

// The music player as the foundation uses it: start and stop, one step per world step,
// song starts and the on/off and volume controls. The player itself fills this in.
#pragma once

#include <cstdint>

namespace MusicManager {

// Start-up of the player (the original's CMusicManager construction).
void CMusicManager();
void shutdown();
void Update();
// Starts song `song` (0..48) of the song table; refused once the program is exiting.
bool PlaySong(int song, bool play, bool force);
void PlayNextSong();
void Enable(bool on);
bool IsEnabled();
void SetVolume(int volume);
int CurrentSong();

}  // namespace MusicManager

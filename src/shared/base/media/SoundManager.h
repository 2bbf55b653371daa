// The sound player as the foundation uses it: start and stop, the device, the per-pass
// update and the on/off and volume controls. The player itself fills this in.
#pragma once

namespace plat {
class Window;
}

namespace SoundManager {

// Start-up of the player (the original's CSoundManager construction).
void CSoundManager();
void shutdown();
void InitDirectSound(plat::Window* window);
// One step of refilling and fading; cheap when nothing plays.
void Update();
void Enable(bool on);
bool IsEnabled();
void SetVolume(int volume);

}  // namespace SoundManager

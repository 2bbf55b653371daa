// The sound player's first form: it keeps its state and plays nothing yet.
#include "shared/base/media/SoundManager.h"

#include "shared/base/foundation/QZReport.h"

namespace {
bool g_enabled = true;
int g_volume = 255;
}  // namespace

namespace SoundManager {

void CSoundManager() {
    QZReport::message("SoundManager::startup: begin.\n");
    g_enabled = true;
    g_volume = 255;
}
void shutdown() {
    QZReport::message("SoundManager::shutdown: begin.\n");
}
void InitDirectSound(plat::Window*) {}
void Update() {}
void Enable(bool on) {
    g_enabled = on;
}
bool IsEnabled() {
    return g_enabled;
}
void SetVolume(int volume) {
    g_volume = volume;
}

}  // namespace SoundManager

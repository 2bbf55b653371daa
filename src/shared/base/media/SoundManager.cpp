// The sound player's first form: it keeps its state and plays nothing yet.
#include "shared/base/media/SoundManager.h"

#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/SettingWatchers.h"

namespace {
bool g_enabled = true;
int g_volume = 255;
}  // namespace

namespace SoundManager {

void CSoundManager() {
    QZReport::message("SoundManager::startup: begin.\n");
    g_enabled = Config().sound;
    g_volume = Config().soundVol;
    // The options window switches the player and sets its volume at once.
    WatchSetting("Sound", SettingSource::Options, "SoundManager",
                 [](const SettingValue& value) { Enable(value.flag); });
    WatchSetting("SoundVol", SettingSource::Options, "SoundManager",
                 [](const SettingValue& value) { SetVolume(value.number); });
}
void shutdown() {
    QZReport::message("SoundManager::shutdown: begin.\n");
    ForgetSettingWatchers("SoundManager");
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

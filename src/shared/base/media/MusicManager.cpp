// The music player's first form: it keeps its state and plays nothing yet.
#include "shared/base/media/MusicManager.h"

#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/SettingWatchers.h"

namespace {
constexpr int kLastSong = 48;
bool g_enabled = true;
int g_volume = 255;
int g_song = -1;
}  // namespace

namespace MusicManager {

void CMusicManager() {
    QZReport::message("MusicManager::startup: begin.\n");
    g_enabled = Config().music;
    g_volume = Config().musicVol;
    g_song = -1;
    // The options window switches the player and sets its volume at once.
    WatchSetting("Music", SettingSource::Options, "MusicManager",
                 [](const SettingValue& value) { Enable(value.flag); });
    WatchSetting("MusicVol", SettingSource::Options, "MusicManager",
                 [](const SettingValue& value) { SetVolume(value.number); });
}

void shutdown() {
    QZReport::message("MusicManager::shutdown: begin.\n");
    ForgetSettingWatchers("MusicManager");
    g_song = -1;
}

void Update() {}

bool PlaySong(int song, bool /*play*/, bool /*force*/) {
    if (IsExiting()) {
        QZReport::error("MusicManager::PlaySong: the program is exiting.\n");
        return false;
    }
    if (song < 0 || song > kLastSong) return false;
    g_song = song;
    return true;
}

void PlayNextSong() {}
void Enable(bool on) {
    g_enabled = on;
}
bool IsEnabled() {
    return g_enabled;
}
void SetVolume(int volume) {
    g_volume = volume;
}
int CurrentSong() {
    return g_song;
}

}  // namespace MusicManager

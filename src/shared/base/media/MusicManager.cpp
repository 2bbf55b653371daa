// The music player: song requests with their guard, the periodic choice, the fade-out and the
// MIDI volume, over the platform's MIDI player.
#include "shared/base/media/MusicManager.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/Clock.h"
#include "platform/MidiPlayer.h"
#include "shared/base/foundation/CursorTimerLock.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/media/MediaWorldService.h"
#include "shared/base/media/PlatformLog.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/SettingWatchers.h"

namespace {

// Plays the game's MIDI songs through one device, with all state in a single StateView.
// CMusicManager loads the settings and shutdown puts the device volume back. PlaySong filters a
// request and passes the file to OpenAndPlay, which starts it at once or, while another song
// sounds, queues it behind a fade. Update must be called repeatedly: it picks peace or combat
// songs at intervals, and it alone moves the fade on and starts the queued song.
constexpr const char* kOwner = "MusicManager";
constexpr std::size_t kMaxPendingFile = 255;
// Marks that the device had no volume control at start, so shutdown has nothing to restore.
constexpr std::uint32_t kNoSavedVolume = 0xFFFFFFFF;

// 0..8 are the random peace songs, 38..40 the combat songs, 42 the death screen's.
constexpr std::array<const char*, MusicManager::kSongCount> kSongs{
    "oldvel01.mid", "create1.mid",  "dragflit.mid", "oldvel02.mid", "oldvel03.mid", "oldvel04.mid",
    "oldvel05.mid", "oldvel06.mid", "stones2.mid",  "halvaro1.mid", "halvaro2.mid", "brightmr.mid",
    "coveport.mid", "kpcastle.mid", "dunhollw.mid", "eastmarc.mid", "fenwick.mid",  "greyhvn.mid",
    "highcrag.mid", "ironford.mid", "jademoor.mid", "kestrel.mid",  "lowvale.mid",  "mirewood.mid",
    "northgat.mid", "cave01.mid",   "dungeon9.mid", "forest_a.mid", "intown01.mid", "jungle_a.mid",
    "mountn_a.mid", "plains_a.mid", "sailing.mid",  "swamp_a.mid",  "tavern01.mid", "tavern02.mid",
    "tavern03.mid", "tavern04.mid", "combat1.mid",  "combat2.mid",  "combat3.mid",  "approach.mid",
    "death.mid",    "victory.mid",  "hmcastle.mid", "oakhurst.mid", "dungeon2.mid", "ravensd.mid",
    "stormrch.mid",
};

// Returned by reference, so every function here changes the same state.
MusicManager::StateView& S() {
    static MusicManager::StateView state;
    return state;
}

plat::MidiPlayer& Player() {
    return plat::midiPlayer();
}

bool SongPlaying() {
    return Player().playing();
}

// The level sent is the volume less the fade, kept within 0..255, on both sides.
void SendLevel() {
    // Volume 200 with a fade of 30 sends 170. The level goes into the high byte of each 16-bit
    // half: 128 is sent as 0x80008000.
    const std::int32_t level = std::clamp(S().volume % 256 - S().fade, 0, 255);
    const auto v = static_cast<std::uint32_t>(level);
    if (Player().hasVolumeControl()) Player().setVolume((v << 24) | (v << 8));
}

void CloseDevice() {
    Player().close();
    S().deviceOpen = false;
}

bool CanOpen(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

// Both sources are watched, so a change from either reaches the player. The owner name lets
// shutdown drop all of these watches at once.
void SettingWatchers() {
    for (SettingSource source : {SettingSource::Options, SettingSource::File}) {
        WatchSetting("Music", source, kOwner,
                     [](const SettingValue& value) { MusicManager::Enable(value.flag); });
        WatchSetting("MusicVol", source, kOwner,
                     [](const SettingValue& value) { MusicManager::SetVolume(value.number); });
    }
}

}  // namespace

namespace MusicManager {

void CMusicManager() {
    QZReport::message("MusicManager::CMusicManager(): begin.\n");
    RoutePlatformLog();
    StateView& s = S();
    s = StateView{};
    s.volume = Config().musicVol;
    s.enabled = Config().music;
    SeedRandom(plat::tickMs());
    // Taken before this code sends any level of its own, so that shutdown can restore what was
    // there.
    s.savedMidiVolume = Player().hasVolumeControl() ? Player().volume() : kNoSavedVolume;
    SettingWatchers();
}

void shutdown() {
    QZReport::message("MusicManager::shutdown: begin.\n");
    // Watches go first, so a setting changed during the shutdown no longer reaches the player.
    ForgetSettingWatchers(kOwner);
    CloseDevice();
    StateView& s = S();
    if (Player().hasVolumeControl() && s.savedMidiVolume != kNoSavedVolume)
        Player().setVolume(s.savedMidiVolume);
    // The switch stays as it was: whoever reads it after the exit sees the last choice.
    const bool enabled = s.enabled;
    s = StateView{};
    s.enabled = enabled;
}

std::string_view SongFile(int song) {
    if (song < 0 || song >= kSongCount) return {};
    return kSongs[static_cast<std::size_t>(song)];
}

// The copy on the hard disk wins over the CD's. An empty result means that neither could be
// opened, which OpenAndPlay treats as failure.
std::string GetSongPath(std::string_view file) {
    const std::string relative = "music/" + std::string(file);
    std::string path = FileManager::findInFolder(FileManager::getHDPath(), relative);
    if (!path.empty() && CanOpen(path)) return path;
    // The CD folder only when one is known: a song missing from both is a failed open, not
    // the fatal report of asking for a CD path that does not exist.
    const std::string& cd = FileManager::getCDPath();
    if (!cd.empty()) {
        path = FileManager::findInFolder(cd, relative);
        if (!path.empty() && CanOpen(path)) return path;
    }
    return {};
}

// True means accepted, not sounding: it is also returned when music is off and when the file is
// only queued. During a fade a later request overwrites the queued one, so the last wins.
bool OpenAndPlay(std::string_view file, bool replace) {
    StateView& s = S();
    if (!s.enabled) return true;
    if (SongPlaying() || s.fading) {
        s.fading = true;
        s.pendingFile = std::string(file.substr(0, kMaxPendingFile));
        return true;
    }
    if (s.deviceOpen) {
        if (!replace) return false;  // an ended song keeps its device until a request replaces it
        CloseDevice();
    }
    const std::string path = GetSongPath(file);
    if (path.empty() || !Player().open(path)) {
        s.deviceOpen = false;
        return false;
    }
    s.deviceOpen = true;
    // From here on a failure closes the device, so that deviceOpen never stays set for a song that
    // did not start.
    if (!Player().queryPort()) {
        CloseDevice();
        return false;
    }
    if (Player().play()) return true;
    CloseDevice();
    return false;
}

bool PlaySong(int song, bool replace, bool force) {
    StateView& s = S();
    // The cast turns a negative number into a large one, so without a remapping -1 becomes 65535
    // and fails the range check below.
    auto n = static_cast<std::uint16_t>(song);
    const CDefTable* remap = DefManager::GetTable(DefManager::kMusicDef);
    if (remap != nullptr && remap->Find(n) != nullptr) n = static_cast<std::uint16_t>(remap->Remap(n, 0));
    if (IsExiting()) {
        QZReport::error(
            "MusicManager::PlaySong: 'shutdownSequenceStarted'. program would probably crash if we did not "
            "'return "
            "FALSE'!\n");
        return false;
    }
    const std::uint32_t now = plat::tickMs();
    // A request too soon after the last accepted one is dropped but reported as success; force
    // skips this guard.
    if (SongPlaying() && !force && now - s.lastPlayTick < kGuardMs) return true;
    if (n >= kSongCount) return false;
    if (!s.enabled || n == s.currentSong) return true;
    bool result = false;
    {
        CursorTimerExclusion exclusion;
        result = OpenAndPlay(kSongs[n], replace);
    }
    if (!result) return false;
    if (!s.volumeApplied) {
        s.volume = Config().musicVol % 256;
        SendLevel();
        s.volumeApplied = true;
    }
    // Set even when the song is only queued. Once a combat song waits behind a fading peace song,
    // Update already counts combat music as playing and does not ask again.
    s.currentSong = n;
    s.lastPlayTick = now;
    return true;
}

void Update() {
    StateView& s = S();
    // Only the choice of song waits for the countdown; the fade below advances on every call.
    if (--s.updateCountdown <= 0) {
        s.updateCountdown = kCheckInterval;
        MediaWorldService& world = MediaWorld();
        if (s.enabled && world.PlayerExists()) {
            const bool combatPlaying = SongPlaying() && s.currentSong >= 38 && s.currentSong <= 40;
            if (world.PlayerInWarMode() && Config().combatMusic) {
                if (!combatPlaying) PlaySong(38 + RandomInt(3), true, true);
            } else if (combatPlaying) {
                PlaySong(RandomInt(9), true, true);
            } else if (!SongPlaying()) {
                PlaySong(RandomInt(9), false, false);
            }
        }
    }
    if (!s.fading) return;
    s.fade += kFadeStep;
    // The fade ends when it exceeds the volume or when the old song stops by itself.
    if (s.volume - s.fade >= 0 && SongPlaying()) {
        SendLevel();
        return;
    }
    // The order matters: the fade is cleared first so the next song starts at full volume, and the
    // flag and device are cleared before OpenAndPlay, which would otherwise queue the file again.
    s.fade = 0;
    SendLevel();
    s.fading = false;
    CloseDevice();
    // Copied because OpenAndPlay takes a view and may itself assign pendingFile.
    const std::string pending = s.pendingFile;
    OpenAndPlay(pending, true);
    s.pendingFile.clear();
}

void PlayNextSong() {
    StateView& s = S();
    // A refused song does not advance the counter, so the next call tries it again.
    if (!PlaySong(s.nextSong, false, false)) return;
    s.nextSong += 1;
    MediaWorldService& world = MediaWorld();
    if (world.PlayerExists() && world.PlayerInWarMode() && Config().combatMusic) {
        if (s.nextSong > 40) s.nextSong = 38;
    } else if (world.PlayerExists()) {
        if (s.nextSong > 8) s.nextSong = 0;
    } else if (s.nextSong > 48) {
        s.nextSong = 0;
    }
}

// Sent through SendLevel, so a change in the middle of a fade keeps the fade's reduction.
void SetVolume(int volume) {
    S().volume = volume % 256;
    SendLevel();
}

// Switching on starts nothing by itself; a later Update or request does.
void Enable(bool on) {
    S().enabled = on;
    if (!on) CloseDevice();
}

bool IsEnabled() {
    return S().enabled;
}

// Only the device is closed. The switch and a running fade stay, so Update can still start a song
// afterwards.
void Stop() {
    CloseDevice();
}

// A copy: changing it does not affect the player.
StateView State() {
    return S();
}

int CurrentSong() {
    return S().currentSong;
}

}  // namespace MusicManager

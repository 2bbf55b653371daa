// Owners that must act the moment a setting changes (the window on "FullScreen", the players
// on "Sound" and "SoundVol", the display on "GamePlayWindowSize") register here at start-up,
// so that the settings code never calls up into them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// Where a change comes from: a line of a settings file, or the player's choice in the options.
enum class SettingSource { File, Options };

// The new value, told before it is stored: the field of its kind holds it.
struct SettingValue {
    bool flag = false;
    std::int32_t number = 0;
    std::string_view text{};
};

using SettingWatcher = std::function<void(const SettingValue&)>;

// Calls `watcher` for every change of the directive `name` that comes from `source`. One owner
// has one watcher per name and source: registering again replaces it.
void WatchSetting(std::string_view name, SettingSource source, std::string_view owner,
                  SettingWatcher watcher);
// Drops every watcher of `owner` (its shutdown).
void ForgetSettingWatchers(std::string_view owner);
// Tells the watchers of `name` for `source`, in the order they registered.
void NotifySettingWatchers(std::string_view name, SettingSource source, const SettingValue& value);

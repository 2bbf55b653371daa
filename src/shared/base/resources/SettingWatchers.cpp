// The watchers of settings changes: a short list, searched by name.
#include "shared/base/resources/SettingWatchers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Keeps one process-wide list of callbacks for settings changes, keyed by name, source and owner
// together. Registering adds or replaces an entry, notifying walks the list in order, and
// forgetting removes the entries of one owner.
struct Watch {
    std::string name;
    SettingSource source;
    std::string owner;
    SettingWatcher watcher;
};

std::vector<Watch>& Watches() {
    static std::vector<Watch> watches;
    return watches;
}

}  // namespace

void WatchSetting(std::string_view name, SettingSource source, std::string_view owner,
                  SettingWatcher watcher) {
    std::vector<Watch>& watches = Watches();
    for (Watch& watch : watches) {
        if (watch.name == name && watch.source == source && watch.owner == owner) {
            // Replaced in place, so the owner keeps its earlier turn in the calling order.
            watch.watcher = std::move(watcher);
            return;
        }
    }
    watches.push_back({std::string(name), source, std::string(owner), std::move(watcher)});
}

void ForgetSettingWatchers(std::string_view owner) {
    std::erase_if(Watches(), [owner](const Watch& watch) { return watch.owner == owner; });
}

void NotifySettingWatchers(std::string_view name, SettingSource source, const SettingValue& value) {
    // A copy: a watcher may register or forget watchers while it runs.
    const std::vector<Watch> watches = Watches();
    // A watcher forgotten during this walk can still get the current call, and one added waits for
    // the next notification. An empty function is skipped, since calling it would throw.
    for (const Watch& watch : watches)
        if (watch.name == name && watch.source == source && watch.watcher) watch.watcher(value);
}

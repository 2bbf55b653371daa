// Saving the desktop: the records of the open windows the gump framework can tell apart, the
// main window's place, and the file chosen per character (else per login slot), written beside
// the old one.
#pragma once

#include <optional>
#include <string>

#include "shared/base/ui/DesktopFile.h"

// "Desktop/<account>/<shard>/<character>/desktop.qzs" under the settings folder, else the login
// slot's "desktop.qz1".."desktop.qz5"; none for a slot outside 0..4.
std::optional<std::string> DesktopSavePath();

// The records in the written order: the windows from the front, the chat window's saved place,
// the main window, then the popup help's place. Containers and spellbooks, which need the
// object model's links, are added by their owners.
DesktopFile CollectDesktop();

// In the world only: the macros and the options are saved first, then the desktop; a failed
// write logs an error and keeps the old file. True when the file was replaced.
bool SaveDesktopFile();

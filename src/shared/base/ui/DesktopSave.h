// Saving the desktop: the records of the open windows the gump framework can tell apart, the
// main window's place, and the file chosen per character (else per login slot), written beside
// the old one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shared/base/ui/CGump.h"
#include "shared/base/ui/DesktopFile.h"

// "Desktop/<account>/<shard>/<character>/desktop.qzs" under the settings folder, else the login
// slot's "desktop.qz1".."desktop.qz5"; none for a slot outside 0..4.
std::optional<std::string> DesktopSavePath();

// The records in the written order: the windows from the front, the chat window's saved place,
// the main window, then the popup help's place. Containers and spellbooks, which need the
// object model's links, are added by their owners.
DesktopFile CollectDesktop();

// What the restore asks of the object model, which installs it: whether an object lies inside
// the player (its containers are reopened only then), the player's backpack, and whether the
// player is a ghost. Without it no container is reopened.
struct DesktopWorldHooks {
    std::function<bool(std::uint32_t serial)> insidePlayer;
    std::function<std::uint32_t()> backpack;
    std::function<bool()> playerIsGhost;
    // The object a window shows: the mobile of a paperdoll or status window, the container of a
    // container window, the book of a spellbook window; 0 for none.
    std::function<std::uint32_t(const CGump& gump)> shownObject;
    // The first page of the spread a spellbook window shows, and a saved one shown again.
    std::function<std::int32_t(const CGump& book)> bookPage;
    std::function<void(CGump& book, std::int32_t page)> showBookPage;
    // The container links from an object up to the player (1: worn or in the player's hand, or
    // lying directly in a worn container); 0 when it does not lie inside the player.
    std::function<std::int32_t(std::uint32_t serial)> depthInPlayer;
    // The player's status window, made at once in the bar form or the full one; null when none.
    std::function<CGump*(bool barForm)> openPlayerStatus;
    // The skills window opens when the skills the restore asks for arrive.
    std::function<void()> requestSkillWindow;
    // The main window put at its saved place and size, held to the desktop (not in full screen).
    std::function<void(const DesktopRecord& window)> placeMainWindow;
    // The default desktop is laid out for a window: a full-screen client leaves full screen.
    std::function<void()> leaveFullScreen;
    // Run after each write of the desktop file, failed or not: the messenger's stores are emptied.
    std::function<void()> afterSave;
};
DesktopWorldHooks& DesktopHooks();

// The restore of the running client: its table and queue.
DesktopRestore& TheDesktopRestore();

// The character's file, else the login slot's, else "desktop.nwb" (the default desktop, whose
// containers become the backpack). A file saved by another player is ignored, unless it is the
// default desktop. The windows the framework makes by kind are opened and placed, containers
// and spellbooks queued; after the whole file every restored window is held on the screen.
// True when the saved main window was maximised.
bool RestoreDesktopFile();
// Every world step while the restore is not finished: one request per three seconds.
void UpdateDesktopRestoreQueue();
// A window opened for `serial` takes its saved place when it was waited for; true then.
bool PlaceRestoredGump(std::uint32_t serial, CGump* gump);
// The player's paperdoll or skills window, opened by the server's answer to the restore's
// request, takes the saved place of its record once; true then.
bool PlaceRestoredWindow(DesktopType type, CGump* gump);

// The last saved place and values of the chat window (record 10): kept between saves, written
// again while the window is closed (x -1: never saved).
DesktopRecord& SavedChatPlace();

// The messenger's browser (record 13) and messages window (record 14), installed by the chat
// layer: the open window of each, or null, and its opener (at the saved place below).
struct DesktopMessengerHooks {
    std::function<CGump*()> browser, messages;
    // The open GM chat window, or null; it reopens only when the staff chat asks.
    std::function<CGump*()> gmChat;
    std::function<void()> openBrowser, openMessages;
};
DesktopMessengerHooks& MessengerDesktopHooks();
// The last saved places of the GM chat window, the browser and the messages window (any other
// type: the browser's), kept between saves and written again while the window is closed (x -1: never
// saved).
DesktopRecord& SavedMessengerPlace(DesktopType type);

// In the world only: the macros and the options are saved first, then the desktop; a failed
// write logs an error and keeps the old file. True when the file was replaced.
bool SaveDesktopFile();

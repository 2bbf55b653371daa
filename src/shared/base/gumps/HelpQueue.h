// The staff help queue: the call the server handed out last, the queue box that shows it as a
// page, the caller's highlight, and the queue menu of the box with its staff commands and the
// "Done" steps that close a call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HTMLBox;
struct PopupMenuItem;

constexpr std::size_t kQueueNameMax = 29;   // the customer's name
constexpr std::size_t kQueueShardMax = 63;  // the call's shard
constexpr std::size_t kQueueTagSize = 3;
constexpr std::size_t kQueuePageMax = 1023;  // units of the page
constexpr std::uint32_t kQueueNoCall = 0xFFFFFFFF;
constexpr std::uint32_t kCustomerOffline = 0xFFFFFFFF;
constexpr std::uint32_t kNoHighlight = 0xFFFFFFFF;
constexpr std::int32_t kEscalateCode = 14;

struct QueueCall {
    std::uint32_t callId = 0;
    std::uint32_t customerNumber = 0;
    std::uint32_t customerSerial = 0;
    std::string customerName;  // at most kQueueNameMax bytes
    std::uint16_t extraValue = 0;
    std::string callShard;  // at most kQueueShardMax bytes
    std::uint32_t callerNumber = 0;
    std::uint32_t callSeconds = 0;
    std::uint16_t callMap = 0;
    std::uint32_t x = 0, y = 0;
    std::int32_t z = 0;
    std::uint32_t volume = 0;
    std::uint32_t rank = 0;
    std::uint32_t spareValue = 0;
    std::uint32_t callType = 0;
    std::int32_t anyShard = 0;
    std::string tag;  // at most kQueueTagSize bytes
    std::u16string callText;
};

// The fields of the last call received; the commands use them even after the box has closed.
extern QueueCall currentCall;
// The mobile drawn as the caller, kNoHighlight for none.
extern std::uint32_t queueHighlightSerial;
// The open queue box, null when none; cleared by every path that deletes the box.
extern HTMLBox* queueBox;

// What a window that outlives a menu or a form holds instead of the box itself: the number of
// the box, never reused, so a handle of a box that has gone finds nothing even when a new box
// took its place.
using QueueBoxHandle = std::uint32_t;
QueueBoxHandle CurrentQueueBoxHandle();  // 0 when no box is open
HTMLBox* FindQueueBox(QueueBoxHandle handle);

// The page of a call: six lines, every field from outside made harmless to the page's markup,
// at most kQueuePageMax units.
std::u16string BuildQueuePage(const QueueCall& call);
// "1h 1m 1s", "60m 0s", "60s".
std::string QueueCallTimeText(std::uint32_t seconds);
// Shows the call in the queue box (made at the place a box was last left when none is open)
// and keeps it as `currentCall`.
void ShowQueueCall(QueueCall call);

// The menu of the queue box, as it is shown.
std::vector<PopupMenuItem> QueueMenuItems();
// What a chosen command does; `box` is the handle of the box the menu was opened on: nothing
// happens once that box has gone. 0 is "none chosen".
void RunQueueCommand(std::int32_t command, QueueBoxHandle box);
// Opens the menu at a window point for the open queue box.
void OpenQueueMenu(std::int32_t x, std::int32_t y);
// The staff command of a command id that sends one line, empty for the others.
std::string QueueCommandLine(std::int32_t command);

// Installs the box's right-button menu; the app also answers a pending target from the box.
void InstallHelpQueue();
// Closes the box and forgets the call and the highlight.
void ResetHelpQueue();

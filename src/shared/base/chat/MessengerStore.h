// The messenger's two stores, the messages of the account and the address book, filled from
// the staff chat's "/s", "/b" and "/r" texts, kept sorted and guarded by one lock. They live in
// memory only: the service fills them again after each login.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/chat/MessengerDate.h"

// A field holds at most this many units (and never a zero unit).
inline constexpr std::size_t kMessengerFieldUnits = 255;
// Each store holds at most this many records.
inline constexpr std::size_t kMaxMessengerRecords = 1999;
// A received text is read up to this many units.
inline constexpr std::size_t kMaxMessengerTextUnits = 30000;

struct MessengerMessage {
    std::u16string toName;
    std::u16string toAddress;
    std::u16string fromName;
    std::u16string fromAddress;
    std::u16string subject;
    std::u16string dateText;   // e.g. 3/16/01 in UTC; empty when the date could not be read
    std::int64_t timeKey = 0;  // seconds since 1970 in UTC; 0 when the date could not be read
    std::int32_t id = 0;
    std::uint8_t bodyLoaded = 0;
    std::optional<std::u16string> body;
    std::int32_t read = 0;  // 0 = unread
};

struct MessengerAddress {
    std::u16string address;
    std::u16string name;
    std::u16string note;
    std::uint8_t marked = 0;  // set by the service: the note's first unit is 1 to 5
};

// The stores' orders. Messages: ascending by `toName` (unit by unit, unsigned), then by
// `timeKey`; messages to nobody by `fromName` before `timeKey`, so that each sender makes one
// group. Addresses: marked entries first, then by name and note.
bool MessengerMessageBefore(const MessengerMessage& a, const MessengerMessage& b);
bool MessengerAddressBefore(const MessengerAddress& a, const MessengerAddress& b);

// Guards both stores. It is never held while another lock is taken, nor while a window, the
// log or the connection is called.
std::mutex& MessengerLock();

// The slots of owned records, in their order, for a caller that holds MessengerLock. An insert
// shifts only the slots, never the records.
using MessengerMessageSlots = std::vector<std::unique_ptr<MessengerMessage>>;
using MessengerAddressSlots = std::vector<std::unique_ptr<MessengerAddress>>;
const MessengerMessageSlots& MessengerMessagesLocked();
const MessengerAddressSlots& MessengerAddressesLocked();

// Copies taken under the lock, for the windows.
std::size_t MessengerMessageCount();
std::size_t MessengerAddressCount();
std::optional<MessengerMessage> CopyMessengerMessage(std::int32_t index);
std::optional<MessengerAddress> CopyMessengerAddress(std::int32_t index);
// The index of the message with `id`, -1 when none.
std::int32_t FindMessengerMessage(std::int32_t id);
// Sets the read value of the message with `id`; false when there is none.
bool SetMessengerMessageRead(std::int32_t id, std::int32_t read);

// Set while parsing a list that held a NEW_ADDRESS notice.
bool MessengerAddressBookStale();

// Copies the part of `line` that follows `opening` up to its closing character (')' for '(',
// '>' for '<', '}' for '{', ']' for '[', else `opening` itself), a CR, an LF, a zero unit, the
// end of the text or `size` - 1 units. The line ends at a zero, CR or LF unit; without the
// opening character the part is empty.
std::u16string CopyDelimitedField(std::u16string_view line, char16_t opening, std::size_t size = 256);

// The text after "/s": blocks of an id line and header lines. Messages are added to what the
// store holds; a full store ends the text. Asks for the address book when a notice said so.
void ParseMessengerMessageList(std::u16string_view text);
// One block's header lines from the start of `text`; the message is stored unless it is the
// NEW_ADDRESS notice. Returns the position where the block ended (the end of the text when the
// store is full).
std::size_t AddMessengerMessage(std::u16string_view text, std::int32_t id);
// The text after "/r" from the message id on: the index of the message given the body, or -1
// (no such message, or the "DEAD" marker, which asks for the list again).
std::int32_t AttachMessengerMessageBody(std::u16string_view text);
// Destroys one record; an index outside the store does nothing. Returns the count before.
std::int32_t DeleteMessengerMessage(std::int32_t index);
void FreeMessengerMessages();
// The list state becomes 3 and the store empties.
void ResetMessengerMessages();
std::int32_t CountUnreadMessengerMessages();
// The paperdolls and the open messenger windows show the store again.
void RefreshMessengerWindows();

// The text after "/b": one address per line up to a line that begins with '.'.
void ParseMessengerAddressList(std::u16string_view text);
// One address line (it ends at a zero, CR or LF unit); ignored when the store is full.
void AddMessengerAddress(std::u16string_view line);
std::int32_t DeleteMessengerAddress(std::int32_t index);
// The entry's note replaced (at most 255 units) and the entry moved to its sorted place; its
// new index, or -1 for an index outside the store.
std::int32_t SetMessengerAddressNote(std::int32_t index, std::u16string_view note);
void FreeMessengerAddresses();
void ResetMessengerAddresses();

// The staff chat's received "/s", "/b" and "/r" lines (the argument after the command).
void HandleMessengerListLine(std::u16string_view argument);
void HandleMessengerAddressLine(std::u16string_view argument);
void HandleMessengerBodyLine(std::u16string_view argument);

// What the stores ask of the windows, installed by them; each may be empty.
struct MessengerStoreHooks {
    std::function<void()> redrawPaperdolls;     // every open top-level paperdoll
    std::function<void()> relayoutWindows;      // the messages, read and compose windows
    std::function<void()> rebuildMessageList;   // the messages window's list, when open
    std::function<void()> rebuildAddressLists;  // the address book's and picker's lists
    std::function<bool()> messagesWindowOpen;
    // A body arrived for the message at `index`, while the messages window is open.
    std::function<void(std::int32_t index)> bodyArrived;
    // "You have a new message." as a system line (hue 0, font 3).
    std::function<void(const char* text)> systemLine;
};
MessengerStoreHooks& GetMessengerStoreHooks();

// Empty stores, cleared flags, no hooks (shutdown, tests).
void ResetMessengerStores();

// The messenger's message and address stores and the parsers of the staff chat's texts.
#include "shared/base/chat/MessengerStore.h"

#include <algorithm>
#include <limits>

#include "shared/base/chat/StaffChat.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/ui/TextManager.h"

namespace {

// Turns the staff chat's texts into sorted message and address records and hands copies of them to
// the windows. A received list line empties its store, is cut to a bounded text, is parsed record
// by record and inserted in order, and then the installed hooks redraw what shows it. A body line
// instead finds a stored message by its id and fills it in. One mutex guards both sets of slots;
// the functions here take it themselves and let it go before they send a command, write to the log
// or call a hook.
constexpr std::int32_t kAddressBookCommand = 2, kDeleteCommand = 8, kListCommand = 9;
constexpr std::int32_t kNoticeHue = 0, kNoticeFont = 3;
// A From value must begin with exactly these units, case included, to count as a system notice;
// the subject test that follows it ignores case.
constexpr std::u16string_view kSystemSender = u"\"0\"<0@0>(0)";
constexpr std::u16string_view kNewAddress = u"NEW_ADDRESS";
// Carries its own leading line break, because it is compared from the first CR LF of the text on.
constexpr std::u16string_view kDeadMarker = u"\r\nDEAD\r\n";
constexpr std::u16string_view kBodyTail = u"\r\n.\r\n";

// Everything the messenger keeps, in one object, so that a single lock covers both slot vectors
// and ResetMessengerStores can clear it all.
struct Stores {
    std::mutex lock;
    MessengerMessageSlots messages;
    MessengerAddressSlots addresses;
    bool addressBookStale = false;
    MessengerStoreHooks hooks;
};

// Built on the first call, so code that runs during static initialization can use the stores as
// well.
Stores& TheStores() {
    static Stores stores;
    return stores;
}

using Guard = std::lock_guard<std::mutex>;

// Folds the ASCII letters alone; any other unit, an accented letter for example, has to match
// exactly.
char16_t Fold(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// The length test comes first because the loop indexes `text` by the prefix's length.
bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    return true;
}

// A received text up to its first zero unit, and never more than the longest line.
std::u16string_view Bounded(std::u16string_view text) {
    text = text.substr(0, std::min(text.size(), kMaxMessengerTextUnits));
    // Without a zero unit find gives npos, and substr then keeps the whole view.
    return text.substr(0, text.find(u'\0'));
}

// The units of one line: up to a zero, CR or LF unit.
std::u16string_view LineOf(std::u16string_view text) {
    // The length 3 has to be given: the literal begins with a zero unit, so a view built from the
    // bare pointer would be empty and no line would ever end.
    return text.substr(0, text.find_first_of(std::u16string_view(u"\0\r\n", 3)));
}

struct LeadingNumber {
    std::int32_t value = 0;
    bool hasDigits = false;
};

// Optional signs (each '-' flips the sign), then decimal digits; held to the 32-bit range.
LeadingNumber ReadLeadingNumber(std::u16string_view text) {
    // Spaces are not skipped, so " 12" reads as 0, while "--5" reads as 5.
    std::size_t i = 0;
    bool negative = false;
    for (; i < text.size() && (text[i] == u'-' || text[i] == u'+'); ++i)
        if (text[i] == u'-') negative = !negative;
    // One above the largest 32-bit value, so that "-2147483648" survives negation exactly; the
    // positive 2147483648 is brought down to 2147483647 by the clamp below.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    LeadingNumber number;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Capping after every digit keeps the product small, at most 21474836489, so a digit
        // string of any length cannot overflow the 64 bits.
        value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), kLimit);
        number.hasDigits = true;
    }
    value = negative ? -value : value;
    number.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return number;
}

// Tells the id line of the next block from a header line. "Subject: 5" reads as 0 because it
// starts with a letter, and "0" or "-4" do not end a block either.
bool BeginsWithPositiveNumber(std::u16string_view text) {
    return ReadLeadingNumber(text).value > 0;
}

// A character without a partner closes itself, which is how quoted names are read.
char16_t ClosingOf(char16_t opening) {
    switch (opening) {
        case u'(':
            return u')';
        case u'<':
            return u'>';
        case u'{':
            return u'}';
        case u'[':
            return u']';
        default:
            return opening;
    }
}

// CopyDelimitedField, telling whether the part was cut at `size` - 1 units.
std::u16string CopyDelimited(std::u16string_view text, char16_t opening, std::size_t size, bool& cut) {
    const std::u16string_view line = LineOf(text);
    const std::size_t start = line.find(opening);
    // A size of 0 has to leave here, since `size` - 1 below would wrap around to a huge number.
    if (start == std::u16string_view::npos || size == 0) return {};
    std::u16string_view part = line.substr(start + 1);
    // When the closing character is missing the part runs to the end of the line. For `"Ann"
    // <a@b>` the opening '<' gives a@b and the opening '"' gives Ann.
    part = part.substr(0, part.find(ClosingOf(opening)));
    // `size` counts one unit more than is kept, so 256 keeps 255. `cut` is set here but not
    // cleared, which lets one flag gather the result of several calls.
    if (part.size() > size - 1) {
        cut = true;
        part = part.substr(0, size - 1);
    }
    return std::u16string(part);
}

// The same limit as CopyDelimited applies, for a value that has no delimiters around it, such as a
// subject.
std::u16string FieldOf(std::u16string_view value, bool& cut) {
    if (value.size() > kMessengerFieldUnits) {
        cut = true;
        value = value.substr(0, kMessengerFieldUnits);
    }
    return std::u16string(value);
}

// The 8-bit form of a date: units from 0x80 up are dropped.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text)
        if (unit < 0x80) out.push_back(static_cast<char>(unit));
    return out;
}

// The digits and the minus sign are ASCII, so each char widens to the same UTF-16 unit.
std::u16string Decimal(std::int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Takes the lock itself, so it must not be called by code that already holds it: the mutex is not
// recursive.
std::size_t Count(const auto& records) {
    const Guard guard(TheStores().lock);
    return records.size();
}

// The record at `index`, copied under the lock; none outside the store.
template <typename Slots>
auto CopySlot(const Slots& slots, std::int32_t index)
    -> std::optional<typename Slots::value_type::element_type> {
    const Guard guard(TheStores().lock);
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) return std::nullopt;
    // Slots are filled by make_unique and a moved-out slot is erased under the same lock, so the
    // pointer is never null here.
    return *slots[static_cast<std::size_t>(index)];
}

// Destroys one record and moves the later slots down; the count before.
template <typename Slots>
std::int32_t EraseSlot(Slots& slots, std::int32_t index) {
    const Guard guard(TheStores().lock);
    const auto before = static_cast<std::int32_t>(slots.size());
    // Indexes run from 0 to `before` - 1; an index equal to the count is already outside and
    // leaves the store as it is.
    if (index >= 0 && index < before) slots.erase(slots.begin() + index);
    return before;
}

// The records (and bodies) are destroyed, not only dropped from the slots.
template <typename Slots>
void DestroyAll(Slots& slots) {
    const Guard guard(TheStores().lock);
    // Swapping with a temporary also gives up the vector's capacity, which clear() would keep. The
    // temporary dies at the end of this statement, still under the lock.
    Slots().swap(slots);
}

// One of the stores' hooks, copied out so that the call runs without the lock.
template <typename Member>
auto Hook(Member member) {
    // A hook that was not installed is copied as an empty function, so callers test the copy
    // before calling it.
    return TheStores().hooks.*member;
}

// AddMessengerMessage on a text already cut at its first zero unit and at the longest line.
std::size_t AddBoundedMessage(std::u16string_view text, std::int32_t id) {
    // Reporting the whole text as used up moves the list parser to its end, which stops its loop
    // as well.
    if (MessengerMessageCount() >= kMaxMessengerRecords) return text.size();

    MessengerMessage message;
    message.id = id;
    bool notice = false, cut = false;
    std::string date;
    std::size_t pos = 0;
    // Each pass uses up at least one unit: a bounded text holds no zero, so even an empty line has
    // a CR or LF to take. With a zero unit inside, the position would stop moving and the loop
    // would not end.
    while (pos < text.size()) {
        const std::u16string_view rest = text.substr(pos);
        // The id line is left unread, so the returned position points at it and the list parser
        // can take it as the next block.
        if (BeginsWithPositiveNumber(rest)) break;
        const std::u16string_view line = LineOf(rest);
        pos += line.size();
        // A CR LF pair, a lone CR and a lone LF each end one line.
        if (pos < text.size() && text[pos] == u'\r') ++pos;
        if (pos < text.size() && text[pos] == u'\n') ++pos;
        if (StartsWithFolded(line, u"To: ")) {
            const std::u16string_view value = line.substr(4);
            message.toName = CopyDelimited(value, u'"', kMessengerFieldUnits + 1, cut);
            message.toAddress = CopyDelimited(value, u'<', kMessengerFieldUnits + 1, cut);
        } else if (StartsWithFolded(line, u"From: ")) {
            const std::u16string_view value = line.substr(6);
            // Tested on the raw value, before the name and the address are taken apart.
            notice = value.starts_with(kSystemSender);
            message.fromName = CopyDelimited(value, u'"', kMessengerFieldUnits + 1, cut);
            message.fromAddress = CopyDelimited(value, u'<', kMessengerFieldUnits + 1, cut);
        } else if (StartsWithFolded(line, u"Date: ")) {
            date = Narrow(line.substr(6));
        } else if (StartsWithFolded(line, u"Subject: ")) {
            message.subject = FieldOf(line.substr(9), cut);
        } else if (StartsWithFolded(line, u"Read: ")) {
            // A line that ends after "Read: " reads as unread.
            message.read = line.size() > 6 ? static_cast<std::int32_t>(line[6]) - u'0' : 0;
        }
    }

    // The notice is an instruction and not mail: it is deleted on the service and not stored. The
    // flag makes the list parser ask for the address book once, after the last block, and
    // returning `pos` lets the blocks behind it be read as usual.
    if (notice && StartsWithFolded(message.subject, kNewAddress)) {
        TheStores().addressBookStale = true;
        SendGMSCommand(kDeleteCommand, Decimal(id));
        return pos;
    }

    MessengerCalendar calendar;
    const std::int32_t dated = ParseMessengerDate(calendar, date);
    // Any other result leaves the text empty and the key 0, and the message is still stored and
    // sorted with that key.
    if (dated == 0) {
        message.dateText = MessengerDateText(calendar);
        message.timeKey = MessengerTimeKey(calendar);
    }
    // At most one warning is written per message, the date before the cut field. A result of -1
    // also leaves the message without a date, but counts as no reading error here.
    if (dated < -1)
        QZReport::warning(
            "AddMessengerMessage: message %d has a date that cannot be read; it is kept without one.\n", id);
    else if (cut)
        QZReport::warning("AddMessengerMessage: message %d has a field over %zu units; it is cut.\n", id,
                          kMessengerFieldUnits);

    {
        const Guard guard(TheStores().lock);
        auto& messages = TheStores().messages;
        // Checked again because the lock was free since the first check, and another caller may
        // have filled the store meanwhile.
        if (messages.size() >= kMaxMessengerRecords) return text.size();
        // upper_bound finds the place behind equal records, so messages that compare equal keep
        // the order in which they arrived.
        const auto slot = std::upper_bound(
            messages.begin(), messages.end(), message,
            [](const MessengerMessage& a, const auto& b) { return MessengerMessageBefore(a, *b); });
        messages.insert(slot, std::make_unique<MessengerMessage>(std::move(message)));
    }
    return pos;
}

}  // namespace

// The names are equal once the second test is reached, so looking at `a` alone is enough. With two
// messages to nobody, Ann's with key 200 comes before Bob's with key 100; if both went to the same
// named receiver, the key alone would decide and Bob's would come first.
bool MessengerMessageBefore(const MessengerMessage& a, const MessengerMessage& b) {
    if (a.toName != b.toName) return a.toName < b.toName;
    if (a.toName.empty() && a.fromName != b.fromName) return a.fromName < b.fromName;
    return a.timeKey < b.timeKey;
}

// The address is not compared, so entries that differ only in it count as equal and stay in the
// order they were added.
bool MessengerAddressBefore(const MessengerAddress& a, const MessengerAddress& b) {
    if (a.marked != b.marked) return a.marked > b.marked;
    if (a.name != b.name) return a.name < b.name;
    return a.note < b.note;
}

// While holding it, a caller may use only the two Locked accessors below; the counting, copying,
// finding and changing functions lock it again and would deadlock.
std::mutex& MessengerLock() {
    return TheStores().lock;
}

// The reference outlives the lock, but the slots behind it may be read only while the lock is
// held.
const MessengerMessageSlots& MessengerMessagesLocked() {
    return TheStores().messages;
}

const MessengerAddressSlots& MessengerAddressesLocked() {
    return TheStores().addresses;
}

std::size_t MessengerMessageCount() {
    return Count(TheStores().messages);
}

std::size_t MessengerAddressCount() {
    return Count(TheStores().addresses);
}

// Changes to the copy do not reach the store. An index is a position at one moment and can mean
// another message after the next insert or delete; the id is what stays with a message.
std::optional<MessengerMessage> CopyMessengerMessage(std::int32_t index) {
    return CopySlot(TheStores().messages, index);
}

std::optional<MessengerAddress> CopyMessengerAddress(std::int32_t index) {
    return CopySlot(TheStores().addresses, index);
}

// A linear search, since the slots are sorted by name and time and not by id. Ids are not checked
// for duplicates on insert, so the first match in store order wins.
std::int32_t FindMessengerMessage(std::int32_t id) {
    const Guard guard(TheStores().lock);
    const auto& messages = TheStores().messages;
    const auto found =
        std::find_if(messages.begin(), messages.end(), [id](const auto& m) { return m->id == id; });
    return found == messages.end() ? -1 : static_cast<std::int32_t>(found - messages.begin());
}

bool SetMessengerMessageRead(std::int32_t id, std::int32_t read) {
    const Guard guard(TheStores().lock);
    for (const auto& message : TheStores().messages) {
        if (message->id != id) continue;
        // The read value takes no part in the sort order, so the message can stay in its slot.
        message->read = read;
        return true;
    }
    return false;
}

// Keeps its value after the parse until the next message list begins or the stores are reset.
bool MessengerAddressBookStale() {
    return TheStores().addressBookStale;
}

// Drops the cut flag, so a caller is not told when the part was shortened.
std::u16string CopyDelimitedField(std::u16string_view line, char16_t opening, std::size_t size) {
    bool cut = false;
    return CopyDelimited(line, opening, size, cut);
}

void ParseMessengerMessageList(std::u16string_view text) {
    // Cleared first, so that only notices in this list lead to a request for the address book.
    TheStores().addressBookStale = false;
    text = Bounded(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // For "12", CR LF, `From: "Ann"<a@b>`, CR LF, "13", the id is 12 and the position moves to
        // 4. The block parser then uses 18 units and stops at 22, where "13" begins.
        const LeadingNumber id = ReadLeadingNumber(text.substr(pos));
        const std::size_t lineEnd = text.find(u'\n', pos);
        pos = lineEnd == std::u16string_view::npos ? text.size() : lineEnd + 1;
        // A line without a positive id is passed over. The block parser counts from the start of
        // its own view, so its result is added to the position.
        if (id.value > 0) pos += AddBoundedMessage(text.substr(pos), id.value);
    }
    // Sent after the last block, once, however many notices the list held.
    if (TheStores().addressBookStale) SendGMSCommand(kAddressBookCommand, {});
    if (const auto rebuild = Hook(&MessengerStoreHooks::rebuildMessageList)) rebuild();
}

std::size_t AddMessengerMessage(std::u16string_view text, std::int32_t id) {
    // The cut is needed because the block loop relies on a text without zero units. The list
    // parser has bounded its text already and calls AddBoundedMessage directly.
    return AddBoundedMessage(Bounded(text), id);
}

std::int32_t AttachMessengerMessageBody(std::u16string_view text) {
    text = Bounded(text);
    const std::int32_t id = ReadLeadingNumber(text).value;
    bool dead = false;
    // Stays -1 when the message is dead, so callers treat that like an unknown id.
    std::int32_t index = -1;
    {
        const Guard guard(TheStores().lock);
        auto& messages = TheStores().messages;
        const auto found =
            std::find_if(messages.begin(), messages.end(), [id](const auto& m) { return m->id == id; });
        if (found == messages.end()) return -1;
        const std::size_t firstBreak = text.find(u"\r\n");
        std::u16string_view body;
        // The marker counts only directly after the id line, as in "7", CR LF, "DEAD", CR LF; the
        // same word further down is ordinary text.
        if (firstBreak != std::u16string_view::npos && text.substr(firstBreak).starts_with(kDeadMarker)) {
            dead = true;
        } else if (firstBreak != std::u16string_view::npos) {
            // The search starts at the first line break, so a blank line right after the id line
            // counts: "12", two CR LF pairs and "Hi" give the body "Hi". Without any blank line
            // the body is empty but still marked as loaded.
            const std::size_t gap = text.find(u"\r\n\r\n", firstBreak);
            if (gap != std::u16string_view::npos) body = text.substr(gap + 4);
        }
        if (!dead) {
            // Only one end mark, a line with a single dot, is taken off the end.
            if (body.size() >= kBodyTail.size() && body.ends_with(kBodyTail))
                body.remove_suffix(kBodyTail.size());
            (*found)->bodyLoaded = 1;
            (*found)->body = std::u16string(body);
            // The position is taken under the lock and is right only until the slots change again.
            index = static_cast<std::int32_t>(found - messages.begin());
        }
    }
    // The message is gone from the service: the list is asked for again.
    if (dead) SendGMSCommand(kListCommand, {});
    return index;
}

// Takes an index and not an id, and removes the message from this store only: no delete command
// goes to the service.
std::int32_t DeleteMessengerMessage(std::int32_t index) {
    return EraseSlot(TheStores().messages, index);
}

void FreeMessengerMessages() {
    DestroyAll(TheStores().messages);
}

void ResetMessengerMessages() {
    // The state stays 3 until HandleMessengerListLine has filled the store again and sets it to 2.
    MessengerListState() = 3;
    FreeMessengerMessages();
}

// Only 0 is unread; any other value, even a negative one, counts as read.
std::int32_t CountUnreadMessengerMessages() {
    const Guard guard(TheStores().lock);
    const auto& messages = TheStores().messages;
    return static_cast<std::int32_t>(
        std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m->read == 0; }));
}

// The hooks are copied out one at a time and run without the lock, so they may call the copying
// functions of the store.
void RefreshMessengerWindows() {
    if (const auto redraw = Hook(&MessengerStoreHooks::redrawPaperdolls)) redraw();
    if (const auto relayout = Hook(&MessengerStoreHooks::relayoutWindows)) relayout();
}

void ParseMessengerAddressList(std::u16string_view text) {
    text = Bounded(text);
    std::size_t pos = 0;
    // A line that begins with a dot ends the list, and whatever follows it is ignored.
    while (pos < text.size() && text[pos] != u'.') {
        // Lines are split at LF alone; a CR before it stays in the view and is cut off by LineOf
        // in AddMessengerAddress.
        const std::size_t lineEnd = text.find(u'\n', pos);
        const std::u16string_view line = text.substr(
            pos, lineEnd == std::u16string_view::npos ? std::u16string_view::npos : lineEnd - pos);
        pos = lineEnd == std::u16string_view::npos ? text.size() : lineEnd + 1;
        // A blank line holds no entry.
        if (!LineOf(line).empty()) AddMessengerAddress(line);
    }
    if (const auto rebuild = Hook(&MessengerStoreHooks::rebuildAddressLists)) rebuild();
}

void AddMessengerAddress(std::u16string_view line) {
    // Bounded again because this function can also be called with a line that did not come through
    // the list parser.
    line = LineOf(Bounded(line));
    // An early way out that saves the parsing and a warning; the test that counts is repeated
    // below, under the lock of the insert.
    if (MessengerAddressCount() >= kMaxMessengerRecords) return;
    MessengerAddress entry;
    bool cut = false;
    // Each field is found by its own opening character, so the order of the fields in the line
    // does not matter.
    entry.address = CopyDelimited(line, u'<', kMessengerFieldUnits + 1, cut);
    entry.name = CopyDelimited(line, u'"', kMessengerFieldUnits + 1, cut);
    entry.note = CopyDelimited(line, u'(', kMessengerFieldUnits + 1, cut);
    // The control units 1 to 5 are meant, not digits: a note that starts with the character '1'
    // has the value 49 and is not marked. The empty test must come first, as it guards the access
    // to the first unit.
    entry.marked = !entry.note.empty() && entry.note[0] >= 1 && entry.note[0] <= 5 ? 1 : 0;
    if (cut)
        QZReport::warning("AddMessengerAddress: an address line has a field over %zu units; it is cut.\n",
                          kMessengerFieldUnits);
    // Taken only after the warning, so that the log is not called with the lock held.
    const Guard guard(TheStores().lock);
    auto& addresses = TheStores().addresses;
    if (addresses.size() >= kMaxMessengerRecords) return;
    const auto slot = std::upper_bound(
        addresses.begin(), addresses.end(), entry,
        [](const MessengerAddress& a, const auto& b) { return MessengerAddressBefore(a, *b); });
    addresses.insert(slot, std::make_unique<MessengerAddress>(std::move(entry)));
}

std::int32_t SetMessengerAddressNote(std::int32_t index, std::u16string_view note) {
    std::u16string bounded;
    // The note ends at its first zero unit or at 255 units, and a longer one is shortened without
    // a warning.
    for (char16_t unit : note) {
        if (unit == 0 || bounded.size() >= kMessengerFieldUnits) break;
        bounded.push_back(unit);
    }
    const Guard guard(TheStores().lock);
    auto& addresses = TheStores().addresses;
    if (index < 0 || static_cast<std::size_t>(index) >= addresses.size()) return -1;
    // The entry has to leave the slots before its note changes: the binary search needs the
    // remaining slots in order, and its comparison reads through every pointer it meets, so the
    // emptied slot is erased first.
    std::unique_ptr<MessengerAddress> entry = std::move(addresses[static_cast<std::size_t>(index)]);
    addresses.erase(addresses.begin() + index);
    // `marked` is left as it was, so the entry moves only within its own group. With three entries
    // named Ann and the notes a, b and c, giving index 0 the note d returns 2.
    entry->note = std::move(bounded);
    const auto slot = std::upper_bound(
        addresses.begin(), addresses.end(), *entry,
        [](const MessengerAddress& a, const auto& b) { return MessengerAddressBefore(a, *b); });
    const auto placed = addresses.insert(slot, std::move(entry));
    return static_cast<std::int32_t>(placed - addresses.begin());
}

std::int32_t DeleteMessengerAddress(std::int32_t index) {
    return EraseSlot(TheStores().addresses, index);
}

void FreeMessengerAddresses() {
    DestroyAll(TheStores().addresses);
}

void ResetMessengerAddresses() {
    FreeMessengerAddresses();
}

// The store is emptied first because the parser only adds to it. The windows are refreshed even
// when nothing is unread; only the message line depends on the unread count.
void HandleMessengerListLine(std::u16string_view argument) {
    ResetMessengerMessages();
    ParseMessengerMessageList(argument);
    MessengerListState() = 2;
    RefreshMessengerWindows();
    if (CountUnreadMessengerMessages() == 0) return;
    constexpr const char* kNewMessage = "You have a new message.";
    // An installed hook replaces the default system message, so the line is shown once.
    if (const auto line = Hook(&MessengerStoreHooks::systemLine))
        line(kNewMessage);
    else
        ShowSystemMessage(kNoticeHue, kNoticeFont, kNewMessage);
}

// Replaces the whole address book; the parser itself runs the hook that rebuilds the lists, so no
// further refresh is called here.
void HandleMessengerAddressLine(std::u16string_view argument) {
    ResetMessengerAddresses();
    ParseMessengerAddressList(argument);
}

void HandleMessengerBodyLine(std::u16string_view argument) {
    const auto open = Hook(&MessengerStoreHooks::messagesWindowOpen);
    // Without the hook, or with the messages window closed, the body is dropped before it is
    // parsed and the message stays as it was.
    if (!open || !open()) return;
    const std::int32_t index = AttachMessengerMessageBody(argument);
    if (index < 0) return;
    if (const auto arrived = Hook(&MessengerStoreHooks::bodyArrived)) arrived(index);
}

// Gives the live hooks, so a window installs itself by assigning to a field.
MessengerStoreHooks& GetMessengerStoreHooks() {
    return TheStores().hooks;
}

// Unlike ResetMessengerMessages this leaves the list state alone. The hooks go too, so the windows
// must install theirs again before they hear of new lists.
void ResetMessengerStores() {
    Stores& stores = TheStores();
    DestroyAll(stores.messages);
    DestroyAll(stores.addresses);
    stores.addressBookStale = false;
    stores.hooks = MessengerStoreHooks{};
}

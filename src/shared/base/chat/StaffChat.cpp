// The staff chat's line protocol.
#include "shared/base/chat/StaffChat.h"

#include <limits>

#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LoginState.h"

namespace {
// Turns received staff-chat lines into actions and forms the command lines that go back.
// HandleGMSLineBytes joins bytes into units, and HandleGMSLine picks a handler by the letter after
// the slash: messenger stores, GM chat window, system text or hooks. Outgoing text goes through
// SendGMSCommand, which has FormatGMSCommand build the line and then queues it while the
// connection is open. One shared StaffState holds the pending request, list state, window and
// hooks, and each hook is tested before it is called.
constexpr std::size_t kArgumentStart = 4, kSystemTextStart = 3;
// Bound on the calls kept while no messenger hook is installed; past it the oldest call gives way.
constexpr std::size_t kMaxMessengerCalls = 64;
// Used only to centre the boxes: the hooks receive the top left corner, not the size.
constexpr std::int32_t kBoxWidth = 150, kBoxHeight = 100;
constexpr std::uint16_t kSystemHue = 43, kSystemFont = 3;

// The window is borrowed: nothing here deletes it, so whoever sets it must clear it before
// destroying it.
struct StaffState {
    PendingGMChatData pending;
    std::int32_t listState = 0;
    GMChatWindow* window = nullptr;
    StaffChatHooks hooks;
    std::vector<std::u16string> calls;
};

// Built on first use, so hooks can be installed during start-up whatever the order in which files
// are initialised.
StaffState& State() {
    static StaffState state;
    return state;
}

// Folds ASCII letters only, so "/m" and "/M" are the same command and other units pass unchanged.
char16_t Fold(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

std::u16string Widen(std::string_view text) {
    std::u16string out;
    // The step through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9, not
    // 0xFFE9.
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

std::u16string Decimal(std::int64_t value) {
    return Widen(std::to_string(value));
}

// The argument from `start`, empty when the line is shorter.
std::u16string_view From(std::u16string_view line, std::size_t start) {
    // The test comes first because substr throws when the start lies past the end.
    return start < line.size() ? line.substr(start) : std::u16string_view();
}

// A decimal number with an optional minus sign, held to the 32-bit range.
std::int32_t ReadId(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    std::int64_t value = 0;
    // One above the largest positive id, so that "-2147483648" can still be read exactly.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    // Stops at the first non-digit, so "12 Ann" gives 12 and text without digits gives 0. Capping
    // at each step keeps the 64-bit product from overflowing however long the number is.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), kLimit);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void Messenger(char16_t command, std::u16string_view argument) {
    StaffState& s = State();
    if (s.hooks.messenger) {
        s.hooks.messenger(command, argument);
        return;
    }
    // Makes room before adding, so the list never grows past the bound through this path.
    if (s.calls.size() >= kMaxMessengerCalls) s.calls.erase(s.calls.begin());
    // Stored as letter, colon and at most 256 units of argument, for example "x:" followed by the
    // mail's address.
    std::u16string call(1, command);
    call += u':';
    call += argument.substr(0, 256);
    s.calls.push_back(std::move(call));
}

void EndGMChat() {
    GMChatWindow* window = CurrentGMChatWindow();
    if (window == nullptr) return;
    // The place is read and the notice shown before Close, while the window still has a position.
    // With x 100 and width 400 the box starts at 100 + 200 - 75 = 225.
    const auto [x, y, w, h] = window->Place();
    if (State().hooks.showNotice)
        State().hooks.showNotice("The GM has ended this chat session.", x + w / 2 - kBoxWidth / 2,
                                 y + h / 2 - kBoxHeight / 2);
    window->Close();
}

void AskForGMChat(std::u16string_view argument) {
    // A request is ignored while a GM chat is open; the pending data then stays as it was.
    if (CurrentGMChatWindow() != nullptr) return;
    PendingGMChatData& pending = State().pending;
    pending.id = ReadId(argument);
    // Everything after the first space is the name, further spaces included: "12 Ann Lee" gives id
    // 12 and name "Ann Lee". Without a space the name is empty.
    const std::size_t space = argument.find(u' ');
    pending.name = space == std::u16string_view::npos
                       ? std::u16string()
                       : std::u16string(argument.substr(space + 1, kMaxGMNameUnits));
    // Centred on the game window: the GM chat window it would open does not exist yet.
    const std::int32_t x = GraphicManager::GetGamePlayWidth() / 2 - kBoxWidth / 2;
    const std::int32_t y = GraphicManager::GetGamePlayHeight() / 2 - kBoxHeight / 2;
    if (!State().hooks.askQuestion) return;
    State().hooks.askQuestion("A GM is requesting a chat session.", x, y, [](bool yes) {
        // Checked again because a chat window may have opened between the question and the answer.
        if (!yes || CurrentGMChatWindow() != nullptr || !State().hooks.openGMChat) return;
        // Read when the answer comes, not when the question was asked. The copy keeps id and name
        // intact if the hook changes the pending data.
        const PendingGMChatData chat = State().pending;
        State().hooks.openGMChat(chat.id, chat.name);
    });
}

// "/m ID NAME MESSAGE": the name and the message are shown, not the command and the id.
void GMChatLine(std::u16string_view argument) {
    GMChatWindow* window = CurrentGMChatWindow();
    if (window == nullptr) return;
    std::size_t space = argument.find(u' ');
    std::u16string_view rest =
        space == std::u16string_view::npos ? std::u16string_view() : argument.substr(space + 1);
    space = rest.find(u' ');
    // Without a second space the count is npos and the whole rest is the name. "12 Ann hello
    // there" is shown as "Ann: hello there", and "12 Ann" as "Ann: ".
    const std::u16string_view name = rest.substr(0, space);
    const std::u16string_view message =
        space == std::u16string_view::npos ? std::u16string_view() : rest.substr(space + 1);
    std::u16string shown(name);
    shown += u": ";
    shown += message;
    window->AddChatLine(shown);
}

void SystemLine(std::u16string_view line) {
    std::u16string_view text = From(line, kSystemTextStart);
    // Only the first line is shown; the text is cut at the first CR or LF.
    const std::size_t end = text.find_first_of(u"\r\n");
    if (end != std::u16string_view::npos) text = text.substr(0, end);
    ShowSystemUnicodeText(kSystemHue, kSystemFont, std::u16string(text), "");
}
}  // namespace

PendingGMChatData& PendingGMChat() {
    return State().pending;
}

std::int32_t& MessengerListState() {
    return State().listState;
}

GMChatWindow* CurrentGMChatWindow() {
    return State().window;
}

// Pass null when the window goes away, since later lines call through this pointer.
void SetCurrentGMChatWindow(GMChatWindow* window) {
    State().window = window;
}

StaffChatHooks& GetStaffChatHooks() {
    return State().hooks;
}

std::vector<std::u16string>& MessengerCalls() {
    return State().calls;
}

// Drops the hooks and the window pointer as well, so both must be set again afterwards. References
// handed out by the accessors stay valid, because the state is assigned in place.
void ResetStaffChat() {
    State() = StaffState{};
}

void HandleGMSLine(std::span<const char16_t> units) {
    const std::u16string_view line(units.data(), units.size());
    // At least two units are needed before the command letter can be read; text without a leading
    // slash is ignored.
    if (line.size() < 2 || line[0] != u'/') return;
    const char16_t command = Fold(line[1]);
    const std::u16string_view argument = From(line, kArgumentStart);
    switch (command) {
        case u'H':
        case u'F':
            if (State().hooks.browserPage) {
                State().hooks.browserPage(command == u'F', argument);
                return;
            }
            // Without a browser hook the page goes to the messenger under its lower-case letter,
            // 'h' or 'f', whichever case was received.
            Messenger(static_cast<char16_t>(command - u'A' + u'a'), argument);
            return;
        // The messenger's stores.
        case u'B':
            HandleMessengerAddressLine(argument);
            return;
        case u'S':
            HandleMessengerListLine(argument);
            return;
        case u'R':
            HandleMessengerBodyLine(argument);
            return;
        case u'E':
            EndGMChat();
            return;
        case u'I':
            AskForGMChat(argument);
            return;
        case u'M':
            GMChatLine(argument);
            return;
        case u'P':
            // Set here too, because SendGMSCommand returns before formatting, and so before
            // setting it, when the connection is down.
            MessengerListState() = 1;
            SendGMSCommand(9, {});
            return;
        case u'K':
            SystemLine(line);
            return;
        default:
            return;
    }
}

void HandleGMSLineBytes(std::span<const std::uint8_t> bytes) {
    std::u16string line;
    // The bound i + 1 leaves out an odd last byte. The pair 0x2F 0x00 gives 0x002F, the slash.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        // Tested before the length, so a line of exactly the maximum followed by its terminator is
        // still accepted.
        if (unit == 0) break;
        if (line.size() == CGMSSock::kMaxLineUnits) {
            QZReport::warning("HandleGMSLine: a staff chat line over %zu units was dropped.\n",
                              CGMSSock::kMaxLineUnits);
            return;
        }
        line.push_back(unit);
    }
    HandleGMSLine(line);
}

bool FormatGMSCommand(std::u16string& buffer, std::int32_t number, std::u16string_view text,
                      std::size_t capacity) {
    // Built apart from the buffer, so a line that does not fit leaves the buffer untouched.
    std::u16string line;
    switch (number) {
        case 1:
            line = u"/g ";
            break;
        case 2:
            line = u"/b ";
            // This command carries no argument, so the caller's text is discarded; 9 and 13 do the
            // same.
            text = {};
            break;
        case 3:
            line = u"/a ";
            break;
        case 4:
            line = u"/d ";
            break;
        case 5:
            line = u"/v ";
            break;
        case 6:
            line = u"/r ";
            break;
        case 7:
            // The prefix ends its own line, so the mail text that follows starts on a fresh one.
            line = u"/x\r\n";
            break;
        case 8:
            line = u"/o ";
            break;
        case 9:
            line = u"/s ";
            text = {};
            // Formatting command 9 has this side effect: the list counts as on its way, even
            // before the line is queued.
            MessengerListState() = 1;
            break;
        case 10:
            line = u"/i ";
            break;
        case 11:
            line = u"/e ";
            break;
        case 12:
            line = u"/m ";
            break;
        case 13:
            line = u"/y ";
            text = {};
            break;
        case 14:
            line = u"/j ";
            break;
        case 15:
            line = u"/q ";
            break;
        default:
            line = u"ECHO: ";
            break;
    }
    line += text;
    line += u"\r\n";
    // The extra 1 is the terminator. With an empty buffer and the default capacity, command 1 can
    // carry 32000 - 3 - 2 - 1 = 31994 units of text.
    if (buffer.size() + line.size() + 1 > capacity) {
        QZReport::warning("FormatGMSCommand: a command %d line of %zu units does not fit; it is not sent.\n",
                          number, line.size());
        return false;
    }
    buffer += line;
    return true;
}

std::size_t SendGMSCommand(std::int32_t number, std::u16string_view text) {
    const auto& connection = GMSLink::Connection();
    if (!connection || !connection->IsOpen()) return 0;
    std::u16string line;
    if (!FormatGMSCommand(line, number, text)) return 0;
    return connection->QueueLine(line);
}

std::size_t SendGMSCommandAscii(std::int32_t number, std::string_view text) {
    return SendGMSCommand(number, Widen(text));
}

std::u16string MessengerSenderLine(bool useAccountName) {
    if (useAccountName) return Widen(Config().accountName);
    const LoginStateData& login = LoginState();
    std::string character;
    // The slot is checked for a negative value before the cast, which would turn it into a huge
    // index. An invalid slot or a nameless character falls back to the configured player name.
    if (login.characterSlot >= 0 &&
        static_cast<std::size_t>(login.characterSlot) < login.characterSlots.size())
        character = login.characterSlots[static_cast<std::size_t>(login.characterSlot)].name;
    if (character.empty()) character = Config().playerName;
    std::u16string line = Widen(character);
    line += u" of ";
    line += login.shardName.empty() ? u"Nowhere" : Widen(login.shardName);
    return line;
}

// Forms three header lines, To, From and Subject, then an empty line and the body. A mail without
// its own sender id uses the configured messenger id in decimal.
std::u16string BuildMessengerMailText(const MessengerMail& mail) {
    std::u16string text = u"To: <";
    text += mail.address;
    text += u"> \"";
    text += mail.name;
    text += u"\" (dummy)\r\nFrom: <";
    text += !mail.senderId.empty() ? mail.senderId : Decimal(Config().messengerId);
    text += u"@";
    text += Widen(Config().messengerMailDomain);
    text += u"> \"";
    text += MessengerSenderLine(mail.windowFlags[1]);
    text += u"\"\r\nSubject: ";
    text += mail.third;
    text += u"\r\n\r\n";
    text += mail.fourth;
    return text;
}

void StaffChatMessenger::SendMessengerMail(const MessengerMail& mail) {
    // Flags 0, 2 and 3 each ask for a compose window. Flag 1 is not tested here, as it only
    // selects the account name for the From line.
    if (mail.windowFlags[0] || mail.windowFlags[2] || mail.windowFlags[3]) {
        if (GetStaffChatHooks().openCompose)
            GetStaffChatHooks().openCompose(mail);
        else
            Messenger(u'x', mail.address);
        return;
    }
    SendGMSCommand(7, BuildMessengerMailText(mail));
}

// The help queue's box, page and menu. The page is built from fields a player and a server
// wrote, so none of them may carry markup into the staff member's box: a link in it would turn
// a click into a staff command.
#include "shared/base/gumps/HelpQueue.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "shared/base/chat/Speech.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/EscalateGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/PopupMenuGump.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"

QueueCall currentCall;
std::uint32_t queueHighlightSerial = kNoHighlight;
HTMLBox* queueBox = nullptr;

namespace {
constexpr std::uint32_t kQueueBoxStyle = 0x2002;
constexpr std::uint16_t kQueueTextColour = 1;
constexpr std::size_t kStaffLineMax = 255;
constexpr std::uint8_t kVisListCommand = 0x6B;
constexpr std::uint8_t kDoneCommand = 0xDB;
// A look-alike of '<' that starts no markup, and of the quote and the backslash.
constexpr char16_t kLessThanLookAlike = u'\u2039';
constexpr char16_t kQuoteLookAlike = u'\u201D';
constexpr char16_t kBackslashLookAlike = u'\u29F5';

enum Command : std::int32_t {
    kClose = 1,
    kJail = 3,
    kTransfer = 5,
    kFindPlayer = 20,
    kGotoScene = 21,
    kFirstDone = 23,
    kLastDone = 35,
    kEscalate = 37,
    kSeeSkills = 38,
    kFollow = 39,
    kStopFollow = 40,
};

// The number of the open box, 0 while none is open. `g_nextHandle` holds the last number given and
// is raised before use, so the first box gets 1 and 0 stays free to mean "no box".
QueueBoxHandle g_boxHandle = 0;
QueueBoxHandle g_nextHandle = 0;

// The queue box clears the global on every path that deletes it.
class QueueBox final : public HTMLBox {
public:
    // Linked by CreateGump, as a top-level window.
    QueueBox() : HTMLBox(nullptr, 0, kQueueBoxStyle, false, false) { m_debugName = "queue box"; }
    // The comparison matters: a box that is not the one in `queueBox`, such as one deleted before
    // ShowQueueCall has stored it, must not clear the state of the open box.
    ~QueueBox() override {
        if (queueBox == this) {
            queueBox = nullptr;
            g_boxHandle = 0;
        }
    }
};

// 8-bit text from outside, widened byte by byte (as unsigned), with '<' harmless; in `name` mode
// also the quote and the backslash, which come before the page's own markup.
void AppendOutside(std::u16string& page, std::u16string_view text, bool name) {
    for (char16_t c : text) {
        // The text ends at its first NUL; whatever follows it never reaches the page.
        if (c == u'\0') break;
        if (c == u'<') c = kLessThanLookAlike;
        if (name && c == u'"') c = kQuoteLookAlike;
        if (name && c == u'\\') c = kBackslashLookAlike;
        page.push_back(c);
    }
}
std::u16string Widen(std::string_view text) {
    std::u16string wide;
    // The cast through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
    // u+00E9, where a signed char would give 0xFFE9.
    for (char c : text) wide.push_back(static_cast<unsigned char>(c));
    return wide;
}
// Adds text composed in this file without any replacement, so its `<BR>` stays markup. Text from a
// player or the server must go through AppendOutside instead.
void AppendOwn(std::u16string& page, std::string_view text) {
    for (char c : text) page.push_back(static_cast<unsigned char>(c));
}

const char* CallKindText(std::uint32_t kind) {
    switch (kind) {
        case 0:
            return "STUCK<BR>";
        case 1:
            return "OTHER<BR>";
        case 2:
            return "HARASSMENT<BR>";
        case 3:
            return "ADVICE<BR>";
        case 4:
            return "TRANSFER<BR>";
        case 8:
            return "HELPME<BR>";
        default:
            return "UNKNOWN<BR>";
    }
}

const char* MapName(std::uint16_t map) {
    switch (map) {
        case 0:
            return "Morvain";
        case 1:
            return "Solvaig";
        case 2:
            return "Quendris";
        default:
            return "Unkown";
    }
}

// Falls back to 0 when there is no player yet, so callers can build a line without a null check.
std::uint32_t OwnSerial() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr ? player->m_serial : 0;
}

// The same line starts and stops following: with the caller's serial it follows them, and with the
// player's own serial it is what "Stop Follow" and the "Done" steps send.
std::string FollowLine(std::uint32_t serial) {
    return "=fl #" + std::to_string(serial);
}

// A staff command goes as the player's speech; no command holds a NUL or passes 255 characters.
void SendStaffLine(std::string line) {
    // With no NUL in the line, find gives npos and the minimum is 255. A line of 300 characters is
    // cut to 255, and one with a NUL at index 10 to its first 10 characters.
    line = line.substr(0, std::min(line.find('\0'), kStaffLineMax));
    SendAsciiSpeech(line, 0);
}

void SendTextCommand(std::uint8_t type, const std::string& text) {
    // Without a current connection the command is dropped; nothing is queued for later.
    if (const std::shared_ptr<CClientSock>& socket = Connections::CurrentConnection())
        socket->Send(BuildTextCommandPacket(type, text));
}

void CloseBox(QueueBoxHandle handle) {
    if (HTMLBox* box = FindQueueBox(handle)) DeleteGump(box);
}

// Ends the work on a call. `result` is the menu id less kFirstDone, so "Improper Counselor Call"
// (26) arrives as 3 and is sent as the text "3". Following is stopped first for every result,
// escalation included.
void RunDone(std::int32_t result, QueueBoxHandle handle) {
    SendStaffLine(FollowLine(OwnSerial()));
    // Escalation leaves early: the call is not reported as done, the highlight stays and the box
    // stays open. The form receives the handle, not a pointer, so it can still ask later whether
    // that box exists.
    if (result == kEscalateCode) {
        CreateGump<CEscalateGump>(nullptr, kEscalateCode, handle);
        return;
    }
    SendTextCommand(kVisListCommand, "vislist 0");
    // The mobile is looked up while its serial is still known, then the serial is forgotten. A
    // caller who is no longer in the world needs no redraw, but the highlight is cleared all the
    // same.
    if (queueHighlightSerial != kNoHighlight) {
        if (const CObj* caller = CObjectManager::FindObj(queueHighlightSerial)) DirtyDrawItem(caller);
        queueHighlightSerial = kNoHighlight;
    }
    SendTextCommand(kDoneCommand, std::to_string(result));
    // The box is looked up again by its handle, so no box pointer has to survive the sends above.
    CloseBox(handle);
}
}  // namespace

QueueBoxHandle CurrentQueueBoxHandle() {
    return queueBox != nullptr ? g_boxHandle : 0;
}

HTMLBox* FindQueueBox(QueueBoxHandle handle) {
    // The test for 0 is needed because `g_boxHandle` is 0 as well when nothing is open. If box 1
    // has closed and box 2 is open, handle 1 matches nothing and gives null.
    return handle != 0 && handle == g_boxHandle ? queueBox : nullptr;
}

std::string QueueCallTimeText(std::uint32_t seconds) {
    std::string text;
    // Both comparisons are strict, so an exact hour or minute stays in the smaller unit: 3600
    // skips this step and becomes "60m 0s". A unit with nothing left is skipped too: 7200 gives
    // "2h 0s", and 3660 gives "1h 60s".
    if (seconds > 3600) {
        text += std::to_string(seconds / 3600) + "h ";
        seconds %= 3600;
    }
    if (seconds > 60) {
        text += std::to_string(seconds / 60) + "m ";
        seconds %= 60;
    }
    return text + std::to_string(seconds) + "s";
}

std::u16string BuildQueuePage(const QueueCall& call) {
    std::u16string page;
    AppendOwn(page, "Customer: ");
    // The customer's name and the shard use `name` mode, which also replaces quotes and
    // backslashes; the tag and the call text below lose only their '<'.
    AppendOutside(page, Widen(call.customerName), true);
    AppendOwn(page, " " + std::to_string(call.customerNumber) + " (" + std::to_string(call.callerNumber) +
                        ") " + (call.customerSerial == kCustomerOffline ? "Offline" : "") + "<BR>");
    AppendOwn(page, "Coords: ");
    AppendOutside(page, Widen(call.callShard), true);
    AppendOwn(page, " (" + std::to_string(call.x) + "," + std::to_string(call.y) + "," +
                        std::to_string(call.z) + ") map " + MapName(call.callMap) + "<BR>");
    AppendOwn(page, "ID: " + std::to_string(call.callId) + "  Rank: " + std::to_string(call.rank) +
                        "  Volume: " + std::to_string(call.volume) + "<BR>");
    AppendOwn(page, std::string("Type: ") + CallKindText(call.callType));
    AppendOwn(page, "Call Time: " + QueueCallTimeText(call.callSeconds) + "<BR>");
    AppendOwn(page, "<BR>[");
    AppendOutside(page, Widen(call.tag), false);
    AppendOwn(page, "] ");
    AppendOutside(page, call.callText, false);
    // The call text is the last field, so the cut takes the end of that text first. The
    // replacements are one unit for one unit and have already been made, so the cut cannot bring a
    // '<' from outside back.
    if (page.size() > kQueuePageMax) page.resize(kQueuePageMax);
    return page;
}

// Takes its own copy of the call: the page is built from it first, and only then is it moved into
// `currentCall`, which the menu commands read.
void ShowQueueCall(QueueCall call) {
    const std::u16string page = BuildQueuePage(call);
    // An open box is reused and keeps its handle, so a menu or form that holds the handle still
    // finds the box after a new call has been shown in it.
    if (queueBox != nullptr) {
        queueBox->SetText(page, kQueueTextColour);
    } else {
        auto* box = CreateGump<QueueBox>(nullptr);
        box->SetText(page, kQueueTextColour);
        box->SetBounds(HTMLBox::lastPosition.x, HTMLBox::lastPosition.y, HTMLBox::lastSize.x,
                       HTMLBox::lastSize.y);
        box->m_pressMoves = true;
        box->m_shiftResizes = true;
        box->m_staffMenu = true;
        queueBox = box;
        // A new box gets a new number, which makes the handles of earlier boxes useless.
        g_boxHandle = ++g_nextHandle;
    }
    currentCall = std::move(call);
}

std::vector<PopupMenuItem> QueueMenuItems() {
    std::vector<PopupMenuItem> player = {
        {"&Find Player", false, kFindPlayer}, {"Goto Scene", false, kGotoScene},
        {"&Transfer", false, kTransfer},      {"&Jail", false, kJail},
        {"See Skills", false, kSeeSkills},    {"Follow", false, kFollow},
        {"Stop Follow", false, kStopFollow},
    };
    // Ids 23 to 35 must stay one unbroken run from kFirstDone to kLastDone: RunQueueCommand
    // subtracts kFirstDone, so the position in this run is the result code sent, 0 to 12. Escalate
    // lies outside the run and has its own branch.
    std::vector<PopupMenuItem> done = {
        {"&Valid Counselor Call", false, 23},
        {"&Harassment", false, 24},
        {"&Stuck In Map", false, 25},
        {"&Improper Counselor Call", false, 26},
        {"&Lag", false, 27},
        {"&Repeat Caller", false, 28},
        {"&Done without Response", false, 29},
        {"&Macroer - Done", false, 30},
        {"Macroer - &Not Macroing", false, 31},
        {"Macroer - &Busted", false, 32},
        {"Improper H&ousing", false, 33},
        {"&Treasure Chest", false, 34},
        {"&Unreachable Corpse", false, 35},
        PopupMenuItem::Separator(),
        {"&Escalate", false, kEscalate},
    };
    std::vector<PopupMenuItem> menu;
    menu.push_back(PopupMenuItem::Submenu("&Player", std::move(player)));
    menu.push_back(PopupMenuItem::Separator());
    menu.push_back(PopupMenuItem::Submenu("&Done", std::move(done)));
    menu.push_back(PopupMenuItem::Separator());
    menu.push_back({"&Close", false, kClose});
    return menu;
}

// Builds the line from `currentCall` without sending it. Close, the "Done" ids and unknown ids
// give an empty string, which RunQueueCommand takes as nothing to send.
std::string QueueCommandLine(std::int32_t command) {
    const QueueCall& call = currentCall;
    const std::string customer = std::to_string(call.customerSerial);
    switch (command) {
        case kJail:
            return "=ip #" + customer;
        case kTransfer:
            return "=tr #" + customer;
        case kFindPlayer:
            return "=go #" + customer;
        case kGotoScene: {
            // For x 1400, y 1600, z 0 on map 1 the result is "=tp (1400 1600 0) i".
            std::string line = "=tp (" + std::to_string(call.x) + " " + std::to_string(call.y) + " " +
                               std::to_string(call.z) + ")";
            // The letter is known for the first three maps only; for the others none goes.
            if (call.callMap <= 2) line += " i";
            return line;
        }
        case kSeeSkills:
            // Unlike the other commands that name the customer, this one takes the serial without
            // '#'.
            return "=ss " + customer;
        case kFollow:
            // With customer serial 0 there is nobody to follow, and the line becomes the same as
            // "Stop Follow".
            return FollowLine(call.customerSerial != 0 ? call.customerSerial : OwnSerial());
        case kStopFollow:
            return FollowLine(OwnSerial());
        default:
            return {};
    }
}

void RunQueueCommand(std::int32_t command, QueueBoxHandle box) {
    if (command == 0) return;
    // This test comes before any command because `currentCall` outlives the box: without it, a
    // choice from a menu left open would still act on that call.
    if (FindQueueBox(box) == nullptr) {
        QZReport::message("RunQueueCommand: command %d dropped: its queue box has closed.\n", command);
        return;
    }
    if (command == kClose) {
        CloseBox(box);
    } else if (command >= kFirstDone && command <= kLastDone) {
        RunDone(command - kFirstDone, box);
    } else if (command == kEscalate) {
        // The escalation code is passed as it is, not worked out from the menu id.
        RunDone(kEscalateCode, box);
    } else if (std::string line = QueueCommandLine(command); !line.empty()) {
        SendStaffLine(std::move(line));
    }
}

void OpenQueueMenu(std::int32_t x, std::int32_t y) {
    const QueueBoxHandle box = CurrentQueueBoxHandle();
    if (box == 0) return;
    // Any mouse capture is given up before the menu opens. The handle is captured by value, so a
    // choice made after the box has closed is caught in RunQueueCommand.
    MouseManager::SetCapture(nullptr);
    OpenPopupMenuAt(x, y, QueueMenuItems(), [box](std::int32_t command) { RunQueueCommand(command, box); });
}

void InstallHelpQueue() {
    HTMLBox::Hooks().openStaffMenu = OpenQueueMenu;
}

void ResetHelpQueue() {
    // ~QueueBox clears the pointer and the handle too; they are set again below so the outcome
    // does not rest on it. `g_nextHandle` is deliberately left out of the reset: starting again at
    // 1 would let an old handle match a new box.
    if (queueBox != nullptr) DeleteGump(queueBox);
    queueBox = nullptr;
    g_boxHandle = 0;
    currentCall = QueueCall{};
    queueHighlightSerial = kNoHighlight;
}

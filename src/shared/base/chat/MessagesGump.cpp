// The messages window, the address book and the recipient picker.
#include "shared/base/chat/MessagesGump.h"

#include <algorithm>
#include <mutex>

#include "shared/base/chat/MessengerCompose.h"
#include "shared/base/chat/MessengerDialogs.h"
#include "shared/base/chat/MessengerLists.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"

namespace {

using namespace MessengerButton;

// These numbers pick the command in SendGMSCommand and are a separate set from the button ids in
// MessengerButton, though the values overlap: 13 is the close command here and the address book
// button there. Passing one where the other is expected compiles without complaint.
constexpr std::int32_t kAddressCommand = 3, kDropCommand = 4, kDropGivenCommand = 5, kBodyCommand = 6,
                       kDeleteCommand = 8, kListCommand = 9, kCloseCommand = 13;
constexpr std::int32_t kQuestionWidth = 260, kQuestionHeight = 190, kReceivedQuestionHeight = 220;
constexpr std::int32_t kEditWidth = 250, kEditHeight = 150;
constexpr std::int32_t kDefaultX = 120, kDefaultY = 90, kDefaultSize = 400;
constexpr std::int32_t kOpenSound = 81;

// One pointer per kind of window, null while none is open. The constructors set them and the
// destructors clear them, so code that runs from a hook or an answer has to test for null first.
MessagesGump* g_messages = nullptr;
AddressBookGump* g_addressBook = nullptr;
AddressPickerGump* g_picker = nullptr;
// What to open once a message body arrives. An Open press fills it in, OpenRequestedWindow uses it
// up, and both the opening and the closing of the messages window reset it to action -1.
MessengerPendingRequestData g_pending;

constexpr auto Kind(HTMLGumpButtonKind kind) {
    return static_cast<std::int32_t>(kind);
}

// An id for which the window has no button is passed over, so callers may name buttons that a
// given window does not carry.
void SetDisabled(HTMLGump& window, std::int32_t kind, bool disabled) {
    if (CButtonGump* button = window.Button(kind)) button->m_disabled = disabled;
}

// The index of the address entry whose address is `address`, -1 when none.
std::int32_t FindAddressEntry(std::u16string_view address) {
    // The lock covers the whole scan and is released on return, so the index is a position at that
    // moment. Callers copy the entry by index afterwards and work on the copy.
    const std::lock_guard<std::mutex> lock(MessengerLock());
    const MessengerAddressSlots& entries = MessengerAddressesLocked();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->address == address) return static_cast<std::int32_t>(i);
    // The -1 is passed straight on to CopyMessengerAddress by DeleteMessengerGreetingCard, which
    // takes an empty result to mean that there is no entry to drop.
    return -1;
}

std::u16string Notation(const MessengerAddress& entry) {
    return MessengerAddressNotation(entry.address, entry.name, entry.note);
}

// The address book and the picker show the same stored entries, so a change made through one has
// to be laid out again in both. Either may be closed.
void RebuildAddressLists() {
    if (g_addressBook != nullptr) g_addressBook->Relayout(0, 0);
    if (g_picker != nullptr) g_picker->Relayout(0, 0);
}

// The greeting card of the message at `index`: the sender's address entry goes ("/v") when
// there is one, then the message.
}  // namespace

// Works on copies of the message and the entry, because both are removed from their stores on the
// way. An index that yields no message ends it before anything is sent or deleted.
void DeleteMessengerGreetingCard(std::int32_t index) {
    const std::optional<MessengerMessage> message = CopyMessengerMessage(index);
    if (!message) return;
    const std::int32_t entryIndex = FindAddressEntry(message->fromAddress);
    if (const std::optional<MessengerAddress> entry = CopyMessengerAddress(entryIndex)) {
        // The command is built from the copied entry and sent before the deletion. The entry's
        // index is not used again after that, since the deletion may shift the others.
        SendGMSCommand(kDropGivenCommand, Notation(*entry));
        DeleteMessengerAddress(entryIndex);
        RebuildAddressLists();
    }
    // The message goes even when its sender has no address entry; only the command and the entry's
    // removal depend on one.
    DeleteMessengerMessage(index);
    RefreshMessengerWindows();
}

// The digits and a possible minus sign are plain ASCII, so copying char by char into 16-bit units
// is exact: -15 becomes the three units of "-15".
std::u16string MessengerDecimal(std::int64_t value) {
    const std::string text = std::to_string(value);
    return {text.begin(), text.end()};
}

MessengerPendingRequestData& MessengerPendingRequest() {
    return g_pending;
}

// Address a, name b and note c give <a> "b" (c). An empty note still leaves its brackets, as in
// <a> "b" (). The parts go in as they are, with no escaping of quotes or brackets.
std::u16string MessengerAddressNotation(std::u16string_view address, std::u16string_view name,
                                        std::u16string_view note) {
    std::u16string text = u"<";
    text += address;
    text += u"> \"";
    text += name;
    text += u"\" (";
    text += note;
    text += u")";
    return text;
}

std::u16string MessengerOwnAddress() {
    const std::string& domain = Config().messengerMailDomain;
    // The domain setting is widened byte by byte, which keeps its text intact only for ASCII.
    return MessengerDecimal(Config().messengerId) + u"@" + std::u16string(domain.begin(), domain.end());
}

// ---- the messages window ----

MessagesGump::MessagesGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : HTMLGump(x, y, width, height) {
    m_debugName = "MessagesGump";
    g_messages = this;
    // A request left from before this window must not open anything on its behalf.
    g_pending = {};
    SetTitle(u"Messages");
    // The list has to exist before the Relayout below and before any button press, since List()
    // hands out this pointer and its callers use it without a null test.
    m_messageList = CreateGump<MessageListGump>(this, this);
    AddButton(Kind(HTMLGumpButtonKind::Minimise), 0);
    AddButton(Kind(HTMLGumpButtonKind::Close), 0);
    AddButton(Kind(HTMLGumpButtonKind::Resize), 0);
    AddButton(kNew, 1);
    AddButton(kReply, 6);
    AddButton(kDeleteCard, 7);
    AddButton(kForward, 8);
    AddButton(kDelete, 9);
    AddButton(kAddressBook, 5);
    m_minWidth = kMinWidth;
    m_minHeight = kMinHeight;
    Relayout(width, height);
    SoundManager::PlaySound(kOpenSound, 0, 0, false, 0, true);
}

MessagesGump::~MessagesGump() {
    // Cleared first, so that hooks and helpers reached while the other windows close find no
    // messages window instead of one that is being destroyed. The comparison keeps a newer
    // window's registration.
    if (g_messages == this) g_messages = nullptr;
    // With the action back at -1, a body that arrives after closing opens no window.
    g_pending = {};
    CloseComposeWindow();
    CloseReadWindow();
    if (g_addressBook != nullptr) DeleteGump(g_addressBook);
    CloseAddressPicker();
    // Sent last, once the dependent windows are gone.
    SendGMSCommand(kCloseCommand, {});
}

MessageListGump* MessagesGump::List() const {
    return static_cast<MessageListGump*>(m_messageList);
}

void MessagesGump::HandleButtonPress(std::int32_t id) {
    MessageListGump* list = List();
    // The selection is a closed range of list positions, with -1 as the start when nothing is
    // selected. Reply, forward and open act on its first message only; the delete buttons take the
    // whole range.
    const std::int32_t start = list->m_selStart, end = list->m_selEnd;
    const std::optional<MessengerMessage> selected = CopyMessengerMessage(start);
    switch (id) {
        case kNew:
            // The last three arguments are the address entry, the message to reply to and the
            // message to forward, each an index or -1. All three at -1 give an empty new message.
            CreateGump<ComposeMessageGump>(nullptr, this, 5, 5, m_width, m_height, -1, -1, -1);
            return;
        case kReply:
        case kForward:
            if (selected) ReplyOrForward(*this, id, selected->id, false);
            return;
        case kOpen:
            if (!selected) return;
            // A message whose body is already here opens at once. Otherwise the press is
            // remembered in g_pending and the body is asked for by message id; OpenRequestedWindow
            // finishes the job when it comes.
            if (selected->bodyLoaded != 0) {
                CreateGump<ReadMessageGump>(nullptr, this, 0, 0, m_width, m_height, start);
            } else {
                g_pending = {kOpen, true, false};
                SendGMSCommand(kBodyCommand, MessengerDecimal(selected->id));
            }
            return;
        case kDelete:
        case kDeleteCard: {
            if (!selected) return;
            // The ids are kept instead of the positions, because the list can change while the
            // question is open. A selection from 3 to 5 stores three ids in list order, and
            // HandleChildAnswer looks up each one's position again.
            m_askedIds.clear();
            for (std::int32_t i = start; i <= end; ++i)
                if (const std::optional<MessengerMessage> message = CopyMessengerMessage(i))
                    m_askedIds.push_back(message->id);
            // The end is inclusive, so a start equal to the end is one message and gets the
            // singular question.
            const bool range = end > start;
            std::u16string question;
            std::int32_t answer = 0;
            if (id == kDelete) {
                question = range ? u"Are you sure you want to delete these messages?"
                                 : u"Are you sure you want to delete this message?";
                answer = range ? MessengerAnswer::kDeleteMany : MessengerAnswer::kDelete;
            } else if (range) {
                question =
                    u"This will permanently delete all of these greeting cards. Are you sure you want to do "
                    u"this?";
                // The answer code carries the choice back to HandleChildAnswer. There the single
                // and the plural code of a pair lead to the same steps; only the wording of the
                // question differs.
                answer = MessengerAnswer::kDeleteCardsGiven;
            } else {
                question = u"This will permanently delete the greeting card you gave " + selected->fromName +
                           u". Are you sure you want to do this?";
                answer = MessengerAnswer::kDeleteCardGiven;
            }
            // Centres the question in the window: at 400 by 400 the 260 by 190 box lands at 70,
            // 105.
            AskMessengerQuestion(this, (m_width - kQuestionWidth) / 2, (m_height - kQuestionHeight) / 2,
                                 kQuestionWidth, kQuestionHeight, answer, question);
            return;
        }
        case kAddressBook:
            CreateGump<AddressBookGump>(nullptr, this, m_width / 4, m_height / 4, m_width / 2, m_height / 2);
            return;
        default:
            return;
    }
}

// Nothing is deleted until this answer comes back. An answer code other than the four delete ones
// only lays the window out again.
bool MessagesGump::HandleChildAnswer(std::int32_t answer, std::u16string_view, std::int32_t) {
    const bool deleting = answer == MessengerAnswer::kDelete || answer == MessengerAnswer::kDeleteMany;
    const bool cards =
        answer == MessengerAnswer::kDeleteCardGiven || answer == MessengerAnswer::kDeleteCardsGiven;
    if (deleting || cards) {
        // Only what was asked about and is still selected: a list that arrived while the
        // question was open may have put other messages under the same places.
        const std::vector<std::int32_t> asked = std::move(m_askedIds);
        // A moved-from vector may hold anything, so it is emptied explicitly. The same ids then
        // cannot be acted on by a second answer.
        m_askedIds.clear();
        bool any = false;
        for (const std::int32_t id : asked) {
            MessageListGump* list = List();
            // Looked up afresh for each id, since every deletion shifts the messages behind it.
            const std::int32_t index = FindMessengerMessage(id);
            // The test for a negative start is needed on its own: with a start of -1 and a
            // leftover end of 4, an index of 2 would otherwise pass as selected.
            if (index < 0 || list->m_selStart < 0 || index < list->m_selStart || index > list->m_selEnd)
                continue;
            any = true;
            if (deleting) {
                SendGMSCommand(kDeleteCommand, MessengerDecimal(id));
                DeleteMessengerMessage(index);
                RefreshMessengerWindows();
            } else {
                DeleteMessengerGreetingCard(index);
            }
            // The later messages moved down: the selection's end follows.
            if (list->m_selEnd > list->m_selStart) --list->m_selEnd;
        }
        // One fresh list is asked for after the whole batch, and only when at least one card was
        // really deleted.
        if (cards && any) SendGMSCommand(kListCommand, {});
        MessageListGump* list = List();
        const auto count = static_cast<std::int32_t>(MessengerMessageCount());
        // Deleting the tail of the list can leave the selection beyond it. With 3 messages left, a
        // start of 3 becomes no selection, while a start of 2 with an end of 5 is cut to 2 by the
        // next line.
        if (list->m_selStart >= count) list->m_selStart = list->m_selEnd = -1;
        list->m_selEnd = std::min(list->m_selEnd, count - 1);
    }
    Relayout(0, 0);
    return true;
}

// Only one compose window is meant to be open at a time, so new, reply and forward are greyed
// while there is one. Deleting needs just a selected message.
void MessagesGump::UpdateButtonStates() {
    const bool composing = CurrentComposeWindow() != nullptr;
    const bool none = !CopyMessengerMessage(List()->m_selStart).has_value();
    SetDisabled(*this, kReply, composing || none);
    SetDisabled(*this, kForward, composing || none);
    SetDisabled(*this, kNew, composing);
    SetDisabled(*this, kDelete, none);
    SetDisabled(*this, kDeleteCard, none);
    SetDisabled(*this, kAddressBook, false);
}

MessagesGump* CurrentMessagesWindow() {
    return g_messages;
}

// ---- the address book ----

AddressBookGump::AddressBookGump(CGump*, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height)
    : HTMLGump(x, y, width, height) {
    m_debugName = "AddressBookGump";
    // The old address book has to go before this one registers. With the two steps swapped, the
    // pointer would already name this window and it would delete itself.
    if (g_addressBook != nullptr) DeleteGump(g_addressBook);
    g_addressBook = this;
    SetTitle(u"Addresses");
    m_addressList = CreateGump<AddressListGump>(this, this);
    AddButton(Kind(HTMLGumpButtonKind::Close), 0);
    AddButton(Kind(HTMLGumpButtonKind::Resize), 0);
    AddButton(kSendTo, 1);
    AddButton(kDeleteCard, 2);
    AddButton(kEditNote, 5);
    m_minWidth = 400;
    m_minHeight = 400;
    Relayout(width, height);
}

AddressBookGump::~AddressBookGump() {
    if (g_addressBook == this) g_addressBook = nullptr;
}

AddressListGump* AddressBookGump::List() const {
    return static_cast<AddressListGump*>(m_addressList);
}

void AddressBookGump::HandleButtonPress(std::int32_t id) {
    const std::int32_t index = List()->m_selected;
    const std::optional<MessengerAddress> entry = CopyMessengerAddress(index);
    // Every button handled here acts on the selected entry, so without one the press does nothing.
    if (!entry) return;
    if (id == kSendTo) {
        // The entry's index goes into the first of the three trailing arguments, the one for the
        // recipient.
        if (CurrentComposeWindow() == nullptr)
            CreateGump<ComposeMessageGump>(nullptr, this, 5, 5, m_width, m_height, index, -1, -1);
        return;
    }
    // Repeats the rule of UpdateButtonStates, where a marked entry can be written to but neither
    // deleted nor edited, so it holds even if the press gets here with the button enabled.
    if (entry->marked != 0 || (id != kDelete && id != kDeleteCard && id != kEditNote)) return;
    // Remembers the entry by its contents. HandleChildAnswer compares them with whatever is
    // selected by then, as the index alone could have come to mean another entry.
    m_asked = true;
    m_askedAddress = entry->address;
    m_askedName = entry->name;
    m_askedNote = entry->note;
    if (id == kEditNote) {
        EditMessengerDescription(this, (m_width - kEditWidth) / 2, (m_height - kEditHeight) / 2, kEditWidth,
                                 kEditHeight, MessengerAnswer::kEditNote, entry->name, entry->note);
        return;
    }
    std::u16string question = id == kDelete
                                  ? u"This will permanently delete the greeting card you received from "
                                  : u"This will permanently delete the greeting card you gave ";
    question += entry->name;
    if (!entry->note.empty()) question += u" (" + entry->note + u")";
    question += u". Are you sure you want to do this?";
    // The question about a received card gets a box 30 units taller, and the same height is used
    // for centring it.
    const std::int32_t height = id == kDelete ? kReceivedQuestionHeight : kQuestionHeight;
    AskMessengerQuestion(this, (m_width - kQuestionWidth) / 2, (m_height - height) / 2, kQuestionWidth,
                         height, id == kDelete ? MessengerAnswer::kDelete : MessengerAnswer::kDeleteCardGiven,
                         question);
}

bool AddressBookGump::HandleChildAnswer(std::int32_t answer, std::u16string_view text, std::int32_t) {
    const std::int32_t index = List()->m_selected;
    const std::optional<MessengerAddress> entry = CopyMessengerAddress(index);
    // Only the entry asked about, while it is still the selected one.
    const bool same = m_asked && entry && entry->marked == 0 && entry->address == m_askedAddress &&
                      entry->name == m_askedName && entry->note == m_askedNote;
    // One question allows one answer; another needs a new button press. It is reset whether or not
    // the entry still matches.
    m_asked = false;
    if (same) {
        if (answer == MessengerAnswer::kDelete) {
            SendGMSCommand(kDropCommand, Notation(*entry));
            DeleteMessengerAddress(index);
            // The index now belongs to another entry or to none, so the selection is dropped
            // rather than left pointing there.
            List()->m_selected = -1;
        } else if (answer == MessengerAnswer::kDeleteCardGiven) {
            SendGMSCommand(kDropGivenCommand, Notation(*entry));
            DeleteMessengerAddress(index);
            List()->m_selected = -1;
            SendGMSCommand(kListCommand, {});
        } else if (answer == MessengerAnswer::kEditNote) {
            // The converted text is used for both the store and the command, so the two hold the
            // same note.
            const std::u16string note = HTMLGumpText(text);
            // The store returns the index to select after the change, which need not be the one
            // passed in.
            List()->m_selected = SetMessengerAddressNote(index, note);
            // The command names the user's own address in angle brackets first, then the entry
            // with its new note. The address and name come from the copy taken before the change.
            SendGMSCommand(kAddressCommand, u"<" + MessengerOwnAddress() + u"> " +
                                                MessengerAddressNotation(entry->address, entry->name, note));
        }
    }
    RebuildAddressLists();
    return true;
}

void AddressBookGump::UpdateButtonStates() {
    const std::optional<MessengerAddress> entry = CopyMessengerAddress(List()->m_selected);
    SetDisabled(*this, kSendTo, CurrentComposeWindow() != nullptr || !entry);
    // Sending to a marked entry stays possible; the lock covers only deleting and editing.
    const bool locked = !entry || entry->marked != 0;
    SetDisabled(*this, kDelete, locked);
    SetDisabled(*this, kDeleteCard, locked);
    SetDisabled(*this, kEditNote, locked);
}

AddressBookGump* CurrentAddressBook() {
    return g_addressBook;
}

// ---- the picker ----

AddressPickerGump::AddressPickerGump(HTMLGump* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height)
    : HTMLGump(x, y, width, height), m_owner(owner) {
    m_debugName = "AddressPickerGump";
    // Closes an earlier picker before this one registers; afterwards the call would delete this
    // window instead.
    CloseAddressPicker();
    g_picker = this;
    SetTitle(u"Addresses");
    m_addressList = CreateGump<AddressListGump>(this, this);
    AddButton(Kind(HTMLGumpButtonKind::Close), 0);
    AddButton(Kind(HTMLGumpButtonKind::Resize), 0);
    AddButton(kSelect, 1);
    AddButton(kCancel, 5);
    m_minWidth = 400;
    m_minHeight = 200;
    Relayout(width, height);
}

AddressPickerGump::~AddressPickerGump() {
    if (g_picker == this) g_picker = nullptr;
}

AddressListGump* AddressPickerGump::List() const {
    return static_cast<AddressListGump*>(m_addressList);
}

void AddressPickerGump::HandleButtonPress(std::int32_t id) {
    if (id == kSelect) {
        const std::int32_t index = List()->m_selected;
        if (!CopyMessengerAddress(index)) return;
        // The owner may close itself in its answer, and its picker with it.
        if (m_owner != nullptr && !m_owner->HandleChildAnswer(MessengerAnswer::kPickAddress, {}, index))
            return;
        // The destructor clears g_picker, so a mismatch means that this picker has already been
        // closed or replaced during the owner's answer.
        if (g_picker == this) Close();
    } else if (id == kCancel) {
        Close();
    }
}

AddressPickerGump* CurrentAddressPicker() {
    return g_picker;
}

void CloseAddressPicker() {
    if (g_picker != nullptr) DeleteGump(g_picker);
}

// ---- opening and the hooks ----

MessagesGump* OpenMessageList() {
    // The list is asked for on every call, so raising a window that is already open refreshes its
    // contents too.
    SendGMSCommand(kListCommand, {});
    if (g_messages != nullptr) {
        if (g_messages->m_minimized) g_messages->Restore();
        g_messages->BringToFront(false);
        return g_messages;
    }
    const DesktopRecord& saved = SavedMessengerPlace(DesktopType::Messages);
    // An x of -1 marks a desktop record without a saved place; the other saved fields count only
    // when x is something else.
    MessagesGump* window =
        saved.x == -1 ? CreateGump<MessagesGump>(nullptr, kDefaultX, kDefaultY, kDefaultSize, kDefaultSize)
                      : CreateGump<MessagesGump>(nullptr, saved.x, saved.y, saved.width, saved.height);
    if (saved.x != -1 && saved.minimised != 0) window->Minimize();
    return window;
}

namespace {

// A body arrived: the window that asked for it opens on the message it asked about.
void OpenRequestedWindow(std::int32_t index) {
    // Works on a copy, because the shared request is reset below before the new window is made.
    const MessengerPendingRequestData pending = g_pending;
    const std::optional<MessengerMessage> message = CopyMessengerMessage(index);
    if (!message || pending.action < 0) return;
    HTMLGump* owner = nullptr;
    if (pending.messagesWindowWaits)
        owner = g_messages;
    else if (pending.readWindowWaits)
        owner = CurrentReadWindow();
    // When the window that asked is gone, nothing opens and the request is left as it is.
    if (owner == nullptr) return;
    // Marked as done before any window is created, so that a further body arriving does not open a
    // second one.
    g_pending.action = -1;
    const std::int32_t x = owner->m_x, y = owner->m_y, w = owner->m_width, h = owner->m_height;
    // The index fills the reply slot or the forward slot of the compose window and leaves the
    // others at -1, as with the buttons.
    if (pending.action == kReply)
        CreateGump<ComposeMessageGump>(nullptr, owner, x, y, w, h, -1, index, -1);
    else if (pending.action == kForward)
        CreateGump<ComposeMessageGump>(nullptr, owner, x, y, w, h, -1, -1, index);
    else if (pending.action == kOpen && pending.messagesWindowWaits)
        CreateGump<ReadMessageGump>(nullptr, owner, x, y, w, h, index);
}

}  // namespace

// Connects the store, the staff chat and the desktop code to these windows. The hooks look up the
// current window each time they run, so they can be installed before one exists and stay valid
// after it closes.
void InstallMessengerWindows() {
    MessengerStoreHooks& hooks = GetMessengerStoreHooks();
    hooks.messagesWindowOpen = [] { return g_messages != nullptr; };
    hooks.bodyArrived = OpenRequestedWindow;
    hooks.rebuildMessageList = [] {
        if (g_messages != nullptr) g_messages->Relayout(0, 0);
    };
    hooks.rebuildAddressLists = RebuildAddressLists;
    // Covers the messages, read and compose windows. The address windows are left to
    // rebuildAddressLists.
    hooks.relayoutWindows = [] {
        if (g_messages != nullptr) g_messages->Relayout(0, 0);
        if (ReadMessageGump* read = CurrentReadWindow()) read->Relayout(0, 0);
        if (MessengerComposeBase* compose = CurrentComposeWindow()) compose->Relayout(0, 0);
    };
    // The service's mail with a window flag: the preset window, sized as the messages window.
    GetStaffChatHooks().openCompose = [](const MessengerMail& mail) {
        const std::int32_t w = g_messages != nullptr ? g_messages->m_width : 0;
        const std::int32_t h = g_messages != nullptr ? g_messages->m_height : 0;
        CreateGump<PresetMessageGump>(nullptr, g_messages, 5, 5, w, h, mail.windowFlags[0], mail.address,
                                      mail.name, mail.windowFlags[1], mail.windowFlags[2], mail.third,
                                      mail.windowFlags[3], mail.fourth, mail.title);
    };
    MessengerDesktopHooks().messages = []() -> CGump* { return g_messages; };
    MessengerDesktopHooks().openMessages = [] { OpenMessageList(); };
}

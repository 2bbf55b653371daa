// The compose, preset and read windows of the messenger.
#include "shared/base/chat/MessengerCompose.h"

#include <algorithm>
#include <mutex>

#include "shared/base/chat/MessagesGump.h"
#include "shared/base/chat/MessengerDialogs.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/HTMLDocument.h"

namespace {

using namespace MessengerButton;

// Builds the windows in which mail is written, filled in beforehand, or read, and turns a finished
// draft into the text sent as a staff chat command. The two compose classes fill boxes and fields
// that MessengerComposeBase then reads back in Send, which uses the first run of the body as the
// message and later runs as quotes. Dialogs and the address picker report back through
// HandleChildAnswer. g_compose and g_read hold the open window of each kind; constructors set them
// after closing the previous one, and destructors clear them. The read window opens replies and
// forwards through ReplyOrForward.
constexpr std::int32_t kMailCommand = 7, kBodyCommand = 6, kReadCommand = 14, kDeleteCommand = 8,
                       kListCommand = 9;
// The recipient box's id also reaches HandleButtonPress, where it opens the address picker.
constexpr std::int32_t kRecipientBox = 50, kSubjectBoxId = 1, kBodyBoxId = 2;
constexpr std::uint32_t kRecipientStyle = 823, kSubjectStyle = 309, kFixedSubjectStyle = 311;
constexpr std::uint32_t kPlainBodyStyle = 64, kQuoteBodyStyle = 0, kFixedBodyStyle = 2;
constexpr std::uint32_t kReadBodyStyle = 66, kReadPlainStyle = 2;
constexpr std::int32_t kMinWidth = 450, kMinHeight = 300;
// Smaller than the minimum window size, so a centred dialog has positive offsets: at 450 by 300 it
// is placed at 95, 55.
constexpr std::int32_t kDialogWidth = 260, kDialogHeight = 190;
constexpr std::uint16_t kBoxColour = 1;

// Neither pointer owns its window. Both are null while no such window is open, so users have to
// test them.
MessengerComposeBase* g_compose = nullptr;
ReadMessageGump* g_read = nullptr;

constexpr auto Kind(HTMLGumpButtonKind kind) {
    return static_cast<std::int32_t>(kind);
}

// The result is a view into the argument's characters, so it must not outlive them.
std::u16string_view TrimNewlines(std::u16string_view text) {
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.remove_suffix(1);
    return text;
}

// Copies the entry's fields, so a later change to the address list does not alter a draft's
// recipient. No entry gives no recipient, which keeps the send button disabled.
std::optional<MessengerRecipient> RecipientAt(std::int32_t index) {
    const std::optional<MessengerAddress> entry = CopyMessengerAddress(index);
    if (!entry) return std::nullopt;
    return MessengerRecipient{entry->address, entry->name, entry->note, entry->marked != 0};
}

// The first entry with the replied message's sender address and name.
std::int32_t SenderEntry(const MessengerMessage& message) {
    // The lock is held for the whole walk over the shared list and released on return; the caller
    // gets an index, not a reference into the list.
    const std::lock_guard<std::mutex> lock(MessengerLock());
    const MessengerAddressSlots& entries = MessengerAddressesLocked();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->address == message.fromAddress && entries[i]->name == message.fromName)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Lays out the other messenger windows that are open. The compose window is left out because it
// calls this from its own constructor, before its boxes exist.
void RelayoutMessengerWindows() {
    if (MessagesGump* messages = CurrentMessagesWindow()) messages->Relayout(0, 0);
    if (g_read != nullptr) g_read->Relayout(0, 0);
    if (AddressBookGump* book = CurrentAddressBook()) book->Relayout(0, 0);
    if (AddressPickerGump* picker = CurrentAddressPicker()) picker->Relayout(0, 0);
}

// Does nothing when the window has no button of this kind, so callers need not know which buttons
// were added.
void SetDisabled(HTMLGump& window, std::int32_t kind, bool disabled) {
    if (CButtonGump* button = window.Button(kind)) button->m_disabled = disabled;
}

// Centres the question over the window. `answer` is the code that the window's HandleChildAnswer
// later compares to tell one question from another.
void Ask(HTMLGump& window, std::int32_t answer, std::u16string_view text) {
    AskMessengerQuestion(&window, (window.m_width - kDialogWidth) / 2, (window.m_height - kDialogHeight) / 2,
                         kDialogWidth, kDialogHeight, answer, text);
}

}  // namespace

// Joins the parts as they are given, without escaping or trimming them; Send does the trimming
// beforehand. With subject "Hi", first paragraph "Yes" and one quote "Old", the end of the text is
// "Subject: Hi", an empty line, "Yes", then "<BQ>Old" and "</BQ>" on a line of its own.
std::u16string MessengerMailText(const MessengerRecipient& to, std::u16string_view from,
                                 std::u16string_view subject, std::u16string_view first,
                                 const std::vector<std::u16string>& quotes) {
    std::u16string text = u"To: " + MessengerAddressNotation(to.address, to.name, to.note) + u"\r\n";
    // `from` is only the display name; the address beside it is taken from the messenger itself.
    text += u"From: <" + MessengerOwnAddress() + u"> \"";
    text += from;
    text += u"\"\r\nSubject: ";
    text += subject;
    text += u"\r\n\r\n";
    text += first;
    for (const std::u16string& quote : quotes) {
        text += u"\r\n<BQ>";
        text += quote;
        text += u"\n</BQ>";
    }
    return text;
}

// The store changes before the windows refresh, so they can show the message as read without
// waiting for an answer from the server.
void MarkMessengerMessageRead(std::int32_t id) {
    SetMessengerMessageRead(id, 1);
    SendGMSCommand(kReadCommand, MessengerDecimal(id) + u" 1");
    RefreshMessengerWindows();
}

void ReplyOrForward(HTMLGump& owner, std::int32_t action, std::int32_t id, bool fromReadWindow) {
    const std::int32_t index = FindMessengerMessage(id);
    const std::optional<MessengerMessage> message = CopyMessengerMessage(index);
    // The base constructor closes an open compose window, so going on here would throw away a
    // draft that is still being written.
    if (!message || CurrentComposeWindow() != nullptr) return;
    if (message->bodyLoaded != 0) {
        const bool reply = action == kReply;
        // The new window takes the owner's position and size. One of the last two indexes is the
        // message and the other is -1, which is how the constructor tells a reply from a forward.
        CreateGump<ComposeMessageGump>(nullptr, &owner, owner.m_x, owner.m_y, owner.m_width, owner.m_height,
                                       -1, reply ? index : -1, reply ? -1 : index);
        return;
    }
    // Recorded before the command goes out, so the action is already known when the body arrives.
    // The two flags are opposites: one kind of owner is waiting, not both.
    MessengerPendingRequest() = {action, !fromReadWindow, fromReadWindow};
    SendGMSCommand(kBodyCommand, MessengerDecimal(id));
}

// ---- the common part ----

MessengerComposeBase::MessengerComposeBase(std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height)
    : HTMLGump(x, y, width, height) {
    // The old window has to go before g_compose is set; in the other order this call would delete
    // the window under construction.
    CloseComposeWindow();
    g_compose = this;
    m_showTo = m_showFrom = m_showSubject = true;
    m_minWidth = kMinWidth;
    m_minHeight = kMinHeight;
}

MessengerComposeBase::~MessengerComposeBase() {
    // Clears the pointer only while it still names this window, so a successor that has already
    // registered itself is not forgotten.
    if (g_compose == this) g_compose = nullptr;
    // The picker reports its choice to this window, so it must not stay open after it.
    CloseAddressPicker();
}

// The trailing line feeds are dropped because the constructors may put some after the placeholder.
// A new message starts as the placeholder plus "\n", and without the trim BodyUntouched would not
// recognise it. A missing box or text gives an empty string.
std::u16string MessengerComposeBase::BodyFirst() const {
    const std::u16string* text = m_bodyBox != nullptr ? m_bodyBox->Text() : nullptr;
    return text != nullptr ? std::u16string(TrimNewlines(*text)) : std::u16string();
}

// Compares with the placeholder itself, so an emptied body does not count as untouched. Both
// compose windows use this to hold back the send button.
bool MessengerComposeBase::BodyUntouched() const {
    return BodyFirst() == kBodyPlaceholder;
}

// A subject still at its placeholder becomes empty, so the hint is not mailed as a subject.
std::u16string MessengerComposeBase::SubjectText() const {
    const std::u16string* text = m_subjectBox != nullptr ? m_subjectBox->Text() : nullptr;
    if (text == nullptr || TrimNewlines(*text) == kSubjectPlaceholder) return {};
    return HTMLGumpText(TrimNewlines(*text));
}

// Shows the recipient in the box if there is one, else as a fixed value, so m_toBox has to be
// created before the call. The sender line depends on the recipient's mark, so this must run again
// whenever m_recipient changes.
void MessengerComposeBase::FillRecipientRow() {
    std::u16string text(kRecipientPlaceholder);
    if (m_recipient) {
        text = m_recipient->name;
        // A note is shown only if its first character has a code above 5: name "Ann" with note
        // "Guard" gives "Ann (Guard)", while a note starting with a lower code leaves just "Ann".
        if (!m_recipient->note.empty() && m_recipient->note[0] > 5) text += u" (" + m_recipient->note + u")";
    }
    if (m_toBox != nullptr)
        m_toBox->SetText(text, kBoxColour);
    else
        m_toValue = HTMLGumpText(text);
    m_fromValue = HTMLGumpText(MessengerSenderLine(m_recipient && m_recipient->marked));
}

// m_recipient must be set, since it is dereferenced without a test; both button handlers check it
// first. They also return straight after the call, so nothing there touches a window that may have
// closed.
bool MessengerComposeBase::Send(bool includeQuotes) {
    std::vector<std::u16string> quotes;
    if (includeQuotes && m_bodyBox != nullptr && m_bodyBox->Document() != nullptr) {
        const std::vector<HtmlRun>& runs = m_bodyBox->Document()->Runs();
        // Run 0 is the message itself, already taken by BodyFirst, so the quotes start at 1.
        for (std::size_t i = 1; i < runs.size(); ++i) {
            // A block starts with the line feed its tag became.
            std::u16string_view text = TrimNewlines(runs[i].text);
            while (!text.empty() && (text.front() == u'\n' || text.front() == u'\r')) text.remove_prefix(1);
            // A run holding nothing but line breaks is left out, so no empty quote block is
            // mailed. A run "\nOld text\n" is added as "Old text".
            if (!text.empty()) quotes.emplace_back(text);
        }
    }
    // The note is replaced in a copy, so m_recipient stays as it was if the send fails and the
    // window remains.
    MessengerRecipient to = *m_recipient;
    if (m_dummyNote) to.note = u"dummy";
    const std::u16string mail = MessengerMailText(to, m_fromValue, SubjectText(), BodyFirst(), quotes);
    if (SendGMSCommand(kMailCommand, mail) == 0) {
        // Not connected, or the line refused: the mail stays here to be sent again.
        ShowMessengerNotice(this, (m_width - kDialogWidth) / 2, (m_height - kDialogHeight) / 2, kDialogWidth,
                            kDialogHeight, 0, kSendFailedNotice);
        return true;
    }
    Close();
    return false;
}

void MessengerComposeBase::OpenPicker() {
    // Half the window's size at a quarter of its width and height, which centres it: a 600 by 400
    // window gets a 300 by 200 picker at 150, 100.
    CreateGump<AddressPickerGump>(nullptr, this, m_width / 4, m_height / 4, m_width / 2, m_height / 2);
}

void MessengerComposeBase::AskDiscard() {
    Ask(*this, MessengerAnswer::kDiscard,
        u"You have not sent this message. Are you sure you want to discard it?");
}

// Returns false once the window has been closed and true while it stays. For a pick, `value` is an
// index into the address list.
bool MessengerComposeBase::HandleChildAnswer(std::int32_t answer, std::u16string_view, std::int32_t value) {
    if (answer == MessengerAnswer::kDiscard) {
        Close();
        return false;
    }
    if (answer == MessengerAnswer::kPickAddress && value >= 0) {
        // If the entry has gone since it was picked, the previous recipient is kept.
        if (std::optional<MessengerRecipient> picked = RecipientAt(value)) {
            m_recipient = std::move(picked);
            // The dummy note belongs to an address given by the preset constructor; a picked entry
            // is mailed with its own note.
            m_dummyNote = false;
            FillRecipientRow();
            Relayout(0, 0);
        }
    }
    return true;
}

// Moves the input to the body. An untouched placeholder is removed first: with a quote present
// only run 0 is cleared, so the quoted runs survive, while a body of a single run is replaced as a
// whole.
void MessengerComposeBase::HandleTab() {
    if (m_bodyBox == nullptr) return;
    if (BodyUntouched()) {
        if (HTMLDocument* document = m_bodyBox->Document();
            document != nullptr && document->Runs().size() > 1)
            document->Runs()[0].text.clear();
        else
            m_bodyBox->SetText(u"", kBoxColour);
        m_bodyBox->Redraw();
    }
    // Both ends go to the start together, so no selection remains and neither points past text
    // that was just cleared.
    m_bodyBox->m_caret = m_bodyBox->m_selectionEnd = 0;
    CGumpManager::SetFocus(m_bodyBox);
}

void MessengerComposeBase::BringCompanionsToFront() {
    if (AddressPickerGump* picker = CurrentAddressPicker()) picker->BringToFront(true);
}

MessengerComposeBase* CurrentComposeWindow() {
    return g_compose;
}

void CloseComposeWindow() {
    // g_compose is not reset here; the window's destructor does that.
    if (g_compose != nullptr) DeleteGump(g_compose);
}

// ---- the compose window ----

ComposeMessageGump::ComposeMessageGump(CGump*, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, std::int32_t addressIndex,
                                       std::int32_t replyIndex, std::int32_t forwardIndex)
    : MessengerComposeBase(x, y, width, height) {
    m_debugName = "ComposeMessageGump";
    // The base constructor has already set g_compose, so a window that asks CurrentComposeWindow()
    // during this layout, as the read window does for its reply and forward buttons, finds this
    // one.
    RelayoutMessengerWindows();
    // A reply wins over a forward if both indexes name a message. With neither, this is a new
    // message.
    const std::optional<MessengerMessage> replied = CopyMessengerMessage(replyIndex);
    const std::optional<MessengerMessage> forwarded =
        replied ? std::nullopt : CopyMessengerMessage(forwardIndex);
    m_replying = replied.has_value();
    const std::int32_t entry = m_replying ? SenderEntry(*replied) : -1;
    // A reply looks up its sender in the address list and ignores addressIndex. ReplyOrForward
    // passes -1 as addressIndex, so a forward starts with no chosen recipient.
    m_recipient = RecipientAt(entry >= 0 ? entry : (m_replying ? -1 : addressIndex));
    SetTitle(m_replying ? u"Reply To Message" : forwarded ? u"Forward Message" : u"Send Message");
    // Has to come before FillRecipientRow, which writes to the box if it exists. A reply has no
    // box and shows its recipient as fixed text.
    if (!m_replying) m_toBox = CreateHTMLBox(this, kRecipientBox, kRecipientStyle, false);
    FillRecipientRow();
    m_subjectBox = CreateHTMLBox(this, kSubjectBoxId, kSubjectStyle, false);
    // Points into one of the two local copies above, so it is valid only within this constructor.
    const MessengerMessage* quoted = m_replying ? &*replied : forwarded ? &*forwarded : nullptr;
    m_subjectBox->SetText(quoted == nullptr ? std::u16string(kSubjectPlaceholder)
                                            : (m_replying ? u"Re: " : u"Fwd: ") + quoted->subject,
                          kBoxColour);
    m_bodyBox = CreateHTMLBox(this, kBodyBoxId, quoted != nullptr ? kQuoteBodyStyle : kPlainBodyStyle, false);
    if (quoted != nullptr) {
        m_bodyBox->SetText(
            std::u16string(kBodyPlaceholder) + u"\n\n<BQ>" + quoted->body.value_or(u"") + u"\n</BQ>",
            kBoxColour);
        // The box would empty its whole document as a hint at the first click, quote and all:
        // only the first paragraph is the hint here, emptied by HandleTab.
        m_bodyBox->m_placeholder = false;
    } else
        m_bodyBox->SetText(std::u16string(kBodyPlaceholder) + u"\n", kBoxColour);
    AddButton(Kind(HTMLGumpButtonKind::Minimise), 0);
    AddButton(Kind(HTMLGumpButtonKind::Close), 0);
    AddButton(Kind(HTMLGumpButtonKind::Resize), 0);
    AddButton(kCancel, 5);
    // Only a reply can leave out the original message; a forward has no toggle and keeps
    // m_includeOriginal set.
    if (m_replying) {
        AddButton(kToggle, 1);
        m_toggleLabel = u"Include Original Message";
        AddButton(kSendTo, 4);
    } else {
        AddButton(kSendTo, 1);
    }
    m_includeOriginal = quoted != nullptr;
    Relayout(width, height);
    // Answering or forwarding counts as reading. The id is used rather than the index, because
    // indexes can shift when the list changes.
    if (quoted != nullptr) MarkMessengerMessageRead(quoted->id);
}

void ComposeMessageGump::HandleButtonPress(std::int32_t id) {
    switch (id) {
        case kCancel:
            AskDiscard();
            return;
        case kSendTo:
            // Tests the same condition as UpdateButtonStates, so a press that arrives while the
            // button state is out of date sends nothing.
            if (m_recipient && !BodyUntouched()) Send(m_includeOriginal);
            return;
        case kToggle:
            m_includeOriginal = !m_includeOriginal;
            if (HTMLDocument* document = m_bodyBox != nullptr ? m_bodyBox->Document() : nullptr) {
                // The flag only limits what the document shows; the quoted runs stay in it, so
                // toggling again brings them back. Send goes by m_includeOriginal, and the two
                // have to change together.
                const std::uint32_t flags = document->Flags();
                document->SetFlags(m_includeOriginal ? flags & ~kHtmlFirstRunOnly
                                                     : flags | kHtmlFirstRunOnly);
                m_bodyBox->Redraw();
            }
            Relayout(0, 0);
            return;
        case kRecipientBox:
            OpenPicker();
            return;
        default:
            return;
    }
}

void ComposeMessageGump::UpdateButtonStates() {
    // Enables the whole row first, then disables sending if it is not possible. Entries of
    // m_buttons can be null.
    for (CButtonGump* button : m_buttons)
        if (button != nullptr) button->m_disabled = false;
    SetDisabled(*this, kSendTo, !m_recipient || BodyUntouched());
}

// ---- the preset window ----

PresetMessageGump::PresetMessageGump(CGump*, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, bool pickRecipient, std::u16string_view address,
                                     std::u16string_view name, bool fromAccount, bool editableSubject,
                                     std::u16string_view subject, bool editableBody, std::u16string_view body,
                                     std::u16string_view title)
    : MessengerComposeBase(x, y, width, height) {
    m_debugName = "PresetMessageGump";
    SetTitle(title.empty() ? u"Send Message" : title);
    // Either the user picks the recipient from a box, or the caller's address is fixed. The fixed
    // one counts as chosen at once, so sending then waits only for a body.
    if (pickRecipient) {
        m_toBox = CreateHTMLBox(this, kRecipientBox, kRecipientStyle, false);
        FillRecipientRow();
    } else {
        m_recipient = MessengerRecipient{HTMLGumpText(address), HTMLGumpText(name), u"dummy", false};
        m_dummyNote = true;
        m_toValue = HTMLGumpText(name);
    }
    // Replaces the sender line FillRecipientRow may have set above, so it must follow that call. A
    // later pick runs FillRecipientRow again, and the line then follows the picked entry's mark
    // instead of fromAccount.
    m_fromValue = HTMLGumpText(MessengerSenderLine(fromAccount));
    m_subjectBox =
        CreateHTMLBox(this, kSubjectBoxId, editableSubject ? kSubjectStyle : kFixedSubjectStyle, false);
    m_subjectBox->SetText(subject.empty() ? kSubjectPlaceholder : subject, kBoxColour);
    m_bodyBox = CreateHTMLBox(this, kBodyBoxId, editableBody ? kQuoteBodyStyle : kFixedBodyStyle, false);
    // An empty body becomes the placeholder, which BodyUntouched recognises, so sending stays
    // disabled until text is entered. A given body can be sent unchanged.
    m_bodyBox->SetText(body.empty() ? kBodyPlaceholder : body, kBoxColour);
    AddButton(Kind(HTMLGumpButtonKind::Minimise), 0);
    AddButton(Kind(HTMLGumpButtonKind::Close), 0);
    AddButton(Kind(HTMLGumpButtonKind::Resize), 0);
    AddButton(kSendTo, 1);
    AddButton(kCancel, 5);
    Relayout(width, height);
}

void PresetMessageGump::HandleButtonPress(std::int32_t id) {
    if (id == kCancel)
        AskDiscard();
    else if (id == kSendTo && m_recipient && !BodyUntouched())
        Send(false);
    else if (id == kRecipientBox)
        OpenPicker();
}

void PresetMessageGump::UpdateButtonStates() {
    // Only the send button is touched; the other buttons keep their state.
    SetDisabled(*this, kSendTo, !m_recipient || BodyUntouched());
}

// ---- the read window ----

ReadMessageGump::ReadMessageGump(CGump*, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, std::int32_t index)
    : HTMLGump(x, y, width, height) {
    m_debugName = "ReadMessageGump";
    // As with the compose window, the old one is closed before the pointer is set, or this call
    // would delete the new window.
    CloseReadWindow();
    g_read = this;
    // This window is the new reader, so a request still waiting on behalf of an earlier one is
    // dropped.
    MessengerPendingRequest().readWindowWaits = false;
    SetTitle(u"Read Message");
    // An index without a message gives a default one: the window opens empty, and the range check
    // at the end keeps it from being marked read.
    const MessengerMessage message = CopyMessengerMessage(index).value_or(MessengerMessage{});
    m_messageId = message.id;
    m_showTo = m_showFrom = m_showDate = m_showSubject = true;
    // A message without a recipient name is shown as addressed to the account. The account name is
    // widened character by character, which is exact for ASCII.
    m_toValue = HTMLGumpText(message.toName.empty()
                                 ? std::u16string(Config().accountName.begin(), Config().accountName.end())
                                 : message.toName);
    m_fromValue = message.fromName;
    m_dateValue = message.dateText;
    m_subjectValue = message.subject;
    m_bodyBox =
        CreateHTMLBox(this, kBodyBoxId, message.toName.empty() ? kReadPlainStyle : kReadBodyStyle, false);
    m_bodyBox->SetText(message.body.value_or(u""), kBoxColour);
    AddButton(Kind(HTMLGumpButtonKind::Minimise), 0);
    AddButton(Kind(HTMLGumpButtonKind::Close), 0);
    AddButton(Kind(HTMLGumpButtonKind::Resize), 0);
    AddButton(kReply, 1);
    AddButton(kForward, 3);
    AddButton(kDelete, 4);
    AddButton(kDeleteCard, 5);
    m_minWidth = kMinWidth;
    m_minHeight = kMinHeight;
    Relayout(width, height);
    if (index >= 0 && static_cast<std::size_t>(index) < MessengerMessageCount())
        MarkMessengerMessageRead(m_messageId);
}

ReadMessageGump::~ReadMessageGump() {
    if (g_read == this) g_read = nullptr;
    // A body that arrives after the window has closed must not find it still listed as waiting.
    MessengerPendingRequest().readWindowWaits = false;
}

void ReadMessageGump::HandleButtonPress(std::int32_t id) {
    // Looked up anew at each press, since the message may have been deleted while the window was
    // open; the buttons then do nothing. The delete buttons only ask, and HandleChildAnswer does
    // the work.
    const std::optional<MessengerMessage> message = CopyMessengerMessage(FindMessengerMessage(m_messageId));
    if (!message) return;
    if (id == kReply || id == kForward)
        ReplyOrForward(*this, id, m_messageId, true);
    else if (id == kDelete)
        Ask(*this, MessengerAnswer::kDelete, u"Are you sure you want to delete this message?");
    else if (id == kDeleteCard)
        Ask(*this, MessengerAnswer::kDeleteCardGiven,
            u"This will permanently delete the greeting card you gave " + message->fromName +
                u". Are you sure you want to do this?");
}

bool ReadMessageGump::HandleChildAnswer(std::int32_t answer, std::u16string_view, std::int32_t) {
    if (answer != MessengerAnswer::kDelete && answer != MessengerAnswer::kDeleteCardGiven) return true;
    // By id: a list that arrived since the window opened may have moved the message.
    const std::int32_t index = FindMessengerMessage(m_messageId);
    if (index >= 0) {
        // A message is deleted on the server and in the store, and the windows are refreshed. A
        // greeting card is removed through the store, and the list command follows.
        if (answer == MessengerAnswer::kDelete) {
            SendGMSCommand(kDeleteCommand, MessengerDecimal(m_messageId));
            DeleteMessengerMessage(index);
            RefreshMessengerWindows();
        } else {
            DeleteMessengerGreetingCard(index);
            SendGMSCommand(kListCommand, {});
        }
    }
    if (MessagesGump* messages = CurrentMessagesWindow()) messages->Relayout(0, 0);
    // Closes even if the message was already gone, since there is nothing left to show.
    Close();
    return false;
}

void ReadMessageGump::UpdateButtonStates() {
    // Mirrors the test in ReplyOrForward, which ignores a request while a compose window is open.
    // The delete buttons are not affected.
    const bool composing = CurrentComposeWindow() != nullptr;
    SetDisabled(*this, kReply, composing);
    SetDisabled(*this, kForward, composing);
}

ReadMessageGump* CurrentReadWindow() {
    return g_read;
}

void CloseReadWindow() {
    if (g_read != nullptr) DeleteGump(g_read);
}

// The messenger's dialogs.
#include "shared/base/chat/MessengerDialogs.h"

#include "shared/base/chat/StaffChat.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/HTMLDocument.h"

namespace {

// Small modal-style dialogs built on HTMLGump that carry one answer id from the caller to the
// parent window. A caller opens one through the functions at the end, which hand the parent to
// CreateGump; the constructor then fills in header, buttons and minimum sizes. A yes press goes
// through Report, which asks the parent first and closes the dialog only if the parent says it is
// still there. A question without a parent has nobody to report to and can instead open the
// pending GM chat.
constexpr std::int32_t kDialogMinWidth = 150, kDialogMinHeight = 100, kEditMinHeight = 75;
constexpr std::uint32_t kNoteBoxStyle = 309;
constexpr std::uint16_t kNoteColour = 1;

// Button 3's report to the parent, then the dialog's close: a parent that closed itself in its
// answer took the dialog along, which must then not be touched.
void Report(HTMLGump& dialog, std::int32_t answer, std::u16string_view text) {
    // A missing parent, or one that is not an HTMLGump, gives null here; the dialog then just
    // closes and no answer is delivered.
    auto* parent = dynamic_cast<HTMLGump*>(dialog.m_parent);
    if (parent != nullptr && !parent->HandleChildAnswer(answer, text, 0)) return;
    dialog.Close();
}

}  // namespace

void OpenPendingGMChat() {
    // The hook is tested as well as the window: until one is set there is nothing to call, and the
    // request stays unopened.
    if (CurrentGMChatWindow() != nullptr || !GetStaffChatHooks().openGMChat) return;
    // The id and name are held in a local copy, so they outlast any change to the pending request
    // while the hook runs.
    const PendingGMChatData chat = PendingGMChat();
    GetStaffChatHooks().openGMChat(chat.id, chat.name);
}

MessengerQuestionGump::MessengerQuestionGump(std::int32_t x, std::int32_t y, std::int32_t width,
                                             std::int32_t height, std::int32_t answer,
                                             std::u16string_view text)
    : HTMLGump(x, y, width, height), m_answer(answer) {
    m_debugName = "MessengerQuestionGump";
    SetHeaderText(text);
    AddButton(kDialogYes, 1);
    AddButton(kDialogNo, 5);
    m_minWidth = kDialogMinWidth;
    m_minHeight = kDialogMinHeight;
    // Relayout comes last, once the header, buttons and minimum sizes it has to work with are set.
    Relayout(width, height);
}

void MessengerQuestionGump::HandleButtonPress(std::int32_t id) {
    if (id == kDialogYes) {
        if (m_parent != nullptr) {
            Report(*this, m_answer, {});
            // Report may have ended with this dialog gone, so nothing of it is read after the
            // call.
            return;
        }
        // The answer is read before Close, because members must not be touched once the dialog has
        // closed; only the local flag is used afterwards.
        const bool gmChat = m_answer == MessengerAnswer::kGMChat;
        Close();
        if (gmChat) OpenPendingGMChat();
    } else if (id == kDialogNo) {
        Close();
    }
}

MessengerNoticeGump::MessengerNoticeGump(std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::int32_t answer, std::u16string_view text)
    : HTMLGump(x, y, width, height), m_answer(answer) {
    m_debugName = "MessengerNoticeGump";
    SetHeaderText(text);
    AddButton(kDialogYes, 2);
    m_minWidth = kDialogMinWidth;
    m_minHeight = kDialogMinHeight;
    Relayout(width, height);
}

void MessengerNoticeGump::HandleButtonPress(std::int32_t id) {
    if (id == kDialogYes) Report(*this, m_answer, {});
}

DescriptionEditGump::DescriptionEditGump(std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::int32_t answer, std::u16string_view name,
                                         std::u16string_view note)
    : HTMLGump(x, y, width, height), m_answer(answer) {
    m_debugName = "DescriptionEditGump";
    SetTitle(u"Edit Description");
    m_titleCentred = true;
    SetHeaderText(name);
    m_singleLineBody = true;
    m_bodyBox = CreateHTMLBox(this, 0, kNoteBoxStyle, false);
    m_bodyBox->SetText(HTMLGumpText(note), kNoteColour);
    AddButton(kDialogYes, 1);
    AddButton(kDialogNo, 5);
    m_minWidth = kDialogMinWidth;
    m_minHeight = kEditMinHeight;
    Relayout(width, height);
}

void DescriptionEditGump::HandleButtonPress(std::int32_t id) {
    if (id == kDialogNo) {
        Close();
        return;
    }
    if (id != kDialogYes) return;
    const HTMLDocument* document = m_bodyBox != nullptr ? m_bodyBox->Document() : nullptr;
    // With no text runs in the box there is no first run to read, so the dialog closes and the
    // parent hears nothing.
    if (document == nullptr || document->Runs().empty()) {
        Close();
        return;
    }
    // The note is a string of its own, not a view into the document: the parent may take the
    // dialog and its document down while still using the text.
    const std::u16string note = HTMLGumpText(document->Runs()[0].text);
    Report(*this, m_answer, note);
}

MessengerQuestionGump* AskMessengerQuestion(HTMLGump* parent, std::int32_t x, std::int32_t y,
                                            std::int32_t width, std::int32_t height, std::int32_t answer,
                                            std::u16string_view text) {
    // The constructors are not given the parent, which goes to CreateGump alone; Report therefore
    // looks it up in m_parent when a button is pressed.
    return CreateGump<MessengerQuestionGump>(parent, x, y, width, height, answer, text);
}

MessengerNoticeGump* ShowMessengerNotice(HTMLGump* parent, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::int32_t answer, std::u16string_view text) {
    return CreateGump<MessengerNoticeGump>(parent, x, y, width, height, answer, text);
}

DescriptionEditGump* EditMessengerDescription(HTMLGump* parent, std::int32_t x, std::int32_t y,
                                              std::int32_t width, std::int32_t height, std::int32_t answer,
                                              std::u16string_view name, std::u16string_view note) {
    return CreateGump<DescriptionEditGump>(parent, x, y, width, height, answer, name, note);
}

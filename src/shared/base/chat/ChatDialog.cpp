// The chat's prompt.
#include "shared/base/chat/ChatDialog.h"

#include <algorithm>

#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatText.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/GumpArt.h"

namespace {
constexpr std::uint16_t kMessageColour = 0x7C1F, kLabelColour = 0x7FE0, kEntryColour = 0x7FFF;
constexpr std::int32_t kHorizontalArt = 2700, kVerticalArt = 2701, kOkArt = 2714, kOkArtPressed = 2715;
constexpr std::int32_t kCancelArt = 2708, kCancelArtPressed = 2709;
// Without an owner the dialog is centred on this point: with kWidth 200 its left edge is at 320 -
// 100 = 220.
constexpr std::int32_t kCentreX = 320, kCentreY = 240;

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

// The width of a label's text and 4, or 0 for an empty one.
std::int32_t TextWidth(std::u16string_view text) {
    if (text.empty()) return 0;
    // The view need not end in a zero character, and UnicodeCalcInfo is given a bare pointer, so
    // it gets a terminated copy.
    const std::u16string copy(text);
    std::int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfo(copy.c_str(), w, h, third);
    return w > 0 ? w + 4 : 0;
}
// A push button that hands its value to the dialog's HandleButtonPress.
CButtonGump* DialogButton(CGump* dialog, std::int32_t art, std::int32_t pressed, std::int32_t value) {
    CButtonGump* button = CreateGump<CButtonGump>(
        dialog, 0, 0, 0, ButtonKind::Push, 0,
        [](CButtonGump& self) {
            if (self.m_parent != nullptr) self.m_parent->ForwardButtonPress();
        },
        art, pressed, 0);
    button->m_value = value;
    button->m_reportsValue = true;
    return button;
}
}  // namespace

ChatDialog::ChatDialog(CGump* owner, std::int32_t id, std::u16string_view message, std::u16string_view label1,
                       std::optional<std::u16string_view> label2)
    : CControlGump(0, 0, nullptr, nullptr, 1, 0, 0), m_owner(owner), m_id(id) {
    m_debugName = "ChatDialog";
    const std::int32_t W = kWidth, H = ArtHeight(kHorizontalArt), V = ArtWidth(kVerticalArt);
    const std::int32_t okHeight = ArtHeight(kOkArt);
    auto box = [this](std::uint16_t colour, std::u16string_view text) {
        auto* made = std::make_unique<ChatTextBox>(this).release();
        made->Configure(1, 0);
        made->m_background = Config().chatColorDialogBackground;
        made->AddLine(text, colour, colour, -1, -1, {});
        return made;
    };
    m_message = box(kMessageColour, message);
    // A trial height of 480 lets the text wrap at its final width; ContentHeight then gives the
    // real height, and the box is set again below once it is known.
    m_message->SetGeometry(V, H, W - 2 * V, 480);
    m_messageHeight = std::max(m_message->ContentHeight(), kFieldHeight);
    const std::int32_t MH = m_messageHeight;
    // Stacked from the top: border, message, border, field, border, buttons, border. With H 4, MH
    // 18 and okHeight 20 this is 18 + 20 + 16 + 18 = 72; a second label adds one more border and
    // field, which makes 94.
    std::int32_t height = MH + okHeight + 4 * H + kFieldHeight;
    if (label2) height += H + kFieldHeight;
    m_width = W;
    m_height = height;
    m_message->SetGeometry(V, H, W - 2 * V, MH);

    auto border = [this](std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
                         std::int32_t length) {
        (void)std::make_unique<ChatBorder>(this, art, horizontal, x, y, length).release();
    };
    border(kHorizontalArt, true, 0, 0, W);
    border(kHorizontalArt, true, 0, height - H, W);
    border(kVerticalArt, false, 0, H, height - 2 * H);
    border(kVerticalArt, false, W - V, H, height - 2 * H);
    border(kHorizontalArt, true, 0, MH + H, W);
    border(kHorizontalArt, true, 0, MH + 2 * H + kFieldHeight, W);

    m_label1 = box(kLabelColour, label1);
    const std::int32_t label1Width = TextWidth(label1);
    m_label1->SetGeometry(V, MH + 2 * H, label1Width, kFieldHeight);
    m_entry1 = box(kEntryColour, {});
    // The entry takes what the label leaves. An empty label has width 0, so the entry then starts
    // at V and fills the row.
    m_entry1->SetGeometry(V + label1Width, MH + 2 * H, W - 2 * V - label1Width, kFieldHeight);
    if (label2) {
        border(kHorizontalArt, true, 0, height - 2 * H - okHeight, W);
        // Worked up from the bottom: with height 94, H 4 and okHeight 20 this is 94 - 8 - 20 - 18
        // = 48, just below the border that ends the first field's row.
        const std::int32_t y = height - 2 * H - okHeight - kFieldHeight;
        m_label2 = box(kLabelColour, *label2);
        const std::int32_t label2Width = TextWidth(*label2);
        m_label2->SetGeometry(V, y, label2Width, kFieldHeight);
        m_entry2 = box(kEntryColour, {});
        m_entry2->SetGeometry(V + label2Width, y, W - 2 * V - label2Width, kFieldHeight);
    }

    m_cancelButton = DialogButton(this, kCancelArt, kCancelArtPressed, 0);
    m_okButton = DialogButton(this, kOkArt, kOkArtPressed, 1);
    m_cancelButton->m_x = W - m_cancelButton->m_width - V;
    m_cancelButton->m_y = height - okHeight - H;
    m_okButton->m_x = m_cancelButton->m_x - m_okButton->m_width;
    m_okButton->m_y = m_cancelButton->m_y;

    if (owner != nullptr) {
        m_x = (owner->m_width - W) / 2;
        m_y = (owner->m_height - height) / 2;
    } else {
        m_x = kCentreX - W / 2;
        m_y = kCentreY - height / 2;
    }
    AddTo(owner);
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    // OnLoseFocus clears m_active, so the first entry is made active only after the focus has been
    // moved.
    m_active = m_entry1;
    m_entry1->ShowCaret();
}

// The answer is handed over here, whichever way the dialog ends. m_cancelled starts true and only
// the OK button and Enter clear it, so any other ending counts as a cancel. An owner that is not a
// ChatGump is told nothing.
ChatDialog::~ChatDialog() {
    const std::u16string first = m_entry1 ? m_entry1->GetText() : std::u16string();
    const std::u16string second = m_entry2 ? m_entry2->GetText() : std::u16string();
    if (m_owner != nullptr) {
        // A cancelled dialog tells its owner nothing the chat window acts on.
        if (m_cancelled) return;
        if (auto* window = dynamic_cast<ChatGump*>(m_owner)) window->AnswerDialog(m_id, first, second);
        return;
    }
    if (!m_cancelled && !CGumpManager::deletingChildren) SendOpenChat(first);
}

void ChatDialog::HandleButtonPress(std::int32_t id) {
    // The flag must be set before DeleteGump, since the destructor reads it.
    if (id == 1) m_cancelled = false;
    DeleteGump(this);
}

bool ChatDialog::HandleTextEntered(const char16_t*, CGump*) {
    m_cancelled = false;
    DeleteGump(this);
    return false;
}

void ChatDialog::HandleKey(std::int32_t key) {
    // Once the focus is lost there is no active entry, and keys are dropped until a click picks
    // one.
    if (m_active != nullptr) m_active->HandleKey(key);
}

void ChatDialog::OnLoseFocus() {
    if (m_active != nullptr) m_active->OnLoseFocus();
    m_active = nullptr;
}

void ChatDialog::HandleLButtonUp(std::int32_t, std::int32_t y) {
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    // A click below the first entry's bottom edge picks the second. With the entry at 26 and 18
    // high, y 44 is still the first and 45 the second; a dialog with one entry keeps the first.
    m_active = m_entry2 != nullptr && y > m_entry1->m_y + m_entry1->m_height ? m_entry2 : m_entry1;
    m_active->ShowCaret();
}

// m_cancelled is left true, so a right click throws the entered text away.
void ChatDialog::HandleRButtonUp(std::int32_t, std::int32_t) {
    DeleteGump(this);
}

void InstallChatDialogs() {
    GetChatWindowHooks().openNamePrompt = [] {
        // The dialog links itself (top-level without an owner).
        (void)std::make_unique<ChatDialog>(nullptr, -1, GetChatText(ChatTexts::kNamePrompt),
                                           GetChatText(ChatTexts::kNamePromptSecond), std::nullopt)
            .release();
    };
    GetChatDialogHooks().open = [](CGump* owner, std::int32_t id, std::u16string_view first,
                                   std::u16string_view second, std::u16string_view third) {
        std::optional<std::u16string_view> label2;
        // Only id -1, the new-conference dialog, has a second field; the command prompts pass an
        // empty third text, which is not shown.
        if (id == -1) label2 = third;
        (void)std::make_unique<ChatDialog>(owner, id, first, second, label2).release();
    };
}

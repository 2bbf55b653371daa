// The messenger's small dialogs: a yes/no question, a notice with one button, and the editor
// of an address-book entry's note. Each carries an answer id chosen by whoever opens it and
// reports to its parent window's HandleChildAnswer; one opened without a parent is top-level.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/base/chat/HTMLGump.h"

// The answer ids in use.
namespace MessengerAnswer {
inline constexpr std::int32_t kDiscard = 4, kDelete = 8, kDeleteCardGiven = 9, kEditNote = 11,
                              kDeleteMany = 47, kDeleteCardsGiven = 48, kPickAddress = 50, kGMChat = 51;
}

// The button ids of the dialogs.
inline constexpr std::int32_t kDialogYes = 3, kDialogNo = 4;

// A yes/no question: button 3 reports the answer, button 4 closes. Without a parent, a yes
// to answer 51 opens the GM chat the staff chat asked for.
class MessengerQuestionGump final : public HTMLGump {
public:
    MessengerQuestionGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t answer, std::u16string_view text);
    void HandleButtonPress(std::int32_t id) override;
    std::int32_t Answer() const { return m_answer; }

private:
    std::int32_t m_answer;
};

// A notice: button 3, centred, reports the answer and closes.
class MessengerNoticeGump final : public HTMLGump {
public:
    MessengerNoticeGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t answer, std::u16string_view text);
    void HandleButtonPress(std::int32_t id) override;

private:
    std::int32_t m_answer;
};

// The note of an address-book entry in a one-line box, the entry's name above it: button 3
// reports the box's first paragraph.
class DescriptionEditGump final : public HTMLGump {
public:
    DescriptionEditGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t answer, std::u16string_view name, std::u16string_view note);
    void HandleButtonPress(std::int32_t id) override;

private:
    std::int32_t m_answer;
};

// The dialogs made and attached: under `parent` (at x, y in its coordinates), or top-level
// at a screen point without one.
MessengerQuestionGump* AskMessengerQuestion(HTMLGump* parent, std::int32_t x, std::int32_t y,
                                            std::int32_t width, std::int32_t height, std::int32_t answer,
                                            std::u16string_view text);
MessengerNoticeGump* ShowMessengerNotice(HTMLGump* parent, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::int32_t answer, std::u16string_view text);
DescriptionEditGump* EditMessengerDescription(HTMLGump* parent, std::int32_t x, std::int32_t y,
                                              std::int32_t width, std::int32_t height, std::int32_t answer,
                                              std::u16string_view name, std::u16string_view note);

// The GM chat the staff chat asked for, opened unless one is open.
void OpenPendingGMChat();

// Modal message boxes. The headless backend records them and never blocks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxResult { Ok, Cancel, Yes, No, Retry };

// Shows the box and waits for the answer. Headless: records it and answers the first button.
BoxResult messageBox(std::string_view text, std::string_view caption, BoxButtons buttons = BoxButtons::Ok,
                     BoxIcon icon = BoxIcon::None);

struct RecordedBox {
    std::string text;
    std::string caption;
    BoxButtons buttons;
    BoxIcon icon;
};
// The last kMaxRecordedBoxes boxes shown in headless mode (also filled when SDL cannot show
// one), oldest first. The record is bounded because what raises a box can come from a
// server, as often as it sends.
constexpr std::size_t kMaxRecordedBoxes = 256;
std::vector<RecordedBox> recordedBoxes();
// Every box recorded since the last clear, including those that fell out of the record.
std::size_t recordedBoxCount();
// Forgets the recorded boxes and the queued answers.
void clearRecordedBoxes();
// Headless: the answer of the next recorded box (first in, first out) in place of the
// first button, so that tests can take the other branch of a question.
void queueBoxAnswer(BoxResult answer);

}  // namespace plat

// Message boxes: the SDL box when windowed; otherwise (or when SDL cannot show one) the box is
// written to stderr and recorded, and the first button answers, so nothing ever blocks.
#include "platform/MessageBox.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/Platform.h"

#if VELMOR_HAVE_SDL
#include "platform/sdl/SdlBackend.h"
#endif

namespace plat {
namespace {
// Guards the record, its count and the queued answers together; each function below that touches
// them takes it first.
std::mutex g_mutex;
std::deque<RecordedBox> g_boxes;
// Counts on after old boxes are dropped, so it can exceed g_boxes.size().
std::size_t g_boxCount = 0;
std::deque<BoxResult> g_answers;

BoxResult FirstButton(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
        case BoxButtons::OkCancel:
            return BoxResult::Ok;
        case BoxButtons::YesNo:
        case BoxButtons::YesNoCancel:
            return BoxResult::Yes;
        case BoxButtons::RetryCancel:
            return BoxResult::Retry;
    }
    // Reached only by a value outside the enumerators, as the switch covers each of them.
    return BoxResult::Ok;
}
}  // namespace

BoxResult messageBox(std::string_view text, std::string_view caption, BoxButtons buttons, BoxIcon icon) {
#if VELMOR_HAVE_SDL
    if (backend() == Backend::Sdl) {
        BoxResult result = BoxResult::Ok;
        // When SDL cannot show the box, control falls through to the recording path below, which
        // also uses up a queued answer if there is one.
        if (sdl::messageBox(text, caption, buttons, icon, &result)) return result;
    }
#endif
    std::fprintf(stderr, "velmor: message box \"%.*s\": %.*s\n", static_cast<int>(caption.size()),
                 caption.data(), static_cast<int>(text.size()), text.data());
    std::lock_guard lock(g_mutex);
    // Dropping the oldest before adding keeps the size at or below the limit. With 256 boxes held,
    // the next one pushes out the first, and the count goes to 257.
    if (g_boxes.size() == kMaxRecordedBoxes) g_boxes.pop_front();
    g_boxes.push_back({std::string(text), std::string(caption), buttons, icon});
    ++g_boxCount;
    if (!g_answers.empty()) {
        BoxResult answer = g_answers.front();
        g_answers.pop_front();
        return answer;
    }
    return FirstButton(buttons);
}

std::vector<RecordedBox> recordedBoxes() {
    std::lock_guard lock(g_mutex);
    // Returns a copy made under the lock, so the caller can walk it while other threads raise
    // boxes.
    return {g_boxes.begin(), g_boxes.end()};
}

std::size_t recordedBoxCount() {
    std::lock_guard lock(g_mutex);
    return g_boxCount;
}

// Resets all three under one lock, so no answer left from earlier use can reach a later box.
void clearRecordedBoxes() {
    std::lock_guard lock(g_mutex);
    g_boxes.clear();
    g_boxCount = 0;
    g_answers.clear();
}

void queueBoxAnswer(BoxResult answer) {
    std::lock_guard lock(g_mutex);
    g_answers.push_back(answer);
}

}  // namespace plat
